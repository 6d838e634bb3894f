#pragma once

#include "shell/updater_client.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tv {

// Drives the self-update client: the check and the download run off the interface thread, and
// their outcome comes back as signals emitted on the updater's own thread.
class Updater : public QObject {
    Q_OBJECT
public:
    // `restart` replaces the running program once a package is installed.
    Updater(ClientConfig config, std::function<void()> restart, QObject* parent = nullptr);
    ~Updater() override;

    // Asks the store for a package newer than APP_VERSION; returns at once.
    void check_for_updates();
    bool is_checking() const { return m_checking; }
    bool is_installing() const { return m_restarting; }
    bool has_update() const { return m_update != nullptr; }
    UpdateClient& client() { return *m_client; }

    // Appends the client's own log to updater_log.txt, each line after the local time.
    void copy_client_log();

public Q_SLOTS:
    void restart_program();

Q_SIGNALS:
    void status_info_changed_signal(QVariantMap progress);
    void restart_needed_signal();
    void update_running_signal();
    void no_update_needed_signal();
    // The download or the install failed; nothing was installed.
    void update_failed_signal(QString message);

private:
    void on_check_done(UpdateClient::CheckResult result);
    void watch();
    void on_install_done(const QString& problem);
    void stop_threads();

    std::unique_ptr<UpdateClient> m_client;
    std::shared_ptr<ProgramUpdate> m_update;
    std::thread m_check_thread;
    std::thread m_watcher;
    std::thread m_installer;
    std::atomic<bool> m_stopping { false };
    bool m_checking = false;
    bool m_restarting = false;
    int m_poll_ms = 1000;
};

} // namespace tv
