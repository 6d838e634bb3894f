#include "trainer/model/session_loader.h"

#include "trainer/model/session_files.h"

#include <QMetaObject>

#include <chrono>

namespace tv {

namespace {

// Progress is reported at most this often, so a large folder does not flood the interface thread.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(50);

} // namespace

SessionLoader::SessionLoader(QObject* parent)
    : QObject(parent)
    , m_thread([this] { run(); })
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

void SessionLoader::report_progress(std::size_t done, std::size_t total)
{
    // Queued to this object's thread; dropped with the object when it is gone.
    QMetaObject::invokeMethod(
        this, [this, done, total] { Q_EMIT progress_signal(int(done), int(total)); }, Qt::QueuedConnection);
}

void SessionLoader::run()
{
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
        load_gto_trainer_sessions([this, &last_report](std::size_t done, std::size_t total) {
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
