#pragma once

#include "trainer/view/window/action_cell.h"

#include <QString>
#include <QStringList>

#include <vector>

class QGraphicsTextItem;

namespace tv {

class Card;

// Kept apart from the flop grid's cell of the same name.
namespace hand_info {

// A street cell of the hand information list: its name, the pot and the cards dealt on it.
class BoardCell : public HandInfoCellFrame {
    Q_OBJECT
public:
    static constexpr qreal HEIGHT_FACTOR = 0.33;
    static constexpr qreal CARD_HEIGHT = 0.55;

    explicit BoardCell(QGraphicsItem* parent = nullptr);

    // Cards as texts ("7c"); each is drawn with the suit of its second letter.
    void add_content(const QString& street, const QString& pot_text, const QStringList& cards);
    QString headline() const;
    QString pot_text() const;
    QGraphicsTextItem* headline_item() const { return m_headline; }
    QGraphicsTextItem* pot_item() const { return m_pot; }
    const std::vector<Card*>& cards() const { return m_cards; }
    qreal height_factor() const override { return HEIGHT_FACTOR; }

protected:
    void layout_content(qreal width) override;

private:
    QGraphicsTextItem* m_headline;
    QGraphicsTextItem* m_pot;
    std::vector<Card*> m_cards;
};

// Texts of a street cell: the street, "Pot: 12.5" and the cards.
QString street_pot_text(const StreetCell& cell);

} // namespace hand_info

} // namespace tv
