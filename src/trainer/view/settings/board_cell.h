#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QMetaObject>
#include <QStringList>

#include <vector>

namespace tv {

class Card;

// One selectable flop of the flop grid: three cards in a row on a rounded cell. Its width is a share of
// its scene's width.
class BoardCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ASPECT = 2.5;
    static constexpr qreal CARD_HEIGHT_FACTOR = 0.7;

    explicit BoardCell(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    // One card per two-character text; clicks on a card count as clicks on the cell.
    void add_cards(const QStringList& cards);
    QString board() const;
    bool is_selected() const { return m_selected; }
    const std::vector<Card*>& cards() const { return m_cards; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // Its width a share of the scene rectangle's.
    std::optional<QSizeF> size_in(const QRectF& scene_rect) const override;
    void place_children() override { layout_cards(); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void toggle();
    void layout_cards();

    qreal m_relative_width_factor;
    std::vector<Card*> m_cards;
    bool m_selected = true;
    QMetaObject::Connection m_scene_connection;
};

} // namespace tv
