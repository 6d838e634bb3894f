/*
 * Drives a real console process through SolverThread and checks starting, answering, failing and
 * stopping. Most tests follow one path: set the mode, build a SolverThread, start it, queue
 * command lines, poll for the answers and stop it. The environment variable TARNVALE_CONSOLE_MODE
 * tells the console how to behave, and since a child gets its environment when it is started, the
 * mode has to be set before start(). After each test, cleanup clears the mode and checks that no
 * child process remains.
 */
#include "sources/solver_thread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace tv;

namespace {

// The folder macro has to expand to a string literal, because it is joined to "/console" by
// literal concatenation.
const std::string CONSOLE_DIR = TARNVALE_TOOLS_DIR "/console";
// Part of the program's file name, so a different version leads to a different file.
const std::string CONSOLE_VERSION = "standin";

// Processes whose parent is this test.
std::vector<pid_t> child_processes()
{
    // Goes through the numbered folders in /proc and keeps those whose stat file names this
    // process as the parent. The state is read but not judged, so a child that has ended without
    // being waited for counts too.
    std::vector<pid_t> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        // A process can vanish between the listing and this read. The content is then empty, no
        // bracket is found and the entry is skipped.
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string content;
        std::getline(stat, content);
        // The process name stands in brackets and may itself contain spaces or brackets, so the
        // fields are read from behind the last one. In "42 (a) b) S 7" that leaves " S 7": state
        // S, parent 7.
        const auto close = content.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(content.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            children.push_back(pid);
    }
    return children;
}

SolverWaitLimits short_limits(int stuck_ms, int timeout_ms)
{
    SolverWaitLimits limits;
    limits.stuck_after = std::chrono::milliseconds(stuck_ms);
    limits.timeout = std::chrono::milliseconds(timeout_ms);
    return limits;
}

// Sends one line and waits for its one answer, which is a list of lines that still carry their
// line ends. If poll returns nothing, the result is an empty list.
std::vector<std::string> run_one(SolverThread& thread, const std::string& line)
{
    thread.queue_command(line);
    const auto answers = thread.poll(1);
    return answers.empty() ? std::vector<std::string> {} : answers.front();
}

} // namespace

class TestLocalProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void start_data();
    void start();
    void answers_data();
    void answers();
    void sequence_answers_in_order();
    void failed_answer_and_what_follows_data();
    void failed_answer_and_what_follows();
    void quoted_folder_is_the_working_folder();
    void banner_lines_are_filtered_data();
    void banner_lines_are_filtered();
};

// A mode set in the shell that runs the tests would otherwise reach the console and change its
// answers.
void TestLocalProcess::init()
{
    qunsetenv("TARNVALE_CONSOLE_MODE");
}

void TestLocalProcess::cleanup()
{
    // Cleared before the check, since a failing QVERIFY2 leaves the function.
    qunsetenv("TARNVALE_CONSOLE_MODE");
    QVERIFY2(child_processes().empty(), "a child process was left behind");
}

// In the "probe exits with 1" row, folder and version are the same as in the good row, so only the
// mode can make start() fail. The two rows after it name a program file by a wrong version or a
// wrong folder.
void TestLocalProcess::start_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("runs");
    const QString dir = QString::fromStdString(CONSOLE_DIR);
    QTest::newRow("probe exits with 0") << dir << "standin"
                                        << "" << true;
    QTest::newRow("probe exits with 1") << dir << "standin"
                                        << "probe_fail" << false;
    QTest::newRow("wrong version") << dir << "9.9"
                                   << "" << false;
    QTest::newRow("wrong folder") << dir + "/missing"
                                  << "standin"
                                  << "" << false;
}

void TestLocalProcess::start()
{
    QFETCH(QString, folder);
    QFETCH(QString, version);
    QFETCH(QString, mode);
    QFETCH(bool, runs);
    qputenv("TARNVALE_CONSOLE_MODE", mode.toUtf8());
    SolverThread thread("Doruri", folder.toStdString(), version.toStdString());
    QCOMPARE(thread.start(), runs);
    QCOMPARE(thread.is_running(), runs);
    if (runs) {
        // Has to come before the kill call: a pid of 0 or below would address a whole group of
        // processes instead of one.
        QVERIFY(thread.child_pid() > 0);
        // Signal 0 delivers nothing; the call only reports whether the process exists and may be
        // signalled.
        QCOMPARE(::kill(thread.child_pid(), 0), 0);
    }
    // Also runs in the rows where start() failed, so stop() has to cope with a console that is not
    // running.
    thread.stop();
    QVERIFY(!thread.is_running());
}

