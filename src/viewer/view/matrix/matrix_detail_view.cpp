/*
 * Keeps a hand matrix in step with the solver's tables. A new node, mode or solver state ends in
 * on_mode_changed_signal, which queues a query when the model's table for that mode is empty and
 * then tries to draw. The finished job announces its table through the model's signals, and those
 * reach the same drawing step, show_table, which drops tables of modes that are not selected.
 * Preflop results skip the solver path and go straight to update_matrix_container. The solver is
 * set before populate_scene builds the items, because the panel is handed the solver controller
 * there.
 */
#include "viewer/view/matrix/matrix_detail_view.h"

#include "foundation/logger.h"
#include "foundation/settings.h"
#include "solver/solver_controller.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"
#include "viewer/view/matrix/matrix_detail_strip.h"
#include "viewer/view/navigation/postflop_navigation_container.h"

#include <QGraphicsScene>
#include <QResizeEvent>
#include <QShowEvent>

namespace tv {

namespace {

using Mode = PostflopNavigationMode;

// Both sides of a pair share one cell mode, because the side changes which table is read and not
// how its cells are drawn. The final return covers a value outside the listed modes.
MatrixCellMode matrix_mode_of(Mode mode)
{
    switch (mode) {
    case Mode::STRATEGY: return MatrixCellMode::STRATEGY;
    case Mode::RANGE_IP:
    case Mode::RANGE_OOP: return MatrixCellMode::RANGE;
    case Mode::EQUITY_IP:
    case Mode::EQUITY_OOP: return MatrixCellMode::EQUITY;
    case Mode::EV_IP:
    case Mode::EV_OOP: return MatrixCellMode::EV;
    }
    return MatrixCellMode::DEFAULT;
}

// The mode's table as the model stores it, shared rather than copied.
SharedMatrixTable table_of(const SolverModel& model, Mode mode)
{
    // The state is read once into a local; the shared pointer returned from it keeps the table
    // alive after the local is gone. Callers dereference the result directly and test empty(), so
    // missing data is expected as an empty table, not as null.
    const SolverState state = model.solver_state();
    switch (mode) {
    case Mode::STRATEGY: return state.shared_strategy();
    case Mode::RANGE_IP: return state.shared_range_ip();
    case Mode::RANGE_OOP: return state.shared_range_oop();
    case Mode::EQUITY_IP: return state.shared_equity_ip();
    case Mode::EQUITY_OOP: return state.shared_equity_oop();
    case Mode::EV_IP: return state.shared_ev_ip();
    case Mode::EV_OOP: return state.shared_ev_oop();
    }
    return state.shared_strategy();
}

// A part of a shared table that keeps the whole table alive.
template <typename T>
std::shared_ptr<const T> part_of(const SharedMatrixTable& table, const std::optional<T>& part)
{
    // The aliasing constructor points at the member but counts references on the table, so nothing
    // is copied and the part cannot outlive its table. An unset part becomes a null pointer.
    return part ? std::shared_ptr<const T>(table, &*part) : nullptr;
}

} // namespace

MatrixDetailView::MatrixDetailView(
    QWidget* parent, QObject* table_model, QObject* table_controller, TableType table_type)
    : QGraphicsView(parent)
    , m_table_type(table_type)
    , m_table_model(table_model)
    , m_table_controller(table_controller)
    , m_job_queue(get_solver_worker())
{
    // The casts find out which page this is: a controller of neither type, or null, connects
    // nothing. Only the preflop controller has a cleared spot to announce; postflop reports its
    // changes through the model's node signal below.
    if (auto* controller = qobject_cast<PostflopPokerTableController*>(table_controller))
        connect(controller, &PostflopPokerTableController::highlight_cells_signal, this,
            &MatrixDetailView::highlight_cells);
    else if (auto* controller = qobject_cast<PreflopPokerTableController*>(table_controller)) {
        connect(controller, &PreflopPokerTableController::highlight_cells_signal, this,
            &MatrixDetailView::highlight_cells);
        connect(controller, &PreflopPokerTableController::spot_cleared_signal, this,
            &MatrixDetailView::on_preflop_spot_cleared);
    }
    if (table_type == TableType::POSTFLOP_T)
        if (auto* model = qobject_cast<PostflopPokerTableModel*>(table_model))
            connect(model, &PostflopPokerTableModel::current_node_changed, this,
                &MatrixDetailView::on_current_node_changed);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    // Every item here sets what it draws with, and those that change more than that restore it
    // themselves: the view does not save and restore the painter around each of its few hundred items.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The view is the scene's parent and deletes it. The scene must exist before the first
    // resizeEvent, which uses it without asking.
    m_scene = new QGraphicsScene(QRectF(rect()), this);
    setScene(m_scene);
}

void MatrixDetailView::set_solver(SolverController* solver_controller)
{
    // Held in a QPointer, so it reads as null once the controller is destroyed, and the later
    // checks for null cover that case too. It is stored even when there is no model yet to connect
    // to.
    m_solver_controller = solver_controller;
    if (!solver_controller || !solver_controller->model())
        return;
    SolverModel* model = solver_controller->model();
    // The model's tables are written on the job thread: these arrive queued on the interface thread.
    connect(model, &SolverModel::strategy_changed, this, &MatrixDetailView::show_strategy);
    connect(model, &SolverModel::range_ip_changed, this, &MatrixDetailView::show_range_ip);
    connect(model, &SolverModel::range_oop_changed, this, &MatrixDetailView::show_range_oop);
    connect(model, &SolverModel::equity_ip_changed, this, &MatrixDetailView::show_equity_ip);
    connect(model, &SolverModel::equity_oop_changed, this, &MatrixDetailView::show_equity_oop);
    connect(model, &SolverModel::ev_ip_changed, this, &MatrixDetailView::show_ev_ip);
    connect(model, &SolverModel::ev_oop_changed, this, &MatrixDetailView::show_ev_oop);
    connect(model, &SolverModel::solver_state_changed, this, &MatrixDetailView::on_solver_state_changed);
    // The panel normally takes the controller in populate_scene; this covers one that was built
    // earlier.
    if (m_panel)
        m_panel->set_solver_controller(solver_controller);
}

void MatrixDetailView::populate_scene()
{
    // The panel pointer doubles as the mark that the scene is built, so a second call adds
    // nothing.
    if (m_panel)
        return;
    if (m_table_type == TableType::PREFLOP_T) {
        // The preflop page gets the panel alone. The mode bar and strip pointers stay null there,
        // which is why the methods that use them check first.
        m_panel = new MatrixContainer(
            20.0 / 29.0, m_table_model, nullptr, MatrixContainer::GridCells::ON_FIRST_USE);
        m_panel->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
        connect(m_panel, &MatrixContainer::draw_mode_changed_signal, this,
            &MatrixDetailView::on_draw_mode_changed);
    } else {
        m_mode_bar = new PostflopNavigationContainer(QRectF(rect()), 1.0 / 15.0);
        connect(m_mode_bar, &PostflopNavigationContainer::mode_changed_signal, this,
            &MatrixDetailView::on_mode_changed_signal);
        m_mode_bar->set_scene_margin_factor(SCENE_MARGIN_FACTOR);

        m_panel = new MatrixContainer(
            20.0 / 29.0, m_table_model, nullptr, MatrixContainer::GridCells::ON_FIRST_USE);
        // Passes on whatever set_solver stored, which is null if it has not run.
        m_panel->set_solver_controller(m_solver_controller);
        m_panel->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
        connect(m_panel, &MatrixContainer::show_strategy_details_signal, this,
            &MatrixDetailView::show_strategy_details);
        connect(m_panel, &MatrixContainer::show_range_details_signal, this,
            &MatrixDetailView::show_range_details);
        connect(m_panel, &MatrixContainer::show_equity_details_signal, this,
            &MatrixDetailView::show_equity_details);
        connect(m_panel, &MatrixContainer::show_ev_details_signal, this, &MatrixDetailView::show_ev_details);
        connect(m_panel, &MatrixContainer::is_out_of_focus_signal, this,
            &MatrixDetailView::on_matrix_container_out_of_focus);
        connect(m_panel, &MatrixContainer::should_lock_detail_cells_signal, this,
            &MatrixDetailView::lock_matrix_detail_cell_container);
        connect(m_panel, &MatrixContainer::draw_mode_changed_signal, this,
            &MatrixDetailView::on_draw_mode_changed);

        // The strip needs the panel to exist, as its click signal is connected to it. Draw mode
        // changes from the strip and from the panel meet in one slot, so both can be kept alike.
        m_strip = make_detail_strip(m_panel, SCENE_MARGIN_FACTOR);
        connect(m_strip, &MatrixDetailCellContainer::draw_mode_changed_signal, this,
            &MatrixDetailView::on_draw_mode_changed);
        m_scene->addItem(m_mode_bar);
        m_scene->addItem(m_strip);
    }
    // Adding an item hands its ownership to the scene, so the raw pointers kept here are not
    // deleted by this class.
    m_scene->addItem(m_panel);
    // The items size themselves from the scene rectangle when it changes; give them the current one.
    const QRectF scene_rect = m_scene->sceneRect();
    if (m_mode_bar)
        m_mode_bar->adjust_rect(scene_rect);
    m_panel->adjust_rect(scene_rect);
    if (m_strip)
        m_strip->adjust_rect(scene_rect);
    // Positions are computed from the items' heights, so this has to follow the adjust_rect calls.
    update_scene();
}

void MatrixDetailView::update_scene()
{
    // A resize can come before populate_scene, when there is nothing to place.
    if (!m_panel)
        return;
    const qreal scene_height = m_scene->sceneRect().height();
    const qreal off = scene_height * SCENE_MARGIN_FACTOR;
    if (m_table_type == TableType::PREFLOP_T) {
        // There is no mode bar here, but the panel still starts a fifteenth of the scene height
        // further down. With scene and view both 1050 high, 5.25 + 70 + 15 = 90.25, cut to 90.
        m_panel->setPos(off, int(off + scene_height / 15 + height() / 70.0));
        return;
    }
    // The order matters: the panel's place comes from the bar's position and height, and the
    // strip's from the panel's. In a scene 1050 high with a bar of 70, the panel starts at
    // int(5.25 + 70 + 15) = 90; a panel of 700 then puts the strip at 90 + 700 + 15 = 805.
    m_mode_bar->setPos(off, off);
    const qreal panel_y = int(m_mode_bar->pos().y() + m_mode_bar->height() + scene_height / 70);
    m_panel->setPos(off, panel_y);
    m_strip->setPos(off, panel_y + m_panel->height() + scene_height / 70);
}

void MatrixDetailView::paintEvent(QPaintEvent* event)
{
    // Each strategy cell checks the settings for its colours: one look at the file for the whole pass.
    const ConfigLookupPass settings_pass;
    QGraphicsView::paintEvent(event);
}

void MatrixDetailView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The scene takes the view's size, so one scene unit is one pixel. It changes before
    // update_scene because the items resize on it, and the positions depend on their new heights.
    m_scene->setSceneRect(0, 0, event->size().width(), event->size().height());
    update_scene();
}

