// The trainer's history page with 500 stored sessions of 100 hands each (written by the trainer's own
// writer from a fixed seed): a click on Sessions, the statistics of every stored hand and a Filter
// press that matches every hand, each beside a bare read of the same files in the same run.
#include "history_fixture.h"
#include "skip_repetition.h"

#include "foundation/constants.h"
#include "foundation/heap_policy.h"
#include "foundation/localizable.h"
#include "sources/preflop_files.h"
#include "trainer/model/session_files.h"
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_chart_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/history_helpers.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/graphics_table_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace tv;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WAIT_MS = 120000;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Page {
    QTemporaryDir root;
    bench::WrittenHistory history;
    std::string folder;
    std::vector<std::filesystem::path> files;
    std::unique_ptr<QWidget> window;
    GTOTrainerHistoryView* view = nullptr;
    std::string error;

    Page()
    {
        init_folders_at(TARNVALE_PROGRAM_DIR, root.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
        folder = SESSION_HISTORIES_PATH();
        history = bench::write_history(folder);
        if (!history.error.empty()) {
            error = "history not written: " + history.error;
            return;
        }
        for (const auto& file : std::filesystem::recursive_directory_iterator(folder))
            if (file.is_regular_file())
                files.push_back(file.path());
        if (!get_selector_dict(std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion")) {
            error = "no catalogues";
            return;
        }
        window = std::make_unique<QWidget>();
        window->resize(1920, 1080);
        view = new GTOTrainerHistoryView(nullptr, nullptr, window.get());
        view->resize(1920, 1080);
        window->show();
        // The start-up read of the history, on the page's loader.
        if (!wait_for_load())
            error = "the start-up read did not finish";
        // The flop grids make their cells in batches after the page opens; a batch run inside a timed
        // click would be timed with it.
        else if (!wait_for_grids())
            error = "the flop grids did not finish their cells";
    }

    bool wait_for_grids()
    {
        const auto grids = window->findChildren<GraphicsTableView*>();
        const auto all_ready = [&] {
            return std::all_of(
                grids.begin(), grids.end(), [](const GraphicsTableView* grid) { return grid->is_ready(); });
        };
        QElapsedTimer waited;
        waited.start();
        while (!all_ready() && waited.elapsed() < WAIT_MS)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return all_ready();
    }

    GTOTrainerFilterView* filter() const { return view->filter_view(); }

    // Waits for the read to be shown; `stall_ms` becomes the longest time the interface thread did not
    // get to its events meanwhile (a timer that asks every 2 ms).
    bool wait_for_load(double* stall_ms = nullptr)
    {
        if (!filter()->is_loading_sessions())
            return true;
        QEventLoop loop;
        QObject::connect(filter(), &GTOTrainerFilterView::sessions_loaded_signal, &loop, &QEventLoop::quit);
        QTimer::singleShot(WAIT_MS, &loop, &QEventLoop::quit);
        QTimer ticks;
        QElapsedTimer since;
        since.start();
        double longest = 0;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, since.nsecsElapsed() / 1e6);
            since.restart();
        });
        ticks.start(2);
        loop.exec();
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        if (stall_ms)
            *stall_ms = std::max(*stall_ms, longest);
        return !filter()->is_loading_sessions();
    }

    bool wait_for_release()
    {
        QElapsedTimer waited;
        waited.start();
        while (filter()->is_releasing_sessions() && waited.elapsed() < WAIT_MS)
            ::usleep(200);
        return !filter()->is_releasing_sessions();
    }

    // Waits until all three charts have drawn after `plots` drawings in all.
    bool wait_for_charts(int plots)
    {
        QElapsedTimer waited;
        waited.start();
        while (chart_plots() < plots && waited.elapsed() < WAIT_MS)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return chart_plots() >= plots;
    }

    int chart_plots() const
    {
        return view->action_chart()->plot_count() + view->rankings_chart()->plot_count()
            + view->ev_loss_chart()->plot_count();
    }

    // A new change time for the file, as a rewrite gives it.
    static void touch(const std::filesystem::path& file) { ::utimes(file.c_str(), nullptr); }

    std::string size_label() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%d files, %d hands, %.1f MiB", history.files, history.hands,
            double(history.bytes) / (1024.0 * 1024.0));
        return text;
    }
};

// Built in main after the application object and gone before it, with its folder.
std::unique_ptr<Page> g_page;

Page& page()
{
    if (!g_page)
        g_page = std::make_unique<Page>();
    return *g_page;
}

bool ready(benchmark::State& state)
{
    if (!page().error.empty()) {
        skip_repetition(state, page().error);
        return false;
    }
    return true;
}

// The reference: every file read and parsed into sessions by the program's reader, nothing else.
void bare_read(benchmark::State& state)
{
    if (!ready(state))
        return;
    std::size_t sessions = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const SessionLoadResult result = load_sessions_from(page().folder);
        state.SetIterationTime(seconds_since(start));
        sessions = result.sessions.size();
    }
    if (int(sessions) != page().history.files)
        state.SkipWithError("not every session was read");
    state.SetLabel("reference: read + parse; " + page().size_label());
}

