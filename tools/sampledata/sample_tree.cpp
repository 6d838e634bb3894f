/*
 * Computes repeatable flop-to-river answers from a tree name and a node id; no node is stored.
 * SampleTree::open checks the name, finds its preflop line and fixes the two starting ranges in a
 * Spot. A query then replays the id from the root in walk, where apply moves the State and, when
 * ranges are asked for, the acting range is multiplied by the chosen action's frequencies. Those
 * frequencies come from each hand's rank on the board plus noise hashed from the node id, so one
 * node has to be written the same way everywhere. Board evaluations are shared between calls
 * behind a mutex.
 */
#include "sample_tree.h"

#include "hand_value.h"
#include "preflop_model.h"

#include "foundation/decimal.h"
#include "foundation/hand_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <numeric>

namespace tv::sample {

// What open settles once and the queries then read. line points into sample_solutions(), which is
// built once, so the pointer stays good; stack is the cap for a player's total over all three
// streets, and root_range holds out of position at 0 and in position at 1.
struct SampleTree::Spot {
    std::string tree_name;
    std::vector<std::string> flop_text;
    std::vector<int> flop;
    const SpotLine* line = nullptr;
    long pot = 0;
    long stack = 0;
    std::array<ComboRow, 2> root_range {};
};

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr const char* FLAGS_LINE = "flags: SAMPLE";
constexpr int FLOP = 0, RIVER = 2;

using CardPair = std::array<int, 2>;

// The pair (i, j) with i > j sits at i * (i - 1) / 2 + j, so cards 3 and 1 are at 4 and 52 cards
// give 1,326 pairs. The order has to be that of pio_hand_order, because rows leave this code as
// bare values by index and type_of_combination is asked with the same index.
const std::array<CardPair, NUM_COMBINATIONS>& combination_cards()
{
    static const auto cards = [] {
        std::array<CardPair, NUM_COMBINATIONS> out {};
        std::size_t at = 0;
        for (int i = 0; i < 52; ++i)
            for (int j = 0; j < i; ++j)
                out[at++] = { i, j };
        return out;
    }();
    return cards;
}

// A card is four times its rank plus its suit. Split-node children are named with this text and
// apply reads it back through card_index, so the two must stay inverse.
std::string card_text(int card)
{
    return { RANK_CHARS[static_cast<std::size_t>(card / 4)], SUIT_CHARS[static_cast<std::size_t>(card % 4)] };
}

std::uint64_t mix(std::uint64_t hash, std::string_view text)
{
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A fixed number in [0, 1) for a tree, a node and an index.
double node_noise(const std::string& tree, std::string_view node, std::size_t index)
{
    std::uint64_t hash = mix(mix(0xcbf29ce484222325ULL, tree), node);
    hash = mix(hash, std::to_string(index));
    // Ids that differ in one late character would otherwise give related hashes; the shifts and
    // the multiplication spread the difference over the high bits, which are the ones used below.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is just
    // under 1 and never rounds up to it.
    return static_cast<double>(hash >> 11) / static_cast<double>(1ULL << 53);
}

// Each combination's made hand on a board, and its strength for strategy shaping.
struct BoardEval {
    std::vector<int> board;
    std::array<std::uint32_t, NUM_COMBINATIONS> value {};
    std::array<bool, NUM_COMBINATIONS> blocked {};
    ComboRow strength {}; // 0..1, made hand plus draws; NaN when blocked
    ComboRow draw_bonus {}; // share of the missing equity that draws bring
    std::vector<int> by_value; // unblocked combinations, weakest made hand first
    std::vector<int> by_strength; // unblocked combinations, weakest first
};

BoardEval evaluate(const std::vector<int>& board)
{
    BoardEval eval;
    eval.board = board;
    const auto& cards = combination_cards();
    // Slots 0 and 1 take the two hole cards and the board stays behind them, so one array serves
    // all combinations and count runs from 5 on the flop to 7 on the river.
    std::array<int, 7> hand {};
    std::copy(board.begin(), board.end(), hand.begin() + 2);
    const int count = static_cast<int>(board.size()) + 2;
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        const auto [a, b] = cards[i];
        eval.blocked[i] = std::find(board.begin(), board.end(), a) != board.end()
            || std::find(board.begin(), board.end(), b) != board.end();
        if (eval.blocked[i])
            continue;
        hand[0] = a;
        hand[1] = b;
        eval.value[i] = hand_value(hand.data(), count);
        eval.by_value.push_back(static_cast<int>(i));
    }
    std::stable_sort(eval.by_value.begin(), eval.by_value.end(), [&](int x, int y) {
        return eval.value[static_cast<std::size_t>(x)] < eval.value[static_cast<std::size_t>(y)];
    });
    const double n = static_cast<double>(eval.by_value.size());
    const double draw_weight = board.size() == 3 ? 1.0 : (board.size() == 4 ? 0.5 : 0.0);
    eval.strength.fill(NOT_A_NUMBER);
    for (std::size_t at = 0; at < eval.by_value.size();) {
        std::size_t end = at;
        const auto v = eval.value[static_cast<std::size_t>(eval.by_value[at])];
        while (end < eval.by_value.size() && eval.value[static_cast<std::size_t>(eval.by_value[end])] == v)
            ++end;
        // Equal hands share the middle of their places. On a flop 1,176 combinations are
        // unblocked; a group at places 100 to 109 gets (100 + 5) / 1,176, about 0.089.
        const double made = (static_cast<double>(at) + 0.5 * static_cast<double>(end - at)) / n;
        for (std::size_t k = at; k < end; ++k) {
            const auto i = static_cast<std::size_t>(eval.by_value[k]);
            if (draw_weight > 0.0) {
                const int draw
                    = draw_kind(cards[i][0], cards[i][1], board.data(), static_cast<int>(board.size()));
                eval.draw_bonus[i] = draw_weight * (draw == 2 ? 0.30 : draw == 1 ? 0.18 : 0.0);
            }
            // The bonus closes part of the gap to 1, so strength cannot pass 1: a made value of
            // 0.4 with a bonus of 0.30 becomes 0.4 + 0.3 * 0.6 = 0.58.
            eval.strength[i] = made + eval.draw_bonus[i] * (1.0 - made);
        }
        at = end;
    }
    eval.by_strength = eval.by_value;
    std::stable_sort(eval.by_strength.begin(), eval.by_strength.end(), [&](int x, int y) {
        return eval.strength[static_cast<std::size_t>(x)] < eval.strength[static_cast<std::size_t>(y)];
    });
    return eval;
}

// Boards asked for recently, so that the nodes of one tree share the evaluation of their streets.
std::shared_ptr<const BoardEval> board_eval(const std::vector<int>& board)
{
    static std::mutex mutex;
    static std::list<std::shared_ptr<const BoardEval>> recent;
    constexpr std::size_t KEPT = 64;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if ((*it)->board == board) {
                recent.splice(recent.begin(), recent, it);
                return recent.front();
            }
        }
    }
    // Evaluated without the lock, so that a slow evaluation does not hold up other threads. Two
    // threads that miss the same board both compute it and both entries are kept; their contents
    // are equal.
    auto eval = std::make_shared<const BoardEval>(evaluate(board));
    const std::lock_guard<std::mutex> lock(mutex);
    recent.push_front(eval);
    // A hit moves its entry to the front, so the one dropped is the longest unused. Walks that
    // still hold it keep it alive through their shared_ptr.
    if (recent.size() > KEPT)
        recent.pop_back();
    return eval;
}

