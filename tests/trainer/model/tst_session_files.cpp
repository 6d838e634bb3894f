/*
 * Drives the session history files on a real temporary folder: naming, whole writes, appends,
 * recovery after a cut write, cached listing and reading back a hand's steps. A test builds hands
 * with sample_history or sample_entry, has them written, then changes the file with plain Qt calls
 * and compares bytes, parsed histories and reported reasons. The write calls hand back an error,
 * so a negated call is the success check. An append is given the history as it was before the new
 * hand, and append_session_entry adds that hand to the test's own copy afterwards. The later tests
 * add a reading thread, a forked process that is killed, and the lock shared by reads and writes.
 */
#include "file_calls.h"
#include "session_fixture.h"
#include "support/file_contents.h"
#include "trainer/model/hand_tally.h"
#include "trainer/model/session_files.h"

#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <atomic>
#include <shared_mutex>
#include <thread>

using namespace tv;
using namespace tv::test;

namespace {

// Goes round the session writer to put a file into a chosen state. WriteOnly truncates, so an
// existing file keeps its inode and gets new content. A failing QVERIFY here returns from this
// helper only: the failure is recorded, but the calling test runs on.
void write_all(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// QCOMPARE prints both sides of a QString mismatch, which is why std::string values pass through
// here before they are compared.
QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// Becomes the stem "_12_14_26-10_40_09" of the file names spelled out in the tests below. A change
// here breaks those literal paths.
const char* BEGIN = "Dec-14-2026 10:40:09";

// Turns the reasons into a QStringList so that tests can use filter() on them and have them
// printed on a mismatch.
QStringList failures_of(const SessionLoadResult& result)
{
    QStringList out;
    for (const auto& failure : result.failures)
        out << text(failure);
    return out;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot of the same name without that ending, which then runs once for each row, so the two
// names must be kept in step.
class TestSessionFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void file_name_data();
    void file_number_data();
    void file_number();
    void file_name();
    void round_trip_keeps_values_and_key_order();
    void stored_files_written_again_data();
    void stored_files_written_again();
    void refused_files_data();
    void refused_files();
    void writer_refuses_bad_names_data();
    void writer_refuses_bad_names();
    void failed_write_keeps_the_old_file();
    void folder_walk();
    void appending_writer_data();
    void appending_writer();
    void interrupted_tail_rewrite_data();
    void interrupted_tail_rewrite();
    void cache_reads_only_changed_files_data();
    void cache_reads_only_changed_files();
    void loads_beside_a_writer_see_whole_files();
    void first_write_killed_without_renames_or_links_data();
    void first_write_killed_without_renames_or_links();
    void waiting_write_goes_before_later_reads_data();
    void waiting_write_goes_before_later_reads();
    void review_reads_the_steps_the_list_left_out_data();
    void review_reads_the_steps_the_list_left_out();
};

// An empty expected name stands for a refusal. The begin text has to parse as a date before a name
// is given, and the session name goes into the file name as it is or not at all: nothing is
// escaped or replaced.
void TestSessionFiles::file_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default session") << "Session-Default" << BEGIN << "Session-Default_12_14_26-10_40_09.txt";
    // Day and month are padded to two digits and the year cut to its last two: "Jan-5-2027
    // 09:03:00" becomes "01_05_27-09_03_00".
    QTest::newRow("single-digit day") << "Evening"
                                      << "Jan-5-2027 09:03:00"
                                      << "Evening_01_05_27-09_03_00.txt";
    // Neither blanks nor letters outside ASCII are grounds for refusal, and they reach the file
    // name unchanged as UTF-8.
    QTest::newRow("blank and umlaut kept")
        << QString::fromUtf8("Übung 2") << BEGIN << QString::fromUtf8("Übung 2_12_14_26-10_40_09.txt");
    // A separator in the name would move the file into another folder, so it is refused. The
    // backslash is refused as well, although it is an ordinary character in a Linux file name.
    QTest::newRow("slash") << "a/b" << BEGIN << "";
    QTest::newRow("dot dot") << ".." << BEGIN << "";
    QTest::newRow("backslash") << "a\\b" << BEGIN << "";
    QTest::newRow("empty name") << "" << BEGIN << "";
    QTest::newRow("control character") << "a\nb" << BEGIN << "";
    QTest::newRow("no begin") << "Session-Default"
                              << ""
                              << "";
    // "Dez" is the German short form. Month names are matched in English, so a begin text written
    // with localised month names gets no file name.
    QTest::newRow("unknown month") << "Session-Default"
                                   << "Dez-14-2026 10:40:09"
                                   << "";
    QTest::newRow("hour out of range") << "Session-Default"
                                       << "Dec-14-2026 25:40:09"
                                       << "";
}

void TestSessionFiles::file_name()
{
    QFETCH(QString, name);
    QFETCH(QString, begin);
    QFETCH(QString, expected);
    std::string failure;
    // A refusal is an empty optional. value_or maps it to the empty expected text, so one
    // comparison covers both outcomes.
    const auto file = session_file_name(name.toStdString(), begin.toStdString(), &failure);
    QCOMPARE(text(file.value_or("")), expected);
    // The reason is filled exactly when no name is given: a success must leave it empty, and a
    // refusal must explain itself.
    QCOMPARE(failure.empty(), !expected.isEmpty());
}

// The number is read from the end of the name, after the begin time. Whatever does not parse as
// such a number counts as 1, the same answer as for a plain first file.
void TestSessionFiles::file_number_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    QTest::newRow("first file") << "Twins_12_14_26-10_40_09.txt" << 1;
    QTest::newRow("second file") << "Twins_12_14_26-10_40_09-2.txt" << 2;
    QTest::newRow("twelfth file") << "Twins_12_14_26-10_40_09-12.txt" << 12;
    // The "-3" stands before the begin time and belongs to the session name, so it must not be
    // taken for a file number.
    QTest::newRow("name ends in a number") << "Night-3_12_14_26-10_40_09.txt" << 1;
    QTest::newRow("name with a number, second file") << "Night-3_12_14_26-10_40_09-2.txt" << 2;
    // With no begin time in front of it, "-3" is again part of the name, even though it stands
    // right before ".txt".
    QTest::newRow("number without a begin") << "Night-3.txt" << 1;
    // "-02" is not another spelling of "-2". Accepting it would give two file names the same
    // number.
    QTest::newRow("leading zero") << "Twins_12_14_26-10_40_09-02.txt" << 1;
    QTest::newRow("minus one") << "Twins_12_14_26-10_40_09-1.txt" << 1;
    // The name has to end in ".txt". The "-2" is well formed here, but the text after it means
    // this is not the second session's file.
    QTest::newRow("not a session file") << "Twins_12_14_26-10_40_09-2.txt.new-1-1" << 1;
}

// Two sessions of one name started in the same second: the later one's file carries its number.
void TestSessionFiles::file_number()
{
    QFETCH(QString, file);
    QFETCH(int, number);
    QCOMPARE(session_file_number(file.toStdString()), number);
}

