#include "viewer_server_env.h"
#include "navigation_test_support.h"

#include "foundation/constants.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/view/betting_button.h"
#include "viewer/view/betting_button_container.h"
#include "viewer/view/button_detail_view.h"
#include "viewer/view/card.h"
#include "widgets/custom_button.h"
#include "viewer/view/card_selector_container.h"
#include "viewer/view/drop_down_section.h"
#include "viewer/view/navigation_cell.h"
#include "viewer/view/preflop_tab.h"
#include "viewer/view/previous_actions_container.h"
#include "viewer/view/table_container.h"
#include "viewer/view/table_navigation_container.h"
#include "viewer/view/table_navigation_view.h"
#include "viewer/view/timeline_entry.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

const std::string MONKER = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
constexpr int LOAD_WAIT_MS = 60000;

BettingButton* button_titled(TableNavigationView& view, const QString& title)
{
    for (BettingButton* button : view.betting_buttons()->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// A pointer move without buttons, as mouse tracking delivers it.
void move_pointer(QGraphicsView& view, QPointF scene_point)
{
    const QPoint at = view.mapFromScene(scene_point);
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
}

QStringList button_titles(TableNavigationView& view)
{
    QStringList out;
    for (BettingButton* button : view.betting_buttons()->buttons())
        out << button->text();
    return out;
}

QStringList timeline_titles(TableNavigationView& view)
{
    QStringList out;
    for (TimelineEntry* entry : view.get_previous_action_entries())
        out << (entry->card() ? entry->property("text").toString() : entry->text());
    return out;
}

// A shown panel of a page's size.
struct Panel {
    std::unique_ptr<TableNavigationView> view;

    Panel(QObject* model, QObject* controller, TableType type)
        : view(std::make_unique<TableNavigationView>(nullptr, model, controller, type))
    {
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

} // namespace

class TestTableNavigationView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void layout_top_to_bottom();
    void buttons_from_a_strategy_data();
    void buttons_from_a_strategy();
    void pointer_leaving_the_bets_folds_them();
    void preflop_fold_button_data();
    void preflop_fold_button();
    void preflop_option_no_one_takes();
    void postflop_nodes_through_the_server();

private:
    ViewerServerEnv m_env;
};

void TestTableNavigationView::initTestCase()
{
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
    QSignalSpy laid_out(p.view.get(), &TableNavigationView::scene_updated_signal);
    p.view->resize(700, 1000);
    QVERIFY(laid_out.count() >= 1);
    const qreal h = p.view->scene()->sceneRect().height();
    QCOMPARE(h, 1000.0);
    const qreal off = h * 0.005;
    const QRectF chooser = p.view->chooser()->sceneBoundingRect();
    const QRectF table = p.view->table()->sceneBoundingRect();
    const QRectF buttons = p.view->betting_buttons()->sceneBoundingRect();
    const QRectF timeline = p.view->timeline()->sceneBoundingRect();
    QCOMPARE(chooser.topLeft(), QPointF(off, off));
    QCOMPARE(timeline.bottom(), h - off);
    QCOMPARE(buttons.bottom(), timeline.top() - h / 20 - off);
    QVERIFY(table.top() > chooser.bottom() && table.bottom() < buttons.top());
    QVERIFY(qAbs((table.top() - chooser.bottom()) - (buttons.top() - table.bottom())) < 1);
    // What is drawn: the table's felt lies between the chooser and the buttons.
    const QImage image = p.view->grab().toImage();
    QVERIFY(image.pixelColor(table.center().toPoint()) != image.pixelColor(QPoint(int(off / 2), int(h / 2))));
}

void TestTableNavigationView::buttons_from_a_strategy_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<QStringList>("first_layer");
    QTest::addColumn<QList<double>>("percentages");
    QTest::addColumn<QStringList>("stacked");
    QTest::newRow("check and two bets") << QStringList { "CHECK", "BET 2.5", "BET 7.5" }
                                        << QList<double> { 0.6, 0.3, 0.1 } << QStringList { "CHECK", "BET 2.5" }
                                        << QList<double> { 60.0, 40.0 } << QStringList { "BET 2.5", "BET 7.5" };
    QTest::newRow("fold call raise all-in, half up")
        << QStringList { "FOLD", "CALL", "RAISE 9", "ALLIN" } << QList<double> { 0.12345, 0.5, 0.27655, 0.1 }
        << QStringList { "FOLD", "CALL", "RAISE 9", "ALL-IN" } << QList<double> { 12.35, 50.0, 27.66, 10.0 }
        << QStringList { "RAISE 9" };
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
        actions.push_back(keys[i].toStdString());
        if (i < shares.size())
            frequencies.insert_or_assign(keys[i].toStdString(), shares[i]);
    }
    p.view->populate_betting_buttons_container(actions, frequencies);
    BettingButtonContainer* row = p.view->betting_buttons();
    QCOMPARE(row->get_num_first_layer_buttons(), first_layer.size());
    for (int column = 0; column < first_layer.size(); ++column) {
        BettingButton* button = button_titled(*p.view, first_layer[column]);
        QVERIFY2(button, qPrintable(first_layer[column]));
        QCOMPARE(button->column(), column);
        QCOMPARE(button->layer(), 0);
        QCOMPARE(button->detail_view()->percentage(), percentages[column]);
    }
    QStringList seen;
    for (BettingButton* bet : row->betting_buttons()) {
        seen << bet->text();
        QCOMPARE(bet->is_focusable(), bet->layer() == 0);
        QCOMPARE(bet->detail_view()->isVisible(), bet->layer() == 0);
    }
    QCOMPARE(seen, stacked);
    // The folded bets lie behind the first one.
    for (int i = 1; i < row->betting_buttons().size(); ++i)
        QVERIFY(row->betting_buttons()[i]->zValue() < row->betting_buttons()[0]->zValue());

    // Drawn: the row shows the first button's colour.
    QCoreApplication::processEvents();
    BettingButton* first = button_titled(*p.view, first_layer.front());
    const QImage image = p.view->grab().toImage();
    const QRect area = p.view->mapFromScene(first->sceneBoundingRect()).boundingRect();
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
    p.view->update_scene();
    BettingButtonContainer* row = p.view->betting_buttons();
    row->show_betting_buttons();
    const QRectF stack = row->mapRectToScene(row->betting_buttons_max_bounding_rect());
    QVERIFY(!stack.isEmpty());
    move_pointer(*p.view, stack.center());
    QVERIFY(row->betting_buttons().back()->is_unfolded());
    move_pointer(*p.view, QPointF(stack.center().x(), 5));
    for (BettingButton* bet : row->betting_buttons())
        QVERIFY(!bet->is_unfolded());
}

