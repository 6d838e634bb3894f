// Answers of the sample postflop tree, as the stand-in server and console give them per request.
#include "sampledata/sample_answers.h"
#include "sampledata/sample_tree.h"

#include <benchmark/benchmark.h>

using namespace tv::sample;

namespace {

// Times strategy and range lookups in one sample tree, and the full show_strategy answer built on
// it as a server response and as console text. The lookups and the server answer share the tree
// opened here on first use, while the console loads its own by command.
const SampleTree& tree()
{
    static const SampleTree sample = *SampleTree::open("BTNvsBB_25bb_OPEN_2x_AhKd5c");
    return sample;
}

const char* const ROOT = "r:0";
// The tree's name carries Ah, Kd and 5c; this path adds Ts and 2h, which makes five board cards.
const char* const RIVER = "r:0:c:c:Ts:c:c:2h";

void strategy_at(benchmark::State& state, const char* node)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tree().strategy(node));
    state.SetLabel("target: well under 3 ms");
}

void range_at(benchmark::State& state, const char* node)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tree().range(Position::IP, node));
    state.SetLabel("target: well under 3 ms");
}

void server_strategy_answer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(show_strategy_response(tree(), RIVER, true));
    state.SetLabel("show_strategy with child EVs, answer layout");
}

void console_strategy_answer(benchmark::State& state)
{
    SampleConsole console;
    // The tree must be loaded before the loop, since the console keeps it between commands and
    // show_strategy names only a node.
    console.answer("load_tree BTNvsBB_25bb_OPEN_2x_AhKd5c.cfr");
    const std::string command = std::string("show_strategy ") + RIVER;
    for (auto _ : state)
        benchmark::DoNotOptimize(console.answer(command));
    state.SetLabel("show_strategy as console text");
}

} // namespace

// The second argument only names the case; the third is passed on as node.
BENCHMARK_CAPTURE(strategy_at, root, ROOT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(strategy_at, river, RIVER)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(range_at, river, RIVER)->Unit(benchmark::kMillisecond);
BENCHMARK(server_strategy_answer)->Unit(benchmark::kMillisecond);
BENCHMARK(console_strategy_answer)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
