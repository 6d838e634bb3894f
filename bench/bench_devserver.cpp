// The stand-in server on loopback, each figure beside a bare TLS echo of the same HTTP library.
#include "support/devserver_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t keep_body(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One kept connection, as the program holds it.
class Client {
public:
    Client(int port, const std::string& ca)
        : m_base("https://localhost:" + std::to_string(port))
        , m_ca(ca)
        , m_handle(curl_easy_init())
    {
    }
    ~Client() { curl_easy_cleanup(m_handle); }
    long get() { return perform("/", nullptr); }
    long post(const std::string& body) { return perform("/markdown", &body); }
    std::string last;

private:
    long perform(const char* path, const std::string* body)
    {
        last.clear();
        const std::string url = m_base + path;
        curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_handle, CURLOPT_CAINFO, m_ca.c_str());
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &keep_body);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &last);
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, 30L);
        if (body) {
            curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
            curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, body->c_str());
        } else {
            curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
        }
        long status = 0;
        if (curl_easy_perform(m_handle) == CURLE_OK)
            curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    std::string m_base;
    std::string m_ca;
    CURL* m_handle;
};

struct Servers {
    tv::test::DevServerFixture devserver;
    std::unique_ptr<httplib::SSLServer> echo;
    std::thread echo_thread;
    int echo_port = 0;
    std::string access;
    std::string key_dir;

    Servers()
    {
        if (!devserver.start())
            return;
        Client c(devserver.port(), devserver.ca_file().toStdString());
        c.post(R"({"request_type": "login_userdata", "username": "demo", "pw": "Tarnvale-demo-1", "software_version": "1.6.5"})");
        access = nlohmann::json::parse(c.last, nullptr, false).value("token", nlohmann::json::object()).value("access-token", "");
    }
    // The bare echo shares the stand-in's certificate: same library, same TLS, no work.
    void start_echo(const std::string& cert, const std::string& key)
    {
        echo = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        echo->set_tcp_nodelay(true);
        // Enough threads for the idle connections, or the library's pool locks new clients out.
        echo->new_task_queue = [] { return new httplib::ThreadPool(600); };
        echo->Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        echo->Post("/markdown", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        echo_port = echo->bind_to_any_port("127.0.0.1");
        echo_thread = std::thread([this] { echo->listen_after_bind(); });
    }
    ~Servers()
    {
        if (echo) {
            echo->stop();
            echo_thread.join();
        }
    }
};

Servers* g_servers = nullptr;

int port_of(bool bare)
{
    return bare ? g_servers->echo_port : g_servers->devserver.port();
}

std::string ca()
{
    return g_servers->devserver.ca_file().toStdString();
}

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
    Client c(port_of(state.range(0)), ca());
    c.get();
    for (auto _ : state)
        if (c.get() != 200)
            state.SkipWithError("liveness failed");
    state.SetLabel(state.range(0) ? "bare TLS echo" : "stand-in; target 2 ms");
}
BENCHMARK(BM_liveness)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_show_strategy(benchmark::State& state)
{
    Client c(port_of(state.range(0)), ca());
    const std::string token = g_servers->access;
    c.post(R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhKd5c", "token": ")" + token + "\"}");
    const std::string show = R"({"request_type": "show_strategy", "node": "r:0", "token": ")" + token + "\"}";
    for (auto _ : state)
        if (c.post(show) != 200)
            state.SkipWithError("show_strategy failed");
    state.SetLabel(state.range(0) ? "bare TLS echo" : "stand-in; target 5 ms");
}
BENCHMARK(BM_show_strategy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

// A new client's first answer while 500 connections are held open and idle.
void BM_new_client_with_500_idle(benchmark::State& state)
{
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<Client>(port_of(state.range(0)), ca()));
        idle.back()->get();
    }
    for (auto _ : state) {
        Client fresh(port_of(state.range(0)), ca());
        if (fresh.get() != 200)
            state.SkipWithError("new client not answered");
    }
    if (!state.range(0))
        state.counters["server_rss_MB"] = rss_kb(g_servers->devserver.process_id()) / 1024.0;
    state.SetLabel(state.range(0) ? "bare TLS echo" : "stand-in; target 1 s, RSS < 300 MB");
}
BENCHMARK(BM_new_client_with_500_idle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    Servers servers;
    if (servers.access.empty())
        return 1;
    g_servers = &servers;
    const QString dir = servers.devserver.ca_file().section('/', 0, -2);
    servers.start_echo((dir + "/cert-trusted.pem").toStdString(), (dir + "/server.key").toStdString());
    benchmark::RunSpecifiedBenchmarks();
    g_servers = nullptr;
    curl_global_cleanup();
    return 0;
}