enum class Kind { DECISION, SPLIT, END };

struct State {
    std::vector<int> board;
    int street = FLOP;
    // Totals since the flop, not per street, and bet steps use the same scale: on a later street
    // with base 20, b50 is a bet of 30.
    std::array<long, 2> in { 0, 0 };
    long base = 0; // what both had put in when the street began
    long cur = 0; // the street's highest total
    int to_act = 0; // 0 out of position, 1 in position
    int raises = 0; // bets and raises on the street
    bool opened = false; // someone has acted on the street
    Kind kind = Kind::DECISION;
    // Set once an all-in is called: the remaining cards are dealt with no decisions between.
    bool runout = false;
    int folded = -1;
};

// Children of a decision node as steps: fold, check or call, then bets by size.
std::vector<std::string> decision_steps(const State& s, long pot0, long stack)
{
    std::vector<std::string> steps;
    std::vector<long> sizes;
    const long pot = pot0 + s.in[0] + s.in[1];
    const bool facing = s.cur > s.in[static_cast<std::size_t>(s.to_act)];
    if (!facing) {
        steps.push_back("c");
        // No bet below one big blind: the client shows a smaller one as "BET 1.0", its chips unchanged.
        constexpr long smallest = CHIP_VALUE_FACTOR;
        for (double fraction : { 0.33, 0.75 }) {
            // A size is a total, so the street's base is added: with base 20 and a pot of 100, the
            // fraction 0.75 gives 95 if a big blind is not more than 75. A size that reaches the
            // stack is left out, since the all-in is added below.
            const long to = s.base + std::max(smallest, std::lround(fraction * static_cast<double>(pot)));
            if (to < stack)
                sizes.push_back(to);
        }
    } else {
        steps.push_back("f");
        steps.push_back("c");
        // The bet itself counts as a raise, so after a bet and one raise the only larger step left
        // is the all-in. A raise goes to three times the street's bet: base 20 and cur 50 give 20
        // + 3 * 30 = 110.
        if (s.raises < 2) {
            const long to = s.base + 3 * (s.cur - s.base);
            if (to < stack)
                sizes.push_back(to);
        }
    }
    if (s.cur < stack)
        sizes.push_back(stack);
    // Both fractions can end at the smallest bet and then give one total twice. The sizes are
    // already in rising order, so comparing neighbours is enough, and every step, label and child
    // id of the node stays distinct.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (long to : sizes)
        steps.push_back("b" + std::to_string(to));
    return steps;
}

