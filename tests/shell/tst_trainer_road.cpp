/*
 * Plays a whole training session through the real windows and follows its data to every place that
 * shows it. Hands are played in a trainer window, recorded in its model, written to disk, listed
 * on the history page, summed up in charts and reopened in a review window. The history copied
 * from the first trainer is the yardstick for all later comparisons. The steps build on one
 * another: each window takes the next index, and the expected window totals count all those opened
 * before.
 */
#include "foundation/constants.h"
#include "login_typing.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "solver/solver_model.h"
#include "sources/preflop_files.h"
#include "support/recording_controller.h"
#include "support/scene_clicks.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/session_files.h"
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "trainer/view/window/gto_range_strat_window.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/gto_trainer_hand_info_view.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "trainer/view/window/hand_history_cell.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "widgets/custom_button.h"
#include "widgets/tab_bar_item.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QFile>
#include <QStackedWidget>
#include <QtTest>

#include <numeric>

using namespace tv;
using namespace tv::test;

namespace {

// An upper limit for steps that wait for the server; a wait ends as soon as its condition holds.
constexpr int SERVER_WAIT_MS = 60000;
// Sets the hands played and also the expected rows, cells and chart points, so all of them change
// together.
constexpr int HANDS = 5;

// The item's centre is mapped through the scene into viewport coordinates. Pending events are then
// handled, so queued reactions have run before the caller looks.
void double_click(QGraphicsView* view, const QGraphicsItem* item)
{
    const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Gives null if the entry at this index is not a trainer window, so callers check the result of a
// newly opened one before using it. The first window has index 1.
GTOTrainerWindow* trainer_window(MyAppView& window, int index)
{
    return qobject_cast<GTOTrainerWindow*>(window.trainer_windows().window(index));
}

} // namespace

class TestTrainerRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void train_then_review();

private:
    void choose_spot_and_flops(GTOTrainerSettingsView* view);
    void play_hands(GTOTrainerWindow* trainer, int hands);
    void press_start(MyAppView& window, int expected_windows);

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    RecordingController m_reporter;
    // Starts empty, so the window finds no refresh token and the test has to log in itself.
    MemoryCredentialStore m_store;
};

void TestTrainerRoad::initTestCase()
{
    // Types carried by queued signals must be known to Qt before the first such signal is sent.
    register_trainer_metatypes();
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
    // Sessions left by an earlier run would be loaded too and break the later check for exactly
    // one session.
    QDir(QString::fromStdString(SESSION_HISTORIES_PATH())).removeRecursively();
}

// Sets up the session by clicking the switches a user would click. The choices stay in the panel,
// and the later Start presses rely on that.
void TestTrainerRoad::choose_spot_and_flops(GTOTrainerSettingsView* view)
{
    GTOTrainerSettingsContainer* panel = view->container();
    // The grid builds its cells in portions. Finishing them here makes sure that every box and
    // switch exists before it is looked up.
    while (!panel->grid()->is_ready())
        panel->grid()->build_next_cells();
    QCoreApplication::processEvents();
    // Finds a switch by the headline of its box and its own label, so the test does not depend on
    // the layout.
    const auto choose = [&](const char* headline, const char* label) {
        OnOffSwitch* toggle = panel->box(headline)->switch_for(label);
        QVERIFY2(toggle, label);
        click_centre(view, toggle);
    };
    choose("Situation", "HU");
    choose("Actions", "Limp");
    for (const char* box : { "Suits", "Ranks", "Cards", "Connectedness" })
        choose(box, "All");
    // One decision per hand: the hand stops after the hero's first action.
    click(view, panel->stop_switch(), panel->stop_switch()->segment_rect(0).center());
    // An enabled Start button shows that the panel accepts the choices as complete.
    QVERIFY(panel->start_button()->is_enabled());
}

