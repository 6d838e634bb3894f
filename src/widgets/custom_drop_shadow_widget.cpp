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
}

void CustomDropShadowWidget::set_corner_radius(qreal factor)
{
    m_corner_radius_factor = factor;
    update();
}

qreal CustomDropShadowWidget::corner_radius() const
{
    return m_width * m_corner_radius_factor;
}

void CustomDropShadowWidget::set_only_bottom_rounded(bool value)
{
    m_only_bottom_rounded = value;
}

void CustomDropShadowWidget::set_blur_radius(qreal value)
{
    m_blur_radius = value;
    update();
}

void CustomDropShadowWidget::set_offset(qreal x, qreal y)
{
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

void CustomDropShadowWidget::update_geometry()
{
    if (!is_geometry_update_needed(m_width, m_height) && m_pos_x == pos().x() && m_pos_y == pos().y())
        return;
    setGeometry(m_pos_x, m_pos_y, m_width, m_height);
    auto* shadow = new KeptDropShadowEffect();
    shadow->setColor(COLOR_UI_DROP_SHADOW);
    shadow->setOffset(x_offset(), y_offset());
    shadow->setBlurRadius(m_blur_radius);
    setGraphicsEffect(shadow);
    m_drop_shadow_effect = shadow;
    m_blur_effect = nullptr;
}

void CustomDropShadowWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, m_width, m_height), corner_radius(), corner_radius());
    if (m_only_bottom_rounded) {
        path.setFillRule(Qt::WindingFill);
        path.addRect(QRectF(0, 0, m_width, m_height / 4));
    }
    painter->fillPath(path, m_fill_color);
}

} // namespace tv
