#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QList>

namespace tv {

class BettingButton;

// The row of action buttons under the drawn table, sized from the scene rectangle.
class BettingButtonContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    BettingButtonContainer(const QRectF& scene_rect, qreal relative_height, int num_first_layer_buttons = 3,
        QGraphicsItem* parent = nullptr);
    ~BettingButtonContainer() override;

    void set_scene_margin_factor(qreal factor) { m_scene_margin_factor = factor; }
    void set_margin_factor(qreal factor);
    int get_button_margin() const;
    // Always a quarter of the row: fewer buttons keep their width and are centred.
    qreal get_max_button_width() const;
    void set_num_first_layer_buttons(int count);
    // Both at once, in one layout pass: the same as set_num_first_layer_buttons, then adjust_rect.
    void lay_out_row(int count, const QRectF& rect);
    int get_num_first_layer_buttons() const { return m_num_first_layer_buttons; }
    qreal relative_height() const { return m_relative_height_factor; }

    // A new button for the row.
    BettingButton* add_button(const QString& title);
    // A button for the row in that fill: one handed back by clear_buttons when there is one, else a new
    // one. Its texts are styled by the row's next layout pass (set_num_first_layer_buttons, adjust_rect,
    // lay_out_row).
    BettingButton* add_button(const QString& title, const QColor& fill);
    // Empties the row for the next one. Its buttons wait hidden and come back, in the order they were
    // made, through the next row's add_button calls with a fill.
    void clear_buttons();
    QList<BettingButton*> buttons() const { return m_buttons; }
    void add_betting_button(BettingButton* button);
    QList<BettingButton*> betting_buttons() const { return m_betting_buttons; }
    void show_betting_buttons();
    void hide_betting_buttons();
    void update_betting_buttons();
    QRectF betting_buttons_max_bounding_rect() const { return m_stack_rect; }

public Q_SLOTS:
    void adjust_rect(const QRectF& rect);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // From the last scene rectangle; at most aspect_ration times as high as wide.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;

private:
    void forget_when_destroyed(BettingButton* button);
    void compute_stack_rect();

    int m_num_first_layer_buttons;
    qreal m_margin_factor = 0.04;
    QList<BettingButton*> m_buttons;
    QList<BettingButton*> m_betting_buttons;
    QList<BettingButton*> m_spare;
    QRectF m_stack_rect;
    qreal m_scene_margin_factor = 0;
};

} // namespace tv
