// A trainer window's failure is shown where the player looks: the main window's card comes to the
// front over the trainer window in front.
#include "../../shell/login_typing.h"
#include "../../shell/shell_test_env.h"
#include "trainer_window_support.h"

#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "trainer/model/gto_trainer_model.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QtTest>

using namespace tv;
using namespace tv::test;

class TestTrainerErrorInFront : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void card_comes_to_the_front();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    MemoryCredentialStore m_store;
};

void TestTrainerErrorInFront::initTestCase()
{
    register_trainer_metatypes();
    // No reporter of the test's own: the main window's controller shows every message, as in the program.
    const std::string failure = start_window_tests(m_server, m_env, nullptr);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestTrainerErrorInFront::card_comes_to_the_front()
{
    MyAppView window(m_store);
    QVERIFY(start_active(window));
    LoginView* login = window.login_view();
    QTRY_COMPARE_WITH_TIMEOUT(login->visible_screen(), LoginView::LOGIN, TRAINER_SERVER_WAIT_MS);
    LoginScreen* screen = login->login_screen();
    type_login(login, screen, DevServerFixture::demo_password());
    const QPointF centre
        = screen->login_button()->mapToScene(screen->login_button()->boundingRect().center());
    QTest::mouseClick(login->viewport(), Qt::LeftButton, {}, login->mapFromScene(centre));
    QTRY_VERIFY_WITH_TIMEOUT(window.model()->user_logged_in().value_or(false), TRAINER_SERVER_WAIT_MS);

    // A training window in front of the main window, the hero to act.
    window.on_open_gto_trainer_signal(one_spot("Front"));
    QCOMPARE(window.trainer_windows().size(), 1);
    auto* trainer = qobject_cast<GTOTrainerWindow*>(window.trainer_windows().window(1));
    QVERIFY(trainer);
    QVERIFY(wait_for_hero(*trainer));
    QApplication::setActiveWindow(trainer);
    QVERIFY(QTest::qWaitForWindowActive(trainer));
    QVERIFY(!window.message_overlay()->isVisible());

    // The server goes away: the hero's click fails in the trainer window's queue.
    QVERIFY(m_server->stop());
    QVERIFY(click_first_action(*trainer));
    QTRY_VERIFY_WITH_TIMEOUT(window.message_overlay()->isVisible(), TRAINER_SERVER_WAIT_MS);
    QVERIFY(!window.model()->error_model()->error_title().isEmpty());
    // The card is not left behind the trainer window: the main window is the window in front.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
    QVERIFY(window.isActiveWindow());
    QVERIFY(!trainer->isActiveWindow());
    QVERIFY(window.message_overlay()->isVisible());
}

QTEST_MAIN(TestTrainerErrorInFront)
#include "tst_trainer_error_in_front.moc"
