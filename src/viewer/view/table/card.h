#pragma once

#include "widgets/q_custom_graphics_widget.h"

class QSvgRenderer;

namespace tv {

// One drawn playing card: white body, rank letter in the upper half, suit icon in the lower half.
// The half-card look draws only the upper half (hole cards rising from a seat), optionally as a back.
class Card : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    // An empty suit word draws the diamond.
    Card(qreal relative_height, const QString& suit_word = {}, QGraphicsItem* parent = nullptr);

    void set_id(const QString& card_text);
    QString id() const { return m_id; }
    void set_row_ind(int row) { m_row = row; }
    int row_ind() const { return m_row; }
    void set_column_ind(int column) { m_column = column; }
    int column_ind() const { return m_column; }

    void set_is_selected(bool value);
    bool is_selected() const { return m_selected; }
    void set_is_selectable(bool value) { m_selectable = value; }
    bool is_selectable() const { return m_selectable; }
    void set_is_disabled(bool value);
    bool is_disabled() const { return m_disabled; }
    // Off: the selected flag still flips on click, but the border never shows it.
    void set_redraw(bool value);
    bool redraw() const { return m_redraw; }
    void set_show_half_card(bool value);
    bool show_half_card() const { return m_half_card; }
    // Only the half-card look has a back.
    void set_show_card_back(bool value);
    bool show_card_back() const { return m_card_back; }
    bool is_showing_back() const { return m_half_card && m_card_back; }

    QGraphicsTextItem* rank_label() const { return m_text_label; }
    QSvgRenderer* suit_icon() const { return m_icon; }
    // Where the suit icon is drawn, empty when it is not.
    QRectF suit_icon_rect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal(QString card_text);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void place_rank();

    QString m_id;
    int m_row = 0;
    int m_column = 0;
    QSvgRenderer* m_icon = nullptr;
    QColor m_selected_border_color;
    bool m_selected = false;
    bool m_selectable = true;
    bool m_disabled = false;
    bool m_redraw = true;
    bool m_half_card = false;
    bool m_card_back = false;
};

// The height of an item as its children size themselves from it.
qreal parent_item_height(const QGraphicsItem* parent);
qreal parent_item_width(const QGraphicsItem* parent);

} // namespace tv
