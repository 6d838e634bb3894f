/*
 * Carries out the account operations as single requests that share one path for sending, logging
 * and error display. An operation lists its values and hands them to run_operation, which builds
 * the request, sends it and turns a missing connection into an error reply. Tokens are checked
 * locally on both sides of that path: a token passed in by the caller before it is sent, and
 * tokens in a login or renewal reply before the caller gets them. Failures come back as a reply
 * with an error entry, so callers examine the reply.
 */
#include "server/user_client.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "server/token_check.h"

namespace tv {

// `operation` only names the call for the message overlay; `type` and `values` make the request.
// `overlay_on_server_error` decides whether an error answered by the server is also shown to the
// user, while a missing connection is shown whatever the flag says. `success_line` may be null for
// no output.
ServerReply UserClient::run_operation(const std::string& operation, POST_TYPE type,
    const std::vector<nlohmann::ordered_json>& values, bool overlay_on_server_error, const char* success_line)
{
    const auto request = build_request(type, values);
    RequestResult result;
    // Without a request nothing is sent, and the untouched result goes through the same test below
    // as a failed connection.
    if (request)
        result = send_request(*request);
    if (!result.has_reply()) {
        log_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, ErrorProperties::CRITICAL,
            std::string("[SOLVER-CLIENT] Connection couldn't be established!: ")
                + server::ResponseError::NOT_CONNECTED);
        show_error_message(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, operation);
        return error_reply(server::ResponseError::NOT_CONNECTED);
    }
    // A reference into `result`, hence the explicit std::move at the returns: a reference to part
    // of a local is not moved by itself.
    ServerReply& reply = *result.reply;
    // The status alone does not decide: a reply with status 200 can still carry an error entry.
    if (result.response->status == 200 && !reply_has_error(reply)) {
        if (success_line != nullptr)
            oprint(success_line);
        return std::move(reply);
    }
    log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
        "[USER-CLIENT] error: " + reply_error_log_text(reply));
    // A reply that could not be read at all is shown by every operation: nothing else would tell.
    if (overlay_on_server_error || !result.reply_problem.empty())
        show_error_message(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, operation);
    return std::move(reply);
}

// Gives nullopt when the reply may be passed on, which includes a reply without a token entry,
// such as an error reply: its own error then reaches the caller unchanged. Once the entry exists,
// each of `names` must be there as a string and pass check_token.
std::optional<ServerReply> UserClient::refuse_received_tokens(
    const ServerReply& reply, std::initializer_list<const char*> names)
{
    const auto token = reply.is_object() ? reply.find(Request_KEYS::TOKEN) : reply.end();
    if (!reply.is_object() || token == reply.end())
        return std::nullopt;
    std::string failure;
    if (!token->is_object()) {
        failure = "the token entry is no object";
    } else {
        for (const char* name : names) {
            const auto value = token->find(name);
            if (value == token->end() || !value->is_string()) {
                failure = std::string("no ") + name;
                // The first bad token is enough to refuse the whole reply, so a good access token
                // is not handed on beside a bad refresh token.
                break;
            }
            const TokenCheckResult check = check_token(value->get<std::string>(), PUBLIC_RSA_TOKEN_KEY());
            if (check.status != TokenStatus::VALID) {
                failure = std::string(name) + ": "
                    + (check.failure_text.empty() ? std::string("check failed") : check.failure_text);
                break;
            }
        }
    }
    if (failure.empty())
        return std::nullopt;
    // Nothing of the token itself goes into the line; the failure texts never quote it.
    log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL,
        "[USER-CLIENT] The server's token failed the local check: " + failure);
    return error_reply(server::ResponseError::ACCESS_TOKEN_INVALID);
}

// Expired, malformed and missing tokens are ordinary outcomes and return their error without a log
// line or overlay here. Only a check that could not run leaves the switch, to be logged as fatal
// and shown to the user.
std::optional<ServerReply> UserClient::refuse_token(const std::string& token, const std::string& operation)
{
    const TokenCheckResult check = check_token(token, PUBLIC_RSA_TOKEN_KEY());
    switch (check.status) {
    case TokenStatus::VALID: return std::nullopt;
    case TokenStatus::MISSING: return error_reply(server::ResponseError::MISSING_PARAMETER);
    case TokenStatus::EXPIRED: return error_reply(server::ResponseError::ACCESS_TOKEN_EXPIRED);
    case TokenStatus::INVALID: return error_reply(server::ResponseError::ACCESS_TOKEN_INVALID);
    case TokenStatus::CHECK_FAILED: break;
    }
    log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL,
        "[USER-CLIENT] Access token corrupted!");
    show_error_message(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, operation);
    return error_reply(server::ResponseError::ACCESS_TOKEN_CORRUPTED);
}

