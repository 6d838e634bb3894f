/*
 * Runs one trainer window, for playing hands or for reviewing stored ones, and ties the engine,
 * the solver, the table and the panels together. The constructor sets up engine, solver and table
 * first, because the panels built afterwards take pointers to them. In play, the engine's model
 * signals fill the hand info, history and statistics panels; in a review, prepare_for_review feeds
 * the same slots from stored records. Slow solver and server work runs as jobs on the engine's
 * queue, and results return to the window through queued calls that check that it still exists and
 * has not exited. Every way of closing leads to finish_session, which acts once and makes the
 * solver's exit the queue's last job.
 */
#include "trainer/view/window/gto_trainer_window.h"

#include "foundation/constants.h"
#include "foundation/error.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "server/user_client.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/session_files.h"
#include "trainer/view/window/gto_range_strat_window.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/gto_trainer_hand_info_view.h"
#include "trainer/view/window/gto_trainer_session_stats_view.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/trainer_window_client.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "widgets/custom_size_grip.h"
#include "widgets/loading_indicator.h"
#include "widgets/q_custom_graphics_widget.h"
#include "widgets/tab_bar_item.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>

#include <random>

namespace tv {

namespace {

// Shares of the width of the frame around each panel, turned into pixels in update_layout.
constexpr qreal INFO_INSET_FACTOR = 0.025;
constexpr qreal HISTORY_INSET_FACTOR = 0.01;

// The match is exact, case and spaces included. An unknown label gives no value; the stored hand
// is then shown from its recorded steps without loading a tree.
std::optional<Situation> situation_of_label(const std::string& label)
{
    if (label == "Heads-Up")
        return Situation::HU;
    if (label == "Blind vs Blind")
        return Situation::SB_VS_BB;
    if (label == "BTN vs BB")
        return Situation::BTN_VS_BB;
    if (label == "BTN vs SB")
        return Situation::BTN_VS_SB;
    return std::nullopt;
}

// A recorded step back as a table state. The seats in the hand are the situation's, never guessed
// from the amounts: the seat out of the hand may hold more chips than either player.
GameStatePostflop game_state_of(const TrainerGameState& stored, const Decimal& starting_stack)
{
    GameStatePostflop state(stored.situation);
    state.set_current_node(stored.current_node);
    state.set_current_node_type(stored.current_node_type);
    state.set_eff_stack_size(stored.eff_stack_size);
    state.set_starting_stack(starting_stack);
    state.set_player_to_act(stored.player_to_act);
    state.set_preflop_pot_size(stored.preflop_pot_size);
    state.set_pot_size(stored.pot_size);
    state.set_board(stored.board);
    state.set_betting_actions(stored.betting_actions);
    // Without seats for the situation the state goes back with pot, board and actions set but
    // without stack and bet sizes, as there is no way to tell whose amounts they would be.
    const auto seats = PostflopPokerTableController::ip_oop_players(stored.situation);
    if (seats.empty())
        return state;
    const Player oop = seats.at(NodeType::OOP_DEC);
    const Player ip = seats.at(NodeType::IP_DEC);
    // Both pairs are ordered out of position first, in position second. The recorded amounts are
    // looked up by seat, so a third seat's chips never get in.
    state.set_stack_sizes({ stored.stack_sizes[oop], stored.stack_sizes[ip] });
    state.set_bet_sizes({ stored.bet_sizes[oop], stored.bet_sizes[ip] });
    return state;
}

// Joins two draws into 64 bits: the first fills the upper half, the second the lower. Draws of 1
// and 2 give 0x0000000100000002.
std::uint64_t system_seed()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

// Judges a load_tree reply. An empty reply, one that is no object or one with an "error" entry
// fails for either kind of solver; the server's must also carry a "response". So
// {"response":{"Status":"1"}} fails, while {"response":{"Status":"0"}} and a response without a
// status pass.
bool tree_loaded(const nlohmann::ordered_json& reply, bool server)
{
    if (!reply.is_object() || reply.empty() || reply.contains("error"))
        return false;
    // Other solvers have no "response" wrapper to look into, so a reply that got past the first
    // test is enough.
    if (!server)
        return true;
    const auto response = reply.find("response");
    if (response == reply.end())
        return false;
    // A status other than "0" says the tree is not there.
    if (response->is_object() && response->contains("Status") && (*response)["Status"].is_string())
        return (*response)["Status"].get<std::string>() == "0";
    return true;
}

} // namespace

// The order of the steps matters: the solver model needs the engine's client, the solver
// controller needs the engine's queue, and the table controller needs the solver controller. The
// solver model and controller are children of this window; engine, table model and table
// controller are held by unique_ptr so that the destructor can choose their order.
GTOTrainerWindow::GTOTrainerWindow(int left, int top, int width, int height, int index,
    AppController* app_controller, GTOTrainerModes mode, Options options, QWidget* parent)
    : QDialog(parent)
    , m_opening_geometry(left, top, width, height)
    , m_index(index)
    , m_mode(mode)
    , m_app_controller(app_controller)
{
    setGeometry(m_opening_geometry);
    register_trainer_metatypes();

    m_solver_model = new SolverModel(this);
    const std::string folder
        = options.session_folder.empty() ? SESSION_HISTORIES_PATH() : options.session_folder;
    // A seed in the options makes the engine start from a known value; without one the system's
    // random source supplies it.
    m_trainer_controller
        = std::make_unique<GTOTrainerController>(options.seed.value_or(system_seed()), folder);
    m_solver_model->set_app_controller(app_controller);
    m_solver_model->set_client(attach_app_controller(m_trainer_controller->client(), app_controller));
    // The solver controller shares the engine's queue, so solver jobs and trainer jobs wait in one
    // line instead of running side by side.
    m_solver_controller = new SolverController(m_solver_model, m_trainer_controller->worker(), this);
    start_server_solver();

    // Reconnect (the queue's own, after its job failed) opens this window's connection again and
    // gives the server back the solver and tree it keeps per connection.
    UserClient* client = m_trainer_controller->client();
    SolverModel* solver_model = m_solver_model;
    // The callback captures plain pointers and not the window. Both stay valid while the queue can
    // run, because the destructor ends the engine, and with it the queue's thread, before the
    // window's child objects are deleted.
    m_trainer_controller->set_reconnect([client, solver_model] {
        client->init_connection();
        // With no connection there is nothing to restore the solver on, so the attempt is left to
        // the next request.
        if (!client->is_connected()) {
            client->open_again_on_next_request();
            return;
        }
        solver_model->restore_server_state();
    });
    // Hands are recorded at their end in train mode alone; a review reads stored hands and must
    // not add to them.
    m_trainer_controller->set_record_at_end(mode == GTOTrainerModes::TRAIN);

    m_table_model = std::make_unique<PostflopPokerTableModel>();
    m_table_controller
        = std::make_unique<PostflopPokerTableController>(m_table_model.get(), m_solver_controller);
    m_trainer_controller->set_table_controller(m_table_controller.get());

    connect(m_trainer_controller.get(), &GTOTrainerController::show_loading_indicator_signal, this,
        &GTOTrainerWindow::show_busy_overlay);
    connect(m_trainer_controller.get(), &GTOTrainerController::hide_loading_indicator_signal, this, [this] {
        m_busy_indicator->stop();
        m_busy_view->hide();
    });

    // Has to follow the engine and table set-up above, since the panels receive raw pointers to
    // the table model and the engine.
    build();
    // After the panels exist: building them already publishes the session clock's first values.
    GTOTrainerModel* model = m_trainer_controller->model();
    connect(model, &GTOTrainerModel::hands_played_changed_signal, this,
        &GTOTrainerWindow::on_hands_played_changed);
    connect(model, &GTOTrainerModel::current_hand_info_changed_signal, this,
        &GTOTrainerWindow::on_current_hand_info_changed);
    connect(model, &GTOTrainerModel::session_stats_changed_signal, this,
        &GTOTrainerWindow::on_session_stats_changed);
    connect(m_trainer_controller.get(), &GTOTrainerController::situation_changed_signal, this,
        [this] { m_session_stats_view->clear_current_hand(); });
    connect(m_trainer_controller.get(), &GTOTrainerController::bring_to_front_signal, this,
        &GTOTrainerWindow::come_to_front);
}

GTOTrainerWindow::~GTOTrainerWindow()
{
    // A window deleted without its exit (the program ends) still tells the server; nobody listens
    // for its close signal any more.
    finish_session();
    // The server's goodbye gets a bounded wait from the exit on (windows that exit together wait
    // together); then the queue cuts the request in flight short and its thread is joined, so no job
    // outlives what it uses.
    if (m_exit_job) {
        // The deadline counts from the start of the exit and not from here, so a window closed
        // some time ago uses up only what is left of the wait, or none. The predicate covers a job
        // that finished before the wait began.
        std::unique_lock<std::mutex> lock(m_exit_job->mutex);
        m_exit_job->ended.wait_until(
            lock, m_exit_job->started + EXIT_WAIT, [this] { return m_exit_job->done; });
    }
    // The panels read the engine and the table; they go first, then the queue's thread is joined
    // before the table and the solver it works on.
    delete m_range_strat_window;
    // Takes the splitters with it, and with them the table, hand info, statistics and history
    // panels.
    delete m_main_frame;
    m_trainer_controller.reset();
    m_table_controller.reset();
    m_table_model.reset();
}

// Starts the solver and records in m_solver_running whether that worked. Failure is learned from
// the model's error signal, which a connection made just for this call turns into a local flag.
void GTOTrainerWindow::start_server_solver()
{
    bool failed = false;
    const auto connection = connect(
        m_solver_model, &SolverModel::local_solver_error, this, [&failed](const QString&) { failed = true; });
    m_solver_controller->start_solver(SolverType::SERVER_SOLVER);
    // The lambda refers to a local variable, so the connection must be gone before this function
    // returns; a later error would otherwise write to a dead stack slot.
    disconnect(connection);
    m_solver_running = !failed && m_solver_model->solver();
    if (!m_solver_running)
        cprint("[GTOTrainerWindow] The server solver of window", m_index, "could not be started");
}

// Tells the user that the solver did not start and offers to reconnect. A failed retry ends up
// here again, so the message keeps coming back until the solver runs or the user chooses OK.
void GTOTrainerWindow::show_solver_start_failure()
{
    const auto [title, description]
        = get_localized_string_for_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE);
    const std::string message = Localizable::string("baseErrorDescription") + "\n" + description;
    // The message can stay open longer than the window, so its buttons hold a guarded pointer and
    // test it before doing anything.
    QPointer<GTOTrainerWindow> self(this);
    // Reconnect opens this window's connection again and starts its solver; a waiting first hand follows.
    ActionDict reconnect = ActionDict::button(Localizable::string("buttonReconnectTitle"), [self] {
        if (!self || self->m_exited)
            return;
        self->come_to_front();
        SolverWorker* queue = self->m_trainer_controller->worker();
        UserClient* client = self->m_trainer_controller->client();
        // Reconnecting may block, so it goes to the queue and the interface stays responsive.
        queue->add_work(
            [client]() -> JobReply {
                reconnect_client(client);
                return std::nullopt;
            },
            "reconnect trainer connection",
            [self] {
                if (!self)
                    return;
                // Goes back through the window's event loop, as starting the solver and dealing a
                // hand touch widgets and window state. The window may close in between, hence the
                // second test inside.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (!self || self->m_exited)
                            return;
                        self->start_server_solver();
                        if (!self->m_solver_running) {
                            self->show_solver_start_failure();
                        } else if (self->m_start_waits_for_solver) {
                            // Cleared before the call, because load_initial_hand sets it again if
                            // it finds no running solver.
                            self->m_start_waits_for_solver = false;
                            self->load_initial_hand();
                        }
                    },
                    Qt::QueuedConnection);
            });
    });
    ActionDict ok = ActionDict::button(Localizable::string("buttonOkTitle"), [self] {
        if (self)
            self->come_to_front();
    });
    show_error_message(title, message, ok, reconnect);
}

