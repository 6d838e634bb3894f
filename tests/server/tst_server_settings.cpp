/*
 * Writes small configuration files and compares the host, port and authority file read from them
 * with the expected values. Each row gets its own temporary folder and error file, so the presence
 * of that error file shows whether reading reported a problem.
 */
#include "server/server_settings.h"

#include "foundation/logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tv;

class TestServerSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void missing_file_means_no_server();
};

void TestServerSettings::reading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("host");
    // Zero stands for a port left unset, which differs from the default port used when the line is
    // absent.
    QTest::addColumn<int>("port"); // 0: none
    QTest::addColumn<QString>("ca_file"); // relative to the file's folder; empty: none
    QTest::newRow("all three") << QByteArray(
        "server_host=srv.example\nserver_port=2300\nserver_ca_file=/etc/ca.pem\n")
                               << "srv.example" << 2300 << "/etc/ca.pem";
    QTest::newRow("port defaults") << QByteArray("server_host=localhost\n") << "localhost"
                                   << DEFAULT_SERVER_PORT << "";
    // The "@" stands for the temporary folder, which is known only when the row runs.
    QTest::newRow("relative authority file") << QByteArray("server_host=h\nserver_ca_file=Keys/ca.pem\n")
                                             << "h" << DEFAULT_SERVER_PORT << "@/Keys/ca.pem";
    QTest::newRow("empty authority file")
        << QByteArray("server_host=h\nserver_ca_file=\n") << "h" << DEFAULT_SERVER_PORT << "";
    QTest::newRow("blanks and CRLF") << QByteArray(" server_host = h \r\nserver_port= 2224\r\n") << "h"
                                     << 2224 << "";
    QTest::newRow("last line wins") << QByteArray("server_host=a\nserver_host=b\n") << "b"
                                    << DEFAULT_SERVER_PORT << "";
    // A bad port does not fall back to the default: "22x" is not read as 22, and 70000 lies above
    // 65535.
    QTest::newRow("port not a number") << QByteArray("server_host=h\nserver_port=22x\n") << "h" << 0 << "";
    QTest::newRow("port out of range") << QByteArray("server_host=h\nserver_port=70000\n") << "h" << 0 << "";
    QTest::newRow("no host") << QByteArray("server_port=2223\n") << "" << 2223 << "";
}

void TestServerSettings::reading()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, ca_file);
    QTemporaryDir dir;
    // Set before reading, so that an error lands in this row's folder.
    init_error_path(dir.filePath("errors.txt").toStdString());
    QFile file(dir.filePath("client_config.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the text to disk before the reader opens the file.
    file.close();

    const ServerSettings settings = read_server_settings(file.fileName().toStdString());
    QCOMPARE(QString::fromStdString(settings.host), host);
    QCOMPARE(settings.port.value_or(0), port);
    ca_file.replace("@", QDir(dir.path()).absolutePath());
    QCOMPARE(QString::fromStdString(settings.ca_file), ca_file);
    // The error file must exist for the two bad ports and for no other row; a missing host is not
    // reported as an error.
    QCOMPARE(QFile::exists(dir.filePath("errors.txt")), port == 0);
}

void TestServerSettings::missing_file_means_no_server()
{
    // An unreadable path yields an empty host, the same result as a file without a host line.
    const ServerSettings settings = read_server_settings("/nonexistent/client_config.txt");
    QVERIFY(settings.host.empty());
}

QTEST_GUILESS_MAIN(TestServerSettings)
#include "tst_server_settings.moc"
