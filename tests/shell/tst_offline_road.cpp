// The main window against a stand-in server that goes away and comes back on the same port: after one
// failed request the next login, registration step and viewer step reach the server without the
// user pressing Reconnect; and a Reconnect that succeeds shows nothing, one that fails names what.
#include "forwarding_controller.h"
#include "foundation/constants.h"
#include "login_typing.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "shell/registration_screens.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "support/queue_drain.h"
#include "support/recording_controller.h"
#include "support/scene_clicks.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/navigation_test_support.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"
#include "widgets/tab_bar_item.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QFile>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int WAIT_MS = 60000;

void click_scene_point(QGraphicsView* view, const QPointF& scene_point)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scene_point));
}

DropDownSection* section(TableNavigationView* view, const char* role)
{
    return view->chooser()->section(QString::fromLatin1(role));
}

BettingButton* first_button_starting(TableNavigationView* view, const QString& start)
{
    for (BettingButton* button : view->betting_buttons()->buttons())
        if (button->text().startsWith(start))
            return button;
    return nullptr;
}

} // namespace

class TestOfflineRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void requests_after_the_server_is_back();
    void reconnect_reports_what_failed_data();
    void reconnect_reports_what_failed();

private:
    // A new main window on the login screen; null when it never got there.
    std::unique_ptr<MyAppView> open_window();
    bool log_in(MyAppView& window);
    bool message_shown(MyAppView& window) const { return window.model()->error_message_active(); }
    QString message_text(MyAppView& window) const { return window.model()->error_model()->error_message(); }
    // Clicks the first (Ok) or second (Reconnect) button of the message card.
    bool click_card(MyAppView& window, bool second);

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    ForwardingController m_reporter;
    MemoryCredentialStore m_store;
};

void TestOfflineRoad::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestOfflineRoad::init()
{
    // Every case counts the requests of a server of its own start.
    QVERIFY(m_server->restart());
}

void TestOfflineRoad::cleanup()
{
    m_reporter.target = nullptr;
}

std::unique_ptr<MyAppView> TestOfflineRoad::open_window()
{
    auto window = std::make_unique<MyAppView>(m_store);
    m_reporter.target = window->controller();

    window->resize(1600, 950);
    if (!start_active(*window))
        return nullptr;
    if (!QTest::qWaitFor([&] { return window->login_view()->visible_screen() == LoginView::LOGIN; }, WAIT_MS))
        return nullptr;
    return window;
}

bool TestOfflineRoad::log_in(MyAppView& window)
{
    LoginView* view = window.login_view();
    LoginScreen* screen = view->login_screen();
    // The screen keeps a user name typed before.
    if (screen->username_field()->get_text().value_or(QString()) != DevServerFixture::demo_user()) {
        screen->username_field()->focus();
        QTest::keyClicks(view, DevServerFixture::demo_user());
    }
    screen->password_field()->focus();
    QTest::keyClicks(view, DevServerFixture::demo_password());
    return click(*view, screen->login_button(), WAIT_MS)
        && QTest::qWaitFor([&] { return window.model()->user_logged_in().value_or(false); }, WAIT_MS);
}

bool TestOfflineRoad::click_card(MyAppView& window, bool second)
{
    ErrorMessageView* overlay = window.message_overlay();
    if (!QTest::qWaitFor([&] { return message_shown(window) && overlay->isVisible(); }, WAIT_MS))
        return false;
    CustomButton* button = second ? overlay->card()->second_button() : overlay->card()->first_button();
    if (!button)
        return false;
    click_scene_point(overlay, button->mapToScene(button->boundingRect().center()));
    return QTest::qWaitFor([&] { return !message_shown(window); }, WAIT_MS);
}