void close_street(State& s)
{
    if (s.street == RIVER) {
        s.kind = Kind::END;
        return;
    }
    s.kind = Kind::SPLIT;
}

// Applies one step; false when the step is not a child of the node.
bool apply(State& s, const std::string& step, long pot0, long stack, std::string& error)
{
    if (s.kind == Kind::END) {
        error = "the hand is over at this node";
        return false;
    }
    if (s.kind == Kind::SPLIT) {
        const int card = card_index(step);
        if (card < 0 || std::find(s.board.begin(), s.board.end(), card) != s.board.end()) {
            error = "a card that can be dealt is expected, not " + step;
            return false;
        }
        s.board.push_back(card);
        ++s.street;
        // A split follows a call or two checks, so both totals are equal and in[0] stands for
        // both.
        s.base = s.cur = s.in[0];
        s.raises = 0;
        s.opened = false;
        s.to_act = 0;
        // After a called all-in on the flop the turn card leads to another split and the river
        // card to the end; otherwise each card opens a new decision for the player out of
        // position.
        s.kind = s.runout ? (s.street == RIVER ? Kind::END : Kind::SPLIT) : Kind::DECISION;
        return true;
    }
    const auto legal = decision_steps(s, pot0, stack);
    // The step has to match the offered text exactly, so b095 is refused where b95 is legal, even
    // though is_node_id accepts its form.
    if (std::find(legal.begin(), legal.end(), step) == legal.end()) {
        error = "no action " + step + " at this node";
        return false;
    }
    auto& own = s.in[static_cast<std::size_t>(s.to_act)];
    if (step == "f") {
        s.folded = s.to_act;
        s.kind = Kind::END;
    } else if (step == "c") {
        // One step text covers three cases: with chips to match it is a call and closes the
        // street, the first check passes the turn, and the second check closes the street.
        if (s.cur > own) {
            own = s.cur;
            s.runout = s.cur == stack;
            close_street(s);
        } else if (!s.opened) {
            s.opened = true;
            s.to_act = 1 - s.to_act;
        } else {
            close_street(s);
        }
    } else {
        // The number is the player's new total and replaces the old one; adding it would count
        // earlier chips twice.
        own = std::stol(step.substr(1));
        s.cur = own;
        ++s.raises;
        s.opened = true;
        s.to_act = 1 - s.to_act;
    }
    return true;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        // Empty parts are kept: a doubled or trailing separator yields an empty text, which
        // is_node_id then refuses and open counts as a field.
        parts.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

double smooth_step(double x, double width)
{
    const double t = std::clamp((x + width) / (2 * width), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Percentile of each combination's strength within a weighted range; plain strength when the range
// is empty.
ComboRow percentiles(const BoardEval& eval, const ComboRow& range)
{
    ComboRow out {};
    double total = 0.0;
    for (int i : eval.by_strength)
        total += range[static_cast<std::size_t>(i)];
    // With no weight the division below has no meaning, and strength itself is already on the 0 to
    // 1 scale, so a strategy still comes out for a node the player never reaches.
    if (total <= 1e-12) {
        for (int i : eval.by_strength)
            out[static_cast<std::size_t>(i)]
                = std::clamp(eval.strength[static_cast<std::size_t>(i)], 0.0, 1.0);
        return out;
    }
    double below = 0.0;
    for (std::size_t at = 0; at < eval.by_strength.size();) {
        std::size_t end = at;
        const double s = eval.strength[static_cast<std::size_t>(eval.by_strength[at])];
        double group = 0.0;
        while (end < eval.by_strength.size()
            && eval.strength[static_cast<std::size_t>(eval.by_strength[end])] == s)
            group += range[static_cast<std::size_t>(eval.by_strength[end++])];
        // Midpoint of the group's weight: three hands weighing 0.5, 1 and 0.5 get 0.125, 0.5 and
        // 0.875. Hands of weight zero get a place as well, so their rows are filled too.
        const double u = (below + 0.5 * group) / total;
        for (std::size_t k = at; k < end; ++k)
            out[static_cast<std::size_t>(eval.by_strength[k])] = u;
        below += group;
        at = end;
    }
    return out;
}

// The acting range of a decision node cut into bands from check or fold (weakest) to the largest bet
// (strongest), the band widths set by the bet sizes and varied per node: band k runs from bounds[k] to
// bounds[k + 1] of the percentile of each combination's strength within the range.
struct DecisionBands {
    std::vector<double> bounds;
    ComboRow percentile {};
};

DecisionBands decision_bands(const State& s, const std::vector<std::string>& steps, const ComboRow& range,
    const BoardEval& eval, const std::string& tree, std::string_view node, long pot0, long stack)
{
    const long pot = pot0 + s.in[0] + s.in[1];
    const long own = s.in[static_cast<std::size_t>(s.to_act)];
    const bool facing = s.cur > own;
    const double spr = static_cast<double>(stack - s.cur) / static_cast<double>(std::max(1L, pot));
    std::vector<double> share;
    for (const auto& step : steps) {
        double part = 0.0;
        // The fold share grows with the price, measured against the pot without the amount to
        // call: 50 to call with 100 otherwise in the pot gives 0.22 + 0.3 * 0.5 = 0.37, and from
        // equal amounts on it stays at 0.52.
        if (step == "f")
            part = 0.22
                + 0.3
                    * std::min(1.0,
                        static_cast<double>(s.cur - own)
                            / static_cast<double>(std::max(1L, pot - (s.cur - own))));
        else if (step == "c")
            part = facing ? 0.45 : 0.50;
        else {
            const long to = std::stol(step.substr(1));
            if (to == stack)
                part = facing ? 0.05 : (spr < 2.0 ? 0.15 : 0.04);
            else if (facing)
                part = 0.08;
            else
                part = static_cast<double>(to - s.base) < 0.5 * static_cast<double>(pot) ? 0.24 : 0.16;
        }
        // The noise scales a share by 0.75 to just under 1.25, with the action's index as its
        // third key. Shares need not add up to 1 here; the division by total below takes care of
        // that. A check, two bets and an all-in at 0.50, 0.24, 0.16 and 0.04 would put the first
        // boundary at 0.50 / 0.94, about 0.53.
        share.push_back(part * (0.75 + 0.5 * node_noise(tree, node, share.size())));
    }
    const double total = std::accumulate(share.begin(), share.end(), 0.0);
    DecisionBands bands;
    bands.bounds.push_back(0.0);
    for (double part : share)
        bands.bounds.push_back(bands.bounds.back() + part / total);
    bands.percentile = percentiles(eval, range);
    return bands;
}

// Half the width of the blend between two neighbouring bands.
constexpr double BAND_BLEND = 0.07;

// Strategy rows of a decision node: each combination plays the action of its band, and mixes with the
// neighbouring band near a boundary.
std::vector<ComboRow> decision_rows(const DecisionBands& bands, const BoardEval& eval, std::size_t actions)
{
    std::vector<ComboRow> rows(actions);
    for (auto& row : rows)
        row.fill(0.0);
    for (int i : eval.by_strength) {
        const auto at = static_cast<std::size_t>(i);
        const double u = bands.percentile[at];
        for (std::size_t k = 0; k < actions; ++k) {
            // Each inner boundary is one smooth step shared by the two actions beside it, so a
            // combination's frequencies add up to 1. With a percentile of 0.50, a boundary at 0.53
            // and the others far off, the action above gets about 0.20 and the one below 0.80.
            // Blocked combinations are not visited and stay at 0.
            const double lower = k == 0 ? 1.0 : smooth_step(u - bands.bounds[k], BAND_BLEND);
            const double upper = k + 1 == actions ? 0.0 : smooth_step(u - bands.bounds[k + 1], BAND_BLEND);
            rows[k][at] = std::max(0.0, lower - upper);
        }
    }
    return rows;
}

std::vector<ComboRow> decision_rows(const State& s, const std::vector<std::string>& steps,
    const ComboRow& range, const BoardEval& eval, const std::string& tree, std::string_view node, long pot0,
    long stack)
{
    return decision_rows(decision_bands(s, steps, range, eval, tree, node, pot0, stack), eval, steps.size());
}

// EVs that agree with the strategy, as a solved tree's do: every action a combination plays is worth
// its value at the node within a small share of the pot (the rarer in its mix, the nearer the edge),
// and an action it never plays is worth clearly less, the more the further its band lies from the
// combination's strength. The value at the node is the strategy's mix of the showdown estimates.
constexpr double PLAYED_MARGIN = 0.002; // of the pot
constexpr double UNPLAYED_GAP = 0.03; // of the pot, at the least
constexpr double UNPLAYED_SLOPE = 0.5; // of the pot per unit of percentile away from the band

void agree_with_strategy(
    std::vector<ComboRow>& evs, const std::vector<ComboRow>& rows, const DecisionBands& bands, double pot)
{
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        double largest = 0.0;
        double value = 0.0;
        bool known = true;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            known = known && !std::isnan(evs[k][i]);
            largest = std::max(largest, rows[k][i]);
            value += rows[k][i] * evs[k][i];
        }
        if (!known || largest <= 0.0)
            continue;
        const double u = bands.percentile[i];
        // A second pass, because value has to be finished from the untouched estimates before they
        // are overwritten. In a pot of 100, an action played 0.2 beside one played 0.8 is set
        // 0.002 * 100 * 0.75 = 0.15 chips under the value, and an unplayed one whose band is 0.2
        // away 100 * (0.03 + 0.1) = 13 chips under.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (rows[k][i] > 0.0) {
                evs[k][i] = value - PLAYED_MARGIN * pot * (1.0 - rows[k][i] / largest);
                continue;
            }
            const double away
                = u < bands.bounds[k] ? bands.bounds[k] - u : std::max(0.0, u - bands.bounds[k + 1]);
            evs[k][i] = value - pot * (UNPLAYED_GAP + UNPLAYED_SLOPE * away);
        }
    }
}

