#include "foundation/decimal.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tv {

namespace {

constexpr std::uint64_t MAX_COEFFICIENT = 999'999'999'999'999'999ULL; // 18 digits
constexpr int MAX_EXPONENT = 100'000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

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

} // namespace

Decimal::Decimal(long long value)
{
    m_negative = value < 0;
    // Magnitude without overflow for the smallest value.
    m_coefficient = m_negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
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
    const long long adjusted = static_cast<long long>(exponent) + (coefficient == 0 ? 0 : digit_count(coefficient) - 1);
    if (adjusted > MAX_EXPONENT || adjusted < -MAX_EXPONENT || exponent < -MAX_EXPONENT - 18)
        return std::nullopt;
    return Decimal(negative, coefficient, exponent);
}

std::string Decimal::to_string() const
{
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
    const std::string text = (m_negative ? "-" : "") + std::to_string(m_coefficient) + "e" + std::to_string(m_exponent);
    // strtod gives infinity above the double range and zero below it; the text has no decimal point,
    // so the locale does not matter.
    return std::strtod(text.c_str(), nullptr);
}

Decimal Decimal::operator-() const { return Decimal(!m_negative, m_coefficient, m_exponent); }

Decimal Decimal::abs() const { return Decimal(false, m_coefficient, m_exponent); }

Decimal Decimal::add_signed(const Decimal& left, const Decimal& right)
{
    Decimal a = left;
    Decimal b = right;
    if (a.m_exponent < b.m_exponent)
        std::swap(a, b);
    // a has the larger exponent: move it down as far as it fits, round b up to meet it.
    while (a.m_exponent > b.m_exponent && a.m_coefficient <= MAX_COEFFICIENT / 10) {
        a.m_coefficient *= 10;
        --a.m_exponent;
    }
    while (b.m_exponent < a.m_exponent) {
        b.m_coefficient = drop_digit(b.m_coefficient);
        ++b.m_exponent;
    }
    if (a.m_coefficient == 0)
        a.m_exponent = b.m_exponent;

    Decimal result;
    result.m_exponent = a.m_exponent;
    if (a.m_negative == b.m_negative) {
        result.m_coefficient = a.m_coefficient + b.m_coefficient;
        result.m_negative = a.m_negative;
    } else if (a.m_coefficient >= b.m_coefficient) {
        result.m_coefficient = a.m_coefficient - b.m_coefficient;
        result.m_negative = a.m_negative;
    } else {
        result.m_coefficient = b.m_coefficient - a.m_coefficient;
        result.m_negative = b.m_negative;
    }
    if (result.m_coefficient == 0)
        result.m_negative = left.m_negative && right.m_negative;
    while (result.m_coefficient > MAX_COEFFICIENT) {
        result.m_coefficient = drop_digit(result.m_coefficient);
        ++result.m_exponent;
    }
    return result;
}

Decimal Decimal::operator+(const Decimal& other) const { return add_signed(*this, other); }

Decimal Decimal::operator-(const Decimal& other) const { return add_signed(*this, -other); }

Decimal Decimal::operator/(long long divisor) const
{
    if (divisor == 0)
        return Decimal();
    const bool negative = m_negative != (divisor < 0);
    const std::uint64_t d = divisor < 0 ? static_cast<std::uint64_t>(-(divisor + 1)) + 1 : static_cast<std::uint64_t>(divisor);
    std::uint64_t c = m_coefficient;
    int exponent = m_exponent;
    // The smallest exponent shift that makes the quotient exact keeps it nearest to Python's ideal one.
    // c * 10 never overflows here, and the scaled quotient must keep to 18 digits.
    while (c % d != 0 && c <= UINT64_MAX / 10 && (c * 10) / d <= MAX_COEFFICIENT) {
        c *= 10;
        --exponent;
    }
    std::uint64_t quotient = c / d;
    const std::uint64_t rest = c % d;
    bool rounded_up = false;
    if (rest != 0) {
        const std::uint64_t twice = rest * 2;
        if (twice > d || (twice == d && (quotient & 1U))) {
            ++quotient;
            rounded_up = true;
        }
    }
    if (quotient > MAX_COEFFICIENT) {
        quotient = drop_digit(quotient);
        ++exponent;
    }
    const long long adjusted = static_cast<long long>(exponent) + (quotient == 0 ? 0 : digit_count(quotient) - 1);
    if (adjusted < -MAX_EXPONENT) {
        // Below the smallest value that prints back: the nearest one is zero or one unit of the last
        // place, so only the side of the half unit counts. The quotient's place (exponent <= limit - 1)
        // holds that half exactly, so the quotient is on the same side as the exact value unless it
        // was rounded onto it.
        const int shift = -MAX_EXPONENT - 1 - exponent;
        std::uint64_t half = 5;
        for (int i = 0; i < shift && half <= MAX_COEFFICIENT; ++i)
            half *= 10;
        bool up = quotient > half;
        if (quotient == half && rest != 0)
            up = !rounded_up;
        return Decimal(negative, up ? 1 : 0, -MAX_EXPONENT);
    }
    return Decimal(negative, quotient, exponent);
}

int Decimal::compare(const Decimal& other) const
{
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
