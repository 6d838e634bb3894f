/*
 * Tests the whole navigation panel: chooser, table, betting buttons and timeline in one
 * TableNavigationView. Some tests put a row of buttons in directly with
 * populate_betting_buttons_container(); others walk the game tree by clicks, whose results come
 * back through the controller. Two tests look for remains of an earlier row or node: one holds a
 * used panel against a new one, the other the screen against a fresh drawing. The postflop tests
 * share the solver in m_env, and its answers arrive through the event loop, so a check after such
 * a click has to wait for the controller's signal first.
 */
#include "navigation_test_support.h"
#include "support/betting_button_lookup.h"
#include "viewer_server_env.h"

#include "foundation/constants.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/button_detail_view.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/pages/preflop_tab.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "viewer/view/table/table_container.h"
#include "widgets/animation_constants.h"
#include "widgets/custom_button.h"

#include <QAbstractAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include "support/picture_difference.h"

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

const std::string MONKER = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
// Limit for a single answer of the server; a wait ends as soon as the answer is there.
constexpr int LOAD_WAIT_MS = 60000;

// A pointer move without buttons, as mouse tracking delivers it.
void move_pointer(QGraphicsView& view, QPointF scene_point)
{
    // A QGraphicsView receives mouse events through its viewport, so the point is mapped to view
    // coordinates and the event goes to the viewport, not to the view.
    const QPoint at = view.mapFromScene(scene_point);
    QMouseEvent move(
        QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event may live on the stack
    // and its effect can be checked right after the call.
    QApplication::sendEvent(view.viewport(), &move);
}

// Includes the bets stacked behind the first one. These are the texts shown, which can differ from
// the action keys: "ALLIN" reads "ALL-IN".
QStringList button_titles(TableNavigationView& view)
{
    QStringList out;
    for (BettingButton* button : view.betting_buttons()->buttons())
        out << button->text();
    return out;
}

// An entry for a dealt card shows a card, so its title is taken from the "text" property instead
// of text().
QStringList timeline_titles(TableNavigationView& view)
{
    QStringList out;
    for (TimelineEntry* entry : view.get_previous_action_entries())
        out << (entry->card() ? entry->property("text").toString() : entry->text());
    return out;
}

// A shown panel of a page's size.
struct Panel {
    // Destroyed with the panel. The tests declare model and controller before it, so both outlive
    // the view that was given pointers to them.
    std::unique_ptr<TableNavigationView> view;

    Panel(QObject* model, QObject* controller, TableType type)
        : view(std::make_unique<TableNavigationView>(nullptr, model, controller, type))
    {
        // The view gets its size and is on the screen before populate_scene() runs, so the items
        // are built into a view of known size.
        view->resize(640, 900);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->populate_scene();
    }
    DropDownSection* section(const char* role) const
    {
        return view->chooser()->section(QString::fromLatin1(role));
    }
};

// Everything a button shows or answers with, as one line.
QString button_state(BettingButton* b)
{
    // Qt writes the numbers with six significant digits by default, so a rounding difference
    // beyond them does not make two states unequal.
    const auto point = [](QPointF at) { return QString("%1,%2").arg(at.x()).arg(at.y()); };
    const auto size = [](QSizeF s) { return QString("%1x%2").arg(s.width()).arg(s.height()); };
    // The title is taken from text() and from the property, since either could keep the one of an
    // earlier row. Input flags, fold state and both resting points are included because a grabbed
    // picture would not show them.
    QStringList parts { b->text(), b->property("text").toString(), QString::number(b->column()),
        QString::number(b->layer()), QString::number(b->is_focusable()), QString::number(b->is_selectable()),
        QString::number(b->is_unfolded()), QString::number(b->is_pulsing()), QString::number(b->isEnabled()),
        QString::number(b->isVisible()), QString::number(b->zValue()), QString::number(b->opacity()),
        QString::number(int(b->acceptedMouseButtons())), point(b->pos()), size(b->size()),
        point(b->folded_point()), point(b->unfolded_point()), b->fill_color().name(QColor::HexArgb) };
    // Hidden labels are recorded with their content as well: a text left from an earlier row would
    // show up once the label becomes visible again.
    for (QGraphicsTextItem* label : { b->text_label(), b->frequency_label(), b->ev_label() })
        parts << QString::number(label->isVisible()) << label->toHtml() << point(label->pos())
              << label->font().toString() << label->defaultTextColor().name(QColor::HexArgb);
    ButtonDetailView* bar = b->detail_view();
    parts << QString::number(bar->isVisible()) << QString::number(bar->percentage()) << bar->text()
          << bar->fill_color().name(QColor::HexArgb) << point(bar->pos()) << size(bar->size())
          << bar->label()->toHtml() << point(bar->label()->pos());
    return parts.join(" | ");
}

// Gives one string for the row, one for each button and one for each stacked bet. When two such
// lists differ, QCOMPARE names the first unequal index, which leads straight to the button
// concerned.
QStringList row_state(TableNavigationView& view)
{
    BettingButtonContainer* row = view.betting_buttons();
    const QRectF stack = row->betting_buttons_max_bounding_rect();
    QStringList out { QString("row %1 %2,%3 %4x%5 stack %6,%7 %8x%9")
                          .arg(row->get_num_first_layer_buttons())
                          .arg(row->pos().x())
                          .arg(row->pos().y())
                          .arg(row->size().width())
                          .arg(row->size().height())
                          .arg(stack.x())
                          .arg(stack.y())
                          .arg(stack.width())
                          .arg(stack.height()) };
    for (BettingButton* button : row->buttons())
        out << button_state(button);
    // Membership in the stack is listed apart, because a button can look right in the row and
    // still be wrongly counted among the bets.
    for (BettingButton* bet : row->betting_buttons())
        out << "stacked " + bet->text();
    return out;
}

// Where the row draws, its stack unfolded or not, in view pixels.
QRect row_area(TableNavigationView& view)
{
    QRectF area;
    // The percentage bar and its label are joined in separately, as they may reach beyond the
    // button's own rectangle.
    for (BettingButton* button : view.betting_buttons()->buttons())
        area |= button->sceneBoundingRect() | button->detail_view()->sceneBoundingRect()
            | button->detail_view()->label()->sceneBoundingRect();
    // Two pixels on each side take in smoothed edges that rounding to whole pixels could cut off.
    return view.mapFromScene(area).boundingRect().adjusted(-2, -2, 2, 2);
}

// What the window shows on the screen now, in the form a fresh drawing of it has.
QImage on_screen(QWidget& window)
{
    // Reads the screen and not the widget: QWidget::grab() would draw everything anew and so hide
    // an area that was never repainted.
    return window.windowHandle()
        ->screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether an animation of an item of the scene runs: pulses, moves and fades belong to their items.
bool animating(const QGraphicsScene& scene)
{
    // Plain graphics items are passed over, since only a QObject can own animations.
    // findChildren() searches the whole tree below an object, so animations of nested child
    // objects are found too.
    for (QGraphicsItem* item : scene.items())
        if (QGraphicsObject* object = item->toGraphicsObject())
            for (const QAbstractAnimation* animation : object->findChildren<QAbstractAnimation*>())
                if (animation->state() == QAbstractAnimation::Running)
                    return true;
    return false;
}

// Until every button stands where its fold state puts it.
bool buttons_at_rest(TableNavigationView& view)
{
    // The fold state switches at once while the position follows by animation, so the state
    // decides which of the two points a button is heading for. An empty row counts as at rest.
    for (BettingButton* button : view.betting_buttons()->buttons())
        if (button->pos() != (button->is_unfolded() ? button->unfolded_point() : button->folded_point()))
            return false;
    return true;
}

// Heads-Up, 20 bb, Raised 2bb and the flop Qh Td 2c chosen and accepted; false when a choice is missing.
bool ask_for_flop(Panel& p)
{
    // The order matters: the stack list is filled by the situation and the action list by the
    // stack. The first failed choice ends the chain, and the later ones are not tried.
    if (!choose(p.section("situation"), "Heads-Up") || !choose(p.section("eff_stack_size"), "20")
        || !choose(p.section("action_hist"), "Raised 2bb"))
        return false;
    CardSelectorContainer* selector = p.view->chooser()->card_selector();
    for (const char* card : { "Qh", "Td", "2c" })
        click_item(selector->grid_card(card));
    // Does not wait for the tree; the caller waits for the controller's signal or for the buttons
    // to appear.
    click_item(selector->accept_button());
    return true;
}

} // namespace

// Qt Test runs the private slots by name, once for every row of the matching _data slot. Each test
// builds its own model, controller and panel, so no choice carries over from one to the next.
class TestTableNavigationView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void layout_top_to_bottom();
    void buttons_from_a_strategy_data();
    void buttons_from_a_strategy();
    void pointer_leaving_the_bets_folds_them();
    void buttons_handed_out_again_data();
    void buttons_handed_out_again();
    void preflop_fold_button_data();
    void preflop_fold_button();
    void preflop_option_no_one_takes();
    void postflop_nodes_through_the_server();
    void screen_follows_each_step_data();
    void screen_follows_each_step();

private:
    // Started once for all tests, as the controllers only borrow its solver. They are locals of
    // the tests and are gone before stop().
    ViewerServerEnv m_env;
};

