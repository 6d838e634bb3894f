#pragma once

#include <QColor>
#include <QSizeF>

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

class QGraphicsTextItem;
class QPainter;
class QSvgRenderer;

namespace tv {

// Size of a parent item as the navigation controls lay out against it.
QSizeF navigation_parent_size(const QGraphicsItem* parent);

// Places a section's round button (circle of circle_width centred in a square box of box_width) and its
// label on one line of a section of size w x h, with the label offset by circle and gap from the circle.
void place_navigation_button_and_label(TextAlignment alignment, qreal w, qreal h, qreal margin,
    qreal circle_width, qreal box_width, QGraphicsItem* button, QGraphicsTextItem* label);

// The white-edged rounded bar a navigation container draws behind its controls.
void paint_navigation_bar(QPainter* painter, const QSizeF& size, const QColor& fill);

// The round arrow of a drop-down section: a circle inside a larger square box that turns a quarter
// when its list opens. The box is a square whose side follows the parent's height.
class ArrowNavigationButton : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    ArrowNavigationButton(const QRectF& rect, const QString& icon_name = {}, QGraphicsItem* parent = nullptr,
        int padding_percentage = 80);

    bool is_activated() const { return m_activated; }
    void set_is_activated(bool value);
    bool is_idle() const { return m_idle; }
    void set_idle(bool value);
    // Repaints; no colour signal.
    void set_fill_color(const QColor& color) override;
    qreal icon_width() const { return m_icon_width; }
    QRectF iconBoundingRect() const;
    void rotate_icon(qreal angle);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void state_changed_signal();

protected:
    // The box around a circle of a quarter of the parent's height.
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    qreal icon_width_from_parent() const { return navigation_parent_size(parentItem()).height() / 4; }
    qreal box_side(qreal icon_width) const { return icon_width / (100 - m_padding) * 100; }
    void set_icon_width(qreal value);

    int m_padding;
    qreal m_icon_width = 0;
    bool m_idle = true;
    bool m_activated = false;
    QSvgRenderer* m_idle_icon = nullptr;
    QSvgRenderer* m_activated_icon = nullptr;
};

} // namespace tv
