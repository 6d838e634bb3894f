/*
 * Writes doubles as text in two ways: decimal_text rounds to a fixed number of places, repr_double
 * keeps the shortest digits that read back unchanged. Both use a dot as the decimal separator
 * whatever the locale.
 */
#include "foundation/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tv {

QString decimal_text(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Checked on the rounded text: -0.04 at one place is "-0.0" and loses its sign, -0.06 is
    // "-0.1" and keeps it.
    if (text.startsWith(QLatin1Char('-'))
        && std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c == '0' || c == '.'; }))
        text.remove(0, 1);
    return text;
}

std::string repr_double(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Fixed form for ordinary magnitudes (as repr does between 1e-4 and 1e16), shortest digits either way.
    const double magnitude = std::fabs(value);
    // Zero is excluded, or it would fall below 1e-4 and be written with an exponent.
    const bool scientific = magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16);
    auto result = scientific
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (scientific) {
        // repr writes "1e-07": at least two exponent digits, no "+" on positive ones.
        const auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        char sign = '+';
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            sign = exponent[0];
            exponent.erase(0, 1);
        }
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        if (exponent.size() < 2)
            exponent.insert(0, "0");
        // 1e16 comes out as "1e+16".
        return mantissa + "e" + (sign == '-' ? "-" : "+") + exponent;
    }
    // Fixed form writes 100.0 as "100", which becomes "100.0".
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace tv
