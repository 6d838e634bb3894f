#include "server/credential_store.h"

#include "foundation/error.h"
#include "foundation/logger.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt5keychain/keychain.h>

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

// Runs a keychain job to its end on the calling thread.
template <typename JobType, typename Prepare, typename Finish>
CredentialResult run_job(const std::string& service, const std::string& user, Prepare prepare, Finish finish)
{
    if (QCoreApplication::instance() == nullptr)
        return { Status::FAILED, {}, "No application object for the credential store" };
    JobType job(QString::fromStdString(service));
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(user));
    prepare(job);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    CredentialResult result = result_of(job);
    if (result.ok())
        finish(job, result);
    return result;
}

} // namespace

CredentialResult KeychainCredentialStore::read(const std::string& service, const std::string& user)
{
    return run_job<QKeychain::ReadPasswordJob>(
        service, user, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::ReadPasswordJob& job, CredentialResult& result) {
            result.secret = job.textData().toStdString();
        });
}

CredentialResult KeychainCredentialStore::write(
    const std::string& service, const std::string& user, const std::string& secret)
{
    return run_job<QKeychain::WritePasswordJob>(
        service, user,
        [&](QKeychain::WritePasswordJob& job) { job.setTextData(QString::fromStdString(secret)); },
        [](QKeychain::WritePasswordJob&, CredentialResult&) {});
}

CredentialResult KeychainCredentialStore::remove(const std::string& service, const std::string& user)
{
    return run_job<QKeychain::DeletePasswordJob>(
        service, user, [](QKeychain::DeletePasswordJob&) {},
        [](QKeychain::DeletePasswordJob&, CredentialResult&) {});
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
            "[MyAppModel] Could not retrieve credential from WCM");
        oprint("[MyAppModel] Could not retrieve credential from WCM.");
    }
    return {};
}

bool replace_stored_refresh_token(CredentialStore& store, const std::string& refresh_token)
{
    const CredentialResult removed = store.remove(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER);
    if (removed.status == Status::NOT_FOUND)
        oprint("[MyAppController] Unable to delete credential from Windows Credential Manager");
    else if (removed.status == Status::FAILED)
        oprint("[MyAppController] Unexpected expection while deleting cedentials from Windows Credential "
               "Manager:\n"
            + removed.error_text);

    const CredentialResult written = store.write(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER, refresh_token);
    if (!written.ok()) {
        // Nothing is kept in clear instead: keep-me-logged-in simply does not apply this run.
        oprint("[MyAppController] Unable to access Windows Credential Manager:\n" + written.error_text);
        return false;
    }
    oprint("[MyAppController] Successfully set entry in Windows Credential Manager");
    return true;
}

} // namespace tv
