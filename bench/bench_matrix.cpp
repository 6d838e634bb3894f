// The hand matrix on a content change: new tables for the 169 cells, then one full repaint.
#include "foundation/constants.h"
#include "foundation/hand_tables.h"
#include "viewer/view/matrix_container.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

} // namespace

BENCHMARK(update_strategy)->Unit(benchmark::kMillisecond);
BENCHMARK(repaint_strategy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
