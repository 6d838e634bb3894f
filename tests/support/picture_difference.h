#pragma once

// How far apart two pictures are, for pictures drawn on another machine: the raster engine picks code
// paths by CPU, and antialiased edges may then differ by a level or two in a few pixels.
#include <algorithm>
#include <cstdlib>

#include <QImage>

namespace tv::test {

struct PictureDifference {
    int largest = 0; // the largest difference of one channel, alpha included, in levels of 255
    int differing = 0; // pixels that differ at all
    int pixels = 0;
    // Within what a change of CPU path gives, and far from what a change of the drawing gives.
    bool within_cpu_noise() const { return largest <= 2 && differing * 100 <= pixels; }
};

inline PictureDifference picture_difference(const QImage& a, const QImage& b)
{
    PictureDifference result;
    if (a.size() != b.size()) {
        result.largest = 255;
        result.differing = result.pixels = std::max(1, a.width() * a.height());
        return result;
    }
    const QImage p = a.convertToFormat(QImage::Format_ARGB32);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32);
    result.pixels = p.width() * p.height();
    for (int y = 0; y < p.height(); ++y) {
        const auto* row_p = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* row_q = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            if (row_p[x] == row_q[x])
                continue;
            ++result.differing;
            result.largest = std::max({ result.largest, std::abs(qRed(row_p[x]) - qRed(row_q[x])),
                std::abs(qGreen(row_p[x]) - qGreen(row_q[x])), std::abs(qBlue(row_p[x]) - qBlue(row_q[x])),
                std::abs(qAlpha(row_p[x]) - qAlpha(row_q[x])) });
        }
    }
    return result;
}

} // namespace tv::test
