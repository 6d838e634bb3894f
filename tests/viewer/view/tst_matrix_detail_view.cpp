/*
 * Drives whole matrix pages and checks what their cells show. A mode selected on the page's mode
 * bar makes the application's job queue fetch the table from the solver, and the cases compare the
 * grid with the table that SolverModel then holds. The solver, its model and the queue are started
 * once for the run, while init() loads a new page before each case, so a case begins at node r:0.
 * Answers come from the queue's thread, so a case has to drain the queue before it compares them.
 * The preflop cases build their own views instead.
 */
#include "matrix_test_support.h"
#include "solver/server_solver_setup.h"
#include "support/queue_drain.h"

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "support/console_capture.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/postflop_navigation_container.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace tv;
using namespace tv::test;

namespace {

using Mode = PostflopNavigationMode;

// The owner of the application-wide queue: its busy overlay and reconnect are not looked at here.
class QueueOwner : public AppController {
public:
    void show_error_message(
        const std::string&, const std::string&, const ActionDict&, const ActionDict&) override
    {
    }
    void hide_error_message() override { }
    void show_loading_indicator() override { }
    void hide_loading_indicator() override { }
    void reconnect_to_solver_and_server() override { }
    nlohmann::ordered_json get_access_token(const std::string&) override
    {
        return nlohmann::ordered_json::object();
    }
    void restart_application() override { }
    std::string access_token() const override { return {}; }
    std::string refresh_token() const override { return {}; }
};

// One postflop page's matrix half on a tree of the stand-in server.
struct PostflopPage {
    // The controller points at the model and the view at both. Members are built downwards and
    // destroyed upwards, so in this order the view is gone before the objects it points at.
    PostflopPokerTableModel model;
    PostflopPokerTableController controller;
    MatrixDetailView view;

    explicit PostflopPage(SolverController* solver)
        : controller(&model, solver)
        , view(nullptr, &model, &controller, TableType::POSTFLOP_T)
    {
        view.set_solver(solver);
        view.resize(700, 1400);
        view.populate_scene();
        view.show();
    }
    MatrixCell* cell(const QString& title) const { return view.panel()->grid()->cell(title); }
    // A hand type that is not out of play at the node, or none.
    MatrixCell* shown_cell() const
    {
        // The first match in grid order. Cases take its title as the key into the solver's table,
        // so they need not know which hand types the tree keeps in play.
        for (MatrixCell* any : view.panel()->grid()->cells())
            if (any->mode() != MatrixCellMode::DEFAULT)
                return any;
        return nullptr;
    }
    MatrixCellMode shown_mode() const
    {
        // With no cell in play this gives DEFAULT, so a comparison with another mode fails cleanly
        // instead of reading through a null pointer.
        return shown_cell() ? shown_cell()->mode() : MatrixCellMode::DEFAULT;
    }
    // Goes through the mode bar instead of calling the view, so the connection between the two is
    // covered as well.
    void select(Mode mode) { view.mode_bar()->set_selected_mode(mode); }
};

// Keeps the queue's thread busy until released (at the latest after 10 s), so that the jobs queued
// meanwhile cannot answer while the interface is still acting.
class QueueHold {
public:
    explicit QueueHold(SolverWorker* queue)
        : m_released(std::make_shared<std::atomic<bool>>(false))
    {
        // The job holds its own share of the flag instead of a pointer to the QueueHold, because
        // the queue's thread may still be in the loop after the QueueHold has been destroyed.
        queue->add_work(
            [released = m_released]() -> JobReply {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!released->load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return nlohmann::ordered_json::object();
            },
            "hold");
    }
    // QVERIFY and QCOMPARE leave the case on failure. Releasing here lets the queue go on at once
    // even then, without waiting for the time limit.
    ~QueueHold() { release(); }
    void release() { *m_released = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_released;
};

// A run file of the sample data as the matrix takes it.
std::pair<HandDict, HandTypeDict> preflop_tables(const std::string& path)
{
    // A file that cannot be converted gives two empty tables and no error, so a caller that
    // depends on the data has to check for that itself.
    const PreflopFileResult file = convert_file_to_matrix_input(path);
    CombinationActions combos;
    KeyedHandTypeValues types;
    if (file.ok()) {
        for (const auto& [combo, actions] : file.matrix->hand_dict) {
            ActionFrequencies frequencies;
            for (const auto& [action, text] : actions)
                frequencies.insert_or_assign(action, QString::fromStdString(text).toDouble());
            combos.insert_or_assign(combo.view(), frequencies);
        }
        types = file.matrix->hand_type_dict;
    }
    return { HandDict(combos), HandTypeDict(types) };
}

} // namespace

class TestMatrixDetailView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void first_node_shows_the_strategy();
    void mode_change_queues_missing_tables_data();
    void mode_change_queues_missing_tables();
    void late_table_of_another_mode();
    void strategy_again_data();
    void strategy_again();
    void timeline_restores_the_selected_table();
    void strip_follows_the_matrix();
    void layout();
    void preflop_solution();
    void preflop_error_greys_the_matrix();
    void grid_cells_on_first_use_data();
    void grid_cells_on_first_use();

private:
    // Shared by all cases: a page reads its tables from this one model, which is why a case sets
    // its signal spies after init() has drained the queue and not before.
    SolverModel m_solver_model;
    ServerSolverSetup m_setup;
    QueueOwner m_app;
    SolverWorker* m_queue = nullptr;
    std::unique_ptr<PostflopPage> m_page;
};

