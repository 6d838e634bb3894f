/*
 * Implements a list entry that places itself below its parent section, fades in and out,
 * highlights under the pointer and reports a click with its title and attached properties. Size
 * and position both come from rect_in_section, which styles the label first because the title's
 * width can decide the cell's. A fade in ends in activate_cell, which turns hovering on; a fade
 * out ends in reset_cell, which hides the cell. A new fade replaces the one still running.
 */
#include "viewer/view/navigation/navigation_cell.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "widgets/animation_constants.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace tv {

NavigationCell::NavigationCell(
    const QRectF& rect, const QString& title, int index, QGraphicsItem* parent_section)
    : QCustomGraphicsWidget(1.0, parent_section)
    , m_title(title)
    , m_index(index)
    , m_hover_fill_color(COLOR_UI_GRAY_1)
    , m_hover_text_color(COLOR_WHITE)
{
    m_fill_color = COLOR_WHITE;
    m_text_color = COLOR_UI_GRAY_2;
    // Lets queued connections carry the property list of selected_signal.
    qRegisterMetaType<NavigationProperties>();
    setGeometry(rect);
    m_label = new QGraphicsTextItem(this);
    // The label lies on top of the cell and would otherwise take presses and hover events meant
    // for it.
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    m_label->setAcceptHoverEvents(false);
    m_label->setPlainText(m_title);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // A list is closed until its section fades it in.
    setOpacity(0);
    setVisible(false);
    update_geometry();
}

void NavigationCell::set_separator_line(bool value)
{
    m_separator_line = value;
    update();
}

void NavigationCell::set_alignment(TextAlignment value)
{
    m_alignment = value;
    update_geometry();
}

// An existing key keeps its position and gets the new value, so keys stay unique.
void NavigationCell::set_property(const QString& key, const QString& value)
{
    for (auto& entry : m_properties) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_properties.append({ key, value });
}

QString NavigationCell::get_property(const QString& key) const
{
    for (const auto& entry : m_properties) {
        if (entry.first == key)
            return entry.second;
    }
    // An unknown key gives an empty string, the same as a key stored with an empty value.
    return {};
}

qreal NavigationCell::corner_radius() const
{
    return height() * m_corner_radius_factor;
}

void NavigationCell::set_fill_color(const QColor& color)
{
    m_fill_color = color;
    update();
}

void NavigationCell::apply_font()
{
    style_label(height());
}

// Takes the height as an argument because rect_in_section needs the font of the coming height
// while the cell still has its old one.
void NavigationCell::style_label(qreal cell_height) const
{
    set_label_text(m_label, m_title);
    // Each colour as far as it reads on the fill it stands on (white is 2.6:1 on the hover grey).
    const QColor color = m_focused ? text_color_on(m_hover_fill_color, m_hover_text_color)
                                   : text_color_on(m_fill_color, m_text_color);
    tv::apply_font(m_label, int(readable_pixel_size(cell_height / 2)), QFont::Normal, {}, color);
}

void NavigationCell::set_last_cell(bool value)
{
    m_last_cell = value;
    update();
}

void NavigationCell::set_entry_width_factor(qreal factor)
{
    m_entry_width_factor = factor;
    update_geometry();
}

// Without a factor this is the full width of the section.
qreal NavigationCell::get_entry_width() const
{
    return m_entry_width_factor.value_or(1.0) * navigation_parent_size(parentItem()).width();
}

void NavigationCell::set_is_focused(bool value)
{
    m_focused = value;
    apply_font();
}

// For a section 200 by 40, index 2 gives a height of 20 and a top of 40 + 2 * 20 = 80. With a
// factor of 0.5 and a title 120 wide the width is max(100, 120) = 120, so left is 40 when centred
// and 80 when aligned right.
QRectF NavigationCell::rect_in_section() const
{
    const QSizeF section = navigation_parent_size(parentItem());
    const qreal h = section.height() / 2;
    const qreal top = section.height() + h * m_index;
    style_label(h);
    const qreal title_width = m_label->boundingRect().width();
    const qreal w = m_entry_width_factor ? std::max(get_entry_width(), title_width) : section.width();
    qreal left = 0;
    if (m_alignment == TextAlignment::CENTER)
        left = (section.width() - w) / 2;
    else if (m_alignment == TextAlignment::RIGHT)
        left = section.width() - w;
    return QRectF(left, top, w, h);
}

std::optional<QSizeF> NavigationCell::size_from_parent() const
{
    return rect_in_section().size();
}

std::optional<QPointF> NavigationCell::pos_from_parent() const
{
    return rect_in_section().topLeft();
}

