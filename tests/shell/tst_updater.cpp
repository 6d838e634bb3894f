#include "foundation/constants.h"
#include "foundation/startup.h"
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
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using namespace tv;
using namespace tv::test;

Q_DECLARE_METATYPE(tv::test::PackageEntry)
Q_DECLARE_METATYPE(std::vector<tv::test::PackageEntry>)

namespace {

const QString APP = QString::fromLatin1(APP_NAME);

std::vector<PackageEntry> good_entries()
{
    return { { QStringLiteral("bin"), {}, PackageEntry::DIRECTORY },
        { QStringLiteral("bin/tarnvale"), QByteArray("new program"), PackageEntry::FILE },
        { QStringLiteral("data/blob.bin"), noise(600 * 1024), PackageEntry::FILE } };
}

std::vector<PackageEntry> with(std::vector<PackageEntry> entries, PackageEntry extra)
{
    entries.push_back(std::move(extra));
    return entries;
}

// Every file below the folder, as relative paths.
QStringList files_below(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Names, kinds, modes and contents of everything below the folder, in one hash.
QByteArray folder_hash(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        hash.addData(QDir(folder).relativeFilePath(path).toUtf8());
        hash.addData(QByteArray::number(int(info.permissions())) + (info.isDir() ? "d" : "f"));
        if (info.isFile())
            hash.addData(read_file(path));
    }
    return hash.result();
}

bool write_file_at(const QString& path, const QByteArray& bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && write_bytes(path, bytes);
}

// A program folder that starts: token key, settings, style sheet and font folder, the program and a
// library; the log folder is empty.
bool make_program_folder(const QString& folder)
{
    return QDir().mkpath(folder + "/Resources/Logs")
        && QDir().mkpath(folder + "/ViewerGUI/GFX/Fonts/Montserrat")
        && write_file_at(folder + "/Resources/config.txt", "language=en\n")
        && write_file_at(folder + "/ViewerGUI/GFX/style-sheet.txt", "QWidget {}\n")
        && write_file_at(folder + "/UserLoginSystem/Keys/jwtRS256.key.pub", "old key\n")
        && write_file_at(folder + "/tarnvale", "old program")
        && write_file_at(folder + "/lib/libcore.so", "old core");
}

// Replaces the token key (first, so that a start reads it half-installed), the program and the
// library, and brings a file in two new folders: 3 files set aside, then 4 moved in, 7 renames.
std::vector<PackageEntry> update_entries()
{
    return { { QStringLiteral("UserLoginSystem/Keys/jwtRS256.key.pub"), QByteArray("new key\n") },
        { QStringLiteral("tarnvale"), QByteArray("new program") },
        { QStringLiteral("lib/libcore.so"), noise(64 * 1024) },
        { QStringLiteral("plugins/extra/readme.txt"), QByteArray("new") },
        { QStringLiteral("Resources/config.txt"), QByteArray("language=de\n") } };
}
constexpr int UPDATE_RENAMES = 7;

// Renames as the install would, but the one numbered `stop_at` (from 0) fails as on a full disk,
// or, with `crash`, ends the process before it as a crash would.
RenameStep failing_rename(int stop_at, bool crash, int& count)
{
    return [stop_at, crash, &count](const std::string& from, const std::string& to, std::string& error) {
        if (count++ == stop_at) {
            if (crash)
                ::raise(SIGKILL);
            error = "No space left on device";
            return false;
        }
        if (std::rename(from.c_str(), to.c_str()) == 0)
            return true;
        error = std::strerror(errno);
        return false;
    };
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_road_data();
    void check_road();
    void package_changed_after_download();
    void install_refuses_data();
    void install_refuses();
    void install_leaves_user_files();
    void install_completes_or_undoes_data();
    void install_completes_or_undoes();
    void failed_install_is_reported();
    void undo_refuses_a_bad_record_data();
    void undo_refuses_a_bad_record();
    void versions_data();
    void versions();
    void settings_only_narrow_the_key_data();
    void settings_only_narrow_the_key();

private:
    ClientConfig config_for(const QString& install_folder) const;

    UpdateStoreFolder m_store;
    std::unique_ptr<DevServerFixture> m_server;
    QTemporaryDir m_dir;
};

void TestUpdater::initTestCase()
{
    QVERIFY(m_store.key().ok());
    DevServerOptions options;
    options.update_store = m_store.root();
    m_server = std::make_unique<DevServerFixture>(options);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(QDir(m_dir.path()).mkpath("Build"));
    QVERIFY(QDir(m_dir.path()).mkpath("Resources/Logs"));
    init_folders_at(m_dir.path().toStdString(), m_dir.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
}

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
    QTest::newRow("same version") << APP_VERSION << good_entries() << false << false << true << "none" << 2;
    QTest::newRow("downgrade") << "1.6.4" << good_entries() << false << false << true << "none" << 2;
    QTest::newRow("bad signature") << "1.7.0" << good_entries() << true << false << true << "none" << 2;
    QTest::newRow("wrong hash") << "1.7.0" << good_entries() << false << true << true << "failed" << 3;
    QTest::newRow("entry leaves the target")
        << "1.7.0" << with(good_entries(), { QStringLiteral("../escaped.txt"), "x" }) << false << false
        << true << "failed" << 3;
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
    QFile::remove(m_dir.filePath("Build/escaped.txt"));
    const int requests_before = m_server->request_count("update_store");

    int restarts = 0;
    Updater updater(config_for(install), [&restarts] { ++restarts; });
    QSignalSpy running(&updater, &Updater::update_running_signal);
    QSignalSpy none(&updater, &Updater::no_update_needed_signal);
    QSignalSpy ready(&updater, &Updater::restart_needed_signal);
    QSignalSpy failed(&updater, &Updater::update_failed_signal);
    QSignalSpy progress(&updater, &Updater::status_info_changed_signal);

    updater.check_for_updates();
    QVERIFY(updater.is_checking());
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
    QCOMPARE(m_server->request_count("update_store") - requests_before, store_requests);

    // The restart installs only what was found, downloaded and checked.
    updater.restart_program();
    if (outcome == "ready") {
        QVERIFY(updater.is_installing());
        QTRY_COMPARE(restarts, 1);
        QVERIFY(!updater.is_installing());
        QCOMPARE(files_below(install), QStringList({ "bin/tarnvale", "data/blob.bin" }));
        QCOMPARE(read_file(install + "/bin/tarnvale"), QByteArray("new program"));
        QVERIFY(progress.count() >= 2);
        const QVariantMap last = progress.last().first().toMap();
        QCOMPARE(last.value("status").toString(), QStringLiteral("finished"));
        QCOMPARE(last.value("percent_complete").toDouble(), 100.0);
        QCOMPARE(last.value("downloaded"), last.value("total"));
        QCOMPARE(progress.first().first().toMap().value("status").toString(), QStringLiteral("downloading"));
    } else {
        QVERIFY(!updater.is_installing());
        QCOMPARE(restarts, 0);
        QVERIFY(files_below(install).isEmpty());
    }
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

    const QString package = m_dir.filePath("Build/Tarnvale-1.7.0.tar.gz");
    QVERIFY(QFile::exists(package));
    QVERIFY(write_package(package, { { "bin/tarnvale", "something else" } }));
    updater.restart_program();
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains("SHA-256"));
    QCOMPARE(restarts, 0);
    QVERIFY(files_below(install).isEmpty());
}

