/*
 * Tests the updater without a window: its check, download and install, the comparison of versions,
 * and the choice of the public key. The updater tests publish an offer in a store folder served by
 * one shared server, build a client configuration with an install folder of their own, and follow
 * the updater's signals through spies. Control goes from check_for_updates() through the download
 * to the ready signal, and only then does restart_program() install. The server, store and
 * download folder live across tests, so request counts are taken as differences and leftovers are
 * cleared.
 */
#include "foundation/constants.h"
#include "program_folder.h"
#include "shell/update_signing_key.h"
#include "shell/updater.h"
#include "shell/updater_client.h"
#include "shell_test_env.h"
#include "support/devserver_fixture.h"
#include "update_store_helper.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace tv;
using namespace tv::test;

// The test table stores its cells by metatype, so these declarations must stand at global scope
// and ahead of the first addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(tv::test::PackageEntry)
Q_DECLARE_METATYPE(std::vector<tv::test::PackageEntry>)

namespace {

// Names both the folder inside the store and the start of the package's file name, so it has to
// match the name the client asks for.
const QString APP = QString::fromLatin1(APP_NAME);

std::vector<PackageEntry> good_entries()
{
    // "bin" has a directory entry of its own while "data" has none, so the unpacking must also
    // create parent folders that the archive does not list.
    return { { QStringLiteral("bin"), {}, PackageEntry::DIRECTORY },
        { QStringLiteral("bin/tarnvale"), QByteArray("new program"), PackageEntry::FILE },
        { QStringLiteral("data/blob.bin"), noise(600 * 1024), PackageEntry::FILE } };
}

std::vector<PackageEntry> with(std::vector<PackageEntry> entries, PackageEntry extra)
{
    // Works on its own copy, so the caller's list stays as it was.
    entries.push_back(std::move(extra));
    return entries;
}

// Every file below the folder, as relative paths.
QStringList files_below(const QString& folder)
{
    // Hidden and system files are included so that a stray temporary file in an install folder is
    // noticed; folders themselves are not listed.
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and callers compare the result with a fixed list.
    found.sort();
    return found;
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_road_data();
    void check_road();
    void package_changed_after_download();
    void failed_install_is_reported();
    void versions_data();
    void versions();
    void settings_only_narrow_the_key_data();
    void settings_only_narrow_the_key();

private:
    ClientConfig config_for(const QString& install_folder) const;

    UpdateStoreFolder m_store;
    // Created in initTestCase(), because its options need the path of the store folder.
    std::unique_ptr<DevServerFixture> m_server;
    QTemporaryDir m_dir;
};

void TestUpdater::initTestCase()
{
    QVERIFY(m_store.key().ok());
    DevServerOptions options;
    // The server reads from the live folder, so a later publish() changes the offer without a new
    // server.
    options.update_store = m_store.root();
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(QDir(m_dir.path()).mkpath("Build"));
    QVERIFY(QDir(m_dir.path()).mkpath("Resources/Logs"));
    // Has to run before config_for() and read_client_config(), which rely on the program's paths.
    init_folders_at(m_dir.path().toStdString(), m_dir.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
}

// Points the client at the shared server, store key and download folder; only the install folder
// differs per test, so each test can inspect its own result.
ClientConfig TestUpdater::config_for(const QString& install_folder) const
{
    ClientConfig config;
    config.UPDATE_URLS = { (m_server->base_url() + QStringLiteral("/updates")).toStdString() };
    config.PUBLIC_KEY = m_store.key().public_key().toStdString();
    config.ca_file = m_server->ca_file().toStdString();
    config.download_folder = m_dir.filePath("Build").toStdString();
    config.install_folder = install_folder.toStdString();
    config.log_path = UPDATER_PATH();
    return config;
}

void TestUpdater::check_road_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<std::vector<PackageEntry>>("entries");
    QTest::addColumn<bool>("foreign_signer");
    QTest::addColumn<bool>("wrong_hash");
    QTest::addColumn<bool>("publish_package");
    QTest::addColumn<QString>("outcome"); // none, failed or ready
    QTest::addColumn<int>("store_requests");

    QTest::newRow("newer signed package")
        << "1.7.0" << good_entries() << false << false << true << "ready" << 3;
    // The manifest and its signature are read, then the equal version ends the check before the
    // package is requested: 2 requests.
    QTest::newRow("same version") << APP_VERSION << good_entries() << false << false << true << "none" << 2;
    QTest::newRow("downgrade") << "1.6.4" << good_entries() << false << false << true << "none" << 2;
    // A manifest signed with an unknown key counts as no update, not as a failure, and its package
    // is never requested.
    QTest::newRow("bad signature") << "1.7.0" << good_entries() << true << false << true << "none" << 2;
    // The hash can only be compared once the package is here, so this row needs the third request
    // and ends as failed.
    QTest::newRow("wrong hash") << "1.7.0" << good_entries() << false << true << true << "failed" << 3;
    // The manifest, signature and hash of this package are all correct; only the path of one entry
    // is unacceptable, and that must be found before the restart is offered.
    QTest::newRow("entry leaves the target")
        << "1.7.0" << with(good_entries(), { QStringLiteral("../escaped.txt"), "x" }) << false << false
        << true << "failed" << 3;
    // Two requests for the manifest and signature leave three of the 5 for the package that is not
    // there.
    QTest::newRow("package missing") << "1.7.0" << good_entries() << false << false << false << "failed" << 5;
}

void TestUpdater::check_road()
{
    QFETCH(QString, version);
    QFETCH(std::vector<PackageEntry>, entries);
    QFETCH(bool, foreign_signer);
    QFETCH(bool, wrong_hash);
    QFETCH(bool, publish_package);
    QFETCH(QString, outcome);
    QFETCH(int, store_requests);

    SigningKey foreign;
    UpdateStoreFolder::Offer offer;
    offer.version = version;
    offer.entries = entries;
    offer.wrong_hash = wrong_hash;
    offer.publish_package = publish_package;
    offer.signer = foreign_signer ? &foreign : nullptr;
    QVERIFY(m_store.publish(APP, offer));

    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(QDir().mkpath(install));
    // Clears a file left by an earlier run of the check, so that the last checks speak for this
    // row alone.
    QFile::remove(m_dir.filePath("Build/escaped.txt"));
    // The server is shared by all rows and its counter runs on, so only the difference belongs to
    // this row.
    const int requests_before = m_server->request_count("update_store");

    int restarts = 0;
    Updater updater(config_for(install), [&restarts] { ++restarts; });
    QSignalSpy running(&updater, &Updater::update_running_signal);
    QSignalSpy none(&updater, &Updater::no_update_needed_signal);
    QSignalSpy ready(&updater, &Updater::restart_needed_signal);
    QSignalSpy failed(&updater, &Updater::update_failed_signal);
    QSignalSpy progress(&updater, &Updater::status_info_changed_signal);

    updater.check_for_updates();
    // The state must change within the call itself, before the event loop delivers any reply.
    QVERIFY(updater.is_checking());
    // Either signal ends the wait; the sum would miss 1 if both came, so this also shows that they
    // exclude each other.
    QTRY_VERIFY_WITH_TIMEOUT(running.count() + none.count() == 1, 20000);
    if (outcome == "none") {
        QCOMPARE(running.count(), 0);
    } else {
        QCOMPARE(running.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() + failed.count() == 1, 20000);
        QCOMPARE(ready.count(), outcome == "ready" ? 1 : 0);
        QCOMPARE(failed.count(), outcome == "failed" ? 1 : 0);
        if (outcome == "failed")
            QVERIFY(!failed.first().first().toString().isEmpty());
    }
    // Taken before the restart, so it covers the check and the download only.
    QCOMPARE(m_server->request_count("update_store") - requests_before, store_requests);

    // The restart installs only what was found, downloaded and checked.
    updater.restart_program();
    if (outcome == "ready") {
        // Still true on return from restart_program(): the install goes on after the call, and the
        // restart callback marks its end.
        QVERIFY(updater.is_installing());
        QTRY_COMPARE(restarts, 1);
        QVERIFY(!updater.is_installing());
        // The directory entry "bin" does not appear, since files_below() lists files only.
        QCOMPARE(files_below(install), QStringList({ "bin/tarnvale", "data/blob.bin" }));
        QCOMPARE(read_file(install + "/bin/tarnvale"), QByteArray("new program"));
        // At least one report while downloading and the final one; the first and last are examined
        // below.
        QVERIFY(progress.count() >= 2);
        const QVariantMap last = progress.last().first().toMap();
        QCOMPARE(last.value("status").toString(), QStringLiteral("finished"));
        QCOMPARE(last.value("percent_complete").toDouble(), 100.0);
        QCOMPARE(last.value("downloaded"), last.value("total"));
        QCOMPARE(progress.first().first().toMap().value("status").toString(), QStringLiteral("downloading"));
    } else {
        // Without a ready update restart_program() has nothing to install and must neither start
        // an install nor call the restart.
        QVERIFY(!updater.is_installing());
        QCOMPARE(restarts, 0);
        QVERIFY(files_below(install).isEmpty());
    }
    // The entry "../escaped.txt" would land here if resolved against the install folder, or in
    // Build if resolved against a folder inside it; both places are checked.
    QVERIFY(!QFile::exists(parent.filePath("escaped.txt")));
    QVERIFY(!QFile::exists(m_dir.filePath("Build/escaped.txt")));
    // The client's log reaches updater_log.txt with the time in front.
    QVERIFY(read_file(QString::fromStdString(LOGGER_UPDATER_PATH())).contains("update client] checking"));
}

// The package is checked again at the restart: a file changed on disk since installs nothing.
void TestUpdater::package_changed_after_download()
{
    UpdateStoreFolder::Offer offer;
    offer.version = "1.7.0";
    offer.entries = good_entries();
    QVERIFY(m_store.publish(APP, offer));
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(QDir().mkpath(install));
    int restarts = 0;
    Updater updater(config_for(install), [&restarts] { ++restarts; });
    QSignalSpy ready(&updater, &Updater::restart_needed_signal);
    QSignalSpy failed(&updater, &Updater::update_failed_signal);
    updater.check_for_updates();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);

