#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QSizeF>

#include "foundation/enums.h"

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
// when its list opens.
class ArrowNavigationButton : public QGraphicsObject {
    Q_OBJECT
public:
    ArrowNavigationButton(const QRectF& rect, const QString& icon_name = {}, QGraphicsItem* parent = nullptr,
        int padding_percentage = 80);

    bool is_activated() const { return m_activated; }
    void set_is_activated(bool value);
    bool is_idle() const { return m_idle; }
    void set_idle(bool value);
    void set_fill_color(const QColor& color);
    QColor fill_color() const { return m_fill_color; }
    // The box side.
    qreal width() const { return m_width; }
    qreal icon_width() const { return m_icon_width; }
    QRectF iconBoundingRect() const;
    void rotate_icon(qreal angle);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void update_geometry();

Q_SIGNALS:
    void state_changed_signal();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void set_icon_width(qreal value);

    int m_padding;
    qreal m_icon_width = 0;
    qreal m_width = 0;
    bool m_idle = true;
    bool m_activated = false;
    QColor m_fill_color;
    QSvgRenderer* m_idle_icon = nullptr;
    QSvgRenderer* m_activated_icon = nullptr;
};

} // namespace tv
