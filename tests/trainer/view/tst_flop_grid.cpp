#include "support/near.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "trainer/model/canonical_flops.h"
#include "trainer/view/settings/board_cell.h"
#include "trainer/view/settings/graphics_table_view.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <set>

using namespace tv;
using tv::test::near;

namespace {

constexpr QSize GRID_SIZE(720, 200);

QStringList first_boards(int n, int from = 0)
{
    QStringList list;
    for (int i = from; i < from + n; ++i)
        list << QString::fromStdString(all_boards().at(std::size_t(i)));
    return list;
}

QStringList every_board()
{
    return first_boards(int(all_boards().size()));
}

// The grid in a white frame, as on the settings page, with 8 columns set at once; shown and complete
// unless asked otherwise (a grid makes its cells from its first show on).
struct Grid {
    QWidget frame;
    GraphicsTableView* view;

    explicit Grid(bool shown = true)
    {
        frame.setStyleSheet(QStringLiteral("QWidget#frame { background: white; }"));
        frame.setObjectName("frame");
        frame.resize(GRID_SIZE + QSize(40, 40));
        view = new GraphicsTableView(&frame);
        view->setGeometry(QRect(QPoint(20, 20), GRID_SIZE));
        view->set_columns(8);
        if (shown) {
            frame.show();
            view->build_all_cells();
        }
        QCoreApplication::processEvents();
    }
    void show(const QStringList& flops)
    {
        view->add_boards(flops);
        QCoreApplication::processEvents();
    }
    void click(const QString& flop)
    {
        BoardCell* cell = view->cell(flop);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
            view->mapFromScene(cell->mapToScene(QPointF(2, cell->size().height() / 2))));
    }
    QImage drawn()
    {
        QCoreApplication::processEvents();
        return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QPoint in_frame(const BoardCell* cell, QPointF local) const
    {
        return view->mapTo(&frame, view->mapFromScene(cell->mapToScene(local)));
    }
    QStringList visible() const
    {
        QStringList flops;
        for (const QString& flop : every_board())
            if (const BoardCell* cell = view->cell(flop); cell && cell->isVisible())
                flops << flop;
        return flops;
    }
};

} // namespace

class TestFlopGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void cells_made_on_first_show();
    void rows_of_columns_data();
    void rows_of_columns();
    void refreshes_share_one_layout();
    void switched_off_flop_stays_off();
    void empty_list_hides_every_cell();
    void flops_shown_while_building_appear_when_ready();
    void long_list_scrolls();
    void cells_drawn();
};

void TestFlopGrid::cells_made_on_first_show()
{
    Grid grid(false);
    QSignalSpy ready(grid.view, &GraphicsTableView::is_ready_signal);
    QSignalSpy selection(grid.view, &GraphicsTableView::selection_changed_signal);

    // Never shown: no cell, yet the selection of the shown flops is reported in full.
    QCOMPARE(grid.view->cell_count(), 0);
    QVERIFY(!grid.view->is_ready());
    QStringList flops = first_boards(20, 1000);
    std::reverse(flops.begin(), flops.end());
    grid.view->add_boards(flops + QStringList { "AsKsQs" });
    QCoreApplication::processEvents();
    QCOMPARE(grid.view->cell_count(), 0);
    QCOMPARE(selection.last().at(0).toStringList(), first_boards(20, 1000));
    QCOMPARE(grid.view->get_selected_boards(), first_boards(20, 1000));

    // A batch is a hundred cells in the order of all flops.
    grid.view->build_next_cells();
    QCOMPARE(grid.view->cell_count(), 100);
    QVERIFY(grid.view->cell(first_boards(1, 99).first()));
    QVERIFY(!grid.view->cell(first_boards(1, 100).first()));
    QVERIFY(!grid.view->is_ready());

    // The first show places the shown flops before anything is drawn, then makes the rest between
    // other events.
    grid.frame.show();
    QCOMPARE(grid.visible(), first_boards(20, 1000));
    QCOMPARE(grid.view->cell(flops.first())->pos(), QPointF(0, 0));
    QCOMPARE(grid.view->cell(flops.last())->pos(),
        QPointF(
            3 * GRID_SIZE.width() / (8 * 1.05), 2 * 1.2 * grid.view->cell(flops.first())->size().height()));
    QVERIFY(ready.wait(60000));
    QCOMPARE(grid.view->cell_count(), 1755);
    QVERIFY(!grid.view->build_timer()->isActive());
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().at(0).toBool(), true);

    // Every cell is selected when made and stands for its own flop.
    for (const QString& flop : every_board()) {
        QVERIFY(grid.view->cell(flop)->is_selected());
        QCOMPARE(grid.view->cell(flop)->board(), flop);
    }
    QCOMPARE(grid.view->get_selected_boards(), first_boards(20, 1000));

    // Shown again: nothing more is made.
    grid.frame.hide();
    grid.frame.show();
    QCoreApplication::processEvents();
    QCOMPARE(grid.view->cell_count(), 1755);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(grid.visible(), first_boards(20, 1000));
}

