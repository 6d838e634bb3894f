#pragma once

#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/session_files.h"
#include "trainer/model/trainer_records.h"

#include <QMetaType>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// One stored hand chosen for the history page: its summary and its record.
struct StoredHand {
    HandSummary hand_sum;
    HandRecord hand;
};
// Numbered 0, 1, 2, ... by position.
using HandSet = std::vector<StoredHand>;

struct HandStatistics {
    // Best, Correct, Mistake, Blunder.
    std::map<GTOTrainerActionRanking, int> grade_counts;
    // "Hero" and "GTO", each the six action words to a count.
    std::map<std::string, int> hero_counts;
    std::map<std::string, int> gto_counts;
    std::vector<double> ev_losses;
};

// One row of the session list: the values of the session's last entry.
struct SessionSummary {
    std::string name;
    std::string session_begin;
    std::string session_duration;
    int num_hands = 0;
    std::array<int, 4> rankings {};
    double avg_action_ev_loss = 0.0;
    double avg_hand_ev_loss = 0.0;
    double total_ev_loss = 0.0;
    HandSet hands;
};

// What a review window is opened with.
struct SessionReviewInfo {
    std::string name;
    HandSet hands;
    // Absent when the row had no four grade counts.
    std::optional<SessionStats> session_stats;
};

// Hands of the sessions whose situation string ("HU_08_Open-2x") is among `situations` and whose
// flop is among `boards`, in session order and then hand order.
HandSet get_hands_for_selection(const SessionHistories& sessions, const std::vector<std::string>& situations,
    const std::vector<std::string>& boards);
// The same over the sessions of the last load.
HandSet get_hands_for_selection(const std::vector<std::string>& situations, const std::vector<std::string>& boards);

// Grade counts and action counts of the hero decisions, and the hands' EV losses. A hero cell without a
// grade for its used action or without a Best action, and a hand whose situation is unknown, are left
// out with one console line each.
HandStatistics get_statistics_from_hands(const HandSet& hands);

// One summary per session whose last entry is present; each other session prints "Keys not found".
std::vector<SessionSummary> get_session_summary_entries(const SessionHistories& sessions);
std::vector<SessionSummary> get_session_summary_entries();

// The review info a session row hands on.
SessionReviewInfo review_info_of(const SessionSummary& summary);

} // namespace tv

Q_DECLARE_METATYPE(tv::HandSet)
Q_DECLARE_METATYPE(tv::SessionReviewInfo)
