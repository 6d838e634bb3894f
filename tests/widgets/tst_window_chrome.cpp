/*
 * Lays out the window's tab bars, bar items and size grip in windows of known size, sends them
 * mouse events and compares the results. The layout tests trigger redraw() or update_geometry()
 * and check pixel geometry; the others look at selection, window position or emitted signals. Each
 * slot ending in _data fills the table that Qt Test runs the slot of the same name against, once
 * per row.
 */
#include "widget_test_support.h"

#include "widgets/custom_size_grip.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace tv;

namespace {

const TabBarItemIcons EXIT_ICONS { "exit", "exit_highlight", "exit" };
const TabBarItemIcons PREFLOP_ICONS { "preflop", "preflop_h", "preflop_s" };

// The width is width_factor times the bar height, so 0.75 in a 40 pixel bar gives 30. The item is
// on the heap and is deleted with its parent; with a null parent the caller owns it.
TabBarItem* horizontal(
    qreal width_factor, TabBarItemId id = TabBarItemId::MINIMIZE, QWidget* parent = nullptr)
{
    return new TabBarItem(width_factor, 1, id, TabBarItemOrientation::HORIZONTAL, EXIT_ICONS, 0.28, parent);
}

} // namespace

class TestWindowChrome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void item_size_data();
    void item_size();
    void right_items_from_the_right_edge();
    void side_bar_stacks_items();
    void selection_data();
    void selection();
    void drag_moves_window_unless_on_item();
    void grip_reports_last_position();
};

// Values match the columns by order, and the column types must equal those in QFETCH. The factors
// apply to the bar's short side and the result is cut, not rounded: 60 * 0.33 = 19.8 gives 19, 40
// * 0.32 = 12.8 gives 12.
void TestWindowChrome::item_size_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("parent_size");
    QTest::addColumn<qreal>("width_factor");
    QTest::addColumn<qreal>("height_factor");
    QTest::addColumn<QSize>("expected");

    // Stored as int, which Qt Test can hold without registering the enum; item_size() casts it
    // back.
    const int h = int(TabBarItemOrientation::HORIZONTAL);
    const int v = int(TabBarItemOrientation::VERTICAL);
    QTest::newRow("horizontal, from the bar height, cut")
        << h << QSize(1600, 60) << 0.33 << 1.0 << QSize(19, 60);
    QTest::newRow("horizontal, window width does not matter")
        << h << QSize(900, 60) << 0.33 << 1.0 << QSize(19, 60);
    QTest::newRow("vertical, from the bar width") << v << QSize(40, 700) << 1.0 << 0.32 << QSize(40, 12);
    QTest::newRow("vertical icon") << v << QSize(57, 700) << 1.0 << 1.0 << QSize(57, 57);
}

void TestWindowChrome::item_size()
{
    QFETCH(int, orientation);
    QFETCH(QSize, parent_size);
    QFETCH(qreal, width_factor);
    QFETCH(qreal, height_factor);
    QFETCH(QSize, expected);

    // Declared before the item so that the item is destroyed first; otherwise the parent would
    // delete a child that lives on the stack.
    QWidget bar;
    bar.resize(parent_size);
    TabBarItem item(width_factor, height_factor, TabBarItemId::MINIMIZE, TabBarItemOrientation(orientation),
        PREFLOP_ICONS, 1.0, &bar);
    item.update_geometry();
    QCOMPARE(item.size(), expected);
}

void TestWindowChrome::right_items_from_the_right_edge()
{
    QWidget window;
    window.resize(800, 600);
    HTabBarWidget bar(&window, 40.0 / 600.0);
    auto* first = horizontal(1.0, TabBarItemId::POWER_OFF_TAB, &bar); // 40 wide
    auto* second = horizontal(0.75, TabBarItemId::MINIMIZE, &bar); // 30 wide
    auto* name = horizontal(3.0, TabBarItemId::SETTINGS_TAB, &bar);
    bar.add_right_bar_item(first);
    bar.add_right_bar_item(second);
    bar.add_left_bar_item(name);
    bar.redraw();
    QCOMPARE(bar.size(), QSize(800, 40));
    // Right items go from the edge inwards in the order added: 800 - 10 - 40 = 750, then 750 - 10
    // - 30 = 710. Left items start at 0 without a gap.
    QCOMPARE(first->geometry(), QRect(750, 0, 40, 40));
    QCOMPARE(second->geometry(), QRect(710, 0, 30, 40));
    QCOMPARE(name->pos(), QPoint(0, 0));

    // An item's margin is the gap to the one added after it, so the third item, 40 * 0.5 = 20
    // wide, now touches the second.
    second->set_custom_margin(0);
    auto* third = horizontal(0.5, TabBarItemId::MINIMIZE, &bar);
    bar.add_right_bar_item(third);
    bar.redraw();
    QCOMPARE(third->pos().x(), 710 - 20);

    window.resize(1000, 600); // the window tells the bar to follow
    bar.redraw();
    QCOMPARE(first->pos().x(), 950);
}

