#pragma once

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace tv {

class Card;
class CustomButton;

// The drop-down panel of the spot chooser: a grid of the 52 cards, the cards picked so far in click
// order, and Accept and Cancel. It picks three flop cards, then one turn card, then one river card;
// board cards are blocked in the grid.
class CardSelectorContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    // A postflop table model's board is followed; any other model (or none) is not.
    CardSelectorContainer(qreal relative_width, qreal relative_height, QObject* table_model,
        const QString& title, QGraphicsItem* parent = nullptr);

    void reset_selection();
    void reset_selector();
    void set_mode(CardSelectorMode mode);
    CardSelectorMode mode() const { return m_mode; }
    QStringList blocked_cards() const { return m_blocked_cards; }
    // Shown at the next layout.
    void set_title(const QString& text);

    const std::map<QString, Card*>& grid_cards() const { return m_grid_cards; }
    Card* grid_card(const QString& card_text) const;
    const std::vector<std::pair<QString, Card*>>& selection() const { return m_selection; }
    QStringList selected_cards() const;
    CustomButton* accept_button() const { return m_accept; }
    CustomButton* cancel_button() const { return m_cancel; }
    QGraphicsTextItem* title_item() const { return m_title_item; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void add_card_to_selection(const QString& card_text);
    void selection_confirmed();
    void selection_cancelled();
    void on_board_changed(const QStringList& board);

Q_SIGNALS:
    void selection_confirmed_signal(QStringList cards);
    void selection_cancelled_signal();

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    void remove_from_selection(std::size_t position);
    void place_selection(qreal area_left, qreal area_width);

    qreal m_relative_width;
    QString m_title;
    QGraphicsTextItem* m_title_item = nullptr;
    std::map<QString, Card*> m_grid_cards;
    QStringList m_blocked_cards;
    std::vector<std::pair<QString, Card*>> m_selection;
    CardSelectorMode m_mode = CardSelectorMode::FLOP;
    CustomButton* m_accept = nullptr;
    CustomButton* m_cancel = nullptr;
    // The size the shadow was made for.
    QSizeF m_shadowed_size;
};

} // namespace tv
