#include "foundation/json.h"
#include "shell/shell_test_env.h"
#include "support/recording_controller.h"
#include "trainer_window_support.h"

#include "foundation/constants.h"
#include "server/server_settings.h"
#include "solver/solver_model.h"
#include "sources/solver_worker.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/view/window/ev_loss_cell.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/gto_trainer_hand_info_view.h"
#include "trainer/view/window/gto_trainer_session_stats_view.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "trainer/view/window/hand_history_cell.h"
#include "trainer/view/window/ranking_cell.h"
#include "viewer/model/game_state_postflop.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/table/seat.h"
#include "viewer/view/table/table_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"
#include "widgets/custom_size_grip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QtTest>

#include <atomic>
#include <memory>

// The stored-step table below has Decimal columns, and QtTest keeps column values through Qt's
// metatype system, so the type has to be known to it.
Q_DECLARE_METATYPE(tv::Decimal)

using namespace tv;
using namespace tv::test;

namespace {

// Upper limit for waits that depend on a server answer; a wait ends as soon as its condition
// holds, so a generous limit costs time only on failure.
constexpr int SERVER_WAIT_MS = TRAINER_SERVER_WAIT_MS;

// The visible Next Hand button is taken as the sign that a hand is over. qWaitFor keeps the event
// loop running, so replies are delivered during the wait; false means the time ran out.
bool wait_for_end(GTOTrainerWindow& window)
{
    return QTest::qWaitFor(
        [&window] { return window.table_view()->next_hand_button()->isVisible(); }, SERVER_WAIT_MS);
}

// The hero's first action, clicked on its betting button as the player does.
// The top-level entries of every session file in the folder.
int recorded_hands(const QString& folder)
{
    int hands = 0;
    // entryList returns bare file names, which is why each one is joined to the folder again
    // before it is opened.
    for (const QString& name : QDir(folder).entryList({ "*.txt" }, QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        // A file that cannot be opened adds nothing, so the caller sees it as a count that is too
        // low.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // With exceptions turned off, malformed text yields a discarded value instead of a throw;
        // that value is not an object, so a half-written file counts as zero hands.
        const auto document = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
        // The size of a JSON object is its number of keys: one file with two entries and another
        // with one give 3.
        if (document.is_object())
            hands += int(document.size());
    }
    return hands;
}

// The connection number of the latest request of this type in the stand-in's log.
QString connection_of_last(const DevServerFixture& server, const QString& type)
{
    // Stays empty when no request of this type was logged; callers that rely on a connection check
    // for that first.
    QString connection;
    const QRegularExpression number(QStringLiteral("conn=[0-9]+"));
    // Each match overwrites the one before, so the last one in the log wins. The spaces around the
    // type keep a longer type name that merely starts the same from matching. The result is the
    // whole token, such as "conn=7".
    for (const QString& line : server.request_log())
        if (line.contains(" type=" + type + " "))
            connection = number.match(line).captured(0);
    return connection;
}

// Pixels per pane along the splitter's direction; the panel tests read a folded pane as 0.
QList<int> sizes(QSplitter* splitter)
{
    return splitter->sizes();
}

// Compares pane sizes with two pixels of slack each, since a splitter shares out whole pixels.
// {241, 959} matches {240, 960}, {243, 957} does not, and lists of different length never match.
bool near(const QList<int>& got, const QList<int>& wanted)
{
    if (got.size() != wanted.size())
        return false;
    for (int i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - wanted[i]) > 2)
            return false;
    return true;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class TestGTOTrainerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void maximize_and_grip_keep_the_ratio();
    void focus_mode_and_panel_switches();
    void unstartable_solver_offers_reconnect();
    void stored_hand_waits_for_queued_jobs();
    void stored_step_shows_every_seat_data();
    void stored_step_shows_every_seat();
    void stored_hand_starts_a_new_hand();
    void folded_seat_in_the_first_hand_data();
    void folded_seat_in_the_first_hand();
    void every_close_goes_through_exit_data();
    void every_close_goes_through_exit();
    void chrome_above_the_busy_overlay_data();
    void chrome_above_the_busy_overlay();
    void deleting_a_window_while_its_request_is_out();
    void finished_hand_is_kept_when_the_window_closes();
    void current_hand_loss_starts_again_with_the_next_hand();
    void review_shows_the_stored_figures();
    void next_hand_plays_after_an_outage();

private:
    // Opens and shows a window with a fixed seed. Without a folder it uses the one shared by the
    // whole run, where sessions of earlier tests may already lie, so a test that counts stored
    // hands has to pass its own. Events are processed once after show() so that pending layout
    // work is done before a test reads sizes.
    std::unique_ptr<GTOTrainerWindow> make_window(
        GTOTrainerModes mode = GTOTrainerModes::TRAIN, const QString& folder = QString())
    {
        GTOTrainerWindow::Options options;
        options.seed = 11;
        options.session_folder = (folder.isEmpty() ? m_folder.path() : folder).toStdString();
        // Position (100, 50), size 1200 x 900 and id 1 are values the tests rely on: the geometry
        // checks expect the rectangle, and close_signal is expected to carry the id.
        auto window = std::make_unique<GTOTrainerWindow>(100, 50, 1200, 900, 1, &m_controller, mode, options);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Filled by initTestCase, hence a pointer; it is still null if the start-up fails early.
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Handed by address to each window. Its message list carries over from test to test, so tests
    // that judge messages clear it first.
    TokenController m_controller;
    // Default session folder; QTemporaryDir removes it with its contents when the test object
    // goes.
    QTemporaryDir m_folder;
};

void TestGTOTrainerWindow::initTestCase()
{
    // Done before the first window exists, so the types are known when signals carrying them are
    // queued or spied on.
    register_trainer_metatypes();
    // An empty string means success. On failure QVERIFY2 leaves the function, so the token below
    // is requested only from a server that came up.
    const std::string failure = start_window_tests(m_server, m_env, &m_controller);
    QVERIFY2(failure.empty(), failure.c_str());
    m_controller.token = m_server->token_for("demo", 3600, "access");
}

void TestGTOTrainerWindow::cleanupTestCase()
{
    // QtTest calls this even when initTestCase failed, so there may be no server to stop.
    if (m_server)
        m_server->stop();
}

void TestGTOTrainerWindow::maximize_and_grip_keep_the_ratio()
{
    auto window = make_window();
    QVERIFY(window->solver_running());
    QCOMPARE(window->headline(), QString("GTO Trainer"));
    window->set_settings(one_spot("Window"));
    QCOMPARE(window->headline(), QString("Window"));

    // 1200 x 900 on a 1080-pixel screen: 1440 x 1080, centred at the top; again: back where it was.
    window->maximize();
    // The ratio is 4:3. A height of 1080 gives 1080 * 4 / 3 = 1440 in width; the 480 pixels left
    // over on a 1920-pixel screen put the left edge at 240.
    QCOMPARE(window->geometry(), QRect((1920 - 1440) / 2, 0, 1440, 1080));
    window->maximize();
    QCOMPARE(window->geometry(), QRect(100, 50, 1200, 900));

    // A grip pulled wider than the ratio takes the requested height; a narrower one the width.
    window->custom_resize_event(QPoint(1600, 600));
    // 1600 / 600 is wider than 4:3, so the height of 600 decides and the width becomes 600 * 4 / 3
    // = 800.
    QCOMPARE(window->size(), QSize(800, 600));
    window->custom_resize_event(QPoint(400, 900));
    // 400 / 900 is narrower than 4:3, so the width of 400 decides and the height becomes 400 * 3 /
    // 4 = 300.
    QCOMPARE(window->size(), QSize(400, 300));
    // Back to the starting size: the press points and the grip rectangle below are worked out for
    // 1200 x 900.
    window->resize(1200, 900);

    // A press below the headline bar does not drag the window; one inside it does.
    const QPoint start = window->pos();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 200));
    // Built by hand so that the event itself states that the left button is held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 260), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(340, 260));
    QCOMPARE(window->pos(), start);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(330, 30), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &drag);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(330, 30));
    // The pointer went from (300, 10) to (330, 30), and the window has to follow by exactly that
    // difference.
    QCOMPARE(window->pos(), start + QPoint(30, 20));

    // The grip stays in the corner, the column titles over the hand list.
    const int grip = 1200 / 40;
    // The grip's side is a fortieth of the width: 1200 / 40 = 30, so its square starts at (1170,
    // 870).
    QCOMPARE(window->size_grip()->geometry(), QRect(1200 - grip, 900 - grip, grip, grip));
    QCOMPARE(window->column_titles().size(), 8);
    QCOMPARE(window->column_titles().front()->text(), QString("Situation"));

    QSignalSpy closed(window.get(), &GTOTrainerWindow::close_signal);
    window->exit();
    QCOMPARE(closed.count(), 1);
    // The signal's first argument is the window id passed in make_window, by which a receiver can
    // tell windows apart.
    QCOMPARE(closed.at(0).at(0).toInt(), 1);
}

