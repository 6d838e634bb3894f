/*
 * Holds the window's state and announces its changes. The getters copy a guarded value out under
 * the lock, so the caller's copy does not change later. The setters emit without comparing old and
 * new: setting the login state to false twice runs the window's login path twice, and
 * MyAppView::init_login_status relies on that. The constructor makes the client, the error model
 * and the solver parts and reads the style sheet, while the worker is handed in afterwards through
 * set_worker.
 */
#include "shell/my_app_model.h"

#include "foundation/regular_file.h"

#include "foundation/constants.h"
#include "foundation/error.h"
#include "foundation/logger.h"
#include "server/credential_store.h"
#include "server/server_settings.h"
#include "server/user_client.h"
#include "shell/solver_glue.h"

#include <QFile>

namespace tv {

// Like the three setters below, stores first and then emits, so a slot that reads the getter finds
// the new value.
void ErrorMessageModel::set_error_title(const QString& text)
{
    m_error_title = text;
    Q_EMIT error_title_changed(text);
}

void ErrorMessageModel::set_error_message(const QString& text)
{
    m_error_message = text;
    Q_EMIT error_message_changed(text);
}

void ErrorMessageModel::set_first_action(const ActionDict& action)
{
    m_first_action = action;
    Q_EMIT first_action_changed();
}

void ErrorMessageModel::set_second_action(const ActionDict& action)
{
    m_second_action = action;
    Q_EMIT second_action_changed();
}

MyAppModel::MyAppModel(CredentialStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    const ServerSettings settings = server_settings();
    m_client = std::make_unique<UserClient>(settings.host, settings.port, REQUEST_TIMEOUT);
    m_client->set_connection_opened_listener([this] { Q_EMIT server_connected(); });
    m_error_model = std::make_unique<ErrorMessageModel>();
    m_solver_model = make_solver_model(this);
    // Needs the solver model from the step before, so the two cannot change places.
    m_solver_controller = make_solver_controller(m_solver_model, this);

    // The start has made sure it is there; a FIFO put in its place since must not hang the window.
    const FileContent sheet = read_regular_file(style_sheet_path(), 4 * 1024 * 1024);
    // If reading fails, the sheet stays empty and the flag false, and the window then leaves the
    // application's style as it is.
    if (sheet.ok()) {
        m_style_sheet = QString::fromStdString(*sheet.bytes);
        m_style_sheet_loaded = true;
    }
}

// Defined here because the header only declares UserClient, and unique_ptr needs the complete type
// to delete it.
MyAppModel::~MyAppModel() = default;

SolverWorker* MyAppModel::worker() const
{
    std::lock_guard lock(m_mutex);
    return m_worker;
}

void MyAppModel::set_worker(SolverWorker* worker)
{
    std::lock_guard lock(m_mutex);
    m_worker = worker;
}

// Empty until the state is set for the first time; callers read that as logged out with
// value_or(false).
std::optional<bool> MyAppModel::user_logged_in() const
{
    std::lock_guard lock(m_mutex);
    return m_user_logged_in;
}

void MyAppModel::set_user_logged_in(bool value)
{
    {
        // The inner block ends the lock before the signal. The mutex is not recursive, so a slot
        // run directly that calls user_logged_in() must not find it held by its own thread.
        std::lock_guard lock(m_mutex);
        m_user_logged_in = value;
    }
    Q_EMIT user_logged_in_changed(value);
}

std::string MyAppModel::username() const
{
    std::lock_guard lock(m_mutex);
    return m_username;
}

void MyAppModel::set_username(const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_username = value;
}

bool MyAppModel::loading_indicator_active() const
{
    std::lock_guard lock(m_mutex);
    return m_loading_indicator_active;
}

void MyAppModel::set_loading_indicator_active(bool value)
{
    {
        std::lock_guard lock(m_mutex);
        m_loading_indicator_active = value;
    }
    Q_EMIT loading_indicator_status_changed(value);
}

bool MyAppModel::error_message_active() const
{
    std::lock_guard lock(m_mutex);
    return m_error_message_active;
}

void MyAppModel::set_error_message_active(bool value)
{
    {
        std::lock_guard lock(m_mutex);
        m_error_message_active = value;
    }
    Q_EMIT error_message_active_changed(value);
}

std::string MyAppModel::access_token() const
{
    std::lock_guard lock(m_mutex);
    return m_access_token;
}

void MyAppModel::set_access_token(const std::string& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_access_token = value;
    }
    Q_EMIT access_token_updated();
}

std::string MyAppModel::refresh_token() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_refresh_token)
            return *m_refresh_token;
    }
    // Outside the lock: the keyring may take its time, and a token set meanwhile wins.
    std::string stored = read_stored_refresh_token(m_store);
    std::lock_guard lock(m_mutex);
    // Checked again, since the lock was released in between. If the store gave "A" while a login
    // set "B", "B" stays and is returned. An empty result is kept too, so the store is not asked
    // again.
    if (!m_refresh_token)
        m_refresh_token = std::move(stored);
    return *m_refresh_token;
}

// Changes the model only; login_user writes the store separately. An empty value counts as set, so
// the store is not read after it.
void MyAppModel::set_refresh_token(const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_refresh_token = value;
}

} // namespace tv