void TestTableNavigationView::initTestCase()
{
    // When initTestCase() fails, Qt Test skips the test functions, so the text returned here is
    // the one failure reported.
    const std::string failure = m_env.start();
    QVERIFY2(failure.empty(), failure.c_str());
}

void TestTableNavigationView::cleanupTestCase()
{
    m_env.stop();
}

void TestTableNavigationView::layout_top_to_bottom()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    // Attached before the resize, so the layout it causes is counted. A visible widget gets its
    // resize event within resize() itself, which is why no wait follows.
    QSignalSpy laid_out(p.view.get(), &TableNavigationView::scene_updated_signal);
    p.view->resize(700, 1000);
    QVERIFY(laid_out.count() >= 1);
    const qreal h = p.view->scene()->sceneRect().height();
    QCOMPARE(h, 1000.0);
    // For a height of 1000 the margin is 5: the chooser starts at (5, 5) and the timeline ends at
    // 995.
    const qreal off = h * 0.005;
    const QRectF chooser = p.view->chooser()->sceneBoundingRect();
    const QRectF table = p.view->table()->sceneBoundingRect();
    const QRectF buttons = p.view->betting_buttons()->sceneBoundingRect();
    const QRectF timeline = p.view->timeline()->sceneBoundingRect();
    QCOMPARE(chooser.topLeft(), QPointF(off, off));
    QCOMPARE(timeline.bottom(), h - off);
    // Between buttons and timeline lie a twentieth of the height and one margin, here 50 + 5 = 55
    // units.
    QCOMPARE(buttons.bottom(), timeline.top() - h / 20 - off);
    QVERIFY(table.top() > chooser.bottom() && table.bottom() < buttons.top());
    // The table sits in the middle of the space left over; less than one unit of difference
    // between the gaps is allowed for rounding.
    QVERIFY(qAbs((table.top() - chooser.bottom()) - (buttons.top() - table.bottom())) < 1);
    // What is drawn: the table's felt lies between the chooser and the buttons.
    const QImage image = p.view->grab().toImage();
    // The second pixel, at (2, 500), lies inside the left margin and shows bare background. If the
    // felt were not drawn, both pixels could have the same colour.
    QVERIFY(image.pixelColor(table.center().toPoint()) != image.pixelColor(QPoint(int(off / 2), int(h / 2))));
}