// Follows three hands through write, read and second write. Comparing the histories alone could
// miss a change in how they are laid out in the file, so the bytes are compared too.
void TestSessionFiles::round_trip_keeps_values_and_key_order()
{
    QTemporaryDir root;
    const QString folder = root.path() + "/Resources/SessionHistories";
    const auto history = sample_history(3);
    // Neither Resources nor SessionHistories exists yet in the fresh temporary folder: the writer
    // has to create the whole path.
    QVERIFY(!write_session_file(history, "Session-Default", std::string(BEGIN), folder.toStdString()));
    const QString path = folder + "/Session-Default_12_14_26-10_40_09.txt";
    const QByteArray bytes = read_file(path);
    QVERIFY(!bytes.isEmpty());

    std::string failure;
    const auto read = read_session_file(path.toStdString(), &failure);
    QVERIFY2(read, failure.c_str());
    QVERIFY(*read == history);
    QCOMPARE(read->size(), std::size_t(3));

    // Written again, the read-back history gives the same bytes: every object kept its key order.
    QCOMPARE(QByteArray::fromStdString(session_file_text(*read).value_or("")), bytes);
    // Parsed a second time as plain JSON, without the typed records, so that the checks below can
    // see how a value is stored and not just how it reads back.
    const auto document = parse_json_strictly(bytes.toStdString());
    QVERIFY(document);
    std::vector<std::string> top;
    for (const auto& item : document->items())
        top.push_back(item.key());
    // Hands are members of one object, keyed by their index as text and written in playing order.
    QCOMPARE(top, (std::vector<std::string> { "0", "1", "2" }));

    const auto& hero = *read->at(0).current_hand_infos.hand_info.at(1).decision();
    QCOMPARE(hero.frequencies->keys(), (std::vector<std::string> { "BET 2.5", "CHECK" }));
    QCOMPARE(QString(text_of(*hero.ranking->get("BET 2.5"))), QString("Correct"));
    // Hand 0 has no villain hand and hand 1 has one. The missing hand is stored as an explicit
    // null, so the member is there in both cases.
    QVERIFY(!read->at(0).hand_history_entry.villain_hand);
    QVERIFY(read->at(1).hand_history_entry.villain_hand);
    QVERIFY((*document)["0"]["hand_history_entry"]["villain_hand"].is_null());
    // An absent value and an empty one must stay apart: this decision has no frequencies at all
    // but does have a ranking, which holds nothing.
    const auto& villain = *read->at(0).current_hand_infos.hand_info.at(2).decision();
    QVERIFY(!villain.frequencies && villain.ranking && villain.ranking->empty());

    // A game state is stored as a two-element pair, hence .second here and [1] in the JSON lookup
    // further down.
    const auto& state = read->at(0).current_hand_infos.game_states.at(0).second;
    // Amounts are compared by their text because the text is what must survive. "-1.0" keeps its
    // decimal and "20" gains none, which a trip through a plain double would not preserve.
    QCOMPARE(text(state.pot_size.to_string()), QString("12.5"));
    QCOMPARE(text(state.bet_sizes[Player::BTN].to_string()), QString("2.5"));
    QCOMPARE(text(state.bet_sizes[Player::SB].to_string()), QString("-1.0"));
    QCOMPARE(text(state.eff_stack_size.to_string()), QString("20"));
    QCOMPARE(
        text((*document)["0"]["current_hand_infos"]["game_states"]["0"][1]["situation"].get<std::string>()),
        QString("BTN_VS_BB"));
    // The last hand is checked for its random values, so that a fault which only shows after the
    // first entry is noticed.
    QCOMPARE(read->at(2).random_seed, history.at(2).random_seed);
    QCOMPARE(read->at(2).random_hand, history.at(2).random_hand);

    // A fourth hand rewrites the whole file.
    auto longer = history;
    // The same name and begin lead to the same path, so this write replaces the three-hand file
    // and does not add a second one beside it.
    longer[3] = sample_entry(3);
    QVERIFY(!write_session_file(longer, "Session-Default", std::string(BEGIN), folder.toStdString()));
    QCOMPARE(read_session_file(path.toStdString())->size(), std::size_t(4));
}

// Files kept from earlier sessions: read into typed records and written again, every member keeps its
// name, its place and its text ("OOP_DEC", "Hand End", "ANY", "BB", the seats' amounts).
void TestSessionFiles::stored_files_written_again_data()
{
    // The paths are glued together from string literals at compile time, so both directory macros
    // have to expand to quoted strings.
    QTest::addColumn<QString>("path");
    QTest::newRow("trainer fixture") << QStringLiteral(
        TARNVALE_FIXTURES_DIR "/trainer/Session-Default_12_14_26-10_40_09.txt");
    // These samples also serve as fuzzing seeds. A seed the reader stopped accepting would be of
    // less use there, and it fails here.
    for (const char* seed : { "hands_1", "hands_3" })
        QTest::newRow(seed) << QStringLiteral(TARNVALE_SOURCE_DIR "/tests/fuzz/corpus/session_files/") + seed;
}

void TestSessionFiles::stored_files_written_again()
{
    QFETCH(QString, path);
    std::string failure;
    const auto read = read_session_file(path.toStdString(), &failure);
    // A refusal prints the reader's own reason, which names the member at fault more directly than
    // a later mismatch would.
    QVERIFY2(read, failure.c_str());
    const auto stored = parse_json_strictly(read_file(path).toStdString());
    const auto written = parse_json_strictly(session_file_text(*read).value_or(""));
    QVERIFY(stored && written);
    // Both sides are dumped with the same indent, so line breaks and spacing in the stored file do
    // not count. Comparing text and not parsed values also makes a mismatch readable in the test
    // output.
    QCOMPARE(text(written->dump(1)), text(stored->dump(1)));
}

