// Parsing solver answers (console text and server JSON) and aggregating combinations into hand types.
#include "floor_check.h"

#include "foundation/poker_notation.h"
#include "sources/answer_parser.h"
#include "sources/solver_response.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tv;

namespace {

// Times the reading of one made-up strategy answer as console text and as JSON, and the averaging
// of its combinations into hand types. strategy_answer builds the text from a fixed seed, and
// strategy_json parses that text and packs the rows into a response, so the JSON carries the same
// frequencies. Setup runs before the timed loops. The entries labelled "reference" and the
// aggregation floor give a cost to hold the program's own functions against, and the floor must
// first reproduce the program's means.
constexpr int STRATEGY_ROWS = 4;

// One answer line of 1,326 frequencies as the console prints them.
std::string frequency_line(std::mt19937& random)
{
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::string line;
    char buffer[32];
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        // The space goes before every number but the first, so a line has exactly one character
        // between values and none before the newline. bare_from_chars depends on that.
        std::snprintf(buffer, sizeof buffer, "%s%.6f", i ? " " : "", share(random));
        line += buffer;
    }
    return line + "\n";
}

std::vector<std::string> strategy_answer()
{
    // A fresh generator with a constant seed gives every caller in the run the same text, which
    // keeps the benchmarks comparable.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < STRATEGY_ROWS; ++i)
        lines.push_back(frequency_line(random));
    lines.push_back("END\n");
    return lines;
}

const SuitMap& sample_suit_map()
{
    // No suit maps to itself, and applying the map twice gives the suit back: c becomes h, and h
    // becomes c.
    static const SuitMap map { { 'c', 'h' }, { 'd', 's' }, { 'h', 'c' }, { 's', 'd' } };
    return map;
}

NodeInfo sample_node(const std::string& path)
{
    NodeInfo node;
    node.node_id = path;
    node.node_type = NodeType::OOP_DEC;
    node.board = { "Ah", "Kd", "5c" };
    node.betpotsizes = { Decimal(0), Decimal(0), Decimal(5) };
    // Matches the number of children that strategy_json attaches.
    node.num_child = STRATEGY_ROWS;
    node.flags = "flags";
    return node;
}

// The same node as the server sends it under "response".
std::string strategy_json()
{
    const auto lines = strategy_answer();
    const auto rows = std::get<StrategyRows>(parse_answer("show_strategy", lines, sample_suit_map()));
    // Labels, paths and rows are matched by index, so both arrays must keep STRATEGY_ROWS entries
    // in the same order.
    const char* labels[STRATEGY_ROWS] = { "CHECK", "BET 1.5", "BET 3.5", "ALLIN" };
    const char* paths[STRATEGY_ROWS] = { "r:0:c", "r:0:b15", "r:0:b35", "r:0:b200" };
    SolverResponse response;
    response.range = rows[0];
    response.strategy = StrategyTable {};
    response.child_evs = StrategyTable {};
    response.children = ChildrenMap {};
    for (int i = 0; i < STRATEGY_ROWS; ++i) {
        response.strategy->insert_or_assign(labels[i], rows[static_cast<std::size_t>(i)]);
        // The rows are shifted by one so that child EVs differ from the strategy under the same
        // index: path 0 gets row 1, and path 3 wraps round to row 0.
        response.child_evs->insert_or_assign(
            paths[i], rows[static_cast<std::size_t>((i + 1) % STRATEGY_ROWS)]);
        response.children->insert_or_assign("child " + std::to_string(i), sample_node(paths[i]));
    }
    response.node = sample_node("r:0");
    response.eff_stack = Decimal(20);
    response.position = Position::OOP;
    return nlohmann::ordered_json(response).dump();
}

