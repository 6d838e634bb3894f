// The authorities a connection trusts: the client's own file adds to the system's store, which is read
// only when a chain needs it. The test authority stands in for the machine's own here (no test may
// add one to the machine), so a server it signs is trusted through the system's store.
#include "server/base_client.h"
#include "server/server_settings.h"
#include "server/tls_authorities.h"

#include "client_test_env.h"
#include "support/devserver_fixture.h"

#include <QtTest>

#include <string>

using namespace tv;
using namespace tv::test;

Q_DECLARE_METATYPE(tv::test::ServerCertificate)

class TestTlsAuthorities : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void either_store_data();
    void either_store();

private:
    ClientTestEnv m_env;
};

void TestTlsAuthorities::initTestCase()
{
    DevServerFixture probe;
    // Before the process's first connection: the system's store is read once.
    set_system_authorities_file(probe.ca_file().toStdString());
    QVERIFY2(probe.start(), qPrintable(probe.error()));
    QVERIFY(m_env.set_up(probe.public_key_file()));
}

void TestTlsAuthorities::either_store_data()
{
    QTest::addColumn<ServerCertificate>("certificate");
    QTest::addColumn<QString>("own_authority"); // file beside the test authority's
    QTest::addColumn<bool>("connects");
    QTest::newRow("system's authority, another in the file")
        << ServerCertificate::Trusted << "rogue-ca.pem" << true;
    QTest::newRow("the file's authority") << ServerCertificate::UntrustedAuthority << "rogue-ca.pem" << true;
    QTest::newRow("system's authority in the file too") << ServerCertificate::Trusted << "ca.pem" << true;
    QTest::newRow("system's authority, expired") << ServerCertificate::Expired << "rogue-ca.pem" << false;
    QTest::newRow("system's authority, other host")
        << ServerCertificate::OtherHost << "rogue-ca.pem" << false;
    QTest::newRow("the file's authority, expired") << ServerCertificate::Expired << "ca.pem" << false;
}

// A refused certificate ends the handshake: the stand-in sees no request at all.
void TestTlsAuthorities::either_store()
{
    QFETCH(ServerCertificate, certificate);
    QFETCH(QString, own_authority);
    QFETCH(bool, connects);
    DevServerOptions options;
    options.certificate = certificate;
    DevServerFixture server(options);
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString file = QFileInfo(server.ca_file()).absolutePath() + "/" + own_authority;
    QVERIFY(QFileInfo::exists(file));

    BaseClient client(server.host().toStdString(), server.port(), REQUEST_TIMEOUT, file.toStdString());
    client.init_connection();
    QCOMPARE(client.is_connected(), connects);
    QCOMPARE(client.send_request(std::string(R"({"request_type": "version_num"})")).has_reply(), connects);
    if (!connects)
        QVERIFY2(server.request_log().isEmpty(), qPrintable(server.request_log().join('\n')));
}

QTEST_GUILESS_MAIN(TestTlsAuthorities)
#include "tst_tls_authorities.moc"
