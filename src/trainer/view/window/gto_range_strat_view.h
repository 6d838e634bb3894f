/*
 * Declares the view for one side of the range and strategy window. The owner creates it, sets
 * solver and player, calls populate_scene and then sets the title; afterwards the slots keep it
 * current, driven by the solver model, the table model and the view's own items. The accessors
 * hand out the inner items, which are null before populate_scene.
 */
#pragma once

#include "foundation/enums.h"
#include "solver/matrix_table.h"
#include "sources/solver_worker.h"
#include "viewer/view/matrix/matrix_cell.h"

#include <QGraphicsView>
#include <QPointer>

#include <optional>

class QGraphicsTextItem;

namespace tv {

class GTOTrainerSwitchButton;
class MatrixContainer;
class MatrixDetailCellContainer;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class QCustomGraphicsWidget;
class SolverController;

// One side of the range and strategy window: a hand matrix of one player with a switch between his
// strategy and his range. It only draws; the window loads the tables.
class GTORangeStratView : public QGraphicsView {
    Q_OBJECT
public:
    // Share of the scene height used as margin, so 700 gives 3.5; the panel and the strip get the
    // same factor.
    static constexpr qreal SCENE_MARGIN_FACTOR = 0.005;
    static const QString STRATEGY_TITLE;
    static const QString RANGE_TITLE;

    GTORangeStratView(QWidget* parent, PostflopPokerTableModel* table_model,
        PostflopPokerTableController* table_controller, SolverWorker* job_queue, TableType table_type);

    void set_solver(SolverController* solver_controller);
    // player: the decision node this side stands for, IP_DEC or OOP_DEC.
    void set_node_type_index(NodeType player);
    void set_matrix_nav_title(const QString& title);
    // Builds the items once; later calls return at once.
    void populate_scene();
    void update_scene();

    TableType table_type() const { return m_table_type; }
    SolverWorker* job_queue() const { return m_job_queue; }
    NodeType player() const { return m_player; }
    QString current_mode() const { return m_current_mode; }
    std::optional<QString> current_node() const { return m_current_node; }
    std::optional<NodeType> current_node_type() const { return m_current_node_type; }
    MatrixContainer* panel() const { return m_panel; }
    MatrixDetailCellContainer* strip() const { return m_strip; }
    GTOTrainerSwitchButton* switch_button() const { return m_switch; }
    QGraphicsTextItem* title_label() const { return m_title_label; }

public Q_SLOTS:
    // Redraws for the current mode from what the solver model holds now; it starts no solver
    // query.
    void show_information();
    void show_strategy();
    void show_range_ip();
    void show_range_oop();
    void highlight_cells(const QString& title);
    void on_selection_changed(const QString& title);
    void on_current_node_type_changed(std::optional<tv::NodeType> type);
    void on_current_node_changed(const QString& node);
    void show_strategy_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_range_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void on_matrix_container_out_of_focus();
    void lock_matrix_detail_cell_container(bool locked);
    void on_draw_mode_changed(tv::MatrixCellDrawMode draw_mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Common body of the two range slots; ip names the side whose table arrived, and the other
    // side's view ignores it.
    void show_range(bool ip);
    PostflopNavigationMode selection_mode() const;
    void fill_strip(MatrixCellMode mode, const CellDetailParams& params, const QStringList& combinations);

    TableType m_table_type;
    // Not owned, and read again whenever the strip is filled, so the model has to outlive the
    // view's use of it.
    PostflopPokerTableModel* m_table_model;
    PostflopPokerTableController* m_table_controller;
    // QPointer turns null when the object is deleted, which is why the solver controller is tested
    // before each use of its model.
    QPointer<SolverWorker> m_job_queue;
    QPointer<SolverController> m_solver_controller;
    NodeType m_player = NodeType::OOP_DEC;
    QString m_side_title;
    // Holds STRATEGY_TITLE or RANGE_TITLE; with another text show_information would draw no table.
    QString m_current_mode = RANGE_TITLE;
    // Stays unset while the table model reports no type, and then no strategy is shown.
    std::optional<NodeType> m_current_node_type;
    std::optional<QString> m_current_node;
    // Made in the constructor, unlike the items below, which wait for populate_scene.
    QGraphicsScene* m_scene = nullptr;
    QCustomGraphicsWidget* m_root = nullptr;
    GTOTrainerSwitchButton* m_switch = nullptr;
    QGraphicsTextItem* m_title_label = nullptr;
    MatrixContainer* m_panel = nullptr;
    MatrixDetailCellContainer* m_strip = nullptr;
};

} // namespace tv
