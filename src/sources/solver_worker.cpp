#include "sources/solver_worker.h"

#include "foundation/error.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "sources/error_handler.h"

#include <QMetaObject>

#include <atomic>
#include <exception>

namespace tv {
namespace {

std::atomic<SolverWorker*> g_application_worker { nullptr };
std::mutex g_create_mutex;

// Descriptions and server error texts both pass the redaction: neither should hold a secret, and a slip
// must still not reach the logs.
std::string entry_text(const nlohmann::ordered_json& entry)
{
    return redact_secrets(entry.is_string() ? entry.get<std::string>() : entry.dump());
}

// A throwing job or callback must not end the queue's thread.
template <typename Call> bool guarded(const char* what, Call&& call)
{
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::UNDEFINED, ErrorProperties::SHOULD_NOT_HAPPEN,
            std::string("[SOLVER-WORKER] ") + what + " failed: " + e.what());
    } catch (...) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::UNDEFINED, ErrorProperties::SHOULD_NOT_HAPPEN,
            std::string("[SOLVER-WORKER] ") + what + " failed.");
    }
    return false;
}

} // namespace

bool is_error_reply(const nlohmann::ordered_json& reply)
{
    return reply.is_object() && reply.contains("error");
}

bool is_not_connected_reply(const nlohmann::ordered_json& reply)
{
    if (!is_error_reply(reply))
        return false;
    const auto& entry = reply.at("error");
    return entry.is_string() && entry.get<std::string>() == NOT_CONNECTED;
}

SolverWorker::Owner SolverWorker::owner_for(AppController* controller)
{
    Owner owner;
    if (!controller)
        return owner;
    owner.show_loading_indicator = [controller] { controller->show_loading_indicator(); };
    owner.hide_loading_indicator = [controller] { controller->hide_loading_indicator(); };
    owner.reconnect = [controller] { controller->reconnect_to_solver_and_server(); };
    return owner;
}

struct SolverWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> pending;
    std::vector<JobDoneCallback> dropped;
    bool running = false;
    bool stopping = false;
    // The queue went without waiting for the running job: the thread touches nothing of it again.
    bool abandoned = false;
    bool finished = false;
    bool in_target = false;
    // From a job's start to the end of its callbacks, and while dropped jobs' callbacks run.
    bool working = false;
    // Read without the lock by the reporter on this queue's thread.
    std::atomic<bool> closed { false };
    // The running job's done callback while its target runs, so that a queue that leaves the job
    // behind can still call it.
    JobDoneCallback running_done;
    std::chrono::milliseconds retry_pause = DEFAULT_RETRY_PAUSE;
    SolverWorker* queue = nullptr;

    // Posted under the lock, so a queue that is going cannot be reached after it has said so.
    template <typename Notice> void notify_queue(Notice notice)
    {
        if (abandoned || !queue)
            return;
        SolverWorker* target = queue;
        QMetaObject::invokeMethod(
            target, [target, notice] { notice(target); }, Qt::QueuedConnection);
    }

    void run();
    void run_job(Job& job);
    JobReply run_with_retries(const Job& job, int& tries);
};

namespace {
// The queue whose thread this is; it outlives the thread.
thread_local const SolverWorker::Shared* t_queue = nullptr;
} // namespace

SolverWorker::SolverWorker(Owner owner, bool start_now, QObject* parent)
    : QObject(parent)
    , m_owner(std::move(owner))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->queue = this;
    m_busy_timer.setSingleShot(true);
    m_busy_timer.setInterval(0);
    connect(&m_busy_timer, &QTimer::timeout, this, [this] {
        if (is_running() && m_owner.show_loading_indicator)
            m_owner.show_loading_indicator();
    });
    if (start_now)
        start_worker();
}

