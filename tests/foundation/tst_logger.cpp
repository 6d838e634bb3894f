/*
 * Checks what the logger makes of a line on its way to the console and to its two files. Items are
 * joined into one text, control characters are written out or removed, and the files' entries get
 * a time in front. The console keeps the program's own colours at the ends of a line, while the
 * files keep no escape sequences. The file paths are process-wide, so a test sets them, prints,
 * and clears them with an empty path before it reads the files back. Console output is caught by a
 * capture object that has to exist before the printing starts.
 */
#include "foundation/logger.h"
#include "support/console_capture.h"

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

// The stamp is 10 characters of date, a blank, 8 of time and a blank, 20 together, which is why
// the tests cut lines with substr(20).
const QRegularExpression kStamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");

// One line through oprint, eprint and cprint: the console's lines, and log.txt's and errors.txt's.
struct Written {
    QStringList console;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

Written write_everywhere(const std::string& line)
{
    QTemporaryDir dir;
    const std::string log = dir.filePath("log.txt").toStdString();
    const std::string errors = dir.filePath("errors.txt").toStdString();
    init_path(log);
    init_error_path(errors);
    tv::test::ConsoleCapture capture(dir.filePath("console.txt"));
    oprint(line);
    eprint(line);
    cprint(line);
    Written written;
    written.console = capture.finish();
    // Clearing the paths keeps later prints out of this folder, which is deleted on return. For
    // the same reason the files are read here, while dir still exists.
    init_path("");
    init_error_path("");
    written.log = read_lines(log);
    written.errors = read_lines(errors);
    return written;
}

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
    void control_characters_of_outside_text_data();
    void control_characters_of_outside_text();
    void program_line_breaks_stay();
    void bytes_that_are_no_utf8_data();
    void bytes_that_are_no_utf8();
};

void TestLogger::items_as_text_data()
{
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QString>("expected");
    QTest::newRow("texts") << QString::fromStdString(join_items("ROOT_DIR:", std::string("/opt/x")))
                           << "ROOT_DIR: /opt/x";
    // A double with a whole value keeps its .0, so 1.0 can be told from an integer such as 3.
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
    // This double needs all 17 digits to be read back as the same value, while 0.1 gets by with
    // one: the shortest text that is still exact is wanted.
    QTest::newRow("shortest") << 0.30000000000000004 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("small") << 1e-7 << "1e-07";
    // Written with an exponent, whereas the 15-digit number in the next row is still written out
    // with its .0.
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
    // The folder Logs does not exist, so the file cannot be opened. The logger must carry on
    // without it, and if it created the folder itself, the check below would find the file.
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
    // The long payload makes a line that is written in several pieces more likely to show up mixed
    // with another thread's.
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < 200; ++i)
                oprint("thread", t, "line", i, payload);
        });
    for (auto& thread : threads)
        thread.join();
    // Reset after the joins: any earlier, threads still printing would lose lines and the count
    // would fall short of 8 * 200 = 1600.
    init_path("");
    const auto lines = read_lines(path);
    QCOMPARE(lines.size(), size_t(8 * 200));
    const QRegularExpression whole("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} thread \\d line \\d+ x{300}$");
    for (const auto& line : lines)
        QVERIFY2(whole.match(QString::fromStdString(line)).hasMatch(), line.c_str());
}

