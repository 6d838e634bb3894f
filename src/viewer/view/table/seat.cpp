/*
 * Shows a player's plate with name and stack, and two half cards rising behind its top edge. The
 * plate is normal, active or disabled, and the setters keep active and disabled from being on
 * together. The card texts outlive the card items: a disabled seat drops its items, and
 * make_card_items builds them again from the kept texts. After a rebuild place_cards has to run,
 * because it gives new cards their position and their back.
 */
#include "viewer/view/table/seat.h"

#include "foundation/palette.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"
#include "widgets/kept_drop_shadow_effect.h"

#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

namespace {

constexpr qreal SEAT_ASPECT = 5.0 / 23.0;
constexpr qreal HOLE_CARD_HEIGHT = 1.85;
// A seat out of the hand shows an opaque grey plate with grey text on it, as a disabled control:
// a see-through plate with faded text read at 1.25:1 over the table's rail, and worse where the
// plate crosses the table's edge.
constexpr QColor DISABLED_FILL = COLOR_UI_GRAY_0;
constexpr QColor DISABLED_TEXT = COLOR_UI_GRAY_2;
// Stands in for unknown cards. There are two because place_cards lays out a pair, and their faces
// are not shown since set_hole_cards hides them.
const QStringList PLACEHOLDER_CARDS { QStringLiteral("Ac"), QStringLiteral("Ac") };

} // namespace

Seat::Seat(qreal relative_height, const QString& name, const QString& stack, QGraphicsItem* parent)
    : TableElement(relative_height, SEAT_ASPECT, parent)
    , m_name(name)
    , m_stack(stack)
{
    setObjectName(QStringLiteral("Seat"));
    m_fill_color = COLOR_WHITE;
    m_border_color = COLOR_UI_YELLOW;
    m_text_color = COLOR_UI_GRAY_3;
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    update_geometry();
    place_label();
}

void Seat::set_name(const QString& name)
{
    m_name = name;
    place_label();
}

void Seat::set_big_blinds(const QString& stack)
{
    m_stack = stack;
    place_label();
}

QString Seat::label_text() const
{
    return m_name + QLatin1Char(' ') + one_decimal(m_stack);
}

void Seat::set_hole_cards(const QStringList& cards)
{
    m_hole_cards = cards;
    // New cards are shown face up, so a caller that wants them hidden calls set_hide_hole_cards
    // after this, not before.
    m_hide_hole_cards = false;
    if (m_hole_cards.isEmpty()) {
        m_hole_cards = PLACEHOLDER_CARDS;
        m_hide_hole_cards = true;
    }
    make_card_items();
    place_cards();
}

void Seat::make_card_items()
{
    for (Card* card : m_card_items) {
        // deleteLater waits for the event loop, so the old cards are hidden at once or they would
        // still be drawn beside the new ones.
        card->hide();
        card->deleteLater();
    }
    m_card_items.clear();
    // A seat out of the hand holds no cards; its cards come back when it is in a hand again.
    if (m_disabled)
        return;
    for (const QString& text : m_hole_cards) {
        auto* card = new Card(HOLE_CARD_HEIGHT, suit_word_of_card(text), this);
        card->set_show_half_card(true);
        card->set_id(text);
        card->set_is_selectable(false);
        m_card_items.push_back(card);
    }
}

void Seat::set_active(bool value)
{
    // Each step sets every seat again: one that keeps its state keeps its label's styling and shadow.
    if (value == m_active && !m_disabled)
        return;
    m_active = value;
    const bool was_disabled = m_disabled;
    // Cleared before the rebuild, since make_card_items creates nothing while the seat is
    // disabled.
    m_disabled = false;
    if (was_disabled)
        make_card_items();
    place_cards();
    place_label();
}

void Seat::set_disabled(bool value)
{
    const bool changed = value != m_disabled;
    m_disabled = value;
    // Either value ends the active look, so a seat that is to be active needs set_active
    // afterwards.
    m_active = false;
    if (changed)
        make_card_items();
    place_cards();
    place_label();
}

void Seat::set_hide_hole_cards(bool value)
{
    m_hide_hole_cards = value;
    place_cards();
}

void Seat::place_children()
{
    // The offset and blur follow the height: a plate 60 high gets 6 and 20. setGraphicsEffect
    // deletes the effect it replaces.
    auto* shadow = new KeptDropShadowEffect();
    shadow->setColor(COLOR_UI_DROP_SHADOW);
    shadow->setOffset(0, height() / 10);
    shadow->setBlurRadius(height() / 3);
    setGraphicsEffect(shadow);
    m_drop_shadow_effect = shadow;
    place_label();
    place_cards();
}

QColor Seat::label_color() const
{
    if (m_active)
        return COLOR_BLACK;
    return m_disabled ? text_color_on(DISABLED_FILL, DISABLED_TEXT) : m_text_color;
}

void Seat::place_label()
{
    set_label_text(m_text_label, label_text());
    apply_font(m_text_label, readable_pixel_size(height() / 2), QFont::Bold, {}, label_color());
    const QRectF text = m_text_label->boundingRect();
    m_text_label->setPos((width() - text.width()) / 2, (height() - text.height()) / 2);
    update();
}

void Seat::place_cards()
{
    // A disabled seat has no card items, so nothing is placed for it.
    if (m_card_items.size() == 2) {
        const qreal sw = width();
        for (std::size_t i = 0; i < 2; ++i) {
            Card* card = m_card_items[i];
            // Two cards and a gap of a fifth of a card are centred on the plate: cards 50 wide on
            // a plate of 230 start at 60 and 120. A card 99 high gets y = -50, which puts its
            // middle just above the plate's edge.
            card->setPos(
                (sw - 2.2 * card->width()) / 2 + 1.2 * card->width() * qreal(i), -card->height() / 1.98);
            card->set_show_card_back(m_hide_hole_cards);
        }
    }
    update();
}

void Seat::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = h / 4;
    if (m_active) {
        const qreal pen = h / 12;
        painter->setPen(QPen(m_border_color, pen));
        painter->setBrush(COLOR_UI_YELLOW_ACTIVE);
        // A stroke is centred on its outline, so the rectangle is inset by half the pen to keep
        // the thick border inside the item. At a height of 60 the pen is 5 and the inset 2.5.
        painter->drawRoundedRect(QRectF(pen / 2, pen / 2, w - pen, h - pen), radius, radius);
        return;
    }
    painter->setPen(QPen(m_border_color, 1));
    painter->setBrush(m_disabled ? DISABLED_FILL : m_fill_color);
    painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
}

} // namespace tv
