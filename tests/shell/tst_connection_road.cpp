// The postflop viewer of a logged-in main window against the stand-in server, whose solver state lives
// per connection: a pause long enough for the server to close the idle connection, then a step; and
// a solver failure in an answer, which the user is shown.
#include "foundation/constants.h"
#include "server/client_test_env.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "shell_test_env.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "support/queue_drain.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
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
// The stand-in closes a connection idle for this long.
constexpr int IDLE_SECONDS = 2;

DropDownSection* section(TableNavigationView* view, const char* role)
{
    return view->chooser()->section(QString::fromLatin1(role));
}

QStringList button_titles(TableNavigationView* view)
{
    QStringList out;
    for (BettingButton* button : view->betting_buttons()->buttons())
        out << button->text();
    return out;
}

BettingButton* first_button_starting(TableNavigationView* view, const QString& start)
{
    for (BettingButton* button : view->betting_buttons()->buttons())
        if (button->text().startsWith(start))
            return button;
    return nullptr;
}

void click_scene_point(QGraphicsView* view, const QPointF& scene_point)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scene_point));
}

} // namespace

class TestConnectionRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void step_after_the_server_closed_the_connection();
    void solver_failure_reaches_the_user();

private:
    PostflopTab* postflop() const { return qobject_cast<PostflopTab*>(m_window->page_stack()->widget(1)); }
    TableNavigationView* table() const { return postflop()->table_view(); }
    // Clicks the button and waits for the step it makes.
    bool step(BettingButton* button);
    int strategy_cells() const;
    QByteArray errors_text() const { return read_file(m_errors_file); }

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    MemoryCredentialStore m_store;
    std::unique_ptr<MyAppView> m_window;
    QString m_errors_file;
};

