#pragma once

#include "foundation/enums.h"
#include "trainer/model/trainer_records.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QMetaObject>
#include <QMetaType>
#include <QString>

#include <map>
#include <vector>

class QGraphicsTextItem;

namespace tv {

class Card;

// Hole cards by seat, for the seats that made a decision in the hand.
using SeatCards = std::map<Player, Cards>;

// What the window needs to load a stored hand's tree.
struct SituationList {
    std::string situation;
    int eff_stack = 0;
    std::string preflop_action;
    Cards flop;

    bool operator==(const SituationList& other) const
    {
        return situation == other.situation && eff_stack == other.eff_stack
            && preflop_action == other.preflop_action && flop == other.flop;
    }
};

// The seats of a record's decision cells: the hero's seat gets the hero's cards and the villain's the
// villain's (when the villain was dealt).
SeatCards seat_cards_of(const HandRecord& record, const HandSummary& summary);

// The EV loss as a row shows it, one decimal.
QString ev_loss_text(double ev_loss);

// One recorded hand in the hand history list. Its columns line up with the window's titles.
class HandHistoryCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal RELATIVE_WIDTH = 0.95;
    static constexpr qreal CARD_HEIGHT = 0.7;

    explicit HandHistoryCell(QGraphicsItem* parent = nullptr);

    void set_content(const HandSummary& summary);
    const HandSummary& content() const { return m_content; }
    void set_hand_record(HandRecord record) { m_record = std::move(record); }
    const HandRecord& hand_record() const { return m_record; }
    void set_position(int position) { m_position = position; }
    int position() const { return m_position; }
    void set_is_selectable(bool value) { m_selectable = value; }
    bool is_selectable() const { return m_selectable; }
    void set_is_selected(bool value);
    bool is_selected() const { return m_selected; }

    // The five texts: situation, preflop action, stack, position, EV loss.
    QGraphicsTextItem* text_item(int column) const;
    const std::vector<Card*>& hero_cards() const { return m_hero_cards; }
    const std::vector<Card*>& villain_cards() const { return m_villain_cards; }
    const std::vector<Card*>& flop_cards() const { return m_flop_cards; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal(int position);
    void double_clicked_signal(
        int position, tv::HandRecord record, tv::SeatCards seat_cards, tv::SituationList situation_list);

protected:
    // Its width a share of the scene rectangle's.
    std::optional<QSizeF> size_in(const QRectF& scene_rect) const override;
    void place_children() override { layout_content(); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    std::vector<Card*> make_cards(const Cards& cards);
    void layout_content();

    HandSummary m_content;
    HandRecord m_record;
    int m_position = 0;
    bool m_selectable = true;
    bool m_selected = false;
    std::vector<QGraphicsTextItem*> m_texts;
    std::vector<Card*> m_hero_cards;
    std::vector<Card*> m_villain_cards;
    std::vector<Card*> m_flop_cards;
    QMetaObject::Connection m_scene_connection;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::HandRecord)
Q_DECLARE_METATYPE(tv::SeatCards)
Q_DECLARE_METATYPE(tv::SituationList)