SolverWorker::~SolverWorker()
{
    SolverWorker* self = this;
    g_application_worker.compare_exchange_strong(self, nullptr);

    Shared& s = *m_shared;
    // Called outside the lock: whatever the jobs hold may want to queue work while it goes.
    std::vector<JobDoneCallback> done;
    std::size_t dropped_jobs = 0;
    bool job_running = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        dropped_jobs = s.pending.size() + s.dropped.size();
        for (auto& job : s.pending)
            if (job.on_work_done)
                done.push_back(std::move(job.on_work_done));
        s.pending.clear();
        for (auto& callback : s.dropped)
            done.push_back(std::move(callback));
        s.dropped.clear();
        job_running = s.in_target;
    }
    s.wake.notify_all();
    if (job_running && m_owner.abort)
        guarded("abort", m_owner.abort);

    if (m_thread.joinable()) {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.ended.wait_for(lock, m_stop_wait, [&s] { return s.finished; });
        if (!s.finished && s.in_target) {
            // The target does not return: leave it to its thread and wake whoever waits for it.
            s.abandoned = true;
            s.queue = nullptr;
            if (s.running_done)
                done.push_back(std::move(s.running_done));
            s.running_done = nullptr;
            lock.unlock();
            m_thread.detach();
            cprint("[SOLVER-WORKER] Worker stopped; the running job is left to end on its own.");
        } else {
            // Between jobs or in a job's callbacks, which return soon.
            s.queue = nullptr;
            lock.unlock();
            m_thread.join();
        }
    }
    if (dropped_jobs > 0)
        cprint("[SOLVER-WORKER] Worker stopped; dropped", dropped_jobs, "waiting job(s).");
    for (auto& callback : done)
        guarded("on_work_done", callback);
}

void SolverWorker::add_work(Job job)
{
    Shared& s = *m_shared;
    std::optional<Job> oldest;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.stopping)
            return;
        if (s.closed) {
            refused = true;
            if (job.on_work_done)
                s.dropped.push_back(std::move(job.on_work_done));
        } else if (static_cast<int>(s.pending.size()) >= MAX_PENDING_JOBS) {
            oldest = std::move(s.pending.front());
            s.pending.pop_front();
            // Its done callback runs on the queue's thread, like every other callback, never inside
            // add_work: a caller that queues and then starts waiting must not miss it.
            if (oldest->on_work_done)
                s.dropped.push_back(std::move(oldest->on_work_done));
        }
        if (!refused)
            s.pending.push_back(std::move(job));
    }
    s.wake.notify_one();
    if (refused) {
        cprint("[SOLVER-WORKER] Queue is closed; job not run (" + redact_secrets(job.description) + ")");
        return;
    }
    if (oldest)
        cprint("[SOLVER-WORKER] Queue is full; dropped waiting job (" + redact_secrets(oldest->description)
            + ")");
}

void SolverWorker::add_work(JobTarget target, std::string description, JobDoneCallback on_work_done,
    JobReplyCallback on_response, JobReplyCallback on_error)
{
    add_work(Job { std::move(target), std::move(description), std::move(on_work_done), std::move(on_response),
        std::move(on_error) });
}

void SolverWorker::start_worker()
{
    Shared& s = *m_shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running || s.stopping)
        return;
    s.running = true;
    m_thread = std::thread([shared = m_shared] {
        t_queue = shared.get();
        shared->run();
        std::lock_guard<std::mutex> end_lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    });
}

bool SolverWorker::is_running() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}

void SolverWorker::queue_reconnect()
{
    if (is_closed()) {
        cprint("[SOLVER-WORKER] The queue is closed; nothing is reconnected for it.");
        return;
    }
    if (!m_owner.reconnect) {
        cprint("[SOLVER-WORKER] Nothing to reconnect for this queue.");
        return;
    }
    auto reconnect = m_owner.reconnect;
    add_work(
        [reconnect]() -> JobReply {
            reconnect();
            return std::nullopt;
        },
        "reconnect_to_solver_and_server");
}

void SolverWorker::answer_reconnect_message(bool reconnect)
{
    if (is_closed()) {
        cprint("[SOLVER-WORKER] The queue is closed; its reconnect message asks nothing of it.");
        return;
    }
    if (m_owner.message_closed)
        m_owner.message_closed();
    if (reconnect)
        queue_reconnect();
}

bool SolverWorker::close(Job last)
{
    Shared& s = *m_shared;
    std::size_t dropped_jobs = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.stopping)
            return false;
        if (s.closed) {
            // Refused like any later job.
            if (last.on_work_done)
                s.dropped.push_back(std::move(last.on_work_done));
            return false;
        }
        s.closed = true;
        dropped_jobs = s.pending.size();
        for (auto& job : s.pending)
            if (job.on_work_done)
                s.dropped.push_back(std::move(job.on_work_done));
        s.pending.clear();
        s.pending.push_back(std::move(last));
    }
    // Also ends a retry pause at once.
    s.wake.notify_all();
    if (dropped_jobs > 0)
        cprint("[SOLVER-WORKER] Queue closed; dropped", dropped_jobs, "waiting job(s).");
    return true;
}

bool SolverWorker::is_closed() const
{
    return m_shared->closed.load();
}

bool SolverWorker::is_idle() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->pending.empty() && m_shared->dropped.empty() && !m_shared->working;
}

bool SolverWorker::job_in_progress() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->in_target;
}

