/*
 * Drives the preflop and postflop viewer pages as a user would, by clicking chooser sections,
 * betting buttons and cards, and compares what the pages show with the run files or the page
 * models. The preflop tests read run files from disk, while the postflop tests send requests
 * through the solver worker to one server that is started before the first test and stopped after
 * the last. Postflop tests therefore wait for the model's history to change and then drain the
 * worker before they check anything. One test joins both pages and follows a line from a preflop
 * raise to a loaded flop.
 */
#include "navigation_test_support.h"
#include "preflop_page_support.h"
#include "support/queue_drain.h"
#include "viewer_server_env.h"

#include "foundation/constants.h"
#include "foundation/strategy.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_model.h"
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
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/pages/preflop_tab.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "viewer/view/table/table_container.h"

#include "widgets/custom_button.h"

#include <QFrame>
#include <QLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

const std::string MONKER = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
// Ends with a slash, so tests append a relative path such as "HU/HU_20bb/HU_20bb_SB_open.txt"
// directly. MONKER has no trailing slash and is passed on as a directory.
const std::string RUNS = MONKER + "/MonkerSolves/ConvertedRuns/";
// An upper bound for waits on a condition, not a fixed delay: a wait ends as soon as its condition
// holds, and only a failing one takes the full 60 seconds.
constexpr int LOAD_WAIT_MS = 60000;

// A postflop page of a page's size, shown, with a tree loaded through the chooser and one step taken.
struct PostflopPage {
    std::unique_ptr<PostflopTab> page;

    explicit PostflopPage(SolverController* solver)
        : page(std::make_unique<PostflopTab>(0, 0, 1440, 900, solver))
    {
        page->resize(1440, 900);
        page->show();
        // QVERIFY leaves its function with a plain return, which a constructor allows. load() and
        // act() return bool, so they report failure through their result and the caller wraps them
        // in QVERIFY.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    TableNavigationView* table() const { return page->table_view(); }
    // Makes the three spot choices in order and stops at the first that fails, then picks the flop
    // cards and accepts them. It expects a page without history: the wait ends when the history is
    // no longer empty, so on a page that already had a tree it would end at once.
    bool load(const QString& situation, const QString& stack, const QString& action, const QStringList& flop)
    {
        if (!choose(section(table(), "situation"), situation)
            || !choose(section(table(), "eff_stack_size"), stack)
            || !choose(section(table(), "action_hist"), action))
            return false;
        CardSelectorContainer* selector = table()->chooser()->card_selector();
        for (const QString& card : flop)
            click_item(selector->grid_card(card));
        click_item(selector->accept_button());
        // The first history entry shows that the table information has arrived. Draining the
        // worker afterwards lets work still queued finish, so that it can't disturb the checks
        // that follow.
        return QTest::qWaitFor([&] { return !page->model()->historical_game_states().empty(); }, LOAD_WAIT_MS)
            && drain(get_solver_worker());
    }
    // Clicks the button with this exact title and waits until the step is recorded. Returns false
    // if no such button is shown or if the history doesn't change in time.
    bool act(const QString& title)
    {
        BettingButton* button = button_titled(table(), title);
        if (!button)
            return false;
        // Read before the click, because the wait compares against it. A count taken afterwards
        // might already include the new step, and the wait would then run out.
        const std::size_t steps = page->model()->historical_game_states().size();
        click_item(button);
        return QTest::qWaitFor(
                   [&] { return page->model()->historical_game_states().size() != steps; }, LOAD_WAIT_MS)
            && drain(get_solver_worker());
    }
    int strategy_cells() const
    {
        int count = 0;
        // The comparison adds 1 for a cell in strategy mode and 0 for any other, so a result of 0
        // means that the matrix shows no strategy.
        for (MatrixCell* cell : page->matrix_view()->panel()->grid()->cells())
            count += cell->mode() == MatrixCellMode::STRATEGY;
        return count;
    }
};

} // namespace