    // The name is put together by publish() as application, version and suffix, so it changes with
    // the version above.
    const QString package = m_dir.filePath("Build/Tarnvale-1.7.0.tar.gz");
    QVERIFY(QFile::exists(package));
    // The replacement is a well-formed archive, so unpacking alone would succeed; only comparing
    // the hash again can stop it.
    QVERIFY(write_package(package, { { "bin/tarnvale", "something else" } }));
    updater.restart_program();
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains("SHA-256"));
    QCOMPARE(restarts, 0);
    QVERIFY(files_below(install).isEmpty());
}

void TestUpdater::failed_install_is_reported()
{
    UpdateStoreFolder::Offer offer;
    offer.version = "1.7.0";
    offer.entries = update_entries();
    QVERIFY(m_store.publish(APP, offer));
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    // Starts from an existing program, so there are old files that a failed install has to bring
    // back.
    QVERIFY(make_program_folder(install));
    const QByteArray before = folder_hash(install);
    int restarts = 0;
    Updater updater(config_for(install), [&restarts] { ++restarts; });
    // The probe is asked around each install step: 0 lets the step go on, an errno value makes it
    // fail. Here the disk appears full just before the program file is replaced.
    updater.client().set_install_probe([](InstallPoint point, const std::string& step) {
        return point == InstallPoint::BEFORE && step == "replace tarnvale" ? ENOSPC : 0;
    });
    QSignalSpy ready(&updater, &Updater::restart_needed_signal);
    QSignalSpy failed(&updater, &Updater::update_failed_signal);
    updater.check_for_updates();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);

    updater.restart_program();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    // Compares the whole folder with its state before the install, so a half-replaced set of files
    // would show.
    QCOMPARE(folder_hash(install), before);
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith("the file could not be installed: tarnvale: No space left on device"),
        qPrintable(message));
    QVERIFY(message.endsWith("every file was put back"));
    QCOMPARE(restarts, 0);
    QVERIFY(!updater.is_installing());
}

