/*
 * Exercises the navigation chooser: its situation, stack size and action sections and the card
 * selector that takes the board. A test builds a model, a controller on it and a ChooserScene on
 * both, makes choices through the sections or the controller, and compares the chooser's selection
 * with what the model and the selector hold. Model and controller are declared before the scene,
 * so they outlive the chooser that was given pointers to them. The postflop controllers share one
 * solver from m_env, which has to be started first. The global MONKER_SOLUTIONS_DICT is shared as
 * well: two tests rewrite it, and it is put back after every test.
 */
#include "navigation_test_support.h"
#include "support/queue_drain.h"
#include "view_test_support.h"
#include "viewer_server_env.h"

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "widgets/custom_button.h"

#include <QFile>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

const std::string MONKER = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
// Upper bound for one answer of the server. The QTRY macros go on as soon as their condition
// holds, so the full minute is spent in a failing run alone.
constexpr int LOAD_WAIT_MS = 60000;

// Keeps the section's own entry order, so a comparison with an expected list checks the order as
// well as the titles.
QStringList titles(const DropDownSection* section)
{
    QStringList out;
    for (const NavigationCell* cell : section->get_entries())
        out << cell->title();
    return out;
}

// A chooser over a dark scene in a shown view, so that the white selector stands out when grabbed.
struct ChooserScene {
    // The scene is declared before the view and is therefore destroyed after it; the view never
    // refers to a scene that is gone.
    QGraphicsScene scene;
    QGraphicsView view;
    // Belongs to the scene from addItem() on and is deleted with it, so nothing here frees it.
    TableNavigationContainer* chooser = nullptr;

    // Model and controller come as plain QObject pointers so that one constructor serves both
    // pages. The caller has to pass a pair that matches the flag: the preflop pair with false, the
    // postflop pair with true.
    ChooserScene(QObject* model, QObject* controller, bool postflop)
    {
        const QRectF rect(0, 0, 600, 750);
        scene.setSceneRect(rect);
        scene.setBackgroundBrush(Qt::black);
        chooser = new TableNavigationContainer(rect, 1.0 / 15, model, controller);
        scene.addItem(chooser);
        chooser->set_scene_margin_factor(0.005);
        chooser->update_geometry(rect);
        if (postflop)
            chooser->setup_for_postflop();
        else
            chooser->setup_for_preflop();
        view.setScene(&scene);
        // Ten pixels more than the 600 by 750 scene in both directions leaves room for the view's
        // frame. With the scroll bars off and no scaling, a scene unit is one view pixel and the
        // whole scene stays in sight.
        view.setFixedSize(610, 760);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // The roles used here are "situation", "eff_stack_size" and "action_hist". The result is null
    // for a section the page does not have, as situation_entries() checks for "action_hist" on the
    // preflop page.
    DropDownSection* section(const char* role) const { return chooser->section(QString::fromLatin1(role)); }

    // Clicks an entry once its list has faded in, as the user would.
    bool choose(const char* role, const QString& title) { return test::choose(section(role), title); }

    void open(const char* role) { click_item(section(role)->arrow_button()); }

    // Clicks in the order given, which is also the order the tests expect on the board. The
    // selector has to be open. A name is the rank followed by the suit, such as "Ah".
    void pick_cards(const QStringList& cards)
    {
        for (const QString& card : cards)
            click_item(chooser->card_selector()->grid_card(card));
    }

    // White pixels in the band below the bar, where only the open card selector draws.
    int selector_pixels()
    {
        const QImage image = view.grab().toImage();
        // The band reaches from two to five chooser heights down and stays 10 units off the left
        // and right scene edges. It is mapped to view coordinates because the grabbed image is
        // measured in them.
        const QPoint top = view.mapFromScene(QPointF(10, chooser->height() * 2));
        const QPoint bottom = view.mapFromScene(QPointF(590, chooser->height() * 5));
        return count_color(image, QRect(top, bottom), COLOR_WHITE, 6);
    }
};

} // namespace

