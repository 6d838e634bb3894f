// Decimal texts: what reads must print as text that reads back the same, divide into values that
// print and read back, and convert to the nearest double. An input "a|b" also adds and subtracts the
// two values; any other input is added to itself.
#include "foundation/decimal.h"
#include "fuzz_support.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

void check_prints_back(const tv::Decimal& value, const char* what)
{
    const auto again = tv::Decimal::from_string(value.to_string());
    tv::fuzz::check(again && again->same_representation(value), what);
}

long long leading_place(const tv::Decimal& value)
{
    return value.exponent() + static_cast<long long>(std::to_string(value.coefficient()).size()) - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = tv::fuzz::as_text(data, size);
    const std::size_t bar = input.find('|');
    const auto text = input.substr(0, bar);
    const auto value = tv::Decimal::from_string(text);
    if (!value)
        return 0;
    std::optional<tv::Decimal> second = value;
    if (bar != std::string_view::npos)
        second = tv::Decimal::from_string(input.substr(bar + 1));
    check_prints_back(*value, "printed value does not read back the same");

    const double expected = std::strtod(value->to_string().c_str(), nullptr);
    const double converted = value->to_double();
    if (std::isinf(expected))
        tv::fuzz::check(converted == expected, "value beyond the double range is not infinite");
    else if (expected != 0.0)
        tv::fuzz::check(
            std::fabs(converted - expected) <= std::fabs(expected) * 1e-12, "double far from the value");

    // Dividing by ten only moves the point: never a digit lost.
    const tv::Decimal tenth = *value / 10;
    check_prints_back(tenth, "tenth does not read back the same");
    const auto moved = tv::Decimal::from_string(std::string(value->is_negative() ? "-" : "")
        + std::to_string(value->coefficient()) + "E"
        + std::to_string(static_cast<long long>(value->exponent()) - 1));
    if (moved)
        tv::fuzz::check(tenth == *moved, "division by ten lost a digit");

    for (const long long divisor : { 2LL, 3LL, 7LL, 100LL, -4LL, LLONG_MAX, LLONG_MIN }) {
        const tv::Decimal quotient = *value / divisor;
        check_prints_back(quotient, "quotient does not read back the same");
        // 2^63 - 1 divides no coefficient of 18 digits: every quotient away from the smallest values
        // is rounded and so has all 18 digits.
        if (divisor == LLONG_MAX && !value->is_zero() && quotient.exponent() > -99'000)
            tv::fuzz::check(quotient.coefficient() >= 100'000'000'000'000'000ULL,
                "quotient by a large divisor lost digits");
    }
    tv::fuzz::check((*value / 0).is_nan(), "division by zero gave a number");

    // Sums and differences read back, or are refused only above the largest value.
    tv::fuzz::check((*value - *value).is_zero(), "a value minus itself is not zero");
    if (!second)
        return 0;
    for (const tv::Decimal& result : { *value + *second, *value - *second }) {
        if (result.is_nan()) {
            // Beyond the largest value only when one operand is at least half of it.
            tv::fuzz::check(std::max(leading_place(*value), leading_place(*second)) == 100'000,
                "sum refused though in range");
            continue;
        }
        check_prints_back(result, "sum does not read back the same");
    }
    return 0;
}
