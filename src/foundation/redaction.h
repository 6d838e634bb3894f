#pragma once

#include "foundation/json.h"

#include <string>

namespace tv {

inline constexpr const char* REDACTED_TEXT = "<redacted>";

// True for key names that carry a password, a token or another secret (case ignored).
bool is_secret_key(const std::string& key);

// A copy of the text fit for a log or console line: values of secret keys ("password": "...",
// token=..., refresh_token: ...), bearer credentials and anything shaped like a signed token are
// replaced by REDACTED_TEXT.
std::string redact_secrets(const std::string& text);

// A copy of the document with the values of secret keys replaced, at any depth, and every string
// value passed through the text form.
nlohmann::ordered_json redact_secrets(const nlohmann::ordered_json& document);

} // namespace tv