// Starts from one valid two-hand document and spoils one thing in each row. The reason column is a
// part of the expected message, so a file refused on other grounds does not pass.
void TestSessionFiles::refused_files_data()
{
    // The replacements below search for text such as "\"pre_post\": \"POSTFLOP\"" with one blank
    // after the colon, which is what dump with an indent writes. A compact dump would match none
    // of them.
    const QByteArray good = QByteArray::fromStdString(to_json(sample_history(2, "Broken")).dump(2));
    // Changes the first occurrence only and leaves the shared document untouched. Stopping on text
    // that is not found matters: otherwise a renamed field in the fixture would leave the row with
    // a perfectly valid file.
    auto replaced = [&](const char* from, const QByteArray& to) {
        QByteArray copy = good;
        const int at = copy.indexOf(from);
        if (at < 0)
            qFatal("fixture text not found: %s", from);
        return copy.replace(at, int(qstrlen(from)), to);
    };
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << good.left(good.size() / 2) << "parse error";
    // 0xC3 opens a two-byte UTF-8 sequence and must be followed by a byte from 0x80 to 0xBF. 0x28
    // is a plain "(", so the sequence is broken.
    QTest::newRow("invalid UTF-8") << replaced("\"BTN vs BB\"", "\"BTN \xc3\x28 vs BB\"")
                                   << "ill-formed UTF-8";
    // Many JSON parsers quietly keep one of two equal keys. Here the value would then depend on
    // the parser, so the file is refused.
    QTest::newRow("duplicate key") << replaced(
        "\"pre_post\": \"POSTFLOP\"", "\"pre_post\": \"POSTFLOP\", \"pre_post\": \"X\"")
                                   << "key \"pre_post\" appears twice";
    // -1e999 is correct JSON grammar but beyond the range of a double, where it would turn into
    // minus infinity. The check therefore belongs after the number is converted, unlike NaN, which
    // the grammar itself rules out.
    QTest::newRow("non-finite number")
        << replaced("\"ev_total_loss\": -0.3", "\"ev_total_loss\": -1e999") << "is not finite";
    QTest::newRow("NaN literal") << replaced("\"ev_total_loss\": -0.3", "\"ev_total_loss\": NaN")
                                 << "syntax error";
    // The name stored inside the file is held to the same rule as a name given to the writer,
    // since a file can carry any text there whatever it is called itself.
    QTest::newRow("session name with slash") << replaced("\"session_name\": \"Broken\"",
        "\"session_name\": \"../x/y\"") << "session_name \"../x/y\" is not allowed";
    QTest::newRow("session name dot dot") << replaced("\"session_name\": \"Broken\"",
        "\"session_name\": \"..\"") << "session_name \"..\" is not allowed";
    // Hands of one session repeat its name: a later hand that names it otherwise is refused too.
    QTest::newRow("session name with slash in a later hand") << [&] {
        // Spoils the last occurrence, so the first hand stays valid and the reason has to point at
        // "/1/". If the name occurred once only, lastIndexOf would equal indexOf and the row would
        // repeat the earlier one, hence the stop.
        QByteArray copy = good;
        const char* from = "\"session_name\": \"Broken\"";
        const int at = copy.lastIndexOf(from);
        if (at <= copy.indexOf(from))
            qFatal("the fixture's hands do not each name the session");
        return copy.replace(at, int(qstrlen(from)), "\"session_name\": \"a/b\"");
    }() << "/1/session_settings/session_name \"a/b\" is not allowed";
    QTest::newRow("grade unknown") << replaced("\"Correct\"", "\"Great\"") << "is not a grade";
    // The comma goes with the member, so what is left is still well-formed JSON and the refusal
    // comes from the missing field, not from the parser.
    QTest::newRow("field missing") << replaced("\"eff_stack\": 20,", "") << "lacks \"eff_stack\"";
    // Valid JSON of the wrong shape: the top level has to be an object keyed by hand.
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "is not an object";
}

// One refused file must cost the list nothing else: the good session beside it still loads, and
// the bad one is reported once with its reason.
void TestSessionFiles::refused_files()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString folder = root.path();
    const QString bad = folder + "/Broken_12_14_26-10_40_09.txt";
    write_all(bad, content);
    QVERIFY(
        !write_session_file(sample_history(2), "Session-Default", std::string(BEGIN), folder.toStdString()));

    const auto result = load_sessions_from(folder.toStdString());
    // Counting both lists shows that the bad file lands in the failures alone and leaves no
    // partial session behind.
    QCOMPARE(result.sessions.size(), std::size_t(1));
    QVERIFY(result.sessions.count("Session-Default_12_14_26-10_40_09.txt"));
    const auto failures = failures_of(result);
    QCOMPARE(failures.size(), 1);
    // A failure opens with the bare file name and a colon, without the folder, so a reader can
    // tell which file is meant.
    QVERIFY2(failures[0].startsWith("Broken_12_14_26-10_40_09.txt: ") && failures[0].contains(reason),
        qPrintable(failures[0]));

    // Neither loading nor another session's write touches the refused file.
    QVERIFY(
        !write_session_file(sample_history(3), "Session-Default", std::string(BEGIN), folder.toStdString()));
    QCOMPARE(read_file(bad), content);
}

void TestSessionFiles::writer_refuses_bad_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "a/b";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("climbing out") << "../../escape";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("absolute") << "/tmp/x";
}

void TestSessionFiles::writer_refuses_bad_names()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    // The folder lies two levels below the temporary root and does not exist yet. "../../escape"
    // would therefore land directly in the root, where the search at the end of this test would
    // find it.
    const QString folder = root.path() + "/inner/SessionHistories";
    const auto error
        = write_session_file(sample_history(1), name.toStdString(), std::string(BEGIN), folder.toStdString());
    QVERIFY(error);
    // The error case tells a refused name apart from a disk that could not be written, and the
    // description has to say so in words.
    QCOMPARE(error->error_case, ErrorCases::INVALID_PARAM);
    QVERIFY2(text(error->description).contains("is not allowed"), error->description.c_str());
    // Hidden files are included, so a leftover temporary copy would count as well. Folders do not
    // count: only a file proves that something was written.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY(!it.hasNext());
}

// The new content has to be complete and valid before the old file is touched. A write that fails
// at any point before that leaves the earlier hands as they were.
void TestSessionFiles::failed_write_keeps_the_old_file()
{
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    const QString path = root.path() + "/Session-Default_12_14_26-10_40_09.txt";
    QVERIFY(!write_session_file(sample_history(2), "Session-Default", std::string(BEGIN), folder));
    const QByteArray before = read_file(path);

    auto broken = sample_history(3);
    // JSON has no form for NaN. It sits in the last of three hands, so the first two would convert
    // well before the failure shows, which would expose a writer that puts out text as it goes.
    broken[2].session_stats.avg_action_ev_loss = std::numeric_limits<double>::quiet_NaN();
    const auto error = write_session_file(broken, "Session-Default", std::string(BEGIN), folder);
    QVERIFY(error);
    QVERIFY(text(error->description).contains("not finite"));
    // Compared byte for byte: the file still holds the first two hands, with nothing added or cut.
    QCOMPARE(read_file(path), before);

    // The target taken by a folder is refused too, and nothing else is written.
    QDir(root.path()).mkpath("Other_12_14_26-10_40_09.txt");
    QVERIFY(write_session_file(sample_history(1), "Other", std::string(BEGIN), folder));
    // The one file counted is the first session's. The folder in the target's place is left out by
    // QDir::Files.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files).size(), 1);
}

