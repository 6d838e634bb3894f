#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {

// One answer as it leaves the server: the headers at once (with the body's full length), then the
// body whole or trickled.
struct HostileReply {
    int status = 200;
    QByteArray body;
    int bytes_per_second = 0; // 0: the body leaves at once

    // A body of `size` bytes that is one JSON object: {"error": "xxx..."}.
    static HostileReply huge(qint64 size);
    // A body nested `depth` arrays deep.
    static HostileReply nested(int depth);
    // The stand-in's answer to the version check.
    static HostileReply version(const QString& software_version);
};

// A TLS server of the tests' own on 127.0.0.1, for replies the stand-in cannot send: it speaks
// just enough HTTP/1.1 for the program's client (GET / answers "OK", POST /markdown answers by the
// request's "request_type"), keeps connections open between requests, and presents the stand-in
// fixture's trusted certificate, so a client that trusts DevServerFixture's ca_file() accepts it.
// Every connection runs on a thread of its own; stop() cuts them all, trickles included.
class HostileServer {
public:
    HostileServer();
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // Binds a free loopback port and starts accepting; false with error() on failure.
    bool start();
    void stop();
    QString error() const { return m_error; }

    QString host() const { return QStringLiteral("localhost"); }
    quint16 port() const { return m_port; }
    QString ca_file() const;
    // client_config.txt lines that point a client at this server.
    QString client_config_text() const;

    // The answer to every request of this type; the type "" answers every other one.
    void set_reply(const std::string& request_type, HostileReply reply);

    // The type of every request received, oldest first ("liveness" for GET /).
    QStringList requests() const;
    // The bodies of the POST requests, oldest first.
    std::vector<QByteArray> request_bodies() const;
    // Answers begun and not yet sent whole nor cut.
    int answers_in_progress() const;

private:
    struct Connection;
    void accept_loop();
    void serve(int fd);
    bool answer(Connection& connection, const HostileReply& reply);
    // Sleeps, or returns false at once when the server stops.
    bool pause(int milliseconds);

    QString m_error;
    quint16 m_port = 0;
    int m_listen_fd = -1;
    void* m_context = nullptr; // SSL_CTX
    std::thread m_acceptor;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping_cv;
    bool m_stopping = false;
    std::map<std::string, HostileReply> m_replies;
    QStringList m_requests;
    std::vector<QByteArray> m_bodies;
    int m_in_progress = 0;
    std::set<int> m_open_fds;
    std::vector<std::thread> m_workers;
};

} // namespace tv::test
