/*
 * Draws a timeline step as a filled circle and hangs its title or card below, outside the circle's
 * own square. The state decides colours and size, so a change of state takes the colours first and
 * then runs a geometry pass, which places title and card again. A press on the circle and a click
 * on the card leave through the same signal, so listeners need not know which was hit.
 */
#include "viewer/view/navigation/timeline_entry.h"

#include "foundation/palette.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

namespace {

constexpr qreal ACTIVE_SIZE_FACTOR = 1.2;
// Card multiplies its parent's height by this: an entry 20 high gets a card 36 high.
constexpr qreal CARD_HEIGHT = 1.8;
constexpr qreal TITLE_SIZE = 0.8;

} // namespace

TimelineEntry::TimelineEntry(
    const QString& title, qreal relative_height, QGraphicsItem* parent, CircleState state)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_title(title)
    , m_state(state)
{
    setObjectName(QStringLiteral("TimelineEntry"));
    m_aspect_ration = 1.0;
    // The colours come before update_geometry, because placing the title hands m_text_color to the
    // label.
    take_state_colors();
    setAcceptedMouseButtons(Qt::LeftButton);
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    update_geometry();
}

void TimelineEntry::take_state_colors()
{
    switch (m_state) {
    case CircleState::PREVIOUS:
        m_fill_color = COLOR_UI_GRAY_1;
        m_border_color = COLOR_WHITE;
        m_text_color = COLOR_UI_GRAY_3;
        break;
    case CircleState::ACTIVE:
        m_fill_color = COLOR_WHITE;
        m_border_color = COLOR_UI_BLUE_3;
        m_text_color = COLOR_UI_BLUE_3;
        break;
    case CircleState::FUTURE:
        m_fill_color = COLOR_UI_BLUE_2;
        m_border_color = COLOR_WHITE;
        m_text_color = COLOR_UI_GRAY_3;
        break;
    }
}

void TimelineEntry::set_state(CircleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    take_state_colors();
    // The active size differs: the title and card are placed again with the new colour.
    update_geometry();
}

void TimelineEntry::set_card(const QString& card_text)
{
    delete m_card;
    // The suit drawing is fixed when a Card is made and set_id changes just the rank, so another
    // card text needs a new Card.
    m_card = new Card(CARD_HEIGHT, suit_word_of_card(card_text), this);
    // With redraw off, a click that toggles the card's selection does not bring up the selected
    // border.
    m_card->set_redraw(false);
    m_card->set_id(card_text);
    connect(m_card, &Card::clicked_signal, this, [this] { Q_EMIT clicked_signal(); });
    m_title.clear();
    place_title_and_card();
}

std::optional<QSizeF> TimelineEntry::size_from_parent() const
{
    // A parent 100 high and a factor of 0.2 give 20, or 24 when active.
    qreal d = parent_item_height(m_parent) * m_relative_height_factor;
    if (m_state == CircleState::ACTIVE)
        d *= ACTIVE_SIZE_FACTOR;
    return QSizeF(d, d);
}

void TimelineEntry::place_children()
{
    place_title_and_card();
}

void TimelineEntry::place_title_and_card()
{
    const qreal w = width();
    const qreal h = height();
    set_label_text(m_text_label, m_title);
    apply_font(m_text_label, readable_pixel_size(TITLE_SIZE * h), QFont::DemiBold, {}, m_text_color);
    m_text_label->setPos((w - m_text_label->boundingRect().width()) / 2, 2 * h);
    // With an entry 20 high and a card 36 high the card starts at 40 - 12 = 28, a little below the
    // circle; a title would start at 40.
    if (m_card)
        m_card->setPos((w - m_card->width()) / 2, 2 * h - m_card->height() / 3);
    update();
}

void TimelineEntry::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_border_color, h / 10));
    painter->setBrush(m_fill_color);
    // A corner radius of half the width turns the square into a circle.
    painter->drawRoundedRect(QRectF(0, 0, w, h), w / 2, w / 2);
}

void TimelineEntry::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Last statement: the views rebuild the whole timeline in answer.
    Q_EMIT clicked_signal();
}

} // namespace tv