// Fills one folder with the kinds of entries a load can meet and sorts them into three groups:
// read as a session, reported as a failure, and passed over in silence.
void TestSessionFiles::folder_walk()
{
    QTemporaryDir root;
    const QString folder = root.path() + "/SessionHistories";
    // The folder has not been created yet. That is the normal state before a first session and
    // gives an empty list.
    QCOMPARE(load_sessions_from(folder.toStdString()).sessions.size(), std::size_t(0));

    // Dumped without an indent, unlike the writer's own layout: the reader does not depend on line
    // breaks.
    const std::string good = to_json(sample_history(1)).dump();
    write_all(folder + "/A_12_14_26-10_40_09.txt", QByteArray::fromStdString(good));
    // Subfolders are walked too. The session appears under its bare file name, without "old/".
    write_all(folder + "/old/B_12_14_26-10_40_09.txt", QByteArray::fromStdString(good));
    write_all(folder + "/notes.log", "not a session");
    write_all(folder + "/C_12_14_26-10_40_09.txt", "this is not JSON");
    // Same bare name in a subfolder: the later folder's file wins.
    write_all(folder + "/A_12_14_26-10_40_09.txt.bak", "ignored");
    // The link points at a valid session in the same folder, so it is refused for being a link and
    // not for its content.
    QVERIFY(QFile::link(folder + "/A_12_14_26-10_40_09.txt", folder + "/Link_12_14_26-10_40_09.txt"));
    // Opening a pipe for reading blocks until somebody writes to it, so a load that opened this
    // one in the plain way would hang. It has to be told apart by its file type first.
    QVERIFY(::mkfifo(qPrintable(folder + "/Pipe_12_14_26-10_40_09.txt"), 0600) == 0);
    {
        // The inner scope closes the file before the load. resize makes it one byte too large
        // without writing any content, so the bound can be tested without producing the data.
        QFile big(folder + "/Big_12_14_26-10_40_09.txt");
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(MAX_SESSION_FILE_SIZE) + 1));
    }

    const auto result = load_sessions_from(folder.toStdString());
    QStringList names;
    for (const auto& [name, history] : result.sessions)
        names << text(name);
    QCOMPARE(names, QStringList({ "A_12_14_26-10_40_09.txt", "B_12_14_26-10_40_09.txt" }));
    const auto failures = failures_of(result);
    // The link, the oversized file and the broken JSON are reported. The log, the ".bak" file and
    // the pipe yield neither a session nor a failure.
    QCOMPARE(failures.size(), 3);
    QVERIFY(failures.filter("Link_12_14_26-10_40_09.txt: is a link").size() == 1);
    QVERIFY(failures.filter("Big_12_14_26-10_40_09.txt: larger than").size() == 1);
    QVERIFY(failures.filter("C_12_14_26-10_40_09.txt: ").size() == 1);
}

// patched tells whether the fourth append may rewrite just the end of the file. It may do so only
// if the file is still exactly what this writer left; otherwise the whole session is written from
// memory.
void TestSessionFiles::appending_writer_data()
{
    // What happens to the file between the third and the fourth hand.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("patched");
    QTest::newRow("nothing: only the end is rewritten") << "" << true;
    QTest::newRow("another window wrote the same file") << "replaced" << false;
    QTest::newRow("the file was removed") << "removed" << false;
    // The size stays the same here, so comparing sizes alone would not notice the change.
    QTest::newRow("the last entry was changed in place") << "edited" << false;
    // One blank after the closing brace keeps the JSON valid, yet the end is no longer where the
    // writer left it.
    QTest::newRow("bytes were added at the end") << "grown" << false;
}

void TestSessionFiles::appending_writer()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, patched);
    QTemporaryDir root;
    const QString path = root.path() + "/Session-Default_12_14_26-10_40_09.txt";
    // The writer gets the folder only. Name and begin come with each append, and it remembers its
    // last write from one append to the next, so the same object must be used throughout.
    SessionFileWriter writer(root.path().toStdString());
    SessionHistory history;
    for (int hand = 0; hand < 3; ++hand) {
        QVERIFY(!writer.append(history, sample_entry(hand), "Session-Default", std::string(BEGIN)));
        // The first hand has no file to patch and is written whole. The second and third each
        // replace the end.
        QCOMPARE(writer.last_write_patched(), hand > 0);
        // The restore record exists only while an end is being rewritten. One left behind after a
        // finished append would look like an interrupted write to the next load.
        QVERIFY(!QFileInfo::exists(path + ".restore"));
        append_session_entry(history, sample_entry(hand));
    }
    // Three appends have to give the same bytes as one whole write, or the two ways of writing
    // could not stand in for each other.
    QCOMPARE(read_file(path), QByteArray::fromStdString(session_file_text(history).value_or("")));

    if (meanwhile == "replaced") {
        // The other window's file has one hand in place of three. Patching at the remembered
        // offset would mix the two sessions.
        QVERIFY(!write_session_file(
            sample_history(1), "Session-Default", std::string(BEGIN), root.path().toStdString()));
    } else if (meanwhile == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (meanwhile == "edited") {
        QByteArray bytes = read_file(path);
        // Both spellings have nine letters, so each replacement keeps the length and every later
        // offset.
        bytes.replace("\"hero_hand\"", "\"hero_hanD\"");
        write_all(path, bytes);
    } else if (meanwhile == "grown") {
        write_all(path, read_file(path) + " ");
    }

    // The file ends up as the whole session written at once, whatever happened to it.
    QVERIFY(!writer.append(history, sample_entry(3), "Session-Default", std::string(BEGIN)));
    QCOMPARE(writer.last_write_patched(), patched);
    // Hidden files are listed as well, so neither a restore record nor a temporary copy may
    // remain, whichever way the append took.
    QCOMPARE(
        QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QFileInfo(path).fileName() });
    append_session_entry(history, sample_entry(3));
    QCOMPARE(read_file(path), QByteArray::fromStdString(session_file_text(history).value_or("")));
    const auto read = read_session_file(path.toStdString());
    QVERIFY(read && *read == history);
    QVERIFY(*parse_json_strictly(read_file(path).toStdString()) == to_json(history));
    // Only the last entry keeps the lists the history page reads.
    QCOMPARE(read->at(3).session_stats.hand_evs.size(), std::size_t(4));
    QVERIFY(read->at(2).session_stats.hand_evs.empty() && read->at(2).session_settings.board.empty());
}