void TestMatrixDetailView::initTestCase()
{
    std::string error;
    QVERIFY2(m_setup.start(m_solver_model, error), error.c_str());
    load_fonts();
    m_queue = create_solver_worker(&m_app, this);
    QVERIFY(m_queue);
    m_queue->start_worker();
}

void TestMatrixDetailView::cleanupTestCase()
{
    // The order matters: the page goes first because it uses the solver, then the queue with
    // whatever jobs it still has, and the solver setup stops last.
    m_page.reset();
    delete m_queue;
    m_setup.stop();
}

void TestMatrixDetailView::init()
{
    // Each case starts on the flop of a new tree.
    m_page = std::make_unique<PostflopPage>(m_setup.solver.get());
    // An empty result means success here. If a check in init() fails, QTest skips the case, so no
    // case runs on a page without a tree.
    QVERIFY(m_page->controller
                .load_initial_situation(
                    Situation::HU, 20, "Open-2x", std::vector<std::string> { "Ah", "Kd", "5c" })
                .empty());
    // Lets the first node's tables arrive, so that a spy set up later in the case does not count
    // them.
    QVERIFY(drain(m_queue));
}

void TestMatrixDetailView::first_node_shows_the_strategy()
{
    PostflopPage& p = *m_page;
    QCOMPARE(p.view.current_node(), std::optional<QString>("r:0"));
    QCOMPARE(p.view.current_mode(), std::optional<Mode>(Mode::STRATEGY));
    QCOMPARE(p.shown_mode(), MatrixCellMode::STRATEGY);
    // Kept in a variable because the pointer taken from it below must not outlive the table.
    const MatrixTable strategy = m_solver_model.strategy();
    const auto* types = strategy.hand_type_dict_as<KeyedHandTypeValues>();
    const std::string title = p.shown_cell()->text().toStdString();
    QVERIFY(types && types->get(title));
    QCOMPARE(*p.shown_cell()->strategy_entry(), *types->get(title));
    QVERIFY(!p.view.panel()->bar()->labels().empty());
    // Drawn: the grid carries the actions' colours.
    const QImage image = render_item(p.view.panel()->grid());
    const OrderedMap<QColor> colors = get_action_colors(*types->get(title));
    // Adds up the pixels within 2 levels of each action's colour. The sum has to pass a tenth of
    // the image, so for a grid of 600 by 600 pixels more than 36000; lettering and borders may
    // take the rest.
    int coloured = 0;
    for (const auto& [key, color] : colors)
        coloured += count_pixels(image, image.rect(), [&](QColor c) { return near(c, color, 2); });
    QVERIFY(coloured > image.width() * image.height() / 10);
}

