/*
 * Checks the main window's geometry rules, the pages it fills only when they open, the parts that
 * wait for login, and the trainer windows it opens. The geometry functions are called statically
 * with rows from data tables; the other cases build their own MyAppView on one shared credential
 * store and show it. Where pages matter, the case sets the login state on the window's model,
 * which brings up the side bar and page stack without a real login. Trainer windows are replaced
 * by a small fake that counts its exits and reaches the main window through the factory given to
 * open_trainer_window.
 */
#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "support/recording_controller.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/pages/preflop_tab.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"
#include "widgets/v_tab_bar_widget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

// Stands in for a trainer window: its exit emits the close request with its index, as the real one does.
class FakeTrainerWindow : public QWidget {
    Q_OBJECT
public:
    explicit FakeTrainerWindow(int index)
        : m_index(index)
    {
    }
    // Counts exits that took effect. The guard in exit() holds it at 0 or 1, so it shows that a
    // window was ended but not how often it was asked.
    int exits = 0;
Q_SIGNALS:
    void close_signal(int index);
public Q_SLOTS:
    // Like a trainer window's: a second exit does nothing.
    void exit()
    {
        if (m_exited)
            return;
        // Set before the signal goes out: a receiver connected directly may call exit() again
        // while this call is still running, and that call has to return at once.
        m_exited = true;
        ++exits;
        Q_EMIT close_signal(m_index);
    }

private:
    int m_index;
    bool m_exited = false;
};

// Qt Test runs initTestCase first, then the other slots in declaration order. A slot ending in
// _data fills a table, and the slot with the same name without the suffix runs once for each row.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void start_geometry_data();
    void start_geometry();
    void full_screen_geometry_data();
    void full_screen_geometry();
    void grip_keeps_aspect_data();
    void grip_keeps_aspect();
    void side_bar_chooses_page_data();
    void side_bar_chooses_page();
    void window_items_keep_selection_data();
    void window_items_keep_selection();
    void trainer_page_made_when_opened();
    void viewer_page_made_when_opened_data();
    void viewer_page_made_when_opened();
    void full_screen_and_back();
    void version_label_waits_for_login();
    void trainer_window_geometry_data();
    void trainer_window_geometry();
    void trainer_indices_keep_growing();
    void exit_ends_every_trainer_window();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Takes the process-wide reporter first: the windows of the cases come and go.
    RecordingController m_reporter;
    // Handed to every main window the cases make. It lives as long as the test object, so it
    // outlasts those windows, which are created and destroyed inside the cases.
    MemoryCredentialStore m_store;
};

void TestMainWindow::initTestCase()
{
    // The helper reports failure as text; an empty string means the server, environment and
    // reporter are ready. A failure here makes Qt Test skip the cases.
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
}

void TestMainWindow::start_geometry_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("expected");
    // A tenth of the height stays free above and below: 1080 - 2 x 108 = 864. The width follows at
    // 1600:950, 864 x 1600 / 950 = 1455.2, cut to 1455, and the left edge is (1920 - 1455) / 2,
    // cut to 232.
    QTest::newRow("full hd") << QSize(1920, 1080) << QRect(232, 108, 1455, 864);
    QTest::newRow("16:10") << QSize(1920, 1200) << QRect(152, 120, 1616, 960);
    // Full height would be 1024 - 2 x 102 = 820, which needs a width of 1381, more than the screen
    // has. The same margin of 102 then goes to the sides: 1280 - 204 = 1076 wide, 1076 x 950 /
    // 1600 = 638 high after cutting, centred at y = 193.
    QTest::newRow("5:4 is narrower than the window") << QSize(1280, 1024) << QRect(102, 193, 1076, 638);
    QTest::newRow("4:3 is narrower than the window") << QSize(1024, 768) << QRect(76, 125, 872, 517);
    QTest::newRow("narrow screen stays on it") << QSize(1000, 1080) << QRect(108, 307, 784, 465);
    // The margin is cut before it is doubled: 767 / 10 gives 76, so the height is 767 - 152 = 615.
    // Taking 0.8 of 767 would give 613 instead.
    QTest::newRow("odd height truncates") << QSize(1366, 767) << QRect(165, 76, 1035, 615);
}

void TestMainWindow::start_geometry()
{
    QFETCH(QSize, screen);
    QFETCH(QRect, expected);
    const QRect start = MyAppView::compute_start_geometry(screen.width(), screen.height());
    QCOMPARE(start, expected);
    QVERIFY(QRect(QPoint(0, 0), screen).contains(start));
    // A panel moves the window with the available area.
    QCOMPARE(MyAppView::compute_start_geometry(QRect(QPoint(0, 0), screen).translated(0, 40)),
        expected.translated(0, 40));
}