// Qt Test runs each private slot as a test and finds a test's rows through the slot of the same
// name with "_data" added. A renamed test needs its data slot renamed with it, or it loses its
// rows.
class TestViewerPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void preflop_spot_fills_both_panels();
    void weights_follow_the_line_data();
    void weights_follow_the_line();
    void unreadable_file_changes_nothing_data();
    void unreadable_file_changes_nothing();
    void line_to_a_flop_goes_to_the_postflop_page();
    void spot_change_clears_the_table_data();
    void spot_change_clears_the_table();
    void dealt_card_and_end_of_hand();

private:
    // One environment serves all tests, so the server's request log keeps growing from test to
    // test. Tests compare its size before and after a step rather than with a fixed number.
    ViewerServerEnv m_env;
};

void TestViewerPages::initTestCase()
{
    // start() reports through a string: empty means success, anything else is printed as the
    // reason for the failure. Qt Test runs none of the tests if this function fails.
    const std::string failure = m_env.start();
    QVERIFY2(failure.empty(), failure.c_str());
    // Checked up front so that a missing map stops the run here rather than showing up as a
    // puzzling failure in the page tests.
    QVERIFY(get_preflop_to_postflop_map(MONKER));
}

void TestViewerPages::cleanupTestCase()
{
    m_env.stop();
}

void TestViewerPages::preflop_spot_fills_both_panels()
{
    PreflopPage p;
    // Layout: table frame left at 4/9, matrix frame right, margins from the page's size.
    QSplitter* splitter = p.page->splitter();
    QCOMPARE(splitter->widget(0), static_cast<QWidget*>(p.page->table_frame()));
    QCOMPARE(splitter->widget(1), static_cast<QWidget*>(p.page->matrix_frame()));
    // With a 1440 by 900 page the integer divisions give side margins of 36, a top margin of 30
    // and, below, an inner gap of 24 on each side of the splitter's divide.
    QCOMPARE(splitter->contentsMargins(), QMargins(1440 / 40, 900 / 30, 1440 / 40, 0));
    QCOMPARE(p.page->table_frame()->layout()->contentsMargins(), QMargins(0, 0, 1440 / 60, 0));
    QCOMPARE(p.page->matrix_frame()->layout()->contentsMargins(), QMargins(1440 / 60, 0, 0, 0));
    const QList<int> sizes = splitter->sizes();
    // A 4 to 5 split makes this expression 4: widths of 600 and 750, for example, give 600 * 5 /
    // 750 = 4. The tolerance absorbs rounding to whole pixels.
    QVERIFY(qAbs(sizes[0] * 5.0 / sizes[1] - 4.0) < 0.1);

    QVERIFY(choose(section(p.table(), "situation"), "Heads-Up"));
    QVERIFY(choose(section(p.table(), "eff_stack_size"), "20"));
    // Choosing the situation and then the stack opens exactly one strategy. It is the first
    // decision of the hand, so there are no weights from an earlier action.
    QCOMPARE(p.opened.count, 1);
    QVERIFY(!p.opened.weights);

    // Bets of the run file read as raises on the buttons and in the matrix.
    const PreflopFileResult file = convert_file_to_matrix_input(RUNS + "HU/HU_20bb/HU_20bb_SB_open.txt");
    QVERIFY(file.ok());
    QStringList expected;
    // The first hand's actions stand for the whole file. The list keeps the file's order, so the
    // comparison below checks the order of the buttons as well as their titles.
    for (const auto& [key, text] : file.matrix->hand_dict.begin()->second) {
        (void)text;
        // The file's wording is turned into the page's: "BET 2" becomes "RAISE 2" and "ALLIN"
        // becomes "ALL-IN". Titles passed to act() use the page's wording, while lookups in
        // hand_dict use the file's.
        expected << QString::fromStdString(key).replace("BET", "RAISE").replace("ALLIN", "ALL-IN");
    }
    QCOMPARE(button_titles(p.table()), expected);
    QVERIFY(expected.filter("RAISE").size() > 0);

    MatrixContainer* panel = p.page->matrix_view()->panel();
    for (MatrixCell* cell : panel->grid()->cells()) {
        QCOMPARE(cell->mode(), MatrixCellMode::STRATEGY);
        // Without weights every cell is drawn at full weight. The test of a weighted line relies
        // on the opposite, at least one cell below 1.0.
        QCOMPARE(cell->weight(), 1.0);
    }
    // Drawn: the page shows the matrix cells in colour on the right, the table on the left.
    QCoreApplication::processEvents();
    const QImage image = p.page->grab().toImage();
    const QRect right(p.page->matrix_frame()->geometry());
    const QRect left(p.page->table_frame()->geometry());
    int coloured = 0;
    // Samples every fourth pixel in both directions, so one sample stands for 16 pixels and the
    // threshold of 500 for about 8000 coloured ones. The saturation limit keeps greys, black and
    // white out of the count.
    for (int y = right.top(); y < right.bottom(); y += 4)
        for (int x = right.left(); x < right.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.saturation() > 80 ? 1 : 0;
        }
    QVERIFY2(coloured > 500, qPrintable(QString::number(coloured)));
    QVERIFY(left.right() < right.left());
}