void TestMatrixDetailView::mode_change_queues_missing_tables_data()
{
    // Both enums travel as int, which QTest can store without a metatype declaration; the case
    // casts them back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("matrix_mode");
    QTest::newRow("in-position range") << int(Mode::RANGE_IP) << int(MatrixCellMode::RANGE);
    QTest::newRow("out-of-position range") << int(Mode::RANGE_OOP) << int(MatrixCellMode::RANGE);
    QTest::newRow("in-position equity") << int(Mode::EQUITY_IP) << int(MatrixCellMode::EQUITY);
    QTest::newRow("out-of-position EV") << int(Mode::EV_OOP) << int(MatrixCellMode::EV);
}

void TestMatrixDetailView::mode_change_queues_missing_tables()
{
    QFETCH(int, mode);
    QFETCH(int, matrix_mode);
    PostflopPage& p = *m_page;
    QSignalSpy any_table(&m_solver_model, &SolverModel::range_ip_changed);
    QSignalSpy strategy(&m_solver_model, &SolverModel::strategy_changed);
    // Indexed by the number of the mode, so the entries must keep the order of
    // PostflopNavigationMode. Index 0 is null because no row tests the strategy. The text form
    // allows the signal to be picked at run time, and it has to match the declared signature
    // including the namespace.
    const char* signal_of[] = { nullptr, SIGNAL(range_ip_changed(tv::SharedMatrixTable)),
        SIGNAL(range_oop_changed(tv::SharedMatrixTable)), SIGNAL(equity_ip_changed(tv::SharedMatrixTable)),
        SIGNAL(equity_oop_changed(tv::SharedMatrixTable)), SIGNAL(ev_ip_changed(tv::SharedMatrixTable)),
        SIGNAL(ev_oop_changed(tv::SharedMatrixTable)) };
    QSignalSpy arrived(&m_solver_model, signal_of[mode]);

    // Selected twice before the answer: asked twice; the matrix waits for the table.
    QueueHold hold(m_queue);
    p.select(Mode(mode));
    p.select(Mode(mode));
    // The hold keeps both queries unanswered, so the old strategy must still be on show; without
    // it the answer could come before this check.
    QCOMPARE(p.shown_mode(), MatrixCellMode::STRATEGY);
    hold.release();
    QVERIFY(drain(m_queue));
    // One arrival for each selection: a query that is still waiting does not swallow the next one
    // for the same table.
    QCOMPARE(arrived.count(), 2);
    QCOMPARE(p.shown_mode(), MatrixCellMode(matrix_mode));
    // The cell mode alone cannot tell the two players apart, since both range rows expect RANGE.
    // The panel's selection mode can.
    QCOMPARE(p.view.panel()->current_selection_mode(), std::optional<Mode>(Mode(mode)));

    // Back to the strategy: drawn at once, nothing asked.
    p.select(Mode::STRATEGY);
    QCOMPARE(p.shown_mode(), MatrixCellMode::STRATEGY);
    // A query sent by mistake would need time to answer, so the zero count below means something
    // only after the queue has run empty. The spy has been counting since before the first
    // selection.
    QVERIFY(drain(m_queue));
    QCOMPARE(strategy.count(), 0);
    QCOMPARE(p.shown_mode(), MatrixCellMode::STRATEGY);
}

