/*
 * Runs the solver as a child process over three pipes and turns each queued command line into one
 * answer, a list of output lines. A trial run must succeed before the lasting child is started.
 * Two threads then cooperate: the command thread writes a line to the child's input, while the
 * reader splits the child's output into lines and queues them until one meets the command's break
 * condition. Callers collect finished answers through poll(). Shutdown runs on the command thread,
 * so stop() only clears a flag and joins.
 */
#include "sources/solver_thread.h"

#include "foundation/error.h"
#include "foundation/logger.h"
#include "sources/solver_commands.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tv {
namespace {

// Resetting the descriptor to -1 makes a second call do nothing; otherwise it could close an
// unrelated file that has since been given the same number.
void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Writes never raise SIGPIPE on the calling thread; a dead child shows as EPIPE.
void block_sigpipe_on_this_thread()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A pipe may take only part of the text, so the rest is sent in further rounds: if 4 of 10 bytes
// are taken, the next write starts at offset 4 with 6 left. Empty text succeeds without a write.
bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Removes every double quote, not just a surrounding pair.
std::string without_quotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

std::string without_line_end(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Waits for the child; true when it ended within `timeout` (its status then in `status`).
bool wait_child(pid_t pid, std::chrono::milliseconds timeout, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The child is checked before the deadline, so even a zero time-out notices one that has
        // already ended.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        // Any error but an interruption means there is nothing left to wait for; `status` then
        // keeps the caller's value.
        if (r < 0 && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

PIOConsole::PIOConsole(int stdout_fd, int stderr_fd)
    : m_stdout_fd(stdout_fd)
    , m_stderr_fd(stderr_fd)
{
    if (::pipe2(m_wake_pipe, O_CLOEXEC) != 0) {
        m_wake_pipe[0] = m_wake_pipe[1] = -1;
    }
    // Started last because run() uses the wake pipe at once. The console owns both descriptors
    // from here and closes them in its destructor.
    m_thread = std::thread([this] { run(); });
}

PIOConsole::~PIOConsole()
{
    if (m_keep_running)
        m_keep_running = false;
    // Wakes a reader blocked in poll. The byte is never read, so the pipe stays readable and a
    // wake sent between two polls is not lost.
    if (m_wake_pipe[1] >= 0)
        (void)!::write(m_wake_pipe[1], "x", 1);
    // The thread must have ended before the descriptors are closed, since it still polls and reads
    // them.
    join();
    close_fd(m_wake_pipe[0]);
    close_fd(m_wake_pipe[1]);
    close_fd(m_stdout_fd);
    close_fd(m_stderr_fd);
}

bool PIOConsole::is_filtered(const std::string& line)
{
    if (line == "\n" || line == "\r\n")
        return true;
    // Matches anywhere in the line. A dropped line never reaches a waiting command, so no answer
    // can end on it.
    if (line.find(SOLVER_PREFIX) != std::string::npos)
        return true;
    if (line.find("registered to") != std::string::npos)
        return true;
    // The author line of the start banner.
    return line.rfind("Created by ", 0) == 0;
}

void PIOConsole::run()
{
    // Holds the unfinished tail of the output between reads, as one read may end in the middle of
    // a line.
    std::string pending;
    std::string line;
    bool out_open = m_stdout_fd >= 0;
    bool err_open = m_stderr_fd >= 0;
    char buffer[65536];
    while (m_keep_running && out_open) {
        // Built anew each round because the error stream can drop out. Standard output stays at
        // index 0; the wake pipe is at 2 while the error stream is open and moves to 1 afterwards.
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = { m_stdout_fd, POLLIN, 0 };
        const int err_index = err_open ? static_cast<int>(count) : -1;
        if (err_open)
            fds[count++] = { m_stderr_fd, POLLIN, 0 };
        const int wake_index = m_wake_pipe[0] >= 0 ? static_cast<int>(count) : -1;
        if (wake_index >= 0)
            fds[count++] = { m_wake_pipe[0], POLLIN, 0 };
        const int r = ::poll(fds, count, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before the output, so a stop leaves unread output behind and queues no end
        // marker.
        if (wake_index >= 0 && fds[wake_index].revents)
            break;
        if (err_index >= 0 && fds[err_index].revents) {
            // The error stream is drained and dropped: answers come on standard output only.
            const ssize_t n = ::read(m_stderr_fd, buffer, sizeof buffer);
            // A stream at its end stays ready, so keeping it in the set would make poll return at
            // once every round.
            if (n <= 0 && !(n < 0 && errno == EINTR))
                err_open = false;
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(m_stdout_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                out_open = false;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t start = 0;
            // With "ab\ncd" pending, "ab\n" is queued, `start` becomes 3 and "cd" stays for the
            // next read.
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                line = pending.substr(start, end + 1 - start);
                if (!is_filtered(line))
                    m_lines.push(line);
            }
            pending.erase(0, start);
        }
    }
    if (!out_open) {
        // A last line without line end still belongs to the output.
        if (!pending.empty() && !is_filtered(pending))
            m_lines.push(pending);
        // Queued after all real lines, so a waiting command receives the remaining output before
        // it learns of the end.
        m_lines.push(CONSOLE_TERMINATED_LINE);
        stop();
    }
    cprint("[PIOConsole] stopped.");
}

std::string PIOConsole::read_line()
{
    auto line = m_lines.try_pop();
    return line ? *line : std::string(CONTENT_NOT_READY);
}

std::optional<std::string> PIOConsole::wait_line(std::chrono::milliseconds timeout)
{
    return m_lines.pop_for(timeout);
}

void PIOConsole::stop()
{
    // The exchange lets only the first caller send the wake byte. The reader itself also comes
    // here when the output ends.
    if (m_keep_running.exchange(false)) {
        cprint("[PIOConsole] stopping...");
        if (m_wake_pipe[1] >= 0)
            (void)!::write(m_wake_pipe[1], "x", 1);
    } else {
        cprint("[PIOConsole] Already terminated.");
    }
}

void PIOConsole::join()
{
    // A thread cannot join itself, so a call from the reader returns without waiting.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

// ---------------------------------------------------------------------------------------------------------

SolverThread::SolverThread(
    std::string name, std::string solver_folder, std::string version, SolverWaitLimits limits)
    : m_name(std::move(name))
    , m_folder(without_quotes(std::move(solver_folder)))
    , m_version(std::move(version))
    , m_limits(limits)
{
}

SolverThread::~SolverThread()
{
    stop();
}

std::string SolverThread::executable_path() const
{
    std::string folder = m_folder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Folder "/opt/pio" and version "2" give "/opt/pio/PioSOLVER-2.exe". An empty folder gets no
    // slash, leaving the bare file name.
    return folder + SOLVER_PREFIX + m_version + ".exe";
}

bool SolverThread::spawn(pid_t& pid, int& in_fd, int& out_fd, int& err_fd) const
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipes' original descriptors out of the child. The copies made by
    // dup2 below lose that flag and become its standard streams.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return false;
    }
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        for (int fd : { in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1] })
            ::close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    if (!m_folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, m_folder.c_str());
    const std::string program = executable_path();
    // Started directly, never through a shell.
    std::string arg0 = program;
    // The argument list needs writable characters, hence the separate copy of the path.
    char* argv[] = { arg0.data(), nullptr };
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        pid = -1;
        return false;
    }
    // On success the caller owns these three ends and must close them; on failure nothing stays
    // open.
    in_fd = in_pipe[1];
    out_fd = out_pipe[0];
    err_fd = err_pipe[0];
    return true;
}

// Trial run: the child gets an immediately closed input and must exit with code 0 within the
// time-out. Its output is discarded, but has to be read so that a full pipe cannot block it.
bool SolverThread::probe()
{
    pid_t pid = -1;
    int in_fd = -1, out_fd = -1, err_fd = -1;
    if (!spawn(pid, in_fd, out_fd, err_fd))
        return false;
    close_fd(in_fd);
    // Drain both streams until the child ends, within the time-out.
    const auto deadline = std::chrono::steady_clock::now() + m_limits.timeout;
    char buffer[4096];
    while (out_fd >= 0 || err_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2];
        nfds_t count = 0;
        int* owners[2];
        for (int* fd : { &out_fd, &err_fd }) {
            if (*fd >= 0) {
                fds[count] = { *fd, POLLIN, 0 };
                owners[count++] = fd;
            }
        }
        // Waits in slices of at most one second: with 120000 ms left it polls for 1000 ms, then
        // works out the remainder again.
        const int r = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; i < count && r > 0; ++i) {
            if (fds[i].revents && ::read(*owners[i], buffer, sizeof buffer) <= 0)
                close_fd(*owners[i]);
        }
    }
    close_fd(out_fd);
    close_fd(err_fd);
    int status = 0;
    // Uses what is left of the same deadline, so draining and waiting together stay within one
    // time-out.
    const auto left = std::max(std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!wait_child(pid, left, status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SolverThread::start()
{
    // A loop that has ended but was not joined also blocks a restart, because assigning to a
    // joinable std::thread terminates the program.
    if (m_running || m_thread.joinable())
        return false;
    int out_fd = -1, err_fd = -1;
    // The trial child has ended and been reaped before the lasting one is spawned.
    if (!probe() || !spawn(m_pid, m_stdin_fd, out_fd, err_fd)) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::FATAL,
            "[SOLVER-THREAD] Couldn't open PIOSolver - probably the path to the solver is wrong: "
                + executable_path());
        cprint("Couldn't open PIOSolver - probably the path to the solver is wrong");
        return false;
    }
    m_console = std::make_unique<PIOConsole>(out_fd, err_fd);
    // Both flags are set before the thread starts, as loop() would leave at once if it found
    // `m_running` false.
    m_keep_running = true;
    m_running = true;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void SolverThread::queue_command(const std::string& line)
{
    m_cmd_queue.push(line);
}

std::vector<std::vector<std::string>> SolverThread::poll(std::size_t count)
{
    std::unique_lock<std::mutex> lock(m_answers_mutex);
    // A stopped thread answers nothing more: hand over what there is rather than wait without end.
    m_answers_ready.wait(lock, [&] { return (m_answers.size() >= count && m_response_ready) || !m_running; });
    std::vector<std::vector<std::string>> answers;
    // Takes every answer, even beyond `count`, and leaves the list empty, so the next call counts
    // from zero.
    answers.swap(m_answers);
    // The next call must wait until the loop again finds its command queue empty.
    m_response_ready = false;
    return answers;
}

void SolverThread::loop()
{
    // This thread does all the writing to the child's input, so blocking the signal here is
    // enough.
    block_sigpipe_on_this_thread();
    while (m_running) {
        if (auto line = m_cmd_queue.try_pop()) {
            cprint("[" + m_name + "] --> Executing job (" + without_line_end(*line) + ")");
            auto answer = execute(*line);
            {
                std::lock_guard<std::mutex> lock(m_answers_mutex);
                m_answers.push_back(std::move(answer));
                // More commands may be queued, so poll() is held back until a pass finds none:
                // with three queued, poll(2) normally gets all three.
                m_response_ready = false;
            }
            cprint("[" + m_name + "] Finished job successfully!");
        } else {
            {
                std::lock_guard<std::mutex> lock(m_answers_mutex);
                m_response_ready = true;
            }
            m_answers_ready.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Tested after each pass, so stop() lets the running command finish or time out, while
        // commands still queued are not run.
        if (!m_keep_running) {
            shut_down_child();
            cprint("[" + m_name + "] terminates now...");
        }
    }
    m_answers_ready.notify_all();
}

// Returns exactly one answer per command, on failure too, because poll() counts answers. A failure
// is reported as an error line at the end of the lines gathered so far.
std::vector<std::string> SolverThread::execute(const std::string& line)
{
    std::vector<std::string> answer;
    const auto conditions = construct_break_conditions_for_cmd(line);
    if (!conditions) {
        answer.push_back(bridge_error_line("No break condition was found!"));
        return answer;
    }
    const bool is_exit = conditions->command == "exit";
    // Noted before writing, so that shut_down_child() can tell a requested end from an unexpected
    // one.
    if (is_exit)
        m_exit_sent = true;
    if (m_console_ended) {
        // The child is gone: "exit" is answered as the end of the console, everything else fails at once.
        answer.push_back(is_exit ? std::string(CONSOLE_TERMINATED_LINE)
                                 : bridge_error_line("the solver console is not running"));
        return answer;
    }
    // A failed write of "exit" is no error: the code goes on to wait for the console's end marker.
    if (!write_all(m_stdin_fd, line)) {
        // The child has closed its input; its end of output follows.
        if (!is_exit) {
            m_console_ended = true;
            answer.push_back(bridge_error_line("the solver console is not running"));
            return answer;
        }
    }
    // Measured over the whole command and not restarted by each line. It is checked only when no
    // line came for 1 ms, so with the default limit a steady stream may pass 120 s, but the first
    // gap after that fails.
    const auto started = std::chrono::steady_clock::now();
    bool stuck_written = false;
    while (true) {
        auto next = m_console->wait_line(std::chrono::milliseconds(1));
        if (!next) {
            const auto waited = std::chrono::steady_clock::now() - started;
            if (waited > m_limits.timeout) {
                // The child may still answer later; its lines would then be taken for the next answer.
                m_console_ended = true;
                ::kill(m_pid, SIGKILL);
                answer.push_back(bridge_error_line("no answer from the solver within the time-out"));
                return answer;
            }
            if (waited > m_limits.stuck_after && !stuck_written) {
                cprint("We are stuck in the solver, waiting for an output we don't get.");
                stuck_written = true;
            }
            continue;
        }
        if (*next == CONSOLE_TERMINATED_LINE) {
            m_console_ended = true;
            answer.push_back(*next);
            if (!is_exit)
                answer.push_back(bridge_error_line("the solver console ended before answering"));
            return answer;
        }
        answer.push_back(*next);
        // The line that meets the condition is already part of the answer.
        if (is_condition_met(*next, *conditions))
            return answer;
    }
}

void SolverThread::shut_down_child()
{
    m_running = false;
    if (m_console)
        m_console->stop();
    if (m_pid > 0) {
        int status = 0;
        // This call both tests for the end and reaps the child. Until it is reaped its process id
        // cannot be reused, so the kill below cannot hit another process.
        const bool already_ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
        if (!already_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            cprint("[" + m_name + "] Child process was killed.");
        } else if (!m_exit_sent) {
            // After "exit" the child ends by itself; only an end nobody asked for is worth an error.
            log_error(ErrorDomain::INTERNAL, ErrorCases::UNEXPECTED_RESPONSE,
                ErrorProperties::SHOULD_NOT_HAPPEN, "[SOLVER-THREAD] Trying to kill an already dead process");
        }
        m_pid = -1;
    }
    close_fd(m_stdin_fd);
    // Joined after the child is gone; the reader was told to stop above and only has to leave its
    // loop.
    if (m_console)
        m_console->join();
}

void SolverThread::stop()
{
    // A second caller waits here until the first has finished, then finds nothing to join. The
    // command thread must not call this, as it would wait for itself.
    std::lock_guard<std::mutex> lock(m_stop_mutex);
    if (!m_thread.joinable())
        return;
    m_keep_running = false;
    cprint("[" + m_name + "] stopping...");
    m_thread.join();
    cprint("[" + m_name + "] terminated.");
}

} // namespace tv
