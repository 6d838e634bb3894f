// The stand-in server on loopback, each figure beside a bare TLS echo of the same HTTP library.
#include "bare_tls.h"
#include "foundation/json.h"
#include "skip_repetition.h"
#include "support/devserver_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tv::bench::BareTlsServer;
using tv::bench::KeptClient;

struct Servers {
    tv::test::DevServerFixture devserver;
    std::unique_ptr<BareTlsServer> echo;
    std::string access;

    Servers()
    {
        if (!devserver.start())
            return;
        KeptClient c(devserver.port(), devserver.ca_file().toStdString());
        c.post(
            R"({"request_type": "login_userdata", "username": "demo", "pw": "Tarnvale-demo-1", "software_version": "1.6.5"})");
        access = nlohmann::json::parse(c.last, nullptr, false)
                     .value("token", nlohmann::json::object())
                     .value("access-token", "");
        // The tree has to be loaded under this token before its root node can be shown. The status
        // is not looked at here, since the show_strategy request that follows is checked for 200.
        c.post(R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhKd5c", "token": ")" + access
            + "\"}");
        if (c.post(R"({"request_type": "show_strategy", "node": "r:0", "token": ")" + access + "\"}") == 200)
            strategy_reply = c.last;
    }
    // Its show_strategy answer is the stand-in's own bytes, taken once.
    std::string strategy_reply;
};

Servers* g_servers = nullptr;

int port_of(bool bare)
{
    return bare ? g_servers->echo->port() : g_servers->devserver.port();
}

std::string ca()
{
    return g_servers->devserver.ca_file().toStdString();
}

// Finds the resident size in the process's status file. For "VmRSS:   51200 kB", substr(6) drops
// the key, stol skips the blanks and stops before the unit, giving 51200. The result is -1 when
// the file or the line is missing, as after the process has ended.
long rss_kb(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void BM_liveness(benchmark::State& state)
{
    const std::string label = state.range(0)
        ? "floor of \"BM_liveness/0\"; bare TLS echo, one kept connection"
        : "stand-in; target 2 ms";
    state.SetLabel(label);
    KeptClient c(port_of(state.range(0)), ca());
    // This untimed request also makes the TLS handshake, so the timed loop measures requests on an
    // open connection.
    if (c.get() != 200 || c.last.empty()) {
        skip_repetition(state, "liveness failed");
        return;
    }
    const long before = c.connects();
    for (auto _ : state)
        if (c.get() != 200)
            state.SkipWithError("liveness failed");
    // A reconnect would put a handshake into the timings, so a count that moved during the loop
    // makes the row an error instead of a figure.
    if (c.connects() != before)
        state.SkipWithError("the connection was not kept");
}
BENCHMARK(BM_liveness)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_show_strategy(benchmark::State& state)
{
    const std::string label = state.range(0)
        ? "floor of \"BM_show_strategy/0\"; bare TLS echo of the stand-in's "
            + std::to_string(g_servers->strategy_reply.size()) + " bytes"
        : "stand-in; target 5 ms";
    state.SetLabel(label);
    KeptClient c(port_of(state.range(0)), ca());
    const std::string token = g_servers->access;
    c.post(
        R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhKd5c", "token": ")" + token + "\"}");
    // Holds the quoted "show_strategy" that main gives the echo as its marker, so the echo answers
    // with the recorded reply instead of this text.
    const std::string show = R"({"request_type": "show_strategy", "node": "r:0", "token": ")" + token + "\"}";
    // The floor sends the very bytes the stand-in answers with.
    if (c.post(show) != 200 || c.last.empty() || c.last != g_servers->strategy_reply) {
        skip_repetition(state, "the answer differs from the stand-in's show_strategy bytes");
        return;
    }
    const long before = c.connects();
    for (auto _ : state)
        if (c.post(show) != 200)
            state.SkipWithError("show_strategy failed");
    if (c.connects() != before)
        state.SkipWithError("the connection was not kept");
}
BENCHMARK(BM_show_strategy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

// A new client's first answer while 500 connections are held open and idle.
void BM_new_client_with_500_idle(benchmark::State& state)
{
    // The clients live until the function returns, so their connections stay open through the
    // timed loop and the memory reading after it. Main gives the echo 600 threads, enough for
    // these 500 and the new client.
    std::vector<std::unique_ptr<KeptClient>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<KeptClient>(port_of(state.range(0)), ca()));
        // The handle connects only when it performs a request; without this one there would be no
        // connection to hold open.
        idle.back()->get();
    }
    for (auto _ : state) {
        // Built inside the loop on purpose: each iteration pays for a new handle, the TCP and TLS
        // handshakes, one answer and the teardown.
        KeptClient fresh(port_of(state.range(0)), ca());
        if (fresh.get() != 200)
            state.SkipWithError("new client not answered");
    }
    if (!state.range(0))
        state.counters["server_rss_MB"] = rss_kb(g_servers->devserver.process_id()) / 1024.0;
    state.SetLabel(state.range(0) ? "bare TLS echo" : "stand-in; target 1 s, RSS < 300 MB");
}
BENCHMARK(BM_new_client_with_500_idle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The requests of one client, in the order the program sends them: connect, version, login, a tree,
// then node steps.
std::vector<std::string> mixed_requests(const std::string& token)
{
    // Closes the JSON object that each request below leaves open. With token abc, the solver_time
    // step becomes {"request_type": "solver_time", "token": "abc"}.
    const std::string t = R"(, "token": ")" + token + "\"}";
    const std::string login
        = R"({"request_type": "login_userdata", "username": "demo", "pw": "Tarnvale-demo-1", "software_version": "1.6.5"})";
    const std::vector<std::string> steps = {
        "", // liveness
        R"({"request_type": "show_node", "node": "r:0")" + t,
        R"({"request_type": "show_children", "node": "r:0")" + t,
        R"({"request_type": "show_strategy", "node": "r:0")" + t,
        R"({"request_type": "show_range", "node": "r:0", "position": "IP")" + t,
        R"({"request_type": "show_equity", "node": "r:0", "position": "OOP")" + t,
        R"({"request_type": "show_ev", "node": "r:0", "position": "IP")" + t,
        R"({"request_type": "solver_time")" + t,
    };
    // An empty string stands for the liveness GET, every other entry for a POST body. Four opening
    // requests leave 96 places, which the eight steps fill in exactly 12 rounds.
    std::vector<std::string> requests = { "", R"({"request_type": "version_num"})", login,
        R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhKd5c")" + t };
    for (std::size_t i = 0; requests.size() < 100; ++i)
        requests.push_back(steps[i % steps.size()]);
    return requests;
}