void TestGTOTrainerWindow::focus_mode_and_panel_switches()
{
    auto window = make_window();
    const QList<int> rows = sizes(window->rows_splitter());
    const QList<int> top = sizes(window->top_splitter());
    // No fixed ratio is expected of the bottom splitter, so its sizes are remembered here and
    // compared after the round trip through focus mode.
    const QList<int> bottom = sizes(window->bottom_splitter());
    const int total_rows = rows[0] + rows[1];
    const int total_top = top[0] + top[1];
    // One fifth goes to the left pane. The right share is written as total minus left, so integer
    // division loses no pixel: a total of 1203 gives 240 and 963.
    QVERIFY(near(top, { total_top / 5, total_top - total_top / 5 }));

    window->on_focus_button_clicked();
    QVERIFY(window->is_focus_mode());
    // Focus mode folds the left pane of the top row and the whole lower row to zero, which leaves
    // the right pane of the top row.
    QCOMPARE(sizes(window->top_splitter())[0], 0);
    QCOMPARE(sizes(window->rows_splitter())[1], 0);
    window->on_focus_button_clicked();
    // Leaving focus mode has to bring back the standard split, three quarters above and one
    // quarter below: a total of 900 gives 675 and 225.
    QVERIFY(near(sizes(window->rows_splitter()), { 3 * total_rows / 4, total_rows - 3 * total_rows / 4 }));
    QVERIFY(near(sizes(window->top_splitter()), { total_top / 5, total_top - total_top / 5 }));
    QVERIFY(near(sizes(window->bottom_splitter()), bottom));

    // Show Results off hides the hand information without moving a splitter.
    window->on_show_results_stats_changed(false);
    QVERIFY(!window->hand_info_view()->isVisible());
    QVERIFY(near(sizes(window->top_splitter()), { total_top / 5, total_top - total_top / 5 }));
    window->on_show_results_stats_changed(true);
    QVERIFY(window->hand_info_view()->isVisible());
    window->on_show_session_stats_changed(false);
    // Unlike Show Results, this switch does fold a pane, so the check reads the splitter rather
    // than the view's visibility.
    QCOMPARE(sizes(window->bottom_splitter())[0], 0);
    window->on_show_session_stats_changed(true);
    QVERIFY(sizes(window->bottom_splitter())[0] > 0);
}

