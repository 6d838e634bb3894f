/*
 * Builds the request objects for the server, writes JSON values as ASCII text and reads the status
 * entries of replies. The shapes table gives the operation name and key order for each POST_TYPE,
 * and build_request pairs these with the caller's values. frame_json has append_value walk a value
 * and pass its strings and other scalars to the append helpers. The reply functions accept any
 * JSON value, not just objects, and the log text is the error text redacted and then cut.
 */
#include "server/server_protocol.h"

#include "foundation/redaction.h"
#include "foundation/text_format.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tv {

namespace {

// One row of the request table: the name sent as "request_type" and the keys, in the order the
// caller must supply their values.
struct RequestShape {
    POST_TYPE type;
    const char* request_type;
    std::vector<std::string> keys;
};

// Row order has to equal the enum order, because shape() finds a row by the enum's number. A new
// POST_TYPE needs its row at the same place and a higher POST_TYPE_COUNT.
const std::array<RequestShape, POST_TYPE_COUNT>& shapes()
{
    using namespace Request_KEYS;
    static const std::array<RequestShape, POST_TYPE_COUNT> table = { {
        { POST_TYPE::VERSION_NUM, "version_num", {} },
        { POST_TYPE::CHECK_USER_EXISTENCE, "check_user_existence", { EMAIL, USERNAME } },
        { POST_TYPE::CREATE_ACTIVATION_CODE, "create_activation_code", { EMAIL } },
        { POST_TYPE::RESEND_ACTIVATION_CODE, "resend_activation_code", { EMAIL } },
        { POST_TYPE::REGISTER, "register", { USERNAME, PW, EMAIL, CODE } },
        { POST_TYPE::LOGIN_USERDATA, "login_userdata", { USERNAME, PW, SOFTWARE_VERSION } },
        { POST_TYPE::LOGIN_TOKEN, "login_token", { TOKEN, SOFTWARE_VERSION } },
        { POST_TYPE::GET_ACCESS_TOKEN, "get_access_token", { TOKEN } },
        { POST_TYPE::PASSWORD_FORGOTTEN, "password_forgotten", { EMAIL } },
        { POST_TYPE::CHANGE_PASSWORD, "change_password", { USERNAME, PW, NEW_PW } },
        { POST_TYPE::GET_FEATURE_MODELS, "get_feature_models", { USERNAME, TOKEN } },
        { POST_TYPE::VOTE_FOR_FEATURE, "vote_for_feature", { USERNAME, FEATURE_NAME, TOKEN } },
        { POST_TYPE::START_SOLVER, "start_solver", { TOKEN } },
        { POST_TYPE::EXIT, "exit", { TOKEN } },
        { POST_TYPE::SET_THREADS, "set_threads", { NUM_THREADS, TOKEN } },
        { POST_TYPE::LOAD_TREE, "load_tree", { TREE_PATH, TOKEN } },
        { POST_TYPE::SHOW_NODE, "show_node", { NODE, TOKEN } },
        { POST_TYPE::SHOW_CHILDREN, "show_children", { NODE, TOKEN } },
        { POST_TYPE::SOLVER_TIME, "solver_time", { TOKEN } },
        { POST_TYPE::SHOW_EFFECTIVE_STACK, "effective_stack", { TOKEN } },
        { POST_TYPE::SHOW_RANGE, "show_range", { POSITION, NODE, TOKEN } },
        { POST_TYPE::SHOW_EQUITY, "show_equity", { POSITION, NODE, TOKEN } },
        { POST_TYPE::SHOW_EV, "show_ev", { POSITION, NODE, TOKEN } },
        { POST_TYPE::SHOW_STRATEGY, "show_strategy", { NODE, TOKEN } },
    } };
    return table;
}

const RequestShape& shape(POST_TYPE type)
{
    return shapes()[static_cast<std::size_t>(type)];
}

void append_escape(std::string& out, unsigned unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit & 0xFFFFu);
    out += buffer;
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i, or U+FFFD for a bad one.
unsigned next_code_point(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    std::size_t length = 0;
    unsigned point = 0;
    // Smallest code point that needs this length. It rejects overlong forms: E0 80 80 decodes to
    // 0, which is below 0x800.
    unsigned minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07u, minimum = 0x10000;
    } else {
        // A bad sequence costs one byte and decoding resumes at the next: E0 80 80 gives three
        // U+FFFD, and a valid character after a broken one is kept.
        ++i;
        return 0xFFFD;
    }
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned next = byte(i + k);
        if ((next & 0xC0u) != 0x80u) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        point = (point << 6) | (next & 0x3Fu);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return point;
}