// Qt Test finds the private slots by name: initTestCase() and cleanupTestCase() frame the whole
// run, cleanup() follows every test function and data row, and a slot ending in _data supplies the
// rows for the test of the same name.
class TestTableNavigationContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void situation_entries_data();
    void situation_entries();
    void preflop_situation_then_stack();
    void action_order_data();
    void action_order();
    void invalid_catalogue_key();
    void another_situation_empties_the_choice();
    void cancel_keeps_the_choice();
    void hand_over_data();
    void hand_over();
    void flop_then_turn_through_the_server();
    void failed_choice_keeps_the_table_data();
    void failed_choice_keeps_the_table();
    void accept_with_an_incomplete_spot();

private:
    // Owns the solver and the worker for the whole run. The controllers get a raw pointer to the
    // solver, so each of them has to be gone before stop(); being locals of the tests, they are.
    ViewerServerEnv m_env;
    // The catalogue as it was after the start, from which cleanup() restores the global.
    PostflopSituationCatalogue m_postflop_catalogue;
};

void TestTableNavigationContainer::initTestCase()
{
    // An empty text means the start worked. Otherwise QVERIFY2 leaves the function with the text
    // as its message, and the catalogue is not copied.
    const std::string failure = m_env.start();
    QVERIFY2(failure.empty(), failure.c_str());
    m_postflop_catalogue = MONKER_SOLUTIONS_DICT;
}

void TestTableNavigationContainer::cleanupTestCase()
{
    m_env.stop();
}

void TestTableNavigationContainer::cleanup()
{
    // Runs after a failed row too, so a catalogue cleared by action_order() or
    // invalid_catalogue_key() cannot reach the next row or test.
    MONKER_SOLUTIONS_DICT = m_postflop_catalogue;
}

void TestTableNavigationContainer::situation_entries_data()
{
    QTest::addColumn<bool>("postflop");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("preflop page lists the full game tree")
        << false << QStringList { "Heads-Up", "Blind vs Blind", "BTN vs BB", "BTN vs SB", "Full Game Tree" };
    QTest::newRow("postflop page leaves it out")
        << true << QStringList { "Heads-Up", "Blind vs Blind", "BTN vs BB", "BTN vs SB" };
}

void TestTableNavigationContainer::situation_entries()
{
    QFETCH(bool, postflop);
    QFETCH(QStringList, expected);
    PreflopPokerTableModel preflop_model;
    PreflopPokerTableController preflop_controller(&preflop_model);
    PostflopPokerTableModel postflop_model;
    PostflopPokerTableController postflop_controller(&postflop_model, m_env.setup.solver.get());
    // The two model types do not convert to each other, so one branch of each conditional is cast
    // to QObject* to give the expression a common type.
    ChooserScene s(postflop ? static_cast<QObject*>(&postflop_model) : &preflop_model,
        postflop ? static_cast<QObject*>(&postflop_controller) : &preflop_controller, postflop);
    QCOMPARE(titles(s.section("situation")), expected);
    // The action section belongs to the postflop page alone, so the lookup must be null in the
    // preflop row and non-null in the other.
    QCOMPARE(s.section("action_hist") != nullptr, postflop);
    // The situation list is open at once and the selector is not drawn.
    QVERIFY(QTest::qWaitFor([&] { return s.section("situation")->get_entries().back()->opacity() > 0.99; }));
    QVERIFY(s.section("situation")->get_entries().front()->isVisible());
    QCOMPARE(s.chooser->card_selector()->isVisible(), false);
}