void TestUpdater::install_refuses_data()
{
    QTest::addColumn<PackageEntry>("bad");
    QTest::addColumn<qint64>("declared_unpacked_size"); // 0: none declared
    QTest::newRow("parent folder") << PackageEntry { "../escaped.txt", "x" } << qint64(0);
    QTest::newRow("parent inside the path") << PackageEntry { "bin/../../escaped.txt", "x" } << qint64(0);
    QTest::newRow("absolute path") << PackageEntry { m_dir.filePath("escaped.txt"), "x" } << qint64(0);
    QTest::newRow("symbolic link") << PackageEntry { "bin/link", "../../escaped.txt", PackageEntry::SYMLINK }
                                   << qint64(0);
    QTest::newRow("hard link") << PackageEntry { "bin/hard", "/etc/passwd", PackageEntry::HARDLINK }
                               << qint64(0);
    QTest::newRow("set-uid file") << PackageEntry { "bin/helper", "x", PackageEntry::FILE, 04000 }
                                  << qint64(0);
    QTest::newRow("set-gid file") << PackageEntry { "bin/helper", "x", PackageEntry::FILE, 02000 }
                                  << qint64(0);
    QTest::newRow("device") << PackageEntry { "bin/tty", {}, PackageEntry::DEVICE } << qint64(0);
    QTest::newRow("sparse file over 512 MiB")
        << PackageEntry { "data/huge.bin", "end", PackageEntry::FILE, 0, 513LL * 1024 * 1024 } << qint64(0);
    QTest::newRow("more than the manifest declares")
        << PackageEntry { "data/blob.bin", noise(4096) } << qint64(1024);
}