void TestLocalProcess::answers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("is_ready") << "is_ready\n" << QStringList { "is_ready ok!\n" };
    QTest::newRow("set_threads") << "set_threads 4\n" << QStringList { "set_threads ok!\n" };
    QTest::newRow("solver_time") << "solver_time\n" << QStringList { "0.0\n" };
    QTest::newRow("no tree yet") << "is_tree_present\n" << QStringList { "false\n" };
    // No break condition exists for this word, so nothing could tell where its answer ends. It is
    // answered with an ERROR line instead of being waited for.
    QTest::newRow("unknown first word") << "dance\n"
                                        << QStringList { "ERROR: No break condition was found!\n" };
    QTest::newRow("exit") << "exit\n" << QStringList { "Console terminated!\n" };
}

void TestLocalProcess::answers()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    SolverThread thread("Doruri", CONSOLE_DIR, CONSOLE_VERSION);
    QVERIFY(thread.start());
    QStringList got;
    for (const auto& answer_line : run_one(thread, line.toStdString()))
        got << QString::fromStdString(answer_line);
    // Compares the complete list, so a surplus line before or after the expected one fails the row
    // as well.
    QCOMPARE(got, expected);
    thread.stop();
}

// All three commands are queued before the first poll, so the answers have to be kept apart and
// returned in the order of the queue.
void TestLocalProcess::sequence_answers_in_order()
{
    SolverThread thread("Doruri", CONSOLE_DIR, CONSOLE_VERSION);
    QVERIFY(thread.start());
    thread.queue_command("is_ready\n");
    thread.queue_command("solver_time\n");
    thread.queue_command("set_threads 2\n");
    const auto answers = thread.poll(3);
    // A wrong count leaves the test here, before the indexes below could go out of range.
    QCOMPARE(int(answers.size()), 3);
    QCOMPARE(answers[0], std::vector<std::string> { "is_ready ok!\n" });
    QCOMPARE(answers[1], std::vector<std::string> { "0.0\n" });
    QCOMPARE(answers[2], std::vector<std::string> { "set_threads ok!\n" });
    thread.stop();
}

// Each failure ends the answer within the time-out; what comes after either works or fails at once.
// Only the row that waits for the time-out to pass has a short one: on a loaded machine the others
// must not fail because the console took long to start or to answer.
void TestLocalProcess::failed_answer_and_what_follows_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("nextAnswer");
    QTest::addColumn<int>("timeoutMs");
    // The console takes 400 ms and the stuck limit is 100 ms, but the time-out is far away.
    // Passing the stuck limit alone must neither end the answer nor stop the console, so is_ready
    // still works afterwards.
    QTest::newRow("slow answer past the stuck line") << "slow=400"
                                                     << "solver_time\n"
                                                     << "0.0\n"
                                                     << "is_ready ok!\n"
                                                     << 60000;
    // An ERROR line ends only this answer; the console lives on and takes the next command.
    QTest::newRow("ERROR answer") << "error=solver_time"
                                  << "solver_time\n"
                                  << "ERROR: stand-in failure for solver_time\n"
                                  << "is_ready ok!\n"
                                  << 60000;
    // Once the time-out has passed, the console counts as not running, so the next command fails
    // with its own message instead of waiting another 5000 ms.
    QTest::newRow("no answer within the time-out") << "hang=solver_time"
                                                   << "solver_time\n"
                                                   << "ERROR: no answer from the solver within the time-out\n"
                                                   << "ERROR: the solver console is not running\n"
                                                   << 5000;
    QTest::newRow("dies in the middle of an answer") << "die=set_threads"
                                                     << "set_threads 3\n"
                                                     << "ERROR: the solver console ended before answering\n"
                                                     << "ERROR: the solver console is not running\n"
                                                     << 60000;
}

