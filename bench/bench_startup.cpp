// From process start to the login screen drawn, offscreen, against the stand-in server on loopback;
// once with no stored trainer history and once with 500 stored sessions of 100 hands each.
#include "floor_check.h"
#include "history_fixture.h"
#include "support/devserver_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LINE_WAIT_MS = 30000;

bool copy_tree(const QString& from, const QString& to)
{
    QDirIterator it(
        from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// A copy of the built program folder pointed at one stand-in server for the whole run.
struct StartupSetup {
    tv::test::DevServerFixture server;
    QTemporaryDir dir;
    QString error;

    explicit StartupSetup(bool with_history)
    {
        if (!server.start()) {
            error = "stand-in server: " + server.error();
            return;
        }
        const QString folder = dir.path();
        if (!copy_tree(TARNVALE_PROGRAM_DIR, folder)) {
            error = "could not copy the program folder";
            return;
        }
        QDir().mkpath(folder + "/UserLoginSystem/Keys");
        QFile::remove(folder + "/UserLoginSystem/Keys/jwtRS256.key.pub");
        QFile::remove(folder + "/client_config.txt");
        if (!QFile::copy(server.public_key_file(), folder + "/UserLoginSystem/Keys/jwtRS256.key.pub")
            || !server.write_client_config(folder + "/client_config.txt")) {
            error = "could not point the program at the server";
            return;
        }
        const QString sessions = folder + "/Resources/SessionHistories";
        QDir(sessions).removeRecursively();
        if (with_history) {
            history = tv::bench::write_history(sessions.toStdString());
            if (!history.error.empty())
                error = QString::fromStdString("history not written: " + history.error);
        }
    }

    tv::bench::WrittenHistory history;
};

StartupSetup& setup()
{
    static StartupSetup instance(false);
    return instance;
}

StartupSetup& setup_with_history()
{
    static StartupSetup instance(true);
    return instance;
}

// Per-run times of each variant, for the difference in the label.
std::vector<double>& times_without_history()
{
    static std::vector<double> times;
    return times;
}

double median_of(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the program once; the time until it reports `line` on its error stream, or -1.
double run_until_line(const QString& program, const QString& folder, const QByteArray& line)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TARNVALE_EXIT_WHEN_LOGIN_DRAWN", "1");
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);

    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList());
    QByteArray seen;
    double elapsed = -1;
    while (process.waitForReadyRead(LINE_WAIT_MS)) {
        seen += process.readAllStandardError();
        if (seen.contains(line)) {
            elapsed = timer.nsecsElapsed() / 1e9;
            break;
        }
    }
    if (!process.waitForFinished(LINE_WAIT_MS)) {
        process.kill();
        process.waitForFinished();
    }
    return elapsed;
}

// Times one process start per iteration; false after reporting a run that never drew.
bool time_process_starts(benchmark::State& state, const QString& program, const QString& folder,
    std::vector<double>* times = nullptr)
{
    for (auto _ : state) {
        const double seconds = run_until_line(program, folder, "[MAIN] Login screen drawn");
        if (seconds < 0) {
            state.SkipWithError("the process did not report its first paint");
            return false;
        }
        state.SetIterationTime(seconds);
        if (times)
            times->push_back(seconds);
    }
    return true;
}

// Every start runs beside a bare window's start, in changing order, so that a busy machine slows both
// alike; over_bare_window is the median of this repetition's starts over the median of its bare ones.
void startup_to_login_screen(benchmark::State& state)
{
    StartupSetup& s = setup();
    if (!s.error.isEmpty()) {
        skip_repetition(state, s.error.toStdString());
        return;
    }
    const QString program = s.dir.path() + "/tarnvale";
    std::vector<double> start_times;
    std::vector<double> bare_times;
    bool bare_first = true;
    for (auto _ : state) {
        double bare = -1;
        double start = -1;
        if (bare_first) {
            bare = run_until_line(TARNVALE_BARE_WINDOW, QDir::tempPath(), "[MAIN] Login screen drawn");
            start = run_until_line(program, s.dir.path(), "[MAIN] Login screen drawn");
        } else {
            start = run_until_line(program, s.dir.path(), "[MAIN] Login screen drawn");
            bare = run_until_line(TARNVALE_BARE_WINDOW, QDir::tempPath(), "[MAIN] Login screen drawn");
        }
        bare_first = !bare_first;
        if (start < 0 || bare < 0) {
            state.SkipWithError("a process did not report its first paint");
            return;
        }
        state.SetIterationTime(start);
        times_without_history().push_back(start);
        start_times.push_back(start);
        bare_times.push_back(bare);
    }
    const double bare = median_of(bare_times);
    state.counters["bare_window_ms"] = bare * 1e3;
    state.counters["over_bare_window"] = bare > 0 ? median_of(start_times) / bare : 0.0;
    state.SetLabel("target <= 200 ms and over_bare_window <= 3, each start paired with a bare window's");
}

void startup_with_history(benchmark::State& state)
{
    StartupSetup& s = setup_with_history();
    if (!s.error.isEmpty()) {
        skip_repetition(state, s.error.toStdString());
        return;
    }
    std::vector<double> times;
    if (!time_process_starts(state, s.dir.path() + "/tarnvale", s.dir.path(), &times))
        return;
    // The measured difference is a counter: a label that differs between repetitions is dropped from
    // the aggregate rows.
    state.counters["over_no_history_ms"] = (median_of(times) - median_of(times_without_history())) * 1000;
    char label[160];
    std::snprintf(label, sizeof label, "%d sessions, %.1f MiB; target <= +300 ms over no history",
        s.history.files, double(s.history.bytes) / (1024.0 * 1024.0));
    state.SetLabel(label);
}

void bare_window_process(benchmark::State& state)
{
    // The ratio to print is the one measured in pairs; this row's own time is taken apart from the
    // program's starts.
    const std::string label = "reference for \"process start to login screen drawn\", paired in the "
                              "figure's counter over_bare_window: a bare Qt process showing a window";
    state.SetLabel(label);
    StartupSetup& s = setup();
    if (!s.error.isEmpty()) {
        skip_repetition(state, s.error.toStdString());
        return;
    }
    // Both report the same first paint; the bare window must not start slower than the program.
    std::string cost;
    if (!floor_no_dearer(
            state,
            [&] {
                return run_until_line(s.dir.path() + "/tarnvale", s.dir.path(), "[MAIN] Login screen drawn");
            },
            [&] {
                return run_until_line(TARNVALE_BARE_WINDOW, QDir::tempPath(), "[MAIN] Login screen drawn");
            },
            cost))
        return;
    if (time_process_starts(state, TARNVALE_BARE_WINDOW, QDir::tempPath()))
        state.SetLabel(label + "; " + cost);
}

BENCHMARK(startup_to_login_screen)
    ->Name("process start to login screen drawn")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(startup_with_history)
    ->Name("process start to login screen drawn, 500 sessions stored")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bare_window_process)
    ->Name("bare Qt process to its window drawn")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
