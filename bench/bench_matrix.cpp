// The hand matrix on a content change: new tables for the 169 cells, then one full repaint.
#include "gui_bench_main.h"
#include "grid_floor.h"

#include "foundation/constants.h"
#include "foundation/hand_tables.h"
#include "viewer/view/matrix_cell_container.h"
#include "viewer/view/matrix_container.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace tv;

namespace {

struct Strategy {
    CombinationActions by_combination;
    KeyedHandTypeValues by_hand_type;
    CombinationValues range;
};

const Strategy& strategy()
{
    static const Strategy tables = [] {
        Strategy out;
        int i = 0;
        for (const auto combo : pio_hand_order) {
            const double fold = (i++ % 10) / 10.0;
            out.by_combination.insert_or_assign(combo,
                { { "FOLD", fold }, { "CALL", (1 - fold) / 2 }, { "RAISE 2.5", (1 - fold) / 4 },
                    { "RAISE 9.0", (1 - fold) / 8 }, { "ALLIN", (1 - fold) / 8 } });
            out.range.insert_or_assign(combo, (i % 7) / 6.0);
        }
        for (const auto type : HAND_MATRIX_SEQUENCE)
            out.by_hand_type.insert_or_assign(type,
                { { "FOLD", 0.3 }, { "CALL", 0.3 }, { "RAISE 2.5", 0.2 }, { "RAISE 9.0", 0.1 },
                    { "ALLIN", 0.1 } });
        return out;
    }();
    return tables;
}

struct Scene {
    QGraphicsScene scene;
    MatrixContainer* panel = new MatrixContainer(20.0 / 29.0, nullptr);
    QImage image { 1400, 966, QImage::Format_ARGB32_Premultiplied };
    Scene()
    {
        scene.addItem(panel);
        scene.setSceneRect(0, 0, 1400, 966);
    }
    void render()
    {
        QPainter painter(&image);
        scene.render(&painter);
    }
};

void update_strategy(benchmark::State& state)
{
    Scene s;
    const Strategy& tables = strategy();
    for (auto _ : state)
        s.panel->update_matrix(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type),
            MatrixCellMode::STRATEGY, tables.range);
    state.SetLabel("169 cells, bar and boxes, range-weighted shares");
}

void repaint_strategy(benchmark::State& state)
{
    Scene s;
    const Strategy& tables = strategy();
    s.panel->update_matrix(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type),
        MatrixCellMode::STRATEGY, tables.range);
    for (auto _ : state)
        s.render();
    state.SetLabel("whole panel at 1400 px; colours read from the settings file per cell");
}

// The second table of a step: fewer hand types in range (the rest fall back to plain cells) and other
// shares, so labels change weight and colour and the fills change.
const Strategy& other_strategy()
{
    static const Strategy tables = [] {
        Strategy out;
        int i = 0;
        for (const auto combo : pio_hand_order) {
            const double bet = (i++ % 4) / 4.0;
            out.by_combination.insert_or_assign(combo, { { "CHECK", 1 - bet }, { "BET 3.3", bet } });
            out.range.insert_or_assign(combo, (i % 3) / 2.0);
        }
        int t = 0;
        for (const auto type : HAND_MATRIX_SEQUENCE) {
            const double bet = (t++ % 5) / 4.0;
            if (t % 2 == 0)
                out.by_hand_type.insert_or_assign(type, { { "CHECK", 1 - bet }, { "BET 3.3", bet } });
        }
        return out;
    }();
    return tables;
}

// One node step as the page sees it: the other table's content, then the first paint.
void step_and_paint(benchmark::State& state)
{
    Scene s;
    const Strategy* tables[2] = { &strategy(), &other_strategy() };
    int turn = 0;
    for (auto _ : state) {
        const Strategy& t = *tables[turn];
        turn = 1 - turn;
        s.panel->update_matrix(
            HandDict(t.by_combination), HandTypeDict(t.by_hand_type), MatrixCellMode::STRATEGY, t.range);
        s.render();
    }
    state.SetLabel("content alternates between two nodes, each followed by a whole repaint");
}

constexpr int GRID_WIDTH = 780;
constexpr int GRID_HEIGHT = 557; // 5/7 of the width

// A plain parent of the grid's width that announces its geometry like a laid-out panel.
class SizedRoot : public QCustomGraphicsWidget {
public:
    SizedRoot()
    {
        setGeometry(QRectF(0, 0, GRID_WIDTH, GRID_HEIGHT));
    }
    void update_geometry() override { Q_EMIT geometry_changed_signal(); }
};

// The 13 by 13 grid alone, 780 px wide, with a five-action strategy in every cell.
void repaint_grid(benchmark::State& state)
{
    QGraphicsScene scene;
    auto* root = new SizedRoot;
    scene.addItem(root);
    auto* grid = new MatrixCellContainer(1.0, root);
    QObject::connect(root, &QCustomGraphicsWidget::geometry_changed_signal, grid,
        &MatrixCellContainer::update_geometry);
    grid->update_geometry();
    grid->add_cells();
    scene.setSceneRect(0, 0, GRID_WIDTH, GRID_HEIGHT);
    const Strategy& tables = strategy();
    grid->update_cell_content(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type), tables.range,
        MatrixCellMode::STRATEGY);
    QImage image(GRID_WIDTH, GRID_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene.render(&painter);
    }
    state.SetLabel("target <= 3 ms and <= 1.3x the floor below");
}

// The floor: the same 169 antialiased rounded cells, five bars, outline and label each, drawn
// straight onto the image from shapes and texts prepared once.
void repaint_grid_floor(benchmark::State& state)
{
    const GridFloor floor(QSizeF(GRID_WIDTH, GRID_HEIGHT));
    QImage image(GRID_WIDTH, GRID_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        floor.draw(painter);
    }
    state.SetLabel("floor: shapes and texts prepared once, drawn straight");
}

} // namespace

BENCHMARK(update_strategy)->Unit(benchmark::kMillisecond);
BENCHMARK(repaint_strategy)->Unit(benchmark::kMillisecond);
BENCHMARK(step_and_paint)->Name("node step: new content and first paint")->Unit(benchmark::kMillisecond);
BENCHMARK(repaint_grid)->Name("grid repaint 780x557, 169 strategy cells")->Unit(benchmark::kMillisecond);
BENCHMARK(repaint_grid_floor)->Name("floor: 169 rounded cells, five bars and text")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return run_gui_benchmarks(argc, argv);
}