void TestTableNavigationView::buttons_from_a_strategy_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<QStringList>("first_layer");
    QTest::addColumn<QList<double>>("percentages");
    QTest::addColumn<QStringList>("stacked");
    // The first bet stands for its whole stack: its bar shows 0.3 + 0.1 = 40 percent, while "BET
    // 7.5" lies folded behind it and gets no column.
    QTest::newRow("check and two bets")
        << QStringList { "CHECK", "BET 2.5", "BET 7.5" } << QList<double> { 0.6, 0.3, 0.1 }
        << QStringList { "CHECK", "BET 2.5" } << QList<double> { 60.0, 40.0 }
        << QStringList { "BET 2.5", "BET 7.5" };
    // Percentages keep two decimals with halves rounded up: 0.12345 is 12.345 and shows as 12.35,
    // and 0.27655 shows as 27.66. A single raise still goes through the stack, whereas the all-in
    // stays a plain button.
    QTest::newRow("fold call raise all-in, half up")
        << QStringList { "FOLD", "CALL", "RAISE 9", "ALLIN" } << QList<double> { 0.12345, 0.5, 0.27655, 0.1 }
        << QStringList { "FOLD", "CALL", "RAISE 9", "ALL-IN" } << QList<double> { 12.35, 50.0, 27.66, 10.0 }
        << QStringList { "RAISE 9" };
    // One share for two keys leaves "ALLIN" without a frequency. It must still get its button,
    // with 0 percent.
    QTest::newRow("action missing from the shares")
        << QStringList { "CHECK", "ALLIN" } << QList<double> { 1.0 } << QStringList { "CHECK", "ALL-IN" }
        << QList<double> { 100.0, 0.0 } << QStringList {};
}

