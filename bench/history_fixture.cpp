/*
 * Deals random but repeatable poker hands and stores them as session files for benchmarks to read.
 * One random engine, seeded once, feeds each draw in turn, so adding, removing or reordering a
 * draw changes all the hands that follow. For each hand the dealer picks a spot, stack, preflop
 * action and flop, plays up to three streets, and records each event both as a cell and as a game
 * state under the same index. The writer folds each hand into running session statistics, appends
 * it to the session's history and writes one file per session. Finally it reports what was
 * written.
 */
#include "history_fixture.h"
#include "support/decimals.h"

#include "trainer/model/canonical_flops.h"
#include "trainer/model/grading.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/session_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

namespace tv::bench {

using test::dec;

namespace {

// The label goes into the hand's summary, the key into the situation string, and the enum value
// into each recorded game state.
struct Spot {
    const char* label;
    const char* key;
    Situation situation;
};
constexpr std::array<Spot, 4> SPOTS { { { "Heads-Up", "HU", Situation::HU },
    { "Blind vs Blind", "BBvsSB", Situation::SB_VS_BB }, { "BTN vs BB", "BTNvsBB", Situation::BTN_VS_BB },
    { "BTN vs SB", "BTNvsSB", Situation::BTN_VS_SB } } };
constexpr std::array<int, 6> STACKS { 8, 10, 15, 20, 25, 40 };
constexpr std::array<const char*, 4> PREFLOP { "Limp", "Open-2x", "Iso-3x", "3bet-7x" };
// The draws in fresh_card use the literal counts 13 and 4, which must match the lengths of these
// two strings.
constexpr const char* RANKS = "23456789TJQKA";
constexpr const char* SUITS = "cdhs";

// One played hand, built step by step as the table model's history and the trainer's cells are.
class HandDealer {
public:
    explicit HandDealer(std::mt19937_64& random)
        : m_random(random)
    {
    }

    // Fills both output strings as well as returning the entry, because the caller gathers them
    // for filtering.
    SessionEntry deal(const TrainerSettings& settings, std::string& situation_string, std::string& board_text)
    {
        const Spot& spot = SPOTS[pick(SPOTS.size())];
        const int stack = STACKS[pick(STACKS.size())];
        const char* action = PREFLOP[pick(PREFLOP.size())];
        // The stack is padded to two digits: key HU, stack 8 and action Limp give "HU_08_Limp".
        // The longest combination has 18 characters, well inside the buffer.
        char text[64];
        std::snprintf(text, sizeof text, "%s_%02d_%s", spot.key, stack, action);
        situation_string = text;
        board_text = all_boards()[pick(all_boards().size())];

        // One dealer plays many hands, so everything left from the previous hand is reset before
        // the first state is recorded.
        m_used.clear();
        Cards flop;
        for (int i = 0; i < 3; ++i) {
            flop.push_back(board_text.substr(std::size_t(2 * i), 2));
            m_used.insert(flop.back());
        }
        const bool hero_ip = pick(2) == 1;
        m_hero_ip = hero_ip;
        m_over = false;
        m_spot = spot;
        m_stack = stack;
        // Must agree with the preflop pot that state() writes as "5.5".
        m_pot = 5.5;
        m_node = "r:0";
        m_board = flop;
        m_cells.clear();
        m_steps.clear();
        // state() reads the node, board, pot and stack members, so they are set before this. Index
        // 0 is the start; step() continues from 1.
        m_steps[0] = { "Start", state("OOP_DEC") };
        m_cells[0] = HandInfoCell::street({ pot(), flop, "FLOP" });

        play_street();
        // A finished hand gets no further card, and an unfinished one still stops here one time in
        // three. The river can therefore only follow a turn.
        for (const char* street : { "TURN", "RIVER" }) {
            if (m_over || pick(3) == 0)
                break;
            // The card joins the board and the node path before step(), whose recorded state must
            // already include it.
            const std::string card = fresh_card();
            m_board.push_back(card);
            m_node += ":" + card;
            step(card, HandInfoCell::street({ pot(), { card }, street }));
            play_street();
        }

        SessionEntry entry;
        entry.current_hand_infos = { m_cells, m_steps };
        HandSummary& summary = entry.hand_history_entry;
        summary.situation = spot.label;
        summary.preflop_action = action;
        summary.eff_stack = stack;
        summary.hero_pos = hero_ip ? Position::IP : Position::OOP;
        // Drawn after the streets, so the hole cards cannot repeat a flop, turn or river card.
        summary.hero_hand = { fresh_card(), fresh_card() };
        summary.villain_hand = Cards { fresh_card(), fresh_card() };
        summary.board = flop;
        entry.session_settings = settings;
        return entry;
    }

private:
    // Needs a count above zero. Plain modulo on the engine's output gives the same picks with any
    // standard library, which the standard distributions do not promise.
    std::size_t pick(std::size_t count) { return std::size_t(m_random() % count); }
    // From 0 up to 0.999999, in steps of a millionth.
    double unit() { return double(m_random() % 1000000) / 1000000.0; }

