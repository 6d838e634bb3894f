#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tv {

inline constexpr const char* SOLVER_PREFIX = "PioSOLVER-";
// What read_line returns when no line is queued.
inline constexpr const char* CONTENT_NOT_READY = "content not ready";
// Queued by the reader when the child's output ends; ends the answer of "exit" only.
inline constexpr const char* CONSOLE_TERMINATED_LINE = "Console terminated!\n";

// A first-in first-out queue shared between threads; pop never blocks.
template <typename T> class LockedQueue {
public:
    void push(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(value));
        }
        m_ready.notify_all();
    }
    std::optional<T> try_pop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }
    // Waits at most `timeout` for an item.
    std::optional<T> pop_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_for(lock, timeout, [this] { return !m_items.empty(); }))
            return std::nullopt;
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }
    bool empty() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
};

// Reads the child's standard output on a thread of its own, drops the banner and empty lines, and queues
// the rest. The child's error stream is drained on the same thread so that the child never blocks on it.
class PIOConsole {
public:
    PIOConsole(int stdout_fd, int stderr_fd);
    ~PIOConsole();
    PIOConsole(const PIOConsole&) = delete;
    PIOConsole& operator=(const PIOConsole&) = delete;

    // The next queued line (line end included), or CONTENT_NOT_READY.
    std::string read_line();
    // Like read_line, but waits up to `timeout` for a line; no value when none came.
    std::optional<std::string> wait_line(std::chrono::milliseconds timeout);
    void stop();
    // Waits for the reading thread to end (after stop or the end of the output).
    void join();
    bool is_running() const { return m_keep_running; }

    // True when the reader drops this output line (banner lines, bare line ends).
    static bool is_filtered(const std::string& line);

private:
    void run();

    int m_stdout_fd;
    int m_stderr_fd;
    int m_wake_pipe[2] = { -1, -1 };
    std::atomic<bool> m_keep_running { true };
    LockedQueue<std::string> m_lines;
    std::thread m_thread;
};

// Limits of one command's wait for its answer.
struct SolverWaitLimits {
    // Waiting longer than this writes the "We are stuck" line (once per command).
    std::chrono::milliseconds stuck_after { 30000 };
    // Waiting longer than this fails the answer; also bounds the probe run.
    std::chrono::milliseconds timeout { 120000 };
};

// One local solver instance: the child process, its reader and the thread that runs queued command lines
// one at a time and collects each command's answer.
class SolverThread {
public:
    // `solver_folder` may be written in double quotes; `version` names "PioSOLVER-<version>.exe".
    SolverThread(
        std::string name, std::string solver_folder, std::string version, SolverWaitLimits limits = {});
    ~SolverThread();
    SolverThread(const SolverThread&) = delete;
    SolverThread& operator=(const SolverThread&) = delete;

    // Probes and starts the child, then the command thread. False (and nothing running) when the probe fails.
    bool start();
    bool is_running() const { return m_running; }
    // Queues one command line (ending with a line end).
    void queue_command(const std::string& line);
    // Waits until `count` answers are collected and hands over all of them, in command order.
    std::vector<std::vector<std::string>> poll(std::size_t count);
    // Ends the loop; the child is killed and the reader stopped. Safe to call more than once.
    void stop();

    std::string executable_path() const;
    const std::string& name() const { return m_name; }
    pid_t child_pid() const { return m_pid; }

private:
    bool spawn(pid_t& pid, int& in_fd, int& out_fd, int& err_fd) const;
    bool probe();
    void loop();
    std::vector<std::string> execute(const std::string& line);
    void shut_down_child();

    std::string m_name;
    std::string m_folder;
    std::string m_version;
    SolverWaitLimits m_limits;

    std::atomic<bool> m_running { false };
    std::atomic<bool> m_keep_running { true };
    std::atomic<bool> m_console_ended { false };
    std::atomic<bool> m_exit_sent { false };
    pid_t m_pid = -1;
    int m_stdin_fd = -1;
    std::unique_ptr<PIOConsole> m_console;
    LockedQueue<std::string> m_cmd_queue;

    std::mutex m_answers_mutex;
    std::condition_variable m_answers_ready;
    std::vector<std::vector<std::string>> m_answers;
    bool m_response_ready = false;

    std::thread m_thread;
    std::mutex m_stop_mutex;
};

} // namespace tv
