#include "foundation/decimal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tv {

namespace {

constexpr std::uint64_t MAX_COEFFICIENT = 999'999'999'999'999'999ULL;
constexpr int MAX_DIGITS = 18;
constexpr int MAX_EXPONENT = 100'000;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int digit_count(std::uint64_t value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// Drops the last digit, rounding half to even.
std::uint64_t drop_digit(std::uint64_t value)
{
    const std::uint64_t quotient = value / 10;
    const std::uint64_t rest = value % 10;
    if (rest > 5 || (rest == 5 && (quotient & 1U)))
        return quotient + 1;
    return quotient;
}

Decimal::Wide power_of_ten(long long power)
{
    Decimal::Wide value = 1;
    for (long long i = 0; i < power; ++i)
        value *= 10;
    return value;
}

int wide_digit_count(Decimal::Wide value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// Drops the last `count` digits at once, rounding half to even (one rounding, never two).
Decimal::Wide drop_digits(Decimal::Wide value, long long count)
{
    if (count > 38)
        return 0; // every value here is below 10^38, less than half a unit of that place
    const Decimal::Wide unit = power_of_ten(count);
    const Decimal::Wide quotient = value / unit;
    const Decimal::Wide rest = value % unit;
    const Decimal::Wide half = unit / 2;
    if (rest > half || (rest == half && (quotient & 1U)))
        return quotient + 1;
    return quotient;
}

} // namespace

Decimal::Decimal(long long value)
{
    m_negative = value < 0;
    // Magnitude without overflow for the smallest value.
    m_coefficient
        = m_negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    while (m_coefficient > MAX_COEFFICIENT) {
        m_coefficient = drop_digit(m_coefficient);
        ++m_exponent;
    }
}

std::optional<Decimal> Decimal::from_string(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t coefficient = 0;
    int significant = 0;
    int exponent = 0;
    bool any_digit = false;
    bool after_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (after_point)
                return std::nullopt;
            after_point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any_digit = true;
        if (coefficient != 0 || c != '0') {
            if (++significant > 18)
                return std::nullopt;
        }
        coefficient = coefficient * 10 + static_cast<std::uint64_t>(c - '0');
        // Past this the value is out of range whatever exponent follows; the bound keeps the count
        // from overflowing on a very long text.
        if (after_point && --exponent < -3 * MAX_EXPONENT)
            return std::nullopt;
    }
    if (!any_digit)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return std::nullopt;
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i >= text.size())
            return std::nullopt;
        long long written = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            written = written * 10 + (c - '0');
            if (written > MAX_EXPONENT)
                return std::nullopt;
        }
        exponent += static_cast<int>(exponent_negative ? -written : written);
    }
    // Bound the exponent the value prints with, so that every value read prints a text that reads back.
    const long long adjusted
        = static_cast<long long>(exponent) + (coefficient == 0 ? 0 : digit_count(coefficient) - 1);
    if (adjusted > MAX_EXPONENT || adjusted < -MAX_EXPONENT || exponent < -MAX_EXPONENT - 18)
        return std::nullopt;
    return Decimal(negative, coefficient, exponent);
}

std::string Decimal::to_string() const
{
    if (m_nan)
        return "NaN";
    const std::string digits = std::to_string(m_coefficient);
    const int length = static_cast<int>(digits.size());
    const int left_digits = m_exponent + length;
    const int dot_place = (m_exponent <= 0 && left_digits > -6) ? left_digits : 1;

    std::string out = m_negative ? "-" : "";
    if (dot_place <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-dot_place), '0');
        out += digits;
    } else if (dot_place >= length) {
        out += digits;
        out.append(static_cast<std::size_t>(dot_place - length), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(dot_place));
        out += '.';
        out.append(digits, static_cast<std::size_t>(dot_place), std::string::npos);
    }
    if (left_digits != dot_place) {
        const int shown = left_digits - dot_place;
        out += 'E';
        out += shown < 0 ? '-' : '+';
        out += std::to_string(std::abs(shown));
    }
    return out;
}

double Decimal::to_double() const
{
    if (m_nan)
        return std::numeric_limits<double>::quiet_NaN();
    const std::string text
        = (m_negative ? "-" : "") + std::to_string(m_coefficient) + "e" + std::to_string(m_exponent);
    // strtod gives infinity above the double range and zero below it; the text has no decimal point,
    // so the locale does not matter.
    return std::strtod(text.c_str(), nullptr);
}

Decimal Decimal::operator-() const
{
    return Decimal(!m_negative && !m_nan, m_coefficient, m_exponent, m_nan);
}

Decimal Decimal::abs() const
{
    return Decimal(false, m_coefficient, m_exponent, m_nan);
}

Decimal Decimal::finish(bool negative, Wide coefficient, long long exponent)
{
    if (coefficient == 0) {
        // A zero stays exact whatever its exponent; only the exponent is brought into the printable range.
        exponent = std::clamp<long long>(exponent, -MAX_EXPONENT, MAX_EXPONENT);
        return Decimal(negative, 0, static_cast<int>(exponent));
    }
    const int digits = wide_digit_count(coefficient);
    long long target = exponent;
    if (exponent + digits - 1 < -MAX_EXPONENT)
        target = -MAX_EXPONENT; // below the smallest value that prints back: the nearer of zero and it
    else if (digits > MAX_DIGITS)
        target = exponent + digits - MAX_DIGITS;
    if (target > exponent) {
        coefficient = drop_digits(coefficient, target - exponent);
        exponent = target;
        if (coefficient > MAX_COEFFICIENT) { // rounded up to one digit more
            coefficient /= 10;
            ++exponent;
        }
    }
    const long long adjusted = exponent + (coefficient == 0 ? 0 : wide_digit_count(coefficient) - 1);
    if (adjusted > MAX_EXPONENT)
        return nan();
    return Decimal(negative, static_cast<std::uint64_t>(coefficient), static_cast<int>(exponent));
}