void TestTableNavigationContainer::preflop_situation_then_stack()
{
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    // Attached before the scene is built, so a presentation sent while the chooser sets itself up
    // would be counted too.
    QSignalSpy presented(&controller, &PreflopPokerTableController::present_strategy_signal);
    ChooserScene s(&model, &controller, false);

    QVERIFY(s.choose("situation", "Heads-Up"));
    QCOMPARE(model.situation(), Situation::HU);
    // Zero is what the model reports while a situation is chosen but no stack yet.
    QCOMPARE(model.effective_stack_size(), 0);
    QCOMPARE(s.section("situation")->selection_text(), QString("Heads-Up"));
    QCOMPARE(s.section("eff_stack_size")->selection_text(), QString());
    // Choosing the situation fills this list. The extra parentheses keep the commas between the
    // braces from splitting the macro's arguments.
    QCOMPARE(titles(s.section("eff_stack_size")), (QStringList { "10", "15", "20", "25" }));
    // Before a stack is chosen there is no spot: nothing is presented, no missing file is looked for.
    QVERIFY(presented.isEmpty());
    QVERIFY(model.historical_game_states().empty());

    QVERIFY(s.choose("eff_stack_size", "20"));
    QCOMPARE(model.effective_stack_size(), 20);
    QCOMPARE(s.section("eff_stack_size")->selection_text(), QString("20 bb"));
    // Takes the latest presentation, so the test does not fix how many of them one stack choice
    // may cause.
    const QString opening = presented.last().at(0).toString();
    QVERIFY2(QFile::exists(opening), qPrintable(opening));
    // The named file must parse as well as exist: a path built from the wrong situation or stack
    // could still lead to some file.
    QVERIFY(convert_file_to_matrix_input(opening.toStdString()).ok());
}

void TestTableNavigationContainer::action_order_data()
{
    QTest::addColumn<QStringList>("catalogue");
    QTest::addColumn<QStringList>("expected");
    // Titles are grouped by kind in the order Open, 3bet, Limp, Iso, whatever the catalogue's
    // order. A title is made from the key: "Open-2x" reads "Raised 2bb", "3bet-8x" reads "3bet
    // 8bb", and "Limp" has no size to add.
    QTest::newRow("kinds in order") << QStringList { "Limp", "Iso-4x", "Open-2x", "3bet-8x" }
                                    << QStringList { "Raised 2bb", "3bet 8bb", "Limp", "Iso 4bb" };
    // Within one kind the sort is by position and not by size: 2.5 stays ahead of 2 because the
    // catalogue lists it first.
    QTest::newRow("one kind keeps catalogue order") << QStringList { "Open-2.5x", "Iso-3x",
        "Open-2x" } << QStringList { "Raised 2.5bb", "Raised 2bb", "Iso 3bb" };
    // "Shove" is none of the four ordered kinds, so it moves behind "Limp" although it comes first
    // in the catalogue. It still gets a title of the usual form, "Shove 10bb".
    QTest::newRow("unknown kind goes last")
        << QStringList { "Shove-10x", "Limp" } << QStringList { "Limp", "Shove 10bb" };
}

void TestTableNavigationContainer::action_order()
{
    QFETCH(QStringList, catalogue);
    QFETCH(QStringList, expected);
    std::vector<std::string> actions;
    for (const QString& key : catalogue)
        actions.push_back(key.toStdString());
    // The replacement has to be in place before the scene is built, so that the chooser works from
    // this catalogue from the start.
    MONKER_SOLUTIONS_DICT.clear();
    // The nesting is situation key, stack key, list of action keys. The chained call goes to the
    // inner map just stored under "HU" and adds the stack "20" to it.
    MONKER_SOLUTIONS_DICT.insert_or_assign("HU", OrderedMap<std::vector<std::string>> {})
        .insert_or_assign("20", actions);

    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    QVERIFY(s.choose("situation", "Heads-Up"));
    QVERIFY(s.choose("eff_stack_size", "20"));
    QCOMPARE(s.section("eff_stack_size")->selection_text(), QString("20 bb"));
    QCOMPARE(s.chooser->selected_stack(), std::optional<int>(20));
    QCOMPARE(titles(s.section("action_hist")), expected);
    // The entry carries the catalogue key, which the load uses.
    QVERIFY(s.choose("action_hist", expected.front()));
    // Compares the key and not the title: in the first row the entry reads "Raised 2bb" while the
    // selected action must be "Open-2x". sorted_actions() gives the keys in the order of the
    // titles, so both fronts mean the same entry.
    QCOMPARE(s.chooser->selected_action(), TableNavigationContainer::sorted_actions(catalogue).front());
    QCOMPARE(s.section("action_hist")->selection_text(), expected.front());
}

