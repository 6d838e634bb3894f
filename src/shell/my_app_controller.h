/*
 * Declares the controller through which screens and window reach the account client and the
 * overlays. Callers that know only AppController use the overrides; the account operations need
 * the concrete type. Both kinds work on the same model, so a token renewed through the interface
 * is the one a later access_token() gives. An Arg without a value stands for a parameter the
 * caller does not have.
 */
#pragma once

#include "foundation/app_controller.h"
#include "foundation/json.h"

#include <QObject>

#include <optional>
#include <string>

namespace tv {

class MyAppModel;

// The application controller: the overlays, token renewal, restart and reconnect, and the one caller
// of the account operations, keeping login state, user name, tokens and stored refresh token up to date.
class MyAppController : public QObject, public AppController {
    Q_OBJECT
public:
    using Reply = nlohmann::ordered_json;
    using Arg = std::optional<std::string>;

    // The model is not owned and not checked: it must be non-null and stay alive for as long as
    // the controller is used.
    explicit MyAppController(MyAppModel* model, QObject* parent = nullptr);

    MyAppModel* model() const { return m_model; }

    void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
        const ActionDict& s_action) override;
    void hide_error_message() override;
    void show_loading_indicator() override;
    void hide_loading_indicator() override;
    void reconnect_to_solver_and_server() override;
    Reply get_access_token(const std::string& refresh_token) override;
    void restart_application() override;
    std::string access_token() const override;
    std::string refresh_token() const override;

    void change_user_logged_in_status(bool value);

    Reply get_current_software_version();
    Reply check_if_user_already_exists(const Arg& email, const Arg& username);
    Reply request_activation_code(const Arg& email);
    Reply resend_code(const Arg& email);
    Reply register_user(const Arg& email, const Arg& username, const Arg& password, const Arg& code);
    // The keep_me_logged_in choice is written to the settings only after a successful login.
    Reply login_user(const Arg& username, const Arg& password, bool keep_me_logged_in = false);
    Reply login_user_with_token(const Arg& access_token);
    // Can tell an absent token from an empty one; the string overload above ends up here.
    Reply get_access_token(const Arg& refresh_token);
    Reply fetch_feature_models(const std::string& username);
    Reply vote_for_feature(const std::string& username, const std::string& feature_name);
    Reply forgot_password(const std::string& email);
    Reply change_password(
        const std::string& username, const std::string& password, const std::string& new_password);

    static Reply missing_parameters_reply();

private:
    MyAppModel* m_model;
};

} // namespace tv
