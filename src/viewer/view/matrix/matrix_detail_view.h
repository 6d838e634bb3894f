#pragma once

#include "foundation/enums.h"
#include "solver/matrix_table.h"
#include "sources/solver_worker.h"
#include "viewer/view/matrix/matrix_cell.h"

#include <QGraphicsView>
#include <QPointer>

#include <memory>
#include <optional>

namespace tv {

class MatrixContainer;
class MatrixDetailCellContainer;
class PostflopNavigationContainer;
class SolverController;

// The right half of the viewer pages: the hand matrix panel and, on the postflop page, the mode bar
// above it and the combination strip below it. Decides which display table the matrix shows and asks
// the solver for the tables it does not hold yet.
class MatrixDetailView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal SCENE_MARGIN_FACTOR = 0.005;

    // table_model, table_controller: the page's pair, preflop or postflop after table_type.
    MatrixDetailView(QWidget* parent, QObject* table_model, QObject* table_controller, TableType table_type);

    // Postflop page only, before populate_scene.
    void set_solver(SolverController* solver_controller);
    void populate_scene();
    void update_scene();
    // Queues a job on the application-wide queue when there is one.
    void execute_cmd(JobTarget target, std::string description, JobDoneCallback on_work_done = {});

    TableType table_type() const;
    std::optional<QString> current_node() const;
    std::optional<PostflopNavigationMode> current_mode() const;
    MatrixContainer* panel() const;
    PostflopNavigationContainer* mode_bar() const;
    MatrixDetailCellContainer* strip() const;

public Q_SLOTS:
    // A preflop situation change: the matrix, the bar and the boxes show no strategy until a stack is chosen.
    void on_preflop_spot_cleared();
    // An empty error text shows the tables; any other is printed and greys the matrix.
    void present_preflop_situation(const std::optional<tv::HandDict>& hand_dict,
        const std::optional<tv::HandTypeDict>& hand_type_dict,
        const std::optional<tv::CombinationValues>& h_range, const QString& error_text);
    void on_mode_changed_signal(tv::PostflopNavigationMode mode);
    void on_current_node_changed(const QString& node);
    void on_solver_state_changed();
    void show_strategy();
    void show_range_ip();
    void show_range_oop();
    void show_equity_ip();
    void show_equity_oop();
    void show_ev_ip();
    void show_ev_oop();
    void highlight_cells(const QString& title);
    void show_strategy_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_range_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_equity_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_ev_details(const tv::CellDetailParams& params, const QStringList& combinations);
    void on_matrix_container_out_of_focus();
    void lock_matrix_detail_cell_container(bool locked);
    void on_draw_mode_changed(tv::MatrixCellDrawMode draw_mode);
    void update_matrix_container(const std::optional<tv::HandDict>& hand_dict,
        const std::optional<tv::HandTypeDict>& hand_type_dict, tv::MatrixCellMode mode,
        const std::optional<tv::CombinationValues>& h_range = std::nullopt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The grid's cells are made here at the latest: a page that is never shown never makes them.
    void showEvent(QShowEvent* event) override;

private:
    void show_table(PostflopNavigationMode mode);
    void fill_strip(MatrixCellMode mode, const CellDetailParams& params, const QStringList& combinations);
    void queue_query(PostflopNavigationMode mode);
    // Whether the selected mode's table can still arrive for the node on display.
    bool will_have_table(PostflopNavigationMode mode) const;

    TableType m_table_type;
    QObject* m_table_model = nullptr;
    QObject* m_table_controller = nullptr;
    QPointer<SolverController> m_solver_controller;
    QPointer<SolverWorker> m_job_queue;
    QGraphicsScene* m_scene = nullptr;
    std::optional<QString> m_current_node;
    std::optional<PostflopNavigationMode> m_current_mode;
    // The stored table the matrix shows and its mode: a node step announces one table several ways,
    // and tables are never changed in place, so the same one is not laid out again.
    std::shared_ptr<const MatrixTable> m_shown_table;
    std::optional<PostflopNavigationMode> m_shown_mode;
    PostflopNavigationContainer* m_mode_bar = nullptr;
    MatrixContainer* m_panel = nullptr;
    MatrixDetailCellContainer* m_strip = nullptr;
};

} // namespace tv