void TestTableNavigationView::preflop_fold_button_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("fold_enabled");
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
            const PreflopFileResult file = convert_file_to_matrix_input(path.toStdString());
            if (file.ok())
                p.view->present_preflop_situation(HandDict(to_matrix_hand_dict(file.matrix->hand_dict)),
                    HandTypeDict(file.matrix->hand_type_dict), std::nullopt, {});
        });
    QVERIFY(choose(p.section("situation"), situation));
    QVERIFY(choose(p.section("eff_stack_size"), "20"));
    BettingButton* fold = button_titled(*p.view, "FOLD");
    QVERIFY2(fold, qPrintable(button_titles(*p.view).join(',')));
    QCOMPARE(fold->is_selectable(), fold_enabled);
    QCOMPARE(timeline_titles(*p.view).size(), 1);

    // Another action goes one step down the tree: new buttons and a second timeline entry.
    BettingButton* other = nullptr;
    for (BettingButton* button : p.view->betting_buttons()->buttons())
        if (button->text() != "FOLD" && button->layer() == 0)
            other = button;
    QVERIFY(other);
    const QString chosen = other->text();
    QSignalSpy presented(&controller, &PreflopPokerTableController::present_strategy_signal);
    click_item(other);
    QVERIFY(presented.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(model.active_game_state_index(), std::optional<int>(1));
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
    first.insert_or_assign("BET 20", 0.0005);
    table.insert_or_assign("AsAh", first);
    table.insert_or_assign("KsKh", first);
    p.view->present_preflop_situation(HandDict(table), std::nullopt, std::nullopt, {});
    QCOMPARE(button_titles(*p.view), (QStringList { "FOLD", "CALL", "BET 20" }));
    QCOMPARE(button_titled(*p.view, "FOLD")->detail_view()->percentage(), 100.0);
    QCOMPARE(button_titled(*p.view, "CALL")->detail_view()->percentage(), 0.0);
    QCOMPARE(button_titled(*p.view, "BET 20")->detail_view()->percentage(), 0.0);

    // A file that could not be read keeps what is shown.
    p.view->present_preflop_situation(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("missing"));
    QCOMPARE(button_titles(*p.view), (QStringList { "FOLD", "CALL", "BET 20" }));
}

