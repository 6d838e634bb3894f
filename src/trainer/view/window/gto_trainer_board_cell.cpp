/*
 * Shows one street as a cell with headline, pot text and a row of cards. add_content swaps the
 * texts and cards and then asks for a new layout; layout_content derives each position from the
 * width alone, so it can be repeated at any size.
 */
#include "trainer/view/window/gto_trainer_board_cell.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QGraphicsTextItem>

namespace tv::hand_info {

QString street_pot_text(const StreetCell& cell)
{
    return QStringLiteral("Pot: ") + decimal_text(cell.pot_size.to_double(), 1);
}

BoardCell::BoardCell(QGraphicsItem* parent)
    : HandInfoCellFrame(parent)
    , m_headline(new QGraphicsTextItem(this))
    , m_pot(new QGraphicsTextItem(this))
{
    // As with the cards, presses pass through the texts to the cell.
    m_headline->setAcceptedMouseButtons(Qt::NoButton);
    m_pot->setAcceptedMouseButtons(Qt::NoButton);
}

void BoardCell::add_content(const QString& street, const QString& pot_text, const QStringList& cards)
{
    m_headline->setPlainText(street);
    m_pot->setPlainText(pot_text);
    // Deleting a card also takes it out of its parent item and scene. The list is cleared right
    // after, so no dead pointer reaches the layout.
    for (Card* card : m_cards)
        delete card;
    m_cards.clear();
    for (const QString& text : cards) {
        auto* card = new Card(CARD_HEIGHT, suit_word_of_card(text), this);
        card->set_id(text);
        card->set_is_selectable(false);
        // A press on a card is a press on the cell.
        card->setAcceptedMouseButtons(Qt::NoButton);
        m_cards.push_back(card);
    }
    relayout();
}

QString BoardCell::headline() const
{
    return m_headline->toPlainText();
}

QString BoardCell::pot_text() const
{
    return m_pot->toPlainText();
}

void BoardCell::layout_content(qreal width)
{
    const qreal height = HEIGHT_FACTOR * width;
    place_headline(m_headline, width);
    const qreal band = width / 16 + width / 30;
    tv::apply_font(m_pot, width / 18, QFont::DemiBold, {}, COLOR_UI_GRAY_3);
    m_pot->setPos(width / 30, band + (height - band - m_headline->boundingRect().height()) / 2);
    // A single card starts further right than a row: at width 300 it begins at 180, several cards
    // at 120. The next card follows after 1.2 card widths, which leaves a gap of a fifth of a
    // card.
    qreal x = (m_cards.size() == 1 ? 0.6 : 0.4) * width;
    for (Card* card : m_cards) {
        card->setPos(x, band + (height - band - card->height()) / 2);
        x += 1.2 * card->width();
    }
}

} // namespace tv::hand_info
