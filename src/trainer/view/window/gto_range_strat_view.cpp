/*
 * Draws one player's hand matrix and, below it, a strip with the details of a cell. Signals of the
 * solver model, the mode switch and calls from the owning window lead to show_strategy or
 * show_range, which read the tables from the model and hand them to the matrix panel. The chosen
 * mode, the view's own player and the type of the current node decide between a filled grid, a
 * grey one and no change. The items exist once populate_scene has run; until then the drawing and
 * strip slots return without effect.
 */
#include "trainer/view/window/gto_range_strat_view.h"

#include "foundation/palette.h"
#include "solver/solver_controller.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"
#include "viewer/view/matrix/matrix_detail_strip.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QResizeEvent>

namespace tv {

// The titles are both the button texts and the values m_current_mode is compared with, so the
// title a switch press delivers can be stored as it is.
const QString GTORangeStratView::STRATEGY_TITLE = QStringLiteral("Strategy");
const QString GTORangeStratView::RANGE_TITLE = QStringLiteral("Range");

namespace {

constexpr qreal SWITCH_WIDTH_FACTOR = 1.0 / 3.0;
constexpr qreal SWITCH_ASPECT = 0.125;

} // namespace

GTORangeStratView::GTORangeStratView(QWidget* parent, PostflopPokerTableModel* table_model,
    PostflopPokerTableController* table_controller, SolverWorker* job_queue, TableType table_type)
    : QGraphicsView(parent)
    , m_table_type(table_type)
    , m_table_model(table_model)
    , m_table_controller(table_controller)
    , m_job_queue(job_queue)
{
    if (m_table_model) {
        // The signals connected below report later changes, so the node already on the table is
        // read once here.
        const GameStatePostflop state = m_table_model->snapshot().state;
        m_current_node_type = state.current_node_type();
        // An empty text leaves the optional unset, so current_node() can tell that there is no
        // node yet.
        if (!state.current_node().empty())
            m_current_node = QString::fromStdString(state.current_node());
        connect(m_table_model, &PostflopPokerTableModel::current_node_type_changed, this,
            &GTORangeStratView::on_current_node_type_changed);
        connect(m_table_model, &PostflopPokerTableModel::current_node_changed, this,
            &GTORangeStratView::on_current_node_changed);
    }
    if (m_table_controller)
        connect(m_table_controller, &PostflopPokerTableController::highlight_cells_signal, this,
            &GTORangeStratView::highlight_cells);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    m_scene = new QGraphicsScene(QRectF(rect()), this);
    setScene(m_scene);
}

void GTORangeStratView::set_solver(SolverController* solver_controller)
{
    // Stored before the model check, because populate_scene hands the controller to the panel
    // whether or not it has a model.
    m_solver_controller = solver_controller;
    if (!solver_controller || !solver_controller->model())
        return;
    SolverModel* model = solver_controller->model();
    // Written on the job thread: these arrive queued on the interface thread.
    connect(model, &SolverModel::strategy_changed, this, &GTORangeStratView::show_strategy);
    connect(model, &SolverModel::range_ip_changed, this, &GTORangeStratView::show_range_ip);
    connect(model, &SolverModel::range_oop_changed, this, &GTORangeStratView::show_range_oop);
    // With the view as context object the lambda runs on the view's thread, and the connection
    // ends when the view is destroyed.
    connect(model, &SolverModel::solver_state_changed, this, [this]() { viewport()->update(); });
    // Covers a solver set after populate_scene; in the other order populate_scene passes it on.
    if (m_panel)
        m_panel->set_solver_controller(solver_controller);
}

void GTORangeStratView::set_node_type_index(NodeType player)
{
    // Nothing is redrawn here; the next show call works with the new player.
    m_player = player;
}

void GTORangeStratView::set_matrix_nav_title(const QString& title)
{
    m_side_title = title;
    if (m_title_label)
        m_title_label->setPlainText(title);
    update_scene();
}

void GTORangeStratView::populate_scene()
{
    // The panel doubles as the mark that the scene is built, so a second call adds nothing.
    if (m_panel)
        return;
    m_root = new QCustomGraphicsWidget();
    m_scene->addItem(m_root);

    m_switch = new GTOTrainerSwitchButton(SWITCH_WIDTH_FACTOR, m_root);
    m_switch->set_aspect_ration(SWITCH_ASPECT);
    m_switch->set_idle_color(COLOR_WHITE);
    // The flag preselects the button of the current mode, which is Range at first because
    // m_current_mode begins as RANGE_TITLE.
    m_switch->add_switch_button(STRATEGY_TITLE, m_current_mode == STRATEGY_TITLE);
    m_switch->add_switch_button(RANGE_TITLE, m_current_mode == RANGE_TITLE);
    connect(m_switch, &GTOTrainerSwitchButton::selection_changed_signal, this,
        &GTORangeStratView::on_selection_changed);

    m_title_label = new QGraphicsTextItem(m_side_title);
    m_scene->addItem(m_title_label);

    m_panel = new MatrixContainer(20.0 / 29.0, m_table_model);
    m_panel->set_solver_controller(m_solver_controller);
    m_panel->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    connect(m_panel, &MatrixContainer::show_strategy_details_signal, this,
        &GTORangeStratView::show_strategy_details);
    connect(
        m_panel, &MatrixContainer::show_range_details_signal, this, &GTORangeStratView::show_range_details);
    connect(m_panel, &MatrixContainer::is_out_of_focus_signal, this,
        &GTORangeStratView::on_matrix_container_out_of_focus);
    connect(m_panel, &MatrixContainer::should_lock_detail_cells_signal, this,
        &GTORangeStratView::lock_matrix_detail_cell_container);
    // Panel and strip report a draw mode change to the same slot, which sets it on both, so the
    // two stay alike.
    connect(
        m_panel, &MatrixContainer::draw_mode_changed_signal, this, &GTORangeStratView::on_draw_mode_changed);

    m_strip = make_detail_strip(m_panel, SCENE_MARGIN_FACTOR);
    connect(m_strip, &MatrixDetailCellContainer::draw_mode_changed_signal, this,
        &GTORangeStratView::on_draw_mode_changed);

    m_scene->addItem(m_panel);
    m_scene->addItem(m_strip);
    const QRectF scene_rect = m_scene->sceneRect();
    // Both rects are set before update_scene, which reads the panel's height to place the strip
    // under it.
    m_panel->adjust_rect(scene_rect);
    m_strip->adjust_rect(scene_rect);
    update_scene();
}

void GTORangeStratView::update_scene()
{
    // A title change or a resize can come before populate_scene, when the root, switch, label and
    // strip are still null.
    if (!m_panel)
        return;
    const QRectF scene_rect = m_scene->sceneRect();
    const qreal scene_height = scene_rect.height();
    const qreal off = scene_height * SCENE_MARGIN_FACTOR;
    m_root->setGeometry(0, 0, width(), height());
    // The position below is worked out from the switch's width and height, so its geometry is
    // updated before they are read.
    m_switch->update_geometry();
    const qreal switch_height = m_switch->height();
    m_switch->setPos((width() - m_switch->width()) / 2, switch_height / 2);
    m_switch->update_geometry();

    apply_font(m_title_label, int(switch_height / 1.4), QFont::Bold, {}, COLOR_UI_GRAY_3);
    m_title_label->setPlainText(m_side_title);
    m_title_label->setPos(3 * off, m_switch->pos().y());

    // With a scene height of 700 and a switch 30 high, the switch sits at y 15 and the panel at 15
    // + 30 + 10 = 55. The strip follows another 10 below the panel's lower edge.
    const qreal panel_y = int(m_switch->pos().y() + switch_height + scene_height / 70);
    m_panel->setPos(off, panel_y);
    m_strip->setPos(off, panel_y + m_panel->height() + scene_height / 70);
}

void GTORangeStratView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The scene takes the viewport's size, so one scene unit is one pixel. This has to precede
    // update_scene, which derives margins and gaps from the scene rect.
    m_scene->setSceneRect(0, 0, event->size().width(), event->size().height());
    update_scene();
}

