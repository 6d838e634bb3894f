#pragma once

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

namespace tv {

class Card;

// One step of the action timeline: a circle coloured by its state, with the step's title or dealt
// card hanging below it.
class TimelineEntry : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    TimelineEntry(const QString& title, qreal relative_height, QGraphicsItem* parent,
        CircleState state = CircleState::PREVIOUS);

    void set_index(int index) { m_index = index; }
    int index() const { return m_index; }
    void set_linked_file(const QString& file) { m_linked_file = file; }
    QString linked_file() const { return m_linked_file; }
    // Shows the card instead of the title.
    void set_card(const QString& card_text);
    Card* card() const { return m_card; }
    CircleState state() const { return m_state; }
    // Colours and sizes the entry as one made in that state.
    void set_state(CircleState state);
    // The shown title; empty for a card entry.
    QString text() const { return m_title; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal();

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void take_state_colors();
    void place_title_and_card();

    QString m_title;
    CircleState m_state;
    int m_index = 0;
    QString m_linked_file;
    Card* m_card = nullptr;
};

} // namespace tv
