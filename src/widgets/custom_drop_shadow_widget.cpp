/*
 * Paints a filled rounded panel and gives it a shadow scaled to its width. The stored rectangle is
 * the source for painting; the setters for position, width and height change it and then ask for a
 * new layout. A panel made by ground_of() works the other way round: it takes its parent's size,
 * and place_children() copies the result back into the stored rectangle. Each run of
 * place_children() ends by building a new shadow.
 */
#include "widgets/custom_drop_shadow_widget.h"

#include "foundation/palette.h"
#include "widgets/kept_drop_shadow_effect.h"

#include <QPainter>
#include <QPainterPath>

namespace tv {

CustomDropShadowWidget::CustomDropShadowWidget(const QRectF& rect, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_pos_x(rect.x())
    , m_pos_y(rect.y())
    , m_width(rect.width())
    , m_height(rect.height())
{
    setObjectName(QStringLiteral("DropShadowWidget"));
    m_fill_color = COLOR_WHITE;
    set_when_unchanged(WhenUnchanged::STOP);
}

CustomDropShadowWidget* CustomDropShadowWidget::ground_of(QGraphicsWidget* parent)
{
    // The empty rectangle is a placeholder: paint() draws nothing until place_children() has
    // stored a real size.
    auto* ground = new CustomDropShadowWidget(QRectF(), parent);
    ground->m_fills_parent = true;
    return ground;
}

void CustomDropShadowWidget::set_corner_radius(qreal factor)
{
    m_corner_radius_factor = factor;
    update();
}

qreal CustomDropShadowWidget::corner_radius() const
{
    // The factor is a share of the width, not of the height: 0.1 on a panel 300 wide gives 30.
    return m_width * m_corner_radius_factor;
}

void CustomDropShadowWidget::set_only_bottom_rounded(bool value)
{
    m_only_bottom_rounded = value;
}

void CustomDropShadowWidget::set_only_left_rounded(bool value)
{
    m_only_left_rounded = value;
}

void CustomDropShadowWidget::set_blur_radius(qreal value)
{
    m_blur_radius = value;
    update();
}

void CustomDropShadowWidget::set_offset(qreal x, qreal y)
{
    // Shares of the width, not pixels: 0.01 on a panel 400 wide moves the shadow by 4. They are
    // read when make_shadow() next runs.
    m_x_offset_factor = x;
    m_y_offset_factor = y;
}

qreal CustomDropShadowWidget::x_offset() const
{
    return m_x_offset_factor * width();
}

qreal CustomDropShadowWidget::y_offset() const
{
    // Both offsets are measured on the width.
    return m_y_offset_factor * width();
}

void CustomDropShadowWidget::set_pos(qreal x, qreal y)
{
    m_pos_x = x;
    m_pos_y = y;
    update_geometry();
}

void CustomDropShadowWidget::set_width(qreal w)
{
    m_width = w;
    update_geometry();
}

void CustomDropShadowWidget::set_height(qreal h)
{
    m_height = h;
    update_geometry();
}

std::optional<QSizeF> CustomDropShadowWidget::size_from_parent() const
{
    if (!m_fills_parent)
        return QSizeF(m_width, m_height);
    if (!parentWidget())
        return std::nullopt;
    return parentWidget()->size();
}

std::optional<QPointF> CustomDropShadowWidget::pos_from_parent() const
{
    return m_fills_parent ? QPointF(0, 0) : QPointF(m_pos_x, m_pos_y);
}

void CustomDropShadowWidget::place_children()
{
    // paint() and corner_radius() read the stored members, so the size taken from the parent has
    // to be written back to them.
    if (m_fills_parent) {
        m_pos_x = 0;
        m_pos_y = 0;
        m_width = width();
        m_height = height();
    }
    make_shadow();
}

void CustomDropShadowWidget::make_shadow()
{
    // Made anew so that the offset follows the width.
    auto* shadow = new KeptDropShadowEffect();
    shadow->setColor(COLOR_UI_DROP_SHADOW);
    shadow->setOffset(x_offset(), y_offset());
    shadow->setBlurRadius(m_blur_radius);
    // The item owns its effect and holds just one: installing this one deletes the one before, so
    // neither pointer below may keep the old address.
    setGraphicsEffect(shadow);
    m_drop_shadow_effect = shadow;
    m_blur_effect = nullptr;
}

void CustomDropShadowWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, m_width, m_height), corner_radius(), corner_radius());
    // Square corners: a rectangle over them, both filled by the winding rule.
    if (m_only_bottom_rounded) {
        path.setFillRule(Qt::WindingFill);
        // Covers the top corners as long as the radius is at most a quarter of the height.
        path.addRect(QRectF(0, 0, m_width, m_height / 4));
    }
    if (m_only_left_rounded) {
        path.setFillRule(Qt::WindingFill);
        // Starts a tenth of the way in: from 30 to 300 on a width of 300. A corner factor above
        // 0.1 would let this rectangle stick out of the left curves.
        path.addRect(QRectF(m_width / 10, 0, m_width - m_width / 10, m_height));
    }
    painter->fillPath(path, m_fill_color);
    painter->restore();
}

} // namespace tv