// A restore record holds an offset and the old bytes from there on. It is used only when the file
// is broken and the repaired result reads well; otherwise a load leaves the file alone. The writer
// does not depend on it, since it holds all the hands in memory.
void TestSessionFiles::interrupted_tail_rewrite_data()
{
    // The file as a crash while recording the fourth hand left it, the restore record beside it, who
    // comes next (a load, or the same writer recording the fourth hand again) and what the file is then.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new end cut short, loaded") << "cut"
                                               << "valid"
                                               << "load"
                                               << "three hands";
    QTest::newRow("old end half overwritten, loaded") << "overwritten"
                                                      << "valid"
                                                      << "load"
                                                      << "three hands";
    QTest::newRow("new end cut short, written on") << "cut"
                                                   << "valid"
                                                   << "writer"
                                                   << "four hands";
    QTest::newRow("old end half overwritten, written on") << "overwritten"
                                                          << "valid"
                                                          << "writer"
                                                          << "four hands";
    // The record was written but the file not yet touched. Putting the old end back would change
    // nothing, so three hands is right either way.
    QTest::newRow("rewrite never began") << "three"
                                         << "valid"
                                         << "load"
                                         << "three hands";
    // Here the rewrite finished and only removing the record was missed. Applying it would throw
    // away the fourth hand, so a file that reads well takes precedence over its record.
    QTest::newRow("stale record, file whole and newer") << "four"
                                                        << "valid"
                                                        << "load"
                                                        << "four hands";
    QTest::newRow("garbage record, file whole") << "three"
                                                << "garbage"
                                                << "load"
                                                << "three hands";
    QTest::newRow("garbage record, file cut") << "cut"
                                              << "garbage"
                                              << "load"
                                              << "as it was";
    // With no usable record the writer cannot patch, but it can still write all four hands from
    // memory, while a load of the same state has to report a failure.
    QTest::newRow("garbage record, written on") << "cut"
                                                << "garbage"
                                                << "writer"
                                                << "four hands";
    QTest::newRow("old size does not fit the bytes") << "cut"
                                                     << "wrong size"
                                                     << "load"
                                                     << "as it was";
    QTest::newRow("offset beyond the file") << "cut"
                                            << "beyond"
                                            << "load"
                                            << "as it was";
    // The record is well formed and its offset lies inside the file, so only checking the repaired
    // text can show that it does not fit.
    QTest::newRow("offset one byte off") << "cut"
                                         << "shifted"
                                         << "load"
                                         << "as it was";
    QTest::newRow("record over the size bound") << "cut"
                                                << "too large"
                                                << "load"
                                                << "as it was";
    QTest::newRow("record is a folder") << "cut"
                                        << "folder"
                                        << "load"
                                        << "as it was";
    QTest::newRow("record is a folder, written on") << "cut"
                                                    << "folder"
                                                    << "writer"
                                                    << "four hands";
    // The link's target is a valid record that would repair the file. It is not followed, in line
    // with the rule for session files.
    QTest::newRow("record is a link") << "cut"
                                      << "link"
                                      << "load"
                                      << "as it was";
}

void TestSessionFiles::interrupted_tail_rewrite()
{
    QFETCH(QString, file);
    QFETCH(QString, record);
    QFETCH(QString, next);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString path = root.path() + "/Session-Default_12_14_26-10_40_09.txt";
    const QString record_path = QString::fromStdString(session_restore_path(path.toStdString()));
    QCOMPARE(record_path, path + ".restore");
    SessionFileWriter writer(root.path().toStdString());
    SessionHistory three;
    for (int hand = 0; hand < 3; ++hand) {
        QVERIFY(!writer.append(three, sample_entry(hand), "Session-Default", std::string(BEGIN)));
        append_session_entry(three, sample_entry(hand));
    }
    // Copied before the fourth hand is added: three stays the history that the writer is handed
    // later, and four is the expected result.
    SessionHistory four = three;
    append_session_entry(four, sample_entry(3));
    const QByteArray old_file = read_file(path);
    const QByteArray new_file = QByteArray::fromStdString(session_file_text(four).value_or(""));
    // The rewrite starts at the last entry's line; everything before it stays.
    const int offset = old_file.indexOf("\n\"2\": ") + 1;
    // indexOf gives -1 for text that is not found, which the + 1 turns into 0, so offset > 0 also
    // catches a changed layout. The + 1 otherwise skips the line break, so the old end begins with
    // the quote of "2".
    QVERIFY(offset > 0 && new_file.left(offset) == old_file.left(offset));
    const QByteArray old_tail = old_file.mid(offset);
    const QByteArray new_tail = new_file.mid(offset);
    // The half-overwritten case needs as many new bytes as half the old end. With fewer, the
    // replacement would shorten the file and no longer model an overwrite in place.
    QVERIFY(new_tail.size() > old_tail.size() / 2);

    // "cut" keeps the common start and half of the new end, as if the file had stopped growing
    // there. "overwritten" swaps the first half of the old end for as many new bytes, so the size
    // is unchanged and the second half is still old.
    QByteArray broken = old_file;
    if (file == "cut")
        broken = old_file.left(offset) + new_tail.left(new_tail.size() / 2);
    else if (file == "overwritten")
        broken.replace(offset, old_tail.size() / 2, new_tail.left(old_tail.size() / 2));
    else if (file == "four")
        broken = new_file;
    // This also rewrites unbroken content, so the file's times differ from those of the writer's
    // last append even where the bytes agree.
    write_all(path, broken);

    const std::string tail = old_tail.toStdString();
    if (record == "valid") {
        write_all(record_path, QByteArray::fromStdString(session_restore_text(std::uint64_t(offset), tail)));
    } else if (record == "garbage") {
        // The old end is in there, but behind text that is not a record's head, so a search for
        // usable bytes must not succeed.
        write_all(record_path, "\x01\x02 not a record at all " + old_tail);
    } else if (record == "wrong size") {
        QByteArray bytes = QByteArray::fromStdString(session_restore_text(std::uint64_t(offset), tail));
        // One byte is missing at the end, so the record holds fewer bytes than it claims. A record
        // cut short by the same crash looks like this.
        bytes.chop(1);
        write_all(record_path, bytes);
    } else if (record == "beyond") {
        // The offset is one more than the file's size. Writing there would leave a gap in the
        // file.
        write_all(record_path,
            QByteArray::fromStdString(session_restore_text(std::uint64_t(broken.size() + 1), tail)));
    } else if (record == "shifted") {
        // This would keep the opening quote of the last entry's line and then add the old end,
        // which starts with that same quote, giving two quotes in a row and no valid JSON.
        write_all(
            record_path, QByteArray::fromStdString(session_restore_text(std::uint64_t(offset + 1), tail)));
    } else if (record == "too large") {
        QByteArray bytes = QByteArray::fromStdString(session_restore_text(std::uint64_t(offset), tail));
        write_all(record_path, bytes);
        QFile big(record_path);
        // ReadWrite does not truncate, so the valid record stays at the front and the size alone
        // rules it out: one byte over the bound.
        QVERIFY(big.open(QIODevice::ReadWrite) && big.resize(qint64(MAX_SESSION_RESTORE_SIZE) + 1));
    } else if (record == "folder") {
        QVERIFY(QDir().mkpath(record_path));
    } else if (record == "link") {
        // The target's name lacks ".txt", so the load does not list it as a session and the
        // failure count below stays at one.
        const QString elsewhere = root.path() + "/elsewhere";
        write_all(elsewhere, QByteArray::fromStdString(session_restore_text(std::uint64_t(offset), tail)));
        QVERIFY(QFile::link(elsewhere, record_path));
    }

    if (next == "load") {
        const auto result = load_sessions_from(root.path().toStdString());
        if (expected == "as it was") {
            // Exactly one failure is expected, the session file's own: a bad record adds no second
            // entry to the list.
            QCOMPARE(result.sessions.size(), std::size_t(0));
            QCOMPARE(result.failures.size(), std::size_t(1));
        } else {
            QCOMPARE(result.sessions.size(), std::size_t(1));
            QVERIFY(result.sessions.begin()->second == (expected == "four hands" ? four : three));
        }
    } else {
        // Uses the writer from before the damage, which still remembers the three-hand file. Its
        // record of that state is what it compares the file with.
        QVERIFY(!writer.append(three, sample_entry(3), "Session-Default", std::string(BEGIN)));
        // Given back its old end, the file is again as the writer left it: only the end is rewritten.
        QCOMPARE(writer.last_write_patched(), record == "valid");
    }

    // Whatever the outcome, a record that is not a folder is gone afterwards, even one that could
    // not be used. The link needs the extra isSymLink check, because exists() follows a link and
    // would be false for one whose target is missing.
    const QByteArray after = read_file(path);
    if (expected == "three hands")
        QCOMPARE(after, old_file);
    else if (expected == "four hands")
        QCOMPARE(after, new_file);
    else
        QCOMPARE(after, broken);
    // A folder in the record's place is not the writer's to remove; it stays and is never written into.
    if (record == "folder")
        QVERIFY(QFileInfo(record_path).isDir() && QDir(record_path).isEmpty());
    else
        QVERIFY(!QFileInfo::exists(record_path) && !QFileInfo(record_path).isSymLink());
}