// A node id split into steps after "r:0", or no value outside the grammar.
std::optional<std::vector<std::string>> node_steps(std::string_view node_id)
{
    if (!is_node_id(node_id))
        return std::nullopt;
    auto parts = split(node_id, ':');
    parts.erase(parts.begin(), parts.begin() + 2);
    // At most nine digits, so that a bet's number fits a long of 32 bits. The first character can
    // be read because is_node_id has refused empty steps.
    for (const auto& part : parts)
        if (part[0] == 'b' && part.size() > 10)
            return std::nullopt;
    return parts;
}

// After a walk without ranges evals is empty and range all zero, so equity_at needs a walk made
// with ranges.
struct Walk {
    State state;
    std::array<ComboRow, 2> range {};
    std::vector<std::shared_ptr<const BoardEval>> evals; // one per street reached, when ranges are followed
};

SampleNode make_node(const SampleTree::Spot& spot, const State& s, std::string id)
{
    SampleNode node;
    node.node_id = std::move(id);
    node.node_type = s.kind == Kind::DECISION ? (s.to_act == 0 ? "OOP_DEC" : "IP_DEC")
        : s.kind == Kind::SPLIT               ? "SPLIT_NODE"
                                              : "END_NODE";
    node.board = spot.flop_text;
    for (std::size_t i = 3; i < s.board.size(); ++i)
        node.board.push_back(card_text(s.board[i]));
    node.chips = { s.in[0], s.in[1], spot.pot };
    // The count comes from the same function that lists the steps, so it agrees with children().
    // At a split it is 49 on the flop and 48 on the turn, since only board cards are excluded, not
    // the players' hands.
    if (s.kind == Kind::DECISION)
        node.num_children = static_cast<int>(decision_steps(s, spot.pot, spot.stack).size());
    else if (s.kind == Kind::SPLIT)
        node.num_children = 52 - static_cast<int>(s.board.size());
    node.flags = FLAGS_LINE;
    return node;
}

