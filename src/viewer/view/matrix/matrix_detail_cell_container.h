/*
 * Declares a widget that owns a changing set of combination cells, sizes itself from the scene and
 * relays the cells' signals. Content comes in through add_cells, while the lock and the draw mode
 * can be changed between calls without rebuilding.
 */
#pragma once

#include "viewer/view/matrix/matrix_detail_cell.h"

#include <QRectF>
#include <QStringList>

#include <vector>

namespace tv {

// The strip below the matrix that breaks the hovered hand type into its suit combinations.
class MatrixDetailCellContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal COLUMN_MARGIN_FACTOR = 0.01;
    // The height is always shared among this many rows, even when fewer are filled.
    static constexpr int ROWS = 3;

    MatrixDetailCellContainer(
        qreal relative_width_factor, qreal relative_height_factor, QGraphicsItem* parent = nullptr);

    void add_cells(MatrixCellMode mode, const CellDetailParams& details, const QStringList& combinations,
        const QStringList& board);
    void set_should_lock_cells(bool locked);
    // Has no effect while the cells are locked, unlike the plain setVisible.
    void set_visible(bool visible);
    void change_cell_draw_mode(MatrixCellDrawMode draw_mode);
    void set_scene_margin_factor(qreal factor);
    const std::vector<MatrixDetailCell*>& cells() const;
    // Null when no current cell has this title.
    MatrixDetailCell* cell(const QString& title) const;

public Q_SLOTS:
    void adjust_rect(const QRectF& rect);

Q_SIGNALS:
    void show_details_signal(
        const tv::ActionFrequencies& frequencies, const QString& title, tv::MatrixCellMode mode);
    void draw_mode_changed_signal(tv::MatrixCellDrawMode draw_mode);

protected:
    // From the scene rectangle, as adjust_rect cuts it.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override { place_cells(); }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void remove_cells();
    void place_cells();

    qreal m_relative_width_factor = 1.0;
    qreal m_row_margin_factor = 0.0;
    qreal m_scene_margin_factor = 0.0;
    int m_columns = 0;
    // Replaced as a whole by add_cells, so pointers taken from cells() or cell() must not be kept
    // across it.
    std::vector<MatrixDetailCell*> m_cells;
    bool m_lock = false;
};

} // namespace tv
