#pragma once

#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/detail_matrix_view_container.h"
#include "viewer/view/matrix/matrix_cell_container.h"

#include <QPointer>
#include <QRectF>

#include <optional>

class QGraphicsTextItem;

namespace tv {

class SolverController;

// The hand matrix panel: the grid in its lower right, the overall bar and the action boxes above it,
// and the "Weighted Mode" checkbox left of it. Views hand it one display table at a time.
class MatrixContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal GRID_WIDTH_FACTOR = 5.0 / 7.0;
    static constexpr qreal SIDE_MARGIN_FACTOR = 0.025;

    // When the grid's 169 cells are made: with the panel, or when something first needs them (the
    // owner's first show, new content, a draw-mode or highlight change).
    enum class GridCells { WITH_PANEL, ON_FIRST_USE };

    // table_model: the page's table model, kept for the hover pop-up.
    MatrixContainer(qreal aspect_ratio, QObject* table_model, QGraphicsItem* parent = nullptr,
        GridCells cells = GridCells::WITH_PANEL);

    void update_matrix(const std::optional<HandDict>& hand_dict,
        const std::optional<HandTypeDict>& hand_type_dict, MatrixCellMode mode,
        const std::optional<CombinationValues>& h_range = std::nullopt);
    // The same from shared tables (hand_weights: the range), copying none of them.
    void update_matrix(const SharedCellInput& input, MatrixCellMode mode);
    void highlight_cells(const QString& title);
    void set_solver_controller(SolverController* controller);
    SolverController* solver_controller() const;
    void set_current_selection_mode(PostflopNavigationMode mode);
    std::optional<PostflopNavigationMode> current_selection_mode() const;
    void set_scene_margin_factor(qreal factor);
    void change_cell_draw_mode(MatrixCellDrawMode draw_mode);
    QObject* table_model() const;

    bool is_weighted_on() const;
    QRectF checkbox_rect() const;
    QGraphicsTextItem* checkbox_label() const;
    MatrixCellContainer* grid() const;
    ActionFrequencyOverviewContainer* bar() const;
    BetInformationContainer* bet_informations() const;
    // The hover pop-up; none before the first hover.
    DetailMatrixViewContainer* detail_view() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void on_draw_mode_changed(tv::MatrixCellDrawMode draw_mode);
    void lock_detail_cells(bool locked);
    void show_detail_matrix_view_container(
        const tv::ActionFrequencies& frequencies, const QString& title, tv::MatrixCellMode mode);
    void adjust_rect(const QRectF& rect);

Q_SIGNALS:
    void show_strategy_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_range_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_equity_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_ev_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void is_out_of_focus_signal();
    void should_lock_detail_cells_signal(bool locked);
    void draw_mode_changed_signal(tv::MatrixCellDrawMode draw_mode);

protected:
    // From the scene rectangle, as adjust_rect cuts it.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // The pop-up tells about the hand type under the pointer: with none there it goes, unless a
    // locked cell holds it.
    void hide_detail_view_unless_locked();
    void place_checkbox();
    void place_detail_view();

    QObject* m_table_model = nullptr;
    QPointer<SolverController> m_solver_controller;
    std::optional<PostflopNavigationMode> m_current_selection_mode;
    qreal m_scene_margin_factor = 0.0;
    bool m_weighted_on = true;
    bool m_cell_locked = false;
    QRectF m_checkbox_rect;
    QGraphicsTextItem* m_checkbox_label = nullptr;
    MatrixCellContainer* m_grid = nullptr;
    ActionFrequencyOverviewContainer* m_bar = nullptr;
    BetInformationContainer* m_bet_informations = nullptr;
    DetailMatrixViewContainer* m_detail_view = nullptr;
};

} // namespace tv