void NavigationCell::place_children()
{
    // The first cell's reach above it follows the last-cell flag as well as the size.
    prepareGeometryChange();
    const qreal w = width();
    const qreal h = height();
    const QRectF label = m_label->boundingRect();
    // A title wider than the cell gets a negative offset and overhangs equally on both sides.
    m_label->setPos((w - label.width()) / 2, (h - label.height()) / 2);
    update();
}

void NavigationCell::set_focus_look(bool value)
{
    set_is_focused(value);
    update();
    if (QGraphicsItem* section = parentItem())
        section->update();
}

// Takes over the animation and calls on_end once it has run to its end.
void NavigationCell::run_fade(QPropertyAnimation* fade, void (NavigationCell::*on_end)())
{
    // Stopping a fade midway does not emit finished, so its on_end is skipped: a fade out
    // interrupted by a fade in no longer hides the cell.
    if (m_fade) {
        m_fade->stop();
        m_fade->deleteLater();
    }
    m_fade = fade;
    // As a child of the cell the animation is destroyed with it.
    fade->setParent(this);
    connect(fade, &QAbstractAnimation::finished, this, [this, fade, on_end] {
        // Cleared before the animation is deleted, so that the next run_fade does not touch a dead
        // pointer.
        if (m_fade == fade)
            m_fade = nullptr;
        fade->deleteLater();
        (this->*on_end)();
    });
    fade->start();
}

void NavigationCell::start_fade_in_animation()
{
    // An invisible item would not show the fade, and reset_cell leaves the cell invisible.
    setVisible(true);
    // No highlight while the list is still appearing; activate_cell turns hovering on again.
    setAcceptHoverEvents(false);
    run_fade(fade_in_animation(this, "opacity"), &NavigationCell::activate_cell);
}

void NavigationCell::start_fade_out_animation()
{
    run_fade(fade_out_animation(this, "opacity"), &NavigationCell::reset_cell);
}

void NavigationCell::reset_cell()
{
    setVisible(false);
    // Drops the highlight so that the cell does not reopen with it.
    set_is_focused(false);
}

void NavigationCell::activate_cell()
{
    setAcceptHoverEvents(true);
    set_focus_look(false);
}

QRectF NavigationCell::boundingRect() const
{
    const qreal h = height();
    // The first cell reaches up to its section to close the gap.
    if (m_index == 0 && !m_last_cell)
        return QRectF(0, -h / 3, width(), h + h / 3);
    return QRectF(0, 0, width(), h);
}

void NavigationCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_focused ? m_hover_fill_color : m_fill_color);
    // Tested before the index, so a single entry that is both first and last is drawn as the last
    // one, without the reach above it.
    if (m_last_cell) {
        painter->drawRoundedRect(QRectF(0, 0, w, h), corner_radius(), corner_radius());
        // Squares off the upper half, leaving just the bottom corners rounded.
        painter->drawRect(QRectF(0, 0, w, h / 2));
    } else if (m_index == 0) {
        painter->drawRect(QRectF(0, -h / 3, w, h + h / 3));
        // Keeps the hover colour out of the strip above the cell: at a height of 30 the strip from
        // -10 to 0 is painted white again.
        if (m_focused) {
            painter->setBrush(COLOR_WHITE);
            painter->drawRect(QRectF(0, -h / 3, w, h / 3));
        }
    } else {
        painter->drawRect(QRectF(0, 0, w, h));
    }
    if (!m_last_cell) {
        const qreal line = h / 20;
        painter->setBrush(COLOR_UI_GRAY_0);
        painter->drawRect(QRectF(1, h - line, w - 1, line));
    }
    // Drawn last and thicker than the grey line, h / 12 against h / 20, so it covers that line
    // where both apply.
    if (m_separator_line) {
        const qreal line = h / 12;
        painter->setBrush(COLOR_UI_GRAY_3);
        painter->drawRect(QRectF(0, h - line, w, line));
    }
}

void NavigationCell::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    set_focus_look(true);
}

void NavigationCell::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    set_focus_look(false);
}

void NavigationCell::hoverMoveEvent(QGraphicsSceneHoverEvent*)
{
    // Brings the highlight back if it was cleared while the pointer stayed over the cell, as
    // activate_cell does.
    if (!m_focused)
        set_focus_look(true);
}

void NavigationCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the cell the mouse grabber, without which the release would not
    // arrive here.
    event->accept();
}

void NavigationCell::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // Dragging off the cell before letting go cancels the choice.
    if (!boundingRect().contains(event->pos()))
        return;
    // Last statement: the owner may remove this entry in answer.
    Q_EMIT selected_signal(m_title, m_properties);
}

} // namespace tv
