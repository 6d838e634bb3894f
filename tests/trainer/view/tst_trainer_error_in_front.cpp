// A trainer window's outage as the player meets it: the main window's card comes to the front over the
// trainer window, the trainer window comes back to the front when the card closes, and the hero's
// action that did not reach the server is sent once when Reconnect brings the connection back.
#include "shell/forwarding_controller.h"
#include "shell/login_typing.h"
#include "shell/message_card.h"
#include "shell/shell_test_env.h"
#include "support/queue_drain.h"
#include "support/scene_clicks.h"
#include "trainer_window_support.h"

#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_model.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"

#include <QApplication>
#include <QScopeGuard>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// Clicks the hero's betting button of that index, as the player does; its title, or empty when there
// is no such button.
QString click_action(GTOTrainerWindow& window, int index)
{
    const auto buttons = window.table_view()->betting_row()->buttons();
    if (index >= buttons.size())
        return {};
    click_centre(window.table_view(), buttons[index]);
    return buttons[index]->text();
}

// The action of the step after the first one on the trainer's table; empty when there is none.
QString taken_action(GTOTrainerWindow& window)
{
    const PostflopHistory history = window.table_model()->snapshot().history;
    const auto step = history.find(1);
    return step == history.end() ? QString() : QString::fromStdString(step->second.label);
}

} // namespace

class TestTrainerErrorInFront : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void outage_card_answered_data();
    void outage_card_answered();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    ForwardingController m_reporter;
    MemoryCredentialStore m_store;
};

void TestTrainerErrorInFront::initTestCase()
{
    register_trainer_metatypes();
    // Every message reaches the running case's main window and its card, as in the program.
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestTrainerErrorInFront::outage_card_answered_data()
{
    QTest::addColumn<QString>("answer");
    // How many actions the player clicks while the server is away (each fails and shows the card).
    QTest::addColumn<int>("clicks");
    QTest::newRow("Reconnect once the server is back") << "Reconnect" << 1;
    QTest::newRow("Reconnect after a second action in the outage") << "Reconnect" << 2;
    QTest::newRow("OK") << "OK" << 1;
}

void TestTrainerErrorInFront::outage_card_answered()
{
    QFETCH(QString, answer);
    QFETCH(int, clicks);
    MyAppView window(m_store);
    m_reporter.target = window.controller();
    // Before the window goes: what it still reports then finds no window.
    const auto unforward = qScopeGuard([this] { m_reporter.target = nullptr; });
    QVERIFY(log_in_demo(window, TRAINER_SERVER_WAIT_MS));

    // A training window in front of the main window, the hero to act.
    window.on_open_gto_trainer_signal(one_spot("Front"));
    QCOMPARE(window.trainer_windows().size(), 1);
    auto* trainer = qobject_cast<GTOTrainerWindow*>(window.trainer_windows().window(1));
    QVERIFY(trainer);
    QVERIFY(wait_for_hero(*trainer));
    QApplication::setActiveWindow(trainer);
    QVERIFY(QTest::qWaitForWindowActive(trainer));
    QVERIFY(!window.message_overlay()->isVisible());
    SolverWorker* queue = trainer->trainer_controller()->worker();

    // The server goes away: each click fails in the trainer window's queue and offers Reconnect.
    QVERIFY(m_server->stop());
    QString last_action;
    for (int click = 0; click < clicks; ++click) {
        last_action = click_action(*trainer, click);
        QVERIFY(!last_action.isEmpty());
        QVERIFY(drain(queue));
        QVERIFY(reconnect_card_shown(window, TRAINER_SERVER_WAIT_MS));
    }
    // The card is not left behind the trainer window: the main window is the window in front.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
    QVERIFY(!trainer->isActiveWindow());

    const bool reconnect = answer == "Reconnect";
    if (reconnect)
        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
    CustomButton* button = card_button(window, answer);
    QVERIFY(button);
    QVERIFY(click(*window.message_overlay(), button));
    QTRY_VERIFY(!window.message_overlay()->isVisible());
    // The window the player was in comes back to the front, whichever button closed the card.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(trainer));

    if (!reconnect) {
        // Nothing is sent behind the player's back, also once the server is back: the decision waits.
        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
        QVERIFY(drain(queue));
        QCOMPARE(m_server->request_count("show_strategy"), 0);
        QVERIFY(wait_for_hero(*trainer));
        QVERIFY(taken_action(*trainer).isEmpty());
        return;
    }
    // The connection is back and the action the player chose last goes out once: the hand goes on.
    QVERIFY(QTest::qWaitFor([trainer] { return trainer->table_view()->next_hand_button()->isVisible(); },
        TRAINER_SERVER_WAIT_MS));
    QVERIFY(drain(queue));
    QCOMPARE(m_server->request_count("show_strategy"), 1);
    QCOMPARE(taken_action(*trainer), last_action);
    QVERIFY(!window.message_overlay()->isVisible());
}

QTEST_MAIN(TestTrainerErrorInFront)
#include "tst_trainer_error_in_front.moc"
