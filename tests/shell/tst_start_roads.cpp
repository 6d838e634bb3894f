/*
 * Checks where the main window ends up after its start, first for combinations of server state,
 * keep-me-logged-in setting and stored refresh token, then for a login typed by hand. Each case
 * prepares the store and settings, restarts the server, builds a window and compares the visible
 * parts with the requests the server counted. Those counts are compared as absolute numbers, so
 * the restart has to come after any login made in preparation. The server, settings environment
 * and reporter are shared by all cases, while store and window are new each time.
 */
#include "foundation/constants.h"
#include "foundation/settings.h"
#include "login_typing.h"
#include "server/credential_store.h"
#include "server/user_client.h"
#include "shell/login_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "support/recording_controller.h"
#include "widgets/custom_button.h"
#include "widgets/tab_bar_item.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// Logs the demo account in once with keep-me-logged-in, which leaves its refresh token in the store.
bool store_refresh_token(CredentialStore& store)
{
    // A separate model and controller do this login, so the window under test shares nothing with
    // it but the store.
    MyAppModel model(store);
    MyAppController controller(&model);
    model.client()->set_app_controller(&controller);
    model.client()->init_connection();
    controller.login_user(
        DevServerFixture::demo_user().toStdString(), DevServerFixture::demo_password().toStdString(), true);
    model.client()->disconnect();
    // Success is judged by the store itself, so a login that left no token is reported to the
    // caller.
    return store.read(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER).ok();
}

// Replaces the settings with a language line and the flag, spelled True or False, and then reloads
// the constants from them. It must run before the window is built.
void set_keep_me_logged_in(ShellTestEnv& env, bool value)
{
    env.write_settings(
        QByteArray("language=en\n") + CONFIG_KEY_KEEP_ME_LOGGED_IN + "=" + (value ? "True" : "False") + "\n");
    constants::init_constants_from_config();
}

} // namespace

class TestStartRoads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void start_road_data();
    void start_road();
    void typed_login_data();
    void typed_login();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Takes the process-wide reporter first: the windows of the cases come and go.
    RecordingController m_reporter;
};

void TestStartRoads::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
}

// The rows change one condition at a time: a token without the setting, or the setting without a
// token, must end at the login screen without any token request. Only both together lead to one
// renewal and one solver start.
void TestStartRoads::start_road_data()
{
    QTest::addColumn<bool>("server_up");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("stored_token");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<int>("solver_starts");
    QTest::addColumn<int>("token_requests");
    // The enum values are held as int, so the column needs no metatype of its own.
    const int login = LoginView::LOGIN;
    const int maintenance = LoginView::MAINTENANCE;
    QTest::newRow("server down") << false << false << false << maintenance << false << 0 << 0;
    QTest::newRow("same version") << true << false << false << login << false << 0 << 0;
    QTest::newRow("stored token without keep-me-logged-in")
        << true << false << true << login << false << 0 << 0;
    QTest::newRow("keep-me-logged-in without stored token")
        << true << true << false << login << false << 0 << 0;
    QTest::newRow("keep-me-logged-in with stored token") << true << true << true << login << true << 1 << 1;
}