ServerReply UserClient::request_current_version()
{
    return run_operation("request_current_version", POST_TYPE::VERSION_NUM, {}, false);
}

// The values travel as a plain list without names, so their order matters: the email comes first
// here, while register_user puts it third.
ServerReply UserClient::check_if_user_exists(const std::string& email, const std::string& username)
{
    return run_operation("check_if_user_exists", POST_TYPE::CHECK_USER_EXISTENCE, { email, username }, false);
}

ServerReply UserClient::request_activation_code(const std::string& email)
{
    return run_operation("request_activation_code", POST_TYPE::CREATE_ACTIVATION_CODE, { email }, true);
}

ServerReply UserClient::resend_activation_code(const std::string& email)
{
    return run_operation("resend_activation_code", POST_TYPE::RESEND_ACTIVATION_CODE, { email }, true);
}

ServerReply UserClient::register_user(const std::string& username, const std::string& password,
    const std::string& email, const std::string& code)
{
    return run_operation("register_user", POST_TYPE::REGISTER, { username, password, email, code }, false);
}

ServerReply UserClient::login_user_with_userdata(const std::string& username, const std::string& password)
{
    ServerReply reply = run_operation(
        "login_user_with_userdata", POST_TYPE::LOGIN_USERDATA, { username, password, APP_VERSION }, false);
    // Both tokens must pass before the caller sees either; a refused reply is replaced as a whole,
    // and its other entries are dropped with it.
    if (auto refused = refuse_received_tokens(reply, { "access-token", "refresh-token" }))
        return std::move(*refused);
    return reply;
}

ServerReply UserClient::login_user_with_token(const std::string& access_token)
{
    if (auto refused = refuse_token(access_token, "login_user_with_token"))
        return *refused;
    return run_operation(
        "login_user_with_token", POST_TYPE::LOGIN_TOKEN, { access_token, APP_VERSION }, false);
}

// An expired refresh token is refused here without a request. In the reply only the new access
// token is required, so a refresh token sent along with it would not be checked here.
ServerReply UserClient::get_new_access_token(const std::string& refresh_token)
{
    if (auto refused = refuse_token(refresh_token, "get_new_access_token"))
        return *refused;
    ServerReply reply
        = run_operation("get_new_access_token", POST_TYPE::GET_ACCESS_TOKEN, { refresh_token }, true);
    if (auto refused = refuse_received_tokens(reply, { "access-token" }))
        return std::move(*refused);
    return reply;
}

ServerReply UserClient::fetch_feature_models(const std::string& username)
{
    // The token comes from get_access_token instead of the caller, and its error is returned
    // before any request for the models goes out.
    const AccessTokenResult token = get_access_token();
    if (!token.ok())
        return error_reply(token.error);
    return run_operation("fetch_feature_models", POST_TYPE::GET_FEATURE_MODELS, { username, token.token },
        true, "Fetching feature models was: SUCCESSFUL");
}

// As in fetch_feature_models, the access token is obtained first and goes last in the values.
ServerReply UserClient::vote_for_feature(const std::string& username, const std::string& feature_name)
{
    const AccessTokenResult token = get_access_token();
    if (!token.ok())
        return error_reply(token.error);
    return run_operation("vote_for_feature", POST_TYPE::VOTE_FOR_FEATURE,
        { username, feature_name, token.token }, true, "Voting for feature was: SUCCESSFUL");
}

ServerReply UserClient::forgot_password(const std::string& email)
{
    return run_operation("forgot_password", POST_TYPE::PASSWORD_FORGOTTEN, { email }, false);
}

ServerReply UserClient::change_password(
    const std::string& username, const std::string& old_password, const std::string& new_password)
{
    return run_operation(
        "change_password", POST_TYPE::CHANGE_PASSWORD, { username, old_password, new_password }, false);
}

} // namespace tv
