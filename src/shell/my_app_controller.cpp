/*
 * Carries out what the application asks through the AppController interface and turns account
 * requests into calls on the model's UserClient. The controller keeps no state beyond the model
 * pointer: overlays are switched by flags on the model, whose signals the window follows, and
 * tokens, user name and login state are written back there. The account calls run on the caller's
 * thread and hand back the client's reply, so the window puts the version request and the token
 * login on its job queue. During a login the tokens are set before the login flag, since the
 * flag's signal sets off the change of view.
 */
#include "shell/my_app_controller.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/settings.h"
#include "server/credential_store.h"
#include "server/server_protocol.h"
#include "server/user_client.h"
#include "shell/my_app_model.h"
#include "shell/solver_glue.h"
#include "sources/solver_worker.h"

#include <QCoreApplication>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tv {

namespace {

// The reply as it may be logged: no "token" entry, nothing secret.
std::string loggable(const nlohmann::ordered_json& reply)
{
    // Works on a copy, because the caller still needs the tokens in its reply.
    nlohmann::ordered_json copy = reply;
    // Erasing by key throws on a JSON value that is not an object, hence the check.
    if (copy.is_object())
        copy.erase("token");
    return redact_secrets(copy).dump();
}

} // namespace

MyAppController::MyAppController(MyAppModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

// The texts and both actions go in before the flag: setting the flag emits the signal on which the
// window updates and shows the card, which would otherwise come up with the previous content.
void MyAppController::show_error_message(const std::string& title, const std::string& message,
    const ActionDict& f_action, const ActionDict& s_action)
{
    ErrorMessageModel* messages = m_model->error_model();
    messages->set_error_title(QString::fromStdString(title));
    messages->set_error_message(QString::fromStdString(message));
    messages->set_first_action(f_action);
    messages->set_second_action(s_action);
    m_model->set_error_message_active(true);
}

void MyAppController::hide_error_message()
{
    m_model->set_error_message_active(false);
}
void MyAppController::show_loading_indicator()
{
    m_model->set_loading_indicator_active(true);
}
void MyAppController::hide_loading_indicator()
{
    m_model->set_loading_indicator_active(false);
}

// Opens the connection and, for a logged-in user, brings back the server's solver: restoring is
// tried first, and a fresh start is made only when there was nothing to restore. A login state
// that was never set counts as logged out.
void MyAppController::reconnect_to_solver_and_server()
{
    UserClient* client = m_model->client();
    client->init_connection();
    if (!client->is_connected()) {
        // Still down: the message names the connection, and the solver keeps its state for the
        // next request, which tries to open the connection again.
        QPointer<SolverWorker> queue(m_model->worker());
        client->show_error_message(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, "init_connection", {},
            ActionDict::button(Localizable::string("buttonReconnectTitle"), [queue] {
                // The card can outlive the worker. The QPointer is null by then, and the button
                // does nothing.
                if (queue)
                    queue->queue_reconnect();
            }));
        return;
    }
    // Logged out there is no token to start the server's solver with; the first login starts it.
    if (!m_model->user_logged_in().value_or(false))
        return;
    // The server keeps its solver per connection: a running server source gets its solver and tree
    // back on the new connection, so the spot on display stays usable.
    if (restore_server_solver(m_model->solver_controller()))
        return;
    start_server_solver(m_model->solver_controller());
}

MyAppController::Reply MyAppController::get_access_token(const std::string& refresh_token)
{
    // Wrapping the string in Arg selects the other overload; passing it on bare would call this
    // one again without end.
    return get_access_token(Arg(refresh_token));
}

// Renews the access token. The model changes only when the reply holds a non-empty "token" object;
// if that object has no "access-token" string, the model's token becomes empty, which
// MyAppView::init_worker treats as no token. The refresh token stays as it is.
MyAppController::Reply MyAppController::get_access_token(const Arg& refresh_token)
{
    if (!refresh_token)
        return missing_parameters_reply();
    Reply reply = m_model->client()->get_new_access_token(*refresh_token);
    if (reply.is_object() && reply.contains("token") && reply["token"].is_object()
        && !reply["token"].empty()) {
        const auto& token = reply["token"];
        std::string access;
        if (token.contains("access-token") && token["access-token"].is_string())
            access = token["access-token"].get<std::string>();
        m_model->set_access_token(access);
    }
    return reply;
}

// Replaces this process with a new run of the same program file and the same arguments. On success
// execv does not return and no destructor runs, so the log lines at the end belong to a failure.
void MyAppController::restart_application()
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    // Holds bare pointers into `executable` and `arguments`. Both must stay alive and unchanged up
    // to execv, so the pointers are gathered only once `arguments` is complete: a later push_back
    // could move its strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    // Starts at 1, as the full file path has already taken the place of argument 0.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        argv.push_back(const_cast<char*>(arguments[i].c_str()));
    // execv reads the array up to a null pointer.
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    cprint("ERROR: could not restart aplication:");
    cprint("  " + std::string(std::strerror(errno)));
}