void TestTableNavigationView::buttons_from_a_strategy()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, shares);
    QFETCH(QStringList, first_layer);
    QFETCH(QList<double>, percentages);
    QFETCH(QStringList, stacked);
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    std::vector<std::string> actions;
    OrderedMap<double> frequencies;
    for (int i = 0; i < keys.size(); ++i) {
        // Every key becomes an action, but keys beyond the end of the shares get no frequency; the
        // last data row depends on this.
        actions.push_back(keys[i].toStdString());
        if (i < shares.size())
            frequencies.insert_or_assign(keys[i].toStdString(), shares[i]);
    }
    p.view->populate_betting_buttons_container(actions, frequencies);
    BettingButtonContainer* row = p.view->betting_buttons();
    QCOMPARE(row->get_num_first_layer_buttons(), first_layer.size());
    for (int column = 0; column < first_layer.size(); ++column) {
        // The button is looked up by its title and then asked for its column, so a right set of
        // buttons in the wrong order fails.
        BettingButton* button = button_titled(p.view.get(), first_layer[column]);
        QVERIFY2(button, qPrintable(first_layer[column]));
        QCOMPARE(button->column(), column);
        QCOMPARE(button->layer(), 0);
        QCOMPARE(button->detail_view()->percentage(), percentages[column]);
    }
    QStringList seen;
    for (BettingButton* bet : row->betting_buttons()) {
        seen << bet->text();
        // While the stack is folded, its front bet alone may take the focus and show a bar; the
        // bets behind it are covered.
        QCOMPARE(bet->is_focusable(), bet->layer() == 0);
        QCOMPARE(bet->detail_view()->isVisible(), bet->layer() == 0);
    }
    QCOMPARE(seen, stacked);
    // The folded bets lie behind the first one.
    for (int i = 1; i < row->betting_buttons().size(); ++i)
        QVERIFY(row->betting_buttons()[i]->zValue() < row->betting_buttons()[0]->zValue());

    // Drawn: the row shows the first button's colour.
    QCoreApplication::processEvents();
    BettingButton* first = button_titled(p.view.get(), first_layer.front());
    const QImage image = p.view->grab().toImage();
    const QRect area = p.view->mapFromScene(first->sceneBoundingRect()).boundingRect();
    // Asks for more than 50 matching pixels, so that a few blended edge pixels are not taken for a
    // drawn button.
    QVERIFY(count_color(image, area, first->fill_color(), 10) > 50);
}

void TestTableNavigationView::pointer_leaving_the_bets_folds_them()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    OrderedMap<double> frequencies;
    frequencies.insert_or_assign("CHECK", 0.5);
    frequencies.insert_or_assign("BET 2.5", 0.25);
    frequencies.insert_or_assign("BET 7.5", 0.25);
    p.view->populate_betting_buttons_container({ "CHECK", "BET 2.5", "BET 7.5" }, frequencies);
    // Populating creates the row and update_scene() lays it out; the stack's rectangle read below
    // depends on that layout.
    p.view->update_scene();
    BettingButtonContainer* row = p.view->betting_buttons();
    // Unfolds the stack without the pointer, so the test does not depend on how hovering opens it.
    row->show_betting_buttons();
    const QRectF stack = row->mapRectToScene(row->betting_buttons_max_bounding_rect());
    QVERIFY(!stack.isEmpty());
    // The pointer has to be over the stack first, for otherwise there is nothing to leave. Being
    // inside must also keep the stack unfolded.
    move_pointer(*p.view, stack.center());
    QVERIFY(row->betting_buttons().back()->is_unfolded());
    // Keeps the same x and goes up to y = 5, near the top edge of the panel and well away from the
    // row.
    move_pointer(*p.view, QPointF(stack.center().x(), 5));
    for (BettingButton* bet : row->betting_buttons())
        QVERIFY(!bet->is_unfolded());
}

