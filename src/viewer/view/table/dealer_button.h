#pragma once

#include "viewer/view/table/table_element.h"

namespace tv {

// The dealer button: a white disc with its letter.
class DealerButton : public TableElement {
    Q_OBJECT
public:
    DealerButton(qreal relative_height, const QString& letter, QGraphicsItem* parent);

    QString letter() const { return m_letter; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void place_children() override { place_label(); }

private:
    void place_label();

    QString m_letter;
};

} // namespace tv
