#pragma once

#include <optional>
#include <string>

namespace tv {

// The account e-mail rule: runs of word characters (letters and digits of any script, "_") joined by
// single "." or "-", an "@", a domain of the same form whose last part follows a "." and has two or
// three word characters. One pass over the text, whatever its length.
bool is_valid_email_address(const std::string& text);
// A missing value fails the rule.
inline bool is_valid_email_address(const std::optional<std::string>& text)
{
    return text && is_valid_email_address(*text);
}

} // namespace tv
