/*
 * Runs the pop-up that shows both players' matrices side by side. The constructor collects table,
 * solver and job queue from the trainer controller, and build() hands them to the two views. A
 * node change or show_window leads to load_current_node, which queues one strategy job and two
 * range jobs; the views do not wait for them but redraw on the solver model's signals. The
 * m_visible flag gates this loading, while the node itself is remembered even when the window is
 * hidden.
 */
#include "trainer/view/window/gto_range_strat_window.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "solver/solver_controller.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/view/window/gto_range_strat_view.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "widgets/custom_size_grip.h"
#include "widgets/loading_indicator.h"
#include "widgets/q_custom_graphics_widget.h"
#include "widgets/tab_bar_item.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>

namespace tv {

const QString GTORangeStratWindow::HEADLINE_TEXT = QStringLiteral("GTO Trainer: Range/Strategy Viewer");

GTORangeStratWindow::GTORangeStratWindow(int left, int top, int width, int height, int index,
    QObject* application_controller, GTOTrainerController* trainer_controller, QWidget* parent)
    : QDialog(parent)
    , m_construction_geometry(left, top, width, height)
    , m_index(index)
    , m_application_controller(application_controller)
    , m_trainer_controller(trainer_controller)
{
    setGeometry(m_construction_geometry);
    // Each pointer stays null when its source is missing; load_current_node and execute_cmd test
    // for that, so the window can still open without data.
    if (m_trainer_controller) {
        m_table_controller = m_trainer_controller->table_controller();
        m_job_queue = m_trainer_controller->worker();
    }
    if (m_table_controller) {
        m_table_model = m_table_controller->model();
        m_solver_controller = m_table_controller->solver_controller();
    }
    if (m_table_model)
        connect(m_table_model, &PostflopPokerTableModel::current_node_changed, this,
            &GTORangeStratWindow::on_current_node_changed);
    // Comes last because the views receive the table, solver and queue pointers gathered above.
    build();
}

void GTORangeStratWindow::build()
{
    // Without the system frame, the window paints its own in paintEvent and handles dragging and
    // resizing itself. Changing flags hides a widget in Qt, so this belongs before the first show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(HEADLINE_TEXT);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));

    m_main_frame = new QFrame(this);
    m_main_frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(m_main_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_main_frame);
    layout->addWidget(m_splitter);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this](int, int) { update_content(); });

    // The window's own overlay stays hidden: its queries run on the trainer window's queue, whose
    // overlay shows them.
    m_loading_indicator = new LoadingIndicator();
    m_loading_view = make_busy_overlay(this, m_loading_indicator);

    m_handles = make_window_handles(this);

    m_headline = new QLabel(HEADLINE_TEXT, this);
    m_grip = new CustomSizeGrip(GRIP_SIZE_FACTOR, this);
    m_grip->raise();
    connect(m_grip, &CustomSizeGrip::user_resized, this, &GTORangeStratWindow::on_user_resized);

    // One side's range and strategy, in the splitter's order: in position first.
    const auto add_side = [this](NodeType node_type, const QString& title) {
        // The window is the parent just at first; addWidget below moves the view into the
        // splitter, which then owns it.
        auto* view = new GTORangeStratView(
            this, m_table_model, m_table_controller, m_job_queue, TableType::POSTFLOP_T);
        // The solver is set before populate_scene so that the new panel gets it at once. The title
        // follows, and setting it also lays the scene out again.
        view->set_solver(m_solver_controller);
        view->set_node_type_index(node_type);
        m_splitter->addWidget(view);
        view->populate_scene();
        view->set_matrix_nav_title(title);
        return view;
    };
    m_ip_view = add_side(NodeType::IP_DEC, QStringLiteral("IP:"));
    m_oop_view = add_side(NodeType::OOP_DEC, QStringLiteral("OOP:"));

    update_content();
}

