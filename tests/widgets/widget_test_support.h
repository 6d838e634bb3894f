#pragma once

// Shared set-up of the widget tests: the laid-out program folder as data folder and its fonts.
#include "foundation/constants.h"

#include <algorithm>
#include <cstdlib>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>

#include "widgets/q_custom_graphics_widget.h"

namespace tv::test {

inline void use_program_folder()
{
    init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
}

// A plain parent of a fixed size that announces its geometry like any laid-out element.
class SizedRoot : public QCustomGraphicsWidget {
public:
    explicit SizedRoot(QSizeF size = {}) { resize_to(size); }
    void resize_to(QSizeF size)
    {
        setGeometry(QRectF(pos(), size));
        update_geometry();
    }
    void update_geometry() override { Q_EMIT geometry_changed_signal(); }
};

// The largest difference of one channel, alpha included, between two pictures of the same size.
inline int largest_difference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    return largest;
}

} // namespace tv::test