void TestGTOTrainerWindow::unstartable_solver_offers_reconnect()
{
    // The server is down while the window opens: its connection and its solver cannot start.
    QVERIFY(m_server->stop());
    m_controller.messages.clear();
    auto window = make_window();
    QVERIFY(!window->solver_running());
    window->set_settings(one_spot("Window"));
    // Drops whatever opening the window reported, so the message read below comes from the attempt
    // to load a hand.
    m_controller.messages.clear();
    window->load_initial_hand();
    QTRY_VERIFY(!m_controller.messages.empty());
    // A copy, because its action is called later, after the restart, when the controller's list
    // may have changed.
    const ShownMessage shown = m_controller.messages.back();
    // Checked first because the title is an optional, and the next line dereferences it.
    QVERIFY(shown.second.is_button());
    QCOMPARE(QString::fromStdString(*shown.second.title), QString("Reconnect"));

    // The server is back: Reconnect opens the window's connection, starts its solver and deals.
    QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
    shown.second.action();
    QTRY_VERIFY_WITH_TIMEOUT(window->solver_running(), SERVER_WAIT_MS);
    // load_initial_hand is not called a second time, so a hero to act shows that Reconnect itself
    // carried on to the deal.
    QVERIFY(wait_for_hero(*window));
}

void TestGTOTrainerWindow::stored_hand_waits_for_queued_jobs()
{
    m_controller.messages.clear();
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    // Picks the first action listed in hero_freq and gives it straight to the controller; which
    // action it is does not matter here, only that the hand comes to its end.
    window->trainer_controller()->execute_action(QString::fromStdString(
        window->trainer_controller()->get_current_situation_properties().hero_freq->begin()->first));
    QTRY_VERIFY_WITH_TIMEOUT(window->table_view()->next_hand_button()->isVisible(), SERVER_WAIT_MS);
    // Moving on is what puts the finished hand into the history list, so the cell to double-click
    // exists only after this.
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    QTRY_COMPARE(int(window->hand_history_view()->get_cells().size()), 1);
    QVERIFY(wait_for_hero(*window));

    // A job holds the queue; behind it, the hero's action of the hand in progress waits.
    std::atomic<bool> release { false };
    // Runs on the worker's thread and keeps it busy until the test sets the flag; the flag is
    // atomic because two threads use it. The empty reply means the job has nothing to deliver.
    window->trainer_controller()->worker()->add_work(
        [&release]() -> JobReply {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        },
        "hold");
    const std::string action
        = window->trainer_controller()->get_current_situation_properties().hero_freq->begin()->first;
    // Queued behind the held job, so it cannot have run when the stored hand is opened.
    window->trainer_controller()->execute_action(QString::fromStdString(action));

    // Double-clicking the stored hand gives up the hand in progress.
    HandHistoryCell* cell = window->hand_history_view()->get_cells().front();
    // Copied before the double-click, to serve as the yardstick for what the window shows
    // afterwards.
    const HandRecord record
        = window->trainer_controller()->model()->session_history().at(0).current_hand_infos;
    QGraphicsView* list = window->hand_history_view();
    // The cell's centre goes from item to scene to viewport coordinates, because a graphics view
    // receives its mouse events on the viewport.
    const QPoint at = list->mapFromScene(cell->mapToScene(cell->boundingRect().center()));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The queue is still held, so the request has to be waiting at this point; the hand
    // information, checked next, is already filled from the record.
    QVERIFY(window->stored_hand_pending());
    QCOMPARE(int(window->hand_info_view()->cells().size()), int(record.hand_info.size()));
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!window->stored_hand_pending(), SERVER_WAIT_MS);
    // Gives a late result of the waiting action the chance to reach the table, so that the checks
    // below would notice it.
    QCoreApplication::processEvents();

    // The table shows the stored hand's first step, not the step the waiting action walked to.
    QVERIFY(record.game_states.count(record.hand_info.begin()->first));
    // hand_info and game_states share the step number as key, and the first entry is the opening
    // step. The lookup was checked just above because at() throws on a missing key.
    const TrainerGameState& stored = record.game_states.at(record.hand_info.begin()->first).second;
    {
        const GameStatePostflop shown = window->table_model()->snapshot().state;
        QCOMPARE(shown.current_node(), stored.current_node);
        QCOMPARE(shown.board(), stored.board);
    }
    QCOMPARE(int(window->hand_info_view()->cells().size()), int(record.hand_info.size()));
    // Opening the stored hand must leave the trainer controller working on this window's own table
    // controller.
    QCOMPARE(window->trainer_controller()->table_controller(), window->table_controller());
    // Nothing of the given-up hand was recorded, and no load failed.
    QCOMPARE(window->trainer_controller()->model()->session_history().size(), std::size_t(1));
    // Fails on the first message and prints its text, which says more than a wrong count would.
    for (const ShownMessage& message : m_controller.messages)
        QVERIFY2(false, message.message.c_str());
}

