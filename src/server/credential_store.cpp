#include "server/credential_store.h"

#include "foundation/error.h"
#include "foundation/logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tv {

namespace {

using Status = CredentialResult::Status;

CredentialResult result_of(const QKeychain::Job& job)
{
    CredentialResult result;
    switch (job.error()) {
    case QKeychain::NoError: result.status = Status::OK; break;
    case QKeychain::EntryNotFound: result.status = Status::NOT_FOUND; break;
    default: result.status = Status::FAILED; break;
    }
    if (result.status != Status::OK)
        result.error_text = job.errorString().toStdString();
    return result;
}

enum class JobKind { READ, WRITE, REMOVE };

// One request to the keyring, shared by the thread that asks and the interface thread that runs it.
// Shared ownership: an asker that gave up waiting leaves it to the job.
struct PendingJob {
    JobKind kind = JobKind::READ;
    QString service;
    QString user;
    QString secret;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    CredentialResult result;
    // The interface thread's local wait, when the asker is the interface thread.
    QPointer<QEventLoop> loop;
};

void complete(const std::shared_ptr<PendingJob>& pending, CredentialResult result)
{
    {
        std::lock_guard<std::mutex> lock(pending->mutex);
        if (pending->done)
            return;
        pending->result = std::move(result);
        pending->done = true;
    }
    pending->finished.notify_all();
    if (pending->loop)
        pending->loop->quit();
}

// On the interface thread: QtKeychain keeps one job queue per process, on the thread of its first job,
// so every job of this process is made, run and deleted here.
void start_job(const std::shared_ptr<PendingJob>& pending)
{
    QKeychain::Job* job = nullptr;
    switch (pending->kind) {
    case JobKind::READ: job = new QKeychain::ReadPasswordJob(pending->service); break;
    case JobKind::WRITE: {
        auto* write = new QKeychain::WritePasswordJob(pending->service);
        write->setTextData(pending->secret);
        job = write;
        break;
    }
    case JobKind::REMOVE: job = new QKeychain::DeletePasswordJob(pending->service); break;
    }
    // The job deletes itself (later) once it has finished.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(pending->user);
    QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job* finished_job) {
        CredentialResult result = result_of(*finished_job);
        if (result.ok() && pending->kind == JobKind::READ)
            result.secret = static_cast<QKeychain::ReadPasswordJob*>(finished_job)->textData().toStdString();
        complete(pending, std::move(result));
    });
    job->start();
}

CredentialResult timed_out(std::chrono::seconds timeout)
{
    return { Status::FAILED, {},
        "The system keyring did not answer within " + std::to_string(timeout.count()) + " s" };
}

// Runs one keyring job on the interface thread and waits for it, at most `timeout`.
CredentialResult run_job(std::chrono::seconds timeout, JobKind kind, const std::string& service,
    const std::string& user, const std::string& secret = {})
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return { Status::FAILED, {}, "No application object for the credential store" };
    auto pending = std::make_shared<PendingJob>();
    pending->kind = kind;
    pending->service = QString::fromStdString(service);
    pending->user = QString::fromStdString(user);
    pending->secret = QString::fromStdString(secret);

    if (QThread::currentThread() == app->thread()) {
        // A local loop keeps the window painting while the keyring answers.
        QEventLoop loop;
        pending->loop = &loop;
        start_job(pending);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        // Calls posted before this wait began inside another posted call are delivered first: the
        // GLib event dispatcher would not look at them again until something new is posted.
        QCoreApplication::sendPostedEvents();
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            done = pending->done;
        }
        if (!done)
            loop.exec();
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->loop = nullptr;
        if (!pending->done) {
            pending->done = true;
            return timed_out(timeout);
        }
        return pending->result;
    }

    QMetaObject::invokeMethod(
        app, [pending] { start_job(pending); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(pending->mutex);
    if (!pending->finished.wait_for(lock, timeout, [&] { return pending->done; })) {
        pending->done = true;
        return timed_out(timeout);
    }
    return pending->result;
}

} // namespace

CredentialResult KeychainCredentialStore::read(const std::string& service, const std::string& user)
{
    return run_job(m_timeout, JobKind::READ, service, user);
}

CredentialResult KeychainCredentialStore::write(
    const std::string& service, const std::string& user, const std::string& secret)
{
    return run_job(m_timeout, JobKind::WRITE, service, user, secret);
}

CredentialResult KeychainCredentialStore::remove(const std::string& service, const std::string& user)
{
    return run_job(m_timeout, JobKind::REMOVE, service, user);
}

CredentialResult MemoryCredentialStore::read(const std::string& service, const std::string& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unavailable)
        return { Status::FAILED, {}, "The credential store is not available" };
    const auto it = m_entries.find({ service, user });
    if (it == m_entries.end())
        return { Status::NOT_FOUND, {}, "No such entry" };
    return { Status::OK, it->second, {} };
}

CredentialResult MemoryCredentialStore::write(
    const std::string& service, const std::string& user, const std::string& secret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unavailable)
        return { Status::FAILED, {}, "The credential store is not available" };
    m_entries[{ service, user }] = secret;
    return { Status::OK, {}, {} };
}

CredentialResult MemoryCredentialStore::remove(const std::string& service, const std::string& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unavailable)
        return { Status::FAILED, {}, "The credential store is not available" };
    if (m_entries.erase({ service, user }) == 0)
        return { Status::NOT_FOUND, {}, "No such entry" };
    return { Status::OK, {}, {} };
}

void MemoryCredentialStore::set_unavailable(bool unavailable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unavailable = unavailable;
}

std::string read_stored_refresh_token(CredentialStore& store)
{
    const CredentialResult result = store.read(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER);
    if (result.ok())
        return result.secret;
    if (result.status == Status::FAILED) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL,
            "[MyAppModel] Could not retrieve credential from the system keyring");
        oprint("[MyAppModel] Could not retrieve credential from the system keyring.");
    }
    return {};
}

bool replace_stored_refresh_token(CredentialStore& store, const std::string& refresh_token)
{
    const CredentialResult removed = store.remove(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER);
    if (removed.status == Status::FAILED) {
        // No keyring (or one that does not answer): a write would only fail, or wait, the same way.
        oprint("[MyAppController] Unable to access the system keyring:", LINE_BREAK, removed.error_text);
        return false;
    }
    if (removed.status == Status::NOT_FOUND)
        oprint("[MyAppController] Unable to delete credential from the system keyring");

    const CredentialResult written = store.write(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER, refresh_token);
    if (!written.ok()) {
        // Nothing is kept in clear instead: keep-me-logged-in simply does not apply this run.
        oprint("[MyAppController] Unable to access the system keyring:", LINE_BREAK, written.error_text);
        return false;
    }
    oprint("[MyAppController] Successfully set entry in the system keyring");
    return true;
}

} // namespace tv