PostflopNavigationMode GTORangeStratView::selection_mode() const
{
    if (m_current_mode == STRATEGY_TITLE)
        return PostflopNavigationMode::STRATEGY;
    // The strategy mode is shared by both players; for ranges, a player other than IP_DEC counts
    // as out of position.
    return m_player == NodeType::IP_DEC ? PostflopNavigationMode::RANGE_IP
                                        : PostflopNavigationMode::RANGE_OOP;
}

void GTORangeStratView::on_selection_changed(const QString& title)
{
    // Stored first, since selection_mode() and the show methods below read it.
    m_current_mode = title;
    show_information();
}

void GTORangeStratView::show_information()
{
    if (m_panel)
        m_panel->set_current_selection_mode(selection_mode());
    if (m_current_mode == STRATEGY_TITLE) {
        show_strategy();
    } else if (m_current_mode == RANGE_TITLE) {
        // Both are tried, and show_range drops the one that is not this view's player, so at most
        // one table is drawn.
        show_range_oop();
        show_range_ip();
    }
}

void GTORangeStratView::show_strategy()
{
    if (!m_panel)
        return;
    // Without a solver or model an empty table stands in, which greys the grid instead of leaving
    // old hands on it.
    const MatrixTable strategy = m_solver_controller && m_solver_controller->model()
        ? m_solver_controller->model()->strategy()
        : MatrixTable {};
    // An unset node type equals no player and so gives the grey grid, as does a view for IP_DEC
    // while the node is OOP_DEC. In range mode an arriving strategy also ends in the else branch,
    // and the grid stays grey until show_range fills it.
    if (!strategy.empty() && m_current_mode == STRATEGY_TITLE && m_current_node_type == m_player) {
        m_panel->update_matrix(
            strategy.hand_dict, strategy.hand_type_dict, MatrixCellMode::STRATEGY, strategy.range);
    } else {
        // Not this side's turn, or nothing loaded: a grey grid rather than another player's strategy.
        m_panel->update_matrix(HandDict(CombinationActions {}), HandTypeDict(KeyedHandTypeValues {}),
            MatrixCellMode::STRATEGY, std::nullopt);
    }
    m_panel->update();
    viewport()->update();
}

