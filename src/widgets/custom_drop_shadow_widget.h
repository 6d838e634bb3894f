#pragma once

#include "widgets/q_custom_graphics_widget.h"

namespace tv {

// A white rounded panel with a drop shadow. Sized by explicit values, or as the ground of its parent
// widget: then it covers the parent and follows its size.
class CustomDropShadowWidget : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit CustomDropShadowWidget(const QRectF& rect, QGraphicsItem* parent = nullptr);
    // The ground of parent: as large as the parent, from its top left corner.
    static CustomDropShadowWidget* ground_of(QGraphicsWidget* parent);

    void set_corner_radius(qreal factor);
    qreal corner_radius() const;
    void set_only_bottom_rounded(bool value);
    // Only the two left corners are rounded: the panel meets something on its right.
    void set_only_left_rounded(bool value);
    void set_blur_radius(qreal value);
    void set_offset(qreal x, qreal y);
    qreal x_offset() const;
    qreal y_offset() const;
    void set_pos(qreal x, qreal y);
    void set_width(qreal w);
    void set_height(qreal h);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // The panel places itself: at its stored rectangle, or over its whole parent.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QPointF> pos_from_parent() const override;
    // A new geometry gets a new shadow, whose offset follows the width.
    void place_children() override;

private:
    void make_shadow();

    qreal m_corner_radius_factor = 0.0;
    qreal m_blur_radius = 50.0;
    qreal m_x_offset_factor = 0.0;
    qreal m_y_offset_factor = 0.0;
    qreal m_pos_x = 0.0;
    qreal m_pos_y = 0.0;
    qreal m_width = 0.0;
    qreal m_height = 0.0;
    bool m_only_bottom_rounded = false;
    bool m_only_left_rounded = false;
    bool m_fills_parent = false;
};

} // namespace tv
