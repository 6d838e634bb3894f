#pragma once

#include "foundation/json.h"

#include <optional>
#include <string>
#include <vector>

namespace tv {

// The dictionary every account and remote-solver operation returns: the server's reply object, or one
// the client built with the single key "error".
using ServerReply = nlohmann::ordered_json;

// Operation names sent under "request_type".
enum class POST_TYPE {
    VERSION_NUM,
    CHECK_USER_EXISTENCE,
    CREATE_ACTIVATION_CODE,
    RESEND_ACTIVATION_CODE,
    REGISTER,
    LOGIN_USERDATA,
    LOGIN_TOKEN,
    GET_ACCESS_TOKEN,
    PASSWORD_FORGOTTEN,
    CHANGE_PASSWORD,
    GET_FEATURE_MODELS,
    VOTE_FOR_FEATURE,
    START_SOLVER,
    EXIT,
    SET_THREADS,
    LOAD_TREE,
    SHOW_NODE,
    SHOW_CHILDREN,
    SOLVER_TIME,
    SHOW_EFFECTIVE_STACK,
    SHOW_RANGE,
    SHOW_EQUITY,
    SHOW_EV,
    SHOW_STRATEGY,
};

inline constexpr int POST_TYPE_COUNT = 24;

namespace Request_KEYS {
inline constexpr const char* REQUEST_TYPE = "request_type";
inline constexpr const char* USERNAME = "username";
inline constexpr const char* PW = "pw";
inline constexpr const char* NEW_PW = "new_pw";
inline constexpr const char* EMAIL = "email";
inline constexpr const char* CODE = "code";
inline constexpr const char* TOKEN = "token";
inline constexpr const char* SUCCESS = "success";
inline constexpr const char* ERROR = "error";
inline constexpr const char* NUM_THREADS = "num_threads";
inline constexpr const char* POSITION = "position";
inline constexpr const char* NODE = "node";
inline constexpr const char* TREE_PATH = "tree_path";
inline constexpr const char* RESPONSE = "response";
inline constexpr const char* SOFTWARE_VERSION = "software_version";
inline constexpr const char* FEATURE_MODELS = "feature_models";
inline constexpr const char* FEATURE_NAME = "feature_name";
} // namespace Request_KEYS

// Texts a client puts under "error" when the failure is its own.
namespace server::ResponseError {
inline constexpr const char* NOT_CONNECTED = "Connection couldn't be established";
inline constexpr const char* MISSING_PARAMETER = "One or more parameters are missing";
inline constexpr const char* ACCESS_TOKEN_EXPIRED = "Token has expired";
inline constexpr const char* ACCESS_TOKEN_INVALID = "Token is invalid";
inline constexpr const char* ACCESS_TOKEN_CORRUPTED = "Access token is corrupted";
} // namespace server::ResponseError

// One request object: "request_type" first, then the values under the operation's keys in order.
// Empty when the number of values does not match the operation's keys.
std::optional<nlohmann::ordered_json> build_request(
    POST_TYPE type, const std::vector<nlohmann::ordered_json>& values);

// The wire form of a JSON value: one line, ", " and ": " as separators, every character outside
// ASCII as a \u escape (surrogate pairs above U+FFFF). Invalid UTF-8 becomes U+FFFD.
std::string frame_json(const nlohmann::ordered_json& value);

// A reply that reports success: "success" present and true.
bool reply_has_success(const ServerReply& reply);
// A reply that carries an "error" entry.
bool reply_has_error(const ServerReply& reply);
// The "error" value as text for log lines (a text as is, an object framed), empty when absent.
std::string reply_error_text(const ServerReply& reply);
// The error text with secrets redacted, cut to its first 1,000 characters and its length for a
// log line: a hostile server cannot fill the log.
std::string reply_error_log_text(const ServerReply& reply);
// {"error": text}
ServerReply error_reply(const std::string& text);

} // namespace tv
