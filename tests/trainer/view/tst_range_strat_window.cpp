/*
 * Tests a window that shows the two players' hand matrices side by side, in position and out of
 * position, by running it against a solver server and reading back its widgets and pixels. The
 * server is started once for the whole class, while each test row gets a fresh Rig holding a
 * table, a trainer and the window. Player actions and the window's own loads go through the
 * trainer's work queue, so a test must drain that queue before it looks at a result. Expected
 * strategies and ranges come straight from the solver model, expected positions and sizes from the
 * constants below.
 */
#include "solver/server_solver_setup.h"
#include "support/queue_drain.h"
#include "viewer/view/view_test_support.h"

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "support/console_capture.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/window/gto_range_strat_view.h"
#include "trainer/view/window/gto_range_strat_window.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "widgets/custom_size_grip.h"
#include "widgets/tab_bar_item.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int LEFT = 100;
constexpr int TOP = 50;
// Width and height stand at 7:5, and the expected sizes in the maximize and resize tests are
// worked out from that ratio. Changing either number means reworking those figures.
constexpr int WIDTH = 1400;
constexpr int HEIGHT = 1000;

// One trainer window's engine with its table on a tree of the stand-in server, and its range window.
struct Rig {
    // Members are built in this order and destroyed in reverse. The table takes a pointer to the
    // model and the window one to the trainer, so what is pointed to has to be declared first.
    PostflopPokerTableModel table_model;
    PostflopPokerTableController table;
    GTOTrainerController trainer;
    GTORangeStratWindow window;

    Rig(SolverController* solver, const std::string& folder)
        : table(&table_model, solver)
        , trainer(7, folder)
        , window(LEFT, TOP, WIDTH, HEIGHT, 0, nullptr, init_trainer(trainer, table))
    {
    }
    // Returns the trainer it was given so that the table can be attached inside the initializer
    // list, before the window's constructor receives the trainer.
    static GTOTrainerController* init_trainer(
        GTOTrainerController& trainer, PostflopPokerTableController& table)
    {
        trainer.set_table_controller(&table);
        return &trainer;
    }
    // Runs on the trainer's queue, as the trainer's own steps do.
    void queue_action(const std::string& label)
    {
        // The job runs after this method has returned, so it takes the controller pointer and the
        // label by value.
        PostflopPokerTableController* controller = &table;
        trainer.worker()->add_work(
            [controller, label]() -> JobReply { return controller->fetch_table_information(label); },
            "fetch " + label);
    }
};

// Renders the grid alone, so the colours of the title and the switch beside it cannot enter the
// pixel counts.
QImage grid_image(GTORangeStratView* view)
{
    return render_item(view->panel()->grid(), Qt::transparent);
}

int cells_in_mode(GTORangeStratView* view, MatrixCellMode mode)
{
    int count = 0;
    for (MatrixCell* cell : view->panel()->grid()->cells())
        count += cell->mode() == mode;
    return count;
}

// Pixels of the grid in the colours of the actions the solver plays at the node.
int action_coloured_pixels(GTORangeStratView* view, const MatrixTable& strategy)
{
    const auto* types = strategy.hand_type_dict_as<KeyedHandTypeValues>();
    // Without any hand type there are no action colours to look for. The -1 fails both kinds of
    // check made on the result, more than a share of the grid and exactly 0.
    if (!types || types->empty())
        return -1;
    const QImage image = grid_image(view);
    // The first hand type supplies the colours for the whole grid. Each colour is counted on its
    // own and the counts are added up.
    int count = 0;
    for (const auto& [key, color] : get_action_colors(types->begin()->second))
        count += count_color(image, image.rect(), color, 2);
    return count;
}

