#pragma once

#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace tv {

// Reads the session folder (load_gto_trainer_sessions) on a thread of its own, so that the interface
// thread never waits for the files. Signals arrive on the thread that owns the loader.
class SessionLoader : public QObject {
    Q_OBJECT
public:
    explicit SessionLoader(QObject* parent = nullptr);
    // Stops after the file being read and joins the thread.
    ~SessionLoader() override;

    // Asks for a fresh read; one asked for while a read runs is served by one more read after it.
    void request_load();
    // A read asked for and not yet reported by loaded_signal.
    bool is_loading() const { return m_loading; }

Q_SIGNALS:
    // Files read of files found, while a read runs.
    void progress_signal(int done, int total);
    // The last read asked for is done and SESSION_HISTORIES holds its result.
    void loaded_signal();

private:
    void run();
    void report_progress(std::size_t done, std::size_t total);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Counts requests; a read answers every request counted when it began.
    unsigned long m_requested = 0;
    unsigned long m_started = 0;
    bool m_stop = false;
    // Interface-thread side: a request not yet answered.
    bool m_loading = false;
    std::thread m_thread;
};

} // namespace tv