void TestFlopGrid::rows_of_columns_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("20 flops: 8, 8 and 4") << 20 << QList<int> { 8, 8, 4 };
    QTest::newRow("8 flops: one full row") << 8 << QList<int> { 8 };
    QTest::newRow("9 flops: one more row") << 9 << QList<int> { 8, 1 };
    QTest::newRow("one flop") << 1 << QList<int> { 1 };
}

void TestFlopGrid::rows_of_columns()
{
    QFETCH(int, shown);
    QFETCH(QList<int>, rows);

    Grid grid;
    // The page's order stands, not the order of all flops.
    QStringList flops = first_boards(shown, 300);
    std::reverse(flops.begin(), flops.end());
    grid.show(flops);

    QCOMPARE(grid.visible().size(), shown);
    const BoardCell* first = grid.view->cell(flops.first());
    QCOMPARE(first->pos(), QPointF(0, 0));
    // With 8 columns a cell is 1/8.8 of the scene's width, the scene 0.95 of the view's.
    QCOMPARE(first->size().width(), 0.95 * GRID_SIZE.width() / 8.8);
    const qreal step_x = GRID_SIZE.width() / (8 * 1.05);
    const qreal step_y = 1.2 * first->size().height();
    QList<int> counted;
    for (int i = 0; i < shown; ++i) {
        const BoardCell* cell = grid.view->cell(flops[i]);
        QCOMPARE(cell->pos(), QPointF((i % 8) * step_x, (i / 8) * step_y));
        if (i % 8 == 0)
            counted << 0;
        ++counted.last();
    }
    QCOMPARE(counted, rows);
    QCOMPARE(grid.view->get_selected_boards(), first_boards(shown, 300));
}

void TestFlopGrid::refreshes_share_one_layout()
{
    Grid grid;
    const int before = grid.view->layout_count();
    grid.view->add_boards(first_boards(5));
    grid.view->add_boards(first_boards(12));
    grid.view->update_scene();
    QCOMPARE(grid.view->layout_count(), before); // deferred to the event loop
    QCoreApplication::processEvents();
    QCOMPARE(grid.view->layout_count(), before + 1);
    QCOMPARE(grid.visible(), first_boards(12));

    // The same list again, equal content and order: no layout.
    QSignalSpy selection(grid.view, &GraphicsTableView::selection_changed_signal);
    grid.show(first_boards(12));
    grid.view->update_scene();
    QCoreApplication::processEvents();
    QCOMPARE(grid.view->layout_count(), before + 1);
    QCOMPARE(selection.count(), 2); // but every refresh reports
    QCOMPARE(grid.visible(), first_boards(12));

    // Same flops in another order is another list.
    QStringList reordered = first_boards(12);
    reordered.swapItemsAt(0, 1);
    grid.show(reordered);
    QCOMPARE(grid.view->layout_count(), before + 2);
    QCOMPARE(grid.view->cell(reordered.first())->pos(), QPointF(0, 0));
}

void TestFlopGrid::switched_off_flop_stays_off()
{
    Grid grid;
    const QStringList flops = first_boards(10);
    grid.show(flops);
    QSignalSpy selection(grid.view, &GraphicsTableView::selection_changed_signal);
    grid.click(flops[3]);
    QStringList without = flops;
    without.removeAt(3);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.last().at(0).toStringList(), without);

    grid.show(first_boards(3));
    QVERIFY(!grid.view->cell(flops[3])->isVisible());
    QCOMPARE(grid.view->get_selected_boards(), first_boards(3));
    grid.show(flops);
    QVERIFY(grid.view->cell(flops[3])->isVisible());
    QVERIFY(!grid.view->cell(flops[3])->is_selected());
    QCOMPARE(grid.view->get_selected_boards(), without);

    // A second click switches it on again.
    grid.click(flops[3]);
    QCOMPARE(selection.last().at(0).toStringList(), flops);
}

void TestFlopGrid::empty_list_hides_every_cell()
{
    Grid grid;
    grid.show(first_boards(40));
    QSignalSpy selection(grid.view, &GraphicsTableView::selection_changed_signal);
    grid.show({});
    QVERIFY(grid.visible().isEmpty());
    QCOMPARE(selection.last().at(0).toStringList(), QStringList {});
    QCOMPARE(grid.view->scene_height_multiple(), 1);
    QCOMPARE(grid.view->scene()->sceneRect(), QRectF(0, 0, 0.95 * GRID_SIZE.width(), GRID_SIZE.height()));
    // Texts that are no canonical flop are skipped and never reported.
    grid.show({ "AsKsQs", "AcAdKh" });
    QCOMPARE(grid.visible(), QStringList {});
    QVERIFY(grid.view->get_selected_boards().isEmpty());
}