void TestWindowChrome::side_bar_stacks_items()
{
    QWidget window;
    window.resize(1120, 700);
    // The bar is 1120 / 28 = 40 wide, which makes the icon 40 high and the label 12.
    VTabBarWidget bar(&window, 1.0 / 28.0);
    auto* icon = new TabBarItem(
        1, 1, TabBarItemId::PREFLOP_TAB, TabBarItemOrientation::VERTICAL, PREFLOP_ICONS, 1, &bar);
    icon->set_custom_margin(0);
    auto* label = new TabBarItem(1, 0.32, TabBarItemId::LABEL, TabBarItemOrientation::VERTICAL, {}, 1, &bar);
    label->set_description("Preflop");
    auto* next = new TabBarItem(
        1, 1, TabBarItemId::POSTFLOP_TAB, TabBarItemOrientation::VERTICAL, PREFLOP_ICONS, 1, &bar);
    for (TabBarItem* item : { icon, label, next })
        bar.add_top_bar_item(item);
    bar.redraw();
    QCOMPARE(bar.size(), QSize(40, 700));
    // The stack starts 20 below the top. The icon's margin of 0 puts the label directly under it
    // at 20 + 40 = 60; the label keeps its default margin of 20.
    QCOMPARE(icon->geometry(), QRect(0, 20, 40, 40));
    QCOMPARE(label->geometry(), QRect(0, 60, 40, 12));
    QCOMPARE(next->pos().y(), 60 + 12 + 20);

    // Widgets start enabled, so without this step the check below would pass even if enable_tabs()
    // did nothing.
    for (TabBarItem* item : { icon, label, next })
        item->setEnabled(false);
    bar.enable_tabs();
    QVERIFY(icon->isEnabled() && label->isEnabled() && next->isEnabled());
}

// The item is 40 by 40, so (20, 20) lies inside it and (80, 20) outside. The last column differs
// from the click result because update_status() with the item's own id selects even a disabled
// item, but not one that is not selectable.
void TestWindowChrome::selection_data()
{
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPoint>("release_at");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("selected_after_click");
    QTest::addColumn<bool>("selected_after_own_status");

    QTest::newRow("selectable tab") << true << true << QPoint(20, 20) << 1 << true << true;
    QTest::newRow("window button, not selectable") << false << true << QPoint(20, 20) << 1 << false << false;
    QTest::newRow("release outside the item") << true << true << QPoint(80, 20) << 0 << false << true;
    QTest::newRow("disabled item takes no click") << true << false << QPoint(20, 20) << 0 << false << true;
}

void TestWindowChrome::selection()
{
    QFETCH(bool, selectable);
    QFETCH(bool, enabled);
    QFETCH(QPoint, release_at);
    QFETCH(int, clicks);
    QFETCH(bool, selected_after_click);
    QFETCH(bool, selected_after_own_status);

    QWidget bar;
    bar.resize(400, 40);
    TabBarItem item(
        1, 1, TabBarItemId::PREFLOP_TAB, TabBarItemOrientation::HORIZONTAL, PREFLOP_ICONS, 1, &bar);
    item.update_geometry();
    item.set_is_selectable(selectable);
    item.setEnabled(enabled);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy spy(&item, &TabBarItem::clicked);

    QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(&item, Qt::LeftButton, {}, release_at);
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(item.is_selected(), selected_after_click);

    item.update_status(TabBarItemId::PREFLOP_TAB);
    QCOMPARE(item.is_selected(), selected_after_own_status);
    item.update_status(TabBarItemId::POSTFLOP_TAB);
    QVERIFY(!item.is_selected());
}

void TestWindowChrome::drag_moves_window_unless_on_item()
{
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    HTabBarWidget bar(&window, 40.0 / 600.0);
    auto* item = horizontal(1.0, TabBarItemId::POWER_OFF_TAB, &bar);
    bar.add_right_bar_item(item);
    bar.redraw();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read only once the window is exposed, as the window system may place it elsewhere than
    // asked.
    const QPoint start = window.pos();

    // A drag that starts on the item: the item takes the press.
    QTest::mousePress(item, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand to report the left button as held, 20 right and 40 below the press in global
    // terms. If the item passed its mouse events on to the bar, the window would move and the
    // comparison would fail.
    QMouseEvent item_move(QEvent::MouseMove, QPointF(25, 5), item->mapToGlobal(QPoint(25, 5)) + QPoint(0, 40),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &item_move);
    QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(window.pos(), start);

    // A drag on the bar keeps the grabbed point under the pointer.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 10));
    // Computed before the event is sent, because mapToGlobal() changes once the window moves. For
    // a frameless window at (100, 100) with the bar at its origin, the pointer is at (140, 160)
    // and the window must end at (130, 150).
    const QPoint pointer = bar.mapToGlobal(QPoint(10, 10)) + QPoint(30, 50);
    QMouseEvent bar_move(
        QEvent::MouseMove, QPointF(40, 60), pointer, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &bar_move);
    QCOMPARE(window.pos(), pointer - QPoint(10, 10) - bar.pos());
}

void TestWindowChrome::grip_reports_last_position()
{
    QWidget window;
    window.resize(900, 600);
    // The side comes from the window height, 600 / 30 = 20; the width would give 30.
    CustomSizeGrip grip(1.0 / 30.0, &window);
    grip.update_geometry();
    QCOMPARE(grip.size(), QSize(20, 20));
    grip.move(880, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&grip, &CustomSizeGrip::user_resized);

    QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(grip.is_resizing());
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 0); // never moved over: nothing to report
    QVERIFY(!grip.is_resizing());

    QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(15, 12), grip.mapToGlobal(QPoint(15, 12)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grip, &move);
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(15, 12));
    QCOMPARE(spy.count(), 1);
    // The signal carries the pointer in window coordinates: 880 + 15 and 580 + 12.
    QCOMPARE(spy.at(0).at(0).toPoint(), QPoint(895, 592));
}

// The .moc include below has to follow the class, since Q_OBJECT is used in a source file and the
// generated code needs the full definition.
QTEST_MAIN(TestWindowChrome)
#include "tst_window_chrome.moc"