void TestViewerPages::weights_follow_the_line_data()
{
    // The column names must match the QFETCH names in the test. An empty "weights_of" means that
    // no weights are expected, otherwise it is the run file under RUNS that they must come from.
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("weights_of");
    // The button's first decision, the big blind's first decision after raise and fold, and the
    // button's next decision after the big blind re-raised: weighted by the button's raise.
    QTest::newRow("button opens") << QStringList {} << QString();
    QTest::newRow("big blind after raise and fold") << QStringList { "RAISE 2", "FOLD" } << QString();
    QTest::newRow("button facing a re-raise")
        << QStringList { "RAISE 2", "FOLD", "RAISE 6" } << QString("3H/3H_20bb/3H_20bb_BTN_open.txt");
}

void TestViewerPages::weights_follow_the_line()
{
    QFETCH(QStringList, line);
    QFETCH(QString, weights_of);
    PreflopPage p;
    QVERIFY(choose(section(p.table(), "situation"), "Full Game Tree"));
    QVERIFY(choose(section(p.table(), "eff_stack_size"), "20"));
    for (const QString& action : line)
        QVERIFY2(p.act(action), qPrintable(action + " of " + button_titles(p.table()).join(',')));
    // Rows without a weights file end here, after checking that the page passed none on.
    if (weights_of.isEmpty()) {
        QVERIFY(!p.opened.weights);
        return;
    }
    QVERIFY(p.opened.weights);
    const PreflopFileResult file = convert_file_to_matrix_input(RUNS + weights_of.toStdString());
    QVERIFY(file.ok());
    int non_zero = 0;
    // Goes through every combination in the file, so a single missing or wrong weight fails the
    // test. The action is looked up as "BET 2", the file's name for the button titled "RAISE 2".
    for (const auto& [combination, actions] : file.matrix->hand_dict) {
        // QString reads numbers in the C locale whatever the user's locale (std::stod does not).
        const double expected = QString::fromStdString(*actions.get("BET 2")).toDouble();
        const double* weight = p.opened.weights->get(combination.view());
        // The lookup gives a pointer, null when there is no entry, so it is checked before it is
        // read.
        QVERIFY(weight);
        QCOMPARE(*weight, expected);
        non_zero += expected > 0 ? 1 : 0;
    }
    // Without this, a file in which each frequency is zero would satisfy the loop and prove
    // nothing about the weights.
    QVERIFY(non_zero > 0);
    // The matrix draws weighted.
    bool any_weighted = false;
    for (MatrixCell* cell : p.page->matrix_view()->panel()->grid()->cells())
        any_weighted = any_weighted || cell->weight() < 1.0;
    QVERIFY(any_weighted);
}