void TestMainWindow::full_screen_geometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("16:9 full height") << QRect(0, 0, 1920, 1080) << QRect(51, 0, 1818, 1080);
    // Full width sets the height, 1920 x 950 / 1600 = 1140. The 60 pixels left over stay below the
    // window: it sits at the top of the area and is not centred vertically.
    QTest::newRow("16:10 full width") << QRect(0, 0, 1920, 1200) << QRect(0, 0, 1920, 1140);
    QTest::newRow("5:4 full width") << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 760);
    QTest::newRow("4:3 full width") << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 608);
    // The offset of the area carries over to y = 30. The width is 1050 x 1600 / 950, cut to 1768,
    // and the side gap is (1920 - 1768) / 2 = 76.
    QTest::newRow("below a top panel") << QRect(0, 30, 1920, 1050) << QRect(76, 30, 1768, 1050);
}

void TestMainWindow::full_screen_geometry()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect full = MyAppView::compute_full_screen_geometry(available);
    QCOMPARE(full, expected);
    QVERIFY(available.contains(full));
}

void TestMainWindow::grip_keeps_aspect_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // The larger request gives way: 2000 is too wide for a height of 700, so the width becomes 700
    // x 1600 / 950 = 1178.9, cut to 1178.
    QTest::newRow("wider keeps height") << QSize(2000, 700) << QSize(1178, 700);
    QTest::newRow("taller keeps width") << QSize(1200, 1000) << QSize(1200, 712);
    QTest::newRow("exact ratio") << QSize(1600, 950) << QSize(1600, 950);
    // The minimum width of 1000 wins over the request, and the height still follows the ratio:
    // 1000 x 950 / 1600 = 593.75, cut to 593.
    QTest::newRow("below minimum") << QSize(500, 300) << QSize(1000, 593);
}

void TestMainWindow::grip_keeps_aspect()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    MyAppView window(m_store);
    window.show();
    // The point carries the wanted width and height of the window, not a distance moved.
    window.custom_resize_event(QPoint(requested.width(), requested.height()));
    QCOMPARE(window.size(), expected);
}

void TestMainWindow::side_bar_chooses_page_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("identifier");
    // Icon items and label items alternate from the top.
    QTest::newRow("preflop") << 0 << 0 << int(TabBarItemId::PREFLOP_TAB);
    QTest::newRow("postflop") << 2 << 1 << int(TabBarItemId::POSTFLOP_TAB);
    QTest::newRow("trainer") << 4 << 2 << int(TabBarItemId::GTO_TRAINER);
    QTest::newRow("feature voting is the fourth page") << 6 << 3 << int(TabBarItemId::DEVELOPMENT_TAB);
}

void TestMainWindow::side_bar_chooses_page()
{
    QFETCH(int, item);
    QFETCH(int, page);
    QFETCH(int, identifier);
    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    window.model()->set_user_logged_in(true);
    QVERIFY(window.side_bar()->isVisible());
    QCOMPARE(window.page_stack()->count(), 4);
    const auto& items = window.side_bar()->top_items();
    QCOMPARE(int(items.size()), 8);
    // Page 0 is already open after the login, so its row checks the starting selection without a
    // click.
    if (page != 0)
        QTest::mouseClick(items[item], Qt::LeftButton);
    QCOMPARE(window.page_stack()->currentIndex(), page);
    // Goes through all eight items, so an item with the same identifier as the clicked one must be
    // selected too, and the items of the other pages must have lost their selection.
    for (TabBarItem* each : items)
        QCOMPARE(each->is_selected(), int(each->identifier()) == identifier);
}

void TestMainWindow::window_items_keep_selection_data()
{
    QTest::addColumn<int>("right_item");
    QTest::newRow("minimize") << 2;
    QTest::newRow("maximize") << 1;
}

void TestMainWindow::window_items_keep_selection()
{
    QFETCH(int, right_item);
    MyAppView window(m_store);
    window.show();
    window.model()->set_user_logged_in(true);
    window.show_gto_trainer_tab();
    TabBarItem* item = window.title_bar()->right_items()[right_item];
    QCOMPARE(item->identifier(), TabBarItemId::MINIMIZE);
    QTest::mouseClick(item, Qt::LeftButton);
    // A click on a window button must leave the page choice alone: the trainer stays selected in
    // the side bar, and no button on the right of the title bar stays marked.
    for (TabBarItem* each : window.side_bar()->top_items())
        QCOMPARE(each->is_selected(), each->identifier() == TabBarItemId::GTO_TRAINER);
    for (TabBarItem* each : window.title_bar()->right_items())
        QVERIFY(!each->is_selected());
}

