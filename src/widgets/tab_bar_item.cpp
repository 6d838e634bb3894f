/*
 * Draws a clickable bar entry with an icon, a text or both, and picks the picture by state. The
 * constructor loads the icons; the mouse handlers and set_selected change the highlighted and
 * selected flags and ask for a repaint, in which paintEvent draws whatever current_icon returns. A
 * click selects just this item, so its neighbours keep their state until update_status reaches
 * them. The plain setters store their value without repainting, so a change on a visible item
 * shows with the next update.
 */
#include "widgets/tab_bar_item.h"

#include "foundation/palette.h"
#include "widgets/q_custom_graphics_widget.h"
#include "widgets/svg_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace tv {

namespace {

// An empty name gives null, while a name whose file fails to load gives an invalid renderer;
// paintEvent has to check for both.
QSvgRenderer* navigation_icon(const QString& name, QObject* owner)
{
    if (name.isEmpty())
        return nullptr;
    return load_svg(gfx_path(QStringLiteral("NavigationIcons/Used/") + name + QStringLiteral(".svg")), owner);
}

// Height over width, so a 40 by 20 icon gives 0.5. An icon without a natural width counts as
// square, which avoids a division by zero.
qreal aspect_of(QSvgRenderer* icon)
{
    const QSize natural = icon->defaultSize();
    return natural.width() > 0 ? qreal(natural.height()) / natural.width() : 1.0;
}

} // namespace

TabBarItem::TabBarItem(qreal width_factor, qreal height_factor, TabBarItemId identifier,
    TabBarItemOrientation orientation, const TabBarItemIcons& icons, qreal icon_scale_factor, QWidget* parent)
    : QLabel(parent)
    , m_width_factor(width_factor)
    , m_height_factor(height_factor)
    , m_identifier(identifier)
    , m_orientation(orientation)
    , m_icon_scale_factor(icon_scale_factor)
    , m_background_color(COLOR_UI_TRANSPARENT)
{
    // The item owns its renderers. A state without an icon name stays null and draws no icon; it
    // does not fall back to the default one.
    m_default_icon = navigation_icon(icons.default_icon, this);
    m_highlighted_icon = navigation_icon(icons.highlighted, this);
    m_selected_icon = navigation_icon(icons.selected, this);
    follow_geometry_of(parent, this);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

void TabBarItem::set_selected(bool value)
{
    // An item that is not selectable ends up unselected even when true is passed.
    m_selected = value && m_selectable;
    m_highlighted = false;
    update();
}

void TabBarItem::update_status(TabBarItemId identifier)
{
    // Passing the same identifier to every item of a bar selects the matching one and deselects
    // the rest.
    set_selected(identifier == m_identifier);
}

void TabBarItem::set_user_interaction_allowed(bool value)
{
    m_interaction_allowed = value;
}

void TabBarItem::set_icon_scale_factor(qreal value)
{
    m_icon_scale_factor = value;
}

void TabBarItem::set_background_color(const QColor& color)
{
    m_background_color = color;
}

void TabBarItem::add_x_offset(qreal factor)
{
    // Replaces the earlier offset instead of adding to it. Vertical items count it in item widths,
    // the others in icon widths.
    m_x_offset_factor = factor;
}

void TabBarItem::set_description(const QString& text)
{
    m_description = text;
}

void TabBarItem::set_custom_margin(std::optional<qreal> margin)
{
    m_custom_margin = margin;
}

std::optional<qreal> TabBarItem::get_custom_margin() const
{
    return m_custom_margin;
}

void TabBarItem::set_is_selectable(bool value)
{
    // Leaves a present selection alone; the flag is read at the next click or set_selected.
    m_selectable = value;
}

bool TabBarItem::is_selectable() const
{
    return m_selectable;
}

void TabBarItem::set_multiline(bool value)
{
    m_multiline = value;
}

QSvgRenderer* TabBarItem::current_icon() const
{
    // Selection wins over hover.
    if (m_selected)
        return m_selected_icon;
    if (m_highlighted)
        return m_highlighted_icon;
    return m_default_icon;
}

std::optional<QSize> TabBarItem::size_from_parent() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return std::nullopt;
    const qreal pw = parent->width();
    const qreal ph = parent->height();
    qreal w = pw;
    qreal h = ph;
    // Both factors apply to the same side of the parent, which keeps the item's proportions when
    // only the other side changes. In a horizontal bar 50 high, factors 2 and 1 give 100 by 50.
    if (m_orientation == TabBarItemOrientation::HORIZONTAL) {
        w = ph * m_width_factor;
        h = ph * m_height_factor;
    } else if (m_orientation == TabBarItemOrientation::VERTICAL) {
        w = pw * m_width_factor;
        h = pw * m_height_factor;
    }
    return QSize(int(w), int(h));
}