void TestLocalProcess::failed_answer_and_what_follows()
{
    QFETCH(QString, mode);
    QFETCH(QString, line);
    QFETCH(QString, lastLine);
    QFETCH(QString, nextAnswer);
    QFETCH(int, timeoutMs);
    qputenv("TARNVALE_CONSOLE_MODE", mode.toUtf8());
    SolverThread thread("Doruri", CONSOLE_DIR, CONSOLE_VERSION, short_limits(100, timeoutMs));
    QVERIFY(thread.start());
    const auto answer = run_one(thread, line.toStdString());
    QVERIFY(!answer.empty());
    // Only the last line is compared, because lines received before the failure may stand in front
    // of it.
    QCOMPARE(QString::fromStdString(answer.back()), lastLine);
    const auto next = run_one(thread, "is_ready\n");
    QCOMPARE(QString::fromStdString(next.back()), nextAnswer);
    // "exit" is answered in every case, by the console or as its end.
    const auto end = run_one(thread, "exit\n");
    // Unlike is_ready, which gets an ERROR once the console is gone, "exit" has the same last line
    // in all rows.
    QCOMPARE(QString::fromStdString(end.back()), QString(CONSOLE_TERMINATED_LINE));
    thread.stop();
}

// The folder is passed in quotes and has a space in its name. The quotes must be gone from the
// program path, and the console must run with that folder as its working folder.
void TestLocalProcess::quoted_folder_is_the_working_folder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/solver folder";
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/PioSOLVER-" + QString::fromStdString(CONSOLE_VERSION) + ".exe";
    QVERIFY(
        QFile::copy(QString::fromStdString(CONSOLE_DIR + "/PioSOLVER-" + CONSOLE_VERSION + ".exe"), program));
    // A mode file in the working folder is read by the console only when that is its folder.
    QFile mode(folder + "/console_mode.txt");
    QVERIFY(mode.open(QIODevice::WriteOnly));
    mode.write("error=solver_time\n");
    // Closing writes the buffered text to disk, which has to happen before the console starts and
    // reads it.
    mode.close();
    SolverThread thread("Doruri", ("\"" + folder + "\"").toStdString(), CONSOLE_VERSION);
    QCOMPARE(QString::fromStdString(thread.executable_path()), program);
    QVERIFY(thread.start());
    const auto answer = run_one(thread, "solver_time\n");
    // init has cleared the environment variable, so this failure can only come from the mode file
    // in the folder.
    QCOMPARE(answer, std::vector<std::string> { "ERROR: stand-in failure for solver_time\n" });
    thread.stop();
}

// "dropped" is the expected result of the filter. The last two rows guard against filtering too
// much: losing an ok line or END would leave an answer without its end.
void TestLocalProcess::banner_lines_are_filtered_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("program name") << "PioSOLVER-standin console\n" << true;
    QTest::newRow("author") << "Created by the Tarnvale developers\n" << true;
    QTest::newRow("licence") << "This copy is registered to: test runs\n" << true;
    QTest::newRow("bare line end") << "\n" << true;
    QTest::newRow("answer line") << "is_ready ok!\n" << false;
    QTest::newRow("END") << "END\n" << false;
}

void TestLocalProcess::banner_lines_are_filtered()
{
    QFETCH(QString, line);
    QFETCH(bool, dropped);
    // Tests the rule by itself on the row's line; the part below tests it in a running console and
    // does not depend on the row.
    QCOMPARE(PIOConsole::is_filtered(line.toStdString()), dropped);
    // The same lines written by a running console never reach an answer.
    qputenv("TARNVALE_CONSOLE_MODE", "banner");
    SolverThread thread("Doruri", CONSOLE_DIR, CONSOLE_VERSION);
    QVERIFY(thread.start());
    // The list must hold this one line and nothing else, so a single banner line getting through
    // would fail it.
    QCOMPARE(run_one(thread, "is_ready\n"), std::vector<std::string> { "is_ready ok!\n" });
    thread.stop();
}

// The tests need an application object but no display.
QTEST_GUILESS_MAIN(TestLocalProcess)
#include "tst_local_process.moc"