void TestFlopGrid::flops_shown_while_building_appear_when_ready()
{
    Grid grid(false);
    grid.view->build_next_cells();
    // Half of these have no cell yet.
    const QStringList flops = first_boards(20, 90);
    grid.show(flops);
    QCOMPARE(grid.visible(), first_boards(10, 90));
    while (!grid.view->is_ready())
        grid.view->build_next_cells();
    // The page refreshes the grid when it is ready.
    grid.view->update_scene();
    QCoreApplication::processEvents();
    QCOMPARE(grid.visible(), flops);
    QCOMPARE(grid.view->cell(flops[10])->pos(),
        QPointF(2 * GRID_SIZE.width() / (8 * 1.05), 1.2 * grid.view->cell(flops[0])->size().height()));
    QCOMPARE(grid.view->get_selected_boards(), flops);
}

void TestFlopGrid::long_list_scrolls()
{
    Grid grid;
    grid.show(every_board());
    const qreal cell_h = grid.view->cell(every_board().first())->size().height();
    const int rows = (1755 + 7) / 8;
    // Enough scene for every row, the last partial one included.
    QCOMPARE(
        grid.view->scene_height_multiple(), int(std::floor(rows * 1.2 * cell_h / GRID_SIZE.height())) + 1);
    const QRectF scene = grid.view->scene()->sceneRect();
    const BoardCell* last = grid.view->cell(every_board().last());
    QCOMPARE(last->pos().y(), (rows - 1) * 1.2 * cell_h);
    QVERIFY(last->mapRectToScene(last->rect()).bottom() <= scene.bottom());
    QCoreApplication::processEvents();
    QVERIFY(grid.view->verticalScrollBar()->maximum() > 0);
    QVERIFY(grid.view->verticalScrollBar()->isVisible());
    QVERIFY(!grid.view->horizontalScrollBar()->isVisible());
    QCOMPARE(grid.view->verticalScrollBar()->width(), GRID_SIZE.width() / 120);

    // A wider view: bigger cells, and the scene still holds the last row.
    grid.view->resize(GRID_SIZE.width() * 2, GRID_SIZE.height());
    QCoreApplication::processEvents();
    const QRectF wider = grid.view->scene()->sceneRect();
    QCOMPARE(wider.width(), 0.95 * 2 * GRID_SIZE.width());
    QVERIFY(last->size().height() > cell_h);
    QVERIFY(last->mapRectToScene(last->rect()).bottom() <= wider.bottom());
}

void TestFlopGrid::cells_drawn()
{
    Grid grid;
    const QStringList flops = every_board();
    grid.show(flops);
    grid.click(flops[1]);
    const QImage image = grid.drawn();

    const BoardCell* on = grid.view->cell(flops[0]);
    const BoardCell* off = grid.view->cell(flops[1]);
    const QColor on_fill = image.pixelColor(grid.in_frame(on, QPointF(3, on->size().height() / 2)));
    QVERIFY2(near(on_fill, COLOR_UI_GRAY_0, 4), qPrintable(on_fill.name()));
    const QColor off_fill = image.pixelColor(grid.in_frame(off, QPointF(5, off->size().height() / 2)));
    QVERIFY2(near(off_fill, COLOR_WHITE, 4), qPrintable(off_fill.name()));
    // The outline is h/10 wide across the edge: its inner half shows at the top of the cell.
    const qreal pen = off->size().height() / 10;
    const QColor outline = image.pixelColor(grid.in_frame(off, QPointF(off->size().width() / 2, pen / 4)));
    QVERIFY2(near(outline, COLOR_UI_GRAY_0, 8), qPrintable(outline.name()));
    // Between two cells the frame's white shows through the transparent view.
    const qreal gap_x = on->size().width() + 2;
    const QColor gap = image.pixelColor(grid.in_frame(on, QPointF(gap_x, on->size().height() / 2)));
    QVERIFY2(near(gap, COLOR_WHITE, 4), qPrintable(gap.name()));
    // The scroll bar: blue handle at the top of a grey track.
    const QScrollBar* bar = grid.view->verticalScrollBar();
    const QPoint handle = bar->mapTo(&grid.frame, QPoint(bar->width() / 2, 2));
    QVERIFY2(
        near(image.pixelColor(handle), COLOR_UI_BLUE_3, 10), qPrintable(image.pixelColor(handle).name()));
    const QPoint track = bar->mapTo(&grid.frame, QPoint(bar->width() / 2, bar->height() - 3));
    QVERIFY2(near(image.pixelColor(track), COLOR_UI_GRAY_0, 10), qPrintable(image.pixelColor(track).name()));
}

QTEST_MAIN(TestFlopGrid)
#include "tst_flop_grid.moc"
