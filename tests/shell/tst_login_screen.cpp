/*
 * Drives the login view with simulated key presses, paste and mouse clicks, and checks both what
 * the fields hold and what the model reports after a login against a test server. One server,
 * model and controller serve the whole run, while each case builds views of its own on top of
 * them. Input goes from the view through the fields and the button to the model's login state,
 * which outlives a view. Other cases check that one screen shows at a time, and that a screen made
 * late looks the same as one made up front.
 */
#include "server/credential_store.h"
#include "server/user_client.h"
#include "shell/login_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QtTest>

using namespace tv;
using namespace tv::test;

// Members are destroyed in reverse order of declaration, so the controller goes before the model
// whose pointer it was given, and the model before the credential store it was built on. Keep that
// order when adding members.
class TestLoginScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void typed_login_data();
    void typed_login();
    void screens_show_one_at_a_time();
    void screen_made_when_first_shown_data();
    void screen_made_when_first_shown();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    MemoryCredentialStore m_store;
    std::unique_ptr<MyAppModel> m_model;
    std::unique_ptr<MyAppController> m_controller;
};

// A failed check here returns early, and Qt Test then runs none of the cases, so they can rely on
// every pointer being set. The client gets its controller and the model its worker before
// init_connection runs.
void TestLoginScreen::initTestCase()
{
    m_server = std::make_unique<DevServerFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(m_env.set_up(*m_server));
    QVERIFY(load_fonts() > 0);
    m_model = std::make_unique<MyAppModel>(m_store);
    m_controller = std::make_unique<MyAppController>(m_model.get());
    m_model->client()->set_app_controller(m_controller.get());
    init_error_handler(m_controller.get());
    m_model->set_worker(create_solver_worker(m_controller.get(), m_controller.get()));
    m_model->client()->init_connection();
}

// The shot value becomes part of an image's file name, so it has to differ from row to row or a
// later row would overwrite an earlier one's pictures.
void TestLoginScreen::typed_login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<QString>("error_line");
    QTest::addColumn<QString>("shot");
    const QString demo = DevServerFixture::demo_password();
    QTest::newRow("wrong password") << "Wrong-pass-9" << false << false << "Wrong user name or password"
                                    << "login_error";
    QTest::newRow("demo account") << demo << false << true << ""
                                  << "login";
    // A password copied from a mail, with the mail's line end or a line break it was wrapped at.
    QTest::newRow("pasted with CRLF") << demo + "\r\n"
                                      << true << true << ""
                                      << "login_pasted_crlf";
    QTest::newRow("pasted with LF") << demo + "\n"
                                    << true << true << ""
                                    << "login_pasted_lf";
    QTest::newRow("pasted with CR") << demo + "\r" << true << true << ""
                                    << "login_pasted_cr";
    // The break falls after the fifth character: a password abcdefgh would be pasted as abcde, CR,
    // LF, fgh and has to arrive as abcdefgh.
    QTest::newRow("pasted, wrapped inside") << demo.left(5) + "\r\n" + demo.mid(5) << true << true << ""
                                            << "login_pasted_wrapped";
}

void TestLoginScreen::typed_login()
{
    QFETCH(QString, password);
    QFETCH(bool, pasted);
    QFETCH(bool, logged_in);
    QFETCH(QString, error_line);
    QFETCH(QString, shot);

    // Each row logs in afresh.
    m_model->set_user_logged_in(false);
    LoginView view(m_model.get(), m_controller.get(), nullptr);
    view.resize(1200, 665);
    view.populate_scene();
    view.show_login_screen();
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    LoginScreen* screen = view.login_screen();
    QVERIFY(!screen->login_button()->is_enabled());

    screen->username_field()->focus();
    // The keys go to the view, which hands them to the scene item that has focus. That is why the
    // field is focused first, and why Tab is enough to reach the password field.
    QTest::keyClicks(&view, DevServerFixture::demo_user());
    QTest::keyClick(&view, Qt::Key_Tab);
    if (pasted) {
        QGuiApplication::clipboard()->setText(password);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(&view, password);
    }
    QCOMPARE(screen->username_field()->get_text().value_or(QString()), DevServerFixture::demo_user());
    // What reaches the server is the password without its line breaks.
    QString kept = password;
    kept.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QCOMPARE(screen->password_field()->get_text().value_or(QString()), kept);
    QVERIFY(screen->login_button()->is_enabled());

    // The centre goes from button to scene to view coordinates, and the click is sent to the
    // viewport, where a graphics view takes its mouse events.
    const QPointF centre
        = screen->login_button()->mapToScene(screen->login_button()->boundingRect().center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(centre));
    // The button reports its click when its press animation ends.
    QTRY_VERIFY(!screen->login_button()->is_pulsing());
    // Checked only after the pulse has ended: before the click is reported no login has begun, so
    // this would pass at once and the result would be read too early.
    QTRY_VERIFY(!screen->is_waiting());
    QCoreApplication::processEvents();
    QTRY_COMPARE(screen->error_text(), error_line);
    QCOMPARE(m_model->user_logged_in().value_or(false), logged_in);
    QVERIFY(screen->login_button()->is_enabled());

    for (const QSize size : { QSize(1200, 665), QSize(1600, 890) }) {
        view.resize(size);
        QCoreApplication::processEvents();
        const QImage image = view.grab().toImage();
        QVERIFY(
            image.save(QStringLiteral(TARNVALE_BINARY_DIR "/shell_%1_%2.png").arg(shot).arg(size.width())));
        // The screen's height follows the view's at 42 percent: 665 gives 279.3 and 890 gives
        // 373.8.
        QCOMPARE(screen->height(), size.height() * 0.42);
    }
}