// An exited window stays hidden even if a late message or signal asks for it. A minimized one is
// restored first, since raising alone does not bring it back.
void GTOTrainerWindow::come_to_front()
{
    if (m_exited)
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void GTOTrainerWindow::show_busy_overlay()
{
    m_busy_indicator->start();
    m_busy_view->show();
    m_busy_view->raise();
    // The grip stays usable above the veil, as the headline band beside it does.
    m_grip->raise();
}

// Creates the widgets from the outside in: frame, splitters, panel frames, then the panels. Each
// panel's signals are connected before it is filled, and m_built stays false until the end so that
// an early layout request does not reach a panel that is still missing.
void GTOTrainerWindow::build()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("GTO Trainer"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));

    m_main_frame = new QFrame(this);
    auto* layout = new QHBoxLayout(m_main_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QSplitter(Qt::Vertical, m_main_frame);
    layout->addWidget(m_rows);
    m_top_row = new QSplitter(Qt::Horizontal, m_rows);
    m_bottom_row = new QSplitter(Qt::Horizontal, m_rows);
    // A splitter arranges its children in the order they are created, and the setSizes calls rely
    // on that: hand info before table, statistics before history.
    m_hand_info_frame = new QLabel(m_top_row);
    m_stats_frame = new QLabel(m_bottom_row);
    m_history_frame = new QLabel(m_bottom_row);
    // splitterMoved reports dragging by the user, not setSizes, so code that sets sizes calls
    // update_layout itself.
    for (QSplitter* splitter : { m_rows, m_top_row, m_bottom_row })
        connect(splitter, &QSplitter::splitterMoved, this, [this](int, int) { update_layout(); });

    m_busy_indicator = new LoadingIndicator(0.2);
    m_busy_view = make_busy_overlay(this, m_busy_indicator);
    m_busy_view->setStyleSheet(QStringLiteral("background: transparent;"));

    m_handles = make_window_handles(this);

    m_headline = new QLabel(m_headline_text, this);
    m_headline->setTextFormat(Qt::PlainText);
    m_grip = new CustomSizeGrip(1.0 / 30.0, this);
    connect(m_grip, &CustomSizeGrip::user_resized, this, &GTOTrainerWindow::custom_resize_event);

    m_hand_info_view = new GTOTrainerHandInfoView(m_hand_info_frame);
    m_hand_info_view->set_spacer_factor(0.025);
    connect(m_hand_info_view, &GTOTrainerHandInfoView::present_game_state_signal, this,
        &GTOTrainerWindow::on_present_game_state_signal);

    m_table_view = new GTOTrainerTableView(
        m_top_row, m_table_model.get(), m_trainer_controller.get(), TableType::POSTFLOP_T, m_mode);
    connect(m_table_view, &GTOTrainerTableView::scene_updated_signal, this, &GTOTrainerWindow::update_layout);
    connect(m_table_view, &GTOTrainerTableView::focus_button_clicked, this,
        &GTOTrainerWindow::on_focus_button_clicked);
    connect(m_table_view, &GTOTrainerTableView::range_view_button_clicked, this,
        &GTOTrainerWindow::open_range_strat);
    connect(m_table_view, &GTOTrainerTableView::show_session_stats_signal, this,
        &GTOTrainerWindow::on_show_session_stats_changed);
    connect(m_table_view, &GTOTrainerTableView::show_results_stats_signal, this,
        &GTOTrainerWindow::on_show_results_stats_changed);
    m_table_view->populate_scene();

    m_session_stats_view
        = new GTOTrainerSessionStatsView(m_stats_frame, m_table_model.get(), m_trainer_controller.get());
    m_session_stats_view->populate_scene();

    m_hand_history_view = new GTOTrainerHandHistoryView(m_history_frame);
    m_hand_history_view->set_spacer_factor(0.01);
    connect(m_hand_history_view, &GTOTrainerHandHistoryView::present_hand_signal, this,
        &GTOTrainerWindow::on_present_hand_signal);
    // Each title takes its x position from the entry with the same index in the xs array of
    // update_layout; adding, removing or reordering one means changing both.
    for (const char* title :
        { "Situation", "Pre. Action", "Eff. Stack", "Pos.", "Hero", "Villain", "Flop", "EV Loss" }) {
        auto* label = new QLabel(QString::fromLatin1(title), m_history_frame);
        label->setTextFormat(Qt::PlainText);
        m_column_titles << label;
    }

    // The range window opens at the same corner and height but 1.35 times as wide, so 1000 pixels
    // become 1350. The cast gives null if the app controller is null or not a QObject.
    m_range_strat_window = new GTORangeStratWindow(m_opening_geometry.left(), m_opening_geometry.top(),
        int(1.35 * m_opening_geometry.width()), m_opening_geometry.height(), m_index,
        dynamic_cast<QObject*>(m_app_controller), m_trainer_controller.get());

    m_grip->raise();
    set_default_splits();
    // Must come before the call below, which would otherwise return without placing anything.
    m_built = true;
    update_layout();
}