void TestGTOTrainerWindow::stored_step_shows_every_seat_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Decimal>("oop_stack");
    QTest::addColumn<Decimal>("ip_stack");
    QTest::addColumn<Decimal>("oop_bet");
    QTest::addColumn<Decimal>("ip_bet");
    const std::pair<const char*, Situation> spots[]
        = { { "Heads-Up", Situation::HU }, { "Blind vs Blind", Situation::SB_VS_BB },
              { "BTN vs SB", Situation::BTN_VS_SB }, { "BTN vs BB", Situation::BTN_VS_BB } };
    // 18 bb behind at the flop of a 20 bb spot.
    for (const auto& [name, situation] : spots) {
        // Each side's stack and bet add up to 18: after a bet of 3 the player in position keeps 18
        // - 3 = 15, and an all-in leaves 0 with 18 in front.
        QTest::addRow("%s, IP bets 3", name)
            << situation << Decimal(18) << Decimal(15) << Decimal(0) << Decimal(3);
        QTest::addRow("%s, IP all-in", name)
            << situation << Decimal(18) << Decimal(0) << Decimal(0) << Decimal(18);
        QTest::addRow("%s, OOP all-in", name)
            << situation << Decimal(0) << Decimal(18) << Decimal(18) << Decimal(0);
    }
}