void TestTableNavigationView::buttons_handed_out_again_data()
{
    // The rows are presented one after another on the same panel. The second column names what is
    // done to the row on show just before the last one replaces it.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("before_last");
    const QStringList bets { "CHECK", "BET 2.5", "BET 7.5" };
    QTest::newRow("same titles, other shares") << QList<QStringList> { bets, bets, bets } << "nothing";
    QTest::newRow("longer row, then a shorter one") << QList<QStringList> { { "CHECK", "BET 2.5" },
        { "FOLD", "CALL", "RAISE 9", "RAISE 20", "ALLIN" }, { "CHECK", "BET 5" } }
                                                    << "nothing";
    QTest::newRow("stacked bets become plain actions")
        << QList<QStringList> { { "CHECK", "BET 2.5", "BET 5", "BET 10" }, { "FOLD", "CALL", "ALLIN" } }
        << "nothing";
    QTest::newRow("plain actions become a stack")
        << QList<QStringList> { { "FOLD", "CALL", "ALLIN" }, { "CHECK", "BET 2.5", "BET 7.5", "BET 15" } }
        << "nothing";
    // Between two filled rows the panel has no buttons at all, so the third row is not built
    // directly on the first.
    QTest::newRow("an empty row between")
        << QList<QStringList> { { "CHECK", "BET 3" }, {}, { "CHECK", "BET 3", "BET 9" } } << "nothing";
    QTest::newRow("stack unfolding when the next row comes")
        << QList<QStringList> { bets, { "CHECK", "BET 3", "BET 9" } } << "unfold";
    QTest::newRow("click pulse under way when the next row comes")
        << QList<QStringList> { { "CHECK", "BET 2.5" }, { "FOLD", "CALL", "RAISE 9" } } << "pulse";
    // "CALL" stands in column 1, and that is where the stack of the following row appears, right
    // behind "CHECK".
    QTest::newRow("pointer resting where the next row's stack comes")
        << QList<QStringList> { { "CHECK", "CALL" }, bets } << "pointer";
}