QString GTOTrainerWindow::headline() const
{
    return m_headline_text;
}

// An opening size of 1200 by 800 gives rows of 600 and 200, a top row of 240 and 960, and a bottom
// row of 400 and 800. QSplitter treats the numbers as proportions when they do not add up to its
// real size, so the headline band need not be subtracted.
void GTOTrainerWindow::set_default_splits()
{
    const int W = m_opening_geometry.width();
    const int H = m_opening_geometry.height();
    m_rows->setSizes({ 3 * H / 4, H / 4 });
    m_top_row->setSizes({ W / 5, 4 * W / 5 });
    m_bottom_row->setSizes({ W / 3, 2 * W / 3 });
}

// An empty session name leaves the present headline in place.
void GTOTrainerWindow::set_settings(const TrainerSettings& settings)
{
    m_trainer_controller->set_settings(settings);
    if (!settings.session_name.empty()) {
        m_headline_text = QString::fromStdString(settings.session_name);
        m_headline->setText(m_headline_text);
    }
}

// Fills the panels from stored hands by calling the slots directly, without going through the
// engine's model. Summaries and records are keyed by the hand's position in the list, so both maps
// have the same keys even where a record could not be read.
void GTOTrainerWindow::prepare_for_review(const SessionReviewInfo& info)
{
    m_headline_text = QString::fromStdString(info.name);
    m_headline->setText(m_headline_text);
    HandSummaries summaries;
    HandRecords records;
    // The session list left the cells and steps in the files; a review shows and steps through them.
    StepReader steps;
    std::size_t unread = 0;
    std::string failure;
    for (std::size_t i = 0; i < info.hands.size(); ++i) {
        summaries[int(i)] = info.hands[i].hand_sum;
        std::string why;
        if (auto record = steps.with_steps(info.hands[i].hand, &why)) {
            records[int(i)] = std::move(*record);
            continue;
        }
        // Only a hand the list read fails here: it is listed with its summary alone, without cells or
        // steps to present.
        records[int(i)] = HandRecord {};
        // Keeps the reason of the first failure only; the log line below gives the total next to
        // it.
        if (unread++ == 0)
            failure = why;
    }
    if (unread)
        cprint("[GTOTrainerWindow] Cells and steps of", unread, "stored hands could not be read:", failure);
    on_hands_played_changed(summaries, records);
    if (info.session_stats) {
        on_session_stats_changed(*info.session_stats);
        // A review shows how long the session ran, not how long the review is open.
        if (info.session_stats->session_duration)
            m_session_stats_view->show_stored_duration(
                QString::fromStdString(*info.session_stats->session_duration));
    }
}