void TestMainWindow::trainer_page_made_when_opened()
{
    MyAppView window(m_store);
    window.show();
    window.model()->set_user_logged_in(true);
    // Showing the window and logging in are not enough to build this page; only opening it does.
    QVERIFY(!window.gto_trainer_tab()->faces_made());

    // Made while the page becomes visible: the settings face and the grid's cells in sight show at once.
    window.show_gto_trainer_tab();
    GtoTrainerTab* tab = window.gto_trainer_tab();
    QVERIFY(tab->faces_made());
    QVERIFY(tab->isVisible());
    QVERIFY(tab->settings_view()->isVisible());
    GraphicsTableView* grid = tab->settings_view()->container()->grid();
    QVERIFY(grid->isVisible());
    QVERIFY(grid->cell_count() > 0);
    QCOMPARE(tab->settings_view()->size(), tab->size());
}

namespace {

// Reaches the table through its tab without opening the page, so a test can ask whether the scene
// exists while it is still unmade. Any page other than 0 gives the postflop table.
TableNavigationView* table_of(MyAppView& window, int page)
{
    return page == 0 ? window.preflop_tab()->table_view() : window.postflop_tab()->table_view();
}

} // namespace

void TestMainWindow::viewer_page_made_when_opened_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("page");
    QTest::newRow("preflop") << 0 << 0;
    QTest::newRow("postflop") << 2 << 1;
}

void TestMainWindow::viewer_page_made_when_opened()
{
    QFETCH(int, item);
    QFETCH(int, page);
    // What the panel looked like when every page made its scene with the window.
    QImage made_at_start;
    {
        // This window lives only inside the block, so it is gone before the second one is built.
        // Both get the same size, login and click, which leaves the moment the scenes are made as
        // the difference between the two images.
        MyAppView window(m_store);
        table_of(window, 0)->populate_scene();
        table_of(window, 1)->populate_scene();
        window.resize(1600, 950);
        window.show();
        window.model()->set_user_logged_in(true);
        QTest::mouseClick(window.side_bar()->top_items()[std::size_t(item)], Qt::LeftButton);
        made_at_start = table_of(window, page)->grab().toImage();
    }

    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    QVERIFY(!table_of(window, 0)->scene_made());
    QVERIFY(!table_of(window, 1)->scene_made());
    window.model()->set_user_logged_in(true);
    // The login opens the preflop page; the postflop page waits for its click.
    QVERIFY(table_of(window, 0)->scene_made());
    QVERIFY(!table_of(window, 1)->scene_made());
    QTest::mouseClick(window.side_bar()->top_items()[std::size_t(item)], Qt::LeftButton);
    TableNavigationView* view = table_of(window, page);
    QVERIFY(view->scene_made());
    QVERIFY(view->isVisible());
    QVERIFY(view->chooser()->isVisible());
    QVERIFY(view->chooser()->section(QStringLiteral("situation"))->isVisible());
    const QImage made_when_opened = view->grab().toImage();
    QCOMPARE(made_when_opened.size(), made_at_start.size());
    // Compares every pixel, so a scene made late must look exactly like one made with the window.
    QVERIFY(made_when_opened == made_at_start);
}

void TestMainWindow::full_screen_and_back()
{
    MyAppView window(m_store);
    window.show();
    const QRect start = window.start_geometry();
    QCOMPARE(window.geometry(), start);
    window.custom_resize_event(QPoint(1200, 900));
    QCOMPARE(window.size(), QSize(1200, 712));
    window.perform_full_screen_change();
    // Holds for an available area of 1920 x 1080 at the origin, the same numbers as the first row
    // of full_screen_geometry_data.
    QCOMPARE(window.geometry(), QRect(51, 0, 1818, 1080));
    window.perform_full_screen_change();
    // Leaving full screen goes back to the start geometry, not to the 1200 x 712 set by the grip
    // before.
    QCOMPARE(window.geometry(), start);
    QVERIFY(!window.is_full_screen());
}

void TestMainWindow::version_label_waits_for_login()
{
    MyAppView window(m_store);
    window.show();
    QCOMPARE(window.version_label()->text(), QStringLiteral("v") + QString::fromLatin1(APP_VERSION));
    QVERIFY(!window.version_label()->isVisible());
    QVERIFY(!window.side_bar()->isVisible());
    QVERIFY(!window.page_stack()->isVisible());
    window.model()->set_user_logged_in(true);
    QVERIFY(window.version_label()->isVisible());
    QCOMPARE(window.page_stack()->currentIndex(), 0);
    // Title bar th = H / 15, side bar W / 28.
    QCOMPARE(window.page_stack()->geometry(),
        QRect(window.width() / 28, window.height() / 15, window.width() - window.width() / 28,
            window.height() - window.height() / 15));
}