void TestMatrixDetailView::late_table_of_another_mode()
{
    PostflopPage& p = *m_page;
    QSignalSpy equity(&m_solver_model, &SolverModel::equity_oop_changed);
    // Asks for the equity table and turns away at once, so the view is back on the strategy when
    // the drain brings the answer in.
    p.select(Mode::EQUITY_OOP);
    p.select(Mode::STRATEGY);
    QVERIFY(drain(m_queue));
    QCOMPARE(equity.count(), 1);
    QVERIFY(!m_solver_model.equity_oop().empty());
    QCOMPARE(p.shown_mode(), MatrixCellMode::STRATEGY); // stored, not drawn

    p.select(Mode::EQUITY_OOP);
    // Compared before any drain, so the values can have come only from the table already stored in
    // the model.
    QCOMPARE(p.shown_mode(), MatrixCellMode::EQUITY); // drawn at once
    QVERIFY(drain(m_queue));
    QCOMPARE(equity.count(), 1); // without a new query
    const auto equity_table = m_solver_model.equity_oop(); // a copy: keep it alive while reading
    const auto* values = equity_table.hand_type_dict_as<HandTypeValues>();
    const std::string title = p.shown_cell()->text().toStdString();
    QVERIFY(values && values->get(title));
    QCOMPARE(p.shown_cell()->value_entry(), std::optional<double>(*values->get(title)));
}

// The strategy arriving again under a new pointer: equal tables leave the cells as they are (a
// restored step brings such copies), a changed one is drawn.
void TestMatrixDetailView::strategy_again_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("equal tables") << false;
    QTest::newRow("one frequency changed") << true;
}

void TestMatrixDetailView::strategy_again()
{
    QFETCH(bool, changed);
    PostflopPage& p = *m_page;
    MatrixCell* cell = p.shown_cell();
    QVERIFY(cell && cell->strategy_entry());
    // The address of the entry serves as a marker: it tells whether the cell kept the entry it had
    // or was given another one, even when both hold equal values.
    const ActionFrequencies* shown = cell->strategy_entry();
    const std::string title = cell->text().toStdString();

    MatrixTable table = m_solver_model.strategy();
    auto* types = table.hand_type_dict ? std::get_if<KeyedHandTypeValues>(&*table.hand_type_dict) : nullptr;
    QVERIFY(types && types->get(title) && !types->get(title)->empty());
    ActionFrequencies expected = *types->get(title);
    if (changed) {
        ActionFrequencies entry;
        // Changes every frequency of the entry: 0.0 becomes 0.5 and 0.6 becomes 0.3. The shares
        // need not add up to 1 afterwards, as the case checks only that they are passed on.
        for (const auto& [action, frequency] : expected)
            entry.insert_or_assign(action, frequency == 0.0 ? 0.5 : frequency / 2);
        types->insert_or_assign(title, entry);
        expected = entry;
    }
    m_solver_model.set_strategy(table);
    QCoreApplication::processEvents();
    QVERIFY(cell->strategy_entry());
    QCOMPARE(*cell->strategy_entry(), expected);
    // Same address for equal tables, another one for a changed table. Comparing the values alone
    // would not notice a needless update of the cell.
    QCOMPARE(cell->strategy_entry() == shown, !changed);
}