void MatrixDetailView::showEvent(QShowEvent* event)
{
    // The cells are added before the base class handles the event, so they are in place for the
    // first paint. Before populate_scene there is no grid to fill.
    if (m_panel)
        m_panel->grid()->add_cells();
    QGraphicsView::showEvent(event);
}

void MatrixDetailView::execute_cmd(JobTarget target, std::string description, JobDoneCallback on_work_done)
{
    // The worker may not have existed when the view was built, or may have been destroyed since,
    // which the QPointer shows as null; so it is looked up again for the next job. If there is
    // still none, the job is dropped and its callback does not run.
    if (!m_job_queue)
        m_job_queue = get_solver_worker();
    if (m_job_queue)
        m_job_queue->add_work(std::move(target), std::move(description), std::move(on_work_done));
}

void MatrixDetailView::present_preflop_situation(const std::optional<HandDict>& hand_dict,
    const std::optional<HandTypeDict>& hand_type_dict, const std::optional<CombinationValues>& h_range,
    const QString& error_text)
{
    if (!error_text.isEmpty()) {
        cprint(std::string(RED_COLOR) + error_text.toStdString() + END_COLOR);
        // The tables are still handed over, but in DEFAULT mode and without the range.
        update_matrix_container(hand_dict, hand_type_dict, MatrixCellMode::DEFAULT);
        return;
    }
    // An empty range is passed on as no range at all, so the cells are not given a range without
    // entries.
    const bool has_range = h_range && !h_range->empty();
    update_matrix_container(
        hand_dict, hand_type_dict, MatrixCellMode::STRATEGY, has_range ? h_range : std::nullopt);
}

