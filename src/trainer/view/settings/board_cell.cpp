/*
 * Shows one flop as a rounded cell with its cards centred in a row, and lets the user switch it on
 * or off. Entering a scene ties the cell's size to the scene's width, and a new size lays the
 * cards out again. A press on the background and a click on a card both end in the same toggle.
 */
#include "trainer/view/settings/board_cell.h"

#include "foundation/palette.h"
#include "trainer/view/window/panel_view.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace tv {

namespace {

// Space between two cards, as a share of a card's width.
constexpr qreal CARD_GAP = 0.4;

} // namespace

BoardCell::BoardCell(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
{
    // A taller scene leaves the width as it was: the cards need no new layout then.
    set_when_unchanged(WhenUnchanged::STOP);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// Appends to the cards already there, while the layout is computed for three in total. The cell is
// each card's parent and so owns it.
void BoardCell::add_cards(const QStringList& cards)
{
    for (const QString& text : cards) {
        auto* card = new Card(CARD_HEIGHT_FACTOR, suit_word_of_card(text), this);
        card->set_id(text);
        card->set_is_selectable(false);
        // The card itself is not selectable; its click is passed on, so the selection state lives
        // in the cell alone.
        connect(card, &Card::clicked_signal, this, [this] { toggle(); });
        m_cards.push_back(card);
    }
    layout_cards();
}

// Joins the ids in the order the cards were added.
QString BoardCell::board() const
{
    QString text;
    for (const Card* card : m_cards)
        text += card->id();
    return text;
}

QVariant BoardCell::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Sent after the scene has been set, so scene() already returns the new one.
    if (change == ItemSceneHasChanged)
        size_from_scene_rect(this, m_scene_connection);
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> BoardCell::size_in(const QRectF& scene_rect) const
{
    const qreal w = scene_rect.width() * m_relative_width_factor;
    return QSizeF(w, w / ASPECT);
}

void BoardCell::layout_cards()
{
    const qreal w = size().width();
    const qreal h = size().height();
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        Card* card = m_cards[i];
        const qreal card_w = card->width();
        // The row is 3.8 card widths wide. In a cell 100 wide with cards of 20 it takes 76, so the
        // cards start at 12, 40 and 68.
        const qreal x = (w - 3 * card_w - 2 * CARD_GAP * card_w) / 2 + qreal(i) * (1 + CARD_GAP) * card_w;
        card->setPos(x, (h - card->height()) / 2);
    }
    update();
}

void BoardCell::toggle()
{
    // Changed before the signal, so that a receiver asking is_selected() gets the new state.
    m_selected = !m_selected;
    update();
    Q_EMIT clicked_signal();
}

void BoardCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    toggle();
}

// Draws only the background; the cards are child items and paint themselves on top.
void BoardCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = size().width();
    const qreal h = size().height();
    if (w <= 0 || h <= 0)
        return;
    const qreal radius = w / 15;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(COLOR_UI_GRAY_0);
    } else {
        painter->setPen(QPen(COLOR_UI_GRAY_0, h / 10));
        painter->setBrush(COLOR_WHITE);
    }
    painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
}

} // namespace tv
