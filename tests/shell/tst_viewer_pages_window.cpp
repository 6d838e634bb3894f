#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "sources/preflop_files.h"
#include "support/recording_controller.h"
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
#include "viewer/view/pages/preflop_tab.h"
#include "viewer/view/table/card_selector_container.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

DropDownSection* section(TableNavigationView* view, const char* role)
{
    return view->chooser()->section(QString::fromLatin1(role));
}

} // namespace

class TestViewerPagesWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void logged_in_window_shows_the_preflop_page();
    void postflop_switch_shows_the_postflop_page();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    RecordingController m_reporter;
    MemoryCredentialStore m_store;
};

void TestViewerPagesWindow::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestViewerPagesWindow::logged_in_window_shows_the_preflop_page()
{
    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.model()->set_user_logged_in(true);
    QStackedWidget* pages = window.page_stack();
    QCOMPARE(pages->currentIndex(), 0);
    auto* preflop = qobject_cast<PreflopTab*>(pages->widget(0));
    auto* postflop = qobject_cast<PostflopTab*>(pages->widget(1));
    QVERIFY(preflop && postflop);
    QCOMPARE(preflop->objectName(), QString("preflop_page"));
    QCOMPARE(postflop->objectName(), QString("postflop_page"));
    QCOMPARE(pages->widget(2)->objectName(), QString("gto_trainer_page"));
    QVERIFY(preflop->isVisible());
    // The page fills the stack; its margins follow its size.
    QCOMPARE(preflop->size(), pages->size());
    QCOMPARE(preflop->splitter()->contentsMargins().left(), preflop->width() / 40);

    QVERIFY(choose(section(preflop->table_view(), "situation"), "Heads-Up"));
    QVERIFY(choose(section(preflop->table_view(), "eff_stack_size"), "20"));
    QVERIFY(!preflop->table_view()->betting_buttons()->buttons().empty());
    for (MatrixCell* cell : preflop->matrix_view()->panel()->grid()->cells())
        QCOMPARE(cell->mode(), MatrixCellMode::STRATEGY);

    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    if (qEnvironmentVariableIsSet("TARNVALE_SHOT_DIR"))
        image.save(qEnvironmentVariable("TARNVALE_SHOT_DIR") + "/main_window_preflop.png");
    // Drawn: strongly coloured matrix cells in the right part of the page.
    const QRect matrix = preflop->matrix_frame()->geometry().translated(pages->pos() + preflop->pos());
    int coloured = 0;
    for (int y = matrix.top(); y < matrix.bottom(); y += 4)
        for (int x = matrix.left(); x < matrix.right(); x += 4)
            coloured += image.pixelColor(x, y).saturation() > 80 ? 1 : 0;
    QVERIFY2(coloured > 500, qPrintable(QString::number(coloured)));
}

void TestViewerPagesWindow::postflop_switch_shows_the_postflop_page()
{
    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    window.model()->set_user_logged_in(true);
    auto* postflop = qobject_cast<PostflopTab*>(window.page_stack()->widget(1));
    QVERIFY(postflop);
    QSignalSpy tab(&window, &MyAppView::tab_changed);
    // As the preflop page's hand-over delivers it.
    auto* preflop = qobject_cast<PreflopTab*>(window.page_stack()->widget(0));
    Q_EMIT preflop->postflop_switch_signal("BTNvsBB", "20", "Open-2x");
    QCOMPARE(window.page_stack()->currentIndex(), 1);
    QCOMPARE(tab.count(), 1);
    QCOMPARE(tab.last().at(0).value<TabBarItemId>(), TabBarItemId::POSTFLOP_TAB);
    TableNavigationView* table = postflop->table_view();
    QCOMPARE(section(table, "situation")->selection_text(), QString("BTN vs BB"));
    QCOMPARE(section(table, "eff_stack_size")->selection_text(), QString("20 bb"));
    QCOMPARE(section(table, "action_hist")->selection_text(), QString("Open-2x"));
    QVERIFY(table->chooser()->card_selector()->isVisible());
    QCOMPARE(table->chooser()->card_selector()->mode(), CardSelectorMode::FLOP);
}

QTEST_MAIN(TestViewerPagesWindow)
#include "tst_viewer_pages_window.moc"
