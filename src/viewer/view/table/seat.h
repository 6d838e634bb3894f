#pragma once

#include "viewer/view/table/table_element.h"

#include <QStringList>

#include <vector>

namespace tv {

class Card;

// A seat plate of the drawn table: name and stack, the two hole cards rising from its upper edge.
// Active and disabled are never both set.
class Seat : public TableElement {
    Q_OBJECT
public:
    Seat(qreal relative_height, const QString& name, const QString& stack, QGraphicsItem* parent);

    void set_name(const QString& name);
    QString name() const { return m_name; }
    void set_big_blinds(const QString& stack);
    double big_blinds() const { return big_blinds_value(m_stack); }
    // An empty list shows two card backs.
    void set_hole_cards(const QStringList& cards);
    QStringList hole_cards() const { return m_hole_cards; }
    const std::vector<Card*>& hole_card_items() const { return m_card_items; }
    void set_active(bool value);
    void set_disabled(bool value);
    bool is_active() const { return m_active; }
    bool is_disabled() const { return m_disabled; }
    void set_hide_hole_cards(bool value);
    bool hide_hole_cards() const { return m_hide_hole_cards; }
    QString label_text() const;
    // Black on the active plate, the seat colour otherwise, a readable grey on a folded seat's plate.
    QColor label_color() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void place_children() override;

private:
    void place_label();
    void place_cards();
    void make_card_items();

    QString m_name;
    QString m_stack;
    bool m_active = false;
    bool m_disabled = false;
    bool m_hide_hole_cards = false;
    QStringList m_hole_cards;
    std::vector<Card*> m_card_items;
};

} // namespace tv
