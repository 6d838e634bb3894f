#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "support/recording_controller.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"
#include "widgets/v_tab_bar_widget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void start_geometry_data();
    void start_geometry();
    void grip_keeps_aspect_data();
    void grip_keeps_aspect();
    void side_bar_chooses_page_data();
    void side_bar_chooses_page();
    void window_items_keep_selection_data();
    void window_items_keep_selection();
    void full_screen_and_back();
    void version_label_waits_for_login();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Takes the process-wide reporter first: the windows of the cases come and go.
    RecordingController m_reporter;
    MemoryCredentialStore m_store;
};

void TestMainWindow::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
}

void TestMainWindow::start_geometry_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("full hd") << QSize(1920, 1080) << QRect(232, 108, 1455, 864);
    QTest::newRow("narrow screen, left truncated towards zero") << QSize(1000, 1080) << QRect(-227, 108, 1455, 864);
    QTest::newRow("odd height truncates") << QSize(1366, 767) << QRect(165, 76, 1035, 615);
}

void TestMainWindow::start_geometry()
{
    QFETCH(QSize, screen);
    QFETCH(QRect, expected);
    QCOMPARE(MyAppView::compute_start_geometry(screen.width(), screen.height()), expected);
}

void TestMainWindow::grip_keeps_aspect_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wider keeps height") << QSize(2000, 700) << QSize(1178, 700);
    QTest::newRow("taller keeps width") << QSize(1200, 1000) << QSize(1200, 712);
    QTest::newRow("exact ratio") << QSize(1600, 950) << QSize(1600, 950);
    QTest::newRow("below minimum") << QSize(500, 300) << QSize(1000, 593);
}

void TestMainWindow::grip_keeps_aspect()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    MyAppView window(m_store);
    window.show();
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
    if (page != 0)
        QTest::mouseClick(items[item], Qt::LeftButton);
    QCOMPARE(window.page_stack()->currentIndex(), page);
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
    for (TabBarItem* each : window.side_bar()->top_items())
        QCOMPARE(each->is_selected(), each->identifier() == TabBarItemId::GTO_TRAINER);
    for (TabBarItem* each : window.title_bar()->right_items())
        QVERIFY(!each->is_selected());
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
    QCOMPARE(window.geometry(), QRect(51, 0, 1818, 1080));
    window.perform_full_screen_change();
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

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