// The column kept is the text expected in both files behind the stamp, and console is what the
// screen gets. In these literals \\x1b is four visible characters, whereas \033 is a real escape.
void TestLogger::files_keep_no_terminal_codes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("console");
    const QString red = RED_COLOR, end = END_COLOR;
    QTest::newRow("plain") << "[MAIN] started"
                           << "[MAIN] started"
                           << "[MAIN] started";
    QTest::newRow("coloured line") << red + "[BASECLIENT] Connection SUCCESSFULLY established!" + end
                                   << "[BASECLIENT] Connection SUCCESSFULLY established!"
                                   << red + "[BASECLIENT] Connection SUCCESSFULLY established!" + end;
    // A line break inside the text becomes the visible \x0a in both places, so one call still
    // makes one line.
    QTest::newRow("coloured line with a line break")
        << red + "[BASECLIENT] Connection couldn't be established!\n Error: refused" + end
        << "[BASECLIENT] Connection couldn't be established!\\x0a Error: refused"
        << red + "[BASECLIENT] Connection couldn't be established!\\x0a Error: refused" + end;
    QTest::newRow("tab") << "a\tb"
                         << "a\\x09b"
                         << "a\\x09b";
    // Inside a line even the program's own colour codes are written out on the console; they stay
    // real at the ends of the line.
    QTest::newRow("bold and colour in the middle")
        << "a " + QString(BOLD) + QString(LIGHT_YELLOW_COLOR) + "b" + end + " c"
        << "a b c"
        << "a \\x1b[1m\\x1b[93mb\\x1b[0m c";
    // The sequence in front is not one of the program's colours, so its escape is written out,
    // while the reset at the end stays real. The files drop both sequences whole, parameters
    // included.
    QTest::newRow("several parameters") << "\033[1;31;48;5;200mx\033[0m"
                                        << "x"
                                        << "\\x1b[1;31;48;5;200mx\033[0m";
    QTest::newRow("sequence cut off at the end") << "x\033[3"
                                                 << "x"
                                                 << "x\\x1b[3";
    QTest::newRow("lone escape at the end") << "x\033"
                                            << "x"
                                            << "x\\x1b";
    QTest::newRow("two-byte escape") << "a\033Mb"
                                     << "ab"
                                     << "a\\x1bMb";
    // An octal escape takes at most three digits, so \0073 is BEL followed by the character 3. The
    // files drop everything from the escape through BEL, and the 3 must survive.
    QTest::newRow("window title ended by BEL") << "[H] \033]0;owned\0073-Handed"
                                               << "[H] 3-Handed"
                                               << "[H] \\x1b]0;owned\\x073-Handed";
    QTest::newRow("window title ended by ESC backslash") << "[H] \033]2;owned\033\\x"
                                                         << "[H] x"
                                                         << "[H] \\x1b]2;owned\\x1b\\x";
    // The unfinished title takes the text up to the end with it, so b is gone from the files while
    // a, between the two sequences, stays.
    QTest::newRow("clear screen, then a title cut off") << "\033[2Ja\033]0;b"
                                                        << "a"
                                                        << "\\x1b[2Ja\\x1b]0;b";
    // Without an escape nothing is removed: these characters are written out the same way in the
    // files and on the console.
    QTest::newRow("control characters without escape") << "a\rb\007c\bd\x7f"
                                                       << "a\\x0db\\x07c\\x08d\\x7f"
                                                       << "a\\x0db\\x07c\\x08d\\x7f";
    QTest::newRow("C1 control sequence introducer") << QString::fromUtf8("a\xc2\x9b"
                                                                         "2Jb")
                                                    << "a\\u009b2Jb"
                                                    << "a\\u009b2Jb";
    QTest::newRow("brackets without escape stay") << "[31m] list [0]"
                                                  << "[31m] list [0]"
                                                  << "[31m] list [0]";
    QTest::newRow("text beyond ASCII")
        << red + QString::fromUtf8("Zürich ♠") + end << QString::fromUtf8("Zürich ♠")
        << red + QString::fromUtf8("Zürich ♠") + end;
}

// log.txt and errors.txt hold the text only; the console keeps the program's colours, and shows every
// other control character written out.
void TestLogger::files_keep_no_terminal_codes()
{
    QFETCH(QString, line);
    QFETCH(QString, kept);
    QFETCH(QString, console);
    const Written written = write_everywhere(line.toStdString());
    // log.txt has its line from oprint and errors.txt from eprint; cprint adds to neither.
    for (const auto& lines : { written.log, written.errors }) {
        QCOMPARE(lines.size(), std::size_t(1));
        QVERIFY(kStamp.match(QString::fromStdString(lines[0])).hasMatch());
        QCOMPARE(QString::fromStdString(lines[0].substr(20)), kept);
    }
    QCOMPARE(written.console, QStringList({ console, console, console }));
}

void TestLogger::control_characters_of_outside_text_data()
{
    // The character, how the console and the files show it, and whether the program's colours wrap the line.
    QTest::addColumn<QByteArray>("character");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("coloured");
    for (const bool coloured : { false, true }) {
        const char* wrapper = coloured ? "coloured" : "plain";
        // Starts at zero: the array is built with a length, so the zero byte is held as data
        // instead of ending the text.
        for (int c = 0; c < 0x20; ++c)
            QTest::addRow("%s, U+%04X", wrapper, c)
                << QByteArray(1, char(c)) << QString::asprintf("\\x%02x", c) << coloured;
        QTest::addRow("%s, U+007F", wrapper) << QByteArray("\x7f") << "\\x7f" << coloured;
        for (int c = 0x80; c < 0xA0; ++c)
            QTest::addRow("%s, U+%04X", wrapper, c)
                << QString(QChar(c)).toUtf8() << QString::asprintf("\\u%04x", c) << coloured;
    }
}

