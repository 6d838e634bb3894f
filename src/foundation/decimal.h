#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Exact decimal number: a coefficient and a power of ten, with the results and texts of Python's
// decimal module for the operations the program needs ("20" / 10 is "2", "25" / 10 is "2.5",
// "20.0" / 10 is "2.0"). Up to 18 significant digits are kept exactly; beyond that a result is
// rounded half to even.
class Decimal {
public:
    Decimal() = default;
    Decimal(int value) : Decimal(static_cast<long long>(value)) {}
    Decimal(long long value);

    // Reads "12", "-2.50", ".5", "1E+3" (surrounding blanks allowed). No value for anything else,
    // "nan" and "inf" included, or for more than 18 significant digits.
    static std::optional<Decimal> from_string(std::string_view text);

    // The text Python prints: "2", "2.5", "2.0", "0.5", "1E+1", "1E-7".
    std::string to_string() const;
    double to_double() const;

    bool is_zero() const { return m_coefficient == 0; }
    bool is_negative() const { return m_negative && m_coefficient != 0; }
    std::uint64_t coefficient() const { return m_coefficient; }
    int exponent() const { return m_exponent; }

    Decimal operator-() const;
    Decimal abs() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    // Exact when the quotient has at most 18 significant digits (always for divisors of the
    // form 2^a 5^b, such as chips per big blind); otherwise rounded half to even. A quotient below
    // the smallest value that prints back ("1E-100000") becomes the nearer of zero and that value.
    Decimal operator/(long long divisor) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }

    // Numeric comparison: "2.0" equals "2".
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    bool operator!=(const Decimal& other) const { return compare(other) != 0; }
    bool operator<(const Decimal& other) const { return compare(other) < 0; }
    bool operator<=(const Decimal& other) const { return compare(other) <= 0; }
    bool operator>(const Decimal& other) const { return compare(other) > 0; }
    bool operator>=(const Decimal& other) const { return compare(other) >= 0; }

    // Same digits and exponent ("2.0" and "2" differ here).
    bool same_representation(const Decimal& other) const
    {
        return m_negative == other.m_negative && m_coefficient == other.m_coefficient
            && m_exponent == other.m_exponent;
    }

private:
    Decimal(bool negative, std::uint64_t coefficient, int exponent)
        : m_negative(negative), m_coefficient(coefficient), m_exponent(exponent)
    {
    }
    static Decimal add_signed(const Decimal& a, const Decimal& b);

    bool m_negative = false;
    std::uint64_t m_coefficient = 0;
    int m_exponent = 0;
};

} // namespace tv