// Takes its own copy to sort, so the caller's order is kept. The index is the share of the size,
// rounded down and held to the last element: of 6400 values, 0.50 picks index 3200 and 1.0 would
// pick 6400, so it becomes 6399, the maximum. No values give 0.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

// What the row says of a failed request: which, and the answer or why there was none.
std::string failure_text(int client, const std::string& request, long status, const KeptClient& c, double ms)
{
    // Parsed without exceptions, so text that is not JSON yields "?" as its type rather than
    // throwing inside a client thread.
    const auto parsed = nlohmann::json::parse(request, nullptr, false);
    const std::string type = request.empty() ? "liveness"
        : parsed.is_object()                 ? parsed.value("request_type", std::string("?"))
                                             : std::string("?");
    std::string text = "client " + std::to_string(client) + " " + type + " after "
        + std::to_string(static_cast<long>(ms)) + " ms: ";
    // Curl's text is there only when the transfer failed, in which case the status is 0 and says
    // nothing. Otherwise the status and at most 120 bytes of the body are shown.
    if (!c.transport_error().empty())
        return text + c.transport_error();
    return text + "status " + std::to_string(status) + " " + c.last.substr(0, 120);
}

// 64 clients at once, 100 mixed requests each, every client on its own kept connection.
void BM_64_clients_x_100_mixed(benchmark::State& state)
{
    const bool bare = state.range(0);
    const std::vector<std::string> requests = mixed_requests(g_servers->access);
    std::vector<double> all;
    std::vector<double> logins;
    std::vector<double> others;
    std::atomic<int> errors { 0 };
    std::mutex failure_mutex;
    std::string failure;
    for (auto _ : state) {
        // One vector per client, so each thread appends only to its own slot and the timings need
        // no lock. They are merged after the joins.
        std::vector<std::vector<double>> times(64);
        std::vector<std::vector<double>> login_times(64);
        std::vector<std::vector<double>> other_times(64);
        std::vector<std::thread> clients;
        for (int i = 0; i < 64; ++i)
            clients.emplace_back([&, i] {
                KeptClient c(port_of(bare), ca());
                for (const std::string& request : requests) {
                    const auto start = std::chrono::steady_clock::now();
                    const long status = request.empty() ? c.get() : c.post(request);
                    const double ms
                        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                              .count();
                    // Logins are timed apart as well as in the total: each client sends one, so an
                    // iteration gives 64 logins and 6336 other requests.
                    const bool login = request.find("login_userdata") != std::string::npos;
                    if (status != 200
                        || (!bare && login && c.last.find("access-token") == std::string::npos)) {
                        ++errors;
                        // The counter is atomic, but the text is not. The lock lets one client
                        // write it, and later failures find it filled and leave it alone.
                        std::lock_guard<std::mutex> lock(failure_mutex);
                        if (failure.empty())
                            failure = failure_text(i, request, status, c, ms);
                    }
                    times[i].push_back(ms);
                    (login ? login_times : other_times)[i].push_back(ms);
                }
            });
        // After these joins no client touches the vectors or the failure text, so the code below
        // reads them without the lock.
        for (std::thread& t : clients)
            t.join();
        for (int i = 0; i < 64; ++i) {
            all.insert(all.end(), times[i].begin(), times[i].end());
            logins.insert(logins.end(), login_times[i].begin(), login_times[i].end());
            others.insert(others.end(), other_times[i].begin(), other_times[i].end());
        }
    }
    if (errors > 0)
        state.SkipWithError(
            (std::to_string(errors.load()) + " requests failed, the first: " + failure).c_str());
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["max_ms"] = percentile(all, 1.0);
    state.counters["p99_without_logins_ms"] = percentile(others, 0.99);
    state.counters["login_p50_ms"] = percentile(logins, 0.50);
    state.counters["login_max_ms"] = percentile(logins, 1.0);
    state.counters["errors"] = errors.load();
    state.SetLabel(bare ? "bare TLS echo" : "stand-in; target p99 100 ms, no error");
}
BENCHMARK(BM_64_clients_x_100_mixed)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// 64 refused logins at once, each on a new connection and for a name of its own, so that no
// back-off saves the hash: the server's resident memory at its highest while they run.
void BM_64_parallel_refused_logins(benchmark::State& state)
{
    const bool bare = state.range(0);
    // Static, so the number keeps rising across both arguments and any repetitions, and no user
    // name such as nobody-0-63 comes up twice in a run.
    static std::atomic<int> round { 0 };
    long peak_kb = 0;
    std::atomic<int> unexpected { 0 };
    for (auto _ : state) {
        const int r = round++;
        std::atomic<bool> running { true };
        // Reads the memory about every 2 ms while the clients run. Only this thread writes
        // peak_kb, and the main thread reads it after the join. A failed reading of -1 never
        // replaces the peak, which starts at 0.
        std::thread sampler([&] {
            while (running) {
                peak_kb = std::max(peak_kb, rss_kb(g_servers->devserver.process_id()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        std::vector<std::thread> clients;
        for (int i = 0; i < 64; ++i)
            clients.emplace_back([&, i] {
                KeptClient c(port_of(bare), ca());
                const std::string name = "nobody-" + std::to_string(r) + "-" + std::to_string(i);
                const long status = c.post(R"({"request_type": "login_userdata", "username": ")" + name
                    + R"(", "pw": "Wrong-pass-9", "software_version": "1.6.5"})");
                if (status != (bare ? 200 : 401))
                    ++unexpected;
            });
        for (std::thread& t : clients)
            t.join();
        // Cleared only once every client is done, so the sampling spans all the logins. The
        // sampler must be joined before running goes out of scope, as it holds a reference to it.
        running = false;
        sampler.join();
    }
    if (unexpected > 0)
        state.SkipWithError("a login was not refused");
    if (!bare)
        state.counters["server_peak_rss_MB"] = peak_kb / 1024.0;
    state.SetLabel(bare ? "bare TLS echo" : "stand-in; target RSS < 200 MB");
}
BENCHMARK(BM_64_parallel_refused_logins)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A fresh account on the stand-in through its mails, so each round starts with mails not yet limited.
bool register_account(const std::string& user, const std::string& email)
{
    KeptClient c(g_servers->devserver.port(), ca());
    c.post(R"({"request_type": "create_activation_code", "email": ")" + email + "\"}");
    // The code comes from the newest mail to this address, so the request above has to be answered
    // first. An empty code ends the registration below without sending it.
    const QString code = tv::test::DevServerFixture::activation_code_in(
        g_servers->devserver.latest_mail_to(QString::fromStdString(email)));
    return !code.isEmpty()
        && c.post(R"({"request_type": "register", "username": ")" + user
               + R"(", "pw": "Forgetful-pass-1", "email": ")" + email + R"(", "code": ")" + code.toStdString()
               + "\"}")
        == 200;
}

// The first three password_forgotten requests (those that still send a mail) for an address with an
// account and for one without, in turns on one kept connection, which goes first changing each round:
// the medians must not tell them apart.
void BM_password_forgotten_first_three(benchmark::State& state)
{
    // Gives each round an address of its own, also when the benchmark is repeated, so earlier
    // requests do not count towards its first three.
    static std::atomic<int> round { 0 };
    std::vector<double> known;
    std::vector<double> unknown;
    bool failed = false;
    for (auto _ : state) {
        const int n = round++;
        const std::string r = std::to_string(n);
        state.PauseTiming();
        const std::string email = "forgetful" + r + "@example.com";
        failed = failed || !register_account("forgetful" + r, email);
        KeptClient c(g_servers->devserver.port(), ca());
        // Opens the connection while the clock is paused; otherwise the first timed request alone
        // would carry the handshake and burden whichever address goes first.
        c.get();
        state.ResumeTiming();
        for (int i = 0; i < 3; ++i) {
            // Even rounds yield true, false and odd rounds false, true, so neither kind of address
            // always gains or loses by its place.
            for (const bool has_account : { n % 2 == 0, n % 2 != 0 }) {
                const std::string address = has_account ? email : "nobody" + r + "@example.com";
                const auto start = std::chrono::steady_clock::now();
                const long status
                    = c.post(R"({"request_type": "password_forgotten", "email": ")" + address + "\"}");
                const double ms
                    = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                          .count();
                // Both kinds of address must get status 200 and a body with "success"; a
                // difference there would tell them apart without any timing.
                failed = failed || status != 200 || c.last.find("\"success\"") == std::string::npos;
                (has_account ? known : unknown).push_back(ms);
            }
        }
    }
    if (failed)
        state.SkipWithError("a request failed");
    // Eight rounds of three requests give 24 values a side, and percentile takes index 12 of the
    // sorted values, the upper of the middle two.
    const double known_ms = percentile(known, 0.5);
    const double unknown_ms = percentile(unknown, 0.5);
    state.counters["known_p50_ms"] = known_ms;
    state.counters["unknown_p50_ms"] = unknown_ms;
    state.counters["gap_ms"] = std::abs(known_ms - unknown_ms);
    state.SetLabel("address with an account beside one without; target gap within 5 ms");
}
BENCHMARK(BM_password_forgotten_first_three)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// CPU time of all threads of a process so far, in milliseconds.
double cpu_ms(qint64 pid)
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const QDir dir(QString::fromStdString(tasks));
    for (const QString& task : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The first field of schedstat is the time the thread has spent on the CPU, in
        // nanoseconds; dividing by 1e6 gives milliseconds. A thread that ends between the listing
        // and this read adds nothing.
        std::ifstream stat(tasks + "/" + task.toStdString() + "/schedstat");
        double ns = 0;
        if (stat >> ns)
            total += ns / 1e6;
    }
    return total;
}

