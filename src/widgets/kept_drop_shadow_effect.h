#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPointF>

#include <vector>

namespace tv {

// A drop shadow that blurs once per look of its item. The stock effect blurs the item's pixels again at
// every paint, also when only a neighbour's repaint touches it; this one keeps the blurred, tinted
// shadows of the item's last few looks shown (a seat turns active and back at every step, its stack
// changes with the node), each for as long as the colour, the offset and the radius stay what they were.
class KeptDropShadowEffect : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    explicit KeptDropShadowEffect(QObject* parent = nullptr);

    // How many times a shadow was blurred: a kept shadow is not blurred again.
    int blur_count() const { return m_blur_count; }

protected:
    void draw(QPainter* painter) override;

private:
    struct KeptShadow {
        qint64 source_key = 0;
        QImage source;
        QImage shadow;
    };

    const QImage& shadow_for(const QPixmap& source);

    std::vector<KeptShadow> m_kept;
    QColor m_color;
    QPointF m_offset;
    qreal m_radius = -1;
    int m_blur_count = 0;
};

} // namespace tv