QStringList executed_queries(const QStringList& lines)
{
    QStringList queries;
    for (const QString& line : lines) {
        // The text before "show_" is 15 characters long, so the cut starts at the query's name and
        // ends at the first closing bracket: "Executing job (show_range IP r:0:c)" gives
        // "show_range IP r:0:c".
        const int at = line.indexOf(QLatin1String("Executing job (show_"));
        if (at >= 0)
            queries << line.mid(at + 15).section(QLatin1Char(')'), 0, 0);
    }
    return queries;
}

} // namespace

// Qt Test runs init and cleanup around every data row, so no row sees the node or window state
// left by another.
class TestRangeStratWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void strategy_only_on_the_side_to_act_data();
    void strategy_only_on_the_side_to_act();
    void each_side_shows_its_own_range_data();
    void each_side_shows_its_own_range();
    void hidden_window_loads_nothing();
    void chrome_is_drawn_and_placed();
    void maximize_and_restore();
    void grip_resize_keeps_the_ratio_data();
    void grip_resize_keeps_the_ratio();
    void drag_by_the_headline();

private:
    void advance(const QStringList& actions);

    // Given to the server at its start and read directly by the tests for expected values. It is
    // declared before the setup and so outlives it.
    SolverModel m_solver_model;
    ServerSolverSetup m_setup;
    QTemporaryDir m_folder;
    // Declared last so that it is destroyed first, ahead of the setup whose solver its table was
    // given.
    std::unique_ptr<Rig> m_rig;
};

void TestRangeStratWindow::initTestCase()
{
    register_trainer_metatypes();
    // The layout works from a fixed 1920 by 1080 screen here, and maximize_and_restore expects a
    // geometry computed from these two numbers.
    init_device_constants(1920, 1080, 1.0, 96.0);
    load_fonts();
    std::string error;
    QVERIFY2(m_setup.start(m_solver_model, error), error.c_str());
}

void TestRangeStratWindow::cleanupTestCase()
{
    // The Rig's table was given the solver's pointer, so the Rig goes before the solver is
    // stopped.
    m_rig.reset();
    m_setup.stop();
}

void TestRangeStratWindow::init()
{
    m_rig = std::make_unique<Rig>(m_setup.solver.get(), m_folder.path().toStdString());
    QVERIFY(m_rig->table
                .load_initial_situation(
                    Situation::HU, 20, "Open-2x", std::vector<std::string> { "Ah", "Kd", "5c" })
                .empty());
    QVERIFY(drain(m_rig->trainer.worker()));
    // The window has not been shown yet but already knows the root node. Tests count on this
    // start: one CHECK from here leads to r:0:c.
    QCOMPARE(m_rig->window.current_node(), std::optional<QString>("r:0"));
}

void TestRangeStratWindow::cleanup()
{
    // Queued jobs hold a raw pointer to the Rig's table, so the queue is emptied before the Rig is
    // destroyed.
    if (m_rig)
        QVERIFY(drain(m_rig->trainer.worker()));
    m_rig.reset();
}

// Queues one job for each action, then waits until the queue is empty, so the table has moved on
// when this returns. An empty list leaves the table at its node.
void TestRangeStratWindow::advance(const QStringList& actions)
{
    for (const QString& action : actions)
        m_rig->queue_action(action.toStdString());
    QVERIFY(drain(m_rig->trainer.worker()));
}

void TestRangeStratWindow::strategy_only_on_the_side_to_act_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("ip_acts");
    // At the root the out of position player is to act; a single CHECK passes the turn to the
    // other side.
    QTest::newRow("out of position acts") << QStringList() << false;
    QTest::newRow("in position acts") << QStringList { "CHECK" } << true;
}