void TestTableNavigationContainer::invalid_catalogue_key()
{
    MONKER_SOLUTIONS_DICT.clear();
    // A situation without stacks is enough here, since its entry comes from the key alone.
    MONKER_SOLUTIONS_DICT.insert_or_assign("HU", {});
    MONKER_SOLUTIONS_DICT.insert_or_assign("4H", {});
    MONKER_SOLUTIONS_DICT.insert_or_assign("BTNvsBB", {});
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    QCOMPARE(s.chooser->build_error(), QString("[TableNavigationContainer] Given situation key is invalid."));
    // "BTNvsBB" is a good key but comes after the bad "4H", and it is missing from the list:
    // building stops at the first invalid key and keeps the entries made before it.
    QCOMPARE(titles(s.section("situation")), QStringList { "Heads-Up" });
}

void TestTableNavigationContainer::another_situation_empties_the_choice()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    // The count with the selector closed is the reference for both later checks: well above it
    // while the selector is open, and exactly equal to it once the selector is gone.
    const int closed = s.selector_pixels();
    QVERIFY(s.choose("situation", "Heads-Up"));
    QVERIFY(s.choose("eff_stack_size", "20"));
    QVERIFY(s.choose("action_hist", "Raised 2bb"));
    QVERIFY(s.chooser->card_selector()->isVisible());
    // The margin of 10000 pixels is far more than stray light edges could add, so it takes the
    // selector's own face to pass.
    QVERIFY(s.selector_pixels() > closed + 10000);
    // Two of three cards leave a pick begun but not confirmed, while the next line gives the model
    // a full flop. The change of situation has to clear both, and they are kept in different
    // places.
    s.pick_cards({ "Ah", "Kd" });
    controller.change_board({ "Ah", "Kd", "5c" });

    // The open selector covers the bar: the entry is chosen as its click would choose it.
    QSignalSpy boards(&model, &PostflopPokerTableModel::board_changed);
    // Index 2 follows from the list order Heads-Up, Blind vs Blind, BTN vs BB. The title is
    // checked next, so a changed order fails there and not in a confusing way further down.
    NavigationCell* other = s.section("situation")->get_entries().at(2);
    QCOMPARE(other->title(), QString("BTN vs BB"));
    Q_EMIT other->selected_signal(other->title(), other->properties());
    QCOMPARE(s.section("situation")->selection_text(), QString("BTN vs BB"));
    QCOMPARE(s.section("eff_stack_size")->selection_text(), QString());
    QCOMPARE(s.section("action_hist")->selection_text(), QString());
    QVERIFY(s.section("action_hist")->get_entries().isEmpty());
    // An empty optional, and not a stack of 0, is the chooser's sign that nothing is chosen.
    QCOMPARE(s.chooser->selected_stack(), std::optional<int>());
    QCOMPARE(s.chooser->selected_action(), QString());
    // The spy was attached after change_board(), so what it holds comes from the change of
    // situation. The last board sent is the one that must be empty.
    QVERIFY(!boards.isEmpty());
    QCOMPARE(boards.last().at(0).toStringList(), QStringList());
    QVERIFY(model.game_state().board().empty());
    QVERIFY(!s.chooser->card_selector()->isVisible());
    QVERIFY(s.chooser->card_selector()->selected_cards().isEmpty());
    QCOMPARE(s.chooser->card_selector()->mode(), CardSelectorMode::FLOP);
    QCOMPARE(s.selector_pixels(), closed);
}