std::string label_of(const State& s, const std::string& step, long stack)
{
    if (step == "f")
        return "FOLD";
    if (step == "c")
        return s.cur > s.in[static_cast<std::size_t>(s.to_act)] ? "CALL" : "CHECK";
    const long to = std::stol(step.substr(1));
    if (to == stack)
        return "ALLIN";
    // The client's arithmetic: chips over the factor, less the earlier streets' bet, so that both sides
    // write the same text ("6.3" less "1.3" is "5.0", not "5").
    return std::string(s.raises > 0 ? "RAISE " : "BET ")
        + (Decimal(static_cast<long long>(to)) / CHIP_VALUE_FACTOR
            - Decimal(static_cast<long long>(s.base)) / CHIP_VALUE_FACTOR)
              .to_string();
}

// Cards dealt at a split node, in the order of all_possible_cards.
std::vector<int> dealable_cards(const State& s)
{
    std::vector<int> cards;
    for (auto text : all_possible_cards) {
        const int card = card_index(text);
        if (std::find(s.board.begin(), s.board.end(), card) == s.board.end())
            cards.push_back(card);
    }
    return cards;
}

void remove_card(ComboRow& range, int card)
{
    const auto& cards = combination_cards();
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
        if (cards[i][0] == card || cards[i][1] == card)
            range[i] = 0.0;
}

// Equity of a range's combinations against the other range on the eval's board: wins and half the
// ties over the opponent's weight that shares no card with the combination.
SampleEquity showdown_equity(const BoardEval& eval, const ComboRow& own, const ComboRow& other)
{
    const auto& cards = combination_cards();
    SampleEquity out;
    out.eqs.fill(NOT_A_NUMBER);
    out.matchups.fill(0.0);
    double whole = 0.0;
    std::array<double, 52> per_card {};
    // Sums the opponent's weight in total and per card first. With these sums one pass over the
    // hands in rising order is enough, instead of comparing every pair of combinations.
    for (int i : eval.by_value) {
        const auto at = static_cast<std::size_t>(i);
        whole += other[at];
        per_card[static_cast<std::size_t>(cards[at][0])] += other[at];
        per_card[static_cast<std::size_t>(cards[at][1])] += other[at];
    }
    double below = 0.0;
    std::array<double, 52> below_card {};
    for (std::size_t at = 0; at < eval.by_value.size();) {
        std::size_t end = at;
        const auto v = eval.value[static_cast<std::size_t>(eval.by_value[at])];
        double group = 0.0;
        std::array<double, 52> group_card {};
        while (end < eval.by_value.size() && eval.value[static_cast<std::size_t>(eval.by_value[end])] == v) {
            const auto i = static_cast<std::size_t>(eval.by_value[end++]);
            group += other[i];
            group_card[static_cast<std::size_t>(cards[i][0])] += other[i];
            group_card[static_cast<std::size_t>(cards[i][1])] += other[i];
        }
        for (std::size_t k = at; k < end; ++k) {
            const auto i = static_cast<std::size_t>(eval.by_value[k]);
            const auto a = static_cast<std::size_t>(cards[i][0]);
            const auto b = static_cast<std::size_t>(cards[i][1]);
            // Weight on either of the two cards is taken out. The opponent's copy of this very
            // combination holds both cards and was taken out twice, hence the added other[i]: 10 -
            // 2 - 1 + 0.5 = 7.5.
            const double total = whole - per_card[a] - per_card[b] + other[i];
            // Nothing is added back here: this combination belongs to the current group, so it is
            // not among the weaker hands.
            const double less = below - below_card[a] - below_card[b];
            const double tie = group - group_card[a] - group_card[b] + other[i];
            // With no opposing hand left the equity stays NaN, which later steps skip, and
            // matchups is 0.
            if (total > 1e-12)
                out.eqs[i] = std::clamp((less + 0.5 * tie) / total, 0.0, 1.0);
            out.matchups[i] = own[i] * std::max(0.0, total);
        }
        // Added after the group is done; earlier, ties would count as wins.
        for (std::size_t c = 0; c < 52; ++c)
            below_card[c] += group_card[c];
        below += group;
        at = end;
    }
    return out;
}

