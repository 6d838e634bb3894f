/*
 * Starts the built tarnvale program as a child process in a throwaway copy of its program folder,
 * and judges it by exit code, console output and the files it leaves behind. init() builds a
 * complete folder before each data row, a test then damages or keeps it, and run_program() returns
 * what the process did. Refused starts are checked against a snapshot of the folder taken just
 * before the run. The other tests expect exit code 0 and read the logs and settings the program
 * wrote.
 */
#include "support/file_contents.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using tv::test::read_file;

namespace {

// init() puts these three files in place and refused_start_data() makes damage rows for each name,
// so a name added here gets both.
const char* const kCatalogues[]
    = { "preflop_to_postflop_situations.txt", "preflop_situations.txt", "preflop_to_postflop_map.txt" };

// Creates missing parent folders, then replaces the file's content. A failing QVERIFY marks the
// test as failed but returns only from this helper, so the caller still runs on.
void write_text(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Every file below the folder with a hash of its content: what "nothing written" compares.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    // QDir::System is not in the filter, so Qt skips FIFOs. That keeps the pipe of the "fifo" rows
    // away from read_file(), as reading a pipe without a writer can block.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys keep the temporary folder's own name out of the result. A folder has no
        // content to hash, so a fixed marker records that it exists, and an added or removed empty
        // folder still shows.
        const QString relative = QDir(root).relativeFilePath(path);
        files[relative] = it.fileInfo().isDir()
            ? QByteArray("<dir>")
            : QCryptographicHash::hash(read_file(path), QCryptographicHash::Sha256);
    }
    return files;
}

struct Run {
    // Stays -1 when the program could not be started, ran into the time limit or crashed. That
    // value fails both the "exit code 0" and the "greater than 0" checks.
    int exit_code = -1;
    QString out;
    QString err;
};

