// The login road with the real system keyring: run by run_keyring_road.sh once inside a session bus
// of its own with an unlocked keyring ("keyring"), and once with no session bus at all ("none").
#include "foundation/constants.h"
#include "foundation/settings.h"
#include "login_typing.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "support/queue_drain.h"
#include "support/recording_controller.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QProcess>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// A keyring that answers takes well under a second, also on a loaded machine; one that waits for a
// prompt fails its row after this instead of after the program's two minutes.
constexpr std::chrono::seconds KEYRING_WAIT { 20 };
// What the window does around a login (the connection, the version check, the solver start and the
// feature list, each a job of the queue) can take many seconds on two loaded cores, more than the
// default five seconds of QTRY.
constexpr int ROAD_WAIT_MS = 30000;

QString road_mode()
{
    return qEnvironmentVariable("TARNVALE_KEYRING_ROAD");
}

// The secret of the program's entry as the desktop's own tool reads it; empty without one.
QString keyring_lookup()
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
        { QStringLiteral("lookup"), QStringLiteral("server"), QString::fromStdString(PRODUCT_NAME),
            QStringLiteral("user"), QString::fromStdString(PRODUCT_USER_IDENTIFIER) });
    if (!lookup.waitForFinished(15000) || lookup.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(lookup.readAllStandardOutput()).trimmed();
}

void click_scene_point(QGraphicsView* view, const QPointF& scene_point)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scene_point));
}

} // namespace

class TestKeyringRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void login_then_start_again();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    RecordingController m_reporter;
};

void TestKeyringRoad::initTestCase()
{
    if (road_mode() != QLatin1String("keyring") && road_mode() != QLatin1String("none"))
        QSKIP("run through run_keyring_road.sh, which sets up (or takes away) the session bus");
    // The connection outlasts the keyring's longest wait, which a loaded machine can reach: the
    // login's requests then share it, as the request counts below assume.
    DevServerOptions options;
    options.idle_timeout = int(2 * KEYRING_WAIT.count());
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter, options);
    QVERIFY2(failure.empty(), failure.c_str());
}

void TestKeyringRoad::login_then_start_again()
{
    const bool with_keyring = road_mode() == QLatin1String("keyring");
    m_env.write_settings(QByteArray("language=en\n") + CONFIG_KEY_KEEP_ME_LOGGED_IN + "=False\n");
    constants::init_constants_from_config();
    std::string refresh_token;
    {
        KeychainCredentialStore store(KEYRING_WAIT);
        MyAppView window(store);
        window.resize(1200, 712);
        QVERIFY(start_active(window));
        LoginView* view = window.login_view();
        QTRY_COMPARE_WITH_TIMEOUT(view->visible_screen(), LoginView::LOGIN, ROAD_WAIT_MS);
        LoginScreen* screen = view->login_screen();

        type_login(view, screen, DevServerFixture::demo_password());
        click_scene_point(view, screen->mapToScene(screen->box_rect().center()));
        QVERIFY(screen->keep_flag());
        CustomButton* login = screen->login_button();
        QVERIFY(login->is_enabled());
        click_scene_point(view, login->mapToScene(login->boundingRect().center()));
        // The login runs on the job thread, which stores the refresh token: this used to end the process.
        QTRY_VERIFY_WITH_TIMEOUT(window.model()->user_logged_in().value_or(false), ROAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->is_waiting(), ROAD_WAIT_MS);
        QCOMPARE(m_server->request_count("start_solver"), 1);
        refresh_token = window.model()->refresh_token();
        QVERIFY(!refresh_token.empty());
        // The setting follows the box whether the keyring kept the token or not.
        constants::init_constants_from_config();
        QVERIFY(KEEP_ME_LOGGED_IN());

        const QByteArray log = read_file(m_env.log_file());
        if (with_keyring) {
            QVERIFY(log.contains("[MyAppController] Successfully set entry in the system keyring"));
        } else {
            QVERIFY(log.contains("[MyAppController] Unable to access the system keyring:"));
            QCOMPARE(log.count("[MyAppController] Unable to access the system keyring:"), 1);
        }
        QVERIFY(!log.contains(QByteArray::fromStdString(refresh_token)));
    }

    QCOMPARE(keyring_lookup(), with_keyring ? QString::fromStdString(refresh_token) : QString());

    // The next run of the program: the setting is read (above, as the start order does), then the
    // window starts.
    QVERIFY(m_server->restart());
    KeychainCredentialStore store(KEYRING_WAIT);
    MyAppView window(store);
    window.resize(1200, 712);
    window.start();
    if (with_keyring) {
        QTRY_VERIFY_WITH_TIMEOUT(window.model()->user_logged_in().value_or(false), ROAD_WAIT_MS);
        QCoreApplication::processEvents();
        QVERIFY(!window.login_view()->isVisible());
        QVERIFY(window.side_bar()->isVisible());
        QVERIFY(window.page_stack()->isVisible());
        QCOMPARE(m_server->request_count("get_access_token"), 1);
        QCOMPARE(m_server->request_count("login_token"), 1);
        QCOMPARE(m_server->request_count("login_userdata"), 0);
    } else {
        // Nothing was kept, so there is nothing to log in with: the login screen, no token request.
        QTRY_COMPARE_WITH_TIMEOUT(window.login_view()->visible_screen(), LoginView::LOGIN, ROAD_WAIT_MS);
        // Whatever the start queued has run.
        QVERIFY(drain(window.model()->worker()));
        QVERIFY(!window.model()->user_logged_in().value_or(false));
        QVERIFY(window.login_view()->isVisible());
        QCOMPARE(m_server->request_count("get_access_token"), 0);
    }
}

QTEST_MAIN(TestKeyringRoad)
#include "tst_keyring_road.moc"