void TestTableNavigationContainer::cancel_keeps_the_choice()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    QSignalSpy cancelled(s.chooser, &TableNavigationContainer::selection_cancelled_signal);
    QVERIFY(s.choose("situation", "Heads-Up"));
    QVERIFY(s.choose("eff_stack_size", "15"));
    // Title and key differ again: "3bet 5bb" is clicked here, and "3bet-5x" is the action that
    // must still be selected after the cancel.
    QVERIFY(s.choose("action_hist", "3bet 5bb"));
    s.pick_cards({ "2c" });
    click_item(s.chooser->card_selector()->cancel_button());
    // Waits for the signal, since the click may take effect a little later through the event loop;
    // the checks below hold only after it.
    QTRY_COMPARE(cancelled.count(), 1);
    QVERIFY(!s.chooser->card_selector()->isVisible());
    QVERIFY(s.chooser->card_selector()->selected_cards().isEmpty());
    QCOMPARE(s.chooser->selected_situation(), Situation::HU);
    QCOMPARE(s.chooser->selected_stack(), std::optional<int>(15));
    QCOMPARE(s.chooser->selected_action(), QString("3bet-5x"));
    // Clicking the flop on the table opens the selector again.
    s.chooser->on_flop_clicked();
    QVERIFY(s.chooser->card_selector()->isVisible());
}

void TestTableNavigationContainer::hand_over_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<bool>("taken");
    // The hand-over passes catalogue keys such as "BTNvsBB", not the titles a user sees.
    QTest::newRow("known spot") << "BTNvsBB"
                                << "20" << true;
    QTest::newRow("unknown situation") << "XX"
                                       << "20" << false;
    // The situation is known and the stack is not. The whole hand-over is refused, so the valid
    // situation must not be taken on its own.
    QTest::newRow("stack not in catalogue") << "HU"
                                            << "99" << false;
}

void TestTableNavigationContainer::hand_over()
{
    QFETCH(QString, situation);
    QFETCH(QString, stack);
    QFETCH(bool, taken);
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    controller.switch_from_preflop_to_postflop(situation, stack, "Open-2x");
    // Gives signals that were queued by the hand-over their turn before the sections are read.
    QCoreApplication::processEvents();
    if (!taken) {
        // A section that was never chosen shows its caption. This differs from one emptied by a
        // new situation, which shows an empty text.
        QCOMPARE(s.section("situation")->selection_text(), QString("Situation"));
        QCOMPARE(s.section("eff_stack_size")->selection_text(), QString("Stack Size"));
        QCOMPARE(s.section("action_hist")->selection_text(), QString("Action"));
        QCOMPARE(s.chooser->selected_situation(), Situation::UNDEFINED);
        QVERIFY(!s.chooser->card_selector()->isVisible());
        return;
    }
    QCOMPARE(s.section("situation")->selection_text(), QString("BTN vs BB"));
    QCOMPARE(s.section("eff_stack_size")->selection_text(), QString("20 bb"));
    // A handed-over action is shown by its key; the same action chosen from the list would read
    // "Raised 2bb".
    QCOMPARE(s.section("action_hist")->selection_text(), QString("Open-2x"));
    QCOMPARE(s.chooser->selected_situation(), Situation::BTN_VS_BB);
    QCOMPARE(s.chooser->selected_stack(), std::optional<int>(20));
    // The lists behind the handed-over choice are filled too, so the user can go on from it as
    // after clicks.
    QVERIFY(!titles(s.section("eff_stack_size")).isEmpty());
    QVERIFY(!titles(s.section("action_hist")).isEmpty());
    QVERIFY(s.chooser->card_selector()->isVisible());
    QCOMPARE(s.chooser->card_selector()->mode(), CardSelectorMode::FLOP);
}