void TestUpdater::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // -2: a is no version
    QTest::newRow("newer patch") << "1.6.6"
                                 << "1.6.5" << 1;
    // Compared as text, "1.10.0" would come before "1.9.9" because '1' sorts before '9'; as
    // numbers 10 is greater than 9.
    QTest::newRow("numeric, not text") << "1.10.0"
                                       << "1.9.9" << 1;
    QTest::newRow("missing part counts 0") << "1.6"
                                           << "1.6.0" << 0;
    QTest::newRow("older") << "1.6.4"
                           << "1.6.5" << -1;
    QTest::newRow("text") << "1.7.0-beta"
                          << "1.6.5" << -2;
    QTest::newRow("empty part") << "1..7"
                                << "1.6.5" << -2;
}

void TestUpdater::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto left = parse_version(a.toStdString());
    // A text that is no version must yield no value at all, so there is nothing left to compare.
    if (order == -2) {
        QVERIFY(!left);
        return;
    }
    QVERIFY(left);
    // The second version is used without a check, so every row with an order other than -2 needs a
    // valid b.
    const int got = compare_versions(*left, *parse_version(b.toStdString()));
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before the comparison.
    QCOMPARE(got < 0 ? -1 : got > 0 ? 1 : 0, order);
}

void TestUpdater::settings_only_narrow_the_key_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("keeps_key");
    const QByteArray own = QByteArray::fromStdString(built_in_update_public_key());
    const QByteArray other = SigningKey().public_key();
    QTest::newRow("no key named") << QByteArray("language=en\n") << true;
    QTest::newRow("the program's own key") << "update_public_key=" + own + "\n" << true;
    QTest::newRow("own key with blanks") << "update_public_key= " + own + " \n" << true;
    // A blank value counts as naming no key, so the built-in key stays in force.
    QTest::newRow("blank value") << QByteArray("update_public_key=\n") << true;
    QTest::newRow("another key") << "update_public_key=" + other + "\n" << false;
    // One line with a different key is enough to lose the built-in key, even when the right key
    // stands before it.
    QTest::newRow("own key, then another") << "update_public_key=" + own + "\nupdate_public_key=" + other
            + "\n" << false;
    QTest::newRow("not a key") << QByteArray("update_public_key=none\n") << false;
}

void TestUpdater::settings_only_narrow_the_key()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, keeps_key);
    // With an empty built-in key both expected results would be the same and the rows would prove
    // nothing.
    QVERIFY(!built_in_update_public_key().empty());
    QFile file(QString::fromStdString(settings_file_path()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(settings);
    // Closing writes out the buffered text, which read_client_config() must find in the file.
    file.close();
    const ClientConfig config = read_client_config();
    QCOMPARE(config.PUBLIC_KEY, keeps_key ? built_in_update_public_key() : std::string());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