void TabBarItem::place_children()
{
    // Replaces the whole style sheet, so the transparent background has to be repeated here.
    setStyleSheet(QStringLiteral("background: transparent; color: %1; font-size: %2px;")
                      .arg(COLOR_WHITE.name())
                      .arg(std::max(1, int(height() / 3.0))));
}

void TabBarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // QLabel's own painting is not called, so only what is drawn here appears.
    painter.fillRect(rect(), m_background_color);

    if (QSvgRenderer* icon = current_icon(); icon && icon->isValid()) {
        const qreal aspect = aspect_of(icon);
        QRectF target;
        if (m_orientation == TabBarItemOrientation::VERTICAL) {
            // The width leads here: an item 100 wide with scale 0.6 and aspect 0.5 gets an icon of
            // 60 by 30, starting at x 20.
            const qreal iw = w * m_icon_scale_factor;
            const qreal ih = iw * aspect;
            target = QRectF((1 - m_icon_scale_factor) * w / 2 + m_x_offset_factor * w, (h - ih) / 2, iw, ih);
            // The shift of 0.03 is half of the 0.06 that the scale factor adds; change both
            // together.
            if (m_highlighted && !m_selected) {
                // Grows around its centre.
                target = QRectF(target.x() - 0.03 * iw, target.y() - 0.03 * ih, iw * m_selected_scale_factor,
                    ih * m_selected_scale_factor);
            }
        } else {
            // Here the height leads and the width follows from the aspect.
            const qreal ih = h * m_icon_scale_factor;
            const qreal iw = aspect > 0 ? ih / aspect : ih;
            target = QRectF((w - iw) / 2 + m_x_offset_factor * iw, (1 - m_icon_scale_factor) * h / 2, iw, ih);
        }
        icon->render(&painter, target);
    }

    if (m_description) {
        QFont font(QStringLiteral("Montserrat"));
        font.setWeight(QFont::DemiBold);
        font.setPixelSize(std::max(1, int(m_multiline ? h / 4 : h / 2)));
        painter.setFont(font);
        painter.setPen(QPen(COLOR_WHITE, 1));
        const QFontMetrics metrics(font);
        const int size = font.pixelSize();
        if (m_multiline) {
            const QRect wrapped
                = metrics.boundingRect(QRect(0, 0, int(w), int(h)), Qt::TextWordWrap, *m_description);
            const qreal tw = wrapped.width();
            painter.drawText(
                QRectF((w - tw) / 2, 0, tw, 2.4 * size), Qt::TextWordWrap | Qt::AlignHCenter, *m_description);
        } else {
            const qreal tw = metrics.horizontalAdvance(*m_description);
            // The y value is the baseline: an item 60 high has a 30 pixel font and its baseline at
            // 36.
            painter.drawText(QPointF((w - tw) / 2, 1.2 * size), *m_description);
        }
    }
}

void TabBarItem::enterEvent(QEvent*)
{
    if (!m_interaction_allowed)
        return;
    m_highlighted = true;
    update();
}

void TabBarItem::leaveEvent(QEvent*)
{
    if (!m_interaction_allowed)
        return;
    m_highlighted = false;
    update();
}

void TabBarItem::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so a press on an item never starts a window drag.
    event->accept();
}

void TabBarItem::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Qt sends the release to the pressed widget even when the pointer has left it, so releasing
    // outside cancels the click.
    if (!m_interaction_allowed || !rect().contains(event->pos()))
        return;
    if (m_selectable)
        m_selected = true;
    m_highlighted = false;
    update();
    // Last statement: a listener may remove this item.
    Q_EMIT clicked();
}

} // namespace tv
