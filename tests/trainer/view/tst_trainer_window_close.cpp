// Trainer windows closed while a job waits for a slow answer, on the real main window against the
// stand-in: the window goes, says goodbye to the server once, and nothing of it comes back: no request
// after its exit, no card on the main window, no connection or solver for it on a Reconnect.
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
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

enum class Road { OWN_X, ESC, WINDOW_MANAGER, PROGRAM_EXIT };
// What the window has out when it closes: the hero's step that deals the turn, the hand's tree, or
// nothing: the server dropped the hero's step twice and the main window shows the Reconnect card.
enum class Pending { STEP_TO_A_CARD, LOAD_TREE, DROPPED_STEP };

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Pending)

namespace {

constexpr int WAIT_MS = TRAINER_SERVER_WAIT_MS;
// The stand-in holds the answer this long: the close comes while it is held (a few event passes
// after the request went out), and the answer with the exit after it fit inside the wait that
// program exit gives a window (GTOTrainerWindow::EXIT_WAIT) with half of it to spare.
constexpr int HELD_ANSWER_MS = 1500;

QByteArray held(const char* type)
{
    return QStringLiteral(R"({"faults": [{"request_type": "%1", "delay_ms": %2, "count": 1}]})")
        .arg(QLatin1String(type))
        .arg(HELD_ANSWER_MS)
        .toUtf8();
}

// In position the hero's check or call closes the flop: the step's answer deals the turn.
TrainerSettings to_a_dealt_card()
{
    TrainerSettings settings = one_spot("Close");
    settings.hero_pos = HeroPosition::IP;
    settings.stop_hand_after = StopMode::HAND_END;
    return settings;
}

BettingButton* check_or_call(GTOTrainerWindow& window)
{
    for (BettingButton* button : window.table_view()->betting_row()->buttons())
        if (button->text() == "CHECK" || button->text() == "CALL")
            return button;
    return nullptr;
}

QString connection_of(const QString& line)
{
    static const QRegularExpression number(QStringLiteral("conn=[0-9]+ "));
    return number.match(line).captured(0);
}

// Until the queue has nothing left to do, also once the events its last jobs posted have been
// handled (a follow-up job would be queued there).
bool settled(SolverWorker* queue)
{
    for (int round = 0; round < 20; ++round) {
        if (!QTest::qWaitFor([queue] { return queue->is_idle(); }, WAIT_MS))
            return false;
        QCoreApplication::processEvents();
        if (queue->is_idle())
            return true;
    }
    return false;
}

TabBarItem* power_item(MyAppView& window)
{
    for (TabBarItem* item : window.title_bar()->right_items())
        if (item->identifier() == TabBarItemId::POWER_OFF_TAB)
            return item;
    return nullptr;
}

} // namespace

class TestTrainerWindowClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void closed_with_a_job_out_data();
    void closed_with_a_job_out();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    ForwardingController m_reporter;
    MemoryCredentialStore m_store;
    QTemporaryDir m_folder;
};

void TestTrainerWindowClose::initTestCase()
{
    register_trainer_metatypes();
    // Every message reaches the running case's main window and its card, as in the program.
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestTrainerWindowClose::cleanup()
{
    QVERIFY(m_server->clear_faults());
}

void TestTrainerWindowClose::closed_with_a_job_out_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Pending>("pending");
    const std::pair<const char*, Road> roads[] = { { "own x", Road::OWN_X }, { "Esc", Road::ESC },
        { "window manager's close", Road::WINDOW_MANAGER }, { "program exit", Road::PROGRAM_EXIT } };
    for (const auto& [name, road] : roads) {
        QTest::addRow("%s, step to a dealt card", name) << road << Pending::STEP_TO_A_CARD;
        QTest::addRow("%s, load_tree", name) << road << Pending::LOAD_TREE;
    }
    QTest::newRow("own x after the step was dropped, then Reconnect") << Road::OWN_X << Pending::DROPPED_STEP;
}