// Deals the first hand of a session. Without a running solver it notes that a hand is due, and a
// successful reconnect then calls this again.
void GTOTrainerWindow::load_initial_hand()
{
    if (!m_solver_running) {
        // Without a solver no table change would ever come; say so instead of waiting.
        m_start_waits_for_solver = true;
        show_solver_start_failure();
        return;
    }
    // The first hand takes the same road as the next-hand button, so there is one way of starting
    // a hand.
    m_table_view->on_next_hand_clicked();
}

void GTOTrainerWindow::open_range_strat()
{
    m_range_strat_window->show_window();
}

void GTOTrainerWindow::minimize()
{
    showMinimized();
}

void GTOTrainerWindow::maximize()
{
    setGeometry(toggled_full_screen(m_opening_geometry, m_full_screen));
}

// The common end of the close button, reject and closeEvent. It may be entered again while the
// dialog is closing; m_exited then keeps the session from being finished and the signal from being
// sent twice.
void GTOTrainerWindow::exit()
{
    if (!m_exited) {
        finish_session();
        // The window is still used after this line, so a listener must not delete it inside its
        // slot; deleteLater is the way to do it.
        Q_EMIT close_signal(m_index);
    }
    // Hidden through the dialog's own road, which now ends here too.
    if (isVisible())
        QDialog::reject();
}

