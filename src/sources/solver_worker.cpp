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

SolverWorker::SolverWorker(Owner owner, bool start_now, QObject* parent)
    : QObject(parent)
    , m_owner(std::move(owner))
{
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

    // Released outside the lock: whatever the jobs hold may want to queue work while it goes.
    std::deque<Job> dropped;
    std::vector<JobDoneCallback> dropped_done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_pending);
        dropped_done.swap(m_dropped);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (!dropped.empty())
        cprint("[SOLVER-WORKER] Worker stopped; dropped", dropped.size(), "waiting job(s).");
}

void SolverWorker::add_work(Job job)
{
    std::optional<Job> oldest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        if (static_cast<int>(m_pending.size()) >= MAX_PENDING_JOBS) {
            oldest = std::move(m_pending.front());
            m_pending.pop_front();
            // Its done callback runs on the queue's thread, like every other callback, never inside
            // add_work: a caller that queues and then starts waiting must not miss it.
            if (oldest->on_work_done)
                m_dropped.push_back(std::move(oldest->on_work_done));
        }
        m_pending.push_back(std::move(job));
    }
    m_wake.notify_one();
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
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running || m_stopping)
        return;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

bool SolverWorker::is_running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void SolverWorker::queue_reconnect()
{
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

void SolverWorker::set_retry_pause(std::chrono::milliseconds pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retry_pause = pause;
}

void SolverWorker::run()
{
    cprint("[SOLVER-WORKER] Worker was started!");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping)
            break;
        if (!m_dropped.empty()) {
            std::vector<JobDoneCallback> dropped;
            dropped.swap(m_dropped);
            lock.unlock();
            for (auto& done : dropped)
                guarded("on_work_done", done);
            lock.lock();
            continue;
        }
        if (m_pending.empty()) {
            QMetaObject::invokeMethod(
                this, [this] { on_work_finished(); }, Qt::QueuedConnection);
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty() || !m_dropped.empty(); });
            continue;
        }
        {
            Job job = std::move(m_pending.front());
            m_pending.pop_front();
            lock.unlock();
            QMetaObject::invokeMethod(
                this, [this] { on_work_started(); }, Qt::QueuedConnection);
            run_job(job);
        }
        lock.lock();
    }
}

void SolverWorker::run_job(Job& job)
{
    cprint("[SOLVER-WORKER] --> Executing job (" + redact_secrets(job.description) + ")");
    int tries = 0;
    const JobReply reply = run_with_retries(job, tries);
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

JobReply SolverWorker::run_with_retries(const Job& job, int& tries)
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
        if (tries >= 2) {
            log_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, ErrorProperties::CRITICAL,
                "[SOLVER-WORKER] Server is not reachable.");
            show_reconnect_message(this);
            return reply;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // A queue being destroyed does not sit out the pause.
        if (m_wake.wait_for(lock, m_retry_pause, [this] { return m_stopping; }))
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