void TestTableNavigationView::postflop_nodes_through_the_server()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    QSignalSpy changed(&controller, &PostflopPokerTableController::table_information_changed_signal);
    Panel p(&model, &controller, TableType::POSTFLOP_T);
    QVERIFY(button_titles(*p.view).isEmpty());
    QVERIFY(choose(p.section("situation"), "Heads-Up"));
    QVERIFY(choose(p.section("eff_stack_size"), "20"));
    QVERIFY(choose(p.section("action_hist"), "Raised 2bb"));
    CardSelectorContainer* selector = p.view->chooser()->card_selector();
    for (const char* card : { "Qh", "Td", "2c" })
        click_item(selector->grid_card(card));
    click_item(selector->accept_button());
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, LOAD_WAIT_MS);
    QCoreApplication::processEvents();

    // The buttons are the range-weighted overall strategy in action order.
    const MatrixTable strategy = controller.get_current_strategy();
    const auto ordered = get_ordered_action_frequency_dict(get_overall_strategy_for_actions(
        *strategy.hand_dict_as<CombinationActions>(), &*strategy.range));
    QStringList expected;
    for (const auto& entry : ordered)
        expected << QString::fromStdString(get_localized_string_for_betting_action(entry.first));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(button_titles(*p.view), expected);
    QCOMPARE(timeline_titles(*p.view).size(), 1);
    QVERIFY(!selector->isVisible());

    // Clicking CHECK twice reaches the turn's dealt-card node: no buttons, one more timeline step.
    for (int step = 0; step < 2; ++step) {
        BettingButton* check = button_titled(*p.view, "CHECK");
        QVERIFY2(check, qPrintable(button_titles(*p.view).join(',')));
        click_item(check);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2 + step, LOAD_WAIT_MS);
        QCoreApplication::processEvents();
    }
    QVERIFY(button_titles(*p.view).isEmpty());
    QCOMPARE(timeline_titles(*p.view).size(), 3);
    QCOMPARE(p.view->get_previous_action_entries().back()->state(), CircleState::ACTIVE);
    QVERIFY(selector->isVisible());

    // A click on the first timeline entry returns to the flop's first decision.
    click_item(p.view->get_previous_action_entries().front());
    QCoreApplication::processEvents();
    QCOMPARE(model.active_game_state_index(), std::optional<int>(0));
    QCOMPARE(button_titles(*p.view), expected);
    QCOMPARE(p.view->get_previous_action_entries().front()->state(), CircleState::ACTIVE);
    QCOMPARE(p.view->get_previous_action_entries().back()->state(), CircleState::FUTURE);
}

QTEST_MAIN(TestTableNavigationView)
#include "tst_table_navigation_view.moc"
