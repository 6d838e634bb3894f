#pragma once

#include "foundation/error.h"
#include "trainer/model/session_files.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tv {

// Writes one session's recorded hands to its file on a thread of its own, in the order they were
// recorded, so that a slow or busy disk never holds up the interface thread. Hands queued while a write
// is under way go to the file together with the next write. A write that fails keeps its hands queued:
// they go with the next hand, or when retry() asks. Each hand reaches the file once.
class SessionWriteQueue {
public:
    // What one write did, for the listener.
    struct Report {
        std::size_t written = 0; // hands in the file
        std::size_t queued = 0; // hands still waiting for it
        std::optional<Error> error; // why this write failed (already logged)
    };
    using Listener = std::function<void(const Report&)>;

    // What the last write left, for the curious.
    struct FileState {
        std::string path; // empty before the first write
        std::uint64_t size = 0;
        bool last_write_patched = false;
        std::uint64_t last_written_bytes = 0;
        // Writes that succeeded, and those of them that rewrote only the file's end.
        std::size_t writes = 0;
        std::size_t patched_writes = 0;
    };

    // How long the queue, when it goes, waits for the hands still queued: a write on a slow disk takes
    // three syncs, and what was queued meanwhile goes in one more.
    static constexpr std::chrono::milliseconds CLOSE_WAIT { 10000 };

    // `listener` hears of every write, on the queue's thread.
    explicit SessionWriteQueue(std::string folder, Listener listener = {});
    // Waits (at most CLOSE_WAIT) for what is queued, then ends after the write under way; a hand that
    // is then still queued is named in a log line.
    ~SessionWriteQueue();
    SessionWriteQueue(const SessionWriteQueue&) = delete;
    SessionWriteQueue& operator=(const SessionWriteQueue&) = delete;

    // Queues the hand that follows the last one queued; returns at once.
    void push(SessionEntry entry, std::string session_name, std::optional<std::string> session_begin);
    // Tries the queued hands again after a failed write.
    void retry();
    // Until every queued hand is in the file (true), or a write failed with hands still queued, or the
    // bound passed (false). The listener has heard of the last write by then.
    bool wait_until_written(std::chrono::milliseconds bound);

    std::size_t queued() const;
    FileState file_state() const;

private:
    void run();

    const Listener m_listener;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<SessionEntry> m_queued;
    std::string m_session_name;
    std::optional<std::string> m_session_begin;
    bool m_asked = false; // a write should start
    bool m_writing = false;
    std::size_t m_in_flight = 0; // hands of the write under way
    bool m_failed = false; // the last write failed
    bool m_stopping = false;
    FileState m_state;
    // Touched by the queue's thread alone, but for what the destructor reads after the join.
    SessionFileWriter m_writer;
    SessionHistory m_written;
    std::thread m_thread;
};

} // namespace tv
