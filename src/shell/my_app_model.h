#pragma once

#include "foundation/app_controller.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tv {

class CredentialStore;
class SolverController;
class SolverModel;
class SolverWorker;
class UserClient;

// What the message overlay shows. Set on the interface thread only.
class ErrorMessageModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString error_title() const { return m_error_title; }
    QString error_message() const { return m_error_message; }
    ActionDict first_action() const { return m_first_action; }
    ActionDict second_action() const { return m_second_action; }

    void set_error_title(const QString& text);
    void set_error_message(const QString& text);
    void set_first_action(const ActionDict& action);
    void set_second_action(const ActionDict& action);

Q_SIGNALS:
    void error_title_changed(QString text);
    void error_message_changed(QString text);
    void first_action_changed();
    void second_action_changed();

private:
    QString m_error_title;
    QString m_error_message;
    ActionDict m_first_action;
    ActionDict m_second_action;
};

// The main window's state for the whole run. Every property is guarded by one mutex; signals are
// emitted after it is released, so a slot that runs at once may read the model again.
class MyAppModel : public QObject {
    Q_OBJECT
public:
    // The store is where the refresh token lives; the model does not own it.
    explicit MyAppModel(CredentialStore& store, QObject* parent = nullptr);
    ~MyAppModel() override;

    UserClient* client() const { return m_client.get(); }
    SolverModel* solver_model() const { return m_solver_model; }
    SolverController* solver_controller() const { return m_solver_controller; }
    ErrorMessageModel* error_model() const { return m_error_model.get(); }
    CredentialStore& credential_store() const { return m_store; }

    SolverWorker* worker() const;
    void set_worker(SolverWorker* worker);

    std::optional<bool> user_logged_in() const;
    void set_user_logged_in(bool value);
    std::string username() const;
    void set_username(const std::string& value);
    QString style_sheet() const { return m_style_sheet; }
    bool style_sheet_loaded() const { return m_style_sheet_loaded; }
    bool loading_indicator_active() const;
    void set_loading_indicator_active(bool value);
    bool error_message_active() const;
    void set_error_message_active(bool value);
    std::string access_token() const;
    void set_access_token(const std::string& value);
    // The stored token until one is set; the store is read once, on the first call.
    std::string refresh_token() const;
    void set_refresh_token(const std::string& value);

Q_SIGNALS:
    void user_logged_in_changed(bool value);
    void loading_indicator_status_changed(bool value);
    void error_message_active_changed(bool value);
    void access_token_updated();
    // The client has a connection to the server again (emitted on the thread that opened it).
    void server_connected();

private:
    CredentialStore& m_store;
    std::unique_ptr<UserClient> m_client;
    std::unique_ptr<ErrorMessageModel> m_error_model;
    SolverModel* m_solver_model = nullptr;
    SolverController* m_solver_controller = nullptr;
    QString m_style_sheet;
    bool m_style_sheet_loaded = false;

    mutable std::mutex m_mutex;
    SolverWorker* m_worker = nullptr;
    std::optional<bool> m_user_logged_in;
    std::string m_username;
    bool m_loading_indicator_active = false;
    bool m_error_message_active = false;
    std::string m_access_token;
    // Read from the store when first asked for: a start that keeps nobody logged in never waits for
    // the keyring before its first paint.
    mutable std::optional<std::string> m_refresh_token;
};

} // namespace tv
