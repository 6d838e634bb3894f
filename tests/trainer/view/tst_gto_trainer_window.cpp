#include "../../shell/shell_test_env.h"
#include "../../support/recording_controller.h"

#include "foundation/constants.h"
#include "server/server_settings.h"
#include "solver/solver_model.h"
#include "sources/solver_worker.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/view/gto_trainer_hand_history_view.h"
#include "trainer/view/gto_trainer_hand_info_view.h"
#include "trainer/view/gto_trainer_table_view.h"
#include "trainer/view/gto_trainer_window.h"
#include "trainer/view/hand_history_cell.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/betting_button.h"
#include "viewer/view/betting_button_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"
#include "widgets/custom_size_grip.h"

#include <QLabel>
#include <QSplitter>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int SERVER_WAIT_MS = 60000;

// Hands out the stand-in's access token, so the window's own connection can start its solver.
class TokenController : public RecordingController {
public:
    std::string token;
    std::string access_token() const override { return token; }
};

TrainerSettings one_spot()
{
    TrainerSettings settings;
    settings.session_name = "Window";
    settings.pre_post = PRE_POST_POSTFLOP;
    settings.hero_pos = POS_OOP;
    settings.situation = { "HU_20_Open-2x" };
    settings.board = { "AhKd5c" };
    settings.mixing_threshold = 10;
    settings.stop_hand_after = STOP_FIRST_ACTION;
    return settings;
}

bool wait_for_hero(GTOTrainerWindow& window)
{
    return QTest::qWaitFor(
        [&window] {
            BettingButtonContainer* row = window.table_view()->betting_row();
            return row->isVisible() && !row->buttons().isEmpty() && !window.busy_overlay()->isVisible();
        },
        SERVER_WAIT_MS);
}

QList<int> sizes(QSplitter* splitter) { return splitter->sizes(); }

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

class TestGTOTrainerWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void maximize_and_grip_keep_the_ratio();
    void focus_mode_and_panel_switches();
    void unstartable_solver_offers_reconnect();
    void stored_hand_waits_for_queued_jobs();

private:
    std::unique_ptr<GTOTrainerWindow> make_window(GTOTrainerModes mode = GTOTrainerModes::TRAIN)
    {
        GTOTrainerWindow::Options options;
        options.seed = 11;
        options.session_folder = m_folder.path().toStdString();
        auto window = std::make_unique<GTOTrainerWindow>(100, 50, 1200, 900, 1, &m_controller, mode, options);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    TokenController m_controller;
    QTemporaryDir m_folder;
};

void TestGTOTrainerWindow::initTestCase()
{
    register_trainer_metatypes();
    const std::string failure = start_window_tests(m_server, m_env, &m_controller);
    QVERIFY2(failure.empty(), failure.c_str());
    m_controller.token = m_server->token_for("demo", 3600, "access");
}

void TestGTOTrainerWindow::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

void TestGTOTrainerWindow::maximize_and_grip_keep_the_ratio()
{
    auto window = make_window();
    QVERIFY(window->solver_running());
    QCOMPARE(window->headline(), QString("GTO Trainer"));
    window->set_settings(one_spot());
    QCOMPARE(window->headline(), QString("Window"));

    // 1200 x 900 on a 1080-pixel screen: 1440 x 1080, centred at the top; again: back where it was.
    window->maximize();
    QCOMPARE(window->geometry(), QRect((1920 - 1440) / 2, 0, 1440, 1080));
    window->maximize();
    QCOMPARE(window->geometry(), QRect(100, 50, 1200, 900));

    // A grip pulled wider than the ratio takes the requested height; a narrower one the width.
    window->custom_resize_event(QPoint(1600, 600));
    QCOMPARE(window->size(), QSize(800, 600));
    window->custom_resize_event(QPoint(400, 900));
    QCOMPARE(window->size(), QSize(400, 300));
    window->resize(1200, 900);

    // A press below the headline bar does not drag the window; one inside it does.
    const QPoint start = window->pos();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 260), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(340, 260));
    QCOMPARE(window->pos(), start);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(330, 30), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &drag);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(330, 30));
    QCOMPARE(window->pos(), start + QPoint(30, 20));

    // The grip stays in the corner, the column titles over the hand list.
    const int grip = 1200 / 40;
    QCOMPARE(window->size_grip()->geometry(), QRect(1200 - grip, 900 - grip, grip, grip));
    QCOMPARE(window->column_titles().size(), 8);
    QCOMPARE(window->column_titles().front()->text(), QString("Situation"));

    QSignalSpy closed(window.get(), &GTOTrainerWindow::close_signal);
    window->exit();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 1);
}