void GTOTrainerWindow::finish_session()
{
    if (m_exited)
        return;
    // Set before the rest, so that anything below that leads back here returns at once and queued
    // results arriving later are ignored.
    m_exited = true;
    if (m_session_stats_view)
        m_session_stats_view->stop_timer();
    // A hand that has ended is kept; only a hand still in progress goes with the window.
    m_trainer_controller->record_finished_hand();
    // The server keeps a solver per connection: end it and the connection with the window. The exit
    // is the queue's last job: what waits is dropped, what comes later is refused.
    SolverController* solver = m_solver_controller;
    UserClient* client = m_trainer_controller->client();
    // Shared with the job's callback, because the destructor stops waiting at its deadline and the
    // state must not vanish while either side still uses it.
    auto exit_job = std::make_shared<ExitJob>();
    m_exit_job = exit_job;
    Job goodbye;
    // The running flag is copied into the job, as the member is set to false below, possibly
    // before the job runs.
    goodbye.target = [solver, client, running = m_solver_running]() -> JobReply {
        end_connection(client, [solver, running] {
            if (running)
                solver->exit_solver();
        });
        return std::nullopt;
    };
    goodbye.description = "exit trainer solver";
    goodbye.on_work_done = [exit_job] {
        // The flag changes under the mutex the destructor waits with; otherwise the wake-up could
        // fall between its test and its sleep and be missed.
        std::lock_guard<std::mutex> lock(exit_job->mutex);
        exit_job->done = true;
        exit_job->ended.notify_all();
    };
    m_trainer_controller->close(std::move(goodbye));
    m_solver_running = false;
    if (m_range_strat_window)
        m_range_strat_window->exit();
}