void TestMainWindow::trainer_window_geometry_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // 0.76 W wide, H high, 0.12 W in, 0.15 H down; then fitted into the screen.
    QTest::newRow("room below: as placed")
        << QRect(100, 50, 1000, 500) << QRect(0, 0, 1920, 1080) << QRect(220, 125, 760, 500);
    // Placed at y = 108 + 129, the window would end at 1101, below the screen. It moves up to 1080
    // - 864 = 216 and keeps its size.
    QTest::newRow("start geometry: moved up to the bottom edge")
        << QRect(232, 108, 1455, 864) << QRect(0, 0, 1920, 1080) << QRect(406, 216, 1105, 864);
    // A height of 1080 does not fit into 1040, so the width of about 1382 shrinks by 1040 / 1080
    // to 1331.
    QTest::newRow("taller than the screen: shrunk at the same ratio, at the top")
        << QRect(0, 0, 1819, 1080) << QRect(0, 0, 1920, 1040) << QRect(218, 0, 1331, 1040);
    QTest::newRow("off the left of a second screen: moved in")
        << QRect(1700, 100, 1000, 600) << QRect(1920, 0, 1280, 1024) << QRect(1920, 190, 760, 600);
    // The left edge would be 1500 + 120 = 1620 and the right one 2380, so the window moves left to
    // 1920 - 760 = 1160.
    QTest::newRow("past the right edge: moved in")
        << QRect(1500, 100, 1000, 600) << QRect(0, 0, 1920, 1080) << QRect(1160, 190, 760, 600);
}

void TestMainWindow::trainer_window_geometry()
{
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    const QRect placed = TrainerWindows::window_geometry(main, screen);
    QCOMPARE(placed, expected);
    QVERIFY(screen.contains(placed));
}

// Indices start at 1 and are not given out again after a window closes. A closed window also stays
// in the collection, which is why its size still counts it.
void TestMainWindow::trainer_indices_keep_growing()
{
    MyAppView window(m_store);
    window.show();
    QList<FakeTrainerWindow*> made;
    auto open = [&] {
        return window.open_trainer_window([&](int index, const QRect& geometry) {
            auto* trainer = new FakeTrainerWindow(index);
            trainer->setGeometry(geometry);
            made.append(trainer);
            return trainer;
        });
    };
    QCOMPARE(open(), 1);
    QCOMPARE(open(), 2);
    QCOMPARE(open(), 3);
    // The fake never shows itself, so being visible proves that open_trainer_window showed it.
    for (FakeTrainerWindow* trainer : made)
        QVERIFY(trainer->isVisible());

    made[1]->exit(); // its close request reaches the main window
    // The fake's exit only emits the signal; hiding the window is the main window's answer to it.
    QVERIFY(!made[1]->isVisible());
    QVERIFY(made[0]->isVisible() && made[2]->isVisible());
    QVERIFY(window.trainer_windows().contains(2));

    QCOMPARE(open(), 4);
    QCOMPARE(window.trainer_windows().size(), 4);
    // An unknown index closes nothing.
    window.on_trainer_close_signal(9);
    QCOMPARE(window.trainer_windows().size(), 4);
    QVERIFY(made[3]->isVisible());
    // Nothing made, nothing stored.
    QCOMPARE(window.open_trainer_window([](int, const QRect&) { return nullptr; }), 0);
    // The failed attempt used up no index: after four windows the next one is still 5.
    QCOMPARE(window.trainer_windows().next_index(), 5);
}

void TestMainWindow::exit_ends_every_trainer_window()
{
    auto window = std::make_unique<MyAppView>(m_store);
    window->show();
    QList<QPointer<FakeTrainerWindow>> made;
    for (int i = 0; i < 3; ++i)
        window->open_trainer_window([&](int index, const QRect&) {
            auto* trainer = new FakeTrainerWindow(index);
            made.append(trainer);
            return trainer;
        });
    // Leaves three different states for the program exit: one window already ended, one merely
    // hidden, one still open.
    made[0]->exit();
    // Hidden without its exit: program exit still asks it.
    made[1]->hide();
    window->exit();
    QVERIFY(!window->isVisible());
    for (const auto& trainer : made) {
        // The first window has its count from its own exit, the other two from the main window's.
        // Asking the first one again would not raise it.
        QCOMPARE(trainer->exits, 1);
        QVERIFY(!trainer->isVisible());
    }
    // The windows go with the main window.
    window.reset();
    // The pointers turn null when their windows are destroyed, so the trainers must be gone as
    // soon as the main window's destructor has run.
    for (const auto& trainer : made)
        QVERIFY(trainer.isNull());

    // The window manager's close of the main window ends them too.
    auto closed = std::make_unique<MyAppView>(m_store);
    closed->show();
    QPointer<FakeTrainerWindow> open;
    closed->open_trainer_window([&](int index, const QRect&) {
        open = new FakeTrainerWindow(index);
        return open.data();
    });
    closed->close();
    QCOMPARE(open->exits, 1);
}

// The moc output is included at the end because both Q_OBJECT classes are declared in this source
// file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