double weighted_mean(const ComboRow& values, const ComboRow& weights)
{
    double sum = 0.0, weight = 0.0;
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        if (std::isnan(values[i]) || weights[i] <= 0.0)
            continue;
        sum += values[i] * weights[i];
        weight += weights[i];
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

} // namespace

std::optional<Position> position_from_text(std::string_view text)
{
    if (text == "OOP")
        return Position::OOP;
    if (text == "IP")
        return Position::IP;
    return std::nullopt;
}

bool is_node_id(std::string_view node_id)
{
    if (node_id.substr(0, 3) != "r:0")
        return false;
    if (node_id.size() == 3)
        return true;
    if (node_id[3] != ':')
        return false;
    const auto steps = split(node_id.substr(4), ':');
    // Checks the form alone: whether a card is still in the deck or a bet is offered at that point
    // is for apply to say.
    for (const auto& step : steps) {
        if (step == "c" || step == "f")
            continue;
        if (step.size() >= 2 && step[0] == 'b'
            && step.find_first_not_of("0123456789", 1) == std::string::npos)
            continue;
        if (step.size() == 2 && rank_index(step[0]) >= 0 && suit_index(step[1]) >= 0)
            continue;
        return false;
    }
    return true;
}

std::optional<SampleTree> SampleTree::open(std::string_view tree_name, std::string* error)
{
    const auto fail = [error](std::string why) -> std::optional<SampleTree> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    const auto fields = split(tree_name, '_');
    // Limp names have four fields and the others five, the extra one being the size: HU_20bb_LIMP_
    // or HU_20bb_OPEN_2x_ followed by the flop.
    if (fields.size() != 4 && fields.size() != 5)
        return fail("tree name out of form");
    const std::string& label = fields[0];
    if (label != "HU" && label != "BBvsSB" && label != "BTNvsBB" && label != "BTNvsSB")
        return fail("unknown situation in tree name");
    const std::string& stack = fields[1];
    if (stack.size() != 4 || !std::isdigit(static_cast<unsigned char>(stack[0]))
        || !std::isdigit(static_cast<unsigned char>(stack[1])) || stack.substr(2) != "bb")
        return fail("stack out of form in tree name");
    std::string action;
    if (fields.size() == 4) {
        if (fields[2] != "LIMP")
            return fail("unknown preflop action in tree name");
        action = "Limp";
    } else {
        const std::string& size = fields[3];
        // The first character that is not a digit or point has to be the last one, the x. The text
        // is later compared as it stands, so 2.0x does not find a line stored as 2x.
        if (size.size() < 2 || size.back() != 'x' || size.find_first_not_of("0123456789.") != size.size() - 1)
            return fail("size out of form in tree name");
        if (fields[2] == "OPEN")
            action = "Open-" + size;
        else if (fields[2] == "ISO")
            action = "Iso-" + size;
        else if (fields[2] == "3BET")
            action = "3bet-" + size;
        else
            return fail("unknown preflop action in tree name");
    }
    const std::string& cards = fields.back();
    if (cards.size() != 6)
        return fail("flop out of form in tree name");
    auto spot = std::make_shared<Spot>();
    for (std::size_t i = 0; i < 6; i += 2) {
        const int card = card_index(std::string_view(cards).substr(i, 2));
        if (card < 0 || std::find(spot->flop.begin(), spot->flop.end(), card) != spot->flop.end())
            return fail("flop out of form in tree name");
        spot->flop.push_back(card);
        spot->flop_text.push_back(cards.substr(i, 2));
    }
    const int depth = std::stoi(stack.substr(0, 2));
    for (const auto& line : sample_solutions().spots)
        if (line.situation == label && line.depth_bb == depth && line.action == action)
            spot->line = &line;
    if (!spot->line)
        return fail("no sample solution for " + label + " " + std::to_string(depth) + " bb " + action);
    spot->tree_name = std::string(tree_name);
    spot->pot = spot->line->pot_chips;
    spot->stack = spot->line->stack_chips;
    const auto& cards_of = combination_cards();
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        // The preflop weights are per hand type, so every combination of a type starts with the
        // same weight unless it shares a card with the flop.
        const auto type = static_cast<std::size_t>(type_of_combination(static_cast<int>(i)));
        const bool blocked = std::any_of(spot->flop.begin(), spot->flop.end(),
            [&](int card) { return card == cards_of[i][0] || card == cards_of[i][1]; });
        spot->root_range[0][i] = blocked ? 0.0 : spot->line->oop_weights[type];
        spot->root_range[1][i] = blocked ? 0.0 : spot->line->ip_weights[type];
    }
    SampleTree tree;
    tree.m_spot = std::move(spot);
    return tree;
}