// QDialog calls this for the Escape key too, so Escape ends the session just as the close button
// does.
void GTOTrainerWindow::reject()
{
    exit();
}

void GTOTrainerWindow::closeEvent(QCloseEvent* event)
{
    exit();
    event->accept();
}

// Keeps the top left corner where it is and changes the size alone; when the helper returns no
// size, nothing happens.
void GTOTrainerWindow::custom_resize_event(QPoint size)
{
    if (const auto wanted = grip_size_at_ratio(this, size))
        setGeometry(QRect(pos(), *wanted));
}

// Places everything by hand from the current window size. It runs after each resize, splitter drag
// and change of the splits, so it must not depend on what an earlier pass left behind.
void GTOTrainerWindow::update_layout()
{
    // The table view reports its switches while it is built, before the other panels exist.
    if (!m_built)
        return;
    const qreal w = width();
    const qreal h = height();
    const qreal band = h * HEADLINE_BAND_FACTOR;

    // Sizes from a window that is small or not laid out yet stay readable, and never reach zero.
    const int headline_size = int(readable_pixel_size(band / 2 * 1.2));
    m_headline->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; background: transparent;")
                                  .arg(headline_size)
                                  .arg(COLOR_WHITE.name()));
    const int headline_height = headline_size + 4;
    m_headline->setGeometry(
        int((w - w / 5) / 2), int((band - headline_height) / 2), int(w / 3), headline_height);

    // The band is cut to whole pixels the same way for the top edge and the height, so the frame
    // ends exactly at the window's bottom.
    m_main_frame->setGeometry(0, int(band), int(w), int(h - int(band)));

    m_handles.place(w, band);

    const QString frame_style
        = QStringLiteral("border: none; background: white; border-radius: %1px;").arg(int(h / 100));
    for (QLabel* frame : { m_hand_info_frame, m_stats_frame, m_history_frame })
        frame->setStyleSheet(frame_style);

    const int info_inset = int(m_hand_info_frame->width() * INFO_INSET_FACTOR);
    // A collapsed splitter leaves a frame with no height, and subtracting the insets would go
    // below zero; max stops that here and for the history below.
    m_hand_info_view->setGeometry(
        0, info_inset, m_hand_info_frame->width(), std::max(0, m_hand_info_frame->height() - 2 * info_inset));

    const qreal fw = m_history_frame->width();
    // In a frame 800 wide b is 8: the list starts 32 pixels down, which leaves room for the column
    // titles, and ends 8 above the bottom.
    const int b = int(fw * HISTORY_INSET_FACTOR);
    m_hand_history_view->setGeometry(0, 4 * b, int(fw), std::max(0, m_history_frame->height() - 5 * b));
    const qreal s = 0.95 * fw / 30;
    const qreal x0 = 0.025 * fw;
    // Left edges of the titles, in the order build creates them. With fw at 800, s is about 25.3
    // and x0 is 20, so the first title starts at 45, the second at 172 and the fifth at 476.
    const qreal xs[] = { x0 + s, x0 + 6 * s, x0 + 11 * s, x0 + 15 * s, x0 + 0.95 * fw * 0.6,
        x0 + 0.95 * fw * 0.685, x0 + 0.95 * fw * 0.77, x0 + 0.95 * fw * 0.9 };
    const QString title_style = QStringLiteral("font-size: %1px; color: %2; background: transparent;")
                                    .arg(int(readable_pixel_size(fw / 30 / 2)))
                                    .arg(COLOR_UI_BLUE_3.name());
    for (int i = 0; i < m_column_titles.size(); ++i) {
        QLabel* label = m_column_titles[i];
        label->setStyleSheet(title_style);
        // Applies the new style sheet now; without it the font metrics read below could still be
        // those of the old font.
        label->ensurePolished();
        // At least one line of the text high, so a narrow frame does not cut the titles.
        label->setGeometry(int(xs[i]), 0, int(fw / 5), std::max(int(fw / 30), label->fontMetrics().height()));
    }

    m_session_stats_view->setGeometry(0, 0, m_stats_frame->width(), m_stats_frame->height());

    place_overlay_and_grip(this, m_busy_view, m_busy_indicator, m_grip, band);
    update();
}