void TestViewerPages::unreadable_file_changes_nothing_data()
{
    // "reopened" is how many further presentations the failed open may cause, counted from just
    // before it.
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<int>("reopened");
    // At step 0 nothing is presented again; later the step on display is.
    QTest::newRow("step 0") << QStringList {} << 0;
    QTest::newRow("step 1") << QStringList { "RAISE 2" } << 1;
}

void TestViewerPages::unreadable_file_changes_nothing()
{
    QFETCH(QStringList, line);
    QFETCH(int, reopened);
    PreflopPage p;
    QVERIFY(choose(section(p.table(), "situation"), "Full Game Tree"));
    QVERIFY(choose(section(p.table(), "eff_stack_size"), "20"));
    for (const QString& action : line)
        QVERIFY(p.act(action));
    // The state before the failed open: the buttons, the active step and the number of
    // presentations so far. All are compared again after it.
    const QStringList buttons = button_titles(p.table());
    const auto active = p.page->model()->active_game_state_index();
    const int before = p.opened.count;
    // The file name doesn't exist in the run directory, which makes the read fail.
    p.page->open_preflop_file_slot(QString::fromStdString(RUNS + "3H/3H_20bb/missing.txt"), false);
    QCOMPARE(p.opened.count - before, reopened);
    QCOMPARE(button_titles(p.table()), buttons);
    QCOMPARE(p.page->model()->active_game_state_index(), active);
    // The history holds the starting decision plus one entry per action, so the row with "RAISE 2"
    // must still have 2 entries.
    QCOMPARE(int(p.page->model()->historical_game_states().size()), line.size() + 1);
}

void TestViewerPages::line_to_a_flop_goes_to_the_postflop_page()
{
    // The two pages wired as the main window wires them.
    QStackedWidget stack;
    // Both pages are children of the stack, which deletes them when it goes out of scope, so they
    // are held by plain pointers.
    auto* preflop = new PreflopTab(0, 0, 1440, 900, &stack);
    auto* postflop = new PostflopTab(0, 0, 1440, 900, m_env.setup.solver.get(), &stack);
    stack.addWidget(preflop);
    stack.addWidget(postflop);
    // With postflop as the context object the connection ends when that page is destroyed. The
    // lambda prepares the spot before it brings the page to the front.
    QObject::connect(preflop, &PreflopTab::postflop_switch_signal, postflop,
        [&](const QString& situation, const QString& eff_stack, const QString& action) {
            postflop->initialize_postflop_switch(situation, eff_stack, action);
            stack.setCurrentIndex(1);
        });
    stack.resize(1440, 900);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));

    TableNavigationView* table = preflop->table_view();
    QVERIFY(choose(section(table, "situation"), "BTN vs BB"));
    QVERIFY(choose(section(table, "eff_stack_size"), "20"));
    BettingButton* raise = button_titled(table, "RAISE 2");
    QVERIFY2(raise, qPrintable(button_titles(table).join(',')));
    // Created before the click so that no emission is missed. wait() counts only emissions made
    // after it is called, so the strategy must be presented from the event loop and not within the
    // click itself.
    QSignalSpy presented(preflop->controller(), &PreflopPokerTableController::present_strategy_signal);
    click_item(raise);
    QVERIFY(presented.wait(5000));
    QCoreApplication::processEvents();
    // Kept to show later that the hand-over leaves the preflop page where it was, since CALL ends
    // the preflop line and adds no decision there.
    const QStringList big_blind = button_titles(table);
    QVERIFY(big_blind.contains("CALL"));
    QCOMPARE(stack.currentIndex(), 0);
    click_item(button_titled(table, "CALL"));
    QTRY_COMPARE(stack.currentIndex(), 1);

    // The postflop page took the spot over; the preflop page still shows the big blind's decision.
    QCOMPARE(stack.currentIndex(), 1);
    QCOMPARE(button_titles(table), big_blind);
    QCOMPARE(preflop->model()->game_state().get_current_active_player()->name(), std::string("BB"));
    TableNavigationView* post = postflop->table_view();
    // The three sections show the spot received from the signal, in display form: the stack chosen
    // as "20" reads "20 bb".
    QCOMPARE(section(post, "situation")->selection_text(), QString("BTN vs BB"));
    QCOMPARE(section(post, "eff_stack_size")->selection_text(), QString("20 bb"));
    QCOMPARE(section(post, "action_hist")->selection_text(), QString("Open-2x"));
    CardSelectorContainer* selector = post->chooser()->card_selector();
    QVERIFY(selector->isVisible());
    QCOMPARE(selector->mode(), CardSelectorMode::FLOP);

    // A flop loads the spot's tree from the server: buttons and a strategy matrix.
    QSignalSpy changed(
        postflop->controller(), &PostflopPokerTableController::table_information_changed_signal);
    for (const char* card : { "Qh", "Td", "2c" })
        click_item(selector->grid_card(card));
    click_item(selector->accept_button());
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, LOAD_WAIT_MS);
    QCoreApplication::processEvents();
    QVERIFY(!button_titles(post).isEmpty());
    const auto strategy_shown = [postflop] {
        for (MatrixCell* cell : postflop->matrix_view()->panel()->grid()->cells())
            if (cell->mode() == MatrixCellMode::STRATEGY)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(strategy_shown(), LOAD_WAIT_MS);
}

