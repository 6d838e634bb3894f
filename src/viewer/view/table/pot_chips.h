#pragma once

#include "viewer/view/table/table_element.h"

namespace tv {

// The pot: a white disc with the amount on it and the title to its left.
class PotChips : public TableElement {
    Q_OBJECT
public:
    PotChips(qreal relative_height, const QString& pot, QGraphicsItem* parent);

    void set_big_blinds(const QString& pot);
    double big_blinds() const { return big_blinds_value(m_pot); }
    QGraphicsTextItem* amount_label() const { return m_text_label; }
    QGraphicsTextItem* title_label() const { return m_title_label; }
    // The disc in item coordinates: the item's height across, or wider where the amount, at the
    // smallest readable size, would run out of it; centred where the item's disc is.
    QRectF disc_rect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void place_children() override { place_labels(); }

private:
    void place_labels();

    QString m_pot;
    QGraphicsTextItem* m_title_label = nullptr;
    qreal m_disc_diameter = 0;
};

} // namespace tv
