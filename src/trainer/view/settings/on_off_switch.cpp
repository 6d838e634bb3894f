/*
 * Shows one of two images for an on/off state and reports presses. A left press runs manual_click,
 * which flips the state, asks for a repaint and then emits the index with the new state.
 * set_is_activated skips the signal, so a listener can set other switches without being called
 * back for each. The height comes from the parent, and the width follows from it.
 */
#include "trainer/view/settings/on_off_switch.h"

#include "viewer/view/table/card.h"
#include "widgets/svg_icons.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace tv {

OnOffSwitch::OnOffSwitch(qreal relative_height_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_off_image(load_svg(gfx_path(QStringLiteral("NavigationIcons/Used/off_switch.svg")), this))
    , m_on_image(load_svg(gfx_path(QStringLiteral("NavigationIcons/Used/on_switch.svg")), this))
{
    set_when_unchanged(WhenUnchanged::STOP);
    setAcceptedMouseButtons(Qt::LeftButton);
    update_geometry();
}

void OnOffSwitch::set_is_activated(bool value)
{
    m_activated = value;
    update();
}

void OnOffSwitch::manual_click()
{
    m_activated = !m_activated;
    update();
    // Last statement: a listener may rebuild the box that holds this switch.
    Q_EMIT state_changed_signal(m_index, m_activated);
}

// The off image sets the proportions for both states, so toggling leaves the size alone. If it
// measures 60 by 30, a height of 20 gives 20 * 60 / 30 = 40.
qreal OnOffSwitch::width_for(qreal height) const
{
    const QSize natural = m_off_image->defaultSize();
    // Without a readable image the switch keeps a square shape rather than vanishing.
    return natural.height() > 0 ? height * natural.width() / natural.height() : height;
}

std::optional<QSizeF> OnOffSwitch::size_from_parent() const
{
    const qreal h = parent_item_height(parentItem()) * m_relative_height_factor;
    return QSizeF(width_for(h), h);
}

QRectF OnOffSwitch::boundingRect() const
{
    return QRectF(0, 0, width(), width());
}

QPainterPath OnOffSwitch::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void OnOffSwitch::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (width() <= 0 || height() <= 0)
        return;
    // Both renderers exist from construction on, so a state change needs only a repaint.
    QSvgRenderer* image = m_activated ? m_on_image : m_off_image;
    if (image->isValid())
        image->render(painter, QRectF(0, 0, width(), height()));
}

void OnOffSwitch::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    manual_click();
}

} // namespace tv