void GTORangeStratView::show_range(bool ip)
{
    if (!m_panel || !m_solver_controller || !m_solver_controller->model())
        return;
    // Both range signals reach both views, so each view filters: show_range(true) goes on only
    // where m_player is IP_DEC, and only in range mode.
    if (m_current_mode != RANGE_TITLE || m_player != (ip ? NodeType::IP_DEC : NodeType::OOP_DEC))
        return;
    SolverModel* model = m_solver_controller->model();
    const MatrixTable range = ip ? model->range_ip() : model->range_oop();
    // Unlike show_strategy, an empty table leaves the matrix as it was.
    if (range.empty())
        return;
    // For a range, the hand values themselves also serve as the last argument, where show_strategy
    // passes strategy.range. If the table gives no CombinationValues, nullopt goes in instead.
    const auto* own = range.hand_dict_as<CombinationValues>();
    m_panel->update_matrix(range.hand_dict, range.hand_type_dict, MatrixCellMode::RANGE,
        own ? std::optional<CombinationValues>(*own) : std::nullopt);
    m_panel->update();
    viewport()->update();
}

void GTORangeStratView::show_range_ip()
{
    show_range(true);
}

void GTORangeStratView::show_range_oop()
{
    show_range(false);
}

void GTORangeStratView::on_current_node_type_changed(std::optional<NodeType> type)
{
    // The matrix keeps its content here; the new type counts from the next show_strategy on.
    m_current_node_type = type;
    viewport()->update();
}

void GTORangeStratView::on_current_node_changed(const QString& node)
{
    m_current_node = node;
}

void GTORangeStratView::highlight_cells(const QString& title)
{
    if (m_panel)
        m_panel->highlight_cells(title);
}

void GTORangeStratView::fill_strip(
    MatrixCellMode mode, const CellDetailParams& params, const QStringList& combinations)
{
    if (!m_strip)
        return;
    // The board cards are taken from the table model at each call, so the cells match the board of
    // that moment.
    m_strip->add_cells(mode, params, combinations, strip_board_cards(m_table_model));
}

void GTORangeStratView::show_strategy_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::STRATEGY, params, combinations);
}

void GTORangeStratView::show_range_details(const CellDetailParams& params, const QStringList& combinations)
{
    fill_strip(MatrixCellMode::RANGE, params, combinations);
}

void GTORangeStratView::on_matrix_container_out_of_focus()
{
    if (m_strip)
        m_strip->set_visible(false);
}

void GTORangeStratView::lock_matrix_detail_cell_container(bool locked)
{
    if (m_strip)
        m_strip->set_should_lock_cells(locked);
}

void GTORangeStratView::on_draw_mode_changed(MatrixCellDrawMode draw_mode)
{
    if (m_panel)
        m_panel->change_cell_draw_mode(draw_mode);
    if (m_strip)
        m_strip->change_cell_draw_mode(draw_mode);
}

} // namespace tv