void TestOfflineRoad::requests_after_the_server_is_back()
{
    auto window = open_window();
    QVERIFY(window);
    LoginView* view = window->login_view();
    LoginScreen* login = view->login_screen();

    // The server goes away: a login fails after the queue's retry, and the user takes the message away.
    QVERIFY(m_server->stop());
    type_login(view, login, DevServerFixture::demo_password());
    QVERIFY(click(*view, login->login_button(), WAIT_MS));
    QTRY_COMPARE_WITH_TIMEOUT(
        login->error_text(), QStringLiteral("Connection couldn't be established"), WAIT_MS);
    QVERIFY(drain(window->model()->worker()));
    QVERIFY(click_card(*window, false));

    // Back on the same port. A registration step reaches it on a connection opened for it.
    QVERIFY(m_server->restart());
    QVERIFY(click(*view, login->register_link(), WAIT_MS));
    RegistrationScreen* registration = view->registration_screen();
    const QString texts[] = { "comeback", "comeback@example.com", "Comeback-pass-1", "Comeback-pass-1" };
    TextEdit* fields[] = { registration->username_field(), registration->email_field(),
        registration->password_field(), registration->repetition_field() };
    for (int i = 0; i < 4; ++i) {
        fields[i]->focus();
        QTest::keyClicks(view, texts[i]);
    }
    QVERIFY(click(*view, registration->next_button(), WAIT_MS));
    QTRY_COMPARE_WITH_TIMEOUT(view->visible_screen(), LoginView::VERIFICATION, WAIT_MS);
    QCOMPARE(m_server->request_count("liveness"), 1);
    QCOMPARE(m_server->request_count("check_user_existence"), 1);
    QCOMPARE(m_server->request_count("create_activation_code"), 1);
    QVERIFY(drain(window->model()->worker()));
    QVERIFY(!message_shown(*window));

    // The login goes through the same way: no Reconnect was ever pressed.
    QVERIFY(click(*view, view->verification_screen()->back_button(), WAIT_MS));
    QVERIFY(click(*view, registration->back_button(), WAIT_MS));
    QCOMPARE(view->visible_screen(), LoginView::LOGIN);
    QVERIFY(log_in(*window));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request_count("start_solver"), 1, WAIT_MS);
    QCOMPARE(m_server->request_count("liveness"), 1);

    // A postflop spot on display, then the server goes away under a step.
    const auto& items = window->side_bar()->top_items();
    QVERIFY(items.size() > 2);
    QTest::mouseClick(items[2], Qt::LeftButton);
    auto* postflop = qobject_cast<PostflopTab*>(window->page_stack()->widget(1));
    QVERIFY(postflop);
    TableNavigationView* table = postflop->table_view();
    QVERIFY(choose(section(table, "situation"), "Heads-Up"));
    QVERIFY(choose(section(table, "eff_stack_size"), "20"));
    QVERIFY(choose(section(table, "action_hist"), "Raised 2bb"));
    CardSelectorContainer* selector = table->chooser()->card_selector();
    for (const char* card : { "Qh", "Td", "2c" })
        click_item(selector->grid_card(card));
    click_item(selector->accept_button());
    QTRY_VERIFY_WITH_TIMEOUT(!postflop->model()->historical_game_states().empty(), WAIT_MS);
    QVERIFY(drain(window->model()->worker()));
    const std::size_t steps = postflop->model()->historical_game_states().size();

    QVERIFY(m_server->stop());
    QVERIFY(first_button_starting(table, "CHECK"));
    click_item(first_button_starting(table, "CHECK"));
    // The step fails twice; the queue's message, the one that offers Reconnect, comes last.
    QTRY_VERIFY_WITH_TIMEOUT(message_shown(*window) && !message_text(*window).contains("(f:"), WAIT_MS);
    QVERIFY(drain(window->model()->worker()));
    QVERIFY(click_card(*window, false));
    QCOMPARE(postflop->model()->historical_game_states().size(), steps);

    // Back again: the same click is answered on a new connection that got the solver and tree back.
    QVERIFY(m_server->restart());
    BettingButton* check = first_button_starting(table, "CHECK");
    QVERIFY(check);
    click_item(check);
    QTRY_COMPARE_WITH_TIMEOUT(postflop->model()->historical_game_states().size(), steps + 1, WAIT_MS);
    QVERIFY(drain(window->model()->worker()));
    QVERIFY2(!message_shown(*window), qPrintable(message_text(*window)));
    QCOMPARE(m_server->request_count("liveness"), 1);
    QCOMPARE(m_server->request_count("start_solver"), 1);
    QCOMPARE(m_server->request_count("load_tree"), 1);
}

void TestOfflineRoad::reconnect_reports_what_failed_data()
{
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<bool>("server_back");
    QTest::newRow("logged out, server back") << false << true;
    QTest::newRow("logged out, server still down") << false << false;
    QTest::newRow("logged in, server back") << true << true;
    QTest::newRow("logged in, server still down") << true << false;
}

// The Reconnect button of the message that a request failing twice leaves.
void TestOfflineRoad::reconnect_reports_what_failed()
{
    QFETCH(bool, logged_in);
    QFETCH(bool, server_back);
    auto window = open_window();
    QVERIFY(window);
    if (logged_in) {
        QVERIFY(log_in(*window));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->request_count("start_solver"), 1, WAIT_MS);
        QVERIFY(drain(window->model()->worker()));
    }
    QVERIFY(m_server->stop());
    show_reconnect_message(window->model()->worker());
    if (server_back)
        QVERIFY(m_server->restart());
    const QByteArray log_before = read_file(m_env.log_file());

    QVERIFY(click_card(*window, true));
    QVERIFY(drain(window->model()->worker()));

    if (server_back) {
        QVERIFY2(!message_shown(*window), qPrintable(message_text(*window)));
        QCOMPARE(m_server->request_count("liveness"), 1);
        // Logged in, the server's solver comes back on the new connection; logged out nothing asks for it.
        QCOMPARE(m_server->request_count("start_solver"), logged_in ? 1 : 0);
        QVERIFY(read_file(m_env.log_file())
                    .mid(log_before.size())
                    .contains("Connection SUCCESSFULLY established"));
        return;
    }
    // What failed is the connection, and the message offers Reconnect again.
    QTRY_VERIFY_WITH_TIMEOUT(message_shown(*window), WAIT_MS);
    const QString text = message_text(*window);
    QVERIFY2(text.contains("(f:init_connection)"), qPrintable(text));
    QVERIFY2(!text.contains("(f:solver)"), qPrintable(text));
    CustomButton* again = window->message_overlay()->card()->second_button();
    QVERIFY(again);
    QCOMPARE(again->text(), QStringLiteral("Reconnect"));
    QVERIFY(window->message_overlay()->isVisible());
}

QTEST_MAIN(TestOfflineRoad)
#include "tst_offline_road.moc"