void TestStartRoads::start_road()
{
    QFETCH(bool, server_up);
    QFETCH(bool, keep);
    QFETCH(bool, stored_token);
    QFETCH(int, screen);
    QFETCH(bool, logged_in);
    QFETCH(int, solver_starts);
    QFETCH(int, token_requests);

    MemoryCredentialStore store;
    // The helper logs in before this row's restart, so it depends on the server the previous row
    // left running. The server-down row restarts it at its end for that reason.
    if (stored_token)
        QVERIFY(store_refresh_token(store));
    set_keep_me_logged_in(m_env, keep);
    // Comes after the helper's login, so that the counts checked below cover this window's start
    // alone.
    QVERIFY(m_server->restart());
    if (!server_up)
        QVERIFY(m_server->stop());

    MyAppView window(store);
    window.start();
    // An undecided login reads as false here. Rows expecting false can pass at once, while the row
    // expecting true waits for the renewal.
    QTRY_COMPARE(window.model()->user_logged_in().value_or(false), logged_in);
    QCoreApplication::processEvents();
    // A child widget is visible only if its parents are shown. This test never calls show()
    // itself, so start() has to have done it.
    QCOMPARE(window.login_view()->isVisible(), !logged_in);
    QCOMPARE(int(window.login_view()->visible_screen()), screen);
    QCOMPARE(window.side_bar()->isVisible(), logged_in);
    QCOMPARE(window.page_stack()->isVisible(), logged_in);
    QCOMPARE(m_server->request_count("start_solver"), solver_starts);
    QCOMPARE(m_server->request_count("get_access_token"), token_requests);

    if (!server_up) {
        // Still down: the maintenance screen stays; back up: the login screen.
        window.reconnect();
        // Compared without waiting, so reconnect() must have finished its attempt when it returns.
        // The emit below relies on the same rule.
        QCOMPARE(window.login_view()->visible_screen(), LoginView::MAINTENANCE);
        QVERIFY(m_server->restart());
        // This time the attempt goes through the screen's signal, which also proves that the
        // signal is connected to the window.
        Q_EMIT window.login_view()->maintenance_screen()->reconnect_signal();
        QCOMPARE(window.login_view()->visible_screen(), LoginView::LOGIN);
        QVERIFY(window.login_view()->isVisible());
    }
}

void TestStartRoads::typed_login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("logged_in");
    // Becomes part of the image file name, so each row needs its own text.
    QTest::addColumn<QString>("shot");
    QTest::newRow("wrong password") << "Wrong-pass-9" << false << "start_login_error";
    QTest::newRow("demo account") << DevServerFixture::demo_password() << true << "start_logged_in";
}

void TestStartRoads::typed_login()
{
    QFETCH(QString, password);
    QFETCH(bool, logged_in);
    QFETCH(QString, shot);

    MemoryCredentialStore store;
    set_keep_me_logged_in(m_env, false);
    // The solver starts are compared with 1 or 0 further down, so the count must begin afresh for
    // each row.
    QVERIFY(m_server->restart());
    MyAppView window(store);
    window.resize(1200, 712);
    QVERIFY(start_active(window));
    LoginView* view = window.login_view();
    QCOMPARE(view->visible_screen(), LoginView::LOGIN);
    LoginScreen* screen = view->login_screen();

    type_login(view, screen, password);
    QVERIFY(screen->login_button()->is_enabled());
    // The click goes to the viewport, so the centre is mapped from the button to the scene and
    // from there to the view.
    const QPointF centre
        = screen->login_button()->mapToScene(screen->login_button()->boundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(centre));
    // The pulse has to end first, because the press is reported only then. Asking is_waiting()
    // earlier could find it false before the login had even begun.
    QTRY_VERIFY(!screen->login_button()->is_pulsing());
    QTRY_VERIFY(!screen->is_waiting());
    QTRY_COMPARE(window.model()->user_logged_in().value_or(false), logged_in);
    QCoreApplication::processEvents();

    QCOMPARE(view->isVisible(), !logged_in);
    QCOMPARE(window.side_bar()->isVisible(), logged_in);
    QCOMPARE(window.page_stack()->isVisible(), logged_in);
    QCOMPARE(window.version_label()->isVisible(), logged_in);
    QCOMPARE(m_server->request_count("start_solver"), logged_in ? 1 : 0);
    if (logged_in) {
        QCOMPARE(window.page_stack()->currentIndex(), 0);
        // Looks at all the top items, so a second tab left selected fails as well as a missing
        // selection.
        for (TabBarItem* item : window.side_bar()->top_items())
            QCOMPARE(item->is_selected(), item->identifier() == TabBarItemId::PREFLOP_TAB);
    } else {
        QVERIFY(!screen->error_text().isEmpty());
        QVERIFY(window.model()->access_token().empty());
    }

    // Drawn at two widths, which gives files such as shell_start_logged_in_1200.png and
    // shell_start_logged_in_1600.png.
    for (const QSize size : { QSize(1200, 712), QSize(1600, 950) }) {
        window.resize(size);
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        QVERIFY(
            image.save(QStringLiteral(TARNVALE_BINARY_DIR "/shell_%1_%2.png").arg(shot).arg(size.width())));
    }
}

QTEST_MAIN(TestStartRoads)
#include "tst_start_roads.moc"