// parsed is the real subject here. The sessions would be right without any cache, and the count
// shows that unchanged files are not read again.
void TestSessionFiles::cache_reads_only_changed_files_data()
{
    // What happens to the folder of two sessions, "A" (three hands) and "B" (two), between two loads.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("sessions"); // name=hands after the second load
    QTest::addColumn<int>("parsed"); // files the second load read and parsed
    QTest::addColumn<int>("failures");
    QTest::newRow("nothing") << "" << QStringList { "A=3", "B=2" } << 0 << 0;
    QTest::newRow("a hand added at the end in place") << "appended" << QStringList { "A=4", "B=2" } << 1 << 0;
    QTest::newRow("same size, one byte changed in place")
        << "edited" << QStringList { "A=3", "B=2" } << 1 << 0;
    // A removed file is dropped from the result without reading anything, since the other file is
    // unchanged.
    QTest::newRow("a file removed") << "removed" << QStringList { "B=2" } << 0 << 0;
    QTest::newRow("a file added") << "added" << QStringList { "A=3", "B=2", "C=1" } << 1 << 0;
    // The file is read once to find out that it is broken, so it counts as parsed and as a
    // failure.
    QTest::newRow("a file no longer JSON") << "garbage" << QStringList { "B=2" } << 1 << 1;
    // The session file itself is unchanged, but a record beside it may mean a repair, so the file
    // has to be read anew to decide.
    QTest::newRow("a restore record beside a file") << "restore" << QStringList { "A=3", "B=2" } << 1 << 0;
}

void TestSessionFiles::cache_reads_only_changed_files()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, sessions);
    QFETCH(int, parsed);
    QFETCH(int, failures);
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    SessionFileWriter writer(folder);
    SessionHistory a;
    for (int hand = 0; hand < 3; ++hand) {
        // "A" is appended hand by hand because one row continues with the same writer; "B" needs a
        // single whole write, as it is never changed.
        QVERIFY(!writer.append(a, sample_entry(hand, "A"), "A", std::string(BEGIN)));
        append_session_entry(a, sample_entry(hand, "A"));
    }
    QVERIFY(!write_session_file(sample_history(2, "B"), "B", std::string(BEGIN), folder));
    const QString a_path = root.path() + "/A_12_14_26-10_40_09.txt";
    const std::string b_name = "B_12_14_26-10_40_09.txt";

    SessionFileCache cache;
    const SharedSessionLoad first = cache.load(folder);
    QCOMPARE(int(first.sessions.size()), 2);
    QCOMPARE(int(first.files_parsed), 2);

    if (meanwhile == "appended") {
        QVERIFY(!writer.append(a, sample_entry(3, "A"), "A", std::string(BEGIN)));
        QVERIFY(writer.last_write_patched());
    } else if (meanwhile == "edited") {
        // The hero's first card, "Ah" to "Ac": same size, same inode.
        const QByteArray bytes = read_file(a_path);
        // The search for the card starts at the "hero_hand" member, so an "Ah" stored earlier in
        // the file is not hit by mistake.
        const int at = bytes.indexOf("\"Ah\"", bytes.indexOf("\"hero_hand\""));
        QVERIFY(at > 0);
        QFile file(a_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // at is the position of the opening quote, so at + 1 is "A" and at + 2 the suit. The byte
        // may sit in QFile's buffer until the file is closed at the end of this block, which comes
        // before the second load.
        QVERIFY(file.seek(at + 2));
        QCOMPARE(file.write("c"), qint64(1));
    } else if (meanwhile == "removed") {
        QVERIFY(QFile::remove(a_path));
    } else if (meanwhile == "added") {
        QVERIFY(!write_session_file(sample_history(1, "C"), "C", std::string(BEGIN), folder));
    } else if (meanwhile == "garbage") {
        write_all(a_path, "not a session");
    } else if (meanwhile == "restore") {
        write_all(QString::fromStdString(session_restore_path(a_path.toStdString())), "no record");
    }

    const SharedSessionLoad second = cache.load(folder);
    QStringList shown;
    // A session is shown as its name and its number of hands, such as "A=3". The name comes from
    // the last hand's settings, and the sessions arrive in file name order.
    for (const auto& [name, history] : second.sessions)
        shown << text(history->rbegin()->second.session_settings.session_name) + "="
                + QString::number(history->size());
    QCOMPARE(shown, sessions);
    QCOMPARE(int(second.files_parsed), parsed);
    QCOMPARE(int(second.failures.size()), failures);
    // An unchanged file hands out the very history of the first load; a changed one its new content.
    QCOMPARE(second.sessions.at(b_name), first.sessions.at(b_name));
    // Leaves the rows where "A" was read again and is still there: appended, edited and restore.
    // In the added row the file read was "C", while "A" comes first in the map.
    if (second.sessions.size() > 1 && parsed == 1 && meanwhile != "added") {
        const auto& now = *second.sessions.begin()->second;
        // The cache leaves the steps out of its histories, so the file has to be read with CHECK
        // for the two to be comparable. A full read would differ even for an unchanged file.
        QVERIFY(now == *read_session_file(a_path.toStdString(), nullptr, StepReading::CHECK));
        // Of these rows only the restore record leaves the content as it was; the other two must
        // differ from the first load.
        QCOMPARE(now == *first.sessions.begin()->second, meanwhile == "restore");
    }
    // A third load of the unchanged folder reads nothing, and a failing file still reports its failure.
    const SharedSessionLoad third = cache.load(folder);
    // The broken file is not tried again either: its failure is remembered with the file's state,
    // just as a good history is.
    QCOMPARE(int(third.files_parsed), 0);
    QCOMPARE(int(third.failures.size()), failures);
}