void TestViewerPages::spot_change_clears_the_table_data()
{
    // Each row is a different way to leave a loaded spot. The test body picks its branch by this
    // text, and a text it doesn't know falls through to the hand-over.
    QTest::addColumn<QString>("change");
    QTest::newRow("another situation") << "situation";
    QTest::newRow("another stack") << "stack";
    QTest::newRow("another action") << "action";
    QTest::newRow("a line handed over") << "hand-over";
}

void TestViewerPages::spot_change_clears_the_table()
{
    QFETCH(QString, change);
    PostflopPage p(m_env.setup.solver.get());
    QVERIFY(p.load("Heads-Up", "20", "Raised 2bb", { "Qh", "Td", "2c" }));
    QVERIFY(p.act("CHECK"));
    QVERIFY(p.strategy_cells() > 0);
    TableNavigationView* table = p.table();
    QVERIFY(!button_titles(table).isEmpty());
    // One entry for the tree's first decision and one for the step after CHECK, so there is a
    // timeline to clear.
    QCOMPARE(table->get_previous_action_entries().size(), std::size_t(2));
    // Where the old tree's first button and first timeline entry were.
    const QPoint old_button
        = table->mapFromScene(table->betting_buttons()->buttons().front()->sceneBoundingRect().center());
    const QPoint old_entry
        = table->mapFromScene(table->get_previous_action_entries().front()->sceneBoundingRect().center());

    if (change == "situation") {
        // A section that already has a selection is opened again with its arrow before another
        // entry can be chosen.
        click_item(section(table, "situation")->arrow_button());
        QVERIFY(choose(section(table, "situation"), "BTN vs BB"));
    } else if (change == "stack") {
        click_item(section(table, "eff_stack_size")->arrow_button());
        QVERIFY(choose(section(table, "eff_stack_size"), "15"));
    } else if (change == "action") {
        click_item(section(table, "action_hist")->arrow_button());
        QVERIFY(choose(section(table, "action_hist"), "3bet 6bb"));
    } else {
        // Calls the page directly, as the handler of the preflop page's signal does. The situation
        // is given here without spaces, "BTNvsBB", unlike the chooser's "BTN vs BB".
        p.page->initialize_postflop_switch("BTNvsBB", "20", "Open-2x");
    }
    QCoreApplication::processEvents();

    // At once, before any answer: no buttons, no timeline, no board, no history, no strategy.
    PostflopPokerTableModel* model = p.page->model();
    QVERIFY(button_titles(table).isEmpty());
    QVERIFY(table->get_previous_action_entries().empty());
    QVERIFY(model->historical_game_states().empty());
    QVERIFY(model->game_state().board().empty());
    QVERIFY(model->game_state().current_node().empty());
    QVERIFY(model->game_state().betting_actions().empty());
    QCOMPARE(p.strategy_cells(), 0);
    QVERIFY(p.page->matrix_view()->panel()->bar()->labels().empty());
    QCOMPARE(table->table()->board_cards().size(), std::size_t(0));

    // Nothing of the old tree answers a click: no request reaches the server.
    if (table->chooser()->card_selector()->isVisible())
        click_item(table->chooser()->card_selector()->cancel_button());
    // Requests caused by the spot change itself must be in the log before it is counted, or they
    // would be blamed on the clicks.
    QVERIFY(drain(get_solver_worker()));
    const int requests = m_env.setup.server->request_log().size();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, old_button);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, old_entry);
    // Gives a request started late by a click time to reach the worker. The drain then lets it
    // finish, so it would show in the log.
    QTest::qWait(300);
    QVERIFY(drain(get_solver_worker()));
    QCOMPARE(m_env.setup.server->request_log().size(), requests);
    QVERIFY(model->historical_game_states().empty());
}