void TestTableNavigationContainer::flop_then_turn_through_the_server()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    QSignalSpy changed(&controller, &PostflopPokerTableController::table_information_changed_signal);
    ChooserScene s(&model, &controller, true);
    QVERIFY(s.choose("situation", "Heads-Up"));
    QVERIFY(s.choose("eff_stack_size", "20"));
    QVERIFY(s.choose("action_hist", "Raised 2bb"));

    // A line of an earlier tree stays until the new tree's root replaces it: never an empty history
    // or a board without its tree in between.
    PostflopHistory stale;
    stale[0] = { "CHECK", GameStatePostflop() };
    stale[1] = { "BET 2.0", GameStatePostflop() };
    // Set before the spies below are attached, so this change is not among those they count.
    model.set_historical_game_states(stale);
    QSignalSpy histories(&model, &PostflopPokerTableModel::historical_game_states_changed);
    QSignalSpy boards(&model, &PostflopPokerTableModel::board_changed);
    s.pick_cards({ "Ah", "Kd", "5c" });
    click_item(s.chooser->card_selector()->accept_button());
    // The selector closes on accept; the answer of the server is waited for separately in the next
    // line.
    QTRY_VERIFY(!s.chooser->card_selector()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, LOAD_WAIT_MS);
    QCOMPARE(changed.last().at(0).toBool(), true);
    QCOMPARE(model.historical_game_states().size(), std::size_t(1));
    // Exactly one change takes the history from two stale steps to the new root. Clearing it first
    // and then adding the root would count two.
    QCOMPARE(histories.count(), 1);
    QCOMPARE(histories.first().at(0).value<PostflopHistory>().size(), std::size_t(1));
    QCOMPARE(boards.count(), 1);
    QCOMPARE(boards.first().at(0).toStringList(), (QStringList { "Ah", "Kd", "5c" }));
    QCOMPARE(to_string_list(model.game_state().board()), (QStringList { "Ah", "Kd", "5c" }));

    // Check through the flop to the dealt-card node, as the betting buttons would.
    QSignalSpy split(&controller, &PostflopPokerTableController::split_node_signal);
    // The first check passes the action on and the second ends the flop betting. With the root
    // counted as 1, the total must reach 2 and then 3, which is 2 + step.
    for (int step = 0; step < 2; ++step) {
        s.chooser->fetch_data("CHECK");
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2 + step, LOAD_WAIT_MS);
    }
    // Of the two steps, the second alone lands on a node where a card is to be dealt.
    QCOMPARE(split.count(), 1);
    QTRY_VERIFY(s.chooser->card_selector()->isVisible());
    QCOMPARE(s.chooser->card_selector()->mode(), CardSelectorMode::TURN);
    // The chooser remembers the position of the dealt-card node; the click on the turn card at the
    // end relies on it.
    QCOMPARE(s.chooser->turn_index(), model.active_game_state_index());

    const std::size_t steps_before = model.historical_game_states().size();
    s.pick_cards({ "9s" });
    click_item(s.chooser->card_selector()->accept_button());
    // The fourth change: the root, two checks and now the turn card.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 4, LOAD_WAIT_MS);
    QCOMPARE(model.historical_game_states().size(), steps_before + 1);
    // The history is ordered by step, so its last element is the newest one. A dealt card is
    // recorded with the card itself as its label.
    QCOMPARE(model.historical_game_states().rbegin()->second.label, std::string("9s"));
    QCOMPARE(to_string_list(model.game_state().board()), (QStringList { "Ah", "Kd", "5c", "9s" }));

    // The turn card on the table returns to the dealt-card node and opens the selector there.
    s.chooser->on_situation_changed();
    s.chooser->on_turn_clicked();
    QCOMPARE(model.active_game_state_index(), s.chooser->turn_index());
    QVERIFY(s.chooser->card_selector()->isVisible());
}

namespace {

} // namespace

void TestTableNavigationContainer::failed_choice_keeps_the_table_data()
{
    QTest::addColumn<int>("checks");
    QTest::addColumn<QStringList>("cards");
    // The same card twice cannot form a flop, so the request for the tree fails while the table
    // already shows a loaded one.
    QTest::newRow("flop the server refuses") << 0 << QStringList { "7h", "7h", "2c" };
    // Two checks lead to the dealt-card node first. "Kd" is already on the flop, so here the node
    // is refused and not the tree.
    QTest::newRow("turn the server refuses") << 2 << QStringList { "Ah", "Kd", "5c", "Kd" };
}