std::string MyAppController::access_token() const
{
    return m_model->access_token();
}
std::string MyAppController::refresh_token() const
{
    return m_model->refresh_token();
}

void MyAppController::change_user_logged_in_status(bool value)
{
    m_model->set_user_logged_in(value);
}

// The nested braces make a JSON object with the one pair "error" and its text. It is built
// locally, without asking the client.
MyAppController::Reply MyAppController::missing_parameters_reply()
{
    return Reply { { "error", "One or more parameters are missing" } };
}

MyAppController::Reply MyAppController::get_current_software_version()
{
    return m_model->client()->request_current_version();
}

MyAppController::Reply MyAppController::check_if_user_already_exists(const Arg& email, const Arg& username)
{
    // Only an absent value is turned away. An empty string counts as given and goes on to the
    // client.
    if (!email || !username)
        return missing_parameters_reply();
    return m_model->client()->check_if_user_exists(*email, *username);
}

MyAppController::Reply MyAppController::request_activation_code(const Arg& email)
{
    if (!email)
        return missing_parameters_reply();
    return m_model->client()->request_activation_code(*email);
}

MyAppController::Reply MyAppController::resend_code(const Arg& email)
{
    if (!email)
        return missing_parameters_reply();
    return m_model->client()->resend_activation_code(*email);
}

MyAppController::Reply MyAppController::register_user(
    const Arg& email, const Arg& username, const Arg& password, const Arg& code)
{
    if (!email || !username || !password || !code)
        return missing_parameters_reply();
    // The client is given the email third, while this method takes it first. All four are strings,
    // so a mixed-up order would compile unnoticed.
    return m_model->client()->register_user(*username, *password, *email, *code);
}

// Logs in with user name and password. Tokens are kept whenever the reply has a "token" object;
// the keep-logged-in flag, the user name and the login state change only when the reply reports
// success.
MyAppController::Reply MyAppController::login_user(
    const Arg& username, const Arg& password, bool keep_me_logged_in)
{
    if (!username || !password)
        return missing_parameters_reply();
    Reply reply = m_model->client()->login_user_with_userdata(*username, *password);
    oprint("[MyAppController] received response for login:", loggable(reply));
    if (reply.is_object() && reply.contains("token") && reply["token"].is_object()) {
        const auto& token = reply["token"];
        // An entry that is absent gives an empty string, which then replaces the former token in
        // the model and, for the refresh token, in the store.
        const std::string access = token.value("access-token", std::string());
        const std::string refresh = token.value("refresh-token", std::string());
        m_model->set_access_token(access);
        m_model->set_refresh_token(refresh);
        replace_stored_refresh_token(m_model->credential_store(), refresh);
    }
    if (reply_has_success(reply)) {
        set_keep_me_logged_in_flag(keep_me_logged_in);
        m_model->set_username(*username);
        // Comes last: slots of this signal find the user name and tokens already in the model.
        m_model->set_user_logged_in(true);
    }
    return reply;
}

// Logs in with an access token. The user name is taken from the reply, as the caller has none to
// give, and the tokens in the model stay untouched. On the job thread the login signal is queued,
// so the window reacts to it on its own thread.
MyAppController::Reply MyAppController::login_user_with_token(const Arg& access_token)
{
    if (!access_token)
        return missing_parameters_reply();
    Reply reply = m_model->client()->login_user_with_token(*access_token);
    if (reply_has_success(reply)) {
        if (reply.contains("username") && reply["username"].is_string())
            m_model->set_username(reply["username"].get<std::string>());
        m_model->set_user_logged_in(true);
    }
    return reply;
}

// This request and the three after it are passed straight on, with no check for absent values and
// no change to the model.
MyAppController::Reply MyAppController::fetch_feature_models(const std::string& username)
{
    return m_model->client()->fetch_feature_models(username);
}

MyAppController::Reply MyAppController::vote_for_feature(
    const std::string& username, const std::string& feature_name)
{
    return m_model->client()->vote_for_feature(username, feature_name);
}

MyAppController::Reply MyAppController::forgot_password(const std::string& email)
{
    return m_model->client()->forgot_password(email);
}

MyAppController::Reply MyAppController::change_password(
    const std::string& username, const std::string& password, const std::string& new_password)
{
    return m_model->client()->change_password(username, password, new_password);
}

} // namespace tv