// Loads on another thread while a window records hand after hand never see a file half rewritten.
void TestSessionFiles::loads_beside_a_writer_see_whole_files()
{
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    // done and loads are touched by both threads and are therefore atomic. seen_failures is not:
    // the reader alone fills it, and it is read here after the join.
    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 };
    std::vector<std::string> seen_failures;
    std::thread reader([&] {
        // The cache belongs to the reading thread. The two threads share nothing but the folder
        // and whatever the code under test shares between them.
        SessionFileCache cache;
        while (!done.load()) {
            const SharedSessionLoad load = cache.load(folder);
            seen_failures.insert(seen_failures.end(), load.failures.begin(), load.failures.end());
            ++loads;
        }
    });
    SessionFileWriter writer(folder);
    SessionHistory history;
    std::string failed;
    // No QVERIFY stands between starting the thread and joining it: its early return would destroy
    // a running std::thread, which ends the program. An error is kept in failed and checked after
    // the join.
    for (int hand = 0; hand < 150 && failed.empty(); ++hand) {
        if (auto error = writer.append(history, sample_entry(hand), "Session-Default", std::string(BEGIN)))
            failed = error->description;
        append_session_entry(history, sample_entry(hand));
    }
    done = true;
    reader.join();
    QCOMPARE(QString::fromStdString(failed), QString());
    // Without at least one load the empty failure list would prove nothing.
    QVERIFY(loads.load() > 0);
    // Compares the first reason with an empty text, so a failure prints what the reader saw and
    // not just a count.
    QCOMPARE(
        QString::fromStdString(seen_failures.empty() ? std::string() : seen_failures.front()), QString());
}

// The signal comes before the sync it is counted at. Killing a process does not drop what it has
// already handed to the kernel, so in the second row the hand is found in the file although its
// sync never ran.
void TestSessionFiles::first_write_killed_without_renames_or_links_data()
{
    // The sync the writing process dies at, counted from 1, and whether the hand is then in the file.
    QTest::addColumn<int>("dies_at_sync");
    QTest::addColumn<bool>("written");
    QTest::newRow("copy written, not synced") << 1 << false;
    QTest::newRow("file made under its name, not synced") << 2 << true;
    QTest::newRow("file synced, its folder not") << 3 << true;
}

// A process that dies at any step of a session's first write, where neither a no-replace rename nor a
// hard link works, leaves the session of the same name beside it as it was, and under the new
// session's name either nothing or the whole hand.
void TestSessionFiles::first_write_killed_without_renames_or_links()
{
    QFETCH(int, dies_at_sync);
    QFETCH(bool, written);
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    const QString taken = root.path() + "/Session-Default_12_14_26-10_40_09.txt";
    // The first session holds the plain name for this second, so the new one has to take number 2.
    const QString made = root.path() + "/Session-Default_12_14_26-10_40_09-2.txt";
    SessionFileWriter other(folder);
    // A hand different from the one the child writes, so that mixing up the two files would show
    // in the bytes.
    QVERIFY(!other.append({}, sample_entry(5), "Session-Default", std::string(BEGIN)));
    const QByteArray before = read_file(taken);

    // A separate process is needed because SIGKILL cannot be caught. The child works on its own
    // copy of memory, so the replaced file calls do not reach the parent or the later tests.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int syncs = 0;
        // Linux gives EINVAL for a rename flag that the file system lacks and EPERM for a hard
        // link it cannot make, so the writer is pushed onto its last way of creating a file.
        SessionFileCalls calls = without_renames_or_links(EINVAL, EPERM);
        // syncs can be captured by reference because the child never leaves this block. The syncs
        // before the chosen one are carried out for real.
        calls.sync = [&syncs, dies_at_sync](int fd) {
            if (++syncs == dies_at_sync)
                ::raise(SIGKILL);
            return ::fsync(fd);
        };
        set_session_file_calls(std::move(calls));
        SessionFileWriter writer(folder);
        // Reached alive, the child ends through _exit, which skips destructors and exit handlers.
        // An ordinary return would run the rest of the test twice and remove the temporary folder
        // under the parent.
        writer.append({}, sample_entry(0), "Session-Default", std::string(BEGIN));
        ::_exit(0);
    }
    int status = 0;
    // One hand's write: the bound only lets a loaded machine run it.
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    // On a timeout the child is killed and waited for before any check can return, so no process
    // keeps writing into a folder that is being removed.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    QVERIFY(ended);
    // An exit with status 0 means fewer syncs were made than the row counts on. The row would then
    // test nothing, so it fails.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the write ended before the kill");

    QCOMPARE(read_file(taken), before);
    const SessionLoadResult loaded = load_sessions_from(folder);
    // A copy left half done by the killed process must not be reported as a broken session either.
    QCOMPARE(failures_of(loaded), QStringList());
    QCOMPARE(QFileInfo::exists(made), written);
    QCOMPARE(loaded.sessions.size(), std::size_t(written ? 2 : 1));
    if (written) {
        SessionHistory hand;
        append_session_entry(hand, sample_entry(0));
        // Existing is not enough: a file under the session's name has to hold the whole hand,
        // since no later step would complete it.
        const auto read = read_session_file(made.toStdString());
        QVERIFY(read && *read == hand);
    }
}

void TestSessionFiles::waiting_write_goes_before_later_reads_data()
{
    QTest::addColumn<QString>("later");
    QTest::newRow("the session list read again") << "list";
    QTest::newRow("a review of the session") << "review";
}

// A hand to be written waits for the read under way only: reads that ask after it wait for the write and
// see its hand, so that a stream of list reads never keeps a hand from its file.
void TestSessionFiles::waiting_write_goes_before_later_reads()
{
    QFETCH(QString, later);
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    SessionFileWriter writer(folder);
    SessionHistory history;
    QVERIFY(!writer.append(history, sample_entry(0), "Session-Default", std::string(BEGIN)));
    append_session_entry(history, sample_entry(0));
    const std::string path = writer.path();

    // A read under way.
    std::shared_lock<SessionFileLock> reading(session_file_lock());
    std::atomic<bool> written { false };
    // -1 means the reading thread has not reported yet, and 0 that it found no session.
    std::atomic<int> hands_seen { -1 };
    std::thread write;
    std::thread read;
    // A check that fails still lets the threads end.
    const auto join = qScopeGuard([&] {
        // The lock has to go first, because the writing thread may be waiting for it and a join
        // would then never return. On the normal path it is already released. The guard is
        // declared after the threads, so it runs before they are destroyed.
        if (reading.owns_lock())
            reading.unlock();
        for (std::thread* thread : { &write, &read })
            if (thread->joinable())
                thread->join();
    });
    write = std::thread(
        [&] { written = !writer.append(history, sample_entry(1), "Session-Default", std::string(BEGIN)); });
    // The write waits once a new read would have to wait too. The bound only lets a loaded machine
    // start the thread.
    const auto read_would_wait = [] {
        // While only readers hold the lock a further shared lock is granted, and it is given back
        // at once. A refusal shows that a writer has queued up, which cannot be seen from outside
        // in any other way here.
        if (!session_file_lock().try_lock_shared())
            return true;
        session_file_lock().unlock_shared();
        return false;
    };
    // The second reader may start only once the write is queued. Started earlier, it could rightly
    // be let in first and the test would fail by chance.
    QVERIFY(QTest::qWaitFor(read_would_wait, 10000));
    read = std::thread([&] {
        if (later == "list") {
            const auto loaded = load_sessions_from(folder);
            // The folder holds one session, so the first entry's size is the number of hands the
            // read saw.
            hands_seen = loaded.sessions.empty() ? 0 : int(loaded.sessions.begin()->second.size());
        } else {
            const auto read = read_session_file(path);
            hands_seen = read ? int(read->size()) : 0;
        }
    });
    // The write cannot have finished while this thread still holds its shared lock.
    QVERIFY(!written.load());
    reading.unlock();
    write.join();
    read.join();
    QVERIFY(written.load());
    // Two hands mean the read came after the write. One hand would mean that it overtook the
    // waiting writer.
    QCOMPARE(hands_seen.load(), 2);
}

