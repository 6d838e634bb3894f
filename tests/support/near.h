#pragma once

// Comparisons that allow for rounding: antialiasing and blending move a drawn pixel's channels by a
// few levels (each test says how many it allows), and computed frequencies differ in the last digits.
#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tv::test {

inline bool near(QColor drawn, QColor wanted, int tolerance)
{
    return std::abs(drawn.red() - wanted.red()) <= tolerance
        && std::abs(drawn.green() - wanted.green()) <= tolerance
        && std::abs(drawn.blue() - wanted.blue()) <= tolerance;
}

inline bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

} // namespace tv::test
