// The flop grid: one batch of 100 cells, every cell as its first show makes them, and a change of the
// shown flops with its layout.
#include "gui_bench_main.h"

#include "foundation/constants.h"
#include "trainer/model/canonical_flops.h"
#include "trainer/view/settings/graphics_table_view.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace tv;

namespace {

std::unique_ptr<GraphicsTableView> grid()
{
    auto view = std::make_unique<GraphicsTableView>();
    view->resize(720, 200);
    view->set_columns(8);
    return view;
}

// Takes every step-th flop in order: of 1,755, step 1 gives them all and step 2 gives indexes 0,
// 2, up to 1754, which is 878.
QStringList boards(std::size_t step)
{
    QStringList list;
    for (std::size_t i = 0; i < all_boards().size(); i += step)
        list << QString::fromStdString(all_boards()[i]);
    return list;
}

void build_one_batch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new grid for every iteration, so the timed call makes the first batch each time.
        // Building and destroying the grid stay outside the clock.
        auto view = grid();
        state.ResumeTiming();
        view->build_next_cells();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetLabel("100 cells with 300 cards");
}

void build_on_first_show(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = grid();
        // The boards are handed over while the clock is paused, so that only the work done inside
        // show is timed.
        view->add_boards(boards(1));
        state.ResumeTiming();
        view->show();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetLabel("the cells in sight made and placed when the trainer page first opens");
}

void change_shown_flops(benchmark::State& state)
{
    auto view = grid();
    // Makes all cells beforehand, leaving the loop to time hiding and placing only.
    while (!view->is_ready())
        view->build_next_cells();
    const QStringList all = boards(1);
    const QStringList half = boards(2);
    bool flip = false;
    for (auto _ : state) {
        // Starts with the half and then alternates, so each iteration really changes the shown
        // set.
        view->add_boards(flip ? all : half);
        // The layout is deferred to the event loop; without this call its cost would be missing
        // from the iteration.
        QCoreApplication::processEvents();
        flip = !flip;
    }
    state.SetLabel("1,755 cells hidden, then 1,755 or 878 placed by the deferred layout");
}

} // namespace

BENCHMARK(build_one_batch)->Unit(benchmark::kMillisecond);
BENCHMARK(build_on_first_show)->Unit(benchmark::kMillisecond);
BENCHMARK(change_shown_flops)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return run_gui_benchmarks(argc, argv);
}
