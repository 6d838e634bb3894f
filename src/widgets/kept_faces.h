#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace tv {

// Pixels of a drawing that comes back unchanged at every repaint: what draw paints from the origin,
// moved by offset (a place within a device pixel), with margin free pixels around extent for the
// outline and the edge's smoothing. Drawn at -margin - offset, they give the drawing's own pixels.
template <typename Draw>
QImage draw_into_pixels(const QSizeF& extent, int margin, const QPointF& offset, Draw draw)
{
    QImage image(int(std::ceil(extent.width())) + 2 * margin + 1, int(std::ceil(extent.height())) + 2 * margin + 1,
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(QPointF(margin, margin) + offset);
    draw(&painter);
    painter.end();
    return image;
}

// The pixels of the last few looks drawn; the oldest goes first. A look compares with ==.
template <typename Look>
class KeptFaces {
public:
    explicit KeptFaces(std::size_t limit)
        : m_limit(limit)
    {
    }

    // The kept pixels of the look, made by make() when it has none.
    template <typename Make>
    const QImage& pixels(const Look& look, Make make)
    {
        for (const auto& face : m_faces)
            if (face.first == look)
                return face.second;
        if (m_faces.size() >= m_limit)
            m_faces.erase(m_faces.begin());
        m_faces.emplace_back(look, make());
        return m_faces.back().second;
    }

private:
    std::size_t m_limit;
    std::vector<std::pair<Look, QImage>> m_faces;
};

} // namespace tv