// The stand-in's CPU time per second while kept connections say nothing.
void BM_idle_connections_server_cpu(benchmark::State& state)
{
    std::vector<std::unique_ptr<KeptClient>> idle;
    // With argument 0 no connection is made, and that row is the baseline the rows with 20 and 50
    // are compared to.
    for (int i = 0; i < state.range(0); ++i) {
        idle.push_back(std::make_unique<KeptClient>(g_servers->devserver.port(), ca()));
        idle.back()->get();
    }
    const qint64 pid = g_servers->devserver.process_id();
    double per_second = 0;
    for (auto _ : state) {
        const double before = cpu_ms(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Divides by the time that really passed, since a sleep may last longer than asked. With
        // 30 ms of CPU time over 2.0 s the result is 15 ms per second.
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        per_second = (cpu_ms(pid) - before) / seconds;
    }
    state.counters["server_cpu_ms_per_s"] = per_second;
    state.SetLabel("idle kept connections; target no more than with none");
}
// Wall time is reported because the benchmark thread mostly sleeps; the figure that matters is the
// counter.
BENCHMARK(BM_idle_connections_server_cpu)
    ->Arg(0)
    ->Arg(20)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before Servers, whose constructor already makes a curl client, and before any
    // benchmark starts threads that use curl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    Servers servers;
    // Without a token or a recorded reply there is nothing to compare, so the run ends before any
    // benchmark.
    if (servers.access.empty() || servers.strategy_reply.empty())
        return 1;
    g_servers = &servers;
    // The bare echo shares the stand-in's certificate: same library, same TLS, no work.
    servers.echo = std::make_unique<BareTlsServer>(
        tv::test::DevServerFixture::certificate_file(tv::test::ServerCertificate::Trusted).toStdString(),
        tv::test::DevServerFixture::server_key_file().toStdString(), R"("show_strategy")",
        servers.strategy_reply, 600);
    if (servers.echo->port() <= 0)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The servers are still alive here and are destroyed when main returns. Every benchmark has
    // dropped its clients by now, so no curl handle outlives the global cleanup.
    g_servers = nullptr;
    curl_global_cleanup();
    return 0;
}
