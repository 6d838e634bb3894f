/*
 * Runs the client against a real test server process and checks both sides: what the client
 * reports, and what the server logged or counted. Most tests start the server, open the
 * connection, inject a fault or stop the server, then send the same version request and look at
 * the outcome. The liveness count is the main measure, since a connection is opened with one
 * liveness request. Log checks put a mark on the file just before the step under test, so that
 * earlier lines cannot satisfy them.
 */
#include "server/base_client.h"
#include "server/server_settings.h"

#include "client_test_env.h"
#include "support/devserver_fixture.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace tv;
using namespace tv::test;

// QtTest needs the enum registered as a metatype before it can be a data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(tv::test::ServerCertificate)

namespace {

const std::string kVersionRequest = R"({"request_type": "version_num"})";

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. QtTest calls init and
// cleanup around each row, not just around each test, so no row sees the server or the counts of
// another.
class TestBaseClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void certificates_data();
    void certificates();
    void liveness_data();
    void liveness();
    void reopens_once_after_transport_failure();
    void new_connection_gets_its_state_back_data();
    void new_connection_gets_its_state_back();
    void one_connection_serves_every_thread();
    void server_error_keeps_connection();
    void reply_that_is_no_object();
    void connects_with_client_config();
    void empty_address_never_connects();
    void disconnect_without_connection();

private:
    BaseClient make_client() const;

    ClientTestEnv m_env;
    std::unique_ptr<DevServerFixture> m_server;
};

// The host, port and authority file are read from the current fixture, so callers start the server
// first. The authority is passed explicitly here, which keeps these tests independent of the
// global server settings.
BaseClient TestBaseClient::make_client() const
{
    return BaseClient(
        m_server->host().toStdString(), m_server->port(), REQUEST_TIMEOUT, m_server->ca_file().toStdString());
}

void TestBaseClient::initTestCase()
{
    // This server is needed only for its public key file, which the environment is set up with. If
    // either check fails, QtTest runs none of the tests.
    DevServerFixture probe;
    QVERIFY2(probe.start(), qPrintable(probe.error()));
    QVERIFY(m_env.set_up(probe.public_key_file()));
}

void TestBaseClient::init()
{
    // The fixture is created but not started: a test may still set it aside for one with other
    // options, and some tests need no running server.
    m_server = std::make_unique<DevServerFixture>();
}

void TestBaseClient::cleanup()
{
    // QtTest calls this after a failed check as well, although the check has already returned from
    // the test early.
    m_server.reset();
}

void TestBaseClient::certificates_data()
{
    QTest::addColumn<ServerCertificate>("certificate");
    QTest::addColumn<bool>("connects");
    QTest::newRow("trusted") << ServerCertificate::Trusted << true;
    QTest::newRow("untrusted authority") << ServerCertificate::UntrustedAuthority << false;
    QTest::newRow("other host name") << ServerCertificate::OtherHost << false;
    QTest::newRow("expired") << ServerCertificate::Expired << false;
}

// A refused certificate ends the handshake: the stand-in sees no request at all, neither the
// liveness request nor the request body that follows.
void TestBaseClient::certificates()
{
    QFETCH(ServerCertificate, certificate);
    QFETCH(bool, connects);
    DevServerOptions options;
    options.certificate = certificate;
    // Options are taken at construction, so the fixture from init is replaced rather than changed.
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));

    BaseClient client = make_client();
    client.init_connection();
    QCOMPARE(client.is_connected(), connects);
    // Sent even after a refused handshake, so the empty log below covers the attempt by
    // init_connection and this request too.
    const RequestResult result = client.send_request(kVersionRequest);
    QCOMPARE(result.has_reply(), connects);
    if (connects) {
        // One liveness request for both calls: init_connection opened the connection and the
        // request reused it.
        QCOMPARE(m_server->request_count("liveness"), 1);
        QCOMPARE(m_server->request_count("version_num"), 1);
    } else {
        QVERIFY2(m_server->request_log().isEmpty(), qPrintable(m_server->request_log().join('\n')));
    }
}

