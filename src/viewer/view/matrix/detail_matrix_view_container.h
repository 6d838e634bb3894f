#pragma once

#include "solver/matrix_table.h"
#include "viewer/view/matrix/animated_circle.h"
#include "viewer/view/matrix/detail_matrix_view_cell.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "widgets/custom_drop_shadow_widget.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace tv {

class SolverController;

// The hand-type card: the pop-up left of the matrix that shows the hovered hand type's or combination's
// strategy, a ring of its action frequencies and one row per action, in the EV modes with each action's
// value.
class DetailMatrixViewContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal TOP_REGION_FACTOR = 0.75;
    static constexpr qreal RING_FACTOR = 7.0 / 15.0;
    static constexpr qreal ROW_FACTOR = 0.1;
    static constexpr qreal ROW_GAP_FACTOR = 0.1 / 3.0;
    static constexpr qreal BOTTOM_FACTOR = 0.125;
    static constexpr qreal EV_ROW_SCALE = 0.85;
    // A narrow pop-up still gives each row the height of a line of the smallest readable text
    // (its text is two thirds of the row); the pop-up grows downwards for it.
    static constexpr qreal MIN_ROW_HEIGHT = 1.5 * MIN_TEXT_PIXEL_SIZE;
    // From one row's top to the next.
    static qreal row_pitch(qreal width);

    DetailMatrixViewContainer(qreal relative_width_factor, const ActionFrequencies& frequencies,
        MatrixCellMode mode = MatrixCellMode::STRATEGY, const QString& title = {},
        SolverController* solver_controller = nullptr, QGraphicsItem* parent = nullptr);

    void set_mode(MatrixCellMode mode);
    void set_title(const QString& title);
    // The page's table model: its node type and effective stack decide the rows.
    void set_model(QObject* table_model);
    void set_current_selection_mode(std::optional<PostflopNavigationMode> mode);
    // Reads the strategy, the actions' values and the node type as they are now.
    void get_model_infos();
    // The announced frequencies (used as they are in STRATEGY); decides the rows and rebuilds.
    void set_action_frequency_dict(const ActionFrequencies& frequencies);
    void update_container();

    MatrixCellMode mode() const;
    QString title() const;
    const ActionFrequencies& frequencies() const;
    // Action key to value, in the EV modes with their table present.
    const std::optional<ActionFrequencies>& action_evs() const;
    CustomDropShadowWidget* shadow() const;
    AnimatedCircle* ring() const;
    const std::vector<DetailMatrixViewCell*>& rows() const;

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    bool decide_rows(const ActionFrequencies& announced);
    void clear_content();

    qreal m_relative_width_factor = 0.2;
    QString m_title;
    MatrixCellMode m_mode = MatrixCellMode::STRATEGY;
    std::optional<PostflopNavigationMode> m_selection_mode;
    QPointer<QObject> m_table_model;
    QPointer<SolverController> m_solver_controller;
    ActionFrequencies m_frequencies;
    OrderedMap<QColor> m_colors;
    std::optional<ActionFrequencies> m_evs;

    // What the last read found.
    std::optional<MatrixTable> m_strategy;
    std::optional<MatrixTable> m_evs_for_action;
    std::optional<NodeType> m_node_type;

    CustomDropShadowWidget* m_shadow = nullptr;
    AnimatedCircle* m_ring = nullptr;
    std::vector<DetailMatrixViewCell*> m_rows;
};

} // namespace tv
