#pragma once

#include "trainer/model/trainer_records.h"

#include <optional>

namespace tv {

inline constexpr double CORRECT_FREQUENCY_THRESHOLD = 0.02;
inline constexpr double MISTAKE_FREQUENCY_THRESHOLD = 0.003;

// The first action with the largest frequency is Best; every other action is Correct above 0.02,
// Mistake above 0.003 and Blunder otherwise (comparisons strict). Same keys, same order.
ActionRankings get_ranking_for_frequencies(const ActionValues& frequencies);
ActionRankings get_ranking_for_frequencies(const std::optional<ActionValues>& frequencies);

// Each action's EV minus the largest EV of the map.
ActionValues get_ev_diffs_from_evs(const ActionValues& evs);
ActionValues get_ev_diffs_from_evs(const std::optional<ActionValues>& evs);

// True when the hand holds at least one hero decision: only such hands are recorded.
bool hero_acted(const HandInfo& hand_info);

// The statistics with the hand's hero decisions added, in index order. A decision whose used action
// has no EV difference adds no EV loss, one without a grade counts under no grade; the means of
// empty lists are 0.
SessionStats update_session_stats(SessionStats stats, const HandInfo& hand_info);

// The hot streak after one more statistics signal; previous holds the statistics of the signal before,
// none for the window's first.
int next_hot_streak(const std::optional<SessionStats>& previous, const SessionStats& received, int streak);

} // namespace tv
