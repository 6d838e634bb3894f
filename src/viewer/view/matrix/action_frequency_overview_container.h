#pragma once

#include "viewer/view/matrix/matrix_cell.h"

#include <QColor>
#include <QString>

#include <vector>

class QGraphicsTextItem;

namespace tv {

// The share as the matrix writes it: percent rounded half up to two decimals, shown with one ("45.7 %").
double rounded_percentage(double share);
QString percentage_text(double share);

// The bar above the matrix: the overall action shares of the player to act, or the colour scale of
// range, equity or expected value.
class ActionFrequencyOverviewContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ASPECT_RATIO = 1.0 / 15.0;
    static constexpr qreal LABEL_HEIGHT_FACTOR = 0.25;
    static constexpr qreal BAR_HEIGHT_FACTOR = 1.0 / 3.0;

    struct Label {
        QString action; // STRATEGY only
        qreal start = 0; // fraction of the width
        qreal segment = 0; // STRATEGY: fraction of the width
        qreal offset = 0; // other modes: 0 left, -0.5 centred, -1 right
        QGraphicsTextItem* item = nullptr;
        // Placed before, by this or an earlier pass: its own text colour is the one it was drawn in.
        bool handed_on = false;
    };

    ActionFrequencyOverviewContainer(qreal relative_width_factor, ActionFrequencyMode mode,
        const ActionFrequencies& table = {}, QGraphicsItem* parent = nullptr);

    void change_mode(ActionFrequencyMode mode, const ActionFrequencies& table);
    void set_action_frequencies(const ActionFrequencies& table);
    ActionFrequencyMode mode() const;
    const ActionFrequencies& table() const;
    const std::vector<Label>& labels() const;
    // The top of the bar and its height, in the container's coordinates.
    QRectF bar_rect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    void rebuild_labels();
    void place_labels();
    // The panel's ground under an area, and the bar's segments where the area reaches into the bar.
    std::vector<QColor> surfaces_under(const QRectF& area) const;

    qreal m_relative_width_factor = 1.0;
    ActionFrequencyMode m_mode = ActionFrequencyMode::STRATEGY;
    ActionFrequencies m_table;
    OrderedMap<QColor> m_action_colors;
    std::vector<Label> m_labels;
};

} // namespace tv
