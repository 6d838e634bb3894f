#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace tv {

// The size of the pixels of a drawing of extent with margin free pixels around it for the outline and
// the edge's smoothing, and one more for a place within a device pixel.
inline QSize pixels_size(const QSizeF& extent, int margin)
{
    return { int(std::ceil(extent.width())) + 2 * margin + 1,
        int(std::ceil(extent.height())) + 2 * margin + 1 };
}

// Draws what draw paints from the origin into the top left size of image, moved by offset (a place
// within a device pixel) and margin, on transparent pixels. Drawn at -margin - offset, they give the
// drawing's own pixels.
template <typename Draw>
void draw_into(QImage& image, const QSize& size, int margin, const QPointF& offset, Draw draw)
{
    const std::size_t row_bytes = std::size_t(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y)
        std::memset(image.scanLine(y), 0, row_bytes);
    QPainter painter(&image);
    painter.translate(QPointF(margin, margin) + offset);
    draw(&painter);
}

// The pixels of a look: the top left rect of image.
struct FacePixels {
    const QImage& image;
    QRect rect;
};

// The pixels of the last few looks drawn more than once; the oldest goes first. A look compares with ==.
// A look seen for the first time (a face at a size an animation passes through) is drawn into one
// reused picture: a new one at each frame would cost its making and its painter's set-up, and keeping
// it would push out looks that come back.
template <typename Look> class KeptFaces {
public:
    explicit KeptFaces(std::size_t limit)
        : m_limit(limit)
    {
    }

    // The pixels of the look, of extent with margin around it at offset within a device pixel, drawn by
    // draw when none are kept. Valid until the next call.
    template <typename Draw>
    FacePixels pixels(const Look& look, const QSizeF& extent, int margin, const QPointF& offset, Draw draw)
    {
        for (const auto& face : m_faces)
            if (face.first == look)
                return { face.second, face.second.rect() };
        const QSize size = pixels_size(extent, margin);
        const auto seen = std::find(m_seen_once.begin(), m_seen_once.end(), look);
        if (seen == m_seen_once.end()) {
            if (m_seen_once.size() >= m_limit)
                m_seen_once.erase(m_seen_once.begin());
            m_seen_once.push_back(look);
            if (m_scratch.width() < size.width() || m_scratch.height() < size.height())
                m_scratch = QImage(std::max(m_scratch.width(), size.width()),
                    std::max(m_scratch.height(), size.height()), QImage::Format_ARGB32_Premultiplied);
            draw_into(m_scratch, size, margin, offset, draw);
            return { m_scratch, QRect(QPoint(), size) };
        }
        m_seen_once.erase(seen);
        if (m_faces.size() >= m_limit)
            m_faces.erase(m_faces.begin());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        draw_into(image, size, margin, offset, draw);
        m_faces.emplace_back(look, std::move(image));
        return { m_faces.back().second, m_faces.back().second.rect() };
    }

private:
    std::size_t m_limit;
    std::vector<std::pair<Look, QImage>> m_faces;
    std::vector<Look> m_seen_once;
    QImage m_scratch;
};

} // namespace tv