void TestMatrixDetailView::timeline_restores_the_selected_table()
{
    PostflopPage& p = *m_page;
    p.select(Mode::RANGE_OOP);
    QVERIFY(drain(m_queue));
    // Remembered for two comparisons: the next node must bring a different range, and the way back
    // must bring this one again.
    const MatrixTable first_range = m_solver_model.range_oop();
    QVERIFY(!first_range.empty());

    // A new node empties the range: asked again for the new node.
    QSignalSpy range(&m_solver_model, &SolverModel::range_oop_changed);
    const BettingActions actions = p.model.game_state().betting_actions();
    QVERIFY(!actions.empty());
    // The out-of-position player acts first: his range after his action is a new one.
    const std::string action = actions.contains("CHECK") ? std::string("CHECK") : actions.front().first;
    QVERIFY(p.controller.fetch_table_information(action).empty());
    QVERIFY(p.view.current_node() != std::optional<QString>("r:0"));
    QVERIFY(drain(m_queue));
    QVERIFY(range.count() >= 2); // emptied by the step, then the new node's table
    // The selected mode outlives the step: the page shows the new node's range without being asked
    // for it again.
    QCOMPARE(p.shown_mode(), MatrixCellMode::RANGE);
    QVERIFY(m_solver_model.range_oop() != first_range);

    // Back to the start: the stored range is drawn without a query.
    range.clear();
    QVERIFY(p.controller.fetch_table_information_for_index(0));
    QCoreApplication::processEvents();
    QCOMPARE(m_solver_model.range_oop(), first_range);
    // Restoring may itself raise the signal, so the count is taken after it. Any further arrival
    // during the drain would come from a query, and there must be none.
    const int after_restore = range.count();
    QVERIFY(drain(m_queue));
    QCOMPARE(range.count(), after_restore);
    const auto* values = first_range.hand_type_dict_as<HandTypeValues>();
    const std::string title = p.shown_cell()->text().toStdString();
    QVERIFY(values && values->get(title));
    QCOMPARE(p.shown_cell()->value_entry(), std::optional<double>(*values->get(title)));
}

void TestMatrixDetailView::strip_follows_the_matrix()
{
    PostflopPage& p = *m_page;
    MatrixDetailCellContainer* strip = p.view.strip();
    // A suited type in play at the node, preferably one that the board Ah Kd 5c blocks in part.
    QString suited;
    // The first suited type is taken in any case, and later ones replace it only if they contain
    // A, K or 5. The last such type therefore wins, and a type without these ranks stays only if
    // no better one follows.
    for (MatrixCell* any : p.view.panel()->grid()->cells()) {
        const QString title = any->text();
        if (any->mode() != MatrixCellMode::DEFAULT && title.endsWith('s')
            && (suited.isEmpty() || title.contains('A') || title.contains('K') || title.contains('5')))
            suited = title;
    }
    QVERIFY(!suited.isEmpty());
    QStringList expected_blocked;
    // Works out the blocked combinations independently of the strip. For A5s, Ac5c falls to the 5c
    // and Ah5h to the Ah, while Ad5d and As5s stay free.
    for (const QString suit : { "c", "d", "h", "s" }) {
        const QString first = suited.mid(0, 1) + suit, second = suited.mid(1, 1) + suit;
        for (const QString card : { "Ah", "Kd", "5c" })
            if (first == card || second == card)
                expected_blocked << first + second;
    }
    // The board has three different suits, so one suited combination can meet only one of its
    // cards. Duplicates would need two board cards of the same suit.
    expected_blocked.removeDuplicates();
    expected_blocked.sort();
    p.cell(suited)->announce_details();
    QVERIFY(strip->isVisible());
    // A suited type has one combination per suit. Blocked ones stay in the strip as disabled cells
    // and are not left out.
    QCOMPARE(int(strip->cells().size()), 4);
    QStringList blocked;
    for (MatrixDetailCell* cell : strip->cells())
        if (cell->is_disabled())
            blocked << cell->text();
    blocked.sort();
    QCOMPARE(blocked, expected_blocked);
    QVERIFY(p.view.panel()->detail_view()->isVisible());

    hover_leave(p.view.panel());
    QVERIFY(!strip->isVisible());

    // A locked cell keeps the strip when the mouse leaves.
    p.view.panel()->grid()->lock_cell(suited);
    // Announced again because the strip was hidden when the mouse left; the lock is set before, so
    // this time leaving must not hide it.
    p.cell(suited)->announce_details();
    hover_leave(p.view.panel());
    QVERIFY(strip->isVisible());

    // One draw mode for panel and strip.
    QSignalSpy draw(p.view.panel(), &MatrixContainer::draw_mode_changed_signal);
    release(p.view.panel(), Qt::LeftButton, p.view.panel()->checkbox_rect().center());
    QCOMPARE(draw.count(), 1);
    QVERIFY(!p.view.panel()->is_weighted_on());
    // A pair can never be the suited type locked above, so this shows that the change reaches
    // cells other than the locked one.
    QCOMPARE(p.cell("QQ")->draw_mode(), MatrixCellDrawMode::DEFAULT);
    for (MatrixDetailCell* cell : strip->cells())
        QCOMPARE(cell->draw_mode(), MatrixCellDrawMode::DEFAULT);
}