void TestGTOTrainerWindow::stored_step_shows_every_seat()
{
    QFETCH(Situation, situation);
    QFETCH(Decimal, oop_stack);
    QFETCH(Decimal, ip_stack);
    QFETCH(Decimal, oop_bet);
    QFETCH(Decimal, ip_bet);

    // The state as the table recorded it during play.
    GameStatePostflop played(situation);
    played.set_current_node("r:0:b30");
    played.set_current_node_type(NodeType::OOP_DEC);
    played.set_eff_stack_size(Decimal(18));
    played.set_starting_stack(Decimal(20));
    played.set_preflop_pot_size(Decimal(4));
    // The preflop pot plus both bets: 4 + 0 + 3 = 7 in the first kind of row, 4 + 18 = 22 in the
    // all-in rows.
    played.set_pot_size(Decimal(4) + oop_bet + ip_bet);
    played.set_board({ "Ah", "Kd", "5c" });
    // Given as out of position first, in position second; the setters report by their result
    // whether they took the values. The checks at the end read the same amounts by seat.
    QVERIFY(played.set_stack_sizes({ oop_stack, ip_stack }));
    QVERIFY(played.set_bet_sizes({ oop_bet, ip_bet }));
    // The form in which a step is stored, with stacks and bets looked up by seat. It is the
    // expected side of the comparisons below.
    const TrainerGameState recorded = trainer_game_state_of(played);

    HandRecord record;
    // Step 0 is entered in both maps, because the window finds the state to show by the step's
    // key.
    record.hand_info[0] = HandInfoCell::street({ Decimal(4), { "Ah", "Kd", "5c" }, "FLOP" });
    record.game_states[0] = { "Start", recorded };
    auto window = make_window(GTOTrainerModes::REVIEW);
    // A label without a tree: the step is shown at once.
    window->on_present_hand_signal(
        record, {}, SituationList { "Stored", 20, "Open-2x", { "Ah", "Kd", "5c" } });
    QCoreApplication::processEvents();

    const GameStatePostflop shown = window->table_model()->snapshot().state;
    // All three seats are compared, including the one that takes no part in the situation.
    // Comparing text makes a failure print both amounts.
    QCOMPARE(shown.sb_stack_size().to_string(), recorded.stack_sizes[Player::SB].to_string());
    QCOMPARE(shown.sb_bet_size().to_string(), recorded.bet_sizes[Player::SB].to_string());
    QCOMPARE(shown.bb_stack_size().to_string(), recorded.stack_sizes[Player::BB].to_string());
    QCOMPARE(shown.bb_bet_size().to_string(), recorded.bet_sizes[Player::BB].to_string());
    QCOMPARE(shown.btn_stack_size().to_string(), recorded.stack_sizes[Player::BTN].to_string());
    QCOMPARE(shown.btn_bet_size().to_string(), recorded.bet_sizes[Player::BTN].to_string());
    QCOMPARE(shown.pot_size().to_string(), recorded.pot_size.to_string());
}

void TestGTOTrainerWindow::stored_hand_starts_a_new_hand()
{
    // The hero in position: the load's table change hands the first decision to the villain.
    TrainerSettings settings = one_spot("Window");
    // Together with the given-up load this sets the trap: a table change arriving late could start
    // the villain's turn on top of the stored hand.
    settings.hero_pos = HeroPosition::IP;
    auto window = make_window();
    window->set_settings(settings);
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    QVERIFY(click_first_action(*window));
    QVERIFY(wait_for_end(*window));
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    QTRY_COMPARE(int(window->hand_history_view()->get_cells().size()), 1);
    QVERIFY(wait_for_hero(*window));

    // The next hand's load waits behind a held job; the stored hand is double-clicked meanwhile.
    std::atomic<bool> release { false };
    // Holds the queue as in the stored-hand test above, this time so that the load of a new hand
    // is what waits.
    window->trainer_controller()->worker()->add_work(
        [&release]() -> JobReply {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        },
        "hold");
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    // Read after the click, so it is the number of the hand whose load is waiting.
    const std::uint64_t given_up = window->trainer_controller()->hand_generation();
    // Starts only now, so messages from the hands played earlier do not count.
    QSignalSpy messages(window->trainer_controller(), &GTOTrainerController::hand_message_signal);
    HandHistoryCell* cell = window->hand_history_view()->get_cells().front();
    const HandRecord record
        = window->trainer_controller()->model()->session_history().at(0).current_hand_infos;
    QGraphicsView* list = window->hand_history_view();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
        list->mapFromScene(cell->mapToScene(cell->boundingRect().center())));
    // The number has to rise at once, while the queue is still held; that is what marks the
    // waiting load as belonging to a hand already given up.
    QVERIFY(window->trainer_controller()->hand_generation() > given_up);
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!window->stored_hand_pending(), SERVER_WAIT_MS);
    // The given-up load ended without a table change for the hand on show: nothing is written over it.
    QCoreApplication::processEvents();
    QCOMPARE(messages.count(), 0);
    const TrainerGameState& first = record.game_states.at(record.hand_info.begin()->first).second;
    QCOMPARE(window->table_model()->snapshot().state.current_node(), first.current_node);
}

void TestGTOTrainerWindow::folded_seat_in_the_first_hand_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Player>("folded");
    QTest::addColumn<QString>("label");
    // The small blind of 0.5 stays in the pot when the seat folds, so 10 - 0.5 = 9.5 is left. The
    // button in the next row posted nothing and keeps its full 20.0.
    QTest::newRow("BTN vs BB 10, SB folded its blind") << "BTNvsBB_10_Open-2x" << Player::SB << "SB 9.5";
    QTest::newRow("Blind vs Blind 20, BTN folded") << "BBvsSB_20_Open-3x" << Player::BTN << "BTN 20.0";
}

