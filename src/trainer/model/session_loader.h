#pragma once

#include "trainer/model/session_files.h"

#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    // Work on every read's sessions that is done on the loader's thread too, before loaded_signal
    // (for the readers' own summaries of the hands). Set before the first request.
    void set_prepare(std::function<void(const SharedSessionHistories&)> prepare)
    {
        m_prepare = std::move(prepare);
    }
    // Lets go of these on a thread of the loader's: the last reference to a large loaded history would
    // otherwise free it on the interface thread. Not the reading thread, so that freeing one read's
    // sessions never holds up the next read.
    void release_on_worker(std::vector<std::shared_ptr<const void>> held);
    // Something handed to release_on_worker is not yet let go of.
    bool is_releasing() const;

Q_SIGNALS:
    // Files read of files found, while a read runs.
    void progress_signal(int done, int total);
    // The last read asked for is done and SESSION_HISTORIES holds its result.
    void loaded_signal();

private:
    void run();
    void run_release();
    void report_progress(std::size_t done, std::size_t total);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Counts requests; a read answers every request counted when it began.
    unsigned long m_requested = 0;
    unsigned long m_started = 0;
    bool m_stop = false;
    std::vector<std::shared_ptr<const void>> m_release;
    bool m_releasing = false; // the release thread is letting go of a batch
    std::function<void(const SharedSessionHistories&)> m_prepare;
    // Interface-thread side: a request not yet answered.
    bool m_loading = false;
    std::thread m_thread;
    std::thread m_release_thread;
};

} // namespace tv