// Focus mode gives the table the whole area by shrinking the other panes to nothing. Leaving it
// computes the default proportions from the present size rather than the opening size, so splits
// the user had dragged are not brought back.
void GTOTrainerWindow::on_focus_button_clicked()
{
    m_focus_mode = !m_focus_mode;
    if (m_focus_mode) {
        m_top_row->setSizes({ 0, m_top_row->width() });
        m_rows->setSizes({ m_rows->height(), 0 });
    } else {
        const int tw = m_top_row->width();
        const int bw = m_bottom_row->width();
        const int rh = m_rows->height();
        m_top_row->setSizes({ tw / 5, 4 * tw / 5 });
        m_bottom_row->setSizes({ bw / 3, 2 * bw / 3 });
        m_rows->setSizes({ 3 * rh / 4, rh / 4 });
    }
    update_layout();
}

void GTOTrainerWindow::on_show_session_stats_changed(bool on)
{
    const int bw = m_bottom_row->width();
    if (on)
        m_bottom_row->setSizes({ bw / 3, 2 * bw / 3 });
    else
        m_bottom_row->setSizes({ 0, bw });
    update_layout();
}

void GTOTrainerWindow::on_show_results_stats_changed(bool on)
{
    // Hides the panel's content only; its white frame keeps its place in the row.
    m_hand_info_view->setVisible(on);
}

void GTOTrainerWindow::on_hands_played_changed(const HandSummaries& hands, const HandRecords& records)
{
    m_hand_history_view->show_hands(hands, records);
    // Counts summaries and not readable records, so a stored hand whose steps could not be read
    // still counts.
    m_session_stats_view->set_hand_count(int(hands.size()));
}

void GTOTrainerWindow::on_current_hand_info_changed(const HandInfo& hand_info)
{
    m_hand_info_view->clear_cells();
    for (const auto& [index, cell] : hand_info)
        m_hand_info_view->add_cell(cell);
}

void GTOTrainerWindow::on_session_stats_changed(const SessionStats& stats)
{
    m_session_stats_view->set_session_stats(stats);
}

// Replaces the shown cells by the record's own. A record without cells, such as the blank one used
// for an unreadable hand, changes nothing here.
void GTOTrainerWindow::show_stored_cells(const HandRecord& record)
{
    if (record.hand_info.empty())
        return;
    m_hand_info_view->clear_cells();
    for (const auto& [index, cell] : record.hand_info) {
        // Cell and step share an index. A cell without a step is still listed, but it carries an
        // empty step, so selecting it leaves the table as it is.
        const auto step = record.game_states.find(index);
        m_hand_info_view->add_cell(
            cell, step == record.game_states.end() ? StoredStep(std::nullopt) : StoredStep(step->second));
    }
}

// Switches the window from whatever it shows to a stored hand. The engine is detached first, then
// cards, stack and cells are taken from the record, and at last the hand's tree is loaded if a
// name for it can be formed. The table controller goes back to the engine on both paths, at once
// without a tree or after the load.
void GTOTrainerWindow::on_present_hand_signal(
    const HandRecord& record, const SeatCards& seat_cards, const SituationList& situation)
{
    // Numbers this request. If a second hand is chosen while the first still loads, the first
    // finishes with number 1 against a current 2 and is dropped.
    const int generation = ++m_stored_generation;
    // The hand in progress is given up: the engine lets go of the table, so answers still due for it
    // find no one, and nothing of it is recorded.
    m_trainer_controller->set_table_controller(nullptr);
    m_trainer_controller->abandon_hand();
    m_trainer_controller->model()->set_current_hand_info({});
    m_trainer_controller->set_current_situation_properties({});

    const auto known = situation_of_label(situation.situation);
    std::optional<std::string> tree_name;
    // The name needs a known situation, a positive stack, a preflop action and a flop of exactly
    // three cards; if one is missing the steps are shown without a tree.
    if (known && situation.eff_stack > 0 && !situation.preflop_action.empty() && situation.flop.size() == 3)
        tree_name = convert_selection_to_naming_convention(
            SituationValue(*known), situation.eff_stack, situation.preflop_action, situation.flop);
    if (!tree_name)
        cprint("[GTOTrainerWindow] No tree for the stored hand's situation:", situation.situation);

    std::map<Player, QStringList> cards;
    for (const auto& [seat, hole_cards] : seat_cards) {
        QStringList texts;
        for (const auto& card : hole_cards)
            texts << QString::fromStdString(card);
        cards[seat] = texts;
    }
    m_stored_cards = cards;
    m_stored_starting_stack = situation.eff_stack > 0 ? Decimal(situation.eff_stack) : Decimal();
    show_stored_cells(record);
    if (!tree_name) {
        m_trainer_controller->set_table_controller(m_table_controller.get());
        present_first_stored_step();
        return;
    }
    // Jobs still queued for the given-up hand may move the table; the first step is shown once they
    // and the load are through.
    queue_stored_load(*tree_name, generation);
}

