/*
 * Builds a modelled set of preflop strategies for heads-up and three-handed play and turns it into
 * text. A builder walks the betting tree depth first: the state decides which actions are offered,
 * the acting seat's range is split among them by hand strength, and each decision becomes a run
 * file. Lines that reach a two-player flop with chips behind also become spots for the catalogues.
 * The result is computed once and shared, and the text functions only read it. Chip amounts are
 * tenths of a big blind.
 */
#include "preflop_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tv::sample {

namespace {

// Seats in turn order of the three-handed game; heads-up uses SB and BB only.
enum Seat { BTN = 0, SB = 1, BB = 2 };
// Indexed by Seat, so both must keep the same order. The names also become part of file names.
constexpr std::array<const char*, 3> SEAT_NAMES = { "BTN", "SB", "BB" };

// The numeric values index the columns of Shares, so the order here must match the tables in
// shares_of.
enum class Kind { FOLD, CHECK, CALL, BET, ALLIN };

struct Option {
    Kind kind;
    int to_chips = 0; // total bet of the seat after the action
};

// The situations that have their own row of shares. A new one needs a case in shares_of, or
// strategy_of would divide by a total of zero.
enum class Decision {
    OPEN_HU,
    OPEN_BVB,
    OPEN_BTN,
    VS_LIMP,
    VS_OPEN,
    VS_OPEN_BEHIND,
    VS_OPEN_CALLED,
    VS_ISO,
    VS_3BET,
    VS_ALLIN
};

// One point in the betting. visit copies it for each option, so sibling branches never affect one
// another. The arrays are indexed by Seat, and weights holds for each seat the part of every hand
// type, 0 to 1, that has taken the line so far. The blinds do not count as raises.
struct State {
    bool three_handed = false;
    int depth = 0;
    int stack = 0; // chips
    std::array<int, 3> bets {};
    std::array<bool, 3> in_hand {};
    std::array<bool, 3> acted {};
    int raises = 0;
    int callers = 0; // calls of the current bet
    bool limped = false;
    int last_raise_to = 0;
    int to_act = SB;
    std::string line_name;
    std::array<TypeValues, 3> weights {};
};

// Ten chips are one big blind: 25 gives "2.5" and 20 gives "2".
std::string bb_text(int chips)
{
    std::string text = std::to_string(chips / 10);
    if (chips % 10 != 0)
        text += "." + std::to_string(chips % 10);
    return text;
}

// The action as it appears in file names. Bets always show a decimal, so 20 chips read "2.0x"
// here, while spot_action writes the same size as "2x".
std::string token_of(const Option& option)
{
    switch (option.kind) {
    case Kind::FOLD: return "fold";
    case Kind::CHECK: return "check";
    case Kind::CALL: return "call";
    case Kind::ALLIN: return "Allin";
    case Kind::BET: {
        std::string amount = bb_text(option.to_chips);
        if (amount.find('.') == std::string::npos)
            amount += ".0";
        return amount + "x";
    }
    }
    return {};
}

// The action as it heads a block in a run file, with the bet in chips: 25 gives "BET 25".
std::string header_of(const Option& option)
{
    switch (option.kind) {
    case Kind::FOLD: return "FOLD";
    case Kind::CHECK: return "CHECK";
    case Kind::CALL: return "CALL";
    case Kind::ALLIN: return "ALLIN";
    case Kind::BET: return "BET " + std::to_string(option.to_chips);
    }
    return {};
}

int max_bet(const State& s)
{
    return *std::max_element(s.bets.begin(), s.bets.end());
}

int players_in(const State& s)
{
    return static_cast<int>(std::count(s.in_hand.begin(), s.in_hand.end(), true));
}

// Raise sizes by depth; 0 where the depth leaves no room for a raise short of all-in.
int open_size(const State& s, int seat)
{
    // The small blind raises larger only in the three-handed game. The button and the heads-up
    // small blind both open to 20 chips.
    if (s.three_handed && seat == SB)
        return s.depth >= 20 ? 30 : 25;
    return 20;
}
int iso_size(int depth)
{
    return depth >= 20 ? 40 : (depth >= 15 ? 35 : 30);
}
int three_bet_size(int depth)
{
    return depth >= 20 ? 60 : (depth >= 15 ? 50 : 0);
}

// The tests run from special to general and their order matters. The options are listed from
// passive to aggressive, which strategy_of relies on when it gives the stronger hands to the later
// ones.
std::pair<Decision, std::vector<Option>> options_of(const State& s)
{
    const int seat = s.to_act;
    const int facing = max_bet(s) - s.bets[static_cast<std::size_t>(seat)];
    // All seats start with the same stack, so a highest bet equal to it means someone is all in.
    const bool facing_all_in = max_bet(s) == s.stack;
    const Option fold { Kind::FOLD }, call { Kind::CALL, max_bet(s) }, all_in { Kind::ALLIN, s.stack };

    // The button has no call here, so a limp can only come from the small blind.
    if (s.three_handed && seat == BTN && s.raises == 0 && !s.acted[BTN])
        return { Decision::OPEN_BTN, { fold, { Kind::BET, open_size(s, BTN) }, all_in } };
    // Nothing to call before the flop means the big blind after a limp. Folding is not offered.
    if (facing == 0)
        return { Decision::VS_LIMP,
            { { Kind::CHECK, max_bet(s) }, { Kind::BET, iso_size(s.depth) }, all_in } };
    // This must come before the raise counts, since an opening shove also has raises at 1 but
    // leaves only fold or call.
    if (facing_all_in)
        return { Decision::VS_ALLIN, { fold, call } };
    // The small blind is first in. In the three-handed game the button must have folded to get
    // here, because its other options are raises.
    if (s.raises == 0)
        return { s.three_handed ? Decision::OPEN_BVB : Decision::OPEN_HU,
            { fold, call, { Kind::BET, open_size(s, seat) }, all_in } };
    if (s.raises == 1) {
        // The big blind after a button open and a small blind call. It gets no raise, which keeps
        // this branch short.
        if (s.callers > 0)
            return { Decision::VS_OPEN_CALLED, { fold, call } };
        // The small blind facing the button's open with the big blind still to act.
        if (players_in(s) == 3)
            return { Decision::VS_OPEN_BEHIND, { fold, call, all_in } };
        if (s.limped)
            return { Decision::VS_ISO, { fold, call, all_in } };
        const bool blind_battle = s.three_handed && !s.in_hand[BTN];
        // A raise short of all-in is offered from 15 bb up, but not to the big blind against a
        // small blind open in the three-handed game.
        if (three_bet_size(s.depth) > 0 && !blind_battle)
            return { Decision::VS_OPEN, { fold, call, { Kind::BET, three_bet_size(s.depth) }, all_in } };
        return { Decision::VS_OPEN, { fold, call, all_in } };
    }
    return { Decision::VS_3BET, { fold, call, all_in } };
}

// Share of the acting range that takes each kind of action, at the shallowest (10 bb) and the
// deepest (25 bb) depth; between them the shares move linearly.
struct Shares {
    std::array<double, 5> shallow;
    std::array<double, 5> deep;
};

// The rows need not sum to 1, because strategy_of divides by the total of the options actually
// offered. A share for an action that is not offered is ignored.
Shares shares_of(Decision decision)
{
    //                          FOLD  CHECK  CALL   BET  ALLIN
    switch (decision) {
    case Decision::OPEN_HU: return { { .25, 0, .30, .15, .30 }, { .18, 0, .42, .35, .05 } };
    case Decision::OPEN_BVB: return { { .35, 0, .30, .10, .25 }, { .30, 0, .37, .28, .05 } };
    case Decision::OPEN_BTN: return { { .55, 0, 0, .15, .30 }, { .52, 0, 0, .42, .06 } };
    case Decision::VS_LIMP: return { { 0, .72, 0, .13, .15 }, { 0, .68, 0, .27, .05 } };
    case Decision::VS_OPEN: return { { .45, 0, .33, .05, .22 }, { .40, 0, .45, .08, .07 } };
    case Decision::VS_OPEN_BEHIND: return { { .60, 0, .22, 0, .18 }, { .58, 0, .32, 0, .10 } };
    case Decision::VS_OPEN_CALLED: return { { .55, 0, .45, 0, 0 }, { .50, 0, .50, 0, 0 } };
    case Decision::VS_ISO: return { { .40, 0, .42, 0, .18 }, { .38, 0, .50, 0, .12 } };
    case Decision::VS_3BET: return { { .45, 0, .33, 0, .22 }, { .40, 0, .42, 0, .18 } };
    case Decision::VS_ALLIN: return { { .55, 0, .45, 0, 0 }, { .68, 0, .32, 0, 0 } };
    }
    return {};
}

// Two letters are a pair with 6 combinations. Otherwise the third letter tells suited, with 4,
// from offsuit, with 12.
int combos_of(std::string_view type)
{
    return type.size() == 2 ? 6 : (type[2] == 's' ? 4 : 12);
}

// A points score per hand type: high cards, pairs, suitedness and connectedness.
double hand_score(std::string_view type)
{
    // Ranks below the jack score half their face value: a ten, rank 8, gives 5.
    const auto points = [](int rank) {
        switch (rank) {
        case 12: return 10.0;
        case 11: return 8.0;
        case 10: return 7.0;
        case 9: return 6.0;
        default: return (rank + 2) / 2.0;
        }
    };
    const int high = rank_index(type[0]);
    const int low = rank_index(type[1]);
    // The floor of 5 lifts the small pairs. Deuces to fives all reach exactly 5, and the small
    // rank term then orders them from 5.00 to 5.03.
    if (high == low)
        return std::max(points(high) * 2.0, 5.0) + 0.01 * high;
    double score = points(high);
    if (type[2] == 's')
        score += 2.0;
    // The number of ranks missing between the two cards. JTs has none and scores 6 + 2 + 1 + 0.08
    // = 9.08, while 72o misses four and ends at -1.5.
    const int gap = high - low - 1;
    score -= gap == 0 ? 0.0 : gap == 1 ? 1.0 : gap == 2 ? 2.0 : gap == 3 ? 4.0 : 5.0;
    if (gap <= 1 && high < 10)
        score += 1.0;
    return score + 0.01 * low; // ties go to the better kicker
}

// Order of the hand types from strongest to weakest.
const std::array<int, NUM_HAND_TYPES>& strength_order()
{
    static const auto order = [] {
        std::array<int, NUM_HAND_TYPES> out {};
        std::iota(out.begin(), out.end(), 0);
        // The order is built once, on first use. Types with equal scores keep their order in
        // preflop_order.
        std::stable_sort(out.begin(), out.end(), [](int a, int b) {
            return hand_score(preflop_order[static_cast<std::size_t>(a)])
                > hand_score(preflop_order[static_cast<std::size_t>(b)]);
        });
        return out;
    }();
    return order;
}

// Percentile of each type within a weighted range (weights per combination, 0 to 1).
TypeValues percentiles(const TypeValues& weights)
{
    double total = 0.0;
    for (std::size_t t = 0; t < NUM_HAND_TYPES; ++t)
        total += weights[t] * combos_of(preflop_order[t]);
    // A range that has all but vanished would divide by nearly zero, so the unweighted strength
    // stands in for it.
    if (total <= 1e-9)
        return hand_type_strength();
    TypeValues out {};
    double above = 0.0;
    for (int t : strength_order()) {
        const auto at = static_cast<std::size_t>(t);
        const double own = weights[at] * combos_of(preflop_order[at]);
        // Each type sits at the middle of its own slice, measured from the top, so strong types
        // lie near 1. Types with zero weight also get a position, and so every type receives a
        // strategy.
        out[at] = 1.0 - (above + 0.5 * own) / total;
        above += own;
    }
    return out;
}

// Rises from 0 at -width through 0.5 at zero to 1 at +width, and stays flat outside that range.
// The width must be above zero.
double smooth_step(double x, double width)
{
    const double t = std::clamp((x + width) / (2 * width), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Frequencies in thousandths that sum to 1000: the options split the strength axis in bands from
// the most passive (bottom) to the most aggressive (top), with soft edges that make mixes.
std::vector<std::array<int, NUM_HAND_TYPES>> strategy_of(
    const State& s, Decision decision, const std::vector<Option>& options)
{
    const Shares shares = shares_of(decision);
    // 10 bb gives 0, 15 bb gives one third and 25 bb gives 1. Depths outside are held at the
    // nearer end.
    const double x = std::clamp((s.depth - 10) / 15.0, 0.0, 1.0);
    std::vector<double> share;
    double total = 0.0;
    for (const auto& option : options) {
        const auto k = static_cast<std::size_t>(option.kind);
        share.push_back(shares.shallow[k] + x * (shares.deep[k] - shares.shallow[k]));
        total += share.back();
    }
    // Running sums scaled to end at 1. A small blind open at 25 bb offers the big blind fold .40,
    // call .45 and all-in .07, a total of .92, so the bounds are 0, .435, .924 and 1.
    std::vector<double> bounds { 0.0 };
    for (double part : share)
        bounds.push_back(bounds.back() + part / total);

    // The position within the acting seat's current range, not among all hands, so the shares hold
    // again at every later decision.
    const TypeValues u = percentiles(s.weights[static_cast<std::size_t>(s.to_act)]);
    constexpr double width = 0.06;
    std::vector<std::array<int, NUM_HAND_TYPES>> rows(options.size());
    for (std::size_t t = 0; t < NUM_HAND_TYPES; ++t) {
        std::vector<double> freq(options.size());
        for (std::size_t k = 0; k < options.size(); ++k) {
            // Each band's upper edge is the next band's lower edge, and the outer edges are fixed
            // at 1 and 0, so the frequencies add up to 1. Facing an all-in at 25 bb, folding ends
            // at .68: a type at .71 calls with smooth_step(.03) = .84375 and folds the rest.
            const double lower = k == 0 ? 1.0 : smooth_step(u[t] - bounds[k], width);
            const double upper = k + 1 == options.size() ? 0.0 : smooth_step(u[t] - bounds[k + 1], width);
            freq[k] = std::max(0.0, lower - upper);
        }
        // Largest remainders, so each type's thousandths sum to exactly 1000.
        std::vector<int> whole(options.size());
        // Continuing that example, 843.75 and 156.25 round down to 843 and 156, one short of 1000.
        // The call has the larger remainder and becomes 844.
        std::vector<std::pair<double, std::size_t>> rest;
        int sum = 0;
        for (std::size_t k = 0; k < options.size(); ++k) {
            whole[k] = static_cast<int>(std::floor(freq[k] * 1000.0));
            sum += whole[k];
            rest.emplace_back(freq[k] * 1000.0 - whole[k], k);
        }
        std::stable_sort(
            rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; sum < 1000; ++i, ++sum)
            ++whole[rest[i % rest.size()].second];
        for (std::size_t k = 0; k < options.size(); ++k)
            rows[k][t] = whole[k];
    }
    return rows;
}

// Names how the pot was built, from the last raise: "Open-2x", "Iso-4x" or "3bet-6x". Lines with
// two raises reach a spot only when the second was a sized re-raise, as all-in lines are dropped
// in visit.
std::string spot_action(const State& s)
{
    if (s.raises == 0)
        return "Limp";
    const std::string size = bb_text(s.last_raise_to) + "x";
    if (s.raises == 1)
        return (s.limped ? "Iso-" : "Open-") + size;
    return "3bet-" + size;
}

// Relies on exactly two seats being left in the hand, so one missing seat identifies the pair.
std::string spot_situation(const State& s)
{
    if (!s.three_handed)
        return "HU";
    if (!s.in_hand[SB])
        return "BTNvsBB";
    if (!s.in_hand[BB])
        return "BTNvsSB";
    return "BBvsSB";
}

// Appends to the given SampleSolutions, which must outlive it. A decision's file comes before
// those of the branches below it. build sets m_folder, which visit and add_spot read, so the tree
// is entered only through build.
class Builder {
public:
    explicit Builder(SampleSolutions& out)
        : m_out(out)
    {
    }

    void build(bool three_handed, int depth)
    {
        State s;
        s.three_handed = three_handed;
        s.depth = depth;
        s.stack = depth * 10;
        s.bets = { 0, 5, 10 };
        // Heads-up play is the same three-seat state with the button out from the start, so the
        // turn order and the closing test need no special case.
        s.in_hand = { three_handed, true, true };
        s.to_act = three_handed ? BTN : SB;
        const std::string family = three_handed ? "3H" : "HU";
        m_folder = family + "/" + family + "_" + (depth < 10 ? "0" : "") + std::to_string(depth) + "bb/";
        s.line_name = family + "_" + (depth < 10 ? "0" : "") + std::to_string(depth) + "bb";
        // Every seat starts with all of its hands at full weight.
        for (auto& w : s.weights)
            w.fill(1.0);
        visit(s, s.line_name + "_" + SEAT_NAMES[static_cast<std::size_t>(s.to_act)] + "_open");
    }

private:
    // Records the decision for this state, then follows each option. The recursion ends because a
    // sized raise can be answered by at most one more sized raise, and after a shove only fold and
    // call remain.
    void visit(const State& s, const std::string& base_name)
    {
        const auto [decision, options] = options_of(s);
        const auto rows = strategy_of(s, decision, options);
        RunFile file;
        file.base_name = base_name;
        file.relative_path = m_folder + base_name + ".txt";
        for (const auto& option : options)
            file.headers.push_back(header_of(option));
        file.thousandths = rows;
        m_out.files.push_back(std::move(file));

        // The first decision's file ends in "_open", which its children must not inherit:
        // "HU_25bb_SB_open" is followed by "HU_25bb_SB_2.0x" and then "HU_25bb_SB_2.0x_BB_call".
        const std::string line_name
            = s.raises == 0 && !s.acted[BTN] && !s.acted[SB] && !s.acted[BB] ? s.line_name : base_name;
        for (std::size_t k = 0; k < options.size(); ++k) {
            const auto& option = options[k];
            State next = s;
            const auto seat = static_cast<std::size_t>(s.to_act);
            // Only the part of the range that chose this option goes on: a type that calls 844 in
            // 1000 keeps .844 of its weight in the call branch.
            for (std::size_t t = 0; t < NUM_HAND_TYPES; ++t)
                next.weights[seat][t] *= rows[k][t] / 1000.0;
            next.acted[seat] = true;
            switch (option.kind) {
            case Kind::FOLD: next.in_hand[seat] = false; break;
            case Kind::CHECK: break;
            case Kind::CALL:
                if (s.raises == 0 && max_bet(s) == 10)
                    next.limped = true;
                next.bets[seat] = option.to_chips;
                ++next.callers;
                break;
            case Kind::BET:
            case Kind::ALLIN:
                next.bets[seat] = option.to_chips;
                ++next.raises;
                next.callers = 0;
                next.last_raise_to = option.to_chips;
                // A raise reopens the betting, so the other seats must act again before the round
                // can close.
                for (std::size_t other = 0; other < 3; ++other)
                    if (other != seat)
                        next.acted[other] = false;
                break;
            }
            next.line_name = line_name;
            const std::string next_base = line_name + "_" + SEAT_NAMES[seat] + "_" + token_of(option);
            // A fold that leaves one player ends the line without a file or a spot.
            if (players_in(next) < 2)
                continue; // the hand is over
            if (round_closed(next)) {
                if (max_bet(next) == next.stack || players_in(next) == 3)
                    continue; // all-in showdown or a three-way flop: no sample spot
                add_spot(next, next_base);
                continue;
            }
            next.to_act = next_seat(next, s.to_act);
            visit(next, next_base);
        }
    }

    // Closed when each seat still in has acted and has matched the highest bet or is all in.
    // Having acted matters after a limp, where the bets are already level but the big blind may
    // still raise.
    static bool round_closed(const State& s)
    {
        const int top = max_bet(s);
        for (std::size_t seat = 0; seat < 3; ++seat)
            if (s.in_hand[seat] && (!s.acted[seat] || (s.bets[seat] != top && s.bets[seat] != s.stack)))
                return false;
        return true;
    }

    // Goes round in seat order and skips seats that are out, so heads-up play passes from the big
    // blind back to the small blind.
    static int next_seat(const State& s, int from)
    {
        for (int step = 1; step <= 3; ++step) {
            const int seat = (from + step) % 3;
            if (s.in_hand[static_cast<std::size_t>(seat)])
                return seat;
        }
        return from;
    }

    void add_spot(const State& s, const std::string& base_name)
    {
        SpotLine spot;
        spot.situation = spot_situation(s);
        spot.stack = std::to_string(s.depth);
        spot.action = spot_action(s);
        spot.base_name = base_name;
        spot.depth_bb = s.depth;
        // Folded blinds stay in the pot. A button open to 20 called by the big blind gives 20 + 5
        // + 20 = 45 chips, and at 25 bb leaves 230 behind.
        spot.pot_chips = s.bets[0] + s.bets[1] + s.bets[2];
        spot.stack_chips = s.stack - max_bet(s);
        // Out of position after the flop: the big blind against the button, else the small blind.
        const bool bb_in = s.in_hand[BB];
        const bool btn_in = s.three_handed && s.in_hand[BTN];
        // Heads-up, the small blind acts last after the flop, so the big blind is out of position
        // there. In a three-handed blind battle it is the other way round.
        const int oop = !s.three_handed ? BB : (btn_in ? (bb_in ? BB : SB) : SB);
        const int ip = !s.three_handed ? SB : (btn_in ? BTN : BB);
        spot.oop_seat = SEAT_NAMES[static_cast<std::size_t>(oop)];
        spot.ip_seat = SEAT_NAMES[static_cast<std::size_t>(ip)];
        spot.oop_weights = s.weights[static_cast<std::size_t>(oop)];
        spot.ip_weights = s.weights[static_cast<std::size_t>(ip)];
        m_out.spots.push_back(std::move(spot));

        // The line's last file closes the preflop round: the next decision is a check to the flop.
        RunFile file;
        file.base_name = base_name;
        file.relative_path = m_folder + base_name + ".txt";
        file.headers = { "CHECK" };
        std::array<int, NUM_HAND_TYPES> all {};
        all.fill(1000);
        file.thousandths = { all };
        m_out.files.push_back(std::move(file));
    }

    SampleSolutions& m_out;
    std::string m_folder;
};

} // namespace

// The same midpoint rule as percentiles with every combination at full weight: aces, 6 of 1326
// combinations, get 1 - 3/1326, about .998.
const TypeValues& hand_type_strength()
{
    static const TypeValues strength = [] {
        TypeValues out {};
        double above = 0.0;
        for (int t : strength_order()) {
            const auto at = static_cast<std::size_t>(t);
            const double own = combos_of(preflop_order[at]);
            out[at] = 1.0 - (above + 0.5 * own) / NUM_COMBINATIONS;
            above += own;
        }
        return out;
    }();
    return strength;
}

// Two table lookups, from combination to matrix cell and from cell to position in preflop_order.
// The argument must be a valid combination number, as nothing checks it.
int type_of_combination(int combination)
{
    const auto cell
        = static_cast<std::size_t>(COMBINATION_MATRIX_CELL[static_cast<std::size_t>(combination)]);
    return MATRIX_CELL_PREFLOP_POSITION[cell];
}

// Built on the first call and kept until the program ends, so the reference stays valid. Heads-up
// trees come first, then three-handed ones, and this order carries over into the map text.
const SampleSolutions& sample_solutions()
{
    static const SampleSolutions solutions = [] {
        SampleSolutions out;
        Builder builder(out);
        for (bool three_handed : { false, true })
            for (int depth : SAMPLE_DEPTHS)
                builder.build(three_handed, depth);
        return out;
    }();
    return solutions;
}

std::string frequency_text(int thousandths)
{
    if (thousandths <= 0)
        return "0";
    if (thousandths >= 1000)
        return "1";
    std::string digits = std::to_string(thousandths);
    // Padding to three digits keeps the place value: 50 becomes "050", then "05", and gives
    // "0.05". The early returns leave 1 to 999 here, so the padding length is not negative and a
    // nonzero digit stops the trimming.
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0')
        digits.pop_back();
    return "0." + digits;
}

std::string run_file_text(const RunFile& file)
{
    std::string text;
    // A size estimate that saves reallocations; longer lines would still fit, since the string
    // grows.
    text.reserve(file.headers.size() * NUM_COMBINATIONS * 12);
    for (std::size_t k = 0; k < file.headers.size(); ++k) {
        text += file.headers[k];
        text += '\n';
        // Strongest cards first, as one reads a range.
        for (std::size_t i = NUM_COMBINATIONS; i-- > 0;) {
            text += pio_hand_order[i];
            text += ": ";
            text += frequency_text(
                file.thousandths[k][static_cast<std::size_t>(type_of_combination(static_cast<int>(i)))]);
            text += ",\n";
        }
    }
    return text;
}

namespace {

// The order of the blocks in the catalogues. spot_situation never yields "3H", so that label gets
// lines only in preflop_situations_text.
const std::array<const char*, 5> CATALOGUE_LABELS = { "HU", "BBvsSB", "BTNvsBB", "BTNvsSB", "3H" };

int kind_rank(const std::string& action)
{
    // "Limp" has no dash, so find returns npos and substr keeps the whole word. What remains after
    // the three named kinds, such as "Iso", sorts last.
    const auto kind = action.substr(0, action.find('-'));
    return kind == "Open" ? 0 : kind == "3bet" ? 1 : kind == "Limp" ? 2 : 3;
}

} // namespace

std::string postflop_situations_text(const SampleSolutions& solutions)
{
    std::string text;
    for (const char* label : CATALOGUE_LABELS) {
        // The opening tag waits for the first depth that has a spot, so a label without spots
        // writes neither tag.
        bool opened = false;
        for (int depth : SAMPLE_DEPTHS) {
            std::vector<std::string> actions;
            for (const auto& spot : solutions.spots)
                if (spot.situation == label && spot.depth_bb == depth)
                    actions.push_back(spot.action);
            if (actions.empty())
                continue;
            // Actions of the same kind keep their tree order. Heads-up at 25 bb the tree yields
            // Limp, Iso-4x, Open-2x, 3bet-6x, which becomes Open-2x, 3bet-6x, Limp, Iso-4x.
            std::stable_sort(actions.begin(), actions.end(),
                [](const auto& a, const auto& b) { return kind_rank(a) < kind_rank(b); });
            if (!opened)
                text += std::string("<situ> ") + label + "\n";
            opened = true;
            text += "    <bb> " + std::to_string(depth) + "\n";
            for (const auto& action : actions)
                text += "        <act> " + action + "\n";
            text += "    </bb>\n";
        }
        if (opened)
            text += "</situ>\n";
    }
    return text;
}

// Does not look at the solutions: every label is listed with every depth, joined by commas.
std::string preflop_situations_text(const SampleSolutions&)
{
    std::string stacks;
    for (int depth : SAMPLE_DEPTHS)
        stacks += (stacks.empty() ? "" : ",") + std::to_string(depth);
    std::string text;
    for (const char* label : CATALOGUE_LABELS)
        text += std::string(label) + ":" + stacks + "\n";
    return text;
}

// One line per spot, linking its file name to its catalogue entry, as in "<act>
// HU_25bb_SB_call_BB_check:HU-25-Limp".
std::string preflop_to_postflop_map_text(const SampleSolutions& solutions)
{
    std::string text;
    for (const auto& spot : solutions.spots)
        text
            += "<act> " + spot.base_name + ":" + spot.situation + "-" + spot.stack + "-" + spot.action + "\n";
    return text;
}

} // namespace tv::sample
