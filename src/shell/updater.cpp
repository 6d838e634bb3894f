/*
 * Carries a program update from check to restart, with the slow steps on threads of their own.
 * check_for_updates() starts the check, on_check_done() starts the download and a watcher that
 * polls it, and restart_program() starts the installer. Each of these threads hands its outcome
 * back through a queued call, so m_checking, m_restarting and the outcome signals are handled on
 * this object's thread. m_stopping is atomic because the watcher reads it while stop_threads()
 * sets it.
 */
#include "shell/updater.h"

#include "foundation/constants.h"
#include "foundation/logger.h"

#include <QMetaObject>

#include <chrono>
#include <fstream>

namespace tv {

namespace {

QVariantMap progress_dictionary(const DownloadProgress& progress)
{
    QVariantMap map;
    // Byte counts go in as 64-bit values, so a package over 2 GB keeps its true size.
    map.insert(QStringLiteral("total"), static_cast<qlonglong>(progress.total));
    map.insert(QStringLiteral("downloaded"), static_cast<qlonglong>(progress.downloaded));
    map.insert(QStringLiteral("status"), QString::fromStdString(progress.status));
    map.insert(QStringLiteral("percent_complete"), progress.percent_complete);
    map.insert(QStringLiteral("time"), progress.time);
    return map;
}

} // namespace

Updater::Updater(ClientConfig config, std::function<void()> restart, QObject* parent)
    : QObject(parent)
    , m_client(std::make_unique<UpdateClient>(std::move(config), std::move(restart)))
{
    // Progress arrives on the download thread; the signal goes out on this object's thread.
    m_client->add_progress_hook([this](const DownloadProgress& progress) {
        const QVariantMap map = progress_dictionary(progress);
        QMetaObject::invokeMethod(
            this, [this, map] { Q_EMIT status_info_changed_signal(map); }, Qt::QueuedConnection);
    });
}

Updater::~Updater()
{
    stop_threads();
}

void Updater::stop_threads()
{
    // The order matters: the flag ends the watcher and cancel() tells the client to break off
    // before the joins start waiting. m_update goes last because the watcher and the installer
    // read it without a lock; when its last reference goes, ProgramUpdate's destructor joins the
    // download thread while the client still exists.
    m_stopping = true;
    m_client->cancel();
    if (m_check_thread.joinable())
        m_check_thread.join();
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_installer.joinable())
        m_installer.join();
    m_update.reset();
}

void Updater::check_for_updates()
{
    // A found update stays in m_update, so later checks return here, even after its download has
    // failed.
    if (m_checking || m_update)
        return;
    m_checking = true;
    oprint("[UPDATER] Checking for program updates...");
    oprint("[UPDATER] Current Program version:", APP_VERSION);
    // The store may be slow to answer; the interface goes on drawing meanwhile.
    m_check_thread = std::thread([this] {
        UpdateClient::CheckResult result = m_client->update_check(m_client->config().APP_NAME, APP_VERSION);
        QMetaObject::invokeMethod(
            this, [this, result] { on_check_done(result); }, Qt::QueuedConnection);
    });
}

void Updater::on_check_done(UpdateClient::CheckResult result)
{
    // Posting this call was the thread's last act, so the join is short. It is needed before the
    // next check, because assigning to a std::thread that is still joinable terminates the
    // program.
    if (m_check_thread.joinable())
        m_check_thread.join();
    m_checking = false;
    if (result.update) {
        m_update = result.update;
        Q_EMIT update_running_signal();
        m_update->download();
        m_watcher = std::thread([this] { watch(); });
    } else {
        if (!result.refusal.empty())
            oprint("[UPDATER] Update refused:", result.refusal);
        oprint("[UPDATER] No Update was found");
        Q_EMIT no_update_needed_signal();
    }
    copy_client_log();
    oprint("[UPDATER] Done checking for updates...");
}

void Updater::watch()
{
    // With 1000 ms between polls the step is 100 ms: ten short sleeps make one interval, and a
    // stop is noticed after about one of them.
    const auto step = std::chrono::milliseconds(std::min(m_poll_ms, 100));
    while (!m_stopping) {
        const ProgramUpdate::State state = m_update->state();
        if (state == ProgramUpdate::State::COMPLETE || state == ProgramUpdate::State::FAILED)
            break;
        cprint(std::string("[UPDATER] checking if download has finished: ")
            + (m_update->is_downloaded() ? "True" : "False"));
        // Sleeps in short steps so a shutdown does not wait for a whole interval.
        for (int slept = 0; slept < m_poll_ms && !m_stopping; slept += static_cast<int>(step.count()))
            std::this_thread::sleep_for(step);
    }
    if (m_stopping)
        return;
    if (m_update->is_downloaded()) {
        cprint("[UPDATER] Download has finished: True");
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT restart_needed_signal(); }, Qt::QueuedConnection);
    } else {
        // The download thread stores its reason before it sets FAILED, so the text is complete by
        // now.
        const QString message = QString::fromStdString(m_update->failure());
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                oprint("[UPDATER] The update failed:", message.toStdString());
                copy_client_log();
                Q_EMIT update_failed_signal(message);
            },
            Qt::QueuedConnection);
    }
}

void Updater::restart_program()
{
    // Needs a finished download; m_restarting turns away a second request until on_install_done()
    // clears it.
    if (!m_update || !m_update->is_downloaded() || m_restarting)
        return;
    m_restarting = true;
    oprint("[UPDATER] Extracting and restarting the program.");
    copy_client_log();
    if (m_installer.joinable())
        m_installer.join();
    // Extraction can take a while; the window keeps drawing, and the restart itself runs here.
    m_installer = std::thread([this] {
        const QString problem = QString::fromStdString(m_update->install());
        QMetaObject::invokeMethod(
            this, [this, problem] { on_install_done(problem); }, Qt::QueuedConnection);
    });
}

void Updater::on_install_done(const QString& problem)
{
    if (m_installer.joinable())
        m_installer.join();
    // An empty text means success. After a failure m_update is kept, so restart_program() can be
    // called again.
    if (problem.isEmpty()) {
        copy_client_log();
        m_client->restart();
        m_restarting = false;
        return;
    }
    m_restarting = false;
    oprint("[UPDATER] The update could not be installed:", problem.toStdString());
    copy_client_log();
    Q_EMIT update_failed_signal(problem);
}

void Updater::copy_client_log()
{
    const std::string source = m_client->config().log_path;
    std::ifstream in(source);
    std::ofstream out(LOGGER_UPDATER_PATH(), std::ios::app);
    // When either file cannot be opened, the copy is skipped.
    if (in && out) {
        std::string line;
        while (std::getline(in, line))
            out << log_timestamp() << line << "\n";
    }
    oprint("[UPDATER] Done, writing updater output to file...");
}

} // namespace tv
