#include "foundation/logger.h"
#include "../support/console_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <thread>
#include <vector>

using namespace tv;

namespace {

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

const QRegularExpression kStamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");

} // namespace

class TestLogger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void items_as_text_data();
    void items_as_text();
    void repr_double_data();
    void repr_double();
    void log_line_has_time_and_items();
    void before_paths_console_only();
    void missing_folder_is_ignored();
    void concurrent_lines_stay_whole();
    void files_keep_no_terminal_codes_data();
    void files_keep_no_terminal_codes();
};

void TestLogger::items_as_text_data()
{
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("expected");
    QTest::newRow("texts") << QString::fromStdString(join_items("ROOT_DIR:", std::string("/opt/x"))) << "ROOT_DIR: /opt/x";
    QTest::newRow("numbers") << QString::fromStdString(join_items("a", 3, 2.5, 1.0)) << "a 3 2.5 1.0";
    QTest::newRow("truth values") << QString::fromStdString(join_items(true, false)) << "True False";
    QTest::newRow("one item") << QString::fromStdString(join_items("x")) << "x";
}

void TestLogger::items_as_text()
{
    QFETCH(QString, joined);
    QFETCH(QString, expected);
    QCOMPARE(joined, expected);
}

void TestLogger::repr_double_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 1.0 << "1.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 0.1 << "0.1";
    QTest::newRow("shortest") << 0.30000000000000004 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("small") << 1e-7 << "1e-07";
    QTest::newRow("large") << 1e16 << "1e+16";
    QTest::newRow("just below large") << 123456789012345.0 << "123456789012345.0";
    QTest::newRow("nan") << std::nan("") << "nan";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
}

void TestLogger::repr_double()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(tv::repr_double(value)), expected);
}

void TestLogger::log_line_has_time_and_items()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.txt").toStdString();
    init_path(path);
    oprint("ROOT_DIR:", "/some/folder");
    oprint("count", 3);
    init_path("");
    const auto lines = read_lines(path);
    QCOMPARE(lines.size(), size_t(2));
    QVERIFY(kStamp.match(QString::fromStdString(lines[0])).hasMatch());
    QCOMPARE(QString::fromStdString(lines[0].substr(20)), QString("ROOT_DIR: /some/folder"));
    QCOMPARE(QString::fromStdString(lines[1].substr(20)), QString("count 3"));
}

void TestLogger::before_paths_console_only()
{
    QTemporaryDir dir;
    init_path("");
    init_error_path("");
    oprint("nothing to file");
    eprint("nothing to file");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

void TestLogger::missing_folder_is_ignored()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Logs/log.txt").toStdString();
    init_path(path);
    oprint("dropped");
    init_path("");
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
}

void TestLogger::concurrent_lines_stay_whole()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.txt").toStdString();
    init_path(path);
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < 200; ++i)
                oprint("thread", t, "line", i, payload);
        });
    for (auto& thread : threads)
        thread.join();
    init_path("");
    const auto lines = read_lines(path);
    QCOMPARE(lines.size(), size_t(8 * 200));
    const QRegularExpression whole("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} thread \\d line \\d+ x{300}$");
    for (const auto& line : lines)
        QVERIFY2(whole.match(QString::fromStdString(line)).hasMatch(), line.c_str());
}

void TestLogger::files_keep_no_terminal_codes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");
    const QString red = RED_COLOR, end = END_COLOR;
    QTest::newRow("plain") << "[MAIN] started" << "[MAIN] started";
    QTest::newRow("coloured line") << red + "[BASECLIENT] Connection SUCCESSFULLY established!" + end
                                   << "[BASECLIENT] Connection SUCCESSFULLY established!";
    QTest::newRow("bold and colour in the middle")
        << "a " + QString(BOLD) + QString(LIGHT_YELLOW_COLOR) + "b" + end + " c" << "a b c";
    QTest::newRow("several parameters") << "\033[1;31;48;5;200mx\033[0m" << "x";
    QTest::newRow("sequence cut off at the end") << "x\033[3" << "x";
    QTest::newRow("lone escape at the end") << "x\033" << "x";
    QTest::newRow("two-byte escape") << "a\033Mb" << "ab";
    QTest::newRow("brackets without escape stay") << "[31m] list [0]" << "[31m] list [0]";
    QTest::newRow("text beyond ASCII") << red + QString::fromUtf8("Zürich ♠") + end << QString::fromUtf8("Zürich ♠");
}

// log.txt and errors.txt hold the text only; the console keeps its colours.
void TestLogger::files_keep_no_terminal_codes()
{
    QFETCH(QString, line);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    const std::string log = dir.filePath("log.txt").toStdString();
    const std::string errors = dir.filePath("errors.txt").toStdString();
    init_path(log);
    init_error_path(errors);
    tv::test::ConsoleCapture console(dir.filePath("console.txt"));
    oprint(line.toStdString());
    eprint(line.toStdString());
    const QStringList shown = console.finish();
    init_path("");
    init_error_path("");
    for (const std::string& path : { log, errors }) {
        const auto lines = read_lines(path);
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY(kStamp.match(QString::fromStdString(lines[0])).hasMatch());
        QCOMPARE(QString::fromStdString(lines[0].substr(20)), kept);
    }
    QCOMPARE(shown, QStringList({ line, line }));
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
