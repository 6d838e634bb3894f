#pragma once

#include "foundation/enums.h"
#include "viewer/view/table/table_element.h"

namespace tv {

// A seat's bet: a chip disc with the amount under it; nothing at all for a bet of 0 or less.
class ChipsBet : public TableElement {
    Q_OBJECT
public:
    ChipsBet(qreal relative_height, const QString& bet, Player player, QGraphicsItem* parent);

    void set_big_blinds(const QString& bet);
    double big_blinds() const { return big_blinds_value(m_bet); }
    Player player() const { return m_player; }
    QString amount_text() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void place_children() override { place_label(); }

private:
    void place_label();

    QString m_bet;
    Player m_player;
};

} // namespace tv