// The first two rows show what must not count as a change: a hand added behind the others leaves
// the steps of the earlier ones available.
void TestSessionFiles::review_reads_the_steps_the_list_left_out_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QList<int>>("refused"); // hands whose steps cannot be given back
    QTest::addColumn<QString>("reason"); // part of the reason for the first of them
    QTest::newRow("nothing") << "" << QList<int> {} << "";
    QTest::newRow("a hand added at the end") << "appended" << QList<int> {} << "";
    QTest::newRow("a hand's cells changed") << "cells" << QList<int> { 1 } << "hand 1 is no longer the one";
    // Hands 0 and 1 are still in the file and are given back; only the dropped one is refused.
    QTest::newRow("hands dropped") << "shortened" << QList<int> { 2 } << "hand 2 is no longer the one";
    // One step is spoiled, yet all three hands are refused: a file that does not read well as a
    // whole gives out no steps.
    QTest::newRow("a step broken") << "broken step" << QList<int> { 0, 1, 2 } << "is not a situation";
    QTest::newRow("the file removed") << "removed" << QList<int> { 0, 1, 2 } << "cannot be opened";
}

// A review asks the file for the steps a list read left out: a hand gets the steps the file holds for
// it while the file still holds that hand, and a clear reason otherwise.
void TestSessionFiles::review_reads_the_steps_the_list_left_out()
{
    QFETCH(QString, meanwhile);
    QFETCH(QList<int>, refused);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    SessionFileWriter writer(folder);
    SessionHistory written;
    for (int hand = 0; hand < 3; ++hand) {
        QVERIFY(!writer.append(written, sample_entry(hand, "A"), "A", std::string(BEGIN)));
        append_session_entry(written, sample_entry(hand, "A"));
    }
    const std::string path = writer.path();
    // A full read taken before any change, used below as the reference for the steps.
    const auto whole = read_session_file(path);
    QVERIFY(whole);

    SessionFileCache cache;
    const SharedSessionLoad listed = cache.load(folder);
    QCOMPARE(int(listed.sessions.size()), 1);
    const SessionHistory& list = *listed.sessions.begin()->second;
    QCOMPARE(list.size(), whole->size());
    for (const auto& [index, entry] : list) {
        // A listed hand has no steps but carries a note of what was left out, with its index and
        // tally. The tally is worked out from the full steps while reading, so the list can use it
        // without keeping them.
        QVERIFY(entry.current_hand_infos.game_states.empty());
        QVERIFY(entry.current_hand_infos.hand_info.empty());
        QVERIFY(entry.current_hand_infos.unread);
        QCOMPARE(entry.current_hand_infos.unread->hand, index);
        QCOMPARE(entry.current_hand_infos.unread->tally,
            tally_hand(entry.hand_history_entry, whole->at(index).current_hand_infos.hand_info));
    }

    if (meanwhile == "appended") {
        // This also rewrites hand 2, which gives up its running lists to the new last hand. It
        // must still be recognised as the same hand.
        QVERIFY(!writer.append(written, sample_entry(3, "A"), "A", std::string(BEGIN)));
    } else if (meanwhile == "cells") {
        SessionHistory changed = written;
        // Removes one of the hand's recorded entries and leaves the neighbouring hands alone, so
        // only hand 1 may be refused.
        changed[1].current_hand_infos.hand_info.erase(2);
        QVERIFY(!write_session_file(changed, "A", std::string(BEGIN), folder));
    } else if (meanwhile == "shortened") {
        SessionHistory changed = written;
        changed.erase(2);
        QVERIFY(!write_session_file(changed, "A", std::string(BEGIN), folder));
    } else if (meanwhile == "broken step") {
        QByteArray bytes = read_file(QString::fromStdString(path));
        const int at = bytes.indexOf("\"BTN_VS_BB\"");
        QVERIFY(at > 0);
        // 11 is the length of "BTN_VS_BB" with its two quotes. The replacement is as long and
        // still valid JSON, so the refusal comes from reading the situation and not from the
        // parser.
        write_all(QString::fromStdString(path), bytes.replace(at, 11, "\"BTN_VS_XX\""));
    } else if (meanwhile == "removed") {
        QVERIFY(QFile::remove(QString::fromStdString(path)));
    }

    // One reader serves the whole list. It is given no path, so the record passed to it has to
    // lead it to the file.
    StepReader steps;
    QList<int> not_given;
    QString first_reason;
    for (const auto& [index, entry] : list) {
        std::string failure;
        const auto record = steps.with_steps(entry.current_hand_infos, &failure);
        if (!record) {
            not_given << index;
            // Only the first reason is kept; the row names the hand it expects to be refused
            // first.
            if (first_reason.isEmpty())
                first_reason = text(failure);
            continue;
        }
        // A completed record no longer carries the note about left-out steps; otherwise it would
        // be looked up in the file again.
        QVERIFY(!record->unread);
        QCOMPARE(*record, whole->at(index).current_hand_infos);
    }
    QCOMPARE(not_given, refused);
    QVERIFY2(first_reason.contains(reason), qPrintable(first_reason));
    // A record that holds its steps is handed back as it is.
    const HandRecord built = whole->at(0).current_hand_infos;
    // This holds in the removed row as well, where there is no file left to ask. value_or turns a
    // refusal into a plain mismatch instead of reading an empty optional.
    QCOMPARE(steps.with_steps(built).value_or(HandRecord {}), built);
}

// The tests run without an application object. The class with Q_OBJECT is declared in this source
// file and not in a header, so the generated .moc file has to be included here, after the class.
QTEST_APPLESS_MAIN(TestSessionFiles)
#include "tst_session_files.moc"
