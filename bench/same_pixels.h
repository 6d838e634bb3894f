#pragma once

// A floor is a floor only when it draws what its figure draws: the two pictures compared before either
// is timed.
#include "skip_repetition.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

// The largest difference of one colour channel between two pictures, and how many pixels differ.
inline std::pair<int, int> pixel_difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return { 256, a.width() * a.height() };
    int largest = 0;
    int pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x])
                continue;
            ++pixels;
            for (int shift : { 0, 8, 16, 24 })
                largest = std::max(
                    largest, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
        }
    }
    return { largest, pixels };
}

// Two blends against one (a picture laid on, then another, or both made into one first) round apart
// by a unit or two.
constexpr int SAME_PIXELS_TOLERANCE = 3;

// Before the loop: false, with the repetition skipped, when `floor` draws other pixels than `figure`; `note`
// tells the difference either way.
inline bool same_pixels(benchmark::State& state, const QImage& figure, const QImage& floor, std::string& note)
{
    const auto [largest, pixels] = pixel_difference(figure, floor);
    note = "max channel difference " + std::to_string(largest) + " on " + std::to_string(pixels) + " px";
    if (largest <= SAME_PIXELS_TOLERANCE)
        return true;
    skip_repetition(state, "the floor draws other pixels than its figure: " + note);
    return false;
}