    Decimal pot() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", m_pot);
        return dec(text);
    }

    // Draws again until the card is new to this hand. At most nine cards are ever in use (five on
    // the board, four in the hands), so the loop finds one.
    std::string fresh_card()
    {
        for (;;) {
            std::string card { RANKS[pick(13)], SUITS[pick(4)] };
            if (m_used.insert(card).second)
                return card;
        }
    }

    TrainerGameState state(const char* type) const
    {
        TrainerGameState s;
        s.current_node = m_node;
        s.current_node_type = node_type_from_text(type);
        s.situation = m_spot.situation;
        s.eff_stack_size = Decimal(m_stack);
        s.player_to_act = m_spot.situation == Situation::HU || m_spot.situation == Situation::SB_VS_BB
            ? Player::BB
            : Player::BTN;
        s.preflop_pot_size = dec("5.5");
        s.pot_size = pot();
        s.board = m_board;
        s.bet_sizes = { dec("-1.0"), dec("0.0"), dec("0.0") };
        s.stack_sizes = { Decimal(m_stack), Decimal(m_stack), Decimal(m_stack) };
        s.betting_actions.append_new("CHECK", m_node + ":c");
        s.betting_actions.append_new("BET 2.5", m_node + ":b25");
        s.betting_actions.append_new("BET 5.5", m_node + ":b55");
        s.betting_actions.append_new("ALLIN", m_node + ":b" + std::to_string(m_stack * 10));
        return s;
    }

    // The next index is the number of steps so far, which keeps cells and states paired. Callers
    // update the node, pot and end flag first, since the state is taken here.
    void step(const std::string& label, HandInfoCell cell)
    {
        const int index = int(m_steps.size());
        m_cells[index] = std::move(cell);
        m_steps[index] = { label, state(m_over ? "END_NODE" : "OOP_DEC") };
    }

    // One decision of the player out of position (`oop`) or in position, from `actions`.
    std::string decide(bool oop, const std::vector<const char*>& actions)
    {
        DecisionCell cell;
        // True when the acting player is the hero: out of position with the hero not in position,
        // or the reverse.
        const bool hero = oop != m_hero_ip;
        cell.pos = oop ? "BB" : "BTN";
        ActionValues frequencies;
        ActionValues evs;
        double total = 0;
        std::vector<double> weights;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // The 0.05 keeps each weight, and so the total, above zero. Dividing by the total
            // makes the frequencies sum to one: weights 0.3 and 0.9 become 0.25 and 0.75.
            weights.push_back(0.05 + unit());
            total += weights.back();
        }
        for (std::size_t i = 0; i < actions.size(); ++i) {
            frequencies.append_new(actions[i], weights[i] / total);
            // Values run from -1.0 to just under 3.0.
            evs.append_new(actions[i], 4.0 * unit() - 1.0);
        }
        cell.frequencies = frequencies;
        cell.ranking = get_ranking_for_frequencies(cell.frequencies);
        cell.evs = evs;
        cell.ev_diffs = get_ev_diffs_from_evs(cell.evs);
        cell.used_action = actions[pick(actions.size())];
        // A copy, because the cell is moved away below while the action is still needed as label
        // and return value.
        const std::string used = cell.used_action;
        m_node += used == "CHECK" ? ":c" : used == "CALL" ? ":c" : used == "FOLD" ? ":f" : ":b25";
        if (used.rfind("BET", 0) == 0 || used.rfind("RAISE", 0) == 0)
            m_pot += 2.5;
        // Set before step(), so that this action's state is already recorded as an end node.
        if (used == "FOLD" || used == "ALLIN")
            m_over = true;
        step(used, hero ? HandInfoCell::hero(std::move(cell)) : HandInfoCell::villain(std::move(cell)));
        return used;
    }