void TestBaseClient::liveness_data()
{
    // An empty value means that no fault is set and the server answers normally. The rows show
    // that status 200 and the exact phrase "OK" are both needed: 200 with "ok" fails, and so does
    // 201 with "OK".
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("connects");
    QTest::newRow("200 OK") << QByteArray() << true;
    QTest::newRow("200 with another phrase")
        << fault_rule("liveness", { { "status", 200 }, { "reason", "Fine" } }) << false;
    QTest::newRow("200 with lower-case ok")
        << fault_rule("liveness", { { "status", 200 }, { "reason", "ok" } }) << false;
    QTest::newRow("201 OK") << fault_rule("liveness", { { "status", 201 }, { "reason", "OK" } }) << false;
    QTest::newRow("503") << fault_rule("liveness", { { "status", 503 } }) << false;
    QTest::newRow("closed without answer") << fault_rule("liveness", { { "close", true } }) << false;
}

void TestBaseClient::liveness()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, connects);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    if (!faults.isEmpty())
        QVERIFY(m_server->set_faults(faults));
    BaseClient client = make_client();
    client.init_connection();
    QCOMPARE(client.is_connected(), connects);
    // While the liveness answer stays wrong, a request tries the opening once and is not sent.
    const int requests_before = m_server->request_count("version_num");
    QCOMPARE(client.send_request(kVersionRequest).has_reply(), connects);
    QCOMPARE(m_server->request_count("version_num") - requests_before, connects ? 1 : 0);
    // When the opening fails there are two liveness requests, one from init_connection and one
    // from the attempt that send_request makes; when it succeeds the first is enough.
    QCOMPARE(m_server->request_count("liveness"), connects ? 1 : 2);
    // Once the server answers it, the next request opens the connection and goes out.
    QVERIFY(m_server->clear_faults());
    QVERIFY(client.send_request(kVersionRequest).has_reply());
    QVERIFY(client.is_connected());
}

void TestBaseClient::reopens_once_after_transport_failure()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    BaseClient client = make_client();
    client.init_connection();
    QVERIFY(client.is_connected());
    QCOMPARE(m_server->request_count("liveness"), 1);

    // Every answer withheld: the request fails on the transport and the connection counts as lost.
    QVERIFY(m_server->set_faults(fault_rule("version_num", { { "close", true } })));
    // Marked after the fault is set, so the error line checked below must come from this request.
    const FileMark errors(m_env.error_file());
    QVERIFY(!client.send_request(kVersionRequest).has_reply());
    QVERIFY(!client.is_connected());
    QVERIFY(errors.added().contains("[BASECLIENT] error: "));

    // The next request opens the connection again (one liveness request) and goes through.
    QVERIFY(m_server->clear_faults());
    const RequestResult again = client.send_request(kVersionRequest);
    QVERIFY(again.has_reply());
    QVERIFY(client.is_connected());
    // One for the first opening and one for the re-opening; the failed request added none.
    QCOMPARE(m_server->request_count("liveness"), 2);

    // With the server gone, every request tries the re-opening once and fails; back on the same
    // port, the next request opens the connection and goes through without init_connection.
    QVERIFY(m_server->stop());
    QVERIFY(!client.send_request(kVersionRequest).has_reply()); // lost
    QVERIFY(!client.send_request(kVersionRequest).has_reply()); // its re-opening fails
    QVERIFY(!client.send_request(kVersionRequest).has_reply()); // and so does this one's
    QVERIFY(m_server->restart());
    QVERIFY(client.send_request(kVersionRequest).has_reply());
    QVERIFY(client.is_connected());
    // The total stood at 2 before the stop, so the restarted server counts from zero: one liveness
    // request and one version request, both from the last send.
    QCOMPARE(m_server->request_count("liveness"), 1);
    QCOMPARE(m_server->request_count("version_num"), 1);
}

void TestBaseClient::new_connection_gets_its_state_back_data()
{
    // The road names the way the first connection is treated before the request under test;
    // new_connection says whether that request must open another one.
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("new_connection");
    QTest::newRow("connection kept") << "kept" << false;
    QTest::newRow("server closed the idle connection") << "idle" << true;
    QTest::newRow("after a transport failure") << "failure" << true;
    QTest::newRow("after a failed reconnect") << "reconnect" << true;
}