void TestRangeStratWindow::strategy_only_on_the_side_to_act()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, ip_acts);
    advance(actions);
    GTORangeStratWindow& window = m_rig->window;
    // Both sides are switched to strategy, so if one shows none, that comes from whose turn it is
    // and not from its switch.
    for (GTORangeStratView* view : { window.ip_view(), window.oop_view() })
        view->switch_button()->activate_button(GTORangeStratView::STRATEGY_TITLE);
    window.show_window();
    QVERIFY(drain(m_rig->trainer.worker()));

    GTORangeStratView* acting = ip_acts ? window.ip_view() : window.oop_view();
    GTORangeStratView* waiting = ip_acts ? window.oop_view() : window.ip_view();
    const MatrixTable strategy = m_solver_model.strategy();
    QVERIFY(!strategy.empty());
    QVERIFY(cells_in_mode(acting, MatrixCellMode::STRATEGY) > 0);
    QCOMPARE(cells_in_mode(waiting, MatrixCellMode::STRATEGY), 0);
    // Cell modes tell what the cells were set to, the pixels what was really drawn. Over a tenth
    // of the grid must carry action colours: a grid of 400 by 400 would need more than 16000
    // pixels.
    QVERIFY(action_coloured_pixels(acting, strategy)
        > grid_image(acting).width() * grid_image(acting).height() / 10);
    QCOMPARE(action_coloured_pixels(waiting, strategy), 0);
    QCOMPARE(acting->panel()->current_selection_mode(), std::optional(PostflopNavigationMode::STRATEGY));
}

void TestRangeStratWindow::each_side_shows_its_own_range_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("out of position acts") << QStringList();
    QTest::newRow("in position acts") << QStringList { "CHECK" };
}

void TestRangeStratWindow::each_side_shows_its_own_range()
{
    QFETCH(QStringList, actions);
    advance(actions);
    GTORangeStratWindow& window = m_rig->window;
    window.show_window();
    QVERIFY(drain(m_rig->trainer.worker()));

    const std::pair<GTORangeStratView*, MatrixTable> sides[]
        = { { window.ip_view(), m_solver_model.range_ip() },
              { window.oop_view(), m_solver_model.range_oop() } };
    std::vector<std::vector<double>> weights;
    for (const auto& [view, range] : sides) {
        // The test never touches the switch, so this also checks that range is the mode a view
        // starts in.
        QCOMPARE(view->current_mode(), GTORangeStratView::RANGE_TITLE);
        QCOMPARE(view->switch_button()->get_selection(), std::optional(GTORangeStratView::RANGE_TITLE));
        const auto* combos = range.hand_dict_as<CombinationValues>();
        QVERIFY(combos);
        // The model keeps a weight for each card combination while a cell stands for a hand type,
        // so the weights are converted before they are compared by the cell's text.
        const OrderedMap<double> expected = convert_hands_to_hand_types(*combos);
        std::vector<double> shown;
        for (MatrixCell* cell : view->panel()->grid()->cells()) {
            if (cell->mode() != MatrixCellMode::RANGE)
                continue;
            const double* weight = expected.get(cell->text().toStdString());
            QVERIFY2(weight, qPrintable(cell->text()));
            QCOMPARE(cell->weight(), *weight);
            shown.push_back(cell->weight());
        }
        // Cells in other modes were skipped above, so without this bound an empty matrix would
        // pass the loop unchecked.
        QVERIFY(shown.size() > 10);
        weights.push_back(shown);
        const QImage image = grid_image(view);
        QVERIFY(count_color(image, image.rect(), COLOR_UI_MATRIX_CELL_RANGE, 2) > 0);
    }
    // Each side its own player's range, not the same table twice.
    QVERIFY(weights[0] != weights[1]);
}