// Even a package whose hash matched installs nothing when one entry would leave the target.
void TestUpdater::install_refuses()
{
    QFETCH(PackageEntry, bad);
    QFETCH(qint64, declared_unpacked_size);
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(QDir().mkpath(install + "/bin"));
    QVERIFY(write_bytes(install + "/bin/tarnvale", "old program"));
    const QByteArray before = folder_hash(install);
    const QString package = parent.filePath("package.tar.gz");
    QVERIFY(write_package(package, with(good_entries(), bad)));

    QVERIFY(!check_package_entries(package.toStdString(), declared_unpacked_size).empty());
    const std::string problem = install_package(package.toStdString(),
        parent.filePath("staging").toStdString(), install.toStdString(), declared_unpacked_size);
    QVERIFY(!problem.empty());
    QCOMPARE(files_below(install), QStringList { "bin/tarnvale" });
    QCOMPARE(folder_hash(install), before);
    QVERIFY(!QFile::exists(parent.filePath("escaped.txt")));
    QVERIFY(!QFile::exists(m_dir.filePath("escaped.txt")));
    QVERIFY(!QFile::exists(parent.filePath("staging")));
}

void TestUpdater::install_leaves_user_files()
{
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(QDir().mkpath(install + "/Resources"));
    QVERIFY(write_bytes(install + "/Resources/config.txt", "language=de\n"));
    QVERIFY(QDir().mkpath(install + "/bin"));
    QVERIFY(write_bytes(install + "/bin/tarnvale", "old program"));
    const QString package = parent.filePath("package.tar.gz");
    QVERIFY(write_package(package,
        { { "bin/tarnvale", "new program" }, { "Resources/config.txt", "language=en\n" },
            { "./data/x.txt", "x" } }));

    QCOMPARE(install_package(
                 package.toStdString(), parent.filePath("staging").toStdString(), install.toStdString()),
        std::string());
    QCOMPARE(read_file(install + "/bin/tarnvale"), QByteArray("new program"));
    QCOMPARE(read_file(install + "/data/x.txt"), QByteArray("x"));
    QCOMPARE(read_file(install + "/Resources/config.txt"), QByteArray("language=de\n"));
}

void TestUpdater::install_completes_or_undoes_data()
{
    QTest::addColumn<int>("stop_at"); // the rename that fails or is never reached; -1: none
    QTest::addColumn<bool>("crash");
    QTest::newRow("complete install") << -1 << false;
    QTest::newRow("first file set aside fails") << 0 << false;
    QTest::newRow("middle file fails") << 3 << false;
    QTest::newRow("last file moved in fails") << UPDATE_RENAMES - 1 << false;
    QTest::newRow("crash between two files set aside") << 2 << true;
    QTest::newRow("crash between two files moved in") << 5 << true;
}

// An install either completes or leaves the program folder as it was: a failed move puts every file
// back at once, and a crash between two moves is undone by the next start before it reads the folder.
void TestUpdater::install_completes_or_undoes()
{
    QFETCH(int, stop_at);
    QFETCH(bool, crash);
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(make_program_folder(install));
    const QByteArray before = folder_hash(install);
    const QString package = parent.filePath("package.tar.gz");
    const std::vector<PackageEntry> entries = update_entries();
    QVERIFY(write_package(package, entries));
    const QString backup = QString::fromStdString(update_backup_folder(install.toStdString()));
    // Staged where the program stages, inside the program folder.
    const std::string staging = backup.toStdString() + "/staging";
    int renames = 0;
    std::string problem;

    if (crash) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            install_package(package.toStdString(), staging, install.toStdString(), 0,
                failing_rename(stop_at, true, renames));
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the install ended before the crash");
        // Half old, half new, as a crash leaves it.
        QVERIFY(QFileInfo(backup).isDir());
        QVERIFY(folder_hash(install) != before);

        // A start: the undo comes first, so the token key read next is the old one again.
        StartupSteps steps;
        steps.undo_interrupted_install = [] { undo_interrupted_install(root_dir()); };
        const int started = load_program((install + "/tarnvale").toStdString(), steps);
        const std::string key = PUBLIC_RSA_TOKEN_KEY();
        init_folders_at(
            m_dir.path().toStdString(), m_dir.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
        QCOMPARE(started, 0);
        QCOMPARE(key, std::string("old key\n"));
        // The start's one log line; taken away so that the folder compares whole.
        const QString log_path = install + "/Resources/Logs/updater_log.txt";
        const QList<QByteArray> lines = read_file(log_path).split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().contains("[UPDATER] An interrupted install was undone: "),
            lines.first().constData());
        QVERIFY(QFile::remove(log_path));
    } else {
        problem = install_package(package.toStdString(), staging, install.toStdString(), 0,
            failing_rename(stop_at, false, renames));
        if (stop_at < 0) {
            QCOMPARE(problem, std::string());
            QCOMPARE(renames, UPDATE_RENAMES);
            QVERIFY(!QFileInfo::exists(backup));
            QCOMPARE(read_file(install + "/tarnvale"), QByteArray("new program"));
            QCOMPARE(read_file(install + "/UserLoginSystem/Keys/jwtRS256.key.pub"), QByteArray("new key\n"));
            QCOMPARE(read_file(install + "/lib/libcore.so"), entries[2].content);
            QCOMPARE(read_file(install + "/plugins/extra/readme.txt"), QByteArray("new"));
            QCOMPARE(read_file(install + "/Resources/config.txt"), QByteArray("language=en\n"));
            return;
        }
    }
    QCOMPARE(folder_hash(install), before);
    QVERIFY(!QFileInfo::exists(backup));
    if (!crash) {
        QVERIFY2(QString::fromStdString(problem).contains("No space left on device; every file was put back"),
            problem.c_str());
        QCOMPARE(renames, stop_at + 1);
    }
}