void TestTableNavigationContainer::failed_choice_keeps_the_table()
{
    QFETCH(int, checks);
    QFETCH(QStringList, cards);
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    QVERIFY(s.choose("situation", "Heads-Up"));
    QVERIFY(s.choose("eff_stack_size", "20"));
    QVERIFY(s.choose("action_hist", "Raised 2bb"));
    s.pick_cards({ "Ah", "Kd", "5c" });
    click_item(s.chooser->card_selector()->accept_button());
    QTRY_VERIFY(!s.chooser->card_selector()->isVisible());
    // A refused request leaves no change to wait for, so this test lets the worker finish its
    // queue instead of waiting for a signal.
    QVERIFY(drain(m_env.worker.get()));
    for (int i = 0; i < checks; ++i) {
        s.chooser->fetch_data("CHECK");
        QVERIFY(drain(m_env.worker.get()));
    }
    const GameStatePostflop before = model.game_state();
    const std::size_t steps = model.historical_game_states().size();
    const auto active = model.active_game_state_index();
    // Without a loaded tree the comparisons below would hold on an empty table and prove nothing.
    QVERIFY(steps >= 1);

    // Accept as the selector sends it; the stand-in refuses the tree or the node.
    QSignalSpy boards(&model, &PostflopPokerTableModel::board_changed);
    s.chooser->on_selection_confirmed(cards);
    QVERIFY(drain(m_env.worker.get()));
    // Counting the signals also catches a board that was changed and then put back, which
    // comparing the end states would miss.
    QCOMPARE(boards.count(), 0);
    QVERIFY(model.game_state().board() == before.board());
    QCOMPARE(model.game_state().current_node(), before.current_node());
    QCOMPARE(model.historical_game_states().size(), steps);
    QCOMPARE(model.active_game_state_index(), active);

    // The table is alive: the next step from it is recorded.
    const std::string next = checks == 0
        ? "CHECK"
        : std::string(model.game_state().current_node_type() == NodeType::SPLIT_NODE ? "9s" : "CHECK");
    // After no checks the next step is another "CHECK" from the root. After two checks the table
    // stands at the dealt-card node, where a step is a card: "9s", which is not on the board yet.
    s.chooser->fetch_data(QString::fromStdString(next));
    QVERIFY(drain(m_env.worker.get()));
    QCOMPARE(model.historical_game_states().size(), steps + 1);
}

void TestTableNavigationContainer::accept_with_an_incomplete_spot()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController controller(&model, m_env.setup.solver.get());
    ChooserScene s(&model, &controller, true);
    QVERIFY(s.choose("situation", "Heads-Up"));
    // The flop click opens the selector before a stack and an action are chosen.
    s.chooser->on_flop_clicked();
    s.pick_cards({ "Ah", "Kd", "5c" });
    click_item(s.chooser->card_selector()->accept_button());
    // The hint takes the place of the selector's title, and the selector stays open with its three
    // cards, so the user need not pick them again.
    QTRY_COMPARE(s.chooser->card_selector()->title_item()->toPlainText(),
        QString("Choose Stack Size and Action first"));
    QVERIFY(s.chooser->card_selector()->isVisible());
    QCOMPARE(s.chooser->card_selector()->selected_cards().size(), 3);
    // With the worker's queue run empty, an empty history shows that the accept loaded nothing,
    // rather than that its answer was still on the way.
    QVERIFY(drain(m_env.worker.get()));
    QVERIFY(model.historical_game_states().empty());
}

// The class with Q_OBJECT is declared in this source file, so the code moc generates for it is
// included here, after the declaration.
QTEST_MAIN(TestTableNavigationContainer)
#include "tst_table_navigation_container.moc"
