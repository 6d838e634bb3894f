/*
 * Turns stored session histories into what the history page shows: hands filtered by situation and
 * flop, statistics over a set of hands, and one summary per session. Selected hands are copies, so
 * they can be passed on to the statistics without the histories. A summary takes its figures from
 * the session's last entry but its hands from the whole history, and can then be turned into
 * review info. Entries that cannot be interpreted are left out instead of ending the run.
 */
#include "trainer/view/history_helpers.h"

#include "foundation/enums.h"
#include "foundation/logger.h"

#include <cstdio>
#include <unordered_set>

namespace tv {

namespace {

// Maps a situation label to the prefix used in selection strings. The comparison is exact,
// including case, and nullptr marks an unknown label; callers also use that as their test for
// whether a hand counts.
const char* situation_key_of(const std::string& label)
{
    if (label == "Heads-Up")
        return "HU";
    if (label == "Blind vs Blind")
        return "BBvsSB";
    if (label == "BTN vs BB")
        return "BTNvsBB";
    if (label == "BTN vs SB")
        return "BTNvsSB";
    return nullptr;
}

// Pads to at least two digits without cutting longer values: 8 gives "08", 12 gives "12" and 100
// gives "100".
std::string two_digits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string first_word(const std::string& action)
{
    // Without a space, find returns npos and substr keeps the whole text.
    return action.substr(0, action.find(' '));
}

// Creates all six keys up front, so a lookup that finds nothing means an unknown action word, and
// an action that never occurred still shows as 0.
std::map<std::string, int> zero_action_counts()
{
    std::map<std::string, int> counts;
    for (BettingAction action : { BettingAction::FOLD, BettingAction::CHECK, BettingAction::CALL,
             BettingAction::BET, BettingAction::RAISE, BettingAction::ALLIN })
        counts[text_of(action)] = 0;
    return counts;
}

// Copies the hands in the history's order and drops their keys; from here on a hand is known by
// its position.
HandSet hands_of(const SessionHistory& history)
{
    HandSet hands;
    hands.reserve(history.size());
    for (const auto& [index, entry] : history)
        hands.push_back({ entry.hand_history_entry, entry.current_hand_infos });
    return hands;
}

} // namespace

HandSet get_hands_for_selection(const SessionHistories& sessions, const std::vector<std::string>& situations,
    const std::vector<std::string>& boards)
{
    HandSet selected;
    if (sessions.empty() || situations.empty() || boards.empty())
        return selected;
    // Sets make each lookup cheap and also mean that a situation or flop listed twice does not
    // select a hand twice.
    const std::unordered_set<std::string> wanted_situations(situations.begin(), situations.end());
    const std::unordered_set<std::string> wanted_boards(boards.begin(), boards.end());
    for (const auto& [name, history] : sessions) {
        for (const auto& [index, entry] : history) {
            const HandSummary& summary = entry.hand_history_entry;
            const char* key = situation_key_of(summary.situation);
            // A hand that ended before the flop has fewer than three board cards and can match no
            // flop.
            if (!key || summary.board.size() < 3)
                continue;
            // Must be built exactly like the strings of the caller: "Blind vs Blind" with a stack
            // of 12 and the preflop action "Open-2x" gives "BBvsSB_12_Open-2x".
            const std::string situation
                = std::string(key) + "_" + two_digits(summary.eff_stack) + "_" + summary.preflop_action;
            // The cards are joined in stored order, so the same three cards in another order do
            // not match.
            const std::string flop = summary.board[0] + summary.board[1] + summary.board[2];
            if (wanted_situations.count(situation) && wanted_boards.count(flop))
                selected.push_back({ summary, entry.current_hand_infos });
        }
    }
    return selected;
}

HandSet get_hands_for_selection(const std::vector<std::string>& situations, const std::vector<std::string>& boards)
{
    return get_hands_for_selection(SESSION_HISTORIES(), situations, boards);
}

// Works in two levels: each hand with a known situation adds one EV loss, and each of its hero
// decisions that can be fully read adds one to all three count maps.
HandStatistics get_statistics_from_hands(const HandSet& hands)
{
    HandStatistics stats;
    for (GTOTrainerActionRanking grade : { GTOTrainerActionRanking::BEST, GTOTrainerActionRanking::OK,
             GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER })
        stats.grade_counts[grade] = 0;
    stats.hero_counts = zero_action_counts();
    stats.gto_counts = zero_action_counts();
    stats.ev_losses.reserve(hands.size());

    for (const StoredHand& stored : hands) {
        if (!situation_key_of(stored.hand_sum.situation)) {
            cprint("[GTOTrainerHistory] Hand skipped, unknown situation:", stored.hand_sum.situation);
            continue;
        }
        // Added before the decisions are looked at, so a hand still contributes its loss when all
        // its decisions are skipped.
        stats.ev_losses.push_back(stored.hand_sum.ev_total_loss);
        for (const auto& [index, cell] : stored.hand.hand_info) {
            if (cell.type != HandInfoCellType::HERO)
                continue;
            const DecisionCell* decision = cell.decision();
            const GTOTrainerActionRanking* grade
                = decision && decision->ranking ? decision->ranking->get(decision->used_action) : nullptr;
            const std::string* best = nullptr;
            // Takes the first action graded Best in the ranking's own order; further ones with the
            // same grade are not counted.
            if (decision && decision->ranking)
                for (const auto& [action, ranking] : *decision->ranking)
                    if (ranking == GTOTrainerActionRanking::BEST) {
                        best = &action;
                        break;
                    }
            // Without a decision the grade is null, so the test below skips the cell whatever this
            // lookup finds.
            const auto hero = stats.hero_counts.find(decision ? first_word(decision->used_action) : std::string());
            const auto gto = best ? stats.gto_counts.find(first_word(*best)) : stats.gto_counts.end();
            if (!grade || !best || hero == stats.hero_counts.end() || gto == stats.gto_counts.end()) {
                cprint("[GTOTrainerHistory] Decision skipped, no grade for its action or no Best action:",
                    decision ? decision->used_action : std::string());
                continue;
            }
            // Reached only when every lookup succeeded. Raising the three together keeps the
            // totals of the hero, GTO and grade counts equal.
            ++hero->second;
            ++gto->second;
            ++stats.grade_counts[*grade];
        }
    }
    return stats;
}

std::vector<SessionSummary> get_session_summary_entries(const SessionHistories& sessions)
{
    std::vector<SessionSummary> summaries;
    summaries.reserve(sessions.size());
    for (const auto& [name, history] : sessions) {
        // Relies on keys running from 0 without gaps. Three entries are looked up at 2; with keys
        // 0, 1 and 3 that lookup fails and the session is left out. An empty history looks for -1
        // and fails as well. The result can therefore be shorter than the input, and positions in
        // it need not match those of the sessions.
        const auto last = history.find(int(history.size()) - 1);
        if (last == history.end()) {
            cprint("Keys not found");
            continue;
        }
        const SessionStats& stats = last->second.session_stats;
        const TrainerSettings& settings = last->second.session_settings;
        SessionSummary summary;
        summary.name = settings.session_name.empty() ? "UnnamedSession" : settings.session_name;
        // A missing value and an empty one are treated alike.
        summary.session_begin = stats.session_begin && !stats.session_begin->empty() ? *stats.session_begin
                                                                                      : "unknown";
        summary.session_duration
            = stats.session_duration && !stats.session_duration->empty() ? *stats.session_duration : "unknown";
        summary.num_hands = int(stats.hand_evs.size());
        // The order best, correct, mistake, blunder is a contract: review_info_of reads the counts
        // back by position.
        summary.rankings
            = { stats.best_actions, stats.correct_actions, stats.mistake_actions, stats.blunder_actions };
        summary.avg_action_ev_loss = stats.avg_action_ev_loss;
        summary.avg_hand_ev_loss = stats.avg_hand_ev_loss;
        summary.total_ev_loss = stats.total_ev_loss;
        summary.hands = hands_of(history);
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

std::vector<SessionSummary> get_session_summary_entries()
{
    return get_session_summary_entries(SESSION_HISTORIES());
}

// Rebuilds session statistics from the summary's figures. Fields the summary does not feed, such
// as the begin, the duration and the per-hand EVs, keep their initial values, so a reader should
// take the number of hands from the hands themselves.
SessionReviewInfo review_info_of(const SessionSummary& summary)
{
    SessionReviewInfo info;
    info.name = summary.name;
    info.hands = summary.hands;
    SessionStats stats;
    stats.best_actions = summary.rankings[0];
    stats.correct_actions = summary.rankings[1];
    stats.mistake_actions = summary.rankings[2];
    stats.blunder_actions = summary.rankings[3];
    stats.current_hand_ev_loss = 0.0;
    stats.avg_hand_ev_loss = summary.avg_hand_ev_loss;
    stats.avg_action_ev_loss = summary.avg_action_ev_loss;
    stats.total_ev_loss = summary.total_ev_loss;
    info.session_stats = stats;
    return info;
}

} // namespace tv
