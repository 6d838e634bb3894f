/*
 * Tests the viewer pages inside the real main window, from login to the drawn matrix and the
 * drop-down lists. Each test builds its own window, sets the login state directly in the model and
 * then works on the page stack, where index 0 is the preflop page and index 1 the postflop page.
 * The first test checks layout and picture, the second the hand-over from preflop to postflop, and
 * the third clicks through the chooser with the pointer. Server, environment and credential store
 * are prepared once and shared.
 */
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
#include "viewer/view/navigation/arrow_navigation_button.h"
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
#include "widgets/tab_bar_item.h"
#include "widgets/v_tab_bar_widget.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// Looks up a chooser section by its role, such as "situation" or "eff_stack_size"; the test below
// that clicks through the lists uses the same role names.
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
    void chooser_opens_the_next_list_data();
    void chooser_opens_the_next_list();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    RecordingController m_reporter;
    MemoryCredentialStore m_store;
};

void TestViewerPagesWindow::initTestCase()
{
    // An empty text means success; otherwise it says what went wrong and becomes the message of
    // the failed test.
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
}

void TestViewerPagesWindow::logged_in_window_shows_the_preflop_page()
{
    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    // The picture taken further down needs a window that is really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.model()->set_user_logged_in(true);
    QStackedWidget* pages = window.page_stack();
    QCOMPARE(pages->currentIndex(), 0);
    auto* preflop = qobject_cast<PreflopTab*>(pages->widget(0));
    auto* postflop = qobject_cast<PostflopTab*>(pages->widget(1));
    // Both casts give null for a page of another type, so this must hold before the pages are
    // used.
    QVERIFY(preflop && postflop);
    QCOMPARE(preflop->objectName(), QString("preflop_page"));
    QCOMPARE(postflop->objectName(), QString("postflop_page"));
    QCOMPARE(pages->widget(2)->objectName(), QString("gto_trainer_page"));
    QVERIFY(preflop->isVisible());
    // The page fills the stack; its margins follow its size.
    QCOMPARE(preflop->size(), pages->size());
    // Whole-number division: a page 1500 pixels wide gets a margin of 37.
    QCOMPARE(preflop->splitter()->contentsMargins().left(), preflop->width() / 40);

    // The situation is chosen before the stack size; the betting buttons are expected only once
    // both are set.
    QVERIFY(choose(section(preflop->table_view(), "situation"), "Heads-Up"));
    QVERIFY(choose(section(preflop->table_view(), "eff_stack_size"), "20"));
    QVERIFY(!preflop->table_view()->betting_buttons()->buttons().empty());
    for (MatrixCell* cell : preflop->matrix_view()->panel()->grid()->cells())
        QCOMPARE(cell->mode(), MatrixCellMode::STRATEGY);

    // Handles pending layout and paint events, so the picture shows the matrix after the choices.
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    // The picture is kept only when the variable names a folder; the check itself works on the
    // image in memory.
    if (qEnvironmentVariableIsSet("TARNVALE_SHOT_DIR"))
        image.save(qEnvironmentVariable("TARNVALE_SHOT_DIR") + "/main_window_preflop.png");
    // Drawn: strongly coloured matrix cells in the right part of the page.
    const QRect matrix = preflop->matrix_frame()->geometry().translated(pages->pos() + preflop->pos());
    // Samples every fourth pixel in both directions, so one hit stands for a 4 by 4 block and 500
    // hits for about 8000 pixels. Grey or pale areas stay at or below a saturation of 80 and do
    // not count, so an undrawn matrix fails.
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
    // Attached after the login, so that only the tab change caused by the hand-over is counted.
    QSignalSpy tab(&window, &MyAppView::tab_changed);
    // As the preflop page's hand-over delivers it.
    auto* preflop = qobject_cast<PreflopTab*>(window.page_stack()->widget(0));
    Q_EMIT preflop->postflop_switch_signal("BTNvsBB", "20", "Open-2x");
    QCOMPARE(window.page_stack()->currentIndex(), 1);
    // Exactly one report: the switch must not announce the tab twice.
    QCOMPARE(tab.count(), 1);
    QCOMPARE(tab.last().at(0).value<TabBarItemId>(), TabBarItemId::POSTFLOP_TAB);
    TableNavigationView* table = postflop->table_view();
    // The hand-over carries short forms that the page turns into display text: "BTNvsBB" is shown
    // as "BTN vs BB" and "20" as "20 bb".
    QCOMPARE(section(table, "situation")->selection_text(), QString("BTN vs BB"));
    QCOMPARE(section(table, "eff_stack_size")->selection_text(), QString("20 bb"));
    QCOMPARE(section(table, "action_hist")->selection_text(), QString("Open-2x"));
    // All three choices arrive filled in, so the chooser goes straight on to asking for the flop
    // cards.
    QVERIFY(table->chooser()->card_selector()->isVisible());
    QCOMPARE(table->chooser()->card_selector()->mode(), CardSelectorMode::FLOP);
}

