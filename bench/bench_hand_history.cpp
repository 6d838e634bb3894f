// The hand history list of a long session: what the next recorded hand costs the interface thread.
#include "gui_bench_main.h"

#include "support/sample_hands.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tv;

namespace {

// One more hand on a list that holds the session so far, as the window passes it after each hand.
void next_recorded_hand(benchmark::State& state)
{
    const int held = int(state.range(0));
    GTOTrainerHandHistoryView view;
    view.resize(800, 200);
    HandSummaries summaries;
    HandRecords records;
    for (int index = 0; index < held; ++index) {
        summaries[index] = test::sample_hand_summary(-0.01 * index);
        records[index] = test::sample_played_out_record();
    }
    view.show_hands(summaries, records);
    HandSummaries longer = summaries;
    HandRecords longer_records = records;
    longer[held] = test::sample_hand_summary(-0.01 * held);
    longer_records[held] = test::sample_played_out_record();
    for (auto _ : state) {
        view.show_hands(longer, longer_records);
        state.PauseTiming();
        view.show_hands(summaries, records);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel("the list already shows the session's earlier hands");
}

} // namespace

BENCHMARK(next_recorded_hand)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return run_gui_benchmarks(argc, argv);
}
