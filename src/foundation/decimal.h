#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Exact decimal number: a coefficient and a power of ten, with the results and texts of Python's
// decimal module for the operations the program needs ("20" / 10 is "2", "25" / 10 is "2.5",
// "20.0" / 10 is "2.0"). Up to 18 significant digits are kept exactly; beyond that a result is
// correctly rounded half to even.
//
// An operation with no value that prints back (a result above "9.99999999999999999E+100000", a
// division by zero) gives "NaN" instead of a wrong number: is_nan() tells, every operation with a NaN
// gives NaN again, it equals nothing, orders with nothing, and from_string never reads it.
class Decimal {
public:
    __extension__ typedef unsigned __int128 Wide;

    Decimal() = default;
    Decimal(int value)
        : Decimal(static_cast<long long>(value))
    {
    }
    Decimal(long long value);

    // Reads "12", "-2.50", ".5", "1E+3" (surrounding blanks allowed). No value for anything else,
    // "nan" and "inf" included, or for more than 18 significant digits.
    static std::optional<Decimal> from_string(std::string_view text);

    static Decimal nan() { return Decimal(false, 0, 0, true); }

    // The text Python prints: "2", "2.5", "2.0", "0.5", "1E+1", "1E-7", "NaN".
    std::string to_string() const;
    double to_double() const;

    bool is_nan() const { return m_nan; }
    bool is_zero() const { return m_coefficient == 0 && !m_nan; }
    bool is_negative() const { return m_negative && m_coefficient != 0 && !m_nan; }
    std::uint64_t coefficient() const { return m_coefficient; }
    int exponent() const { return m_exponent; }

    Decimal operator-() const;
    Decimal abs() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    // Exact when the quotient has at most 18 significant digits (always for divisors of the
    // form 2^a 5^b, such as chips per big blind); otherwise correctly rounded half to even. A result
    // (of any operation) below the smallest value that prints back ("1E-100000") becomes the nearer of
    // zero and that value. Division by zero gives NaN.
    Decimal operator/(long long divisor) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }

    // Numeric comparison: "2.0" equals "2". A NaN is unordered: compare() has no answer for it and
    // says -2; each operator below is then false, but "!=".
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    bool operator!=(const Decimal& other) const { return !(*this == other); }
    bool operator<(const Decimal& other) const { return compare(other) == -1; }
    bool operator<=(const Decimal& other) const { return ordered(other) && compare(other) <= 0; }
    bool operator>(const Decimal& other) const { return compare(other) == 1; }
    bool operator>=(const Decimal& other) const { return ordered(other) && compare(other) >= 0; }

    // Same digits and exponent ("2.0" and "2" differ here).
    bool same_representation(const Decimal& other) const
    {
        return m_negative == other.m_negative && m_coefficient == other.m_coefficient
            && m_exponent == other.m_exponent && m_nan == other.m_nan;
    }

private:
    Decimal(bool negative, std::uint64_t coefficient, int exponent, bool nan = false)
        : m_negative(negative)
        , m_coefficient(coefficient)
        , m_exponent(exponent)
        , m_nan(nan)
    {
    }
    bool ordered(const Decimal& other) const { return !m_nan && !other.m_nan; }
    static Decimal add_signed(const Decimal& a, const Decimal& b);
    // Rounds an exact (or remainder-marked) result once to the precision and the printable range.
    static Decimal finish(bool negative, Wide coefficient, long long exponent);

    bool m_negative = false;
    std::uint64_t m_coefficient = 0;
    int m_exponent = 0;
    bool m_nan = false;
};

} // namespace tv