void TestViewerPagesWindow::chooser_opens_the_next_list_data()
{
    // What the user has chosen, and the section whose list the program opens then.
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("opened");
    // The entries of a row are clicked in section order, so the list expected next is the one
    // right after the last choice.
    QTest::newRow("page opened") << QStringList {} << "situation";
    QTest::newRow("situation chosen") << QStringList { "Heads-Up" } << "eff_stack_size";
    QTest::newRow("stack chosen") << QStringList { "Heads-Up", "20" } << "action_hist";
}

// The postflop page's chooser, clicked with the pointer: the list the program opens is drawn at once,
// and afterwards one click on any section's arrow closes an open list or opens a closed one.
void TestViewerPagesWindow::chooser_opens_the_next_list()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, opened);
    // The logged-in window, the postflop page opened by its tab.
    MyAppView window(m_store);
    window.resize(1600, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.model()->set_user_logged_in(true);
    const auto& tabs = window.side_bar()->top_items();
    // Guards the access to the third tab below.
    QVERIFY(tabs.size() > 2);
    // Positions in the side bar and the page stack differ: the third tab opens the page at index
    // 1.
    QTest::mouseClick(tabs[2], Qt::LeftButton);
    auto* postflop = qobject_cast<PostflopTab*>(window.page_stack()->widget(1));
    QVERIFY(postflop);
    QTRY_VERIFY(postflop->isVisible());
    TableNavigationView* table = postflop->table_view();
    // The order matters: the choice at position i is looked up in the section at position i.
    const QStringList roles { "situation", "eff_stack_size", "action_hist" };
    // The fade-in takes 293 ms; the bound leaves a loaded machine room.
    constexpr int FADE_WAIT_MS = 5000;
    for (int i = 0; i < chosen.size(); ++i) {
        DropDownSection* section = table->chooser()->section(roles[i]);
        // The list must be fully drawn before an entry is pressed, since the press goes to a place
        // on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(list_drawn(table, section), FADE_WAIT_MS);
        NavigationCell* entry = nullptr;
        for (NavigationCell* cell : section->get_entries())
            if (cell->title() == chosen[i])
                entry = cell;
        QVERIFY(entry);
        press_at(table, entry);
    }
    DropDownSection* open_section = table->chooser()->section(opened);
    QVERIFY2(QTest::qWaitFor([&] { return list_drawn(table, open_section); }, FADE_WAIT_MS),
        "the list the program opened is not drawn");
    for (const QString& role : roles) {
        DropDownSection* section = table->chooser()->section(role);
        // A section without entries has no list that its arrow could open.
        if (section->get_entries().isEmpty())
            continue;
        // Two clicks bring each section back to where it was: the open list closes and opens
        // again, the others open and close. The list the program opened must also survive clicks
        // on the sections before it: with "action_hist" open, two others may be clicked first, and
        // it is still expected to be open when its turn comes.
        const bool was_open = role == opened;
        press_at(table, section->arrow_button());
        if (was_open)
            QTRY_VERIFY2_WITH_TIMEOUT(list_gone(section), qPrintable(role + " stayed open"), FADE_WAIT_MS);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(
                list_drawn(table, section), qPrintable(role + " did not open"), FADE_WAIT_MS);
        // The second click follows only after the first has taken full effect, so it cannot land
        // in the middle of a fade.
        press_at(table, section->arrow_button());
        if (was_open)
            QTRY_VERIFY2_WITH_TIMEOUT(
                list_drawn(table, section), qPrintable(role + " did not open again"), FADE_WAIT_MS);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(list_gone(section), qPrintable(role + " did not close"), FADE_WAIT_MS);
    }
}

QTEST_MAIN(TestViewerPagesWindow)
#include "tst_viewer_pages_window.moc"
