#include "server/credential_store.h"
#include "support/file_contents.h"

#include "foundation/logger.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace tv;
using tv::test::read_file;

class TestCredentialStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void replace_entry_data();
    void replace_entry();
    void unreadable_store_gives_no_token();
    void keyring_keeps_nothing_in_clear();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_log;
};

void TestCredentialStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log = m_dir->filePath("log.txt");
    init_path(m_log.toStdString());
    init_error_path(m_dir->filePath("errors.txt").toStdString());
}

void TestCredentialStore::replace_entry_data()
{
    QTest::addColumn<QString>("before"); // "none", "entry", "unavailable"
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no entry yet")
        << "none" << true
        << QStringList { "[MyAppController] Unable to delete credential from the system keyring",
               "[MyAppController] Successfully set entry in the system keyring" };
    QTest::newRow("entry replaced") << "entry" << true
                                    << QStringList {
                                           "[MyAppController] Successfully set entry in the system keyring"
                                       };
    QTest::newRow("store unavailable")
        << "unavailable" << false << QStringList { "[MyAppController] Unable to access the system keyring:" };
}

void TestCredentialStore::replace_entry()
{
    QFETCH(QString, before);
    QFETCH(bool, kept);
    QFETCH(QStringList, lines);
    MemoryCredentialStore store;
    if (before == "entry")
        store.write(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER, "old-refresh-secret");
    if (before == "unavailable")
        store.set_unavailable(true);

    QCOMPARE(replace_stored_refresh_token(store, "new-refresh-secret"), kept);

    store.set_unavailable(false);
    QCOMPARE(read_stored_refresh_token(store), kept ? std::string("new-refresh-secret") : std::string());
    const std::string log = read_file(m_log).toStdString();
    for (const QString& line : lines)
        QVERIFY2(log.find(line.toStdString()) != std::string::npos, qPrintable(line));
    QVERIFY(log.find("refresh-secret") == std::string::npos);
}

void TestCredentialStore::unreadable_store_gives_no_token()
{
    MemoryCredentialStore store;
    store.write(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER, "stored-secret");
    store.set_unavailable(true);
    QCOMPARE(read_stored_refresh_token(store), std::string());
    QVERIFY(read_file(m_log).contains("[MyAppModel] Could not retrieve credential from the system keyring."));
    QVERIFY(read_file(m_dir->filePath("errors.txt"))
                .contains("[MyAppModel] Could not retrieve credential from the system keyring"));
}

// Without a desktop keyring there is nowhere to keep the secret: every operation fails, at once, and
// nothing is readable afterwards. The test runs without a session bus (its CTest environment points
// at none), so it never reaches the keyring of the machine it runs on; the keyring road test runs the
// same store against a keyring of its own.
void TestCredentialStore::keyring_keeps_nothing_in_clear()
{
    // Far above what a missing bus takes to fail; a store that waits for an answer fails the row here
    // instead of after the program's two minutes.
    KeychainCredentialStore store(std::chrono::seconds(20));
    const std::string service = "TarnvaleTest";
    const CredentialResult written = store.write(service, "tester", "keyring-secret");
    const CredentialResult read = store.read(service, "tester");
    QVERIFY(!written.ok());
    QVERIFY2(!written.error_text.empty(), written.error_text.c_str());
    QVERIFY2(written.error_text.find("did not answer") == std::string::npos, written.error_text.c_str());
    QVERIFY(!read.ok());
    QVERIFY(read.secret.empty());
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
