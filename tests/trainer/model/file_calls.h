#pragma once

// Stand-ins for the system calls of the session files: a slow disk, a file system without no-replace
// renames or hard links.
#include "trainer/model/session_files.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tv::test {

// The calls in place for the life of one test, then the ones before again.
class FileCallsInPlace {
public:
    explicit FileCallsInPlace(SessionFileCalls calls)
        : m_before(set_session_file_calls(std::move(calls)))
    {
    }
    ~FileCallsInPlace() { set_session_file_calls(m_before); }
    FileCallsInPlace(const FileCallsInPlace&) = delete;
    FileCallsInPlace& operator=(const FileCallsInPlace&) = delete;

private:
    SessionFileCalls m_before;
};

// A disk on which every sync takes `delay`; it keeps the threads the syncs ran on.
class SlowDisk {
public:
    explicit SlowDisk(std::chrono::milliseconds delay)
        : m_delay(delay)
    {
    }
    SessionFileCalls calls()
    {
        SessionFileCalls calls;
        calls.sync = [this](int fd) {
            // The disk's own time, not a wait of the test.
            std::this_thread::sleep_for(m_delay);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_threads.push_back(std::this_thread::get_id());
            }
            return ::fdatasync(fd);
        };
        return calls;
    }
    int syncs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_threads.size());
    }
    int syncs_on(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = 0;
        for (const auto id : m_threads)
            count += id == thread ? 1 : 0;
        return count;
    }

private:
    const std::chrono::milliseconds m_delay;
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

// A file system that answers a no-replace rename with `rename_error` and a hard link with `link_error`
// (0: it does them).
inline SessionFileCalls without_renames_or_links(int rename_error, int link_error)
{
    SessionFileCalls calls;
    if (rename_error)
        calls.rename_noreplace = [rename_error](const char*, const char*) {
            errno = rename_error;
            return -1;
        };
    if (link_error)
        calls.link = [link_error](const char*, const char*) {
            errno = link_error;
            return -1;
        };
    return calls;
}

} // namespace tv::test
