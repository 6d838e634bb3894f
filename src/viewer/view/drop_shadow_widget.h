#pragma once

#include "widgets/q_custom_graphics_widget.h"

namespace tv {

// The white ground of the hand-type card with its shadow: as large as its parent, left corners
// rounded and right corners square where the card meets the grid.
class DropShadowWidget : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit DropShadowWidget(QGraphicsItem* parent = nullptr);

    // Fractions of the width.
    void set_corner_radius(qreal factor);
    void set_blur_radius(qreal value);
    void set_offset(qreal x, qreal y);
    qreal corner_radius() const;
    qreal blur_radius() const;
    QPointF offset() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void update_geometry() override;

private:
    void make_shadow();

    qreal m_corner_radius_factor = 0.0;
    qreal m_blur_radius = 50.0;
    qreal m_x_offset_factor = 0.0;
    qreal m_y_offset_factor = 0.0;
};

} // namespace tv