// On the user's road the failed install comes back as the update's failure, and nothing restarts.
void TestUpdater::failed_install_is_reported()
{
    UpdateStoreFolder::Offer offer;
    offer.version = "1.7.0";
    offer.entries = update_entries();
    QVERIFY(m_store.publish(APP, offer));
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(make_program_folder(install));
    const QByteArray before = folder_hash(install);
    int restarts = 0;
    int renames = 0;
    Updater updater(config_for(install), [&restarts] { ++restarts; });
    updater.client().set_rename_step(failing_rename(4, false, renames));
    QSignalSpy ready(&updater, &Updater::restart_needed_signal);
    QSignalSpy failed(&updater, &Updater::update_failed_signal);
    updater.check_for_updates();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);

    updater.restart_program();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QCOMPARE(folder_hash(install), before);
    const QString message = failed.first().first().toString();
    QVERIFY2(message.startsWith("the file could not be installed: tarnvale: No space left on device"),
        qPrintable(message));
    QVERIFY(message.endsWith("every file was put back"));
    QCOMPARE(restarts, 0);
    QVERIFY(!updater.is_installing());
}

void TestUpdater::undo_refuses_a_bad_record_data()
{
    QTest::addColumn<QByteArray>("record"); // VICTIM: the absolute path of a file beside the program folder
    QTest::newRow("path leaves the folder") << QByteArray("install record 1\nN ..%2Fvictim.txt\n");
    QTest::newRow("absolute path") << QByteArray("install record 1\nN VICTIM\n");
    QTest::newRow("names the settings") << QByteArray("install record 1\nN Resources/config.txt\n");
    QTest::newRow("null byte in a path") << QByteArray("install record 1\nN tarnvale%00x\n");
    QTest::newRow("unknown line") << QByteArray("install record 1\nX tarnvale\n");
    QTest::newRow("cut short") << QByteArray("install record 1\nN tarnva");
    QTest::newRow("another kind of file") << QByteArray("N tarnvale\n");
    QTest::newRow("empty") << QByteArray();
}

// A damaged record is no licence to delete: nothing is touched, the backup stays, and the start says so.
void TestUpdater::undo_refuses_a_bad_record()
{
    QFETCH(QByteArray, record);
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(make_program_folder(install));
    QVERIFY(write_bytes(parent.filePath("victim.txt"), "keep me"));
    const QString backup = QString::fromStdString(update_backup_folder(install.toStdString()));
    const QByteArray victim = QFileInfo(parent.filePath("victim.txt")).absoluteFilePath().toUtf8();
    record.replace("VICTIM", victim.toPercentEncoding("/"));
    QVERIFY(write_file_at(backup + "/record", record));
    QVERIFY(write_file_at(backup + "/files/tarnvale", "older program"));
    const QByteArray before = folder_hash(parent.path());

    const QString line = QString::fromStdString(undo_interrupted_install(install.toStdString()));
    QCOMPARE(folder_hash(parent.path()), before);
    QVERIFY2(line.startsWith("[UPDATER] An interrupted install could not be undone: "), qPrintable(line));
}

void TestUpdater::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // -2: a is no version
    QTest::newRow("newer patch") << "1.6.6"
                                 << "1.6.5" << 1;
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
    if (order == -2) {
        QVERIFY(!left);
        return;
    }
    QVERIFY(left);
    const int got = compare_versions(*left, *parse_version(b.toStdString()));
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
    QTest::newRow("blank value") << QByteArray("update_public_key=\n") << true;
    QTest::newRow("another key") << "update_public_key=" + other + "\n" << false;
    QTest::newRow("own key, then another") << "update_public_key=" + own + "\nupdate_public_key=" + other
            + "\n" << false;
    QTest::newRow("not a key") << QByteArray("update_public_key=none\n") << false;
}

void TestUpdater::settings_only_narrow_the_key()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, keeps_key);
    QVERIFY(!built_in_update_public_key().empty());
    QFile file(QString::fromStdString(settings_file_path()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(settings);
    file.close();
    const ClientConfig config = read_client_config();
    QCOMPARE(config.PUBLIC_KEY, keeps_key ? built_in_update_public_key() : std::string());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