void TestLoginScreen::screens_show_one_at_a_time()
{
    LoginView view(m_model.get(), m_controller.get(), nullptr);
    view.resize(1000, 700);
    view.populate_scene();
    view.show();
    // No screen has been asked for yet, so this is the one the view starts with.
    QCOMPARE(view.visible_screen(), LoginView::UPDATER);
    // 700 * 0.42 is 294, and the width expected below is 1.21 times that, 355.74.
    QCOMPARE(view.login_screen()->height(), 294.0);
    QVERIFY(qAbs(view.login_screen()->width() - 355.74) < 0.01);
    // LOGIN comes twice, so that going back to a screen already shown is covered too.
    const auto shows
        = { LoginView::MAINTENANCE, LoginView::LOGIN, LoginView::REGISTRATION, LoginView::LOGIN };
    for (LoginView::Screen which : shows) {
        view.show_screen(which);
        int visible = 0;
        // Asking for a screen also makes it if need be, so the count covers freshly made screens,
        // which must stay hidden.
        for (int i = 0; i < LoginView::SCREEN_COUNT; ++i)
            visible += view.screen(static_cast<LoginView::Screen>(i))->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
        QCOMPARE(view.visible_screen(), which);
    }
}

// Each row needs a screen that showing the view does not make by itself; the case checks this
// before it shows the screen.
void TestLoginScreen::screen_made_when_first_shown_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("registration") << int(LoginView::REGISTRATION);
    QTest::newRow("verification") << int(LoginView::VERIFICATION);
    QTest::newRow("verification success") << int(LoginView::VERIFICATION_SUCCESS);
    QTest::newRow("password change") << int(LoginView::PASSWORD_CHANGE);
    QTest::newRow("password forgotten") << int(LoginView::PASSWORD_FORGOTTEN);
}

void TestLoginScreen::screen_made_when_first_shown()
{
    QFETCH(int, screen);
    const auto which = static_cast<LoginView::Screen>(screen);
    // What the screen looked like when every screen was made with the scene.
    QImage made_with_scene;
    {
        LoginView view(m_model.get(), m_controller.get(), nullptr);
        view.resize(1000, 700);
        view.populate_scene();
        // Called only for its side effect of making the screen.
        for (int i = 0; i < LoginView::SCREEN_COUNT; ++i)
            view.screen(static_cast<LoginView::Screen>(i));
        view.show();
        view.show_screen(which);
        made_with_scene = view.grab().toImage();
    }

    LoginView view(m_model.get(), m_controller.get(), nullptr);
    view.resize(1000, 700);
    view.populate_scene();
    view.show();
    QVERIFY(view.screen_made(LoginView::LOGIN));
    // Asked through screen_made, because screen() would make the screen and defeat the check.
    QVERIFY(!view.screen_made(which));
    view.show_screen(which);
    QVERIFY(view.screen_made(which));
    QCOMPARE(view.visible_screen(), which);
    const QImage made_when_shown = view.grab().toImage();
    // Sizes are compared first for a readable failure; the image comparison after it only says
    // whether the two are equal. Both views must keep the same size for it to hold.
    QCOMPARE(made_when_shown.size(), made_with_scene.size());
    QVERIFY(made_when_shown == made_with_scene);
}

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
