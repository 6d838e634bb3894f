/*
 * Grades a player's decisions and keeps the running session figures. Frequencies become rankings
 * and expected values become distances from the best action; update_session_stats then looks up
 * the action used in each hero cell and adds the hand to the totals. next_hot_streak works on the
 * totals alone, comparing two successive states of them. Losses are kept as signed differences, so
 * a costlier choice is a lower number.
 */
#include "trainer/model/grading.h"

#include <algorithm>
#include <numeric>

namespace tv {

namespace {

double mean(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

} // namespace

ActionRankings get_ranking_for_frequencies(const ActionValues& frequencies)
{
    ActionRankings out;
    if (frequencies.empty())
        return out;
    auto best = frequencies.begin();
    // The strict comparison keeps the first action when several share the highest frequency, so
    // just one is ranked BEST.
    for (auto it = frequencies.begin(); it != frequencies.end(); ++it)
        if (it->second > best->second)
            best = it;
    for (auto it = frequencies.begin(); it != frequencies.end(); ++it) {
        GTOTrainerActionRanking ranking = GTOTrainerActionRanking::BLUNDER;
        // The most frequent action is BEST whatever its frequency. For the others the limits are
        // exclusive: a frequency equal to a threshold falls into the next lower ranking.
        if (it == best)
            ranking = GTOTrainerActionRanking::BEST;
        else if (it->second > CORRECT_FREQUENCY_THRESHOLD)
            ranking = GTOTrainerActionRanking::OK;
        else if (it->second > MISTAKE_FREQUENCY_THRESHOLD)
            ranking = GTOTrainerActionRanking::MISTAKE;
        out.append_new(it->first, ranking);
    }
    return out;
}

ActionRankings get_ranking_for_frequencies(const std::optional<ActionValues>& frequencies)
{
    return frequencies ? get_ranking_for_frequencies(*frequencies) : ActionRankings {};
}

ActionValues get_ev_diffs_from_evs(const ActionValues& evs)
{
    ActionValues out;
    if (evs.empty())
        return out;
    const auto best = std::max_element(
        evs.begin(), evs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const double largest = best->second;
    // The best action gets 0 and the others zero or less: values of 2.0 and 1.5 give 0 and -0.5.
    for (const auto& [action, ev] : evs)
        out.append_new(action, ev - largest);
    return out;
}

ActionValues get_ev_diffs_from_evs(const std::optional<ActionValues>& evs)
{
    return evs ? get_ev_diffs_from_evs(*evs) : ActionValues {};
}

bool hero_acted(const HandInfo& hand_info)
{
    return std::any_of(hand_info.begin(), hand_info.end(),
        [](const auto& item) { return item.second.type == HandInfoCellType::HERO; });
}

// Works on its own copy and returns it. Each call appends one hand, so passing the same hand twice
// counts it twice.
SessionStats update_session_stats(SessionStats stats, const HandInfo& hand_info)
{
    std::vector<double> hand_diffs;
    for (const auto& [index, cell] : hand_info) {
        const auto* decision = cell.decision();
        if (cell.type != HandInfoCellType::HERO || !decision)
            continue;
        // Values and rankings are looked up independently, so a decision that lacks one still
        // counts for the other. An action not found in the map adds nothing.
        if (decision->ev_diffs)
            if (const double* diff = decision->ev_diffs->get(decision->used_action))
                hand_diffs.push_back(*diff);
        if (decision->ranking) {
            if (const auto* ranking = decision->ranking->get(decision->used_action)) {
                switch (*ranking) {
                case GTOTrainerActionRanking::BEST: ++stats.best_actions; break;
                case GTOTrainerActionRanking::OK: ++stats.correct_actions; break;
                case GTOTrainerActionRanking::MISTAKE: ++stats.mistake_actions; break;
                case GTOTrainerActionRanking::BLUNDER: ++stats.blunder_actions; break;
                }
            }
        }
    }
    const double hand_loss = std::accumulate(hand_diffs.begin(), hand_diffs.end(), 0.0);
    stats.action_evs.insert(stats.action_evs.end(), hand_diffs.begin(), hand_diffs.end());
    // A hand without any graded loss still adds 0, which brings the average per hand closer to
    // zero.
    stats.hand_evs.push_back(hand_loss);
    stats.current_hand_ev_loss = hand_loss;
    // Averages and total are recomputed from the full lists, so both lists must have been extended
    // before this point.
    stats.avg_action_ev_loss = mean(stats.action_evs);
    stats.avg_hand_ev_loss = mean(stats.hand_evs);
    stats.total_ev_loss = std::accumulate(stats.hand_evs.begin(), stats.hand_evs.end(), 0.0);
    return stats;
}

// Adds at most one per call, however many good actions came in. With best actions going from 3 to
// 5 and mistakes staying at 1, a streak of 2 becomes 3; unchanged totals reset it to 0.
int next_hot_streak(const std::optional<SessionStats>& previous, const SessionStats& received, int streak)
{
    if (previous) {
        const bool good_rose = received.best_actions > previous->best_actions
            || received.correct_actions > previous->correct_actions;
        const bool bad_same = received.mistake_actions == previous->mistake_actions
            && received.blunder_actions == previous->blunder_actions;
        return good_rose && bad_same ? streak + 1 : 0;
    }
    // Without earlier totals the received ones are judged as if counted from zero, so one mistake
    // or blunder in them ends the streak.
    const bool any_good = received.best_actions > 0 || received.correct_actions > 0;
    const bool no_bad = received.mistake_actions == 0 && received.blunder_actions == 0;
    return any_good && no_bad ? streak + 1 : 0;
}

} // namespace tv
