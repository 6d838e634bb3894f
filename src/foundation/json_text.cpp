/*
 * Converts small pieces of JSON text: a hex digit to its value, a code point to UTF-8 bytes,
 * number text to a double, and raw bytes to the length of the UTF-8 sequence they form. The
 * functions keep no state between calls apart from one cached locale, and report failure through
 * the result: -1, 0 or infinity.
 */
#include "foundation/json_text.h"

#include <cstdlib>
#include <limits>

#include <locale.h>

namespace tv::json_text {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        const char bytes[]
            = { static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)) };
        out.append(bytes, 2);
    } else if (code < 0x10000) {
        // U+20AC gives 0xE2 0x82 0xAC: the top four bits go into the lead byte, then six bits into
        // each following byte.
        const char bytes[] = { static_cast<char>(0xE0 | (code >> 12)),
            static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F)) };
        out.append(bytes, 3);
    } else {
        const char bytes[]
            = { static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F)) };
        out.append(bytes, 4);
    }
}

// Needs p < end, because the lead byte is read before any length check.
std::size_t utf8_sequence(const char* p, const char* end)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(p[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    // Only the second byte has a range that depends on the lead; later bytes always span 0x80 to
    // 0xBF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

double strtod_c(const char* first, const char* last)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c_locale)
        return std::numeric_limits<double>::infinity();
    // strtod_l needs a terminating zero, which the range itself need not have.
    const std::string token(first, last);
    return strtod_l(token.c_str(), nullptr, c_locale);
}

} // namespace tv::json_text
