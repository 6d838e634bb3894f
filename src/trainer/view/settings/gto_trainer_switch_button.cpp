/*
 * Draws a row of equal segments and lets a press choose one of them. The active flags in
 * m_segments are the only record of the choice: get_selection, the title colours and the painted
 * highlight are all derived from them. A press is turned into an index, then into that segment's
 * title, and handed to activate_button, so clicks and calls from code take the same path and both
 * emit the signal.
 */
#include "trainer/view/settings/gto_trainer_switch_button.h"

#include "foundation/palette.h"
#include "viewer/view/table/card.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tv {

GTOTrainerSwitchButton::GTOTrainerSwitchButton(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
    , m_idle_color(COLOR_UI_GRAY_0)
{
    m_aspect_ration = ASPECT;
    setAcceptedMouseButtons(Qt::LeftButton);
}

void GTOTrainerSwitchButton::add_switch_button(const QString& title, bool active)
{
    auto* item = new QGraphicsTextItem(title, this);
    item->setAcceptedMouseButtons(Qt::NoButton);
    m_segments.push_back({ item, active });
    // One more segment narrows the others, so all titles are placed anew.
    place_children();
}

void GTOTrainerSwitchButton::set_idle_color(const QColor& color)
{
    m_idle_color = color;
    update();
}

void GTOTrainerSwitchButton::set_label_height_factor(qreal factor)
{
    m_label_height_factor = factor;
    place_children();
}

void GTOTrainerSwitchButton::activate_button(const QString& title)
{
    // Segments are matched by their text, so titles need to differ: two equal ones would become
    // active together.
    for (Segment& segment : m_segments)
        segment.active = segment.title->toPlainText() == title;
    place_children();
    // Emitted after the flags are set, so a listener calling get_selection already gets the new
    // choice.
    Q_EMIT selection_changed_signal(title);
}

std::optional<QString> GTOTrainerSwitchButton::get_selection() const
{
    for (const Segment& segment : m_segments)
        if (segment.active)
            return segment.title->toPlainText();
    return std::nullopt;
}

qreal GTOTrainerSwitchButton::segment_width() const
{
    // Without segments the full width stands in, which avoids dividing by zero.
    return m_segments.empty() ? width() : width() / qreal(m_segments.size());
}

QRectF GTOTrainerSwitchButton::segment_rect(int index) const
{
    const qreal w = segment_width();
    return QRectF(index * w, 0, w, height());
}

std::optional<QSizeF> GTOTrainerSwitchButton::size_from_parent() const
{
    const qreal w = parent_item_width(m_parent) * m_relative_width_factor;
    return QSizeF(w, w * m_aspect_ration);
}

void GTOTrainerSwitchButton::place_children()
{
    const qreal font_height = height() * m_label_height_factor;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const Segment& segment = m_segments[i];
        // The order matters: font first, then the fit to the width, then centring, because the
        // bounding rectangle read for centring depends on both.
        apply_font(segment.title, readable_pixel_size(font_height), QFont::DemiBold, {},
            segment.active ? COLOR_WHITE : COLOR_UI_GRAY_4);
        const QRectF area = segment_rect(int(i));
        // A little room either side, so neighbouring titles never touch.
        fit_label_to_width(segment.title, 0.92 * area.width());
        const QRectF text = segment.title->boundingRect();
        segment.title->setPos(area.center().x() - text.width() / 2, area.center().y() - text.height() / 2);
    }
    update();
}

void GTOTrainerSwitchButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_segments.empty()) {
        event->ignore();
        return;
    }
    event->accept();
    // With three segments on a width of 300, x = 250 gives index 2. A press right on the edge at x
    // = 300 would give 3 and is clamped to 2.
    const int index = std::clamp(int(event->pos().x() / segment_width()), 0, int(m_segments.size()) - 1);
    // Pressing the segment that is already active emits the signal again.
    activate_button(m_segments[std::size_t(index)].title->toPlainText());
}

void GTOTrainerSwitchButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    const qreal radius = w / 60;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    painter->setBrush(m_idle_color);
    painter->drawPath(outline);
    // The highlight is a plain rectangle; the clip rounds it where it meets the outer corners.
    painter->setClipPath(outline);
    painter->setBrush(COLOR_UI_BLUE_3);
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].active)
            painter->drawRect(segment_rect(int(i)));
}

} // namespace tv