const std::string& SampleTree::tree_name() const
{
    return m_spot->tree_name;
}
const std::vector<std::string>& SampleTree::flop() const
{
    return m_spot->flop_text;
}
long SampleTree::effective_stack_chips() const
{
    return m_spot->stack;
}

namespace {

// Follows a node id from the root; with ranges, multiplies the acting range by each action's row.
std::optional<Walk> walk(
    const SampleTree::Spot& spot, std::string_view node_id, bool with_ranges, std::string& error)
{
    const auto steps = node_steps(node_id);
    if (!steps) {
        error = "invalid node id";
        return std::nullopt;
    }
    Walk w;
    w.state.board = spot.flop;
    if (with_ranges) {
        w.range = spot.root_range;
        w.evals.push_back(board_eval(w.state.board));
    }
    std::string prefix = "r:0";
    for (const auto& step : *steps) {
        // The row to apply depends on the situation the player faced, so the state from before the
        // step is kept.
        State before = w.state;
        if (!apply(w.state, step, spot.pot, spot.stack, error)) {
            error += " (" + std::string(node_id) + ")";
            return std::nullopt;
        }
        if (with_ranges) {
            if (before.kind == Kind::DECISION) {
                const auto options = decision_steps(before, spot.pot, spot.stack);
                const auto k = static_cast<std::size_t>(
                    std::find(options.begin(), options.end(), step) - options.begin());
                auto& acting = w.range[static_cast<std::size_t>(before.to_act)];
                const auto rows = decision_rows(
                    before, options, acting, *w.evals.back(), spot.tree_name, prefix, spot.pot, spot.stack);
                // Only the acting player's range changes: a weight of 0.8 times a frequency of
                // 0.25 leaves 0.2. The rows were computed from the range before this loop touches
                // it.
                for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
                    acting[i] *= rows[k][i];
            } else {
                const int card = card_index(step);
                remove_card(w.range[0], card);
                remove_card(w.range[1], card);
                w.evals.push_back(board_eval(w.state.board));
            }
        }
        // Extended last, because the prefix above has to be the id of the node where the choice
        // was made. strategy() uses that id as well, so the ranges further down match the strategy
        // it shows.
        prefix += ":" + step;
    }
    return w;
}

SampleEquity equity_at(const Walk& w, Position position)
{
    const auto p = static_cast<std::size_t>(position == Position::OOP ? 0 : 1);
    const auto& eval = *w.evals.back();
    SampleEquity out = showdown_equity(eval, w.range[p], w.range[1 - p]);
    // After a fold the cards no longer matter: the folder's combinations get 0 and the other
    // player's 1, except those without a value.
    if (w.state.folded >= 0) {
        const double result = static_cast<std::size_t>(w.state.folded) == p ? 0.0 : 1.0;
        for (auto& eq : out.eqs)
            if (!std::isnan(eq))
                eq = result;
    } else if (w.state.board.size() < 5) {
        // Cards to come: draws gain, and every hand drifts towards an even share.
        const double shrink = w.state.board.size() == 3 ? 0.85 : (w.state.board.size() == 4 ? 0.92 : 1.0);
        for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
            if (std::isnan(out.eqs[i]))
                continue;
            const double made = out.eqs[i];
            const double with_draws = made + eval.draw_bonus[i] * (1.0 - made);
            // A made equity of 0.70 without a draw becomes 0.5 + 0.2 * 0.85 = 0.67 on the flop.
            out.eqs[i] = std::clamp(0.5 + (with_draws - 0.5) * shrink, 0.0, 1.0);
        }
    }
    out.overall = weighted_mean(out.eqs, out.matchups);
    return out;
}

SampleEv ev_from(const SampleTree::Spot& spot, const Walk& w, Position position, const SampleEquity& eq)
{
    const auto p = static_cast<std::size_t>(position == Position::OOP ? 0 : 1);
    const double pot = static_cast<double>(spot.pot + w.state.in[0] + w.state.in[1]);
    SampleEv out;
    out.matchups = eq.matchups;
    // Value is the share of the pot less the player's own chips since the flop. With 40 in the pot
    // at the root and 20 more from each player, an equity of 0.6 is worth 0.6 * 80 - 20 = 28; a
    // player who folded gets minus the chips already put in.
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
        out.evs[i]
            = std::isnan(eq.eqs[i]) ? NOT_A_NUMBER : eq.eqs[i] * pot - static_cast<double>(w.state.in[p]);
    out.total = weighted_mean(out.evs, out.matchups);
    return out;
}

} // namespace

