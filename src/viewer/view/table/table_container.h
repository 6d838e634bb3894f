#pragma once

#include "foundation/enums.h"
#include "viewer/model/game_state_postflop.h"
#include "viewer/model/game_state_preflop.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <map>
#include <vector>

class QGraphicsScene;
class QSvgRenderer;

namespace tv {

class Card;
class ChipsBet;
class DealerButton;
class PotChips;
class Seat;

// The drawn poker table of the viewer pages and the trainer: seats, bets, pot, dealer button and board
// over the table image. It follows one table model, preflop or postflop, and never writes to it.
class TableContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    // The model's kind (preflop or postflop table model) fixes the table's kind.
    TableContainer(
        const QRectF& scene_rect, qreal relative_height, QObject* model, QGraphicsItem* parent = nullptr);

    TableType table_type() const { return m_table_type; }
    void set_scene_margin_factor(qreal factor) { m_scene_margin_factor = factor; }
    void set_layout(SeatLayout layout);
    SeatLayout seat_layout() const { return m_layout; }
    void set_text(const QString& text);
    QString text() const { return m_text; }
    void set_hole_cards(const std::map<Player, QStringList>& cards);
    void show_hole_cards(const std::vector<Player>& players);
    void hide_hole_cards(const std::vector<Player>& players);

    Seat* seat(Player player) const;
    ChipsBet* chips(Player player) const;
    const std::vector<Seat*>& seats() const { return m_seats; }
    PotChips* pot() const { return m_pot; }
    DealerButton* dealer_button() const { return m_dealer_button; }
    const std::map<int, Card*>& board_cards() const { return m_board_cards; }
    QGraphicsTextItem* text_item() const { return m_text_item; }
    QRectF scene_rect() const { return given_rect().value_or(QRectF()); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void adjust_rect(const QRectF& rect);
    void present_cards(const QStringList& cards);
    void on_situation_changed(tv::Situation situation);
    void on_preflop_game_state_changed(const tv::GameStatePreflop& state);
    void on_player_to_act_changed(tv::Player player);
    // The end of the hand: nobody is to act.
    void clear_player_to_act();
    void on_pot_size_changed(double pot);
    void on_stack_sizes_changed(const tv::SeatAmounts& stacks);
    void on_bet_sizes_changed(const tv::SeatAmounts& bets);

Q_SIGNALS:
    void flop_clicked_signal();
    void turn_clicked_signal();
    void river_clicked_signal();

protected:
    // From the last scene rectangle; before the first one the table keeps the size it was built with.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void relayout();
    void place_seats();
    void place_chips();
    void place_pot_and_button();
    void place_board();
    void place_text();
    Seat* reference_seat() const;

    TableType m_table_type = TableType::POSTFLOP_T;
    QObject* m_model = nullptr;
    SeatLayout m_layout = SeatLayout::THREE_H;
    std::vector<Seat*> m_seats;
    std::vector<ChipsBet*> m_chips;
    PotChips* m_pot = nullptr;
    DealerButton* m_dealer_button = nullptr;
    std::map<int, Card*> m_board_cards;
    QSvgRenderer* m_table_image = nullptr;
    // The table picture as last rendered, for its size and its offset within a device pixel: the
    // picture costs milliseconds to render and next to nothing to copy.
    QImage m_table_pixels;
    QSizeF m_table_pixels_size;
    QPointF m_table_pixels_offset;
    QGraphicsTextItem* m_text_item = nullptr;
    QString m_text;
    qreal m_scene_margin_factor = 0;
    QPointer<QGraphicsScene> m_followed_scene;
};

// Seat text of a player: "SB", "BB", "BTN".
QString seat_name(Player player);

} // namespace tv
