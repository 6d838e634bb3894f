#pragma once

// The wire without the program and without the stand-in: a kept curl connection as the program holds
// one, and a TLS server of the stand-in's HTTP library that does no work. Floors of what a request
// costs on either side.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace tv::bench {

// One kept connection to https://localhost:<port>, peer and host name verified against `ca`.
class KeptClient {
public:
    KeptClient(int port, const std::string& ca);
    ~KeptClient();
    KeptClient(const KeptClient&) = delete;
    KeptClient& operator=(const KeptClient&) = delete;

    long get() { return perform("/", nullptr); }
    long post(const std::string& body) { return perform("/markdown", &body); }
    // Connections opened so far: a figure and its floor must each keep theirs.
    long connects() const { return m_connects; }
    // Why the last request got no answer: curl's text, empty when it got one.
    std::string transport_error() const;
    // The last reply's body.
    std::string last;

private:
    long perform(const char* path, const std::string* body);

    std::string m_base;
    std::string m_ca;
    CURL* m_handle;
    CURLcode m_result = CURLE_OK;
    long m_connects = 0;
};

// On 127.0.0.1 with the stand-in's certificate and keep-alive. GET / answers "OK"; a POST to
// /markdown answers with `answer` when its body holds `marker`, otherwise with its own body.
class BareTlsServer {
public:
    BareTlsServer(const std::string& certificate, const std::string& key, std::string marker,
        std::string answer, int threads = 8);
    ~BareTlsServer();
    BareTlsServer(const BareTlsServer&) = delete;
    BareTlsServer& operator=(const BareTlsServer&) = delete;

    // 0 when it could not listen.
    int port() const { return m_port; }

private:
    std::string m_marker;
    std::string m_answer;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_listen_socket = -1;
    int m_port = 0;
};

} // namespace tv::bench