// The bytes alone: open, read and close of every file; the Sessions click with every file changed
// reads these bytes and no others.
void bare_bytes(benchmark::State& state)
{
    state.SetLabel("floor of \"history: Sessions click, every file changed\"; read only");
    if (!ready(state))
        return;
    const auto read_all = [] {
        std::size_t total = 0;
        std::string text;
        for (const auto& file : page().files) {
            // One read of the file's size, as the loader reads, not a stream taken byte by byte.
            std::ifstream in(file, std::ios::binary | std::ios::ate);
            text.resize(std::size_t(in.tellg()));
            in.seekg(0);
            in.read(text.data(), std::streamsize(text.size()));
            total += std::size_t(in.gcount());
        }
        return total;
    };
    if (page().files.size() != std::size_t(page().history.files)
        || read_all() != std::size_t(page().history.bytes)) {
        skip_repetition(state, "the floor does not read the history's bytes");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(read_all());
        state.SetIterationTime(seconds_since(start));
    }
    state.SetLabel(
        "floor of \"history: Sessions click, every file changed\"; read only, " + page().size_label());
}

// A click on Sessions until the list shows the files: the read on the loader, the summaries and the
// list. `changed` files get a new change time first, so that many are read and parsed again.
void sessions_click(benchmark::State& state, int changed, const char* what)
{
    if (!ready(state))
        return;
    Page& p = page();
    double interface_ms = 0;
    double stall_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < changed && i < int(p.files.size()); ++i)
            Page::touch(p.files[std::size_t(i)]);
        // The last click's sessions are freed off the interface thread after its list shows; a user's
        // next click comes long after that is done.
        if (!p.wait_for_release()) {
            state.SkipWithError("the last read's sessions were not freed");
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        p.filter()->on_filter_selection_changed(QStringLiteral("Sessions"));
        interface_ms = std::max(interface_ms, seconds_since(start) * 1000);
        if (!p.wait_for_load(&stall_ms)) {
            state.SkipWithError("the read did not finish");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
    if (int(p.filter()->session_list()->get_cells().size()) != p.history.files)
        state.SkipWithError("the list does not show every session");
    // Measured values go to counters: a label that differs between repetitions is dropped from the
    // aggregate rows.
    state.counters["interface_click_ms"] = interface_ms;
    state.counters["longest_stall_ms"] = stall_ms;
    state.SetLabel(std::string(what) + "; target <= 500 ms");
}

void sessions_click_unchanged(benchmark::State& state)
{
    sessions_click(state, 0, "files unchanged");
}
void sessions_click_one_changed(benchmark::State& state)
{
    sessions_click(state, 1, "one file changed");
}
void sessions_click_all_changed(benchmark::State& state)
{
    sessions_click(state, int(page().files.size()), "every file changed (read + parse all)");
}

HandSet every_hand()
{
    return get_hands_for_selection(page().history.situations, page().history.boards);
}

void statistics_of_every_hand(benchmark::State& state)
{
    if (!ready(state))
        return;
    const HandSet hands = every_hand();
    std::size_t losses = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const HandStatistics stats = get_statistics_from_hands(hands);
        state.SetIterationTime(seconds_since(start));
        losses = stats.ev_losses.size();
    }
    if (int(losses) != page().history.hands)
        state.SkipWithError("not every hand was counted");
    state.SetLabel(std::to_string(hands.size()) + " hands; target <= 50 ms");
}

// Filter pressed with every situation and flop of the history: the matching hands, their statistics
// and the three charts drawn.
void filter_press_every_hand(benchmark::State& state)
{
    if (!ready(state))
        return;
    Page& p = page();
    QStringList situations;
    for (const auto& s : p.history.situations)
        situations << QString::fromStdString(s);
    QStringList boards;
    for (const auto& b : p.history.boards)
        boards << QString::fromStdString(b);
    double press_ms = 0;
    for (auto _ : state) {
        const int plots = p.chart_plots();
        const auto start = Clock::now();
        p.filter()->on_selection_confirmed_signal(situations, boards);
        press_ms = std::max(press_ms, seconds_since(start) * 1000);
        if (!p.wait_for_charts(plots + 3)) {
            state.SkipWithError("the charts did not draw");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
    if (p.view->ev_loss_chart()->series().size() != std::size_t(p.history.hands) + 1)
        state.SkipWithError("the EV chart does not show every hand");
    state.counters["press_ms"] = press_ms;
    state.SetLabel(std::to_string(p.history.hands)
        + " hands matched; the press, then the charts drawn; target <= 200 ms");
}

} // namespace

BENCHMARK(bare_read)
    ->Name("history: bare read of every file")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bare_bytes)
    ->Name("history: bare bytes of every file")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sessions_click_all_changed)
    ->Name("history: Sessions click, every file changed")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sessions_click_one_changed)
    ->Name("history: Sessions click, one file changed")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sessions_click_unchanged)
    ->Name("history: Sessions click, files unchanged")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statistics_of_every_hand)
    ->Name("history: statistics of every hand")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(filter_press_every_hand)
    ->Name("history: Filter press matching every hand")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    keep_freed_heap(); // as the program's main does
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
    register_chart_fonts();
    Localizable::set_language("en");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_page.reset();
    return 0;
}