// The expected number is the total of windows opened so far, closed ones included: after window 3
// has been closed, the next press still expects 5.
void TestTrainerRoad::press_start(MyAppView& window, int expected_windows)
{
    GTOTrainerSettingsContainer* panel = window.gto_trainer_tab()->settings_view()->container();
    click_centre(window.gto_trainer_tab()->settings_view(), panel->start_button());
    QTRY_COMPARE_WITH_TIMEOUT(window.trainer_windows().size(), expected_windows, SERVER_WAIT_MS);
}

// Each round waits for the trainer, acts if it is the hero's turn and then asks for the next hand,
// until enough hands are in the session history.
void TestTrainerRoad::play_hands(GTOTrainerWindow* trainer, int hands)
{
    GTOTrainerTableView* table = trainer->table_view();
    // Counts the entries in the model, not the rounds, because only a recorded hand matters to the
    // later checks.
    const auto recorded
        = [trainer] { return int(trainer->trainer_controller()->model()->session_history().size()); };
    // The limit of four rounds per hand, 20 for 5 hands, ends the loop if hands are played but not
    // recorded. The comparison after the loop then reports it.
    for (int round = 0; round < 4 * hands && recorded() < hands; ++round) {
        QVERIFY(QTest::qWaitFor(
            [table, trainer] {
                // A visible row alone is not enough: it must hold buttons, and the busy overlay
                // must be gone, before a click can reach an action.
                const bool hero = table->betting_row()->isVisible()
                    && !table->betting_row()->buttons().isEmpty() && !trainer->busy_overlay()->isVisible();
                return hero || table->next_hand_button()->isVisible();
            },
            SERVER_WAIT_MS));
        // If the hand is already over, there is nothing to decide and the round goes straight to
        // the next hand.
        if (!table->next_hand_button()->isVisible()) {
            // The scripted user takes the first action offered.
            BettingButton* button = table->betting_row()->buttons().first();
            click_centre(table, button);
            QVERIFY(
                QTest::qWaitFor([table] { return table->next_hand_button()->isVisible(); }, SERVER_WAIT_MS));
        }
        click_centre(table, table->next_hand_button());
        // The press is reported when its pulse ends; until then the button still shows.
        QVERIFY(
            QTest::qWaitFor([table] { return !table->next_hand_button()->is_pulsing(); }, SERVER_WAIT_MS));
    }
    // The last record may arrive after the loop's final click, so the count is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(recorded(), hands, SERVER_WAIT_MS);
}