// Follows the window through three stages: never shown, shown, and closed again. Only the second
// may send queries, though the node is tracked while hidden too.
void TestRangeStratWindow::hidden_window_loads_nothing()
{
    QTemporaryDir dir;
    int captures = 0;
    // The capture appends to its file: one file for each.
    auto log = [&]() { return dir.filePath(QString("console%1.txt").arg(++captures)); };
    QStringList lines;
    {
        // The queue is drained inside advance, so the jobs have logged their lines before the
        // capture is finished.
        ConsoleCapture capture(log());
        advance({ "CHECK" });
        lines = capture.finish();
    }
    QVERIFY(executed_queries(lines).isEmpty());
    QVERIFY(!lines.join('\n').contains("[RangeStratWindow]"));
    QCOMPARE(m_rig->window.current_node(), std::optional<QString>("r:0:c"));

    {
        ConsoleCapture capture(log());
        m_rig->window.show_window();
        QVERIFY(drain(m_rig->trainer.worker()));
        lines = capture.finish();
    }
    QVERIFY(lines.join('\n').contains("[RangeStratWindow] Loading Information for node: r:0:c"));
    // The comparison fixes the order as well as the set: strategy first, then the two ranges. All
    // are for the latest node, and none for the root that was passed while hidden.
    QCOMPARE(executed_queries(lines),
        QStringList({ "show_strategy r:0:c", "show_range OOP r:0:c", "show_range IP r:0:c" }));

    // Closed again: it stays alive, and the next node is only remembered.
    m_rig->window.exit();
    QVERIFY(m_rig->window.isHidden());
    QVERIFY(!m_rig->window.is_window_visible());
    {
        ConsoleCapture capture(log());
        advance({ "CHECK" });
        lines = capture.finish();
    }
    QVERIFY(executed_queries(lines).isEmpty());
}

void TestRangeStratWindow::chrome_is_drawn_and_placed()
{
    GTORangeStratWindow& window = m_rig->window;
    window.show_window();
    QVERIFY(drain(m_rig->trainer.worker()));
    QCOMPARE(window.windowTitle(), QString("GTO Trainer: Range/Strategy Viewer"));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.loading_indicator_view()->isHidden());

    // Integer division gives a band of 41 pixels, which leaves 959 for the main frame below it.
    const int band = HEIGHT / 24;
    const QImage image = window.grab().toImage();
    QVERIFY(near(image.pixelColor(WIDTH / 10, band / 2), COLOR_UI_BLUE_3, 2));
    QCOMPARE(window.headline_label()->text(), QString("GTO Trainer: Range/Strategy Viewer"));
    QCOMPARE(window.main_frame()->geometry(), QRect(0, band, WIDTH, HEIGHT - band));

    // Handles in a row at the right end of the band: minimize, maximize, exit.
    const int handle = window.exit_item()->width();
    QVERIFY(handle > 0);
    // Each handle takes one and a half times its width, counted from the right edge. With a width
    // of 20 the three would start at 1310, 1340 and 1370, leaving gaps of 10.
    QCOMPARE(window.minimize_item()->x(), int(WIDTH - 1.5 * handle * 3));
    QCOMPARE(window.maximize_item()->x(), int(WIDTH - 1.5 * handle * 2));
    QCOMPARE(window.exit_item()->x(), int(WIDTH - 1.5 * handle));
    // Both sides of the grip come from the window's width: 1400 / 40 makes a square of 35 with its
    // corner at (1365, 965).
    QCOMPARE(window.size_grip()->geometry(),
        QRect(WIDTH - WIDTH / 40, HEIGHT - WIDTH / 40, WIDTH / 40, WIDTH / 40));

    // In position on the left, each side titled, the switch's active segment drawn blue.
    QVERIFY(window.ip_view()->x() < window.oop_view()->x());
    for (const auto& [view, title] : { std::pair { window.ip_view(), QString("IP:") },
             std::pair { window.oop_view(), QString("OOP:") } }) {
        QCOMPARE(view->title_label()->toPlainText(), title);
        GTOTrainerSwitchButton* button = view->switch_button();
        QCOMPARE(button->width(), qreal(view->width()) / 3);
        // The scene point is used directly as a pixel of the grabbed view, which holds only while
        // the view shows its scene unscaled and unscrolled. The sample lies a quarter of the
        // button's height below the segment's centre.
        const QImage drawn = view->grab().toImage();
        const QPointF range_segment
            = button->mapToScene(button->segment_rect(1).center() + QPointF(0, button->height() / 4));
        QVERIFY(near(drawn.pixelColor(range_segment.toPoint()), COLOR_UI_BLUE_3, 8));
        QVERIFY(view->title_label()->pos().x() < button->pos().x());
    }
}

