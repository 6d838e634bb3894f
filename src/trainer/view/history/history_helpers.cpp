#include "trainer/view/history/history_helpers.h"

#include "foundation/enums.h"
#include "foundation/logger.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace tv {

namespace {

std::map<std::string, int> action_counts(const std::array<int, 6>& counts)
{
    std::map<std::string, int> out;
    for (std::size_t i = 0; i < TALLY_ACTIONS.size(); ++i)
        out[text_of(TALLY_ACTIONS[i])] = counts[i];
    return out;
}

// At most this many threads share the passes over every hand of one read.
constexpr std::size_t MAX_PASS_THREADS = 8;

// Calls `work(i)` for every i below `count`; a few threads share many calls.
template <typename Work> void share_among_threads(std::size_t count, Work work)
{
    std::atomic<std::size_t> next { 0 };
    const auto run = [&] {
        for (std::size_t at = next.fetch_add(1); at < count; at = next.fetch_add(1))
            work(at);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers
        = count < 8 ? 0 : std::min<std::size_t>(MAX_PASS_THREADS, std::max<std::size_t>(2, cores - 1)) - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(run);
    run();
    for (auto& thread : threads)
        thread.join();
}

// Counts per loaded session, kept while the session lives; each keeps its session alive for the
// hand sets that point into both.
struct SessionTallies {
    SharedSessionHistory session;
    std::vector<HandTally> hands; // in entry order
};

std::mutex g_tallies_mutex;
std::map<const SessionHistory*, std::weak_ptr<const SessionTallies>> g_tallies;
// The registry holds the counts of the last read; hand sets hold what they use.
std::vector<std::shared_ptr<const SessionTallies>> g_tallies_held;

std::shared_ptr<const SessionTallies> tallies_for(const SharedSessionHistory& session)
{
    std::lock_guard<std::mutex> lock(g_tallies_mutex);
    const auto it = g_tallies.find(session.get());
    if (it == g_tallies.end())
        return nullptr;
    auto held = it->second.lock();
    return held && held->session == session ? held : nullptr;
}

// Calls `visit(entry, owner, tally)` for every hand of `session` in order: `tally` is the count its
// listing read took or the loader's count of it (none when neither counted it), `owner` keeps the entry
// and the tally alive.
template <typename Visit> void for_each_hand(const SharedSessionHistory& session, Visit visit)
{
    const auto tallies = tallies_for(session);
    const std::shared_ptr<const void> owner
        = tallies ? std::shared_ptr<const void>(tallies) : std::shared_ptr<const void>(session);
    std::size_t position = 0;
    for (const auto& [index, entry] : *session) {
        const auto& unread = entry.current_hand_infos.unread;
        const HandTally* tally = nullptr;
        if (unread)
            tally = &unread->tally;
        else if (tallies && position < tallies->hands.size())
            tally = &tallies->hands[position];
        ++position;
        visit(entry, owner, tally);
    }
}

SharedSessionHistories shared_copy_of(const SessionHistories& sessions)
{
    SharedSessionHistories shared;
    for (const auto& [name, history] : sessions)
        shared.emplace(name, std::make_shared<const SessionHistory>(history));
    return shared;
}

} // namespace

HandSet::HandSet(std::initializer_list<StoredHand> hands)
{
    reserve(hands.size());
    for (const StoredHand& hand : hands)
        push_back(hand);
}

HandSet::Data& HandSet::edit()
{
    if (!m_data)
        m_data = std::make_shared<Data>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    return *m_data;
}

void HandSet::push_back(StoredHand hand)
{
    auto own = std::make_shared<const StoredHand>(std::move(hand));
    Data& data = edit();
    data.items.push_back({ &own->hand_sum, &own->hand, nullptr });
    data.owners.push_back(std::move(own));
}

void HandSet::add_shared(const std::shared_ptr<const void>& owner, const HandSummary& summary,
    const HandRecord& record, const HandTally* tally)
{
    Data& data = edit();
    data.items.push_back({ &summary, &record, tally });
    // Hands come session by session: one reference per run of hands of the same owner.
    if (data.owners.empty() || data.owners.back() != owner)
        data.owners.push_back(owner);
}

void HandSet::reserve(std::size_t count)
{
    edit().items.reserve(count);
}

HandSet get_hands_for_selection(const SharedSessionHistories& sessions,
    const std::vector<std::string>& situations, const std::vector<std::string>& boards)
{
    HandSet selected;
    if (sessions.empty() || situations.empty() || boards.empty())
        return selected;
    const std::unordered_set<std::string> wanted_situations(situations.begin(), situations.end());
    const std::unordered_set<std::string> wanted_boards(boards.begin(), boards.end());
    // Reused for every hand, so a hand costs no allocation.
    std::string situation;
    std::string flop;
    for (const auto& [name, history] : sessions) {
        if (!history)
            continue;
        for_each_hand(history,
            [&](const SessionEntry& entry, const std::shared_ptr<const void>& owner, const HandTally* tally) {
                const HandSummary& summary = entry.hand_history_entry;
                const char* key = situation_key_of(summary.situation);
                if (!key || summary.board.size() < 3)
                    return;
                flop.assign(summary.board[0]).append(summary.board[1]).append(summary.board[2]);
                if (!wanted_boards.count(flop))
                    return;
                char stack[16];
                std::snprintf(stack, sizeof stack, "%02d", summary.eff_stack);
                situation.assign(key).append("_").append(stack).append("_").append(summary.preflop_action);
                if (wanted_situations.count(situation))
                    selected.add_shared(owner, summary, entry.current_hand_infos, tally);
            });
    }
    return selected;
}

HandSet get_hands_for_selection(const SessionHistories& sessions, const std::vector<std::string>& situations,
    const std::vector<std::string>& boards)
{
    return get_hands_for_selection(shared_copy_of(sessions), situations, boards);
}

HandSet get_hands_for_selection(
    const std::vector<std::string>& situations, const std::vector<std::string>& boards)
{
    return get_hands_for_selection(SESSION_HISTORIES(), situations, boards);
}

HandTally tally_of(const HandSummary& summary, const HandRecord& record)
{
    return record.unread ? record.unread->tally : tally_hand(summary, record.hand_info);
}

void prepare_hand_tallies(const SharedSessionHistories& sessions)
{
    std::vector<std::shared_ptr<const SessionTallies>> held;
    held.reserve(sessions.size());
    std::vector<std::shared_ptr<SessionTallies>> fresh;
    for (const auto& [name, session] : sessions) {
        if (!session)
            continue;
        if (auto known = tallies_for(session)) {
            held.push_back(std::move(known));
            continue;
        }
        // Hands read for the list carry their counts (a session is read for it whole); hands of a
        // session read otherwise and left without a count are counted from their cells.
        if (!session->empty() && session->begin()->second.current_hand_infos.unread)
            continue;
        auto counted = std::make_shared<SessionTallies>();
        counted->session = session;
        fresh.push_back(counted);
        held.push_back(std::move(counted));
    }
    // After a read of many changed files this is a pass over every hand.
    share_among_threads(fresh.size(), [&](std::size_t at) {
        SessionTallies& counted = *fresh[at];
        counted.hands.reserve(counted.session->size());
        for (const auto& [index, entry] : *counted.session)
            counted.hands.push_back(tally_of(entry.hand_history_entry, entry.current_hand_infos));
    });
    std::lock_guard<std::mutex> lock(g_tallies_mutex);
    for (auto it = g_tallies.begin(); it != g_tallies.end();)
        it = it->second.expired() ? g_tallies.erase(it) : std::next(it);
    for (const auto& tallies : held)
        g_tallies[tallies->session.get()] = tallies;
    g_tallies_held = std::move(held);
}

HandStatistics get_statistics_from_hands(const HandSet& hands)
{
    std::array<int, 4> grades {};
    std::array<int, 6> hero {};
    std::array<int, 6> gto {};
    HandStatistics stats;
    stats.ev_losses.reserve(hands.size());

    // One pass over the hands: counted ones add their counts, the others are counted from their cells;
    // what a count skipped is said each time.
    for (const StoredHandView stored : hands) {
        HandTally own;
        const HandTally* tally = stored.tally;
        if (!tally) {
            own = tally_of(stored.hand_sum, stored.hand);
            tally = &own;
        }
        for (const std::string& note : tally->notes)
            cprint(note);
        // A hand of an unknown situation adds nothing, not even its loss.
        if (!situation_key_of(stored.hand_sum.situation))
            continue;
        stats.ev_losses.push_back(tally->ev_loss);
        for (std::size_t i = 0; i < grades.size(); ++i)
            grades[i] += tally->grades[i];
        for (std::size_t i = 0; i < hero.size(); ++i) {
            hero[i] += tally->hero[i];
            gto[i] += tally->gto[i];
        }
    }
    for (std::size_t i = 0; i < TALLY_GRADES.size(); ++i)
        stats.grade_counts[TALLY_GRADES[i]] = grades[i];
    stats.hero_counts = action_counts(hero);
    stats.gto_counts = action_counts(gto);
    return stats;
}

namespace {

// The row of a session whose last entry is `last`.
SessionSummary summary_of(
    const std::string& file_name, const SharedSessionHistory& history, const SessionEntry& last)
{
    const SessionStats& stats = last.session_stats;
    const TrainerSettings& settings = last.session_settings;
    SessionSummary summary;
    summary.name = settings.session_name.empty() ? "UnnamedSession" : settings.session_name;
    summary.session_begin
        = stats.session_begin && !stats.session_begin->empty() ? *stats.session_begin : "unknown";
    summary.session_duration
        = stats.session_duration && !stats.session_duration->empty() ? *stats.session_duration : "unknown";
    summary.num_hands = int(stats.hand_evs.size());
    summary.rankings
        = { stats.best_actions, stats.correct_actions, stats.mistake_actions, stats.blunder_actions };
    summary.avg_action_ev_loss = stats.avg_action_ev_loss;
    summary.avg_hand_ev_loss = stats.avg_hand_ev_loss;
    summary.total_ev_loss = stats.total_ev_loss;
    summary.file_number = session_file_number(file_name);
    summary.hands.reserve(history->size());
    for_each_hand(history,
        [&](const SessionEntry& entry, const std::shared_ptr<const void>& owner, const HandTally* tally) {
            summary.hands.add_shared(owner, entry.hand_history_entry, entry.current_hand_infos, tally);
        });
    summary.source = history;
    return summary;
}

} // namespace

std::vector<SessionSummary> get_session_summary_entries(const SharedSessionHistories& sessions)
{
    std::vector<std::pair<const std::string*, const SharedSessionHistory*>> histories;
    histories.reserve(sessions.size());
    for (const auto& [name, history] : sessions)
        histories.emplace_back(&name, &history);
    // Each summary points at every hand of its session: after a read of many files a pass over every
    // hand, shared by a few threads.
    std::vector<std::optional<SessionSummary>> found(histories.size());
    share_among_threads(histories.size(), [&](std::size_t at) {
        const SharedSessionHistory& history = *histories[at].second;
        const auto last
            = history ? history->find(int(history->size()) - 1) : SessionHistory::const_iterator();
        if (history && last != history->end())
            found[at] = summary_of(*histories[at].first, history, last->second);
    });
    std::vector<SessionSummary> summaries;
    summaries.reserve(found.size());
    for (auto& summary : found) {
        if (summary)
            summaries.push_back(std::move(*summary));
        else
            cprint("Keys not found");
    }
    return summaries;
}

std::vector<SessionSummary> get_session_summary_entries(const SessionHistories& sessions)
{
    return get_session_summary_entries(shared_copy_of(sessions));
}

std::vector<SessionSummary> get_session_summary_entries()
{
    return get_session_summary_entries(SESSION_HISTORIES());
}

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
    // The review shows how long the session ran.
    if (!summary.session_begin.empty())
        stats.session_begin = summary.session_begin;
    if (!summary.session_duration.empty())
        stats.session_duration = summary.session_duration;
    info.session_stats = stats;
    return info;
}

} // namespace tv
