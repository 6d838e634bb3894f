/*
 * Paints a filled ground the size of its parent and hangs a drop shadow on it as a Qt graphics
 * effect. A new size, blur or offset leads to make_shadow, which builds a fresh effect from the
 * stored values. Corner radius and offset are stored as fractions of the width, while the blur
 * radius is passed on unscaled.
 */
#include "viewer/view/drop_shadow_widget.h"

#include "foundation/palette.h"
#include "widgets/kept_drop_shadow_effect.h"

#include <QPainter>
#include <QPainterPath>

namespace tv {

DropShadowWidget::DropShadowWidget(QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
{
    m_fill_color = COLOR_WHITE;
    follow_geometry_of(parentWidget(), this);
}

void DropShadowWidget::set_corner_radius(qreal factor)
{
    m_corner_radius_factor = factor;
    // The radius is worked out at paint time, so a repaint is enough and the shadow effect can
    // stay.
    update();
}

void DropShadowWidget::set_blur_radius(qreal value)
{
    m_blur_radius = value;
    make_shadow();
}

void DropShadowWidget::set_offset(qreal x, qreal y)
{
    m_x_offset_factor = x;
    m_y_offset_factor = y;
    make_shadow();
}

qreal DropShadowWidget::corner_radius() const
{
    return width() * m_corner_radius_factor;
}

qreal DropShadowWidget::blur_radius() const
{
    return m_blur_radius;
}

QPointF DropShadowWidget::offset() const
{
    // Both axes scale with the width, the vertical one too: a factor of 0.02 at a width of 300
    // gives 6 pixels.
    return QPointF(m_x_offset_factor * width(), m_y_offset_factor * width());
}

void DropShadowWidget::update_geometry()
{
    const auto* owner = parentWidget();
    if (!owner)
        return;
    const QSizeF size = owner->size();
    if (!is_geometry_update_needed(size.width(), size.height()))
        return;
    setGeometry(QRectF(QPointF(), size));
    make_shadow();
    Q_EMIT geometry_changed_signal();
}

void DropShadowWidget::make_shadow()
{
    // Made anew so the offset follows the width.
    auto* shadow = new KeptDropShadowEffect();
    shadow->setColor(COLOR_UI_DROP_SHADOW);
    shadow->setOffset(offset());
    shadow->setBlurRadius(m_blur_radius);
    // An item holds one effect, and Qt deletes the former one here. The member pointers must
    // therefore be set again right after, or they would point at a deleted effect.
    setGraphicsEffect(shadow);
    m_drop_shadow_effect = shadow;
    m_blur_effect = nullptr;
}

void DropShadowWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The two shapes overlap, and the default odd-even rule would leave a hole there. The
    // rectangle starts at a tenth of the width, so it squares the right corners; the left rounding
    // shows in full up to a corner factor of 0.1.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(0, 0, w, h), corner_radius(), corner_radius());
    path.addRect(QRectF(w / 10, 0, w - w / 10, h));
    painter->fillPath(path, m_fill_color);
    painter->restore();
}

} // namespace tv