Answer<SampleNode> SampleTree::node(std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, false, error);
    if (!w)
        return Answer<SampleNode>::failure(error);
    return { make_node(*m_spot, w->state, std::string(node_id)), {} };
}

Answer<std::vector<SampleNode>> SampleTree::children(std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, false, error);
    if (!w)
        return Answer<std::vector<SampleNode>>::failure(error);
    std::vector<SampleNode> out;
    const State& s = w->state;
    std::vector<std::string> steps;
    if (s.kind == Kind::DECISION)
        steps = decision_steps(s, m_spot->pot, m_spot->stack);
    else if (s.kind == Kind::SPLIT)
        for (int card : dealable_cards(s))
            steps.push_back(card_text(card));
    for (const auto& step : steps) {
        State child = s;
        // The step comes from the node's own list, so apply does not refuse it. At an end node the
        // list is empty and so is the answer.
        apply(child, step, m_spot->pot, m_spot->stack, error);
        out.push_back(make_node(*m_spot, child, std::string(node_id) + ":" + step));
    }
    return { std::move(out), {} };
}

Answer<ComboRow> SampleTree::range(Position position, std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, true, error);
    if (!w)
        return Answer<ComboRow>::failure(error);
    return { w->range[position == Position::OOP ? 0 : 1], {} };
}

Answer<SampleEquity> SampleTree::equity(Position position, std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, true, error);
    if (!w)
        return Answer<SampleEquity>::failure(error);
    return { equity_at(*w, position), {} };
}

Answer<SampleEv> SampleTree::ev(Position position, std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, true, error);
    if (!w)
        return Answer<SampleEv>::failure(error);
    return { ev_from(*m_spot, *w, position, equity_at(*w, position)), {} };
}

Answer<SampleStrategy> SampleTree::strategy(std::string_view node_id) const
{
    std::string error;
    const auto w = walk(*m_spot, node_id, true, error);
    if (!w)
        return Answer<SampleStrategy>::failure(error);
    const State& s = w->state;
    if (s.kind != Kind::DECISION)
        return Answer<SampleStrategy>::failure(NOT_A_DECISION);
    SampleStrategy out;
    out.node = make_node(*m_spot, s, std::string(node_id));
    out.acting = s.to_act == 0 ? Position::OOP : Position::IP;
    const auto steps = decision_steps(s, m_spot->pot, m_spot->stack);
    out.range = w->range[static_cast<std::size_t>(s.to_act)];
    out.rows = decision_rows(
        s, steps, out.range, *w->evals.back(), m_spot->tree_name, node_id, m_spot->pot, m_spot->stack);
    for (const auto& step : steps) {
        State child = s;
        apply(child, step, m_spot->pot, m_spot->stack, error);
        out.children.push_back(make_node(*m_spot, child, std::string(node_id) + ":" + step));
        out.labels.push_back(label_of(s, step, m_spot->stack));
    }
    return { std::move(out), {} };
}

Answer<std::vector<std::pair<std::string, ComboRow>>> SampleTree::child_evs(std::string_view node_id) const
{
    using Result = std::vector<std::pair<std::string, ComboRow>>;
    std::string error;
    const auto w = walk(*m_spot, node_id, true, error);
    if (!w)
        return Answer<Result>::failure(error);
    const State& s = w->state;
    if (s.kind != Kind::DECISION)
        return Answer<Result>::failure(NOT_A_DECISION);
    const Position acting = s.to_act == 0 ? Position::OOP : Position::IP;
    const auto steps = decision_steps(s, m_spot->pot, m_spot->stack);
    std::vector<ComboRow> evs;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        Walk child = *w;
        apply(child.state, steps[k], m_spot->pot, m_spot->stack, error);
        // The opponent has not acted; the acting range stays whole so that every combination gets a value.
        const auto eq = equity_at(child, acting);
        evs.push_back(ev_from(*m_spot, child, acting, eq).evs);
    }
    const auto& eval = *w->evals.back();
    // Same inputs as in strategy(), so the actions treated as played are those it shows with a
    // frequency above zero.
    const auto bands = decision_bands(s, steps, w->range[static_cast<std::size_t>(s.to_act)], eval,
        m_spot->tree_name, node_id, m_spot->pot, m_spot->stack);
    agree_with_strategy(evs, decision_rows(bands, eval, steps.size()), bands,
        static_cast<double>(m_spot->pot + s.in[0] + s.in[1]));
    Result out;
    // These ids equal the node ids of strategy()'s children, in the same order, so the two answers
    // can be joined.
    for (std::size_t k = 0; k < steps.size(); ++k)
        out.emplace_back(std::string(node_id) + ":" + steps[k], std::move(evs[k]));
    return { std::move(out), {} };
}

} // namespace tv::sample
