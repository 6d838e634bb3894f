#pragma once

#include "server/base_client.h"

#include <initializer_list>
#include <string>

namespace tv {

// The account operations. Each sends one request on the client's connection and returns the reply,
// or {"error": ...}; failures are logged and, for some operations, shown on the message overlay.
class UserClient : public BaseClient {
public:
    using BaseClient::BaseClient;

    ServerReply request_current_version();
    ServerReply check_if_user_exists(const std::string& email, const std::string& username);
    ServerReply request_activation_code(const std::string& email);
    ServerReply resend_activation_code(const std::string& email);
    ServerReply register_user(const std::string& username, const std::string& password,
        const std::string& email, const std::string& code);
    ServerReply login_user_with_userdata(const std::string& username, const std::string& password);
    ServerReply login_user_with_token(const std::string& access_token);
    ServerReply get_new_access_token(const std::string& refresh_token);
    ServerReply fetch_feature_models(const std::string& username);
    // "-1" as the feature name withdraws the user's vote.
    ServerReply vote_for_feature(const std::string& username, const std::string& feature_name);
    ServerReply forgot_password(const std::string& email);
    ServerReply change_password(
        const std::string& username, const std::string& old_password, const std::string& new_password);

private:
    ServerReply run_operation(const std::string& operation, POST_TYPE type,
        const std::vector<nlohmann::ordered_json>& values, bool overlay_on_server_error,
        const char* success_line = nullptr);
    // The local check before a token is sent; empty when the token may go out.
    std::optional<ServerReply> refuse_token(const std::string& token, const std::string& operation);
    // The same check for the tokens a reply carries under "token", before anyone stores or sends
    // them: {"error": "Token is invalid"} in place of the reply when one fails.
    static std::optional<ServerReply> refuse_received_tokens(
        const ServerReply& reply, std::initializer_list<const char*> names);
};

} // namespace tv