void TestGTOTrainerWindow::folded_seat_in_the_first_hand()
{
    QFETCH(QString, situation);
    QFETCH(Player, folded);
    QFETCH(QString, label);
    TrainerSettings settings = one_spot("Window");
    settings.situation = { situation.toStdString() };
    // A fixed board, so the hand does not depend on which flop is drawn.
    settings.board = { "Qh9d2s" };
    auto window = make_window();
    window->set_settings(settings);
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    Seat* seat = window->table_view()->table()->seat(folded);
    QCOMPARE(seat->label_text(), label);
    // A seat that folded before the flop keeps its label but has no cards in front of it.
    QVERIFY(seat->hole_card_items().empty());
}

void TestGTOTrainerWindow::every_close_goes_through_exit_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("window manager's close") << "close";
    QTest::newRow("exit button") << "exit";
}

void TestGTOTrainerWindow::every_close_goes_through_exit()
{
    QFETCH(QString, road);
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    // Taken while this window's strategy request is the latest in the log, so it names this
    // window's connection.
    const QString connection = connection_of_last(*m_server, "show_strategy");
    QVERIFY(!connection.isEmpty());
    // The server's counters run on across tests, so the check further down is made against this
    // starting value.
    const int exits = m_server->request_count("exit");
    QSignalSpy closed(window.get(), &GTOTrainerWindow::close_signal);

    if (road == "esc")
        QTest::keyClick(window.get(), Qt::Key_Escape);
    else if (road == "close")
        window->close();
    else
        window->exit();
    // Checked without waiting: the signal has to be out by the time the closing call returns. The
    // request to the server takes its own time and is waited for below.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->session_stats_view()->clock_running());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request_count("exit"), exits + 1, SERVER_WAIT_MS);
    // The exit request has to travel on the connection that served the hand; the server is then
    // expected to log that same connection as closed.
    QCOMPARE(connection_of_last(*m_server, "exit"), connection);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server->server_output().contains((connection + " closed").toUtf8()), SERVER_WAIT_MS);
    // A second close is the same exit: nothing more is announced or sent.
    window->close();
    window->exit();
    QCOMPARE(closed.count(), 1);
}

void TestGTOTrainerWindow::chrome_above_the_busy_overlay_data()
{
    QTest::addColumn<QString>("chrome");
    QTest::newRow("own x") << "exit";
    QTest::newRow("maximise") << "maximize";
    QTest::newRow("minimise") << "minimize";
    QTest::newRow("resize grip") << "grip";
    QTest::newRow("headline drag") << "drag";
}

// While the hero's step waits for its answer the busy overlay veils the window; the chrome, used
// with the pointer where the window system delivers it, stays above the veil.
void TestGTOTrainerWindow::chrome_above_the_busy_overlay()
{
    QFETCH(QString, chrome);
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    // Held while the chrome is used; deleting the window afterwards waits for it within EXIT_WAIT.
    QVERIFY(m_server->set_faults(
        R"({"faults": [{"request_type": "show_strategy", "delay_ms": 1500, "count": 1}]})"));
    // The delay was set only after the first hand had loaded. It applies to a single strategy
    // request, so this click is the one that uses it up.
    QVERIFY(click_first_action(*window));
    QVERIFY(wait_for_job_out(*window));
    QTRY_VERIFY(window->busy_overlay()->isVisible());

    GTOTrainerWindow* w = window.get();
    QSignalSpy closed(w, &GTOTrainerWindow::close_signal);
    const QRect before = w->geometry();
    if (chrome == "exit") {
        click_in_window(w, centre_in_window(w, w->exit_item()));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w->isVisible());
    } else if (chrome == "maximize") {
        click_in_window(w, centre_in_window(w, w->maximize_item()));
        QVERIFY(w->is_full_screen());
    } else if (chrome == "minimize") {
        click_in_window(w, centre_in_window(w, w->minimize_item()));
        QVERIFY(w->isMinimized());
    } else {
        // The grip is let go 300 pixels left and 200 up; the headline band is pulled by (40, 30).
        const bool grip = chrome == "grip";
        // The headline is gripped a third of the way across and halfway down its band, away from
        // the band's edges.
        const QPoint from = grip
            ? centre_in_window(w, w->size_grip())
            : QPoint(w->width() / 3, int(w->height() * GTOTrainerWindow::HEADLINE_BAND_FACTOR / 2));
        const QPoint to = from + (grip ? QPoint(-300, -200) : QPoint(40, 30));
        // Sent to the native window rather than to a widget, so Qt itself picks the receiver under
        // the pointer. An overlay lying on top would take the press and the test would fail.
        QTest::mousePress(w->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w->windowHandle(), to);
        // Points are relative to the window. After the drag the window has moved by (40, 30), so
        // the pointer, at rest on the screen, is back at its starting point inside it; releasing
        // at the moved point would look like another pull of the same length. Resizing leaves the
        // window's origin in place, so the grip needs no correction.
        QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, {}, grip ? to : to - QPoint(40, 30));
        if (grip)
            QVERIFY2(w->width() < before.width(), qPrintable(QString::number(w->width())));
        else
            QCOMPARE(w->pos(), before.topLeft() + QPoint(40, 30));
    }
    QCOMPARE(closed.count(), chrome == "exit" ? 1 : 0);
    // The fault setting belongs to the shared server and would otherwise reach into later tests.
    QVERIFY(m_server->clear_faults());
}