void TestMatrixDetailView::layout()
{
    PostflopPage& p = *m_page;
    p.view.resize(800, 1500);
    QCoreApplication::processEvents();
    QCOMPARE(p.view.scene()->sceneRect(), QRectF(0, 0, 800, 1500));
    const qreal off = 1500 * 0.005;
    QCOMPARE(p.view.mode_bar()->pos(), QPointF(off, off));
    // Margin, bar and gap are added and cut to a whole pixel. With a bar 100 high that is 7.5 +
    // 100 + 21.43 = 128.93, hence 128.
    const qreal panel_y = int(off + p.view.mode_bar()->height() + 1500 / 70.0);
    QCOMPARE(p.view.panel()->pos(), QPointF(off, panel_y));
    // The width takes its margins from the view's width, 792 of 800, although the offset of 7.5
    // comes from its height.
    QVERIFY(qFuzzyCompare(p.view.panel()->width(), 800 * (1 - 2 * 0.005)));
    QVERIFY(qFuzzyCompare(p.view.strip()->pos().y(), panel_y + p.view.panel()->height() + 1500 / 70.0));
    QCOMPARE(p.view.strip()->pos().x(), off);
}

void TestMatrixDetailView::preflop_solution()
{
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    MatrixDetailView view(nullptr, &model, &controller, TableType::PREFLOP_T);
    view.resize(700, 1000);
    view.show();
    view.populate_scene();
    QVERIFY(!view.mode_bar() && !view.strip());
    // Without a mode bar, a fifteenth of the height is kept free above the panel: 5 + 66.67 +
    // 14.29 = 85.95, cut to 85.
    const qreal off = 1000 * 0.005;
    QCOMPARE(view.panel()->pos(), QPointF(off, int(off + 1000 / 15.0 + 1000 / 70.0)));

    const std::string path = std::string(TARNVALE_PROGRAM_DIR)
        + "/MonkerConversion/MonkerSolves/ConvertedRuns/HU/HU_20bb/HU_20bb_SB_2.0x_BB_6.0x.txt";
    const auto [hands, types] = preflop_tables(path);
    const auto* actions = std::get_if<CombinationActions>(&hands);
    // Also catches a run file that could not be read, since preflop_tables() then returns empty
    // tables.
    QVERIFY(actions && !actions->empty());
    view.present_preflop_situation(hands, types, CombinationValues(), QString());

    MatrixCell* cell = view.panel()->grid()->cell("A5s");
    QCOMPARE(cell->mode(), MatrixCellMode::STRATEGY);
    // The combination weights were passed in empty, and a missing weight has to count as 1, not as
    // 0.
    for (MatrixCell* any : view.panel()->grid()->cells())
        QCOMPARE(any->weight(), 1.0);
    // Unweighted overall frequencies in the boxes.
    const ActionFrequencies overall
        = get_ordered_action_frequency_dict(get_overall_strategy_for_actions(*actions, nullptr), true);
    QStringList expected;
    for (const auto& [key, share] : overall)
        expected << QString::fromStdString(key);
    QStringList shown;
    for (BetInformation* box : view.panel()->bet_informations()->boxes())
        shown << box->title();
    QCOMPARE(shown, expected);
    QVERIFY(view.panel()->bet_informations()->isVisible());
}