bool SolverWorker::on_closed_queue_thread()
{
    return t_queue && t_queue->closed.load();
}

void SolverWorker::set_retry_pause(std::chrono::milliseconds pause)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->retry_pause = pause;
}

void SolverWorker::set_stop_wait(std::chrono::milliseconds wait)
{
    m_stop_wait = wait;
}

void SolverWorker::Shared::run()
{
    cprint("[SOLVER-WORKER] Worker was started!");
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopping)
            break;
        // A closed queue wakes the waiters of its dropped jobs only after its final job.
        if (!dropped.empty() && (!closed || pending.empty())) {
            std::vector<JobDoneCallback> done;
            done.swap(dropped);
            working = true;
            lock.unlock();
            for (auto& callback : done)
                guarded("on_work_done", callback);
            lock.lock();
            working = false;
            continue;
        }
        if (pending.empty()) {
            notify_queue([](SolverWorker* q) { q->on_work_finished(); });
            wake.wait(lock, [this] { return stopping || !pending.empty() || !dropped.empty(); });
            continue;
        }
        Job job = std::move(pending.front());
        pending.pop_front();
        notify_queue([](SolverWorker* q) { q->on_work_started(); });
        in_target = true;
        working = true;
        running_done = std::move(job.on_work_done);
        lock.unlock();
        run_job(job);
        lock.lock();
        working = false;
        if (abandoned)
            break;
    }
}

void SolverWorker::Shared::run_job(Job& job)
{
    cprint("[SOLVER-WORKER] --> Executing job (" + redact_secrets(job.description) + ")");
    int tries = 0;
    const JobReply reply = run_with_retries(job, tries);
    {
        std::lock_guard<std::mutex> lock(mutex);
        in_target = false;
        // A queue that left this job behind has called its done callback already; the others may
        // reach objects that are gone.
        if (abandoned)
            return;
        job.on_work_done = std::move(running_done);
        running_done = nullptr;
    }
    cprint("[SOLVER-WORKER] --> Finished job after", tries, "try/tries.");

    if (reply && is_error_reply(*reply)) {
        const std::string entry = entry_text(reply->at("error"));
        log_error(ErrorDomain::SERVER, ErrorCases::UNDEFINED, ErrorProperties::UNDEFINED,
            "[SOLVER-WORKER] Server responded with error: " + entry);
        cprint("[SOLVER-WORKER] Something went wrong:", entry);
        if (job.on_error)
            guarded("on_error", [&] { job.on_error(*reply); });
    }
    if (reply && job.on_response)
        guarded("on_response", [&] { job.on_response(*reply); });
    if (job.on_work_done)
        guarded("on_work_done", job.on_work_done);
}

JobReply SolverWorker::Shared::run_with_retries(const Job& job, int& tries)
{
    for (;;) {
        JobReply reply;
        if (job.target) {
            if (!guarded("job", [&] { reply = job.target(); }))
                reply = nlohmann::ordered_json { { "error", "Job failed unexpectedly" } };
        }
        ++tries;
        if (!reply || !is_not_connected_reply(*reply))
            return reply;
        // Whoever closed the queue wants nothing more of this job.
        if (closed)
            return reply;
        if (tries >= 2) {
            log_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, ErrorProperties::CRITICAL,
                "[SOLVER-WORKER] Server is not reachable.");
            std::lock_guard<std::mutex> lock(mutex);
            // Not for a queue that is going: its Reconnect would have nothing to run on.
            if (!stopping && !closed && queue)
                show_reconnect_message(queue);
            return reply;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // A queue being destroyed or closed does not sit out the pause.
        if (wake.wait_for(lock, retry_pause, [this] { return stopping || closed; }))
            return reply;
    }
}

void SolverWorker::on_work_started()
{
    m_busy_timer.start();
}

void SolverWorker::on_work_finished()
{
    m_busy_timer.stop();
    if (m_owner.hide_loading_indicator)
        m_owner.hide_loading_indicator();
}

SolverWorker* create_solver_worker(AppController* controller, QObject* parent)
{
    if (!controller) {
        cprint("[SOLVER-WORKER] Invalid Controller provided!");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_create_mutex);
    if (SolverWorker* existing = g_application_worker.load()) {
        cprint("[SOLVER-WORKER] Worker already exist. Can't create another worker!");
        return existing;
    }
    auto* worker = new SolverWorker(SolverWorker::owner_for(controller), false, parent);
    g_application_worker.store(worker);
    return worker;
}

SolverWorker* get_solver_worker()
{
    return g_application_worker.load();
}

} // namespace tv