// Runs the program from the given folder without arguments and collects both output streams. The
// working directory is the general temporary folder, so a relative path in the program would not
// find the copied files by luck.
Run run_program(const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARNVALE_STARTUP_ONLY", "1");
    process.setProcessEnvironment(environment);
    process.start(folder + "/tarnvale", QStringList());
    Run run;
    // One minute is the limit, so a start that hangs on a FIFO turns into a failed row. After
    // kill() the second wait reaps the process before QProcess is destroyed. Output is not
    // collected on this path.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// Qt Test calls init() before each test function and again before each data row, so a row may
// damage the folder freely.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void refused_start_data();
    void refused_start();
    void good_folder_runs_steps_in_order();
    void unusable_update_client_log_is_no_reason_to_stop();

private:
    // Owns the folder on disk: assigning a new QTemporaryDir in init() deletes the one from the
    // previous row, and m_folder must be set again with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

// A copied program folder: the executable, its data and a writable Resources/.
void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path();
    const QString exe = m_folder + "/tarnvale";
    QVERIFY(QFile::copy(TARNVALE_PROGRAM_DIR "/tarnvale", exe));
    QVERIFY(
        QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QByteArray config = read_file(TARNVALE_SOURCE_DIR "/data/Resources/config.txt");
    QVERIFY(!config.isEmpty());
    // Puts in a colour that the start is expected to change: good_folder_runs_steps_in_order()
    // looks for #e9967a under this key afterwards. If the shipped config.txt gets another colour,
    // replace() silently does nothing.
    config.replace("betting_option_bet_start_color=#ffee2b", "betting_option_bet_start_color=#f58175");
    write_text(m_folder + "/Resources/config.txt", config);
    QVERIFY(QDir().mkpath(m_folder + "/Resources/Logs"));
    write_text(m_folder + "/UserLoginSystem/Keys/jwtRS256.key.pub",
        "-----BEGIN PUBLIC KEY-----\nnot a real key\n-----END PUBLIC KEY-----\n");
    for (const char* name : kCatalogues) {
        // A catalogue that the build folder lacks becomes an empty file, so the rows that remove
        // it still find something to remove.
        const QString built = QString(TARNVALE_PROGRAM_DIR "/MonkerConversion/") + name;
        write_text(
            m_folder + "/MonkerConversion/" + name, QFile::exists(built) ? read_file(built) : QByteArray());
    }
    // The text must not be empty, or the later size check of 0 would pass without the program
    // having emptied anything.
    write_text(m_folder + "/Build/update_client_log.txt", "left over from the last run\n");
    write_text(m_folder + "/ViewerGUI/GFX/style-sheet.txt", "QWidget { }\n");
    QVERIFY(QDir().mkpath(m_folder + "/ViewerGUI/GFX/Fonts/Montserrat"));
}

void TestStartup::refused_start_data()
{
    // Path below the program folder, a file or a folder. It must exist after init(), because
    // refused_start() fails when there is nothing to remove.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("message");
    // False only for the log folder row: the steps before it may already have changed files, so
    // the snapshots are not compared there.
    QTest::addColumn<bool>("nothing_written");
    QTest::addColumn<QString>("replacement"); // empty: nothing in its place

    QTest::newRow("no settings file") << "Resources/config.txt"
                                      << "the settings file is missing" << true << QString();
    QTest::newRow("no token key file") << "UserLoginSystem/Keys/jwtRS256.key.pub"
                                       << "the token public key file is missing" << true << QString();
    QTest::newRow("no preflop catalogue") << "MonkerConversion/preflop_situations.txt"
                                          << "the preflop catalogues could not be read" << true << QString();
    // Found only when stdout.txt is to be opened, after the earlier start steps.
    QTest::newRow("no log folder") << "Resources/Logs"
                                   << "the log folder does not take stdout.txt" << false << QString();
    QTest::newRow("no style sheet") << "ViewerGUI/GFX/style-sheet.txt"
                                    << "the style sheet is missing" << true << QString();
    QTest::newRow("no font folder") << "ViewerGUI/GFX/Fonts/Montserrat"
                                    << "the font folder is missing" << true << QString();
    // Damaged catalogues: never a hang on a FIFO, never a start with empty catalogues.
    for (const char* name : kCatalogues) {
        const QString path = QString("MonkerConversion/") + name;
        // Three kinds for each of the three catalogues give nine rows, named for example "fifo in
        // place of preflop_situations.txt".
        for (const char* kind : { "fifo", "folder", "garbage" })
            QTest::addRow("%s in place of %s", kind, name)
                << path << "the preflop catalogues could not be read" << true << QString(kind);
    }
    QTest::newRow("FIFO in place of the settings file") << "Resources/config.txt"
                                                        << "the settings file is missing" << true << "fifo";
    QTest::newRow("FIFO in place of the token key")
        << "UserLoginSystem/Keys/jwtRS256.key.pub"
        << "the token public key file is missing" << true << "fifo";
}

void TestStartup::refused_start()
{
    QFETCH(QString, removed);
    QFETCH(QString, message);
    QFETCH(bool, nothing_written);
    QFETCH(QString, replacement);

    const QString path = m_folder + "/" + removed;
    // QFile::remove() returns false for a missing path, so a misspelt row fails here instead of
    // testing an undamaged folder.
    QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    if (replacement == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (replacement == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (replacement == "garbage")
        write_text(path, QByteArray("\x01\x02\xff not a catalogue\n<<<>>>\n"));
    // Taken after the damage, so that the replacement itself does not count as a change.
    const QMap<QString, QByteArray> before = snapshot(m_folder);

    const Run run = run_program(m_folder);
    // A refusal is a normal exit with a positive code. Zero would be a successful start, and -1 a
    // crash, a hang or a program that never ran.
    QVERIFY2(run.exit_code > 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains("[STARTUP] Cannot start: " + message), qPrintable(run.out));
    QVERIFY2(run.out.contains(m_folder), qPrintable(run.out));
    QVERIFY(!run.out.contains("the interface is not started in this run"));
    if (nothing_written)
        QCOMPARE(snapshot(m_folder), before);
}

void TestStartup::good_folder_runs_steps_in_order()
{
    const QString logs = m_folder + "/Resources/Logs/";
    // The second round starts on the files the first one left, which shows that the logs are
    // appended to and that already migrated settings survive another start.
    for (int round = 1; round <= 2; ++round) {
        const Run run = run_program(m_folder);
        QCOMPARE(run.exit_code, 0);

        // Console before the redirection: the layout line at load, the ROOT_DIR line last.
        const int layout_line = run.out.indexOf("[CONSTANTS] Installed build, program folder: " + m_folder);
        const int root_line = run.out.indexOf("ROOT_DIR: " + m_folder);
        // indexOf() gives -1 for missing text, so the two conditions together prove that both
        // lines are there and in this order.
        QVERIFY2(layout_line >= 0 && root_line > layout_line, qPrintable(run.out));
        QVERIFY2(run.out.trimmed().endsWith("ROOT_DIR: " + m_folder), qPrintable(run.out));
        QVERIFY(run.err.contains("the interface is not started in this run"));

        // log.txt got the ROOT_DIR line after its path was set; stdout.txt only what came later.
        const QStringList log_lines
            = QString::fromUtf8(read_file(logs + "log.txt")).split('\n', Qt::SkipEmptyParts);
        // One line for each start: after round 2 the file must hold exactly two.
        QCOMPARE(log_lines.size(), round);
        // The folder path is escaped because characters such as a dot have a meaning in the
        // pattern. The anchors allow nothing before the time stamp or after the path.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ROOT_DIR: "
                     + QRegularExpression::escape(m_folder) + "$")
                     .match(log_lines.last())
                     .hasMatch(),
            qPrintable(log_lines.last()));
        const QString stdout_file = QString::fromUtf8(read_file(logs + "stdout.txt"));
        QVERIFY(!stdout_file.contains("ROOT_DIR:"));
        QCOMPARE(stdout_file.count("the interface is not started in this run"), round);

        // The update client's log is emptied at every start; the settings migration ran.
        QCOMPARE(QFileInfo(m_folder + "/Build/update_client_log.txt").size(), 0);
        const QByteArray config = read_file(m_folder + "/Resources/config.txt");
        // The line break belongs to the check: it proves that the value ends there.
        QVERIFY(config.contains("betting_option_bet_start_color=#e9967a\n"));
        QVERIFY(config.contains("keep_me_logged_in=False\n"));
        QVERIFY(!QFile::exists(logs + "errors.txt"));
    }
}

// A data folder whose Build/ cannot take the file (here a plain file is in its place, which stops
// every user, root included) logs a line and the start goes on.
void TestStartup::unusable_update_client_log_is_no_reason_to_stop()
{
    // The folder made by init() has to go first, as a file cannot be opened for writing under the
    // name of an existing folder.
    QVERIFY(QDir(m_folder + "/Build").removeRecursively());
    write_text(m_folder + "/Build", "a file, not a folder");
    const Run run = run_program(m_folder);
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains("[STARTUP] Could not empty the update client's log, going on:"),
        qPrintable(run.out));
    QVERIFY(run.out.contains("ROOT_DIR: " + m_folder));
    // The program must leave the obstacle as it found it, neither emptying it nor putting a folder
    // in its place.
    QCOMPARE(read_file(m_folder + "/Build"), QByteArray("a file, not a folder"));
}

// Creates a QCoreApplication only, so the tests need no display. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