void TestMatrixDetailView::preflop_error_greys_the_matrix()
{
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    MatrixDetailView view(nullptr, &model, &controller, TableType::PREFLOP_T);
    view.resize(700, 1000);
    view.populate_scene();
    // Presents a situation without an error first and opens the details of AA, so the error that
    // follows has something to clear away.
    view.present_preflop_situation(std::nullopt, std::nullopt, std::nullopt, QString());
    view.panel()->grid()->cell("AA")->announce_details();

    QTemporaryDir dir;
    ConsoleCapture capture(dir.filePath("out.txt"));
    view.present_preflop_situation(std::nullopt, std::nullopt, std::nullopt, "Run file unreadable");
    const QStringList lines = capture.finish();
    QVERIFY(lines.join('\n').contains(QString(RED_COLOR) + "Run file unreadable"));
    for (MatrixCell* cell : view.panel()->grid()->cells())
        QCOMPARE(cell->mode(), MatrixCellMode::DEFAULT);
    QVERIFY(!view.panel()->bet_informations()->isVisible());
    // Either is fine: a detail view that was not created, or one that exists and is hidden.
    QVERIFY(!view.panel()->detail_view() || !view.panel()->detail_view()->isVisible());
}

void TestMatrixDetailView::grid_cells_on_first_use_data()
{
    QTest::addColumn<QString>("before_show");
    QTest::addColumn<int>("cells_before_show");
    // 169 is the full grid of 13 by 13 hand types; cells are made all together, not one by one as
    // they are used.
    QTest::newRow("nothing") << "nothing" << 0;
    QTest::newRow("a solution") << "solution" << 169;
    QTest::newRow("draw mode") << "draw mode" << 169;
}

// The grid of a page not shown yet has no cells until something uses them; shown, it looks as a grid
// whose cells were made with the panel.
void TestMatrixDetailView::grid_cells_on_first_use()
{
    QFETCH(QString, before_show);
    QFETCH(int, cells_before_show);
    const std::string path = std::string(TARNVALE_PROGRAM_DIR)
        + "/MonkerConversion/MonkerSolves/ConvertedRuns/HU/HU_20bb/HU_20bb_SB_2.0x_BB_6.0x.txt";
    const auto [hands, types] = preflop_tables(path);
    PreflopPokerTableModel model;
    PreflopPokerTableController controller(&model);
    // Builds the same page in two ways. With cells_first the cells exist before the content
    // arrives; otherwise the content, or showing the page, has to bring them about.
    const auto page = [&](bool cells_first) {
        auto view = std::make_unique<MatrixDetailView>(nullptr, &model, &controller, TableType::PREFLOP_T);
        view->resize(700, 1000);
        view->populate_scene();
        if (cells_first)
            view->panel()->grid()->add_cells();
        if (before_show == "solution")
            view->present_preflop_situation(hands, types, CombinationValues(), QString());
        else if (before_show == "draw mode")
            view->on_draw_mode_changed(MatrixCellDrawMode::DEFAULT);
        return view;
    };
    // Counts the child items directly, so the result does not depend on what the grid's own
    // accessors do.
    const auto made = [](MatrixDetailView& view) {
        int count = 0;
        for (QGraphicsItem* item : view.panel()->grid()->childItems())
            count += dynamic_cast<MatrixCell*>(item) != nullptr;
        return count;
    };
    auto lazy = page(false);
    QCOMPARE(made(*lazy), cells_before_show);
    lazy->show();
    QCOMPARE(made(*lazy), 169);
    QVERIFY(QTest::qWaitForWindowExposed(lazy.get()));
    auto eager = page(true);
    eager->show();
    QVERIFY(QTest::qWaitForWindowExposed(eager.get()));
    // Compared pixel by pixel, which works because both pages have the same size, model and
    // content and both windows are exposed by now.
    QCOMPARE(lazy->grab().toImage(), eager->grab().toImage());
}

QTEST_MAIN(TestMatrixDetailView)
#include "tst_matrix_detail_view.moc"
