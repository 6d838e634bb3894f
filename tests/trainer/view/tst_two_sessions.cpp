/*
 * Runs two trainer windows against one server, with the same settings name and the same session
 * begin, and checks that their hands stay apart on disk and in the session list. The server is
 * started once for the class and stopped at the end. play_hand drives one window through a
 * complete hand and returns once the model holds it. The test plays the windows in turn, waits for
 * their write queues, reads both files back to compare them with the models that wrote them, and
 * last opens a history view that must list both sessions.
 */
#include "shell/shell_test_env.h"
#include "support/recording_controller.h"
#include "trainer_window_support.h"

#include "foundation/constants.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/model/session_files.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int SERVER_WAIT_MS = TRAINER_SERVER_WAIT_MS;

// The hero acts once, which ends the hand, and Next Hand records it.
bool play_hand(GTOTrainerWindow& window)
{
    if (!wait_for_hero(window))
        return false;
    // Taken before the action, so that the last wait can ask for exactly one hand more than the
    // session had on entry: 0 becomes 1 in the first round, 1 becomes 2 in the second.
    const int recorded = int(window.trainer_controller()->model()->session_history().size());
    const auto& frequencies = window.trainer_controller()->get_current_situation_properties().hero_freq;
    // The keys of this map are the names of the actions to play; without them there is nothing to
    // execute, and false makes the caller's QVERIFY fail.
    if (!frequencies || frequencies->empty())
        return false;
    window.trainer_controller()->execute_action(QString::fromStdString(frequencies->begin()->first));
    // The click needs the button on screen, so a hand that does not end in time gives false here
    // instead of a click that goes nowhere.
    if (!QTest::qWaitFor(
            [&] { return window.table_view()->next_hand_button()->isVisible(); }, SERVER_WAIT_MS))
        return false;
    QTest::mouseClick(window.table_view()->next_hand_icon(), Qt::LeftButton);
    return QTest::qWaitFor(
        [&] { return int(window.trainer_controller()->model()->session_history().size()) == recorded + 1; },
        SERVER_WAIT_MS);
}

// Collects the hero's cards in the order of the history, so two results are equal only if they
// hold the same hands in the same order.
std::vector<Cards> hero_hands(const SessionHistory& history)
{
    std::vector<Cards> hands;
    for (const auto& [index, entry] : history)
        hands.push_back(entry.hand_history_entry.hero_hand);
    return hands;
}

} // namespace

class TestTwoSessions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sessions_begun_in_one_second_keep_their_hands();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Each window gets the address of this controller; as a member it outlives the windows, which
    // are local to the test.
    TokenController m_controller;
};

void TestTwoSessions::initTestCase()
{
    register_trainer_metatypes();
    const std::string failure = start_window_tests(m_server, m_env, &m_controller);
    QVERIFY2(failure.empty(), failure.c_str());
    // Needs the running server, so it must follow the check above, which leaves the function when
    // the start failed.
    m_controller.token = m_server->token_for("demo", 3600, "access");
}

void TestTwoSessions::cleanupTestCase()
{
    // Qt Test calls this also after a failed initTestCase, when the pointer may still be null.
    if (m_server)
        m_server->stop();
}