// The restorer runs on a connection the client had to open for a request, after its liveness request
// and before the request itself, and every one of them uses that new connection.
void TestBaseClient::new_connection_gets_its_state_back()
{
    QFETCH(QString, road);
    QFETCH(bool, new_connection);
    DevServerOptions options;
    // Only this road shortens the idle timeout, so the server does not drop the connection by
    // itself in the others.
    if (road == "idle")
        options.idle_timeout = 1;
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    BaseClient client = make_client();
    int restored = 0;
    // The lambda holds the counter and the client by reference. It sends through the same client
    // that is calling it, so a restorer that was triggered again by its own request would push the
    // count above one. A failed QVERIFY in here leaves the lambda only, though QtTest still
    // records the failure.
    client.set_connection_restorer([&] {
        ++restored;
        // The restorer's own request goes out on the new connection and opens nothing itself.
        QVERIFY(client.send_request(std::string(R"({"request_type": "version_num", "restoring": true})"))
                    .has_reply());
    });
    client.init_connection();
    QVERIFY(client.is_connected());
    QVERIFY(client.send_request(kVersionRequest).has_reply());
    // Neither the explicit init_connection nor a request on the connection it opened runs the
    // restorer.
    QCOMPARE(restored, 0);

    if (road == "idle") {
        // The server closes the idle connection after its second; waiting for that, not for a fixed
        // time, keeps a loaded machine from sending the request before it has (bound: far above it).
        QVERIFY(QTest::qWaitFor([&] { return m_server->open_connections() == 0; }, 30000));
    } else if (road == "failure") {
        // The withheld answer costs the client its connection; the fault is cleared before the
        // request under test, which can then succeed.
        QVERIFY(m_server->set_faults(fault_rule("version_num", { { "close", true } })));
        QVERIFY(!client.send_request(kVersionRequest).has_reply());
        QVERIFY(m_server->clear_faults());
    } else if (road == "reconnect") {
        QVERIFY(m_server->stop());
        // Tried while the server is down, so the client ends up disconnected through
        // init_connection and not through a failed request. The server returns only after the
        // client has been told to open again.
        client.init_connection();
        QVERIFY(!client.is_connected());
        client.open_again_on_next_request();
        QVERIFY(m_server->restart());
    }
    // Taken after the road's own steps, so the lines cut out below belong to the final request
    // alone.
    const int lines_before = m_server->request_log().size();
    const RequestResult result = client.send_request(kVersionRequest);
    QVERIFY(result.has_reply());
    QVERIFY(client.is_connected());
    QCOMPARE(restored, new_connection ? 1 : 0);

    const QStringList lines = m_server->request_log().mid(lines_before);
    // Captures the connection label without the blanks around it, for example "conn=3" out of "
    // conn=3 ".
    const QRegularExpression connection_field(" (conn=\\d+) ");
    if (!new_connection) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(m_server->request_count("liveness"), 1);
        return;
    }
    // In order: the liveness request, the restorer's version request, and the request that the
    // test sent.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains("type=liveness"), qPrintable(lines.join('\n')));
    QVERIFY2(lines[1].contains("type=version_num") && lines[2].contains("type=version_num"),
        qPrintable(lines.join('\n')));
    const QString connection = connection_field.match(lines[0]).captured(1);
    // A pattern without a match captures an empty string, and the comparisons below would then
    // pass on empty against empty.
    QVERIFY(!connection.isEmpty());
    for (const QString& line : lines)
        QCOMPARE(connection_field.match(line).captured(1), connection);
    // The next request stays on that connection with nothing restored again.
    QVERIFY(client.send_request(kVersionRequest).has_reply());
    QCOMPARE(restored, 1);
}