void MatrixDetailView::on_preflop_spot_cleared()
{
    // Null tables also make update_matrix_container forget the last solver table.
    update_matrix_container(std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
    // Cells dimmed for one of the old spot's actions are lit again.
    if (m_panel)
        m_panel->highlight_cells(QStringLiteral("NONE"));
}

void MatrixDetailView::on_mode_changed_signal(PostflopNavigationMode mode)
{
    // The mode is stored first because show_table compares against it and would otherwise refuse
    // the table just selected.
    m_current_mode = mode;
    if (m_panel)
        m_panel->set_current_selection_mode(mode);
    // A table already in the model is drawn at once without a job. An empty one is asked for, and
    // show_table still runs below so that it can clear the matrix when no table is going to come.
    if (m_solver_controller && m_solver_controller->model()
        && table_of(*m_solver_controller->model(), mode)->empty())
        queue_query(mode);
    show_table(mode);
}

bool MatrixDetailView::will_have_table(PostflopNavigationMode mode) const
{
    // An empty string counts as no node, the same as a node that was not set.
    if (!m_current_node || m_current_node->isEmpty())
        return false;
    // Range, equity and EV tables are expected at every node; strategy alone depends on someone
    // having a decision to make there.
    if (mode != Mode::STRATEGY)
        return true;
    const auto* model = qobject_cast<PostflopPokerTableModel*>(m_table_model);
    if (!model)
        return true;
    // The type comes from the model's present state, not from the node string. An unknown type or
    // one without a deciding position means no strategy; without a postflop model the answer above
    // is yes.
    const auto type = model->snapshot().state.current_node_type();
    return type && deciding_position(*type);
}

void MatrixDetailView::queue_query(PostflopNavigationMode mode)
{
    // Without a node there is nothing to ask for; the first node change asks again. A dealt card or
    // the end of the hand has no strategy to ask for.
    if (!will_have_table(mode))
        return;
    SolverController* solver = m_solver_controller;
    // The node is copied into the job by value, since the job runs later on another thread and
    // m_current_node may have moved on by then.
    const std::string node = m_current_node->toStdString();
    JobTarget target;
    std::string description;
    switch (mode) {
    case Mode::STRATEGY:
        target = [solver, node]() -> JobReply { return solver->show_strategy(node); };
        description = "show_strategy " + node;
        break;
    case Mode::RANGE_IP:
    case Mode::RANGE_OOP: {
        // The side is worked out once, so the call and its description name the same player.
        // Equity and EV below follow the same pattern.
        const std::string side = text_of(mode == Mode::RANGE_IP ? Position::IP : Position::OOP);
        target = [solver, side, node]() -> JobReply { return solver->show_range(side, node); };
        description = "show_range " + side + " " + node;
        break;
    }
    case Mode::EQUITY_IP:
    case Mode::EQUITY_OOP: {
        const std::string side = text_of(mode == Mode::EQUITY_IP ? Position::IP : Position::OOP);
        target = [solver, side, node]() -> JobReply { return solver->show_equity(side, node); };
        description = "show_equity " + side + " " + node;
        break;
    }
    case Mode::EV_IP:
    case Mode::EV_OOP: {
        const std::string side = text_of(mode == Mode::EV_IP ? Position::IP : Position::OOP);
        target = [solver, side, node]() -> JobReply { return solver->show_ev(side, node); };
        description = "show_ev " + side + " " + node;
        break;
    }
    }
    // No completion callback is passed: the table comes back through the model's change signals
    // connected in set_solver.
    execute_cmd(std::move(target), std::move(description));
}

void MatrixDetailView::on_current_node_changed(const QString& node)
{
    // Stored before the mode is applied again, because the query and the check for a possible
    // table both read it. Without a mode bar the strategy is selected.
    m_current_node = node;
    on_mode_changed_signal(m_mode_bar ? m_mode_bar->selected_mode() : Mode::STRATEGY);
}

void MatrixDetailView::on_solver_state_changed()
{
    // The new state may hold a table for the selected mode or lack it, so the same path as a mode
    // change draws it or asks for it.
    on_mode_changed_signal(m_mode_bar ? m_mode_bar->selected_mode() : Mode::STRATEGY);
}

void MatrixDetailView::show_table(PostflopNavigationMode mode)
{
    // Every cell asks for the action colours: one look at the settings file for all of them.
    const ConfigLookupPass settings_pass;
    // Tables and node changes arrive in any order: only the selected mode's present table is drawn.
    if (m_current_mode != mode || !m_solver_controller || !m_solver_controller->model())
        return;
    // This reference keeps the table alive while it is drawn, even if the model takes a new one
    // meanwhile.
    const SharedMatrixTable shared = table_of(*m_solver_controller->model(), mode);
    const MatrixTable& table = *shared;
    if (table.empty()) {
        // No table will come: no spot, or a dealt card or the end of the hand, which have no strategy.
        // The matrix must not keep another spot's or node's strategy.
        if (!will_have_table(mode))
            update_matrix_container(std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
        // When a table is still expected, the old picture stays until its signal arrives, so the
        // matrix does not flash empty on a step between nodes.
        return;
    }
    // A step restored from its stored tables brings equal tables under a new pointer: the cells show
    // them already.
    if (m_shown_table && m_shown_mode == mode && (shared == m_shown_table || table == *m_shown_table))
        return;
    // The parts point into the shared table, so the panel can hold them without a copy.
    SharedCellInput input { part_of(shared, table.hand_dict), part_of(shared, table.hand_type_dict),
        part_of(shared, table.range) };
    // In a range table the hand values are themselves the weights, so the same map is also passed
    // as hand_weights. If the map holds another type of value, hand_dict_as gives null and the
    // weights stay null.
    if (mode == Mode::RANGE_IP || mode == Mode::RANGE_OOP) {
        const auto* own = table.hand_dict_as<CombinationValues>();
        input.hand_weights = own ? std::shared_ptr<const CombinationValues>(shared, own) : nullptr;
    }
    if (m_panel) {
        // The panel repaints itself; the mode bar and the strip above and below it stay as they are.
        m_panel->update_matrix(input, matrix_mode_of(mode));
        m_panel->update();
        // Recorded only once a panel has taken the table. Without a panel nothing is marked as
        // shown, so the same table is still drawn after populate_scene.
        m_shown_table = shared;
        m_shown_mode = mode;
    }
    update_scene();
}

// This slot and the six after it differ only in the mode they pass on. Each names its own mode so
// that show_table can drop a table that arrives after the user has switched away.
void MatrixDetailView::show_strategy()
{
    show_table(Mode::STRATEGY);
}

void MatrixDetailView::show_range_ip()
{
    show_table(Mode::RANGE_IP);
}

void MatrixDetailView::show_range_oop()
{
    show_table(Mode::RANGE_OOP);
}

void MatrixDetailView::show_equity_ip()
{
    show_table(Mode::EQUITY_IP);
}

void MatrixDetailView::show_equity_oop()
{
    show_table(Mode::EQUITY_OOP);
}

void MatrixDetailView::show_ev_ip()
{
    show_table(Mode::EV_IP);
}

void MatrixDetailView::show_ev_oop()
{
    show_table(Mode::EV_OOP);
}

void MatrixDetailView::highlight_cells(const QString& title)
{
    if (m_panel)
        m_panel->highlight_cells(title);
}

void MatrixDetailView::fill_strip(
    MatrixCellMode mode, const CellDetailParams& params, const QStringList& combinations)
{
    if (!m_strip)
        return;
    // The board is read afresh on each call, so the cells get the cards of the model's present
    // state.
    m_strip->add_cells(mode, params, combinations, strip_board_cards(m_table_model));
}

void MatrixDetailView::show_strategy_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::STRATEGY, params, combinations);
}