Decimal Decimal::add_signed(const Decimal& left, const Decimal& right)
{
    if (left.m_nan || right.m_nan)
        return nan();
    const long long low = std::min(left.m_exponent, right.m_exponent);
    if (left.m_coefficient == 0 && right.m_coefficient == 0)
        return Decimal(left.m_negative && right.m_negative, 0, static_cast<int>(low));
    if (left.m_coefficient == 0 || right.m_coefficient == 0) {
        // The other operand, moved down towards the finer exponent by at most 19 places (the rounding
        // then keeps as many of those zeros as fit).
        const Decimal& other = left.m_coefficient == 0 ? right : left;
        const long long exponent = std::max(low, static_cast<long long>(other.m_exponent) - MAX_DIGITS - 1);
        return finish(other.m_negative, Wide(other.m_coefficient) * power_of_ten(other.m_exponent - exponent),
            exponent);
    }
    const Decimal& high = left.m_exponent >= right.m_exponent ? left : right;
    const Decimal& fine = left.m_exponent >= right.m_exponent ? right : left;
    // An operand wholly below two digits past the precision of the other counts only as a nonzero
    // remainder: one unit at that place rounds the sum the same way and keeps the numbers in range.
    const int high_digits = digit_count(high.m_coefficient);
    const long long floor_exponent = high.m_exponent + std::min(-1, high_digits - MAX_DIGITS - 2);
    Wide fine_coefficient = fine.m_coefficient;
    long long exponent = fine.m_exponent;
    if (exponent + digit_count(fine.m_coefficient) - 1 < floor_exponent) {
        fine_coefficient = 1;
        exponent = floor_exponent;
    }
    // Both below 10^37 at the common exponent: the sum is exact before its one rounding.
    const Wide high_coefficient = Wide(high.m_coefficient) * power_of_ten(high.m_exponent - exponent);
    if (high.m_negative == fine.m_negative)
        return finish(high.m_negative, high_coefficient + fine_coefficient, exponent);
    if (high_coefficient == fine_coefficient)
        return Decimal(
            false, 0, static_cast<int>(std::clamp<long long>(exponent, -MAX_EXPONENT, MAX_EXPONENT)));
    if (high_coefficient > fine_coefficient)
        return finish(high.m_negative, high_coefficient - fine_coefficient, exponent);
    return finish(fine.m_negative, fine_coefficient - high_coefficient, exponent);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    return add_signed(*this, other);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return add_signed(*this, -other);
}

Decimal Decimal::operator/(long long divisor) const
{
    if (m_nan || divisor == 0)
        return nan();
    const bool negative = m_negative != (divisor < 0);
    // Magnitude without overflow for the smallest divisor.
    const std::uint64_t d
        = divisor < 0 ? static_cast<std::uint64_t>(-(divisor + 1)) + 1 : static_cast<std::uint64_t>(divisor);
    if (m_coefficient == 0)
        return finish(negative, 0, m_exponent);
    // Scaled so that the quotient has one or two digits more than the precision; the dividend stays
    // below 10^38, which fits.
    const int shift = digit_count(d) - digit_count(m_coefficient) + MAX_DIGITS + 1;
    const Wide scaled = Wide(m_coefficient) * power_of_ten(shift);
    Wide quotient = scaled / d;
    long long exponent = static_cast<long long>(m_exponent) - shift;
    if (scaled % d != 0) {
        // Inexact: a last digit other than 0 and 5 marks the remainder for the rounding.
        if (quotient % 5 == 0)
            ++quotient;
    } else {
        // Exact: as near the dividend's exponent as the digits allow ("20" / 10 is "2", "20.0" / 10 is
        // "2.0").
        while (exponent < m_exponent && quotient % 10 == 0) {
            quotient /= 10;
            ++exponent;
        }
    }
    return finish(negative, quotient, exponent);
}

int Decimal::compare(const Decimal& other) const
{
    if (!ordered(other))
        return -2;
    const bool a_zero = is_zero();
    const bool b_zero = other.is_zero();
    if (a_zero && b_zero)
        return 0;
    const int a_sign = a_zero ? 0 : (m_negative ? -1 : 1);
    const int b_sign = b_zero ? 0 : (other.m_negative ? -1 : 1);
    if (a_sign != b_sign)
        return a_sign < b_sign ? -1 : 1;
    // Same sign, both non-zero: compare magnitudes by their leading digit's place, then digits.
    const int a_digits = digit_count(m_coefficient);
    const int b_digits = digit_count(other.m_coefficient);
    const long long a_adjusted = static_cast<long long>(m_exponent) + a_digits;
    const long long b_adjusted = static_cast<long long>(other.m_exponent) + b_digits;
    int magnitude = 0;
    if (a_adjusted != b_adjusted) {
        magnitude = a_adjusted < b_adjusted ? -1 : 1;
    } else {
        std::uint64_t a = m_coefficient;
        std::uint64_t b = other.m_coefficient;
        for (int i = a_digits; i < b_digits; ++i)
            a *= 10;
        for (int i = b_digits; i < a_digits; ++i)
            b *= 10;
        magnitude = a == b ? 0 : (a < b ? -1 : 1);
    }
    return a_sign < 0 ? -magnitude : magnitude;
}

} // namespace tv