    // Plays at most four decisions: check, bet, raise, answer. The end flag does not cut a street
    // short: an all-in still gets its answer, and only the next card is withheld.
    void play_street()
    {
        const std::vector<const char*> open { "CHECK", "BET 2.5", "BET 5.5", "ALLIN" };
        const std::vector<const char*> facing { "FOLD", "CALL", "RAISE 9", "ALLIN" };
        const std::vector<const char*> last { "FOLD", "CALL" };
        std::string first = decide(true, open);
        if (first == "CHECK") {
            first = decide(false, open);
            if (first == "CHECK")
                return;
            const std::string answer = decide(true, facing);
            if (answer == "RAISE 9" || answer == "ALLIN")
                decide(false, last);
        } else {
            const std::string answer = decide(false, facing);
            if (answer == "RAISE 9" || answer == "ALLIN")
                decide(true, last);
        }
    }

    // Borrowed, not owned: the engine must outlive the dealer, and its sequence runs on from one
    // session's dealer to the next.
    std::mt19937_64& m_random;
    std::set<std::string> m_used;
    bool m_hero_ip = false;
    bool m_over = false;
    Spot m_spot = SPOTS[0];
    int m_stack = 20;
    double m_pot = 5.5;
    std::string m_node;
    Cards m_board;
    HandInfo m_cells;
    GameStateHistory m_steps;
};

} // namespace

// On a write failure it returns at once with the error set, leaving the byte count at zero and the
// situation and board lists empty.
WrittenHistory write_history(const std::string& folder, const HistoryShape& shape)
{
    WrittenHistory written;
    std::mt19937_64 random(shape.seed);
    std::set<std::string> situations;
    std::set<std::string> boards;
    for (int s = 0; s < shape.sessions; ++s) {
        TrainerSettings settings;
        settings.session_name = "Study-" + std::to_string(s + 1);
        settings.pre_post = PRE_POST_POSTFLOP;
        settings.hero_pos = HeroPosition::ANY;
        settings.situation = { "HU_20_Open-2x", "BTNvsBB_20_Open-2x", "BTNvsSB_20_Open-2x" };
        settings.board = all_boards();
        settings.mixing_threshold = 10;
        settings.stop_hand_after = StopMode::HAND_END;
        // Totals start afresh for each session. As an example of the begin computed below, session
        // number 500 starts on 21 January at 20:20:20.
        SessionStats stats;
        // A distinct begin per session: day, hour, minute and second from the session's number.
        stats.session_begin = format_session_begin(
            2026, 1 + s / (28 * 24) % 12, 1 + s / 24 % 28, s % 24, s * 7 % 60, s * 13 % 60);
        SessionHistory history;
        HandDealer dealer(random);
        for (int h = 0; h < shape.hands_per_session; ++h) {
            std::string situation;
            std::string board;
            SessionEntry entry = dealer.deal(settings, situation, board);
            situations.insert(situation);
            boards.insert(board);
            // The statistics must take in this hand before its loss is read from them and before
            // they are copied into the entry, so each entry holds the totals up to and including
            // itself.
            stats = update_session_stats(stats, entry.current_hand_infos.hand_info);
            stats.session_duration = format_session_duration(60LL * (h + 1));
            entry.hand_history_entry.ev_total_loss = stats.current_hand_ev_loss;
            entry.session_stats = stats;
            // Only recorded in the entry: the cards come from the single engine seeded above, not
            // from this per-session number.
            entry.random_seed = shape.seed + std::uint64_t(s);
            entry.random_hand = std::uint64_t(h);
            append_session_entry(history, std::move(entry));
            // Counted before the file is written, so after a failure this includes the hands of
            // the unwritten session, while the file count does not.
            ++written.hands;
        }
        if (auto error = write_session_file(history, settings.session_name, stats.session_begin, folder)) {
            written.error = error->description;
            return written;
        }
        ++written.files;
    }
    // Sums the regular files found anywhere under the folder, including any that were there
    // before. If the folder cannot be opened, the walk is empty and the sum stays zero.
    std::error_code ec;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder, ec))
        if (file.is_regular_file(ec))
            written.bytes += file.file_size(ec);
    // Coming from sets, both lists are sorted and free of duplicates.
    written.situations.assign(situations.begin(), situations.end());
    written.boards.assign(boards.begin(), boards.end());
    return written;
}

} // namespace tv::bench
