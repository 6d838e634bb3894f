// Decimal texts: what reads must print as text that reads back the same, divide into values that
// print and read back, and convert to the nearest double.
#include "fuzz_support.h"
#include "foundation/decimal.h"

#include <cmath>

namespace {

void check_prints_back(const tv::Decimal& value, const char* what)
{
    const auto again = tv::Decimal::from_string(value.to_string());
    tv::fuzz::check(again && again->same_representation(value), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);
    const auto value = tv::Decimal::from_string(text);
    if (!value)
        return 0;
    check_prints_back(*value, "printed value does not read back the same");

    const double expected = std::strtod(value->to_string().c_str(), nullptr);
    const double converted = value->to_double();
    if (std::isinf(expected))
        tv::fuzz::check(converted == expected, "value beyond the double range is not infinite");
    else if (expected != 0.0)
        tv::fuzz::check(std::fabs(converted - expected) <= std::fabs(expected) * 1e-12,
                        "double far from the value");

    // Dividing by ten only moves the point: never a digit lost.
    const tv::Decimal tenth = *value / 10;
    check_prints_back(tenth, "tenth does not read back the same");
    const auto moved = tv::Decimal::from_string(
        std::string(value->is_negative() ? "-" : "") + std::to_string(value->coefficient()) + "E"
        + std::to_string(static_cast<long long>(value->exponent()) - 1));
    if (moved)
        tv::fuzz::check(tenth == *moved, "division by ten lost a digit");

    for (const long long divisor : { 2LL, 3LL, 7LL, 100LL, -4LL })
        check_prints_back(*value / divisor, "quotient does not read back the same");

    // Sums are checked on amounts of any size chips can have; near the exponent limits a sum can leave
    // the range that prints back.
    if (value->exponent() < -1000 || value->exponent() > 1000)
        return 0;
    check_prints_back(*value + *value, "sum does not read back the same");
    tv::fuzz::check((*value - *value).is_zero(), "a value minus itself is not zero");
    return 0;
}
