/*
 * Starts the development server over a temporary folder and asks it for paths with libcurl,
 * expecting the stored manifest for a good path and a 404 for the others. The setup runs once
 * before the rows: it lays out the store, a file beside it and a link to that file, then starts
 * the server the rows share. Each row sends one request and checks both status and body.
 */
#include "support/devserver_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

using tv::test::DevServerFixture;
using tv::test::DevServerOptions;

namespace {

// libcurl takes a returned count other than the one it passed in as an error and stops the
// transfer, so the full size is returned.
size_t on_body(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, static_cast<int>(size * count));
    return size * count;
}

// The path is sent exactly as written, so "../" reaches the server.
long get(const DevServerFixture& server, const QByteArray& path, QByteArray& body)
{
    CURL* h = curl_easy_init();
    const std::string url = server.base_url().toStdString() + path.toStdString();
    const std::string ca = server.ca_file().toStdString();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    // Without this, libcurl would shorten "/updates/../secret.txt" to "/secret.txt" before sending
    // it, and the update route would not see the dots.
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
    // Stays 0 when the transfer itself fails, which matches neither 200 nor 404, so a dead server
    // cannot pass a row.
    long status = 0;
    if (curl_easy_perform(h) == CURLE_OK)
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    return status;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The stand-in's update-store routes serve the given folder and nothing outside it.
class TestDevserverUpdateStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void paths_data();
    void paths();

private:
    // Declared before the server: members are destroyed in reverse order, so the server goes
    // before the folder it serves.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerFixture> m_server;
};

void TestDevserverUpdateStore::initTestCase()
{
    QVERIFY(QDir(m_dir.path()).mkpath("store/Tarnvale"));
    QVERIFY(write_file(m_dir.filePath("store/Tarnvale/manifest.json"), "{\"version\": \"1.7.0\"}"));
    QVERIFY(write_file(m_dir.filePath("secret.txt"), "outside"));
    QVERIFY(QFile::link(m_dir.filePath("secret.txt"), m_dir.filePath("store/Tarnvale/link.txt")));
    DevServerOptions options;
    options.update_store = m_dir.filePath("store");
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestDevserverUpdateStore::paths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("file in the store") << QByteArray("/updates/Tarnvale/manifest.json") << 200;
    QTest::newRow("missing file") << QByteArray("/updates/Tarnvale/none.json") << 404;
    QTest::newRow("folder") << QByteArray("/updates/Tarnvale") << 404;
    QTest::newRow("parent folder") << QByteArray("/updates/../secret.txt") << 404;
    QTest::newRow("encoded parent folder") << QByteArray("/updates/%2e%2e/secret.txt") << 404;
    QTest::newRow("link out of the store") << QByteArray("/updates/Tarnvale/link.txt") << 404;
}

void TestDevserverUpdateStore::paths()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QByteArray body;
    QCOMPARE(get(*m_server, path, body), long(status));
    if (status == 200)
        QCOMPARE(body, QByteArray("{\"version\": \"1.7.0\"}"));
    // Checked for the 200 row too, since "outside" is the content of the file beside the store.
    QVERIFY(!body.contains("outside"));
}

QTEST_GUILESS_MAIN(TestDevserverUpdateStore)
#include "tst_devserver_update_store.moc"