// Each pass moves i forward by at least one byte, also for invalid UTF-8, so the loop ends.
void append_string(std::string& out, const std::string& text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20)
                    append_escape(out, c);
                else
                    out += static_cast<char>(c);
            }
            continue;
        }
        const unsigned point = next_code_point(text, i);
        if (point >= 0x10000) {
            // UTF-16 surrogate pair with ten bits in each half: U+1F600 leaves v = 0xF600, which
            // gives D83D and DE00.
            const unsigned v = point - 0x10000;
            append_escape(out, 0xD800 + (v >> 10));
            append_escape(out, 0xDC00 + (v & 0x3FFu));
        } else {
            append_escape(out, point);
        }
    }
    out += '"';
}

// Signed and unsigned integers are read apart because values above the int64 range fit only the
// unsigned type. The default case also covers null.
void append_scalar(std::string& out, const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string: append_string(out, value.get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float: {
        const double number = value.get<double>();
        // JSON has no text for these; null keeps the body parseable.
        out += std::isfinite(number) ? repr_double(number) : "null";
        break;
    }
    default: out += "null"; break;
    }
}

// Written with a stack of our own: the nesting of a value costs no call stack.
void append_value(std::string& out, const nlohmann::ordered_json& root)
{
    using json = nlohmann::ordered_json;
    // An open object or array and the index of its next child. The pointer stays valid because the
    // tree is not changed during the walk.
    struct Frame {
        const json* value;
        std::size_t next;
    };
    std::vector<Frame> open;
    const auto enter = [&](const json& value) {
        if (value.is_object()) {
            out += '{';
            open.push_back({ &value, 0 });
        } else if (value.is_array()) {
            out += '[';
            open.push_back({ &value, 0 });
        } else {
            append_scalar(out, value);
        }
    };
    enter(root);
    while (!open.empty()) {
        Frame& frame = open.back();
        const json& value = *frame.value;
        if (frame.next == value.size()) {
            out += value.is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (frame.next > 0)
            out += ", ";
        // Advanced before the child is entered, so the parent goes on with the following child
        // once the child's frame is popped.
        const std::size_t index = frame.next++;
        if (value.is_object()) {
            // The ordered object keeps its entries in a vector, so its base container gives access
            // by index in insertion order.
            const auto& items
                = static_cast<const json::object_t::Container&>(value.get_ref<const json::object_t&>());
            append_string(out, items[index].first);
            out += ": ";
            enter(items[index].second); // may reallocate open: frame is not used after this
        } else {
            enter(value.get_ref<const json::array_t&>()[index]);
        }
    }
}

} // namespace

// Values are matched to keys by position and only their number is checked: SET_THREADS takes the
// thread count, then the token, so a single value gives nullopt.
std::optional<nlohmann::ordered_json> build_request(
    POST_TYPE type, const std::vector<nlohmann::ordered_json>& values)
{
    const RequestShape& s = shape(type);
    if (values.size() != s.keys.size())
        return std::nullopt;
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request[Request_KEYS::REQUEST_TYPE] = s.request_type;
    for (std::size_t i = 0; i < values.size(); ++i)
        request[s.keys[i]] = values[i];
    return request;
}

std::string frame_json(const nlohmann::ordered_json& value)
{
    std::string out;
    append_value(out, value);
    return out;
}

// The text "true" or the number 1 does not count as success, and a reply that is no object gives
// false.
bool reply_has_success(const ServerReply& reply)
{
    if (!reply.is_object())
        return false;
    const auto it = reply.find(Request_KEYS::SUCCESS);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// The key alone decides: an "error" of null still counts.
bool reply_has_error(const ServerReply& reply)
{
    return reply.is_object() && reply.contains(Request_KEYS::ERROR);
}

std::string reply_error_text(const ServerReply& reply)
{
    if (!reply_has_error(reply))
        return {};
    const auto& value = reply.at(Request_KEYS::ERROR);
    if (value.is_string())
        return value.get<std::string>();
    return frame_json(value);
}

std::string reply_error_log_text(const ServerReply& reply)
{
    constexpr std::size_t SHOWN = 1000;
    // Redacts before cutting, since a secret split by the cut might no longer be recognised. The
    // length reported at the end is that of the redacted text, in bytes.
    std::string text = redact_secrets(reply_error_text(reply));
    if (text.size() <= SHOWN)
        return text;
    const std::size_t length = text.size();
    text.resize(SHOWN);
    // Never end inside a UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    // With the continuation bytes gone, a last byte with the high bit set is a lead byte without
    // its tail.
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
        text.pop_back();
    return text + "... (" + std::to_string(length) + " characters)";
}

ServerReply error_reply(const std::string& text)
{
    ServerReply reply = ServerReply::object();
    reply[Request_KEYS::ERROR] = text;
    return reply;
}

} // namespace tv
