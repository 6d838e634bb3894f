#pragma once

#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/hand_tally.h"
#include "trainer/model/session_files.h"
#include "trainer/model/trainer_records.h"

#include <QMetaType>

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// One stored hand chosen for the history page: its summary and its record.
struct StoredHand {
    HandSummary hand_sum;
    HandRecord hand;
};

// What the hand adds to the statistics: the count its listing read took, or one of its cells.
HandTally tally_of(const HandSummary& summary, const HandRecord& record);

// Counts the hands of every loaded session not counted yet; run on the loader's thread after each
// read. Hand sets built from those sessions then carry the counts.
void prepare_hand_tallies(const SharedSessionHistories& sessions);

// A hand of a hand set as the set hands it out: the summary and record it keeps alive.
struct StoredHandView {
    const HandSummary& hand_sum;
    const HandRecord& hand;
    // Its counts, when its list read or its session's count at load took them.
    const HandTally* tally = nullptr;
};

// Hands numbered 0, 1, 2, ... by position. The hands of loaded sessions are not copied: the set points
// into the shared sessions and keeps them alive, so a set of every stored hand costs two pointers a
// hand, and copying a set (through signals, rows and review windows) costs one reference count.
class HandSet {
public:
    HandSet() = default;
    HandSet(std::initializer_list<StoredHand> hands);

    // A hand of its own, copied in.
    void push_back(StoredHand hand);
    // A hand of a loaded session, shared: `owner` keeps summary and record alive.
    void add_shared(const std::shared_ptr<const void>& owner, const HandSummary& summary,
        const HandRecord& record, const HandTally* tally = nullptr);
    void reserve(std::size_t count);

    std::size_t size() const { return m_data ? m_data->items.size() : 0; }
    bool empty() const { return size() == 0; }
    StoredHandView operator[](std::size_t index) const
    {
        const Item& item = m_data->items[index];
        return { *item.hand_sum, *item.hand, item.tally };
    }

    class const_iterator {
    public:
        const_iterator(const HandSet* set, std::size_t index)
            : m_set(set)
            , m_index(index)
        {
        }
        StoredHandView operator*() const { return (*m_set)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const HandSet* m_set;
        std::size_t m_index;
    };
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    struct Item {
        const HandSummary* hand_sum;
        const HandRecord* hand;
        const HandTally* tally;
    };
    struct Data {
        std::vector<Item> items;
        std::vector<std::shared_ptr<const void>> owners;
    };
    // The data to change, copied first when another set shares it.
    Data& edit();

    std::shared_ptr<Data> m_data;
};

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
    // Which file of the sessions sharing name and begin (session_file_number): shown, so two sessions
    // started in the same second can be told apart.
    int file_number = 1;
    HandSet hands;
    // The loaded session the row shows: a row is kept while its session is the same.
    SharedSessionHistory source;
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
HandSet get_hands_for_selection(const SharedSessionHistories& sessions,
    const std::vector<std::string>& situations, const std::vector<std::string>& boards);
HandSet get_hands_for_selection(const SessionHistories& sessions, const std::vector<std::string>& situations,
    const std::vector<std::string>& boards);
// The same over the sessions of the last load.
HandSet get_hands_for_selection(
    const std::vector<std::string>& situations, const std::vector<std::string>& boards);

// Grade counts and action counts of the hero decisions, and the hands' EV losses. A hero cell without a
// grade for its used action or without a Best action, and a hand whose situation is unknown, are left
// out with one console line each.
HandStatistics get_statistics_from_hands(const HandSet& hands);

// One summary per session whose last entry is present; each other session prints "Keys not found".
std::vector<SessionSummary> get_session_summary_entries(const SharedSessionHistories& sessions);
std::vector<SessionSummary> get_session_summary_entries(const SessionHistories& sessions);
std::vector<SessionSummary> get_session_summary_entries();

// The review info a session row hands on.
SessionReviewInfo review_info_of(const SessionSummary& summary);

} // namespace tv

Q_DECLARE_METATYPE(tv::HandSet)
Q_DECLARE_METATYPE(tv::SessionReviewInfo)
