#pragma once

#include "viewer/view/matrix/matrix_cell.h"

#include <QString>

#include <cstdint>

#include <memory>
#include <optional>
#include <vector>

namespace tv {

// The tables of one matrix update, shared with whoever stores them (null: absent), so an update copies
// none of their maps.
struct SharedCellInput {
    std::shared_ptr<const HandDict> hand_dict;
    std::shared_ptr<const HandTypeDict> hand_type_dict;
    std::shared_ptr<const CombinationValues> hand_weights;
};

// The 13 by 13 grid of hand types: lays out its cells, hands them their content, relays their
// hover and draw-mode requests, and keeps one cell locked at most.
class MatrixCellContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ASPECT_RATIO = 5.0 / 7.0;
    static constexpr qreal COLUMN_MARGIN_FACTOR = 1.0 / 350.0;
    static constexpr qreal ROW_MARGIN_FACTOR = COLUMN_MARGIN_FACTOR / ASPECT_RATIO;

    MatrixCellContainer(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    // Makes the 169 cells once; every operation below that needs them makes them first.
    void add_cells();
    void update_cell_content(const std::optional<HandDict>& hand_dict,
        const std::optional<HandTypeDict>& hand_type_dict,
        const std::optional<CombinationValues>& hand_weights, MatrixCellMode mode);
    void update_cell_content(const SharedCellInput& input, MatrixCellMode mode);
    void highlight_cells(const QString& title);
    void change_cell_draw_mode(MatrixCellDrawMode draw_mode);

    const std::vector<MatrixCell*>& cells() const;
    MatrixCell* cell(const QString& title) const;
    std::optional<QString> last_highlight_title() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The settings version a paint of the grid looked up, once, before its cells paint: a cell painted
    // with that painter after it takes it instead of looking at the settings file again.
    struct PaintPass {
        std::uint64_t serial = 0;
        const QPainter* painter = nullptr;
        std::uint64_t settings_generation = 0;
    };
    const PaintPass& paint_pass() const { return m_paint_pass; }

public Q_SLOTS:
    void lock_cell(const QString& title);

Q_SIGNALS:
    void show_details_signal(
        const tv::ActionFrequencies& frequencies, const QString& title, tv::MatrixCellMode mode);
    void show_strategy_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_range_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_equity_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_ev_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void should_lock_detail_cells_signal(bool locked);
    void draw_mode_changed_signal(tv::MatrixCellDrawMode draw_mode);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    void update_cell_positions();

    qreal m_relative_width_factor = 1.0;
    std::vector<MatrixCell*> m_cells;
    std::optional<QString> m_last_highlight_title;
    PaintPass m_paint_pass;
};

} // namespace tv