// Two windows with equal settings started within one second have one session name and begin: each
// session keeps a file of its own with its own hands, and the history lists both.
void TestTwoSessions::sessions_begun_in_one_second_keep_their_hands()
{
    const QString folder = QString::fromStdString(SESSION_HISTORIES_PATH());
    // Files of an earlier run would turn up in the folder listing and in the session list, and
    // both are compared exactly below.
    QDir(folder).removeRecursively();
    std::vector<std::unique_ptr<GTOTrainerWindow>> windows;
    for (int index = 1; index <= 2; ++index) {
        GTOTrainerWindow::Options options;
        // Seeds 41 and 42 give the windows different hands, which the comparison of the two files
        // further down relies on.
        options.seed = 40 + std::uint64_t(index);
        windows.push_back(std::make_unique<GTOTrainerWindow>(
            100 * index, 50, 1200, 900, index, &m_controller, GTOTrainerModes::TRAIN, options));
        windows.back()->show();
        windows.back()->set_settings(one_spot("Twins"));
    }
    // The clock starts with each window; on a slow machine the second one may have begun a second
    // later, so it is set to the first one's second, as two quick starts give.
    GTOTrainerModel* first = windows[0]->trainer_controller()->model();
    GTOTrainerModel* second = windows[1]->trainer_controller()->model();
    // The begin is dereferenced for the file name and for the row text, so it has to be set before
    // the test goes on.
    QVERIFY(first->session_stats().session_begin);
    SessionStats stats = second->session_stats();
    stats.session_begin = first->session_stats().session_begin;
    // Only the begin differs from what the window had. It is written back before a hand is loaded,
    // so the whole second session runs under the shared second.
    second->set_session_stats(stats);
    for (auto& window : windows)
        window->load_initial_hand();

    // Hands recorded in turn: each write of one window leaves the other's file alone.
    for (int round = 0; round < 2; ++round)
        for (auto& window : windows)
            QVERIFY(play_hand(*window));

    // Hands go to disk through a queue; reading before both queues are done could find a file
    // missing or one hand short.
    for (auto& window : windows)
        QVERIFY(window->trainer_controller()->recorder().writes().wait_until_written(
            SessionWriteQueue::CLOSE_WAIT));
    const std::string name = *session_file_name("Twins", *first->session_stats().session_begin);
    // Cuts the four characters of ".txt", so that "-2" can be put between the base and the
    // extension.
    const QString base = QString::fromStdString(name).chopped(4);
    QStringList files = QDir(folder).entryList({ "*.txt" }, QDir::Files);
    files.sort();
    // In sorted order '-' comes before '.', so the second window's file is listed first.
    QCOMPARE(files, QStringList({ base + "-2.txt", base + ".txt" }));
    const auto read_first = read_session_file((folder + "/" + base + ".txt").toStdString());
    const auto read_second = read_session_file((folder + "/" + base + "-2.txt").toStdString());
    QVERIFY(read_first && read_second);
    QCOMPARE(read_first->size(), std::size_t(2));
    QCOMPARE(read_second->size(), std::size_t(2));
    QVERIFY(hero_hands(*read_first) == hero_hands(first->session_history()));
    QVERIFY(hero_hands(*read_second) == hero_hands(second->session_history()));
    // Rules out that the two comparisons above pass merely because both windows were dealt the
    // same cards.
    QVERIFY(hero_hands(*read_first) != hero_hands(*read_second));

    // The history page's session list shows both sessions with two hands each.
    QWidget page;
    page.resize(1400, 900);
    GTOTrainerHistoryView history(nullptr, nullptr, &page);
    history.resize(1400, 900);
    page.show();
    GTOTrainerFilterView* filter = history.filter_view();
    QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
    GTOTrainerSwitchButton* face = filter->switch_button();
    // The segment's rectangle is in the button's own coordinates, so its centre is taken to the
    // scene and from there to the viewport that receives the click.
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {},
        filter->mapFromScene(face->mapToScene(face->segment_rect(1).center())));
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0 && !filter->is_loading_sessions(), SERVER_WAIT_MS);
    QTRY_COMPARE(int(filter->session_list()->get_cells().size()), 2);
    QStringList shown;
    for (SessionHistoryCell* row : filter->session_list()->get_cells()) {
        QCOMPARE(QString::fromStdString(row->content().name), QString("Twins"));
        QCOMPARE(row->content().num_hands, 2);
        // Name, begin and the rest of a row read alike; the second file's row says which it is.
        shown << row->texts().mid(0, 2).join(QLatin1Char(' '));
    }
    // Sorted, so the check does not depend on the order in which the list places its rows.
    shown.sort();
    const QString begin = QString::fromStdString(*first->session_stats().session_begin);
    QCOMPARE(shown, QStringList({ "Twins (2) " + begin, "Twins " + begin }));
    QVERIFY(!filter->unread_files_label()->isVisible());
    windows.clear();
}

QTEST_MAIN(TestTwoSessions)
#include "tst_two_sessions.moc"