void TestViewerPages::dealt_card_and_end_of_hand()
{
    PostflopPage p(m_env.setup.solver.get());
    QVERIFY(p.load("Heads-Up", "20", "Raised 2bb", { "Qh", "Td", "2c" }));
    TableNavigationView* table = p.table();
    CardSelectorContainer* selector = table->chooser()->card_selector();
    // Check to the turn: the card choice drops down, titled for the turn, the board cards blocked.
    QVERIFY(p.act("CHECK"));
    QVERIFY(p.act("CHECK"));
    // Two checks close the flop betting and lead to a node where a card is dealt. Nobody acts
    // there, so there are neither buttons nor strategy cells.
    QVERIFY(p.page->model()->game_state().current_node_type() == NodeType::SPLIT_NODE);
    QVERIFY(selector->isVisible());
    QCOMPARE(selector->mode(), CardSelectorMode::TURN);
    QCOMPARE(selector->title_item()->toPlainText(), QString("Select Turn..."));
    QVERIFY(selector->grid_card("Qh")->is_disabled());
    QVERIFY(button_titles(table).isEmpty());
    QCOMPARE(p.strategy_cells(), 0);

    // Then fold or check down to the end: buttons gone, the table says the hand is over.
    for (int guard = 0; guard < 20 && p.page->model()->game_state().current_node_type() != NodeType::END_NODE;
         ++guard) {
        if (p.page->model()->game_state().current_node_type() == NodeType::SPLIT_NODE) {
            // Takes the first card that is still free. Once 2s has been dealt as the turn it is
            // disabled, and the river falls to 3s.
            for (const char* card : { "2s", "3s", "4h", "9d" })
                if (!selector->grid_card(card)->is_disabled()) {
                    click_item(selector->grid_card(card));
                    break;
                }
            const std::size_t steps = p.page->model()->historical_game_states().size();
            click_item(selector->accept_button());
            QVERIFY(QTest::qWaitFor(
                [&] { return p.page->model()->historical_game_states().size() != steps; }, LOAD_WAIT_MS));
            QVERIFY(drain(get_solver_worker()));
            continue;
        }
        // FOLD is preferred because it ends the hand soonest. Without it the line goes on with
        // CHECK, and act() fails the test if that isn't offered either.
        QVERIFY(p.act(button_titled(table, "FOLD") ? "FOLD" : "CHECK"));
    }
    QVERIFY(p.page->model()->game_state().current_node_type() == NodeType::END_NODE);
    QVERIFY(button_titles(table).isEmpty());
    QCOMPARE(table->table()->text(), QString("The hand is over"));
    QVERIFY(table->table()->text_item()->isVisible());
    QVERIFY(!selector->isVisible());
    // A return to an earlier step takes the line away again.
    QVERIFY(p.page->controller()->fetch_table_information_for_index(0));
    QCoreApplication::processEvents();
    QCOMPARE(table->table()->text(), QString());
    QVERIFY(!button_titles(table).isEmpty());
}

// Supplies main() with the application object that widgets need. The test class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestViewerPages)
#include "tst_viewer_pages.moc"