// Goes through the first cell as a click would, so selection and table change together. With no
// cells, only the cards are put on the table.
void GTOTrainerWindow::present_first_stored_step()
{
    if (!m_hand_info_view->cells().empty())
        m_hand_info_view->click_cell(0);
    m_table_view->set_cards_for_player(m_stored_cards);
}

void GTOTrainerWindow::queue_stored_load(const std::string& tree_name, int generation)
{
    // The load waits behind the jobs already queued, so none of them can find the solver busy or
    // walk the new tree.
    m_stored_load_pending = true;
    SolverController* solver = m_solver_controller;
    const std::string name = tree_name;
    // Carries the result from the job to its completion callback. It is shared because both
    // lambdas are copied into the queue and outlive this function.
    auto loaded = std::make_shared<bool>(false);
    QPointer<GTOTrainerWindow> self(this);
    m_trainer_controller->worker()->add_work(
        [solver, name, loaded]() -> JobReply {
            const auto reply = solver->load_tree(name);
            *loaded = tree_loaded(reply, solver->current_solver_type() == SolverType::SERVER_SOLVER);
            // The statistics are reset only once a new tree is in place; after a failed load they
            // stay as they were.
            if (*loaded)
                solver->reset_statistics();
            return std::nullopt;
        },
        "load_tree " + name,
        [self, generation, loaded, name] {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, loaded, name] {
                    // The last check happens here, when the call is delivered, because the window
                    // can exit or another hand can be chosen while it waits in the event loop.
                    if (self && !self->m_exited && generation == self->m_stored_generation)
                        self->finish_stored_load(*loaded, name);
                },
                Qt::QueuedConnection);
        });
}

// The steps come from the record and not from the tree, so a failed load still shows the hand and
// only adds a message.
void GTOTrainerWindow::finish_stored_load(bool loaded, const std::string& tree_name)
{
    m_stored_load_pending = false;
    m_trainer_controller->set_table_controller(m_table_controller.get());
    present_first_stored_step();
    if (!loaded) {
        const auto [title, description]
            = get_localized_string_for_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE);
        show_error_message(title, standard_error_message(description, "load_tree " + tree_name),
            ActionDict::button(Localizable::string("buttonOkTitle")));
    }
}

// Clears the old selection first so that one cell is marked at a time. An empty step moves the
// mark but leaves the table showing its last state.
void GTOTrainerWindow::on_present_game_state_signal(int position, const StoredStep& step)
{
    m_hand_info_view->unselect_cells();
    m_hand_info_view->select_cell(position);
    if (step)
        m_table_view->present_game_state(game_state_of(step->second, m_stored_starting_stack));
}

void GTOTrainerWindow::paintEvent(QPaintEvent*)
{
    paint_dialog_frame(this, HEADLINE_BAND_FACTOR);
}

void GTOTrainerWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Q_EMIT geometry_changed_signal();
    update_layout();
}

void GTOTrainerWindow::mousePressEvent(QMouseEvent* event)
{
    // A press that the drag helper takes for moving the window goes no further; others get the
    // dialog's normal handling. mouseMoveEvent follows the same rule.
    if (m_drag.press(this, event, HEADLINE_BAND_FACTOR))
        return;
    QDialog::mousePressEvent(event);
}

void GTOTrainerWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag.move(this, event))
        return;
    QDialog::mouseMoveEvent(event);
}

void GTOTrainerWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a drag if there was one; the release is passed on to the dialog either way.
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

} // namespace tv
