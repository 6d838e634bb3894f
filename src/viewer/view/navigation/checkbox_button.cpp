/*
 * Paints and toggles a round check mark centred in a square box that is larger than the circle, so
 * the box's whole area takes the click. The state is kept inverted as idle, and
 * state_changed_signal carries that inverted value. Both the circle's diameter and the box derive
 * from the parent's height.
 */
#include "viewer/view/navigation/checkbox_button.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace tv {

CheckboxButton::CheckboxButton(qreal relative_height_factor, QGraphicsItem* parent, int padding_percentage)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_padding(padding_percentage < 0 || padding_percentage > 99 ? 0 : padding_percentage)
{
    set_when_unchanged(WhenUnchanged::PLACE);
    m_fill_color = COLOR_UI_BLUE_3;
    setAcceptedMouseButtons(Qt::LeftButton);
    update_geometry();
}

// The signal goes out even when the state stays the same, so a listener may be told the same value
// twice.
void CheckboxButton::set_activated(bool checked)
{
    m_idle = !checked;
    update();
    if (QGraphicsItem* parent_item = parentItem())
        parent_item->update();
    Q_EMIT state_changed_signal(m_idle);
}

void CheckboxButton::set_idle(bool value)
{
    m_idle = value;
    Q_EMIT state_changed_signal(m_idle);
}

void CheckboxButton::set_fill_color(const QColor& color)
{
    m_fill_color = color;
    update();
}

QRectF CheckboxButton::iconBoundingRect() const
{
    const qreal offset = (width() - m_icon_width) / 2;
    return QRectF(offset, offset, m_icon_width, m_icon_width);
}

void CheckboxButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF circle = iconBoundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_fill_color, m_icon_width / 12));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(circle);
    if (!m_idle) {
        const qreal dot = m_icon_width * 3 / 5;
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
        painter->drawEllipse(QRectF(circle.center().x() - dot / 2, circle.center().y() - dot / 2, dot, dot));
    }
}

std::optional<QSizeF> CheckboxButton::size_from_parent() const
{
    const qreal icon_width = navigation_parent_size(parentItem()).height() * m_relative_height_factor;
    // With an icon 20 wide and a padding of 80 the box is 20 / 20 * 100 = 100, and
    // iconBoundingRect then insets the circle by 40 on each side.
    const qreal box = icon_width / (100 - m_padding) * 100;
    return QSizeF(box, box);
}

void CheckboxButton::place_children()
{
    m_icon_width = navigation_parent_size(parentItem()).height() * m_relative_height_factor;
    update();
}

void CheckboxButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // Passing idle as the new checked state flips it: an idle box becomes checked, a checked one
    // idle.
    set_activated(m_idle);
}

} // namespace tv