void text_answer(benchmark::State& state)
{
    const auto lines = strategy_answer();
    // Keys and answers run in parallel: one command here, with one block of lines.
    const std::vector<std::string> keys { "show_strategy" };
    const std::vector<std::vector<std::string>> answers { lines };
    for (auto _ : state) {
        auto parsed = parse_command_response(keys, answers, sample_suit_map());
        if (!parsed.valid)
            state.SkipWithError("answer not valid");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetLabel("target <= 0.25 ms");
}
BENCHMARK(text_answer)->Name("strategy text answer 4 x 1326 values")->Unit(benchmark::kMillisecond);

// What number reading alone costs on the same text.
void bare_from_chars(benchmark::State& state)
{
    const auto lines = strategy_answer();
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& line : lines) {
            const char* at = line.data();
            const char* end = at + line.size();
            while (at < end) {
                double value = 0.0;
                // On the closing "END\n" nothing parses: result.ptr stays at the start and value
                // stays 0.0, so the scan moves on one character at a time, four times, and adds
                // nothing to the sum.
                const auto result = std::from_chars(at, end, value);
                sum += value;
                // Steps over the single separator. After the last number of a row that is the
                // newline, which brings at to end and stops the loop.
                at = result.ptr + 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("reference");
}
BENCHMARK(bare_from_chars)->Name("bare from_chars over the same text")->Unit(benchmark::kMillisecond);

void json_answer(benchmark::State& state)
{
    const std::string text = strategy_json();
    for (auto _ : state) {
        auto document = read_ordered_json(text);
        // A document that can't be read and one that can't be converted both end as an empty
        // response, so one check covers both.
        auto response = document ? solver_response_from_json(*document) : std::nullopt;
        if (!response)
            state.SkipWithError("answer not valid");
        benchmark::DoNotOptimize(response);
    }
    state.SetLabel("target <= 4 ms; " + std::to_string(text.size() / 1024) + " KiB");
}
BENCHMARK(json_answer)->Name("strategy JSON answer read and converted")->Unit(benchmark::kMillisecond);

// The stock ordered reader searches every object for a repeated key on each insert.
void json_answer_stock_reader(benchmark::State& state)
{
    // The same text as in json_answer, so the two timings differ by the reader and not by the
    // input.
    const std::string text = strategy_json();
    for (auto _ : state) {
        auto document = nlohmann::ordered_json::parse(text);
        auto response = solver_response_from_json(document);
        benchmark::DoNotOptimize(response);
    }
    state.SetLabel("reference");
}
BENCHMARK(json_answer_stock_reader)
    ->Name("same JSON with the stock ordered reader")
    ->Unit(benchmark::kMillisecond);

void aggregation(benchmark::State& state)
{
    // Parsing stays outside the loop; only the conversion of the first row is timed.
    const auto lines = strategy_answer();
    const auto rows = std::get<StrategyRows>(parse_answer("show_strategy", lines, sample_suit_map()));
    for (auto _ : state) {
        auto types = convert_hands_to_hand_types(rows[0]);
        benchmark::DoNotOptimize(types);
    }
    state.SetLabel("target <= 20 us");
}
BENCHMARK(aggregation)->Name("1326 combinations into 169 hand types")->Unit(benchmark::kMicrosecond);

// The floor: the same sums and means over plain arrays, the combination to cell table given.
std::array<double, NUM_HAND_TYPES> floor_means(const std::vector<double>& values)
{
    std::array<double, NUM_HAND_TYPES> sums {};
    std::array<int, NUM_HAND_TYPES> counts {};
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        const double value = values[i];
        // Zero combinations count neither in the sum nor in the divisor. A cell holding 0.5, 0.25
        // and two zeros gets 0.75 / 2 = 0.375, not 0.1875.
        if (value == 0.0)
            continue;
        const auto cell = static_cast<std::size_t>(COMBINATION_MATRIX_CELL[i]);
        sums[cell] += value;
        ++counts[cell];
    }
    std::array<double, NUM_HAND_TYPES> means {};
    // A cell with no nonzero combination gets 0.0 instead of a division by zero.
    for (std::size_t cell = 0; cell < NUM_HAND_TYPES; ++cell)
        means[cell] = counts[cell] ? sums[cell] / counts[cell] : 0.0;
    return means;
}

// Mean wall-clock seconds per call over 200 calls; each result goes through DoNotOptimize so that
// the work isn't dropped.
template <typename Run> double seconds_of(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i)
        benchmark::DoNotOptimize(run());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 200;
}

void aggregation_floor(benchmark::State& state)
{
    const std::string label
        = "floor of \"1326 combinations into 169 hand types\": a minimal loop over arrays";
    state.SetLabel(label);
    const auto lines = strategy_answer();
    const auto rows = std::get<StrategyRows>(parse_answer("show_strategy", lines, sample_suit_map()));
    // Combinations missing from the row stay at 0.0, which floor_means passes over.
    std::vector<double> values(NUM_COMBINATIONS, 0.0);
    for (const auto& [combination, value] : rows[0])
        values[static_cast<std::size_t>(combination_index(combination))] = value;
    // The same means as the program's, cell by cell, and no dearer.
    const auto types = convert_hands_to_hand_types(rows[0]);
    const auto means = floor_means(values);
    for (const auto& [type, value] : types) {
        const int cell = matrix_cell_index(type);
        // The sign is tested first because a negative cell would turn into a huge index. The
        // tolerance allows for rounding when the same values are added in another order.
        if (cell < 0 || std::abs(means[static_cast<std::size_t>(cell)] - value) > 1e-12) {
            skip_repetition(
                state, "the floor's mean of " + std::string(type) + " differs from the program's");
            return;
        }
    }
    std::string cost;
    // The program's conversion goes first and the floor second. A false result ends the benchmark
    // before its timed loop.
    if (!floor_no_dearer(
            state, [&] { return seconds_of([&] { return convert_hands_to_hand_types(rows[0]); }); },
            [&] { return seconds_of([&] { return floor_means(values); }); }, cost))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(floor_means(values));
    state.SetLabel(label + ", the same " + std::to_string(types.size()) + " means; " + cost);
}
BENCHMARK(aggregation_floor)->Name("floor: the same means, a minimal loop")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
