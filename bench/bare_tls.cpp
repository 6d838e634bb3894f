/*
 * Provides the two ends of a bare TLS exchange: a curl client that reuses one handle, and an HTTPS
 * server that answers from memory. Each request of the client passes through perform, which sets
 * the handle up again, refills the public body and adds to the connection count. The server binds
 * in its constructor, then accepts on a thread of its own, which the destructor stops and joins. A
 * failed bind leaves the port at 0 and starts no thread.
 */
#include "bare_tls.h"

#include <httplib.h>

#include <sys/socket.h>

namespace tv::bench {

namespace {

// Curl may call this several times for one reply, so it appends. Returning fewer bytes than it was
// handed would make curl abort the transfer with a write error.
size_t keep_body(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

KeptClient::KeptClient(int port, const std::string& ca)
    : m_base("https://localhost:" + std::to_string(port))
    , m_ca(ca)
    , m_handle(curl_easy_init())
{
}

KeptClient::~KeptClient()
{
    curl_easy_cleanup(m_handle);
}

std::string KeptClient::transport_error() const
{
    return m_result == CURLE_OK ? std::string() : curl_easy_strerror(m_result);
}

long KeptClient::perform(const char* path, const std::string* body)
{
    last.clear();
    const std::string url = m_base + path;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_handle, CURLOPT_CAINFO, m_ca.c_str());
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &keep_body);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &last);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, 30L);
    if (body) {
        // The size goes first because COPYPOSTFIELDS copies at once and would otherwise measure
        // the body with strlen.
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, body->c_str());
    } else {
        // Options stay on the handle between requests, so a GET after a POST has to switch the
        // method back.
        curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
    }
    long status = 0;
    m_result = curl_easy_perform(m_handle);
    if (m_result == CURLE_OK) {
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        long opened = 0;
        // Counts only the connections this transfer had to open: 1 on the first request, 0 while
        // the kept one is reused.
        curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &opened);
        m_connects += opened;
    }
    return status;
}

BareTlsServer::BareTlsServer(const std::string& certificate, const std::string& key, std::string marker,
    std::string answer, int threads)
    : m_marker(std::move(marker))
    , m_answer(std::move(answer))
    , m_server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()))
{
    m_server->set_tcp_nodelay(true);
    // As the stand-in: a kept connection serves every request of its client, not the default five.
    m_server->set_keep_alive_max_count(1000000000);
    m_server->set_keep_alive_timeout(3600);
    m_server->set_read_timeout(10, 0);
    // Enough threads for the idle connections, or the library's pool locks new clients out.
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    m_server->Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
    m_server->Post("/markdown", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.find(m_marker) != std::string::npos)
            res.set_content(m_answer, "application/json");
        else
            res.set_content(req.body, "application/json");
    });
    // The hook sees sockets as the library makes them; the first is remembered so that its backlog
    // can be raised after the bind.
    m_server->set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        if (m_listen_socket < 0)
            m_listen_socket = sock;
    });
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return;
    // The same backlog as the stand-in's.
    if (m_listen_socket >= 0)
        ::listen(m_listen_socket, 1024);
    m_port = port;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

BareTlsServer::~BareTlsServer()
{
    // The thread is joinable only when the bind succeeded. stop makes listen_after_bind return, so
    // the join can end.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

} // namespace tv::bench