void TestTableNavigationView::buttons_handed_out_again()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, before_last);
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    const auto present = [](TableNavigationView& view, const QStringList& keys, int step) {
        std::vector<std::string> actions;
        OrderedMap<double> frequencies;
        // The sum of all (i + 1 + step), so the shares add up to 1. Three keys at step 0 give 1/6,
        // 2/6 and 3/6; at step 1 the total is 6 + 3 = 9 and they become 2/9, 3/9 and 4/9. Equal
        // titles thus get new shares at each step. An empty row gives 0, but then the loop never
        // divides by it.
        const double total = keys.size() * (keys.size() + 1) / 2.0 + keys.size() * step;
        for (int i = 0; i < keys.size(); ++i) {
            actions.push_back(keys[i].toStdString());
            frequencies.insert_or_assign(keys[i].toStdString(), (i + 1 + step) / total);
        }
        view.populate_betting_buttons_container(actions, frequencies);
        view.update_scene();
    };
    Panel walked(&model, &controller, TableType::POSTFLOP_T);
    QPointF pointer;
    for (int step = 0; step < rows.size(); ++step) {
        // The disturbance comes after the second to last row is on show and right before the last
        // one, so it is still in progress when the buttons are replaced.
        if (step == rows.size() - 1) {
            const QList<BettingButton*> shown = walked.view->betting_buttons()->buttons();
            // The branches below take the first or second button and need a filled row.
            QVERIFY(before_last == "nothing" || !shown.isEmpty());
            if (before_last == "unfold") {
                walked.view->betting_buttons()->show_betting_buttons();
                QVERIFY(walked.view->betting_buttons()->betting_buttons().back()->is_unfolded());
            } else if (before_last == "pulse") {
                click_item(shown.front());
                QVERIFY(shown.front()->is_pulsing());
            } else if (before_last == "pointer") {
                pointer = shown.at(1)->sceneBoundingRect().center();
                move_pointer(*walked.view, pointer);
                // A plain action does not unfold under the pointer, so whatever unfolds later
                // belongs to the new row.
                QVERIFY(!shown.at(1)->is_unfolded());
            }
        }
        present(*walked.view, rows[step], step);
    }
    Panel fresh(&model, &controller, TableType::POSTFLOP_T);
    // Uses the step number the last row had on the walked panel; with another number the shares,
    // and so the bars, would differ.
    present(*fresh.view, rows.back(), int(rows.size()) - 1);
    if (before_last == "pointer") {
        // The scene must take the pointer for new over the new row's stack: it unfolds on the next move.
        move_pointer(*fresh.view, pointer);
        // Both panels get the same move by one unit, so their hover states are equal when they are
        // compared.
        for (Panel* p : { &walked, &fresh })
            move_pointer(*p->view, pointer + QPointF(1, 0));
        QVERIFY(fresh.view->betting_buttons()->betting_buttons().back()->is_unfolded());
    }
    // Waits for both panels, as unfolding bets travel to their places; a button caught on its way
    // would differ in position without being wrong.
    QTRY_VERIFY(buttons_at_rest(*walked.view) && buttons_at_rest(*fresh.view));
    QCOMPARE(row_state(*walked.view), row_state(*fresh.view));

    // Drawn alike, pixel for pixel.
    QCoreApplication::processEvents();
    const QRect area = row_area(*fresh.view);
    QVERIFY(!area.isEmpty() || rows.back().isEmpty());
    // The area comes from the fresh panel and serves for both. The states were found equal just
    // before, so the walked row lies in the same place.
    QCOMPARE(walked.view->grab(area).toImage(), fresh.view->grab(area).toImage());
}

void TestTableNavigationView::preflop_fold_button_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("fold_enabled");
    // The small blind has a fold button here, but it cannot be selected.
    QTest::newRow("heads-up small blind") << "Heads-Up" << false;
    QTest::newRow("full game tree") << "Full Game Tree" << true;
}

