#pragma once

#include "viewer/view/matrix/matrix_cell.h"

#include <QString>

#include <vector>

class QGraphicsTextItem;

namespace tv {

// One action's box under the bar above the matrix: its key and its overall share on the action's colour.
class BetInformation : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    BetInformation(
        qreal relative_height_factor, const QString& title, double share, QGraphicsItem* parent = nullptr);

    void set_width(qreal pixels);
    // Another action in this box: texts and fill change, the box and its labels stay.
    void set_content(const QString& title, double share, const QColor& fill);
    QString title() const;
    double share() const;
    QGraphicsTextItem* title_label() const;
    QGraphicsTextItem* frequency_label() const;

    // The labels follow the fill: dark text on light action colours.
    void set_fill_color(const QColor& color) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    void place_labels();

    QString m_title;
    double m_share = 0.0;
    qreal m_width = 0;
    QGraphicsTextItem* m_title_label = nullptr;
    QGraphicsTextItem* m_frequency_label = nullptr;
};

// The row of action boxes between the bar above the matrix and the grid, one per action, in the bar's
// order.
class BetInformationContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ASPECT_RATIO = 1.0 / 15.0;

    BetInformationContainer(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    void set_bet_informations(const ActionFrequencies& table);
    const std::vector<BetInformation*>& boxes() const;

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    void place_boxes();

    qreal m_relative_width_factor = 1.0;
    ActionFrequencies m_table;
    OrderedMap<QColor> m_action_colors;
    std::vector<BetInformation*> m_boxes;
};

} // namespace tv