void TestGTOTrainerWindow::deleting_a_window_while_its_request_is_out()
{
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    // The stand-in holds every answer; the hero's step is out when the window goes.
    QVERIFY(m_server->set_faults(R"({"faults": [{"request_type": "*", "delay_ms": 8000}]})"));
    // Counted while the answers are held, so that growth of the output later shows the server has
    // gone on working after the window was deleted.
    const int lines = m_server->server_output().count('\n');
    QVERIFY(click_first_action(*window));
    // Shows that the click was accepted as a step; the job itself may still be waiting in the
    // queue at this moment.
    QTRY_VERIFY(window->trainer_controller()->hand_phase() == GTOTrainerController::HandPhase::STEPPING);
    // The window shows itself busy once the queue's thread runs the step's job: it goes with the job running.
    QTRY_VERIFY_WITH_TIMEOUT(window->busy_overlay()->isVisible(), SERVER_WAIT_MS);
    QElapsedTimer held;
    held.start();
    // Only the destructor is timed; it has to give up on the running request instead of sitting
    // out the full 8000 ms delay.
    window.reset();
    const qint64 ms = held.elapsed();
    // The stated bound is the exit wait and the queue's stop wait; both end by the clock, so only the
    // window's own teardown around them takes longer on a loaded machine, and gets 500 ms.
    const qint64 bound = GTOTrainerWindow::EXIT_WAIT.count() + SolverWorker::DEFAULT_STOP_WAIT.count();
    QVERIFY2(ms < bound + 500, qPrintable(QString("held %1 ms").arg(ms)));
    QVERIFY(m_server->clear_faults());
    // Whatever the held answers bring later finds nothing freed (the sanitizers watch).
    QTRY_VERIFY_WITH_TIMEOUT(m_server->server_output().count('\n') > lines, SERVER_WAIT_MS);
    // Some extra time in the event loop, so that a reply or queued call aimed at the deleted
    // window would be delivered here and not in a later test.
    QTest::qWait(100);
    QCoreApplication::processEvents();
}

void TestGTOTrainerWindow::finished_hand_is_kept_when_the_window_closes()
{
    // A folder of its own, so the count starts from zero.
    QTemporaryDir folder;
    auto window = make_window(GTOTrainerModes::TRAIN, folder.path());
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    QVERIFY(click_first_action(*window));
    QVERIFY(wait_for_end(*window));
    // Closed without Next Hand: the ended hand is in the file.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The window goes before the file is read, so anything written during its teardown is
    // included.
    window.reset();
    QCOMPARE(recorded_hands(folder.path()), 1);

    // A hand still in progress goes with its window; the ended one before it stays.
    auto second = make_window(GTOTrainerModes::TRAIN, folder.path());
    TrainerSettings settings = one_spot("Window");
    settings.session_name = "Second";
    second->set_settings(settings);
    second->load_initial_hand();
    QVERIFY(wait_for_hero(*second));
    QVERIFY(click_first_action(*second));
    QVERIFY(wait_for_end(*second));
    QTest::mouseClick(second->table_view()->next_hand_icon(), Qt::LeftButton);
    QVERIFY(wait_for_hero(*second));
    second->close();
    second.reset();
    // One hand from the first window and one finished hand from the second make 2; a 3 would mean
    // the unfinished hand had been stored as well.
    QCOMPARE(recorded_hands(folder.path()), 2);
}

