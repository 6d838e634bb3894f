#include "foundation/json.h"
#include "support/devserver_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tv::test::DevServerFixture;
using tv::test::DevServerOptions;

namespace {

// A bare TLS client over one connection: sends bytes exactly as given, as a hostile client would.
// It connects from `source`, an address of the loopback network (127.0.0.0/8), so that one test
// can be many hosts; each read and write gives up after `timeout_seconds` (120 s by default: 64
// queued password hashes take a while on a loaded machine).
class RawTls {
public:
    RawTls(quint16 port, const QString& ca, const char* source = "127.0.0.1", int timeout_seconds = 120)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_load_verify_locations(m_ctx, ca.toLocal8Bit().constData(), nullptr);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv { timeout_seconds, 0 };
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in from {};
        from.sin_family = AF_INET;
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = inet_pton(AF_INET, source, &from.sin_addr) == 1
            && ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0
            && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawTls()
    {
        if (m_ssl)
            SSL_free(m_ssl);
        ::close(m_fd);
        SSL_CTX_free(m_ctx);
        ERR_clear_error();
    }
    bool handshake()
    {
        if (!m_connected)
            return false;
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        SSL_set_tlsext_host_name(m_ssl, "localhost");
        SSL_set1_host(m_ssl, "localhost");
        return SSL_connect(m_ssl) == 1;
    }
    bool send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const int n = SSL_write(m_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The status of the next answer; 0 when the server closed the connection without one.
    int status(std::string* body = nullptr, std::string* head = nullptr)
    {
        std::string in;
        char buffer[16384];
        while (true) {
            const auto end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto length_at = in.find("Content-Length: ");
                const std::size_t length
                    = length_at < end ? std::stoul(in.substr(length_at + 16)) : std::size_t(0);
                if (in.size() >= end + 4 + length) {
                    if (body)
                        *body = in.substr(end + 4, length);
                    if (head)
                        *head = in.substr(0, end + 2);
                    return in.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(in.substr(9, 3)) : -1;
                }
            }
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            in.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // True when the server's next move is a TLS close (close_notify), not a reset or more bytes.
    bool closed_cleanly()
    {
        char byte = 0;
        return SSL_read(m_ssl, &byte, 1) <= 0 && SSL_get_error(m_ssl, 0) == SSL_ERROR_ZERO_RETURN;
    }
    // True when the server gives up on the request within `seconds`: it closes the connection or
    // answers with an error.
    bool given_up_within(int seconds)
    {
        QElapsedTimer t;
        t.start();
        const int s = status();
        return (s == 0 || s >= 400) && t.elapsed() < seconds * 1000;
    }

private:
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    bool m_connected = false;
};

std::string post(const std::string& body, const std::string& extra_headers = {})
{
    return "POST /markdown HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" + extra_headers
        + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string gzip(const std::string& data)
{
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

enum class Attack {
    GzipBody,
    ChunkedBody,
    ManyHeaders,
    SilentConnection,
    StalledBody,
    PasswordGuessing,
    PasswordForgotten,
    RevivedName,
    HugeNotBefore,
    WeakPassword,
    UpdateStoreLink,
    ParallelRefusedLogins,
    ParallelWrongPasswords,
    LargeBodyWithLength,
    CompressionAsked,
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char kLiveness[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";

// The pool of the server that the crowding tests run; one address may hold half of it.
constexpr int kThreads = 8;

// What a client made of its login.
enum class LoginAnswer { Token, Busy, Wrong, Other };

// The server's busy answer: a status and a message that ask the client to try again.
bool is_busy_answer(int status, const std::string& body, const std::string& head)
{
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    return status == 503 && lower(head).find("\r\nretry-after: 1\r\n") != std::string::npos
        && reply.is_object() && reply.contains("error") && reply["error"].is_object()
        && reply["error"].value("ReturnCode", "") == "301"
        && reply["error"].value("ReturnMessage", "").find("try again") != std::string::npos;
}

LoginAnswer login_answer(int status, const std::string& body, const std::string& head)
{
    if (is_busy_answer(status, body, head))
        return LoginAnswer::Busy;
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object())
        return LoginAnswer::Other;
    if (status == 200 && reply.contains("token"))
        return LoginAnswer::Token;
    const auto error = reply.find("error");
    return error != reply.end() && error->is_object() && error->value("ReturnCode", "") == "201"
        ? LoginAnswer::Wrong
        : LoginAnswer::Other;
}

// Context switches of all threads of a process so far: a thread that waits without a timer adds none.
qint64 context_switches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// The resident memory of a process in MB; -1 when it cannot be read.
double resident_mb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Attack)

class TestDevServerHostile : public QObject {
    Q_OBJECT

    QTemporaryDir m_store;
    std::unique_ptr<DevServerFixture> m_server;

    nlohmann::json call(const nlohmann::json& request, int* status = nullptr)
    {
        RawTls c(m_server->port(), m_server->ca_file());
        if (!c.handshake() || !c.send(post(request.dump())))
            return {};
        std::string body;
        const int s = c.status(&body);
        if (status)
            *status = s;
        return nlohmann::json::parse(body, nullptr, false);
    }
    nlohmann::json login(const std::string& user, const std::string& password)
    {
        return call({ { "request_type", "login_userdata" }, { "username", user }, { "pw", password },
            { "software_version", "1.6.5" } });
    }
    bool register_account(const std::string& user, const std::string& email, const std::string& password)
    {
        call({ { "request_type", "resend_activation_code" }, { "email", email } });
        const QString code
            = DevServerFixture::activation_code_in(m_server->latest_mail_to(QString::fromStdString(email)));
        return call({ { "request_type", "register" }, { "username", user }, { "pw", password },
                        { "email", email }, { "code", code.toStdString() } })
            .value("success", false);
    }
    bool delete_account(const std::string& user)
    {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(m_server->database_file().toLocal8Bit().constData(), &db) == SQLITE_OK;
        const std::string sql = "DELETE FROM users WHERE username = '" + user + "'";
        ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A server that closes while a body is still being sent must fail the send, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(m_store.isValid());
        QVERIFY(QDir(m_store.path()).mkpath("outside"));
        QFile file(m_store.filePath("outside/secret.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not for the update store");
        file.close();
        QVERIFY(QDir(m_store.path()).mkpath("store"));
        QVERIFY(QFile::link(m_store.filePath("outside"), m_store.filePath("store/linked")));
        DevServerOptions options;
        options.update_store = m_store.filePath("store");
        m_server = std::make_unique<DevServerFixture>(options);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    }

    void refused_and_others_still_served_data()
    {
        QTest::addColumn<Attack>("attack");
        QTest::newRow("gzip body") << Attack::GzipBody;
        QTest::newRow("chunked 2 MB body") << Attack::ChunkedBody;
        QTest::newRow("200 headers") << Attack::ManyHeaders;
        QTest::newRow("silent connection") << Attack::SilentConnection;
        QTest::newRow("stalled body") << Attack::StalledBody;
        QTest::newRow("6 wrong passwords") << Attack::PasswordGuessing;
        QTest::newRow("password_forgotten then the old password") << Attack::PasswordForgotten;
        QTest::newRow("token of a deleted and re-registered name") << Attack::RevivedName;
        QTest::newRow("nbf 2^63") << Attack::HugeNotBefore;
        QTest::newRow("password failing the policy") << Attack::WeakPassword;
        QTest::newRow("link in the update store") << Attack::UpdateStoreLink;
        QTest::newRow("64 refused logins at once") << Attack::ParallelRefusedLogins;
        QTest::newRow("64 wrong passwords for one account at once") << Attack::ParallelWrongPasswords;
        QTest::newRow("20 MB body with its length") << Attack::LargeBodyWithLength;
        QTest::newRow("token replies to a client asking for compression") << Attack::CompressionAsked;
    }

    void refused_and_others_still_served()
    {
        QFETCH(Attack, attack);
        // The normal client connects before the attack and asks again right after it.
        RawTls normal(m_server->port(), m_server->ca_file());
        QVERIFY(normal.handshake());
        QVERIFY(normal.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        QCOMPARE(normal.status(), 200);

        // Made before the hostile client connects: the server gives a new connection 10 s.
        const std::string bomb
            = attack == Attack::GzipBody ? gzip(std::string(64 << 20, ' ')) : std::string();
        RawTls hostile(m_server->port(), m_server->ca_file());
        int status = 0;
        switch (attack) {
        case Attack::GzipBody: {
            QVERIFY(hostile.handshake());
            hostile.send(post(bomb, "Content-Encoding: gzip\r\n"));
            QCOMPARE(hostile.status(), 415);
            break;
        }
        case Attack::ChunkedBody: {
            QVERIFY(hostile.handshake());
            std::string request
                = "POST /markdown HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n";
            for (int i = 0; i < 32; ++i)
                request += "10000\r\n" + std::string(65536, ' ') + "\r\n";
            request += "0\r\n\r\n";
            hostile.send(request);
            QCOMPARE(hostile.status(), 413);
            break;
        }
        case Attack::ManyHeaders: {
            QVERIFY(hostile.handshake());
            std::string request = "GET / HTTP/1.1\r\nHost: localhost\r\n";
            for (int i = 0; i < 200; ++i)
                request += "X-Filler-" + std::to_string(i) + ": x\r\n";
            hostile.send(request + "\r\n");
            QCOMPARE(hostile.status(), 431);
            break;
        }
        case Attack::SilentConnection:
            QVERIFY(hostile.handshake());
            QVERIFY(hostile.given_up_within(14));
            break;
        case Attack::StalledBody:
            QVERIFY(hostile.handshake());
            QVERIFY(hostile.send(
                "POST /markdown HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n{\"request"));
            QVERIFY(hostile.given_up_within(14));
            break;
        case Attack::PasswordGuessing: {
            QVERIFY(register_account("guessed", "guessed@example.com", "Guessed-pass-1"));
            for (int i = 0; i < 6; ++i)
                QCOMPARE(login("guessed", "Wrong-pass-" + std::to_string(i)).dump(),
                    std::string(
                        R"({"error":{"ReturnCode":"201","ReturnMessage":"Wrong user name or password"}})"));
            // Now even the right password gets the same answer, for the back-off.
            QVERIFY(login("guessed", "Guessed-pass-1").contains("error"));
            break;
        }
        case Attack::PasswordForgotten: {
            QVERIFY(register_account("forgetful", "forgetful@example.com", "Forgetful-pass-1"));
            for (int i = 0; i < 5; ++i)
                QVERIFY(
                    call({ { "request_type", "password_forgotten" }, { "email", "forgetful@example.com" } })
                        .value("success", false));
            // At most 3 mails an hour, and the owner's password still works.
            int mails = 0;
            for (const QString& mail : m_server->mails())
                mails
                    += mail.startsWith("To: forgetful@example.com") && mail.contains("new password") ? 1 : 0;
            QCOMPARE(mails, 3);
            QVERIFY(login("forgetful", "Forgetful-pass-1").contains("token"));
            break;
        }
        case Attack::RevivedName: {
            QVERIFY(register_account("phoenix", "phoenix@example.com", "Phoenix-pass-1"));
            const std::string old = login("phoenix", "Phoenix-pass-1")["token"]["access-token"];
            QVERIFY(delete_account("phoenix"));
            QVERIFY(register_account("phoenix", "phoenix2@example.com", "Phoenix-pass-2"));
            const auto reply = call(
                { { "request_type", "login_token" }, { "token", old }, { "software_version", "1.6.5" } },
                &status);
            QCOMPARE(status, 401);
            QCOMPARE(reply.value("error", ""), std::string("Token is invalid"));
            break;
        }
        case Attack::HugeNotBefore: {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            nlohmann::json claims
                = nlohmann::json::parse(R"({"sub": "demo", "type": "access", "nbf": 9223372036854775808})");
            claims["exp"] = now + 600;
            const auto reply
                = call({ { "request_type", "login_token" }, { "token", m_server->mint_token(claims) },
                           { "software_version", "1.6.5" } },
                    &status);
            QCOMPARE(status, 401);
            QCOMPARE(reply.value("error", ""), std::string("Token is invalid"));
            break;
        }
        case Attack::WeakPassword: {
            call({ { "request_type", "create_activation_code" }, { "email", "weak@example.com" } });
            const QString code
                = DevServerFixture::activation_code_in(m_server->latest_mail_to("weak@example.com"));
            const auto reply
                = call({ { "request_type", "register" }, { "username", "weak" }, { "pw", "aaaaaaaa" },
                           { "email", "weak@example.com" }, { "code", code.toStdString() } },
                    &status);
            QCOMPARE(status, 400);
            QCOMPARE(reply["error"].value("ReturnCode", ""), std::string("105"));
            break;
        }
        case Attack::UpdateStoreLink:
            QVERIFY(hostile.handshake());
            hostile.send("GET /updates/linked/secret.txt HTTP/1.1\r\nHost: localhost\r\n\r\n");
            QCOMPARE(hostile.status(), 404);
            break;
        case Attack::ParallelRefusedLogins: {
            // Each for a name of its own, so no back-off spares the hash; each hash takes 16 MiB.
            std::atomic<bool> running { true };
            double peak = 0;
            std::thread sampler([&] {
                while (running) {
                    peak = std::max(peak, resident_mb(m_server->process_id()));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            std::atomic<int> refused { 0 };
            std::vector<std::thread> clients;
            for (int i = 0; i < 64; ++i)
                clients.emplace_back([&, i] {
                    RawTls c(m_server->port(), m_server->ca_file());
                    const std::string body = nlohmann::json {
                        { "request_type", "login_userdata" }, { "username", "stranger-" + std::to_string(i) },
                        { "pw", "Wrong-pass-9" }, { "software_version", "1.6.5" }
                    }.dump();
                    if (c.handshake() && c.send(post(body)) && c.status() == 401)
                        ++refused;
                });
            for (std::thread& t : clients)
                t.join();
            running = false;
            sampler.join();
            QCOMPARE(refused.load(), 64);
#ifdef __SANITIZE_ADDRESS__
            // The address sanitizer's shadow memory and quarantine make resident size meaningless here.
            QVERIFY(peak > 0);
#else
            QVERIFY2(peak > 0 && peak < 200, qPrintable(QString::number(peak) + " MB"));
#endif
            break;
        }
        case Attack::ParallelWrongPasswords: {
            QVERIFY(register_account("besieged", "besieged@example.com", "Besieged-pass-1"));
            const int lines_before = m_server->request_log().size();
            std::atomic<int> refused { 0 };
            std::vector<std::thread> clients;
            for (int i = 0; i < 64; ++i)
                clients.emplace_back([&, i] {
                    RawTls c(m_server->port(), m_server->ca_file());
                    const std::string body = nlohmann::json {
                        { "request_type", "login_userdata" }, { "username", "besieged" },
                        { "pw", "Wrong-pass-" + std::to_string(i) }, { "software_version", "1.6.5" }
                    }.dump();
                    if (c.handshake() && c.send(post(body)) && c.status() == 401)
                        ++refused;
                });
            for (std::thread& t : clients)
                t.join();
            QCOMPARE(refused.load(), 64);
            // Each request's line counts the password hashes it ran; the account allows 5 wrong
            // passwords before its back-off, however many arrive at once.
            static const QRegularExpression hashes_field(QStringLiteral(" hashes=(\\d+)"));
            int logins = 0;
            int hashes = 0;
            for (const QString& line : m_server->request_log().mid(lines_before)) {
                if (!line.contains(QStringLiteral(" type=login_userdata ")))
                    continue;
                ++logins;
                hashes += hashes_field.match(line).captured(1).toInt();
            }
            QCOMPARE(logins, 64);
            QVERIFY2(hashes >= 1 && hashes <= 5, qPrintable(QString::number(hashes) + " hashes"));
            break;
        }
        case Attack::LargeBodyWithLength: {
            QVERIFY(hostile.handshake());
            // Sent whole before the answer is read, as by a client that does not watch for an early one.
            QVERIFY(hostile.send(post(std::string(20 << 20, ' '))));
            std::string body;
            std::string head;
            QCOMPARE(hostile.status(&body, &head), 413);
            QVERIFY2(lower(head).find("connection: close\r\n") != std::string::npos, head.c_str());
            const auto reply = nlohmann::json::parse(body, nullptr, false);
            QVERIFY2(reply.is_object() && reply.contains("error"), body.c_str());
            QVERIFY(hostile.closed_cleanly());
            break;
        }
        case Attack::CompressionAsked: {
            QVERIFY(hostile.handshake());
            const std::string login_request = nlohmann::json { { "request_type", "login_userdata" },
                { "username", "demo" }, { "pw", "Tarnvale-demo-1" },
                { "software_version", "1.6.5" } }.dump();
            QVERIFY(hostile.send(post(login_request, "Accept-Encoding: br, gzip\r\n")));
            std::string body;
            std::string head;
            QCOMPARE(hostile.status(&body, &head), 200);
            QVERIFY2(lower(head).find("content-encoding") == std::string::npos, head.c_str());
            const auto login_reply = nlohmann::json::parse(body, nullptr, false);
            QVERIFY2(login_reply.contains("token"), body.c_str());
            const std::string renewal = nlohmann::json {
                { "request_type", "get_access_token" },
                { "token", login_reply["token"].value("refresh-token", "") }
            }.dump();
            QVERIFY(hostile.send(post(renewal, "Accept-Encoding: gzip, deflate, br\r\n")));
            QCOMPARE(hostile.status(&body, &head), 200);
            QVERIFY2(lower(head).find("content-encoding") == std::string::npos, head.c_str());
            QVERIFY2(nlohmann::json::parse(body, nullptr, false).contains("token"), body.c_str());
            break;
        }
        }

        QElapsedTimer answered;
        answered.start();
        QVERIFY(normal.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        QCOMPARE(normal.status(), 200);
        QVERIFY(answered.elapsed() < 2000);
        RawTls fresh(m_server->port(), m_server->ca_file());
        QVERIFY(fresh.handshake());
        QVERIFY(fresh.send(post(R"({"request_type": "version_num"})")));
        QCOMPARE(fresh.status(), 200);
    }

    // The server is killed after it found the code good and before the account is stored: the
    // code still registers the account after the restart.
    void registration_code_survives_a_kill()
    {
        const std::string email = "survivor@example.com";
        call({ { "request_type", "create_activation_code" }, { "email", email } });
        const std::string code
            = DevServerFixture::activation_code_in(m_server->latest_mail_to(QString::fromStdString(email)))
                  .toStdString();
        QVERIFY(!code.empty());
        const nlohmann::json registration = { { "request_type", "register" }, { "username", "survivor" },
            { "pw", "Survivor-pass-1" }, { "email", email }, { "code", code } };
        QVERIFY(m_server->set_faults(
            R"({"faults": [{"request_type": "register", "kill_at": "after_code_check"}]})"));
        int status = -1;
        call(registration, &status);
        QCOMPARE(status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->is_running(), 20000);
        QVERIFY(m_server->clear_faults());
        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));

        const auto reply = call(registration, &status);
        QCOMPARE(status, 200);
        QVERIFY2(reply.value("success", false), reply.dump().c_str());
        QVERIFY(login("survivor", "Survivor-pass-1").contains("token"));
        // Used once: the same code does not make a second account.
        auto again = registration;
        again["username"] = "survivor2";
        again["email"] = "survivor2@example.com";
        QVERIFY(call(again).contains("error"));
    }

    // Kept connections that say nothing: no thread of the server wakes for them, and they are
    // answered at once when they speak.
    void idle_connections_cost_nothing()
    {
        std::vector<std::unique_ptr<RawTls>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.push_back(std::make_unique<RawTls>(m_server->port(), m_server->ca_file()));
            QVERIFY(idle.back()->handshake());
            QVERIFY(idle.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
            QCOMPARE(idle.back()->status(), 200);
        }
        QElapsedTimer window;
        window.start();
        const qint64 before = context_switches(m_server->process_id());
        QTest::qSleep(1000);
        const qint64 switches = context_switches(m_server->process_id()) - before;
        const double seconds = window.elapsed() / 1000.0;
        // The server's connection watch wakes 10 times a second; a connection waiting on a timer
        // would add about 90 a second each.
        QVERIFY2(switches < (seconds + 1) * 40,
            qPrintable(QStringLiteral("%1 switches in %2 s").arg(switches).arg(seconds)));
        for (auto& connection : idle) {
            QVERIFY(connection->send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
            QCOMPARE(connection->status(), 200);
        }
    }

    void crowded_pool_serves_a_new_client_data()
    {
        QTest::addColumn<QStringList>("holders"); // the address of each connection held before
        QTest::addColumn<bool>("holders_spoke"); // each of them made one request
        QTest::addColumn<int>("status"); // the new client's answer
        QTest::addColumn<int>("closed_holder"); // the one closed to make room, -1: none
        QStringList hosts;
        QStringList one_host;
        for (int i = 0; i < kThreads; ++i)
            hosts << QStringLiteral("127.0.0.%1").arg(10 + i);
        for (int i = 0; i < kThreads / 2; ++i)
            one_host << QStringLiteral("127.0.0.1");
        QTest::newRow("every thread kept by a connection of another host") << hosts << true << 200 << 0;
        QTest::newRow("its address at its bound with kept connections") << one_host << true << 200 << 0;
        QTest::newRow("its address at its bound with connections that never spoke")
            << one_host << false << 503 << -1;
    }

    // The new client comes from 127.0.0.1. A kept connection that only waits for its next request
    // makes room for it, the longest waiting first; without one, its address's bound gets it the
    // busy answer at once. Others are served either way.
    void crowded_pool_serves_a_new_client()
    {
        QFETCH(QStringList, holders);
        QFETCH(bool, holders_spoke);
        QFETCH(int, status);
        QFETCH(int, closed_holder);
        DevServerOptions options;
        options.threads = kThreads;
        DevServerFixture server(options);
        QVERIFY2(server.start(), qPrintable(server.error()));
        std::vector<std::unique_ptr<RawTls>> held;
        for (const QString& source : holders) {
            held.push_back(std::make_unique<RawTls>(server.port(), server.ca_file(), qPrintable(source), 10));
            QVERIFY2(held.back()->handshake(), qPrintable(source));
            if (holders_spoke) {
                QVERIFY(held.back()->send(kLiveness));
                QCOMPARE(held.back()->status(), 200);
            }
        }
        const int lines_before = server.request_log().size();

        // A bound that the fault breaks, not a speed target: a locked-out client waited for the idle
        // time-out (an hour), while room is made within milliseconds; 2 s is headroom for a loaded
        // machine.
        QElapsedTimer answered;
        answered.start();
        RawTls newcomer(server.port(), server.ca_file(), "127.0.0.1", 10);
        QVERIFY(newcomer.handshake());
        QVERIFY(newcomer.send(kLiveness));
        std::string body;
        std::string head;
        QCOMPARE(newcomer.status(&body, &head), status);
        QVERIFY2(answered.elapsed() < 2000, qPrintable(QString::number(answered.elapsed()) + " ms"));
        qInfo("new client answered %d in %lld ms", status, static_cast<long long>(answered.elapsed()));
        const QStringList lines = server.request_log().mid(lines_before);
        if (status == 503) {
            QVERIFY2(is_busy_answer(status, body, head), (head + body).c_str());
            QVERIFY(newcomer.closed_cleanly());
            QCOMPARE(lines.filter(QStringLiteral(" status=503 note=busy: ")).size(), 1);
        }
        QCOMPARE(
            lines.filter(QStringLiteral(" closed: idle, to make room")).size(), closed_holder < 0 ? 0 : 1);
        for (std::size_t i = 0; holders_spoke && i < held.size(); ++i) {
            QVERIFY(held[i]->send(kLiveness) || static_cast<int>(i) == closed_holder);
            QCOMPARE(held[i]->status(), static_cast<int>(i) == closed_holder ? 0 : 200);
        }
        RawTls other(server.port(), server.ca_file(), "127.0.0.2", 10);
        QVERIFY(other.handshake());
        QVERIFY(other.send(kLiveness));
        QCOMPARE(other.status(), 200);
    }

    // 768 right passwords of one account at once: each client gets a token or the busy answer,
    // never the credentials error, and the busy ones count nothing toward the account's back-off.
    void crowd_of_right_logins()
    {
        DevServerOptions options;
        // A login waits at most 1 s for the running checks of its account: the four hash threads
        // check far fewer than 768 passwords in that time (each hash takes 16 MiB and tens of ms),
        // so the crowd always meets the bound.
        options.login_wait = 1;
        // The crowd gathers on kept connections, which must outlast 768 handshakes on a loaded machine.
        options.idle_timeout = 600;
        DevServerFixture server(options);
        QVERIFY2(server.start(), qPrintable(server.error()));
        const std::string request = nlohmann::json {
            { "request_type", "login_userdata" }, { "username", DevServerFixture::demo_user().toStdString() },
            { "pw", DevServerFixture::demo_password().toStdString() }, { "software_version", "1.6.5" }
        }.dump();
        constexpr int kClients = 768;
        std::vector<LoginAnswer> answers(kClients, LoginAnswer::Other);
        std::vector<std::string> texts(kClients);
        // Every client is connected, and has made a request, before the logins go out together: the
        // crowd meets the login check, not the 10 s in which a new connection's first request must
        // come. At most 64 connect at once: 768 handshakes at once take longer than that on a loaded
        // machine.
        std::mutex gathering;
        std::condition_variable changed;
        int connecting = 0;
        int ready = 0;
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                // The waits are bounded by the kept connections' idle time-out.
                const auto bound = std::chrono::seconds(500);
                std::unique_lock<std::mutex> lock(gathering);
                changed.wait_for(lock, bound, [&] { return connecting < 64; });
                ++connecting;
                lock.unlock();
                // Two hosts, each within its bound of half the server's 1024 connections.
                RawTls c(server.port(), server.ca_file(), i % 2 ? "127.0.0.2" : "127.0.0.1");
                const bool connected = c.handshake() && c.send(kLiveness) && c.status() == 200;
                lock.lock();
                --connecting;
                ++ready;
                changed.notify_all();
                changed.wait_for(lock, bound, [&] { return ready == kClients; });
                lock.unlock();
                std::string body;
                std::string head;
                const int status = connected && c.send(post(request)) ? c.status(&body, &head) : -1;
                answers[i] = login_answer(status, body, head);
                texts[i] = std::to_string(status) + " " + body;
            });
        for (std::thread& t : clients)
            t.join();
        const auto count
            = [&](LoginAnswer a) { return static_cast<int>(std::count(answers.begin(), answers.end(), a)); };
        qInfo("%d clients: %d tokens, %d busy, %d wrong, %d other", kClients, count(LoginAnswer::Token),
            count(LoginAnswer::Busy), count(LoginAnswer::Wrong), count(LoginAnswer::Other));
        for (int i = 0; i < kClients; ++i)
            QVERIFY2(answers[i] == LoginAnswer::Token || answers[i] == LoginAnswer::Busy, texts[i].c_str());
        QVERIFY(count(LoginAnswer::Token) > 0);
        QVERIFY(count(LoginAnswer::Busy) > 0);
        const QStringList lines = server.request_log();
        static const QRegularExpression busy_line(
            QStringLiteral(" type=login_userdata status=503 .* note=busy:"));
        QCOMPARE(lines.filter(busy_line).size(), count(LoginAnswer::Busy));
        QCOMPARE(lines.filter(QStringLiteral(" status=401")).size(), 0);
        // Nothing was counted toward a back-off: the next right password is let in at once.
        RawTls after(server.port(), server.ca_file());
        std::string body;
        QVERIFY(after.handshake() && after.send(post(request)));
        QCOMPARE(after.status(&body), 200);
        QVERIFY2(body.find("access-token") != std::string::npos, body.c_str());
    }

    void body_without_a_usable_length_data()
    {
        QTest::addColumn<QByteArray>("framing"); // the header lines that should say where the body ends
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("note");
        QTest::newRow("no Content-Length") << QByteArray() << 411 << "body without a length";
        QTest::newRow("Content-Length -1")
            << QByteArray("Content-Length: -1\r\n") << 400 << "malformed body length";
        QTest::newRow("two different lengths")
            << QByteArray("Content-Length: 31\r\nContent-Length: 5\r\n") << 400 << "malformed body length";
        QTest::newRow("a transfer coding other than chunked")
            << QByteArray("Transfer-Encoding: gzip\r\n") << 400 << "malformed body length";
    }

    // Answered at once and closed cleanly, with the status in the request log; the whole body is
    // sent, so a server that waits for more waits in vain.
    void body_without_a_usable_length()
    {
        QFETCH(QByteArray, framing);
        QFETCH(int, status);
        QFETCH(QString, note);
        RawTls c(m_server->port(), m_server->ca_file(), "127.0.0.1", 15);
        QVERIFY(c.handshake());
        const int lines_before = m_server->request_log().size();
        // A bound that the fault breaks, not a speed target: the broken server waited 10 s and then
        // closed without an answer; the answer goes out before any body is read, so 1 s is headroom
        // for a loaded machine.
        QElapsedTimer answered;
        answered.start();
        QVERIFY(c.send("POST /markdown HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
            + framing.toStdString() + "\r\n" + R"({"request_type": "version_num"})"));
        std::string body;
        std::string head;
        QCOMPARE(c.status(&body, &head), status);
        QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed()) + " ms"));
        qInfo("answered %d in %lld ms", status, static_cast<long long>(answered.elapsed()));
        QVERIFY2(lower(head).find("connection: close\r\n") != std::string::npos, head.c_str());
        const auto reply = nlohmann::json::parse(body, nullptr, false);
        QVERIFY2(reply.is_object() && reply.contains("error"), body.c_str());
        QVERIFY(c.closed_cleanly());
        const QStringList lines = m_server->request_log().mid(lines_before);
        QCOMPARE(lines.filter(QStringLiteral(" status=%1 note=%2").arg(status).arg(note)).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral(" status=")).size(), 1);
    }

    void cleanupTestCase()
    {
        QVERIFY(m_server->stop());
    }
};

QTEST_GUILESS_MAIN(TestDevServerHostile)
#include "tst_devserver_hostile.moc"