void TestTrainerRoad::train_then_review()
{
    MyAppView window(m_store);
    window.resize(1600, 950);
    // The fixed seed keeps random choices the same from run to run. The options are set before the
    // first Start press, which is what opens a trainer window.
    GTOTrainerWindow::Options options;
    options.seed = 7;
    window.set_trainer_window_options(options);
    QVERIFY(log_in_demo(window, SERVER_WAIT_MS));

    // The Trainer tab brings up the settings face.
    TabBarItem* trainer_item = nullptr;
    // The tab is found by its identifier, so a new order of the side bar does not break the test.
    for (TabBarItem* item : window.side_bar()->top_items())
        if (item->identifier() == TabBarItemId::GTO_TRAINER)
            trainer_item = item;
    QVERIFY(trainer_item);
    QTest::mouseClick(trainer_item, Qt::LeftButton);
    QTRY_COMPARE(window.page_stack()->currentIndex(), 2);
    GtoTrainerTab* tab = window.gto_trainer_tab();
    QVERIFY(tab->isVisible() && tab->settings_view()->isVisible());
    choose_spot_and_flops(tab->settings_view());

    press_start(window, 1);
    GTOTrainerWindow* trainer = trainer_window(window, 1);
    QVERIFY(trainer && trainer->isVisible());
    QCOMPARE(trainer->mode(), GTOTrainerModes::TRAIN);
    QVERIFY(trainer->solver_running());
    play_hands(trainer, HANDS);

    // Every decision was graded, and the file on disk holds the hands.
    const SessionHistory played = trainer->trainer_controller()->model()->session_history();
    // A hand has cells of several kinds, and only hero cells hold a decision to check. Each must
    // have a ranking, and that ranking must have an entry for the action really taken.
    for (const auto& [index, entry] : played) {
        int decisions = 0;
        for (const auto& [position, cell] : entry.current_hand_infos.hand_info) {
            if (cell.type != HandInfoCellType::HERO)
                continue;
            ++decisions;
            QVERIFY(cell.decision()->ranking && cell.decision()->ranking->get(cell.decision()->used_action));
        }
        // Without this, a hand with no hero cell would pass the loop unchecked.
        QVERIFY(decisions >= 1);
    }
    // Writing goes through a queue, so the files may be read only once the queue reports that it
    // is done.
    QVERIFY(
        trainer->trainer_controller()->recorder().writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    const SessionLoadResult files = load_sessions_from(SESSION_HISTORIES_PATH());
    QCOMPARE(int(files.sessions.size()), 1);
    // Compares the complete history, so any field lost or changed on the way to disk and back
    // shows up here.
    QCOMPARE(files.sessions.begin()->second, played);
    QCOMPARE(int(trainer->hand_history_view()->get_cells().size()), HANDS);

    // History, then Sessions: one row with the hand count and the grades.
    GTOTrainerSettingsContainer* settings = tab->settings_view()->container();
    click_centre(tab->settings_view(), settings->history_button());
    QTRY_VERIFY(tab->history_view()->isVisible());
    GTOTrainerFilterView* filter = tab->history_view()->filter_view();
    // The second segment of the switch brings up the session list.
    click(filter, filter->switch_button(), filter->switch_button()->segment_rect(1).center());
    // The files are read on the page's worker; the list fills when the read is done.
    QTRY_COMPARE(int(filter->session_list()->get_cells().size()), 1);
    QVERIFY(!filter->is_loading_sessions());
    SessionHistoryCell* row = filter->session_list()->get_cells().front();
    // The stats in an entry are running totals, so those of the last hand describe the whole
    // session.
    const SessionStats& last = played.rbegin()->second.session_stats;
    QCOMPARE(row->content().num_hands, HANDS);
    QCOMPARE(row->content().rankings,
        (std::array<int, 4> {
            last.best_actions, last.correct_actions, last.mistake_actions, last.blunder_actions }));
    QCOMPARE(row->texts().at(3), QString::number(HANDS));

    // A click feeds the three charts with the session's hands.
    click_centre(filter->session_list(), row);
    GTOTrainerHistoryView* history = tab->history_view();
    const auto& grades = history->rankings_chart()->counts();
    QCOMPARE(grades[0], last.best_actions);
    QCOMPARE(grades[1], last.correct_actions);
    QCOMPARE(grades[2], last.mistake_actions);
    QCOMPARE(grades[3], last.blunder_actions);
    // Every decision has exactly one of the four grades, so their sum is the number of decisions.
    // Both action charts must add up to it.
    const int decisions
        = last.best_actions + last.correct_actions + last.mistake_actions + last.blunder_actions;
    const auto& hero = history->action_chart()->hero_counts();
    const auto& gto = history->action_chart()->gto_counts();
    QCOMPARE(std::accumulate(hero.begin(), hero.end(), 0), decisions);
    QCOMPARE(std::accumulate(gto.begin(), gto.end(), 0), decisions);
    const std::vector<double>& series = history->ev_loss_chart()->series();
    // The curve has one point more than there are hands, 6 for 5 hands, and its last point is the
    // total loss.
    QCOMPARE(int(series.size()), HANDS + 1);
    double total = 0;
    for (const auto& [index, entry] : played)
        total += entry.hand_history_entry.ev_total_loss;
    // Sums of doubles can differ in the last digits, so a tiny tolerance replaces an exact
    // comparison.
    QVERIFY(std::abs(series.back() - total) < 1e-9);

    // A double click opens the session for review with the same hands.
    double_click(filter->session_list(), row);
    QTRY_COMPARE_WITH_TIMEOUT(window.trainer_windows().size(), 2, SERVER_WAIT_MS);
    GTOTrainerWindow* review = trainer_window(window, 2);
    QVERIFY(review && review->isVisible());
    QCOMPARE(review->mode(), GTOTrainerModes::REVIEW);
    // The name is taken from the first entry, since the settings are stored with each hand.
    QCOMPARE(
        review->headline(), QString::fromStdString(played.begin()->second.session_settings.session_name));
    const auto& cells = review->hand_history_view()->get_cells();
    QCOMPARE(int(cells.size()), HANDS);
    int k = 0;
    // The map is walked in key order while k counts the cells, so this checks the order of the
    // list as well as its content.
    for (const auto& [index, entry] : played)
        QCOMPARE(cells[std::size_t(k++)]->content(), entry.hand_history_entry);

    // Double-clicking a stored hand presents its first step; the range window queries its tree.
    const int loads = m_server->request_count("load_tree");
    double_click(review->hand_history_view(), cells.front());
    QTRY_VERIFY_WITH_TIMEOUT(!review->stored_hand_pending(), SERVER_WAIT_MS);
    QCOMPARE(m_server->request_count("load_tree"), loads + 1);
    const HandRecord& record = played.begin()->second.current_hand_infos;
    QCOMPARE(int(review->hand_info_view()->cells().size()), int(record.hand_info.size()));
    // Game states are found under the same key as the hand's cells, and the first key is the first
    // step.
    const auto first_step = record.game_states.find(record.hand_info.begin()->first);
    QVERIFY(first_step != record.game_states.end());
    {
        // The table model is shared with work done under this lock, so it is held for both reads.
        // The block releases it before the range window opens, which needs the model free for its
        // query.
        std::lock_guard<std::recursive_mutex> lock(review->table_model()->operation_lock());
        QCOMPARE(review->table_model()->game_state().current_node(), first_step->second.second.current_node);
        QCOMPARE(review->table_model()->game_state().board(), first_step->second.second.board);
    }
    const int strategies = m_server->request_count("show_strategy");
    review->open_range_strat();
    QVERIFY(review->range_strat_window()->isVisible());
    // Any increase will do, because the number of queries is not fixed. The server counts a
    // request before its answer has reached the model, hence the second wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->request_count("show_strategy") > strategies, SERVER_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!review->solver_model()->strategy().empty(), SERVER_WAIT_MS);
    // Pictures are saved only on request; without the variable the test writes none.
    if (qEnvironmentVariableIsSet("TARNVALE_SHOT_DIR")) {
        review->grab().save(qEnvironmentVariable("TARNVALE_SHOT_DIR") + "/review_window.png");
        window.grab().save(qEnvironmentVariable("TARNVALE_SHOT_DIR") + "/history_page.png");
    }

    // Start twice: two windows with equal settings; after a close the next one takes the next index.
    click_centre(filter, filter->trainer_button());
    QTRY_VERIFY(tab->settings_view()->isVisible());
    press_start(window, 3);
    press_start(window, 4);
    // The settings were not chosen again, so equality with each other and with the first trainer
    // shows that the panel kept them.
    QCOMPARE(trainer_window(window, 3)->trainer_controller()->get_settings(),
        trainer_window(window, 4)->trainer_controller()->get_settings());
    QCOMPARE(trainer_window(window, 3)->trainer_controller()->get_settings(),
        trainer->trainer_controller()->get_settings());
    // A closed window is hidden but stays in the list under its index, as the next line shows by
    // looking it up again.
    trainer_window(window, 3)->exit();
    QTRY_VERIFY(!trainer_window(window, 3)->isVisible());
    press_start(window, 5);
    QVERIFY(trainer_window(window, 5)->isVisible());
    // Index 3 is not given out again after its window was closed.
    QCOMPARE(trainer_window(window, 5)->index(), 5);
}

QTEST_MAIN(TestTrainerRoad)
#include "tst_trainer_road.moc"
