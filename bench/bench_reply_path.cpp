// A solver reply on the road the program takes (the client's reply reading, the reply checks of the
// remote solver, the answer layout) beside the JSON reader alone, on the same bytes in the same run.
#include "floor_check.h"
#include "reply_road.h"

#include "foundation/heap_policy.h"
#include "sampledata/sample_answers.h"
#include "sampledata/sample_tree.h"

#include <benchmark/benchmark.h>

using namespace tv;
using namespace tv::bench;

namespace {

// The stand-in server's show_strategy reply at the root of the sample tree, child EVs included.
const std::string& strategy_reply()
{
    static const std::string body = [] {
        const auto tree = sample::SampleTree::open("BTNvsBB_25bb_OPEN_2x_AhKd5c");
        nlohmann::ordered_json response;
        to_json(response, sample::show_strategy_response(*tree, "r:0", true));
        nlohmann::ordered_json reply = nlohmann::ordered_json::object();
        reply["response"] = std::move(response);
        return reply.dump();
    }();
    return body;
}

std::string size_label(const std::string& text)
{
    return std::to_string(text.size() / 1000) + " KB";
}

// Both roads in every iteration, in changing order, each timed on this thread's own clock, so that a
// busy machine slows both alike. The time shown is the program's road; the counter path_over_reader
// is its total over the reader's in the same iterations. Registered first: the CSV header takes its
// counter columns from the first entry.
void in_turn(benchmark::State& state)
{
    const std::string& body = strategy_reply();
    bool reader_first = true;
    double path_total = 0.0;
    double reader_total = 0.0;
    for (auto _ : state) {
        double path = 0.0;
        double reader = 0.0;
        // Each road frees the document it read, as the program does; the laid-out answer is kept.
        // What runs second meets the heap the first one left, hence the changing order.
        const auto time_reader = [&] {
            const double start = thread_cpu_seconds();
            bool read = false;
            {
                auto document = read_ordered_json(body);
                read = document.has_value();
                benchmark::DoNotOptimize(document);
            }
            reader = thread_cpu_seconds() - start;
            return read;
        };
        std::optional<SolverResponse> response;
        const auto time_path = [&] {
            const double start = thread_cpu_seconds();
            response = read_as_the_program_does(body);
            path = thread_cpu_seconds() - start;
            return response.has_value();
        };
        const bool ok = reader_first ? time_reader() && time_path() : time_path() && time_reader();
        reader_first = !reader_first;
        if (!ok) {
            state.SkipWithError("reply not read");
            break;
        }
        benchmark::DoNotOptimize(response);
        path_total += path;
        reader_total += reader;
        state.SetIterationTime(path);
    }
    state.counters["path_over_reader"] = reader_total > 0.0 ? path_total / reader_total : 0.0;
    state.SetLabel("program road in turn with the reader; target path_over_reader <= 1.3");
}
BENCHMARK(in_turn)
    ->Name("strategy reply in turn with the reader")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void program_reply_path(benchmark::State& state)
{
    const std::string& body = strategy_reply();
    for (auto _ : state) {
        auto response = read_as_the_program_does(body);
        if (!response || !response->strategy) {
            state.SkipWithError("answer not valid");
            break;
        }
        benchmark::DoNotOptimize(response);
    }
    state.SetLabel("target <= 1.3 x the reader alone; " + size_label(body));
}
BENCHMARK(program_reply_path)
    ->Name("strategy reply: client reading to answer layout")
    ->Unit(benchmark::kMillisecond);

void reader_alone(benchmark::State& state)
{
    const std::string label
        = "reference for \"strategy reply: client reading to answer layout\"; the same document";
    state.SetLabel(label);
    const std::string& body = strategy_reply();
    // The reference reads the very document that the program's road reads, and costs no more.
    const RequestResult program = BaseClient::read_reply(HttpResponse { 200, "OK", body });
    const auto read = read_ordered_json(body);
    if (!program.reply || !read || *read != *program.reply) {
        skip_repetition(state, "the reader alone reads another document than the program's road");
        return;
    }
    std::string cost;
    if (!floor_no_dearer(
            state, [&] { return cpu_seconds_of([&] { return read_as_the_program_does(body).has_value(); }); },
            [&] { return cpu_seconds_of([&] { return read_ordered_json(body).has_value(); }); }, cost, 5))
        return;
    for (auto _ : state) {
        auto document = read_ordered_json(body);
        if (!document) {
            state.SkipWithError("reply not read");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetLabel(label + "; " + size_label(body) + "; " + cost);
}
BENCHMARK(reader_alone)->Name("strategy reply: fast JSON reader alone")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program's own allocator settings.
    keep_freed_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
