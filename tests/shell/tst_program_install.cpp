#include "foundation/constants.h"
#include "program_folder.h"
#include "shell/program_install.h"
#include "update_store_helper.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tv;
using namespace tv::test;

Q_DECLARE_METATYPE(tv::test::PackageEntry)
Q_DECLARE_METATYPE(tv::InstallPoint)

namespace {

const QString KEY_FILE = QStringLiteral("UserLoginSystem/Keys/jwtRS256.key.pub");

// The steps of installing update_entries() into a program folder, in the order they must come:
// every file it replaces is kept before the first is replaced, and the program is replaced last.
// Without hard links a copy takes the place of each link.
QStringList install_steps(bool links)
{
    QStringList steps { QStringLiteral("record") };
    for (const QString& file : { KEY_FILE, QStringLiteral("tarnvale"), QStringLiteral("lib/libcore.so") })
        steps << (links ? QStringList { "link " + file }
                        : QStringList { "copy " + file, "place copy " + file });
    return steps << "replace " + KEY_FILE << QStringLiteral("replace lib/libcore.so")
                 << QStringLiteral("add plugins/extra/readme.txt") << QStringLiteral("replace tarnvale")
                 << QStringLiteral("complete");
}

const char* point_name(InstallPoint point)
{
    return point == InstallPoint::BEFORE ? "before" : "after";
}

// Waits at most `wait_ms` for the child's end and reaps it; its wait status, or -1 when it had to be
// killed.
int wait_for_child(pid_t& child, int wait_ms)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd ready { pidfd, POLLIN, 0 };
        ended = ::poll(&ready, 1, wait_ms) == 1;
        ::close(pidfd);
        if (!ended)
            ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    child = -1;
    return ended ? status : -1;
}

// Reads one byte from the pipe within `wait_ms`.
bool read_byte(int fd, int wait_ms)
{
    pollfd ready { fd, POLLIN, 0 };
    char byte = 0;
    return ::poll(&ready, 1, wait_ms) == 1 && ::read(fd, &byte, 1) == 1;
}

// An install of the package in a forked child, as the program's own would run. At the probe's point
// `step`, `point` the child ends itself as a crash or a power cut would (`hold` false), or tells the
// parent through a pipe and waits for its word to go on (`hold` true). The child's exit code is 0
// when the install succeeded.
struct ChildInstall {
    pid_t pid = -1;
    int held = -1; // read end: one byte once the child waits at its point
    int go_on = -1; // write end: one byte lets it go on

