#include "foundation/redaction.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace tv {
namespace {

const char* const kSecretWords[] = { "password", "passwd", "token", "secret", "authorization", "jwt" };

const std::regex& signed_token_pattern()
{
    // header.payload.signature, the header being base64url JSON ("eyJ").
    static const std::regex pattern(R"(eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)");
    return pattern;
}

const std::regex& bearer_pattern()
{
    static const std::regex pattern(R"(Bearer\s+[^\s"',;]+)", std::regex::icase);
    return pattern;
}

const std::regex& quoted_value_pattern()
{
    // "some_password": "value" (JSON text, escaped quotes inside the value included)
    static const std::regex pattern(
        R"re(("[^"]*(password|passwd|token|secret|authorization|jwt)[^"]*"\s*:\s*)"(?:[^"\\]|\\.)*")re",
        std::regex::icase);
    return pattern;
}

const std::regex& plain_value_pattern()
{
    // password=value, refresh_token: value
    static const std::regex pattern(
        R"re(([A-Za-z0-9_.-]*(password|passwd|token|secret|authorization|jwt)[A-Za-z0-9_.-]*\s*[=:]\s*)([^\s"'&,;<]+))re",
        std::regex::icase);
    return pattern;
}

} // namespace

bool is_secret_key(const std::string& key)
{
    std::string lower = key;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : kSecretWords) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::string redact_secrets(const std::string& text)
{
    const std::string replacement = REDACTED_TEXT;
    std::string out = std::regex_replace(text, signed_token_pattern(), replacement);
    out = std::regex_replace(out, bearer_pattern(), replacement);
    out = std::regex_replace(out, quoted_value_pattern(), "$1\"" + replacement + "\"");
    out = std::regex_replace(out, plain_value_pattern(), "$1" + replacement);
    return out;
}

nlohmann::ordered_json redact_secrets(const nlohmann::ordered_json& document)
{
    if (document.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = document.begin(); it != document.end(); ++it) {
            if (is_secret_key(it.key()) && !it.value().is_null())
                out[it.key()] = REDACTED_TEXT;
            else
                out[it.key()] = redact_secrets(it.value());
        }
        return out;
    }
    if (document.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& item : document)
            out.push_back(redact_secrets(item));
        return out;
    }
    if (document.is_string())
        return redact_secrets(document.get<std::string>());
    return document;
}

} // namespace tv