void TestTableNavigationView::preflop_fold_button()
{
    QFETCH(QString, situation);
    QFETCH(bool, fold_enabled);
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    Panel p(&model, &controller, TableType::PREFLOP_T);
    // The page's part: read the file the controller names and hand it over.
    QObject::connect(&controller, &PreflopPokerTableController::present_strategy_signal, p.view.get(),
        [&](const QString& path) {
            // A file that does not parse presents nothing, and the test then fails at the missing
            // FOLD button below.
            const PreflopFileResult file = convert_file_to_matrix_input(path.toStdString());
            if (file.ok())
                p.view->present_preflop_situation(HandDict(to_matrix_hand_dict(file.matrix->hand_dict)),
                    HandTypeDict(file.matrix->hand_type_dict), std::nullopt, {});
        });
    // The connection above has to exist by now: choosing the stack makes the controller name the
    // file.
    QVERIFY(choose(p.section("situation"), situation));
    QVERIFY(choose(p.section("eff_stack_size"), "20"));
    BettingButton* fold = button_titled(p.view.get(), "FOLD");
    QVERIFY2(fold, qPrintable(button_titles(*p.view).join(',')));
    QCOMPARE(fold->is_selectable(), fold_enabled);
    QCOMPARE(timeline_titles(*p.view).size(), 1);

    // Another action goes one step down the tree: new buttons and a second timeline entry.
    BettingButton* other = nullptr;
    // Ends with the last first-layer button other than FOLD. Bets folded behind another one are
    // left out, since a click could not reach them.
    for (BettingButton* button : p.view->betting_buttons()->buttons())
        if (button->text() != "FOLD" && button->layer() == 0)
            other = button;
    QVERIFY(other);
    // Copied before the click, because the next row replaces the buttons and the pointer may then
    // stand for another action.
    const QString chosen = other->text();
    QSignalSpy presented(&controller, &PreflopPokerTableController::present_strategy_signal);
    click_item(other);
    // wait() sees only signals sent after it was called, so the presentation has to come through
    // the event loop and not from within the click itself.
    QVERIFY(presented.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(model.active_game_state_index(), std::optional<int>(1));
    // Fixes the number of entries and the title of the second; the first one may have whatever
    // title the root was given.
    QCOMPARE(timeline_titles(*p.view), (QStringList { timeline_titles(*p.view).front(), chosen }));
}

void TestTableNavigationView::preflop_option_no_one_takes()
{
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    Panel p(&model, &controller, TableType::PREFLOP_T);
    CombinationActions table;
    OrderedMap<double> first;
    first.insert_or_assign("FOLD", 1.0);
    first.insert_or_assign("CALL", 0.0);
    // A share of 0.0005 is 0.05 percent. The bar is expected to show 0 for it, yet the option
    // keeps its button, as does "CALL" with no share at all.
    first.insert_or_assign("BET 20", 0.0005);
    // Both hands have the same mix, so the overall strategy equals it however the hands are
    // weighted.
    table.insert_or_assign("AsAh", first);
    table.insert_or_assign("KsKh", first);
    p.view->present_preflop_situation(HandDict(table), std::nullopt, std::nullopt, {});
    QCOMPARE(button_titles(*p.view), (QStringList { "FOLD", "CALL", "BET 20" }));
    QCOMPARE(button_titled(p.view.get(), "FOLD")->detail_view()->percentage(), 100.0);
    QCOMPARE(button_titled(p.view.get(), "CALL")->detail_view()->percentage(), 0.0);
    QCOMPARE(button_titled(p.view.get(), "BET 20")->detail_view()->percentage(), 0.0);

    // A file that could not be read keeps what is shown.
    p.view->present_preflop_situation(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("missing"));
    QCOMPARE(button_titles(*p.view), (QStringList { "FOLD", "CALL", "BET 20" }));
}

void TestTableNavigationView::postflop_nodes_through_the_server()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    // Attached before anything is chosen, so the count runs from the first load: 1 for the root,
    // then 2 and 3 for the checks.
    QSignalSpy changed(&controller, &PostflopPokerTableController::table_information_changed_signal);
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    QVERIFY(button_titles(*p.view).isEmpty());
    QVERIFY(ask_for_flop(p));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, LOAD_WAIT_MS);
    // Lets handlers queued on the signal run, so the panel has taken the new node before it is
    // read.
    QCoreApplication::processEvents();
    const CardSelectorContainer* selector = p.view->chooser()->card_selector();

    // The buttons are the range-weighted overall strategy in action order.
    const MatrixTable strategy = controller.get_current_strategy();
    // The expected titles are worked out from the controller's current strategy and not written
    // down, so the test does not depend on what the solver returns for this flop.
    const auto ordered = get_ordered_action_frequency_dict(
        get_overall_strategy_for_actions(*strategy.hand_dict_as<CombinationActions>(), &*strategy.range));
    QStringList expected;
    for (const auto& entry : ordered)
        expected << QString::fromStdString(get_localized_string_for_betting_action(entry.first));
    // Two empty lists would compare equal; this makes sure there is something to compare.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(button_titles(*p.view), expected);
    QCOMPARE(timeline_titles(*p.view).size(), 1);
    QVERIFY(!selector->isVisible());

    // Clicking CHECK twice reaches the turn's dealt-card node: no buttons, one more timeline step.
    for (int step = 0; step < 2; ++step) {
        // Looked up again on each pass, since every node brings its own row of buttons.
        BettingButton* check = button_titled(p.view.get(), "CHECK");
        QVERIFY2(check, qPrintable(button_titles(*p.view).join(',')));
        click_item(check);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2 + step, LOAD_WAIT_MS);
        QCoreApplication::processEvents();
    }
    QVERIFY(button_titles(*p.view).isEmpty());
    // The root and the two checks make three entries.
    QCOMPARE(timeline_titles(*p.view).size(), 3);
    QCOMPARE(p.view->get_previous_action_entries().back()->state(), CircleState::ACTIVE);
    QVERIFY(selector->isVisible());

    // A click on the first timeline entry returns to the flop's first decision.
    click_item(p.view->get_previous_action_entries().front());
    // Going back needs no answer from the server, as the step is still in the history; running the
    // pending events is enough.
    QCoreApplication::processEvents();
    QCOMPARE(model.active_game_state_index(), std::optional<int>(0));
    QCOMPARE(button_titles(*p.view), expected);
    QCOMPARE(p.view->get_previous_action_entries().front()->state(), CircleState::ACTIVE);
    // The later steps stay on the timeline as future ones, so stepping back does not cut the line
    // off.
    QCOMPARE(p.view->get_previous_action_entries().back()->state(), CircleState::FUTURE);
}

