#pragma once

#include "foundation/app_controller.h"
#include "foundation/json.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tv {

// The error text of a reply whose request found no server connection; a job is tried again on it.
inline constexpr const char* NOT_CONNECTED = "Connection couldn't be established";

using JobReply = std::optional<nlohmann::ordered_json>;
using JobTarget = std::function<JobReply()>;
using JobDoneCallback = std::function<void()>;
using JobReplyCallback = std::function<void(const nlohmann::ordered_json&)>;

// A reply is an error reply when it is a dictionary with an "error" entry.
bool is_error_reply(const nlohmann::ordered_json& reply);
// An error reply whose "error" is exactly NOT_CONNECTED.
bool is_not_connected_reply(const nlohmann::ordered_json& reply);

struct Job {
    JobTarget target;
    // What the job log line shows: the operation and harmless arguments, never passwords or tokens.
    std::string description;
    JobDoneCallback on_work_done;
    JobReplyCallback on_response;
    JobReplyCallback on_error;
};

// A background thread that runs jobs one at a time, in arrival order. The object itself lives on the
// thread that made it (the interface thread): the busy overlay requests are made there.
class SolverWorker : public QObject {
    Q_OBJECT
public:
    // What the queue needs of whoever owns it: its busy overlay, and how to reopen the connection
    // that this queue's jobs use (the Reconnect button of the reconnect message queues that here).
    struct Owner {
        std::function<void()> show_loading_indicator;
        std::function<void()> hide_loading_indicator;
        std::function<void()> reconnect;
        // Cuts the running job short when the queue is destroyed (closes its connection, say).
        std::function<void()> abort;
        // The reconnect message of this queue closed, by either button (interface thread).
        std::function<void()> message_closed;
    };
    static Owner owner_for(AppController* controller);

    static constexpr int MAX_PENDING_JOBS = 5;
    static constexpr std::chrono::milliseconds DEFAULT_RETRY_PAUSE { 1000 };
    // How long destruction waits for a running job before it leaves the job behind.
    static constexpr std::chrono::milliseconds DEFAULT_STOP_WAIT { 1000 };

    // A queue of its own (trainer windows) starts at once; the application-wide one waits for start_worker.
    SolverWorker(Owner owner, bool start_now, QObject* parent = nullptr);
    // Stops the thread. The jobs still waiting are dropped, each with its on_work_done called. A running
    // job is asked to stop through the owner's abort and waited for a bounded time; one that is still
    // running then is left to end on its own thread: its on_work_done is called here at once, its other
    // callbacks never, and nothing of it touches this object again.
    ~SolverWorker() override;

    SolverWorker(const SolverWorker&) = delete;
    SolverWorker& operator=(const SolverWorker&) = delete;

    // Any thread; returns at once. A sixth waiting job pushes out the oldest waiting one, which gets
    // only its on_work_done, so that anyone waiting for it wakes.
    void add_work(Job job);
    void add_work(JobTarget target, std::string description, JobDoneCallback on_work_done = {},
        JobReplyCallback on_response = {}, JobReplyCallback on_error = {});

    // Starts the thread on the first call; later calls do nothing.
    void start_worker();
    bool is_running() const;

    // Queues the owner's reconnect, without callbacks. A closed queue reconnects nothing.
    void queue_reconnect();
    // The answer to this queue's reconnect message: tells the owner, then reconnects when asked to.
    // Interface thread; a closed queue does neither.
    void answer_reconnect_message(bool reconnect);

    // Ends the queue's work for an owner that goes: the jobs still waiting are dropped, `last` runs as
    // the final job once the running one is through, and every later job is refused. No job is tried
    // again, and nothing reported from the queue's thread is shown from now on. Each dropped or
    // refused job gets only its on_work_done, after the final job. False when already closed (`last` is
    // then refused too).
    bool close(Job last);
    bool is_closed() const;
    // No job waiting, running or owed its on_work_done.
    bool is_idle() const;
    // A job's target runs now (its requests are out).
    bool job_in_progress() const;
    // Whether the calling thread is the thread of a closed queue: what it reports is not shown.
    static bool on_closed_queue_thread();

    void set_retry_pause(std::chrono::milliseconds pause);
    void set_stop_wait(std::chrono::milliseconds wait);

    // What the thread shares with the queue; it outlives the queue while a left-behind job runs.
    struct Shared;

private:
    void on_work_started();
    void on_work_finished();

    Owner m_owner;
    QTimer m_busy_timer;
    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_stop_wait = DEFAULT_STOP_WAIT;
    std::thread m_thread;
};

// The application-wide queue, for the application controller; not started until start_worker.
// Refuses a missing controller; a second call keeps the first queue and returns it. The queue is owned by
// `parent` (or by the caller when there is none); destroying it ends its thread.
SolverWorker* create_solver_worker(AppController* controller, QObject* parent = nullptr);
// The application-wide queue, or null before it exists and after it has been destroyed.
SolverWorker* get_solver_worker();

} // namespace tv
