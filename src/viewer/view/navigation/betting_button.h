#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QPointF>

#include <optional>

class QGraphicsTextItem;
class QParallelAnimationGroup;
class QPropertyAnimation;

namespace tv {

class BettingButtonContainer;
class ButtonDetailView;

// One action button of the row under the table. Bet and raise sizes beyond the first stand in the
// first bet's column, one layer each, and fold out upwards.
class BettingButton : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    BettingButton(
        qreal relative_height, const QString& title, int column = 0, QGraphicsItem* parent = nullptr);

    // Back to what a new button with this title is once given this fill, for a row that hands its
    // buttons out again: no move or pulse under way, flags and texts as new. The row's next layout
    // pass places it and styles its texts.
    void reuse(const QString& title, const QColor& fill);

    // Whole-number column in the row and layer in the stack (0: the row itself).
    void set_index(int column, int layer = 0);
    int column() const { return m_column; }
    int layer() const { return m_layer; }
    void set_is_focusable(bool value) { m_focusable = value; }
    bool is_focusable() const { return m_focusable; }
    void set_is_selectable(bool value);
    bool is_selectable() const { return m_selectable; }
    bool is_unfolded() const { return m_unfolded; }
    QString text() const { return m_title; }

    void set_percentage(double value);
    void set_frequency(double value);
    std::optional<double> frequency() const { return m_frequency; }
    void set_ev(double value);
    // The texts follow the fill: white, or dark on a light action colour.
    void set_fill_color(const QColor& color) override;
    std::optional<double> ev() const { return m_ev; }
    void set_should_show_details(bool value);
    bool should_show_details() const { return m_details; }
    // The grade as the session files write it ("Best", "Correct", "Mistake", "Blunder"); any other
    // text keeps the colour.
    void set_gto_trainer_ranking(const QString& grade);
    QColor grade_color() const { return m_grade_color; }
    void set_detail_view_enabled(bool value);
    ButtonDetailView* detail_view() const { return m_detail_view; }
    QGraphicsTextItem* text_label() const { return m_text_label; }
    QGraphicsTextItem* frequency_label() const { return m_frequency_label; }
    QGraphicsTextItem* ev_label() const { return m_ev_label; }

    void start_unfold_animation();
    void start_fold_animation();
    qreal get_margin_to_neighbor() const;
    QPointF folded_point() const { return m_folded_point; }
    QPointF unfolded_point() const { return m_unfolded_point; }
    bool is_pulsing() const { return m_click_pulse != nullptr; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked();
    void right_clicked_signal(const QString& title);

protected:
    // In a row the button takes its size and place from the row; outside one it keeps both and only
    // places its texts.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QPointF> pos_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // Where the row puts this button now.
    struct RowPlace {
        QSizeF size;
        QPointF folded;
        QPointF unfolded;
    };
    BettingButtonContainer* container() const;
    std::optional<RowPlace> row_place() const;
    void place_texts();
    void move_to(const QPointF& target);
    void on_pulse_finished();

    QString m_title;
    int m_column = 0;
    int m_layer = 0;
    bool m_focusable = false;
    bool m_unfolded = false;
    bool m_selectable = true;
    bool m_details = false;
    std::optional<double> m_frequency;
    std::optional<double> m_ev;
    QColor m_grade_color;
    // A new label's own text colour, before any fill asks for another.
    QColor m_plain_label_color;
    QPointF m_folded_point;
    QPointF m_unfolded_point;
    QGraphicsTextItem* m_frequency_label = nullptr;
    QGraphicsTextItem* m_ev_label = nullptr;
    ButtonDetailView* m_detail_view = nullptr;
    QPropertyAnimation* m_move = nullptr;
    QParallelAnimationGroup* m_click_pulse = nullptr;
};

} // namespace tv