// The macro and the included moc code need the class declaration above; member functions of the
// class may still be defined after them.
QTEST_MAIN(TestTableNavigationView)
#include "tst_table_navigation_view.moc"

// After every step the screen shows what the panel draws afresh: each item that changed asked for its
// own repaint, and nothing of the node before is left standing.
void TestTableNavigationView::screen_follows_each_step_data()
{
    // A step is the title of the button to click, as shown on it; "back" stands for a click on the
    // first timeline entry.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("check") << QStringList { "CHECK" };
    QTest::newRow("bet") << QStringList { "BET 1.3" };
    QTest::newRow("all-in") << QStringList { "ALL-IN" };
    // A called bet ends the flop betting just as two checks do, so this row also finishes at the
    // dealt-card node, where there are no buttons.
    QTest::newRow("bet and call to the turn") << QStringList { "BET 1.3", "CALL" };
    QTest::newRow("check, check to the dealt card") << QStringList { "CHECK", "CHECK" };
    QTest::newRow("bet, back to the root") << QStringList { "BET 1.3", "back" };
    // Returns to the root and then takes another branch, so the line left behind has to vanish
    // from the timeline and the table too.
    QTest::newRow("all-in, back, check") << QStringList { "ALL-IN", "back", "CHECK" };
}

void TestTableNavigationView::screen_follows_each_step()
{
    QFETCH(QStringList, steps);
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    // Counts each table change once the panel has taken it: queued after the panel's own handler.
    int taken = 0;
    // Receiver of the queued calls below. It is declared after the counter and so destroyed before
    // it; calls still pending are then dropped and cannot touch a counter that is gone.
    QObject after_panel;
    connect(
        &controller, &PostflopPokerTableController::table_information_changed_signal, &after_panel,
        [&taken] { ++taken; }, Qt::QueuedConnection);
    QVERIFY(ask_for_flop(p));
    QTRY_VERIFY_WITH_TIMEOUT(!button_titles(*p.view).isEmpty(), LOAD_WAIT_MS);
    for (const QString& step : steps) {
        // Noted before the click, so the wait further down ends with the change this step causes
        // and not with an earlier one.
        const int before = taken;
        if (step == "back") {
            click_item(p.view->get_previous_action_entries().front());
        } else {
            BettingButton* button = button_titled(p.view.get(), step);
            QVERIFY2(button, qPrintable(button_titles(*p.view).join(',')));
            click_item(button);
        }
        QTRY_VERIFY_WITH_TIMEOUT(taken > before, LOAD_WAIT_MS);
        // The animations a step starts run for their stated times, at most one after another; a loaded
        // machine's timer may run a second late.
        const int animations = CLICK_PULSE_DURATION + MOVE_DURATION + FADE_OUT_DURATION + FADE_IN_DURATION;
        // Pictures can be compared only when nothing moves; two drawings made during an animation
        // would show different moments. The step's title goes into the failure message, as a row
        // can hold several steps.
        QTRY_VERIFY2_WITH_TIMEOUT(!animating(*p.view->scene()), qPrintable(step), animations + 1000);
        // A kept face laid on and the same face drawn afresh may round an edge pixel a level apart;
        // anything left of the node before differs far more.
        const auto settled = [&] {
            // A drawing of the view notes where each item stands: one made before the scene has sent out
            // its queued updates would hide an item's old place from them, and that place stays stale.
            QCoreApplication::sendPostedEvents();
            // The screen is read before grab() draws the view again, so the fresh drawing has no
            // part in the picture it is compared with.
            const QImage shown = on_screen(*p.view);
            const QImage fresh = p.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return tv::test::picture_difference(shown, fresh).within_cpu_noise();
        };
        // The last frame's repaints are posted when the animations end: a few passes of the event loop,
        // with headroom for a loaded machine; a repaint that comes later fails.
        QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(step), 500);
    }
}