void TestConnectionRoad::initTestCase()
{
    DevServerOptions options;
    options.idle_timeout = IDLE_SECONDS;
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(m_env.set_up(*m_server));
    QVERIFY(load_fonts() > 0);
    init_device_constants(1920, 1080, 1.0, REF_DPI);
    m_errors_file = QFileInfo(m_env.log_file()).dir().filePath("errors.txt");
    QVERIFY(link_viewer_data());

    // The window's own controller shows what the error reporter is given.
    m_window = std::make_unique<MyAppView>(m_store);
    m_window->resize(1600, 950);
    m_window->start();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    LoginView* view = m_window->login_view();
    QTRY_COMPARE(view->visible_screen(), LoginView::LOGIN);
    LoginScreen* screen = view->login_screen();
    screen->username_field()->focus();
    QTest::keyClicks(view, DevServerFixture::demo_user());
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClicks(view, DevServerFixture::demo_password());
    CustomButton* login = screen->login_button();
    click_scene_point(view, login->mapToScene(login->boundingRect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->model()->user_logged_in().value_or(false), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->request_count("start_solver"), 1, WAIT_MS);

    // The postflop page through the side bar, and a flop spot loaded through the chooser.
    const auto& items = m_window->side_bar()->top_items();
    QVERIFY(items.size() > 2);
    QTest::mouseClick(items[2], Qt::LeftButton);
    QCOMPARE(m_window->page_stack()->currentIndex(), 1);
    QVERIFY(choose(section(table(), "situation"), "Heads-Up"));
    QVERIFY(choose(section(table(), "eff_stack_size"), "20"));
    QVERIFY(choose(section(table(), "action_hist"), "Raised 2bb"));
    CardSelectorContainer* selector = table()->chooser()->card_selector();
    for (const char* card : { "Qh", "Td", "2c" })
        click_item(selector->grid_card(card));
    click_item(selector->accept_button());
    QTRY_VERIFY_WITH_TIMEOUT(!postflop()->model()->historical_game_states().empty(), WAIT_MS);
    QVERIFY(drain(m_window->model()->worker()));
    QCOMPARE(m_server->request_count("load_tree"), 1);
}

void TestConnectionRoad::cleanupTestCase()
{
    m_window.reset();
}

bool TestConnectionRoad::step(BettingButton* button)
{
    if (!button)
        return false;
    const std::size_t steps = postflop()->model()->historical_game_states().size();
    click_item(button);
    return QTest::qWaitFor(
               [&] { return postflop()->model()->historical_game_states().size() != steps; }, WAIT_MS)
        && drain(m_window->model()->worker());
}

int TestConnectionRoad::strategy_cells() const
{
    int count = 0;
    for (MatrixCell* cell : postflop()->matrix_view()->panel()->grid()->cells())
        count += cell->mode() == MatrixCellMode::STRATEGY;
    return count;
}

void TestConnectionRoad::step_after_the_server_closed_the_connection()
{
    QVERIFY(step(first_button_starting(table(), "CHECK")));
    QVERIFY(strategy_cells() > 0);
    const int openings = m_server->request_count("liveness");
    const int starts = m_server->request_count("start_solver");
    const int loads = m_server->request_count("load_tree");
    const QByteArray errors_before = errors_text();

    // A pause: the server closes the idle connection, and with it the solver it kept there. Waited for
    // as it happens, so that a loaded machine never steps before the server has closed it.
    QVERIFY(
        QTest::qWaitFor([&] { return m_server->open_connections() == 0; }, IDLE_SECONDS * 1000 + WAIT_MS));
    BettingButton* bet = first_button_starting(table(), "BET");
    QVERIFY2(bet, qPrintable(button_titles(table()).join(',')));
    QVERIFY(step(bet));

    // The step went through on a new connection that got the solver and the tree back first.
    QCOMPARE(postflop()->model()->historical_game_states().size(), std::size_t(3));
    QVERIFY(strategy_cells() > 0);
    QVERIFY(!button_titles(table()).isEmpty());
    QCOMPARE(m_server->request_count("liveness"), openings + 1);
    QCOMPARE(m_server->request_count("start_solver"), starts + 1);
    QCOMPARE(m_server->request_count("load_tree"), loads + 1);
    QVERIFY(!m_window->model()->error_message_active());
    QCOMPARE(errors_text(), errors_before);
    QVERIFY(read_file(m_env.log_file()).contains("The server has closed the idle connection"));
}

void TestConnectionRoad::solver_failure_reaches_the_user()
{
    QVERIFY(m_server->set_faults(
        answer_with("show_strategy", 200, R"({"response": {"Error": {"-2": ["ERROR: no tree loaded"]}}})")));
    const std::size_t steps = postflop()->model()->historical_game_states().size();
    const QStringList buttons = button_titles(table());
    QVERIFY(!buttons.isEmpty());
    click_item(table()->betting_buttons()->buttons().front());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->model()->error_message_active(), WAIT_MS);
    QVERIFY(drain(m_window->model()->worker()));
    QVERIFY(m_server->clear_faults());

    // The user reads the solver's own words on the message overlay; the table stays as it was.
    const QString message = m_window->model()->error_model()->error_message();
    QVERIFY2(message.contains("ERROR: no tree loaded"), qPrintable(message));
    QVERIFY(m_window->message_overlay()->isVisible());
    QCOMPARE(postflop()->model()->historical_game_states().size(), steps);
    QCOMPARE(button_titles(table()), buttons);
    QVERIFY(errors_text().contains(
        "[SOLVER-CONTROLLER] The solver answered show_strategy with an error: ERROR: no tree loaded"));

    // OK takes the message away, and the next step goes through.
    CustomButton* ok = m_window->message_overlay()->card()->first_button();
    QVERIFY(ok);
    click_scene_point(m_window->message_overlay(), ok->mapToScene(ok->boundingRect().center()));
    QTRY_VERIFY(!m_window->model()->error_message_active());
    QVERIFY(step(table()->betting_buttons()->buttons().front()));
}

QTEST_MAIN(TestConnectionRoad)
#include "tst_connection_road.moc"