void GTORangeStratWindow::update_content()
{
    const qreal w = width();
    const qreal h = height();
    // A window of 1200 by 720 has a band of 30. The headline then gets x 480, y 7, width 400 and
    // height 16, with 15 as the wished font size.
    const qreal band = h * HEADLINE_BAND_FACTOR;

    m_headline->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; background: transparent;")
                                  .arg(int(readable_pixel_size(band / 2)))
                                  .arg(COLOR_WHITE.name()));
    m_headline->setGeometry(
        int((w - w / 5) / 2), int((band - band / 2) / 2), int(w / 3), int(band / 2 + 1.2));

    // The same truncated band gives both the top and the height, so the frame ends exactly at the
    // window's lower edge: at height 730 the band of 30.4 counts as 30 and leaves 700.
    m_main_frame->setGeometry(0, int(band), int(w), int(h - int(band)));

    m_handles.place(w, band);
    place_overlay_and_grip(this, m_loading_view, m_loading_indicator, m_grip, band);
    update();
}

void GTORangeStratWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Listeners hear of the new size before the children are laid out for it.
    Q_EMIT geometry_changed_signal();
    update_content();
}

void GTORangeStratWindow::paintEvent(QPaintEvent*)
{
    paint_dialog_frame(this, HEADLINE_BAND_FACTOR);
}

void GTORangeStratWindow::mousePressEvent(QMouseEvent* event)
{
    // The factor is the one paintEvent and update_content use, so the area that starts a drag
    // matches the painted band. A press the helper does not take goes on to QDialog.
    if (m_drag.press(this, event, HEADLINE_BAND_FACTOR))
        return;
    QDialog::mousePressEvent(event);
}

void GTORangeStratWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag.move(this, event))
        return;
    QDialog::mouseMoveEvent(event);
}

void GTORangeStratWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

void GTORangeStratWindow::on_user_resized(QPoint position)
{
    // A release left of or above the window's corner wants no size at all: nothing changes.
    if (const auto wanted = grip_size_at_ratio(this, position))
        resize(*wanted);
}

void GTORangeStratWindow::maximize()
{
    setGeometry(toggled_full_screen(m_construction_geometry, m_full_screen));
}

void GTORangeStratWindow::minimize()
{
    // m_visible stays true, so a minimized window goes on loading each new node.
    showMinimized();
}

void GTORangeStratWindow::exit()
{
    hide();
    // From here on node changes are stored but queue no jobs.
    m_visible = false;
}

void GTORangeStratWindow::show_window()
{
    show();
    // Has to be set before load_current_node, which returns while it is false.
    m_visible = true;
    load_current_node();
    // Draws what the model holds already; the jobs just queued report later through the model's
    // signals.
    reload_data();
}

void GTORangeStratWindow::reload_data()
{
    m_ip_view->show_information();
    m_oop_view->show_information();
}

void GTORangeStratWindow::on_current_node_changed(const QString& node)
{
    // Stored even while hidden, so that show_window can load the node the table has reached by
    // then.
    m_current_node = node;
    load_current_node();
}

void GTORangeStratWindow::load_current_node()
{
    if (!m_solver_controller || !m_visible || !m_current_node)
        return;
    // The jobs run later, when m_current_node may hold another node, so each captures its own copy
    // of the text.
    const std::string node = m_current_node->toStdString();
    cprint("[RangeStratWindow] Loading Information for node:", node);
    // The jobs capture this plain pointer and not the window, so they do not depend on the
    // window's life, but the controller has to live until they have run.
    SolverController* solver = m_solver_controller;
    // The strategy first: its arrival empties the range grids, which the ranges then fill again.
    execute_cmd(
        [solver, node]() -> JobReply { return solver->show_strategy(node); }, "show_strategy " + node);
    execute_cmd([solver, node]() -> JobReply { return solver->show_range(text_of(Position::OOP), node); },
        "show_range OOP " + node);
    execute_cmd([solver, node]() -> JobReply { return solver->show_range(text_of(Position::IP), node); },
        "show_range IP " + node);
}

void GTORangeStratWindow::execute_cmd(JobTarget target, std::string description, JobDoneCallback on_work_done)
{
    // Without a queue the job is dropped and on_work_done is not called.
    if (m_job_queue)
        m_job_queue->add_work(std::move(target), std::move(description), std::move(on_work_done));
}

} // namespace tv
