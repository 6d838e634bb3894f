#pragma once

// Byte-level pieces that both strict JSON readers share: the answer reader and the session file reader.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tv::json_text {

// The value of one hex digit, or -1.
int hex_digit(char c);

// Appends the code point as UTF-8 (the caller passes a scalar value, no surrogate).
void append_utf8(std::string& out, std::uint32_t code);

// Length of the well-formed UTF-8 sequence at p, not past end (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t utf8_sequence(const char* p, const char* end);

// The number text [first, last) read as strtod reads it in the C locale, whatever the process locale:
// a text's "." must not depend on it. For what from_chars calls out of range.
double strtod_c(const char* first, const char* last);

} // namespace tv::json_text