void TestRangeStratWindow::maximize_and_restore()
{
    GTORangeStratWindow& window = m_rig->window;
    window.show_window();
    QTest::mouseClick(window.maximize_item(), Qt::LeftButton);
    // The full screen height sets the width, 1080 * 1.4 = 1512, and the window is centred with 204
    // pixels free on either side.
    QCOMPARE(window.geometry(), QRect((1920 - 1512) / 2, 0, 1512, 1080));
    QVERIFY(window.is_full_screen());
    QTest::mouseClick(window.maximize_item(), Qt::LeftButton);
    QCOMPARE(window.geometry(), QRect(LEFT, TOP, WIDTH, HEIGHT));
    QVERIFY(!window.is_full_screen());
}

void TestRangeStratWindow::grip_resize_keeps_the_ratio_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("size");
    // The side that is short for the ratio decides. A height of 1100 allows a width of 1540, less
    // than the 2000 asked for; in the next row a width of 700 allows a height of 500. A negative
    // coordinate leaves the size as it was.
    QTest::newRow("wider than the ratio") << QPoint(2000, 1100) << QSize(1540, 1100);
    QTest::newRow("taller than the ratio") << QPoint(700, 900) << QSize(700, 500);
    QTest::newRow("released outside the window") << QPoint(-20, 300) << QSize(WIDTH, HEIGHT);
}

void TestRangeStratWindow::grip_resize_keeps_the_ratio()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, size);
    GTORangeStratWindow& window = m_rig->window;
    window.show_window();
    // The signal is emitted by hand, so this covers the window's answer to a wanted size and not
    // the grip's own mouse handling.
    Q_EMIT window.size_grip()->user_resized(wanted);
    QCOMPARE(window.size(), size);
    QCOMPARE(window.pos(), QPoint(LEFT, TOP));
    // QRect's bottom right is the last pixel inside, hence the 1 taken off: the first row ends at
    // (1539, 1099).
    QCOMPARE(window.size_grip()->geometry().bottomRight(), QPoint(size.width() - 1, size.height() - 1));
}

void TestRangeStratWindow::drag_by_the_headline()
{
    GTORangeStratWindow& window = m_rig->window;
    window.show_window();
    // Sends the event straight to the window, whichever child lies under the point. The global
    // position is worked out from where the window is at that moment, so it shifts once a drag has
    // moved it.
    auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    // Below the band nothing moves.
    send(QEvent::MouseButtonPress, QPoint(300, HEIGHT / 2));
    send(QEvent::MouseMove, QPoint(340, HEIGHT / 2 + 30));
    send(QEvent::MouseButtonRelease, QPoint(340, HEIGHT / 2 + 30));
    QCOMPARE(window.pos(), QPoint(LEFT, TOP));

    // A height of 10 lies within the 41 pixel band. The pointer then travels 30 right and 20 down,
    // and the window must follow by the same amount.
    send(QEvent::MouseButtonPress, QPoint(300, 10));
    send(QEvent::MouseMove, QPoint(330, 30));
    QCOMPARE(window.pos(), QPoint(LEFT + 30, TOP + 20));
    send(QEvent::MouseButtonRelease, QPoint(330, 30));
    // This move still reports the left button as held, so the window staying put shows that the
    // release ended the drag.
    send(QEvent::MouseMove, QPoint(400, 90));
    QCOMPARE(window.pos(), QPoint(LEFT + 30, TOP + 20));
}

// Supplies main with an application object. The Q_OBJECT class is defined in this source file, so
// its moc output has to be included after it.
QTEST_MAIN(TestRangeStratWindow)
#include "tst_range_strat_window.moc"