// Text from outside (a session's situation, a reply, a file name) with any control character, line breaks
// included, stays on its line in the console, log.txt and errors.txt: it can never forge a line of its own.
void TestLogger::control_characters_of_outside_text()
{
    QFETCH(QByteArray, character);
    QFETCH(QString, shown);
    QFETCH(bool, coloured);
    const std::string outside = "x" + character.toStdString() + "\n[ERROR] forged";
    // An escape takes the bytes of a sequence with it from the files; before a line break it is alone.
    const QString written = "x" + shown + "\\x0a[ERROR] forged";
    // For the escape the console shows \x1b while the files drop it. The line break behind it is
    // not taken along and still appears as \x0a.
    const QString filed = character == "\x1b" ? QString("x\\x0a[ERROR] forged") : written;
    const std::string line = coloured ? RED_COLOR + ("[GTOTrainer] situation: " + outside) + END_COLOR
                                      : "[GTOTrainer] situation: " + outside;
    const Written lines = write_everywhere(line);
    const QString on_console = coloured
        ? QString(RED_COLOR) + "[GTOTrainer] situation: " + written + END_COLOR
        : "[GTOTrainer] situation: " + written;
    QCOMPARE(lines.console, QStringList({ on_console, on_console, on_console }));
    for (const auto& file : { lines.log, lines.errors }) {
        QCOMPARE(file.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(file[0].substr(20)), "[GTOTrainer] situation: " + filed);
    }
}

// The program's own line breaks are the only ones that stay; no blank is put beside them.
void TestLogger::program_line_breaks_stay()
{
    QTemporaryDir dir;
    const std::string log = dir.filePath("log.txt").toStdString();
    init_path(log);
    tv::test::ConsoleCapture capture(dir.filePath("console.txt"));
    // LINE_BREAK as an item of its own splits the line, while the \n inside the last text is
    // written out. Both halves bring their own colours, so that the codes stand at the ends of
    // each printed line and stay real.
    oprint(std::string(RED_COLOR) + "[BASECLIENT] Connection couldn't be established!" + END_COLOR,
        LINE_BREAK, std::string(RED_COLOR) + " Error: refused\nforged" + END_COLOR);
    // The LINE_BREAK at the end leaves an empty last line, which is the closing "" in the expected
    // list.
    cprint("a", 1, LINE_BREAK, "b", LINE_BREAK);
    const QStringList console = capture.finish();
    init_path("");
    const QString red = RED_COLOR, end = END_COLOR;
    QCOMPARE(console,
        QStringList({ red + "[BASECLIENT] Connection couldn't be established!" + end,
            red + " Error: refused\\x0aforged" + end, "a 1", "b", "" }));
    const auto lines = read_lines(log);
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(lines[0].substr(20)),
        QString("[BASECLIENT] Connection couldn't be established!"));
    // The stamp is written once per call, so the second line has none and is compared from its
    // start.
    QCOMPARE(QString::fromStdString(lines[1]), QString(" Error: refused\\x0aforged"));
}

void TestLogger::bytes_that_are_no_utf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z") << "a\\x80z";
    // C0 AF would decode to a slash in two bytes where one is enough. UTF-8 forbids that, so both
    // bytes are shown singly.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xafz") << "a\\xc0\\xafz";
    QTest::newRow("cut off at the end") << QByteArray("a\xe2\x99") << "a\\xe2\\x99";
    // ED A0 80 has the form of a three-byte character but would mean U+D800, a surrogate, which
    // UTF-8 does not allow.
    QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80z") << "a\\xed\\xa0\\x80z";
    QTest::newRow("valid four bytes")
        << QByteArray("a\xf0\x9f\x82\xa1z") << QString::fromUtf8("a\xf0\x9f\x82\xa1z");
}

// A byte that is no UTF-8 could start a control sequence on a terminal that reads eight-bit codes.
void TestLogger::bytes_that_are_no_utf8()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(printable_text(text.toStdString())), shown);
    // The same bytes must come out alike through console_text, with the tag in front unchanged.
    QCOMPARE(QString::fromStdString(console_text("[X] " + text.toStdString())), "[X] " + shown);
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