// Requests from two threads take turns on the one persistent connection.
void TestBaseClient::one_connection_serves_every_thread()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    BaseClient client = make_client();
    client.init_connection();
    QVERIFY(client.is_connected());
    // Atomic because both threads add to it. The threads only count good answers; the comparison
    // waits until both have been joined.
    std::atomic<int> answered { 0 };
    const auto work = [&] {
        for (int i = 0; i < 10; ++i) {
            const RequestResult result = client.send_request(kVersionRequest);
            // The order matters: the response and the reply are dereferenced only once has_reply
            // has confirmed them.
            if (result.has_reply() && result.response->status == 200
                && result.reply->contains("software_version"))
                ++answered;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    QCOMPARE(answered.load(), 20);
    const QStringList lines = m_server->request_log();
    // One liveness request plus two threads with ten requests each. A second connection would show
    // up as an extra liveness line or a different label.
    QCOMPARE(lines.size(), 21);
    const QRegularExpression connection_field(" (conn=\\d+) ");
    const QString connection = connection_field.match(lines.front()).captured(1);
    QVERIFY(!connection.isEmpty());
    for (const QString& line : lines)
        QCOMPARE(connection_field.match(line).captured(1), connection);
}

void TestBaseClient::server_error_keeps_connection()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    BaseClient client = make_client();
    client.init_connection();
    // An error inside a 200 answer is still a complete reply. It reaches the caller unchanged and,
    // unlike a withheld answer, does not cost the client its connection.
    QVERIFY(m_server->set_faults(answer_with("version_num", 200, R"({"error": "No version"})")));
    const RequestResult result = client.send_request(kVersionRequest);
    QVERIFY(result.has_reply());
    QCOMPARE(result.response->status, 200L);
    QCOMPARE(result.reply->value("error", ""), std::string("No version"));
    QVERIFY(client.is_connected());
}

void TestBaseClient::reply_that_is_no_object()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    BaseClient client = make_client();
    client.init_connection();
    // Valid JSON, but an array. The client still hands back a reply, one that counts as an error
    // and not as a success, and it logs the code checked below; the connection stays open because
    // the transport worked.
    QVERIFY(m_server->set_faults(answer_with("version_num", 200, "[1, 2]")));
    const FileMark errors(m_env.error_file());
    const RequestResult result = client.send_request(kVersionRequest);
    QVERIFY(result.has_reply());
    QVERIFY(reply_has_error(*result.reply));
    QVERIFY(!reply_has_success(*result.reply));
    QVERIFY(errors.added().contains("0x030503"));
    QVERIFY(client.is_connected());
}

// The program's own road: client_config.txt names host, port and the extra authority.
void TestBaseClient::connects_with_client_config()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QTemporaryDir dir;
    const QString path = dir.filePath("client_config.txt");
    QVERIFY(m_server->write_client_config(path));
    set_server_settings(read_server_settings(path.toStdString()));
    const ServerSettings settings = server_settings();
    // No authority file is passed, unlike in make_client, so it has to come from the settings
    // stored just above.
    BaseClient client(settings.host, settings.port, REQUEST_TIMEOUT);
    client.init_connection();
    QVERIFY(client.is_connected());
    // Clears the stored settings; the local copy still supplies host and port, so the second
    // client differs only in the missing authority.
    set_server_settings({});
    // Without the authority the system's trusted ones do not cover the test server.
    BaseClient untrusting(settings.host, settings.port, REQUEST_TIMEOUT);
    untrusting.init_connection();
    QVERIFY(!untrusting.is_connected());
}

void TestBaseClient::empty_address_never_connects()
{
    const FileMark log(m_env.log_file());
    const FileMark errors(m_env.error_file());
    BaseClient client("", DEFAULT_SERVER_PORT, REQUEST_TIMEOUT);
    client.init_connection();
    QVERIFY(!client.is_connected());
    // With no host, init_connection gives up silently: neither file gains a line. Only the request
    // that follows reports an error, and the braces in its text are expected literally.
    QVERIFY(log.added().isEmpty());
    QVERIFY(errors.added().isEmpty());
    QVERIFY(!client.send_request(kVersionRequest).has_reply());
    QVERIFY(errors.added().contains("[BASECLIENT] Connection not established: {}"));
}

void TestBaseClient::disconnect_without_connection()
{
    const FileMark log(m_env.log_file());
    // Nothing is opened here. The closing line is logged even so, and disconnect has to cope with
    // a client that never had a connection.
    BaseClient client("localhost", closed_port(), REQUEST_TIMEOUT);
    client.disconnect();
    QVERIFY(log.added().contains("[BASECLIENT] Closing connection ..."));
    QVERIFY(!client.is_connected());
}

QTEST_GUILESS_MAIN(TestBaseClient)
#include "tst_base_client.moc"