void MatrixDetailView::show_range_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::RANGE, params, combinations);
}

void MatrixDetailView::show_equity_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::EQUITY, params, combinations);
}

void MatrixDetailView::show_ev_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::EV, params, combinations);
}

void MatrixDetailView::on_matrix_container_out_of_focus()
{
    // The strip is hidden, not emptied.
    if (m_strip)
        m_strip->set_visible(false);
}

void MatrixDetailView::lock_matrix_detail_cell_container(bool locked)
{
    if (m_strip)
        m_strip->set_should_lock_cells(locked);
}

// Both take the same draw mode, whichever of them announced it, so the matrix and the strip do not
// drift apart.
void MatrixDetailView::on_draw_mode_changed(MatrixCellDrawMode draw_mode)
{
    if (m_panel)
        m_panel->change_cell_draw_mode(draw_mode);
    if (m_strip)
        m_strip->change_cell_draw_mode(draw_mode);
}

void MatrixDetailView::update_matrix_container(const std::optional<HandDict>& hand_dict,
    const std::optional<HandTypeDict>& hand_type_dict, MatrixCellMode mode,
    const std::optional<CombinationValues>& h_range)
{
    if (!m_panel)
        return;
    // The matrix is about to show something other than a solver table. If the record stayed, going
    // from a strategy to a dealt card and back would find the same table marked as shown, skip it
    // and leave the matrix blank.
    m_shown_table.reset();
    m_shown_mode.reset();
    m_panel->update_matrix(hand_dict, hand_type_dict, mode, h_range);
    m_panel->update();
    // Repaints the whole view, where show_table repaints the panel alone.
    viewport()->update();
}

TableType MatrixDetailView::table_type() const
{
    return m_table_type;
}

// Unset until the first node change; after that it may hold an empty string.
std::optional<QString> MatrixDetailView::current_node() const
{
    return m_current_node;
}

std::optional<PostflopNavigationMode> MatrixDetailView::current_mode() const
{
    return m_current_mode;
}

MatrixContainer* MatrixDetailView::panel() const
{
    return m_panel;
}

// Null before populate_scene, and on the preflop page after it as well; the same holds for the
// strip.
PostflopNavigationContainer* MatrixDetailView::mode_bar() const
{
    return m_mode_bar;
}

MatrixDetailCellContainer* MatrixDetailView::strip() const
{
    return m_strip;
}

} // namespace tv