void TestGTOTrainerWindow::focus_mode_and_panel_switches()
{
    auto window = make_window();
    const QList<int> rows = sizes(window->rows_splitter());
    const QList<int> top = sizes(window->top_splitter());
    const QList<int> bottom = sizes(window->bottom_splitter());
    const int total_rows = rows[0] + rows[1];
    const int total_top = top[0] + top[1];
    QVERIFY(near(top, { total_top / 5, total_top - total_top / 5 }));

    window->on_focus_button_clicked();
    QVERIFY(window->is_focus_mode());
    QCOMPARE(sizes(window->top_splitter())[0], 0);
    QCOMPARE(sizes(window->rows_splitter())[1], 0);
    window->on_focus_button_clicked();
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
    window->set_settings(one_spot());
    m_controller.messages.clear();
    window->load_initial_hand();
    QTRY_VERIFY(!m_controller.messages.empty());
    const ShownMessage shown = m_controller.messages.back();
    QVERIFY(shown.second.is_button());
    QCOMPARE(QString::fromStdString(*shown.second.title), QString("Reconnect"));

    // The server is back: Reconnect opens the window's connection, starts its solver and deals.
    QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
    shown.second.action();
    QTRY_VERIFY_WITH_TIMEOUT(window->solver_running(), SERVER_WAIT_MS);
    QVERIFY(wait_for_hero(*window));
}

void TestGTOTrainerWindow::stored_hand_waits_for_queued_jobs()
{
    m_controller.messages.clear();
    auto window = make_window();
    window->set_settings(one_spot());
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));
    window->trainer_controller()->execute_action(
        QString::fromStdString(window->trainer_controller()->get_current_situation_properties().hero_freq->begin()->first));
    QTRY_VERIFY_WITH_TIMEOUT(window->table_view()->next_hand_button()->isVisible(), SERVER_WAIT_MS);
    QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
    QTRY_COMPARE(int(window->hand_history_view()->get_cells().size()), 1);
    QVERIFY(wait_for_hero(*window));

    // A job holds the queue; behind it, the hero's action of the hand in progress waits.
    std::atomic<bool> release { false };
    window->trainer_controller()->worker()->add_work(
        [&release]() -> JobReply {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        },
        "hold");
    const std::string action = window->trainer_controller()->get_current_situation_properties().hero_freq->begin()->first;
    window->trainer_controller()->execute_action(QString::fromStdString(action));

    // Double-clicking the stored hand gives up the hand in progress.
    HandHistoryCell* cell = window->hand_history_view()->get_cells().front();
    const HandRecord record = window->trainer_controller()->model()->session_history().at(0).current_hand_infos;
    QGraphicsView* list = window->hand_history_view();
    const QPoint at = list->mapFromScene(cell->mapToScene(cell->boundingRect().center()));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(window->stored_hand_pending());
    QCOMPARE(int(window->hand_info_view()->cells().size()), int(record.hand_info.size()));
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!window->stored_hand_pending(), SERVER_WAIT_MS);
    QCoreApplication::processEvents();

    // The table shows the stored hand's first step, not the step the waiting action walked to.
    QVERIFY(record.game_states.count(record.hand_info.begin()->first));
    const TrainerGameState& stored = record.game_states.at(record.hand_info.begin()->first).second;
    {
        std::lock_guard<std::recursive_mutex> lock(window->table_model()->operation_lock());
        QCOMPARE(window->table_model()->game_state().current_node(), stored.current_node);
        QCOMPARE(window->table_model()->game_state().board(), stored.board);
    }
    QCOMPARE(int(window->hand_info_view()->cells().size()), int(record.hand_info.size()));
    QCOMPARE(window->trainer_controller()->table_controller(), window->table_controller());
    // Nothing of the given-up hand was recorded, and no load failed.
    QCOMPARE(window->trainer_controller()->model()->session_history().size(), std::size_t(1));
    for (const ShownMessage& message : m_controller.messages)
        QVERIFY2(false, message.message.c_str());
}

QTEST_MAIN(TestGTOTrainerWindow)
#include "tst_gto_trainer_window.moc"
