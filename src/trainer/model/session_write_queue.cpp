/*
 * Hands pass from the caller's thread to the file through a deque and a few flags under one mutex.
 * push and retry set m_asked and wake run, which takes the whole deque, writes it with the mutex
 * released and puts it back if the write failed. Each finished write then signals m_idle, on which
 * wait_until_written sleeps. m_written gains hands only after a successful write, so the next
 * append starts from what the file holds.
 */
#include "trainer/model/session_write_queue.h"

#include "foundation/logger.h"

#include <iterator>
#include <vector>

namespace tv {

SessionWriteQueue::SessionWriteQueue(std::string folder, Listener listener)
    : m_listener(std::move(listener))
    , m_writer(std::move(folder))
{
    m_thread = std::thread([this] { run(); });
}

SessionWriteQueue::~SessionWriteQueue()
{
    // A write that failed gets one more try before its hands would be given up.
    retry();
    wait_until_written(CLOSE_WAIT);
    {
        // Set under the mutex, so that run cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (!m_queued.empty())
        eprint("[GTOTrainer]", m_queued.size(), "recorded hands of session", m_session_name,
            "could not be written to its file");
}

void SessionWriteQueue::push(
    SessionEntry entry, std::string session_name, std::optional<std::string> session_begin)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued.push_back(std::move(entry));
        m_session_name = std::move(session_name);
        m_session_begin = std::move(session_begin);
        m_asked = true;
    }
    m_wake.notify_all();
}

void SessionWriteQueue::retry()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued.empty())
            return;
        m_asked = true;
    }
    m_wake.notify_all();
}

bool SessionWriteQueue::wait_until_written(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A failure ends the wait only while no new attempt is asked for: once push or retry has set
    // m_asked, the wait goes on to the outcome of that write.
    m_idle.wait_for(
        lock, bound, [this] { return !m_writing && (m_queued.empty() || (m_failed && !m_asked)); });
    return !m_writing && m_queued.empty();
}

std::size_t SessionWriteQueue::queued() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Hands of the write under way have left m_queued but may not be in the file yet, so they
    // count too.
    return m_queued.size() + m_in_flight;
}

SessionWriteQueue::FileState SessionWriteQueue::file_state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void SessionWriteQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || (m_asked && !m_queued.empty()); });
        if (m_stopping)
            return;
        // Cleared before the write, so that a push during it asks for another one. A failure does
        // not set it again, which keeps a failing disk from being tried in an endless loop.
        m_asked = false;
        // Everything queued goes in one write: on a slow disk the queue cannot grow hand by hand.
        std::vector<SessionEntry> batch(
            std::make_move_iterator(m_queued.begin()), std::make_move_iterator(m_queued.end()));
        m_queued.clear();
        m_in_flight = batch.size();
        m_writing = true;
        // Copied while the mutex is held, because push may replace both during the write.
        const std::string name = m_session_name;
        const std::optional<std::string> begin = m_session_begin;
        lock.unlock();

        auto error = m_writer.append(m_written, batch, name, begin);
        if (!error)
            for (SessionEntry& entry : batch)
                append_session_entry(m_written, std::move(entry));

        lock.lock();
        m_in_flight = 0;
        m_failed = error.has_value();
        // Back in front of what push added meanwhile: with 1 and 2 in the batch and 3 queued
        // since, the order is 1, 2, 3 again.
        if (error)
            m_queued.insert(m_queued.begin(), std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));
        if (!error) {
            m_state.path = m_writer.path();
            m_state.size = m_writer.size();
            m_state.last_write_patched = m_writer.last_write_patched();
            m_state.last_written_bytes = m_writer.last_written_bytes();
            ++m_state.writes;
            m_state.patched_writes += m_writer.last_write_patched() ? 1 : 0;
        }
        const Report report { m_written.size(), m_queued.size(), std::move(error) };
        lock.unlock();
        // The write counts as under way until its listener has heard of it: who waits until the hands
        // are written reads the report that says so.
        if (m_listener)
            m_listener(report);
        lock.lock();
        m_writing = false;
        lock.unlock();
        m_idle.notify_all();
        lock.lock();
    }
}

} // namespace tv
