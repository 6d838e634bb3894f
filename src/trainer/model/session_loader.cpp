#include "trainer/model/session_loader.h"

#include "trainer/model/session_files.h"

#include <QMetaObject>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <iterator>

namespace tv {

namespace {

// Progress is reported at most this often, so a large folder does not flood the interface thread.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(50);

// Batch work never preempts the interface thread when it wakes; a mild niceness keeps the interface
// thread ahead while a read runs. Niceness 10 alone left a read on a busy machine with a tenth of the
// share of every other program's thread, and a click waited for seconds.
constexpr int LOADER_NICENESS = 5;

void run_as_background_work()
{
    sched_param none {};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), LOADER_NICENESS);
}

} // namespace

SessionLoader::SessionLoader(QObject* parent)
    : QObject(parent)
    , m_thread([this] { run(); })
    , m_release_thread([this] { run_release(); })
{
}

SessionLoader::~SessionLoader()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_release_thread.join();
}

void SessionLoader::request_load()
{
    m_loading = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requested;
    }
    m_wake.notify_all();
}

void SessionLoader::release_on_worker(std::vector<std::shared_ptr<const void>> held)
{
    if (held.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release.insert(
            m_release.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    }
    m_wake.notify_all();
}

void SessionLoader::run_release()
{
    run_as_background_work();
    for (;;) {
        std::vector<std::shared_ptr<const void>> released;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_release.empty(); });
            released.swap(m_release);
            if (m_stop && released.empty())
                return;
            m_releasing = true;
        }
        released.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releasing = false;
    }
}

bool SessionLoader::is_releasing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_releasing || !m_release.empty();
}

void SessionLoader::report_progress(std::size_t done, std::size_t total)
{
    // Queued to this object's thread; dropped with the object when it is gone.
    QMetaObject::invokeMethod(
        this, [this, done, total] { Q_EMIT progress_signal(int(done), int(total)); }, Qt::QueuedConnection);
}

void SessionLoader::run()
{
    // The threads that help parse are started from this one and inherit its policy.
    run_as_background_work();
    for (;;) {
        unsigned long answers = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_requested != m_started; });
            if (m_stop)
                return;
            answers = m_started = m_requested;
        }
        auto last_report = std::chrono::steady_clock::now() - PROGRESS_INTERVAL;
        const SharedSessionHistories sessions
            = load_gto_trainer_sessions([this, &last_report](std::size_t done, std::size_t total) {
                  {
                      std::lock_guard<std::mutex> lock(m_mutex);
                      if (m_stop)
                          return false;
                  }
                  const auto now = std::chrono::steady_clock::now();
                  if (now - last_report >= PROGRESS_INTERVAL || done == total) {
                      last_report = now;
                      report_progress(done, total);
                  }
                  return true;
              });
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        if (m_prepare)
            m_prepare(sessions);
        QMetaObject::invokeMethod(
            this,
            [this, answers] {
                {
                    // A request made after this read began waits for the read that answers it.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_requested != answers)
                        return;
                }
                m_loading = false;
                Q_EMIT loaded_signal();
            },
            Qt::QueuedConnection);
    }
}

} // namespace tv
