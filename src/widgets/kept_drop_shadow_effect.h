#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPointF>

namespace tv {

// A drop shadow that blurs once per look of its item. The stock effect blurs the item's pixels again at
// every paint, also when only a neighbour's repaint touches it; this one keeps the blurred, tinted
// shadow while the item's pixels, the colour, the offset and the radius stay what they were.
class KeptDropShadowEffect : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    explicit KeptDropShadowEffect(QObject* parent = nullptr);

    // How many times a shadow was blurred: a kept shadow is not blurred again.
    int blur_count() const { return m_blur_count; }

protected:
    void draw(QPainter* painter) override;

private:
    const QImage& shadow_for(const QPixmap& source);

    QImage m_shadow;
    qint64 m_source_key = 0;
    QColor m_color;
    QPointF m_offset;
    qreal m_radius = -1;
    qreal m_pixel_ratio = 0;
    int m_blur_count = 0;
};

} // namespace tv
