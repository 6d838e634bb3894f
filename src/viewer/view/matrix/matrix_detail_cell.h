#pragma once

#include "viewer/view/matrix/matrix_cell.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QSvgRenderer;

namespace tv {

// A combination's own entry: its action frequencies (STRATEGY), its number (other modes), or none.
using DetailEntry = std::variant<std::monostate, ActionFrequencies, double>;

// One cell of the combination strip below the matrix: a suit combination of the hovered hand type,
// drawn with suit symbols and its values.
class MatrixDetailCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    MatrixDetailCell(qreal relative_width_factor, qreal relative_height_factor, const QString& title, int row,
        int column, QGraphicsItem* parent = nullptr);

    void change_mode(MatrixCellMode mode, const DetailEntry& entry);
    void set_draw_mode(MatrixCellDrawMode draw_mode);
    void set_weight(double weight);
    void set_max_val_for_entry(std::optional<double> value);
    // Only ever set: a combination that was out of play stays so until the strip is rebuilt.
    void set_disabled(bool disabled);
    bool is_disabled() const;
    int row_ind() const;
    int column_ind() const;
    QString text() const;
    MatrixCellMode mode() const;
    MatrixCellDrawMode draw_mode() const;
    double weight() const;
    const DetailEntry& entry() const;

    // Every text the cell draws, where and in which colour; a suit symbol carries its suit letter.
    struct DrawnText {
        QString text;
        QFont font;
        QPointF baseline;
        QRectF area;
        QColor color;
        QChar suit;
    };
    std::vector<DrawnText> drawn_texts() const;
    // The colours under an area of the cell, fills over the cell's body as they show.
    std::vector<QColor> surfaces_under(const QRectF& area) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void show_cell_details_signal(
        const tv::ActionFrequencies& frequencies, const QString& title, tv::MatrixCellMode mode);
    void right_clicked_signal(tv::MatrixCellDrawMode draw_mode);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    std::vector<std::pair<QRectF, QColor>> fill_areas() const;
    // The equity or EV scale colour of the entry; none in other modes or without a scale.
    std::optional<QColor> value_color() const;
    void paint_suit(QPainter* painter, const DrawnText& suit) const;

    QString m_title;
    int m_row = 0;
    int m_column = 0;
    qreal m_relative_width_factor = 0;
    QSvgRenderer* m_first_suit = nullptr;
    QSvgRenderer* m_second_suit = nullptr;
    MatrixCellMode m_mode = MatrixCellMode::RANGE;
    MatrixCellDrawMode m_draw_mode = MatrixCellDrawMode::PROPORTIONAL;
    DetailEntry m_entry;
    OrderedMap<QColor> m_action_colors;
    double m_weight = 0.0;
    std::optional<double> m_max_value;
    bool m_disabled = false;
};

} // namespace tv