void TestGTOTrainerWindow::current_hand_loss_starts_again_with_the_next_hand()
{
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    // The action of the lowest EV loses something, unless every action is worth the same.
    const auto& properties = window->trainer_controller()->get_current_situation_properties();
    QVERIFY(properties.hero_evs && !properties.hero_evs->empty());
    std::string worst = properties.hero_evs->begin()->first;
    double lowest = properties.hero_evs->begin()->second;
    // Strictly smaller, so among equal values the first action stays; when all are equal the
    // result is simply the first one.
    for (const auto& [action, ev] : *properties.hero_evs)
        if (ev < lowest) {
            lowest = ev;
            worst = action;
        }
    // Goes through the controller because a particular action is wanted, not whichever button
    // comes first.
    window->trainer_controller()->execute_action(QString::fromStdString(worst));
    QVERIFY(wait_for_end(*window));
    EVLossCell* losses = window->session_stats_view()->ev_loss_cell();
    const double lost = window->trainer_controller()->model()->session_stats().current_hand_ev_loss;
    QCOMPARE(losses->value_text(0), QString::number(lost, 'f', 2));
    // Losses are negative numbers. Without this check a loss of zero would make the reset below
    // pass without proving anything.
    QVERIFY2(lost < 0, "the sample spot has actions of different EV");
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    QVERIFY(wait_for_hero(*window));
    // Read only when the hero is to act again, so the next hand has begun; the first value has to
    // be back at "0.00".
    QCOMPARE(losses->value_text(0), QString::number(0.0, 'f', 2));
}

void TestGTOTrainerWindow::review_shows_the_stored_figures()
{
    SessionReviewInfo info;
    info.name = "Stored";
    SessionStats stats;
    stats.session_begin = "Dec-14-2026 10:40:09";
    stats.session_duration = "1:02:05";
    // Stored as a copy: the counts set on stats further down reach the window only through
    // on_session_stats_changed.
    info.session_stats = stats;
    auto window = make_window(GTOTrainerModes::REVIEW);
    window->prepare_for_review(info);
    GTOTrainerSessionStatsView* panel = window->session_stats_view();
    QCOMPARE(panel->time_text()->toPlainText(), QString("Session time:   1:02:05"));
    // A running clock would overwrite the stored duration, so it has to stand still in review.
    QVERIFY(!panel->clock_running());
    // No decision graded: no share to show.
    QCOMPARE(panel->ranking_cell()->correct_share_text(), QString(RankingCell::NO_SHARE));
    QCOMPARE(panel->ranking_cell()->wrong_share_text(), QString(RankingCell::NO_SHARE));
    stats.best_actions = 2;
    stats.correct_actions = 1;
    stats.mistake_actions = 1;
    window->on_session_stats_changed(stats);
    // Best and correct actions both count as right: (2 + 1) / 4 = 75.0%, which leaves 1 / 4 =
    // 25.0% for the mistake.
    QCOMPARE(panel->ranking_cell()->correct_share_text(), QString("75.0%"));
    QCOMPARE(panel->ranking_cell()->wrong_share_text(), QString("25.0%"));
}

void TestGTOTrainerWindow::next_hand_plays_after_an_outage()
{
    m_controller.messages.clear();
    auto window = make_window();
    window->set_settings(one_spot("Window"));
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));

    // The server goes away mid-hand; the hero's click fails twice and offers Reconnect.
    QVERIFY(m_server->stop());
    QVERIFY(click_first_action(*window));
    // The order of the conditions matters: back() needs a non-empty list, and the title is read
    // only from a message that has a button.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller.messages.empty() && m_controller.messages.back().second.is_button()
            && *m_controller.messages.back().second.title == "Reconnect",
        SERVER_WAIT_MS);
    const ShownMessage shown = m_controller.messages.back();

    // Back on the same port: Reconnect reopens this window's connection and restores its solver.
    QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
    // Read after the restart and before the action, so only a solver start brought about by
    // Reconnect can raise it.
    const int starts = m_server->request_count("start_solver");
    shown.second.action();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->request_count("start_solver") > starts, SERVER_WAIT_MS);
    // The window has to be free again before the next click, which goes to the table beneath the
    // overlay.
    QTRY_VERIFY_WITH_TIMEOUT(!window->busy_overlay()->isVisible(), SERVER_WAIT_MS);

    // The next hand plays to its end in the same window.
    m_controller.messages.clear();
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    QVERIFY(wait_for_hero(*window));
    QVERIFY(click_first_action(*window));
    QVERIFY(wait_for_end(*window));
    // The list was cleared after the recovery, so a message found here comes from the new hand,
    // and its text is printed with the failure.
    for (const ShownMessage& message : m_controller.messages)
        QVERIFY2(false, message.message.c_str());
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestGTOTrainerWindow)
#include "tst_gto_trainer_window.moc"