void TestTrainerWindowClose::closed_with_a_job_out()
{
    QFETCH(Road, road);
    QFETCH(Pending, pending);
    auto window = std::make_unique<MyAppView>(m_store);
    m_reporter.target = window->controller();
    // Before the window goes: what it still reports then finds no window.
    const auto unforward = qScopeGuard([this] { m_reporter.target = nullptr; });
    GTOTrainerWindow::Options options;
    options.seed = 5;
    options.session_folder = m_folder.path().toStdString();
    window->set_trainer_window_options(options);
    QVERIFY(log_in_demo(*window, WAIT_MS));
    // The main window's own solver start is through before the trainer window's requests are read.
    QVERIFY(drain(window->model()->worker()));

    const int opened_at = int(m_server->request_log().size());
    if (pending == Pending::LOAD_TREE)
        QVERIFY(m_server->set_faults(held("load_tree")));
    window->on_open_gto_trainer_signal(to_a_dealt_card());
    QPointer<GTOTrainerWindow> trainer = qobject_cast<GTOTrainerWindow*>(window->trainer_windows().window(1));
    QVERIFY(trainer);
    QApplication::setActiveWindow(trainer);
    QVERIFY(QTest::qWaitForWindowActive(trainer));
    // The window's own connection is the one its solver was started on, while it opened.
    QString connection;
    for (const QString& line : m_server->request_log().mid(opened_at))
        if (connection.isEmpty() && line.contains(" type=start_solver "))
            connection = connection_of(line);
    QVERIFY(!connection.isEmpty());
    SolverWorker* queue = trainer->trainer_controller()->worker();

    if (pending == Pending::LOAD_TREE) {
        QVERIFY(wait_for_job_out(*trainer));
    } else {
        QVERIFY(wait_for_hero(*trainer));
        BettingButton* button = check_or_call(*trainer);
        QVERIFY(button);
        QVERIFY(m_server->set_faults(pending == Pending::STEP_TO_A_CARD
                ? held("show_strategy")
                : QByteArray(
                    R"({"faults": [{"request_type": "show_strategy", "close": true, "count": 2}]})")));
        click_centre(trainer->table_view(), button);
        if (pending == Pending::STEP_TO_A_CARD)
            QVERIFY(wait_for_job_out(*trainer));
        else
            QVERIFY(reconnect_card_shown(*window, WAIT_MS));
    }

    const int closed_at = int(m_server->request_log().size());
    QSignalSpy closed(trainer.data(), &GTOTrainerWindow::close_signal);
    QElapsedTimer held_for;
    held_for.start();
    switch (road) {
    case Road::OWN_X: click_in_window(trainer, centre_in_window(trainer, trainer->exit_item())); break;
    case Road::ESC: QTest::keyClick(trainer->windowHandle(), Qt::Key_Escape); break;
    case Road::WINDOW_MANAGER: trainer->windowHandle()->close(); break;
    case Road::PROGRAM_EXIT:
        QVERIFY(power_item(*window));
        click_in_window(window.get(), centre_in_window(window.get(), power_item(*window)));
        break;
    }
    // Gone from the screen in the event that closed it.
    QVERIFY(!trainer->isVisible());
    QCOMPARE(closed.count(), 1);

    if (road == Road::PROGRAM_EXIT) {
        // The program ends: deleting the window waits for its goodbye within the bound it states, which
        // a loaded machine gets three times of.
        m_reporter.target = nullptr;
        window.reset();
        const qint64 ms = held_for.elapsed();
        QVERIFY(trainer.isNull());
        const qint64 bound = GTOTrainerWindow::EXIT_WAIT.count() + SolverWorker::DEFAULT_STOP_WAIT.count();
        qInfo("The window was gone %lld ms after the click.", ms);
        QVERIFY2(ms < 3 * bound, qPrintable(QString("held %1 ms").arg(ms)));
    } else {
        QVERIFY(settled(queue));
        QVERIFY(!trainer->isVisible());
        if (pending != Pending::DROPPED_STEP) {
            QVERIFY2(!window->model()->error_message_active(),
                qPrintable(window->model()->error_model()->error_message()));
            QVERIFY(!window->message_overlay()->isVisible());
        }
    }

    // One exit on the window's connection, and it is the last request; a connection the server dropped
    // took the solver with it, and none is opened to end it.
    const QStringList after_close = m_server->request_log().mid(closed_at);
    int exits = 0;
    int exit_line = -1;
    int loads = 0;
    for (int i = 0; i < after_close.size(); ++i) {
        const QString& line = after_close[i];
        QVERIFY2(
            !line.contains(" type=liveness ") && !line.contains(" type=start_solver "), qPrintable(line));
        if (line.contains(" type=load_tree "))
            ++loads;
        if (line.contains(" type=exit ") && connection_of(line) == connection) {
            ++exits;
            exit_line = i;
        }
    }
    // Only the load that was out when the window closed.
    QCOMPARE(loads, pending == Pending::LOAD_TREE ? 1 : 0);
    QCOMPARE(exits, pending == Pending::DROPPED_STEP ? 0 : 1);
    if (exit_line >= 0)
        QVERIFY2(exit_line == after_close.size() - 1, qPrintable(after_close.join('\n')));
    if (pending != Pending::DROPPED_STEP)
        return;

    // The card the dropped step left offers Reconnect: it reopens nothing for the window that is gone.
    const int reconnect_at = int(m_server->request_log().size());
    CustomButton* reconnect = card_button(*window, QStringLiteral("Reconnect"));
    QVERIFY(reconnect);
    QVERIFY(click(*window->message_overlay(), reconnect));
    QVERIFY(settled(queue));
    QVERIFY2(m_server->request_log().mid(reconnect_at).isEmpty(),
        qPrintable(m_server->request_log().mid(reconnect_at).join('\n')));
    QVERIFY(!window->model()->error_message_active());
    QVERIFY(!trainer->isVisible());
    QVERIFY(QApplication::activeWindow() != trainer.data());
}

QTEST_MAIN(TestTrainerWindowClose)
#include "tst_trainer_window_close.moc"