    bool start(const QString& package, const QString& install, bool links, const QString& step,
        InstallPoint point, bool hold)
    {
        int held_pipe[2];
        int go_on_pipe[2];
        if (::pipe(held_pipe) != 0 || ::pipe(go_on_pipe) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            // Only the parent's ends stay open there, so a parent that is gone ends the wait.
            ::close(held_pipe[0]);
            ::close(go_on_pipe[1]);
            const InstallProbe probe = [&](InstallPoint at, const std::string& name) {
                const QString text = QString::fromStdString(name);
                if (!links && text.startsWith("link "))
                    return EPERM; // as a file system without hard links answers
                if (at == point && text == step) {
                    if (!hold)
                        ::raise(SIGKILL);
                    char byte = 'h';
                    if (::write(held_pipe[1], &byte, 1) != 1 || ::read(go_on_pipe[0], &byte, 1) != 1)
                        ::_exit(4);
                }
                return 0;
            };
            const std::string problem
                = install_package(package.toStdString(), install.toStdString(), 0, probe);
            ::_exit(problem.empty() ? 0 : 3);
        }
        ::close(held_pipe[1]);
        ::close(go_on_pipe[0]);
        held = held_pipe[0];
        go_on = go_on_pipe[1];
        return pid > 0;
    }
    // A child still there when a check failed is ended with it.
    ~ChildInstall()
    {
        if (held >= 0)
            ::close(held);
        if (go_on >= 0)
            ::close(go_on);
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
};

// Bound of every wait for the child: far above an install of this small package on a loaded machine.
constexpr int CHILD_WAIT_MS = 60000;

bool exists_at(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

class TestProgramInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void install_cut_short_data();
    void install_cut_short();
    void left_backup_data();
    void left_backup();
    void failed_step_puts_every_file_back_data();
    void failed_step_puts_every_file_back();
    void install_refuses_data();
    void install_refuses();
    void install_leaves_user_files();
    void undo_refuses_a_bad_record_data();
    void undo_refuses_a_bad_record();

private:
    QTemporaryDir m_dir;
    QString m_package;
    // A fresh program folder, and the same after a complete install; neither with what a start writes.
    QByteArray m_before;
    QByteArray m_after;
};

void TestProgramInstall::initTestCase()
{
    QVERIFY(QDir(m_dir.path()).mkpath("Resources/Logs"));
    init_folders_at(m_dir.path().toStdString(), m_dir.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
    m_package = m_dir.filePath("package.tar.gz");
    QVERIFY(write_package(m_package, update_entries()));
    const QString fresh = m_dir.filePath("fresh");
    QVERIFY(make_program_folder(fresh));
    m_before = folder_hash(fresh, START_WRITES);
    QCOMPARE(install_package(m_package.toStdString(), fresh.toStdString()), std::string());
    m_after = folder_hash(fresh, START_WRITES);
    QCOMPARE(read_file(fresh + "/tarnvale"), new_program_bytes());
    QVERIFY(m_after != m_before);
}

void TestProgramInstall::install_cut_short_data()
{
    QTest::addColumn<bool>("links");
    QTest::addColumn<QString>("mode"); // complete, kill or second start
    QTest::addColumn<QString>("step");
    QTest::addColumn<InstallPoint>("point");
    QTest::addColumn<bool>("completes"); // the folder ends as after a complete install
    QTest::addColumn<QString>("line"); // how the start's line in updater_log.txt begins

    const InstallPoint points[] = { InstallPoint::BEFORE, InstallPoint::AFTER };
    for (const bool links : { true, false }) {
        const char* kind = links ? "links" : "copies";
        QTest::addRow("complete install, %s", kind)
            << links << "complete" << QString() << InstallPoint::BEFORE << true << QString();
        const QStringList steps = install_steps(links);
        for (const QString& step : steps)
            for (const InstallPoint point : points) {
                const bool completes = step == "complete" && point == InstallPoint::AFTER;
                const QString line = step == "record" && point == InstallPoint::BEFORE
                    ? "[UPDATER] A backup folder without an install record or set-aside files was removed"
                    : completes
                    ? "[UPDATER] An install had completed when it was cut short; what it left was removed"
                    : "[UPDATER] An interrupted install was undone: ";
                QTest::addRow("kill %s %s, %s", point_name(point), qPrintable(step), kind)
                    << links << "kill" << step << point << completes << line;
            }
    }
    // A second copy of the program starts, and then tries an install of its own, while the install
    // waits at each point.
    const QStringList steps = install_steps(true);
    for (const QString& step : steps)
        QTest::addRow("second start before %s", qPrintable(step))
            << true << "second start" << step << InstallPoint::BEFORE << true
            << "[UPDATER] Another copy of the program is installing an update";
    QTest::newRow("second start after complete")
        << true << "second start"
        << "complete" << InstallPoint::AFTER << true
        << "[UPDATER] Another copy of the program is installing an update";
}

// An install cut short at any point leaves a program that starts, and that start finishes or undoes
// the install; a start while another copy installs leaves that install alone.
void TestProgramInstall::install_cut_short()
{
    QFETCH(bool, links);
    QFETCH(QString, mode);
    QFETCH(QString, step);
    QFETCH(InstallPoint, point);
    QFETCH(bool, completes);
    QFETCH(QString, line);

    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    const QString backup = install + "/" + UPDATE_BACKUP_FOLDER;
    QVERIFY(make_program_folder(install));

    if (mode == "complete") {
        QStringList seen;
        const InstallProbe probe = [&](InstallPoint at, const std::string& name) {
            const QString text = QString::fromStdString(name);
            if (!links && text.startsWith("link "))
                return EPERM;
            seen << QString(point_name(at)) + " " + text;
            return 0;
        };
        QCOMPARE(install_package(m_package.toStdString(), install.toStdString(), 0, probe), std::string());
        QStringList expected;
        for (const QString& each : install_steps(links))
            expected << "before " + each << "after " + each;
        QCOMPARE(seen, expected);
    } else {
        ChildInstall child;
        QVERIFY(child.start(m_package, install, links, step, point, mode == "second start"));
        if (mode == "second start") {
            QVERIFY2(read_byte(child.held, CHILD_WAIT_MS), "the install never came to its point");
            const QByteArray during = folder_hash(install, START_WRITES);
            const ProgramStart second = start_program_in(install);
            QVERIFY2(second.finished && second.exit_code == 0, qPrintable(second.output));
            QCOMPARE(folder_hash(install, START_WRITES), during);
            const QStringList lines = updater_log_lines(install);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
            QVERIFY(QFile::remove(install + "/Resources/Logs/updater_log.txt"));
            // Nor does a second install start meanwhile.
            QCOMPARE(install_package(m_package.toStdString(), install.toStdString()),
                std::string("another copy of the program is installing an update"));
            QCOMPARE(folder_hash(install, START_WRITES), during);
            const char byte = 'g';
            QCOMPARE(::write(child.go_on, &byte, 1), ssize_t(1));
            const int status = wait_for_child(child.pid, CHILD_WAIT_MS);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the install did not complete");
        } else {
            const int status = wait_for_child(child.pid, CHILD_WAIT_MS);
            QVERIFY2(
                WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the install ended before its point");
            // Whatever the moment, each file is whole, old or new, and the program is there.
            const QByteArray program = read_file(install + "/tarnvale");
            QVERIFY(program == program_bytes() || program == new_program_bytes());
            const QByteArray key = read_file(install + "/" + KEY_FILE);
            QVERIFY(key == "old key\n" || key == "new key\n");
            QVERIFY(QFileInfo(backup).isDir());
        }
    }

    // The next start of the folder, by the real program.
    const ProgramStart start = start_program_in(install);
    QVERIFY2(start.finished && start.exit_code == 0, qPrintable(start.output));
    const QStringList lines = updater_log_lines(install);
    if (line.isEmpty() || mode == "second start") {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
    }
    QVERIFY(!exists_at(backup));
    QCOMPARE(folder_hash(install, START_WRITES), completes ? m_after : m_before);
}

void TestProgramInstall::left_backup_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("start_line"); // how the start's line begins; empty: no line
    QTest::addColumn<bool>("backup_stays");
    QTest::addColumn<QString>("install_problem"); // what a later install says; empty: it installs

    const QString refused = "[UPDATER] An interrupted install could not be undone: ";
    const QString earlier = "an earlier install could not be undone: ";
    QTest::newRow("symlinked subfolder of the program")
        << "symlinked subfolder" << QString() << false << "lib/libcore.so: lib is a link, not a folder";
    QTest::newRow("symlinked backup folder")
        << "symlinked backup" << refused + ".update-backup is a link, not a folder" << true
        << earlier + ".update-backup is a link, not a folder";
    QTest::newRow("backup folder is a file") << "backup is a file" << refused + ".update-backup is no folder"
                                             << true << earlier + ".update-backup is no folder";
    const QString through_link
        = "1 file(s) could not be put back, first plugins/extra/readme.txt: plugins is a link, not a folder";
    QTest::newRow("record names a file below a symlinked folder")
        << "record through a link" << refused + through_link << true << earlier + through_link;
    const QString kept_through_link
        = "1 file(s) could not be put back, first tarnvale: .update-backup/files is a link, not a folder";
    QTest::newRow("kept files below a symlinked folder")
        << "kept files through a link" << refused + kept_through_link << true << earlier + kept_through_link;
    QTest::newRow("record is a link") << "record is a link" << refused + "its record is not a regular file"
                                      << true << earlier + "its record is not a regular file";
    QTest::newRow("kept files without a record")
        << "kept files, no record" << refused + "it holds set-aside files but no install record" << true
        << earlier + "it holds set-aside files but no install record";
    QTest::newRow("staging folder without a record")
        << "staging, no record"
        << "[UPDATER] A backup folder without an install record or set-aside files was removed" << false
        << QString();
    QTest::newRow("completed install not yet cleared away")
        << "completed"
        << "[UPDATER] An install had completed when it was cut short; what it left was removed" << false
        << QString();
}

// What an install or a crash may have left in the program folder: a start says what it found and
// what it refused, and neither the start nor a later install follows a link out of the folder or
// deletes files whose place nobody knows.
void TestProgramInstall::left_backup()
{
    QFETCH(QString, situation);
    QFETCH(QString, start_line);
    QFETCH(bool, backup_stays);
    QFETCH(QString, install_problem);

    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    const QString outside = parent.filePath("outside");
    const QString backup = install + "/" + UPDATE_BACKUP_FOLDER;
    QVERIFY(make_program_folder(install));
    QVERIFY(QDir().mkpath(outside));
    const QByteArray record_of_program("install record 1\nR tarnvale\n");
    if (situation == "symlinked subfolder") {
        QVERIFY(QDir().rename(install + "/lib", outside + "/lib"));
        QVERIFY(QFile::link(outside + "/lib", install + "/lib"));
    } else if (situation == "symlinked backup") {
        QVERIFY(write_file_at(outside + "/backup/record", record_of_program));
        QVERIFY(write_file_at(outside + "/backup/files/tarnvale", "outside program"));
        QVERIFY(QFile::link(outside + "/backup", backup));
    } else if (situation == "backup is a file") {
        QVERIFY(write_file_at(backup, "not a folder"));
    } else if (situation == "record through a link") {
        QVERIFY(write_file_at(outside + "/plugins/extra/readme.txt", "outside"));
        QVERIFY(QFile::link(outside + "/plugins", install + "/plugins"));
        QVERIFY(write_file_at(backup + "/record",
            "install record 1\nD plugins\nD plugins/extra\nN plugins/extra/readme.txt\n"));
    } else if (situation == "kept files through a link") {
        QVERIFY(write_file_at(outside + "/files/tarnvale", "outside program"));
        QVERIFY(write_file_at(backup + "/record", record_of_program));
        QVERIFY(QFile::link(outside + "/files", backup + "/files"));
    } else if (situation == "record is a link") {
        QVERIFY(write_file_at(outside + "/record", "install record 1\nN tarnvale\n"));
        QVERIFY(QDir().mkpath(backup));
        QVERIFY(QFile::link(outside + "/record", backup + "/record"));
    } else if (situation == "kept files, no record") {
        QVERIFY(write_file_at(backup + "/files/tarnvale", "older program"));
        QVERIFY(write_file_at(backup + "/staging/tarnvale", "newer program"));
    } else if (situation == "staging, no record") {
        QVERIFY(write_file_at(backup + "/staging/tarnvale", "half a program"));
        QVERIFY(QDir().mkpath(backup + "/files/lib"));
        QVERIFY(write_file_at(backup + "/record.part", "install record 1\nR tarn"));
    } else if (situation == "completed") {
        QVERIFY(write_file_at(backup + "/completed", record_of_program));
        QVERIFY(write_file_at(backup + "/files/tarnvale", "older program"));
    }
    const QStringList program_files = START_WRITES + QStringList { UPDATE_BACKUP_FOLDER };
    const QByteArray program_before = folder_hash(install, program_files);
    const QByteArray outside_before = folder_hash(outside);

    const ProgramStart start = start_program_in(install);
    QVERIFY2(start.finished && start.exit_code == 0, qPrintable(start.output));
    const QStringList lines = updater_log_lines(install);
    if (start_line.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(start_line), qPrintable(lines.first()));
    }
    QCOMPARE(exists_at(backup), backup_stays);
    QCOMPARE(folder_hash(install, program_files), program_before);
    QCOMPARE(folder_hash(outside), outside_before);

    const QString problem
        = QString::fromStdString(install_package(m_package.toStdString(), install.toStdString()));
    if (install_problem.isEmpty()) {
        QCOMPARE(problem, QString());
        QCOMPARE(folder_hash(install, START_WRITES), m_after);
    } else {
        QVERIFY2(problem.contains(install_problem), qPrintable(problem));
        QCOMPARE(folder_hash(install, program_files), program_before);
    }
    QCOMPARE(exists_at(backup), backup_stays);
    QCOMPARE(folder_hash(outside), outside_before);
}

void TestProgramInstall::failed_step_puts_every_file_back_data()
{
    QTest::addColumn<bool>("links");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("had_changed"); // the step came after the record: its failure is undone

    QTest::newRow("record") << true << "record" << false;
    QTest::newRow("first link") << true << "link " + KEY_FILE << true;
    QTest::newRow("last link") << true << "link lib/libcore.so" << true;
    QTest::newRow("copy of the program") << false << "copy tarnvale" << true;
    QTest::newRow("placing the program's copy") << false << "place copy tarnvale" << true;
    QTest::newRow("first file replaced") << true << "replace " + KEY_FILE << true;
    QTest::newRow("new file in new folders") << true << "add plugins/extra/readme.txt" << true;
    QTest::newRow("program replaced") << true << "replace tarnvale" << true;
    QTest::newRow("marked complete") << true << "complete" << true;
}

// A step that fails, as on a full disk, leaves the program folder as it was.
void TestProgramInstall::failed_step_puts_every_file_back()
{
    QFETCH(bool, links);
    QFETCH(QString, step);
    QFETCH(bool, had_changed);
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(make_program_folder(install));
    const InstallProbe probe = [&](InstallPoint at, const std::string& name) {
        const QString text = QString::fromStdString(name);
        if (!links && text.startsWith("link "))
            return EPERM;
        return at == InstallPoint::BEFORE && text == step ? ENOSPC : 0;
    };
    const QString problem
        = QString::fromStdString(install_package(m_package.toStdString(), install.toStdString(), 0, probe));
    QVERIFY2(problem.contains("No space left on device"), qPrintable(problem));
    QCOMPARE(problem.endsWith("; every file was put back"), had_changed);
    QCOMPARE(folder_hash(install, START_WRITES), m_before);
    QVERIFY(!exists_at(install + "/" + UPDATE_BACKUP_FOLDER));
}

void TestProgramInstall::install_refuses_data()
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
void TestProgramInstall::install_refuses()
{
    QFETCH(PackageEntry, bad);
    QFETCH(qint64, declared_unpacked_size);
    QTemporaryDir parent;
    const QString install = parent.filePath("install");
    QVERIFY(QDir().mkpath(install + "/bin"));
    QVERIFY(write_bytes(install + "/bin/tarnvale", "old program"));
    const QByteArray before = folder_hash(install);
    const QString package = parent.filePath("package.tar.gz");
    QVERIFY(write_package(
        package, { { "bin/tarnvale", "new program" }, { "data/blob.bin", noise(600 * 1024) }, bad }));

    QVERIFY(!check_package_entries(package.toStdString(), declared_unpacked_size).empty());
    const std::string problem
        = install_package(package.toStdString(), install.toStdString(), declared_unpacked_size);
    QVERIFY(!problem.empty());
    QCOMPARE(folder_hash(install), before);
    QVERIFY(!QFile::exists(parent.filePath("escaped.txt")));
    QVERIFY(!QFile::exists(m_dir.filePath("escaped.txt")));
}

void TestProgramInstall::install_leaves_user_files()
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

    QCOMPARE(install_package(package.toStdString(), install.toStdString()), std::string());
    QCOMPARE(read_file(install + "/bin/tarnvale"), QByteArray("new program"));
    QCOMPARE(read_file(install + "/data/x.txt"), QByteArray("x"));
    QCOMPARE(read_file(install + "/Resources/config.txt"), QByteArray("language=de\n"));
}

void TestProgramInstall::undo_refuses_a_bad_record_data()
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
void TestProgramInstall::undo_refuses_a_bad_record()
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
    // The undo's lock file is all it may add.
    const QStringList lock = { QStringLiteral("install/.update-backup/lock") };
    const QByteArray before = folder_hash(parent.path(), lock);

    const QString line = QString::fromStdString(undo_interrupted_install(install.toStdString()));
    QCOMPARE(folder_hash(parent.path(), lock), before);
    QVERIFY2(line.startsWith("[UPDATER] An interrupted install could not be undone: "), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestProgramInstall)
#include "tst_program_install.moc"
