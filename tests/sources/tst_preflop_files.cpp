/*
 * Checks the readers of converted preflop run files and of the three catalogues that list the
 * spots, first on small texts and fixtures, then on the sample solutions generated by the build. A
 * run file becomes a table of actions and frequencies for each combination and hand type, while a
 * catalogue fills a shared dictionary. The switch to postflop play looks a run file's base name up
 * in one of those dictionaries, so the tests load the catalogues before they use it. Errors go to
 * a log in the temporary folder, which the tests read and empty through take_errors. The last
 * tests walk betting lines through the generated files and check that every file they need is
 * there.
 */
#include "sources/preflop_files.h"
#include "support/file_contents.h"

#include "foundation/decimal.h"
#include "foundation/error.h"
#include "foundation/hand_tables.h"
#include "foundation/logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tv;
using tv::test::read_file;

using Texts = std::vector<std::string>;
// Qt Test keeps the cells of a data table as QVariant, so a column of this type needs the
// declaration.
Q_DECLARE_METATYPE(Texts)

namespace {

const std::string FIXTURES = std::string(TARNVALE_FIXTURES_DIR) + "/preflop";
const std::string GENERATED = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";

// "action=frequency ..." of one combination, in the table's order.
std::string row_text(const PreflopMatrixInput& matrix, const std::string& combination)
{
    // The lookup gives a null pointer for a combination that the table lacks. The word "absent"
    // then stands in the row, so a comparison fails with a readable text.
    const auto* actions = matrix.hand_dict.get(combination);
    if (!actions)
        return "absent";
    std::string text;
    for (const auto& [action, frequency] : *actions)
        text += (text.empty() ? "" : " ") + action + "=" + frequency;
    return text;
}

// The run file a line's base name names: "HU_20bb_..." lies in HU/HU_20bb/.
std::string run_file_path(const std::string& base_name)
{
    const auto first = base_name.find('_');
    const auto second = base_name.find('_', first + 1);
    // For "HU_20bb_SB_open" the first underscore ends the family HU and the second the folder
    // HU_20bb. Both searches matter, since the rest of the name may hold many more underscores.
    const std::string family = base_name.substr(0, first);
    return GENERATED + "/MonkerSolves/ConvertedRuns/" + family + "/" + base_name.substr(0, second) + "/"
        + base_name + ".txt";
}

// The action key a file token stands for ("2.0x" is a bet of 2 big blinds).
bool token_matches(const std::string& token, const std::string& action)
{
    // These tokens differ from their action keys only in case: "fold" stands for FOLD.
    if (token == "fold" || token == "call" || token == "check")
        return QString::fromStdString(token).toUpper().toStdString() == action;
    if (token == "Allin")
        return action == "ALLIN";
    // A bet needs the prefix "BET " at the very start of the key and an x at the end of the token.
    // The check for an empty token comes before back(), which must not be called on an empty
    // string.
    if (action.rfind("BET ", 0) != 0 || token.empty() || token.back() != 'x')
        return false;
    // The sizes are compared as decimals and not as text, so "2.0x" matches both "BET 2" and "BET
    // 2.0". If either side is no number, there is no match.
    const auto size = Decimal::from_string(token.substr(0, token.size() - 1));
    const auto amount = Decimal::from_string(action.substr(4));
    return size && amount && *size == *amount;
}

} // namespace

class TestPreflopFiles : public QObject {
    Q_OBJECT

private:
    // One folder serves all tests of the class, so a file name that is used again has to be
    // cleared or overwritten first.
    QTemporaryDir m_dir;
    std::string m_errors;

    // Opening for writing truncates, so a name can be reused. The size is passed along, so zero
    // bytes in the text are written as well.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.path().toStdString() + "/" + name;
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    // "<fifo>" and "<folder>" put a FIFO or a folder where the file belongs; other text is the file.
    static bool lay_out(const QString& path, const QString& text)
    {
        // Whatever an earlier row left under this path has to go first. The first call removes a
        // file or a FIFO, the second a folder with its content; the one that does not fit changes
        // nothing.
        QFile::remove(path);
        QDir(path).removeRecursively();
        // Null and empty text differ here: a null QString leaves the path without a file, while ""
        // goes on and creates a file of no length.
        if (text.isNull())
            return true;
        // Opening a FIFO for reading normally waits until somebody writes to it. Nobody does here,
        // so a reader that opened it like a plain file would hang.
        if (text == "<fifo>")
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (text == "<folder>")
            return QDir().mkpath(path);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Reading also deletes the log, so each call returns only what was written since the last one.
    // Tests that expect no errors depend on the earlier ones having emptied it.
    std::string take_errors()
    {
        std::string text = read_file(QString::fromStdString(m_errors)).toStdString();
        QFile::remove(QString::fromStdString(m_errors));
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The log gets its path before the first test runs, as the tests for bad input look for
        // their messages there.
        m_errors = m_dir.path().toStdString() + "/errors.txt";
        init_error_path(m_errors);
    }
    void cleanupTestCase() { init_error_path(""); }

    void reads_blocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Texts>("expected"); // "combination: row" per combination, in order

        // A block begins at a line that names an action, and the combinations below it belong to
        // that action until the next header. "AsKs 0.5" has no colon and would be an error inside
        // a block, but it stands before the first one.
        QTest::newRow("lines before the first header are ignored")
            << "converted run\nAsKs 0.5\nFOLD\nAsKs: 0.25,\n2d2c: 1,\nCALL\nAsKs: 0.75,\n2d2c: 0,\n"
            << Texts { "AsKs: FOLD=0.25 CALL=0.75", "2d2c: FOLD=1 CALL=0" };
        // The second CALL replaces 0.1 by 0.5, yet CALL still comes before FOLD, where it first
        // appeared.
        QTest::newRow("a later block of the same key replaces the earlier one in its place")
            << "CALL\nAsKs: 0.1,\nFOLD\nAsKs: 0.5,\nCALL\nAsKs: 0.5,\n"
            << Texts { "AsKs: CALL=0.5 FOLD=0.5" };
        QTest::newRow("a header followed by a header stores nothing for the first")
            << "ALLIN\nCHECK\nAsKs: 1,\n"
            << Texts { "AsKs: CHECK=1" };
        // Ten chips are one big blind, so 25 becomes 2.5. The decimals are kept: 20 and 20.0 give
        // the separate keys "BET 2" and "BET 2.0", each with its own frequency.
        QTest::newRow("bet headers in chips become exact big blinds")
            << "BET 25\nAsKs: 0.5,\nBET 20\nAsKs: 0.25,\nBET 20.0\nAsKs: 0.25,\n"
            << Texts { "AsKs: BET 2.5=0.5 BET 2=0.25 BET 2.0=0.25" };
        // The frequencies stay text, so ".750" does not turn into "0.75".
        QTest::newRow("frequencies stay as written, line ends of either kind")
            << "FOLD\r\nAsKs: 0.250,\r\nCALL\r\nAsKs: .750,\r\n"
            << Texts { "AsKs: FOLD=0.250 CALL=.750" };
    }
    void reads_blocks()
    {
        QFETCH(QString, text);
        QFETCH(Texts, expected);
        const auto result = convert_file_to_matrix_input(write("run.txt", text.toStdString()));
        QVERIFY(result.ok());
        // The sizes are compared first because the loop below indexes the expected rows by
        // counting the combinations read; a mismatch returns here before it can run past the end.
        QCOMPARE(result.matrix->hand_dict.size(), expected.size());
        std::size_t i = 0;
        for (const auto& [combination, actions] : result.matrix->hand_dict)
            QCOMPARE(combination.str() + ": " + row_text(*result.matrix, combination), expected[i++]);
        // The table of hand types is complete even when the file holds just one or two
        // combinations.
        QCOMPARE(result.matrix->hand_type_dict.size(), NUM_HAND_TYPES);
    }

    void averages_hand_types()
    {
        const auto result = convert_file_to_matrix_input(write("types.txt",
            "FOLD\nAsKs: 0.5,\nAhKh: 0,\nAdKd: 1,\n7h2d: 0,\nCALL\nAsKs: 0.5,\nAhKh: 1,\nAdKd: 0,\n7h2d: "
            "0,\n"));
        QVERIFY(result.ok());
        const auto& types = result.matrix->hand_type_dict;
        QCOMPARE(types.keys().front(), std::string("AA"));
        // Zeros are left out of the mean: FOLD has 0.5, 0 and 1 for AKs, which gives 1.5 / 2 =
        // 0.75 and not 0.5. CALL comes to the same, so the actions of a hand type need not add up
        // to 1.
        QCOMPARE(*types.get("AKs")->get("FOLD"), 0.75);
        QCOMPARE(*types.get("AKs")->get("CALL"), 0.75);
        // With nothing but zeros there is nothing to average, and the result is 0 instead of a
        // division by zero. QQ, which has no line in the file, ends at 0 in the same way.
        QCOMPARE(*types.get("72o")->get("FOLD"), 0.0);
        QCOMPARE(*types.get("QQ")->get("CALL"), 0.0);
    }

    void rejects_bad_run_files_data()
    {
        QTest::addColumn<QString>("text"); // empty: no file at all
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");

        // The code is built from the same error parts and not written out, so the rows hold if its
        // text form changes.
        const QString corrupted = QString::fromStdString(
            Error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CORRUPTED, "").code());
        // The returned message names no file; the logged one does, by its base name and without
        // the folder.
        QTest::newRow("missing file")
            << QString() << "[Monker_PARSER] File does not exist."
            << QString::fromStdString(Error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM,
                   ErrorProperties::IGNORABLE, "[Monker_PARSER] File does not exist: bad.txt")
                                          .to_string());
        QTest::newRow("line without a colon") << "FOLD\nAsKs: 1,\nCALL\nAsKs 0.25\n"
                                              << "[Monker Parser] Something went wrong!"
                                              << "Error Code: " + corrupted
                + ", Error description: [Monker_PARSER] Probably missing semicolon in file: bad.txt";
        QTest::newRow("value that is no number") << "FOLD\nAsKs: often,\n"
                                                 << "[Monker Parser] Something went wrong!"
                                                 << "Error Code: " + corrupted
                + ", Error description: [Monker_PARSER] Invalid strategy line in file: bad.txt";
        // Here and in the other rows that give just the code, the description is left open and
        // only the kind of error is checked.
        QTest::newRow("line without a value") << "FOLD\nAsKs:\n"
                                              << "[Monker Parser] Something went wrong!" << corrupted;
        QTest::newRow("no combination") << "FOLD\nXxYy: 1,\n"
                                        << "[Monker Parser] Something went wrong!" << corrupted;
        // An empty block is accepted when another header follows it, as in reads_blocks, but not
        // at the end of the file.
        QTest::newRow("empty last block") << "FOLD\nAsKs: 1,\nCALL\n"
                                          << "[Monker Parser] Something went wrong!"
                                          << "Error Code: " + corrupted
                + ", Error description: [Monker_PARSER] Block without every combination in file: bad.txt";
        // All blocks have to list the same combinations: 2d2c has a FOLD entry and no CALL entry.
        // The next row has the gap in the first block instead.
        QTest::newRow("block that lacks a combination")
            << "FOLD\nAsKs: 0.5,\n2d2c: 1,\nCALL\nAsKs: 0.5,\n"
            << "[Monker Parser] Something went wrong!" << corrupted;
        QTest::newRow("combination missing in the first block")
            << "FOLD\nAsKs: 1,\nCALL\nAsKs: 0,\n2d2c: 1,\n"
            << "[Monker Parser] Something went wrong!" << corrupted;
        QTest::newRow("headers only") << "FOLD\nCALL\n"
                                      << "[Monker Parser] Something went wrong!" << corrupted;
        QTest::newRow("bet header without chips") << "BET\nAsKs: 1,\n"
                                                  << "[Monker Parser] Something went wrong!" << corrupted;
        const QString semicolon = "Error Code: " + corrupted
            + ", Error description: [Monker_PARSER] Probably missing semicolon in file: bad.txt";
        // Form feeds do not count as an empty line, so inside a block this is a line without its
        // colon. The same goes for the vertical tab below.
        QTest::newRow("line of form feeds in a block")
            << "FOLD\nAsKs: 1,\n\f\f\n"
            << "[Monker Parser] Something went wrong!" << semicolon;
        QTest::newRow("line of vertical tabs in a block")
            << "FOLD\n\v\nAsKs: 1,\n"
            << "[Monker Parser] Something went wrong!" << semicolon;
        // A FIFO or a folder under the name is reported exactly like a missing file.
        const QString not_a_file
            = QString::fromStdString(Error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM,
                ErrorProperties::IGNORABLE, "[Monker_PARSER] File does not exist: bad.txt")
                                         .to_string());
        QTest::newRow("FIFO in place of the file") << "<fifo>"
                                                   << "[Monker_PARSER] File does not exist." << not_a_file;
        QTest::newRow("folder in place of the file") << "<folder>"
                                                     << "[Monker_PARSER] File does not exist." << not_a_file;
        // The length is given because the text contains two zero bytes, at which a plain C string
        // would end.
        QTest::newRow("garbage") << QString::fromLatin1("\x01\x7f\xff garbage\n\0\0 more\n", 20)
                                 << "[Monker Parser] Something went wrong!" << corrupted;
    }
    void rejects_bad_run_files()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // Lines logged by earlier tests are dropped, so that the check below sees only what this
        // file causes.
        take_errors();
        QVERIFY(lay_out(m_dir.filePath("bad.txt"), text));
        const std::string path = m_dir.filePath("bad.txt").toStdString();
        const auto result = convert_file_to_matrix_input(path);
        QVERIFY(!result.ok());
        QCOMPARE(QString::fromStdString(result.message), message);
        // The log may hold more than the expected text, for instance further fields, so it is
        // searched and not compared as a whole.
        QVERIFY2(QString::fromStdString(take_errors()).contains(logged), qPrintable(logged));
    }

    void reads_catalogues()
    {
        const auto postflop = read_postflop_situations(FIXTURES + "/" + POSTFLOP_SITUATIONS_FILE);
        QVERIFY(postflop);
        // The keys come in the order of the file, which both catalogues keep for their labels and
        // stacks.
        QCOMPARE(postflop->keys(), (Texts { "HU", "BTNvsBB" }));
        QCOMPARE(postflop->get("HU")->keys(), (Texts { "10", "20" }));
        QCOMPARE(*postflop->get("HU")->get("10"), (Texts { "Limp", "Open-2x" }));
        QCOMPARE(*postflop->get("HU")->get("20"), (Texts { "Open-2.5x" }));
        // Opening a stack again starts it afresh.
        QCOMPARE(*postflop->get("BTNvsBB")->get("10"), (Texts { "3bet-6x" }));

        const auto preflop = read_preflop_situations(FIXTURES + "/" + PREFLOP_SITUATIONS_FILE);
        QVERIFY(preflop);
        QCOMPARE(*preflop->get("HU"), (Texts { "10", "15", "20" }));
        QCOMPARE(*preflop->get("3H"), (Texts { "25" }));

        const auto map = read_preflop_to_postflop_map(FIXTURES + "/" + PREFLOP_TO_POSTFLOP_MAP_FILE);
        QVERIFY(map);
        QCOMPARE(map->size(), std::size_t(3));
        // The key is the base name of a run file without its ending; the value joins label, stack
        // and action with dashes. The action may contain a dash of its own.
        QCOMPARE(*map->get("HU_10bb_SB_2.0x_BB_call"), std::string("HU-10-Open-2x"));
    }

    void rejects_bad_catalogues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text"); // empty: no file at all

        QTest::newRow("unknown label in the postflop situations")
            << POSTFLOP_SITUATIONS_FILE << "<situ> SBvsBTN\n<bb> 10\n<act> Limp\n</bb>\n</situ>\n";
        QTest::newRow("stack that is no number")
            << POSTFLOP_SITUATIONS_FILE << "<situ> HU\n<bb> ten\n</situ>\n";
        QTest::newRow("unknown label in the preflop situations")
            << PREFLOP_SITUATIONS_FILE << "HU:10\n4H:10\n";
        QTest::newRow("preflop line without a colon") << PREFLOP_SITUATIONS_FILE << "HU 10,15\n";
        // The two commas enclose an empty stack, which is no number, so the catalogue is refused
        // and not read with a gap.
        QTest::newRow("preflop stack that is no number") << PREFLOP_SITUATIONS_FILE << "HU:10,,15\n";
        QTest::newRow("unknown label in the map")
            << PREFLOP_TO_POSTFLOP_MAP_FILE << "<act> HU_10bb_SB_call:XX-10-Limp\n";
        QTest::newRow("map entry without a colon")
            << PREFLOP_TO_POSTFLOP_MAP_FILE << "<act> HU_10bb_SB_call HU-10-Limp\n";
        // The keys serve as file names, so one with "../" would point outside the folder of the
        // run files.
        QTest::newRow("map entry that leaves its folder")
            << PREFLOP_TO_POSTFLOP_MAP_FILE << "<act> ../HU_10bb_SB_call:HU-10-Limp\n";
        QTest::newRow("missing postflop situations") << POSTFLOP_SITUATIONS_FILE << QString();
        QTest::newRow("missing preflop situations") << PREFLOP_SITUATIONS_FILE << QString();
        QTest::newRow("missing map") << PREFLOP_TO_POSTFLOP_MAP_FILE << QString();
        // The same four cases are added for each catalogue, with its name in the row's title. The
        // empty file differs from the missing one above: it can be opened, but holds no entries.
        for (const char* name :
            { POSTFLOP_SITUATIONS_FILE, PREFLOP_SITUATIONS_FILE, PREFLOP_TO_POSTFLOP_MAP_FILE }) {
            QTest::addRow("FIFO in place of %s", name) << name << "<fifo>";
            QTest::addRow("folder in place of %s", name) << name << "<folder>";
            QTest::addRow("garbage in place of %s", name) << name << "\x01\x02 garbage\nnot a catalogue\n";
            QTest::addRow("empty %s", name) << name << "";
        }
    }
    void rejects_bad_catalogues()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QTemporaryDir folder;
        QVERIFY(lay_out(folder.filePath(file), text));
        take_errors();
        const std::string path = folder.path().toStdString();
        // All three dictionaries get an entry first. Only then does the check for an empty one
        // show that a failed read clears what was loaded before, so no old spots stay on offer.
        MONKER_SOLUTIONS_DICT.insert_or_assign("HU", {});
        MONKER_SOLUTIONS_DICT_PREFLOP.insert_or_assign("HU", {});
        MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP.insert_or_assign("x", "HU-10-Limp");
        // The file name selects the loader and its dictionary; the other two are not looked at in
        // this row.
        if (file == POSTFLOP_SITUATIONS_FILE) {
            QVERIFY(!get_selector_dict(path));
            QVERIFY(MONKER_SOLUTIONS_DICT.empty());
        } else if (file == PREFLOP_SITUATIONS_FILE) {
            QVERIFY(!get_selector_dict_preflop(path));
            QVERIFY(MONKER_SOLUTIONS_DICT_PREFLOP.empty());
        } else {
            QVERIFY(!get_preflop_to_postflop_map(path));
            QVERIFY(MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP.empty());
        }
        // A refused catalogue must also leave a trace in the log, whatever its wording.
        QVERIFY(!take_errors().empty());
    }

    // A spot is enough to go on, even without a run file. Without a spot, here three empty texts,
    // going on depends on whether the file could be read.
    void switches_to_postflop_data()
    {
        QTest::addColumn<QString>("base_name");
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<Texts>("spot");
        QTest::addColumn<bool>("go_on");

        QTest::newRow("call with a sized spot")
            << "HU_10bb_SB_2.0x_BB_call" << false << Texts { "HU", "10", "Open-2x" } << true;
        QTest::newRow("check with a limped spot")
            << "HU_10bb_SB_call_BB_check" << false << Texts { "HU", "10", "Limp" } << true;
        QTest::newRow("call without a spot, file read")
            << "HU_10bb_SB_call" << true << Texts { "", "", "" } << true;
        QTest::newRow("call without a spot or file")
            << "HU_10bb_SB_Allin_BB_call" << false << Texts { "", "", "" } << false;
        // The fixture's entry for this line has too few parts to name a label, a stack and an
        // action, so it counts as no spot and only the file decides.
        QTest::newRow("spot entry of two parts")
            << "HU_10bb_SB_2.0x_BB_check" << true << Texts { "", "", "" } << true;
        QTest::newRow("raise, file read") << "HU_10bb_SB_2.0x" << true << Texts { "", "", "" } << true;
        QTest::newRow("fold, no file: the line ends")
            << "HU_10bb_SB_2.0x_BB_fold" << false << Texts { "", "", "" } << false;
    }
    void switches_to_postflop()
    {
        QFETCH(QString, base_name);
        QFETCH(bool, file_exists);
        QFETCH(Texts, spot);
        QFETCH(bool, go_on);
        // The map has to be loaded first, since the switch looks the base name up in it.
        QVERIFY(get_preflop_to_postflop_map(FIXTURES));
        const std::string name = base_name.toStdString() + ".txt";
        // Rows without a file depend on there being none, so a leftover under the same name is
        // removed before the path is built.
        QFile::remove(m_dir.filePath(QString::fromStdString(name)));
        const std::string path = file_exists ? write(name, "FOLD\nAsKs: 1,\n")
                                             : m_dir.filePath(QString::fromStdString(name)).toStdString();
        const auto result = analyze_postflop_switch(path);
        QCOMPARE((Texts { result.spot.situation, result.spot.stack, result.spot.action }), spot);
        QCOMPARE(result.go_on, go_on);
        // Rows without a file may have logged an error. Left in the log, it would fail the later
        // tests that require an empty one.
        take_errors();
    }

    // The sample solutions written by the build.
    void generated_catalogues_read_back()
    {
        QVERIFY(get_selector_dict(GENERATED));
        QVERIFY(get_selector_dict_preflop(GENERATED));
        QVERIFY(get_preflop_to_postflop_map(GENERATED));
        QCOMPARE(
            MONKER_SOLUTIONS_DICT_PREFLOP.keys(), (Texts { "HU", "BBvsSB", "BTNvsBB", "BTNvsSB", "3H" }));
        QCOMPARE(MONKER_SOLUTIONS_DICT.keys(), (Texts { "HU", "BBvsSB", "BTNvsBB", "BTNvsSB" }));
        for (const auto& [label, stacks] : MONKER_SOLUTIONS_DICT_PREFLOP) {
            QVERIFY(stacks.size() >= 4);
            for (const auto& stack : stacks) {
                // The opening file of every preflop spot, and the button's fold that opens the blinds'
                // battle.
                const std::string line = (label == "HU" ? "HU_" : "3H_") + stack + "bb";
                // Only HU has files of its own. The other labels are spots among three seats and
                // begin in the 3H files: BTNvsBB with stack 20 starts at 3H_20bb_BTN_open.
                QVERIFY2(QFile::exists(QString::fromStdString(
                             run_file_path(line + (label == "HU" ? "_SB_open" : "_BTN_open")))),
                    line.c_str());
                if (label == "BBvsSB")
                    QVERIFY(QFile::exists(QString::fromStdString(run_file_path(line + "_BTN_fold"))));
            }
        }
        QVERIFY(take_errors().empty());
    }

    void generated_map_entries_lead_to_files()
    {
        QVERIFY(get_selector_dict(GENERATED));
        QVERIFY(get_preflop_to_postflop_map(GENERATED));
        for (const auto& [base_name, target] : MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP) {
            QVERIFY2(QFile::exists(QString::fromStdString(run_file_path(base_name))), base_name.c_str());
            // The map's entry is taken apart into label, stack and action, and each has to be
            // found in the catalogue of postflop spots. Otherwise the switch would lead to a spot
            // that cannot be opened.
            const auto spot = get_situation_from_last_preflop_file(base_name);
            const auto* stacks = MONKER_SOLUTIONS_DICT.get(spot.situation);
            // The label is checked before the stack is looked up, and a failure returns at once,
            // so the pointers can be used below.
            QVERIFY2(stacks && stacks->get(spot.stack), target.c_str());
            const auto& actions = *stacks->get(spot.stack);
            QVERIFY2(std::find(actions.begin(), actions.end(), spot.action) != actions.end(), target.c_str());
            // The switch itself: a call or check that reaches a flop.
            const auto switched = analyze_postflop_switch(run_file_path(base_name));
            QVERIFY(switched.go_on);
            // The lookup by name and the switch by path have to agree on the spot.
            QCOMPARE(switched.spot, spot);
        }
    }

    // Every postflop spot of the catalogue is reached by a line whose every step is an option of the
    // file it is taken from.
    void generated_postflop_spots_resolve()
    {
        QVERIFY(get_selector_dict(GENERATED));
        QVERIFY(get_preflop_to_postflop_map(GENERATED));
        int spots = 0;
        for (const auto& [label, stacks] : MONKER_SOLUTIONS_DICT) {
            for (const auto& [stack, actions] : stacks) {
                for (const auto& action : actions) {
                    // The spot is written the way the map writes its values, for example
                    // "HU-20-Open-2.5x", so that the two can be compared as text.
                    const std::string target = label + "-" + stack + "-" + action;
                    std::string base_name;
                    // The map leads from line to spot, so the way back is a search through all
                    // entries. If several lines reach the same spot, the last one is walked.
                    for (const auto& [key, value] : MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP)
                        if (value == target)
                            base_name = key;
                    QVERIFY2(!base_name.empty(), target.c_str());
                    // "3H_20bb_BTN_2.0x_SB_fold_BB_call": seat and token pairs after the line's first two
                    // parts.
                    const auto parts = QString::fromStdString(base_name).split('_');
                    std::string line = (parts[0] + "_" + parts[1]).toStdString();
                    // The first file of a line is named after the seat that opens and ends in
                    // "_open", not in an action.
                    std::string file = line + "_" + parts[2].toStdString() + "_open";
                    // For the name above, 3H_20bb_BTN_open has to offer 2.0x, then
                    // 3H_20bb_BTN_2.0x a fold, then 3H_20bb_BTN_2.0x_SB_fold a call. Each round
                    // checks the token against the current file before the token becomes part of
                    // the next name.
                    for (int i = 2; i + 1 < parts.size(); i += 2) {
                        const auto read = convert_file_to_matrix_input(run_file_path(file));
                        QVERIFY2(read.ok(), file.c_str());
                        // The first combination can speak for all, because the reader refuses
                        // files whose blocks do not cover the same combinations.
                        const auto options = read.matrix->hand_dict.begin()->second.keys();
                        const std::string token = parts[i + 1].toStdString();
                        QVERIFY2(std::any_of(options.begin(), options.end(),
                                     [&](const std::string& option) { return token_matches(token, option); }),
                            (file + " " + token).c_str());
                        line += "_" + parts[i].toStdString() + "_" + token;
                        file = line;
                    }
                    // The rebuilt name has to be the whole entry; a part left over without a
                    // partner would show here.
                    QCOMPARE(file, base_name);
                    ++spots;
                }
            }
        }
        // Without a lower bound the test would pass on an empty catalogue, as none of the loops
        // would run.
        QVERIFY(spots >= 16);
    }

    // The walks of the two-player spots through the three-handed files fold a seat at once: the files
    // those folds lead to are there for every option before them.
    void generated_two_player_walks_find_their_fold_files()
    {
        // Turns an option back into the token used in file names, the reverse of token_matches:
        // "BET 2" gives "2.0x", "BET 2.5" gives "2.5x", ALLIN gives "Allin" and the rest is put in
        // lower case.
        const auto token = [](const std::string& option) {
            if (option.rfind("BET ", 0) == 0) {
                std::string amount = option.substr(4);
                return amount + (amount.find('.') == std::string::npos ? ".0x" : "x");
            }
            return option == "ALLIN" ? std::string("Allin")
                                     : QString::fromStdString(option).toLower().toStdString();
        };
        // An unreadable file gives an empty list, so the callers can test for a missing file with
        // empty(). A file that was read has at least one combination, which makes begin() valid.
        const auto options_of = [](const std::string& base_name) {
            const auto read = convert_file_to_matrix_input(run_file_path(base_name));
            return read.ok() ? read.matrix->hand_dict.begin()->second.keys() : Texts {};
        };
        QVERIFY(get_selector_dict_preflop(GENERATED));
        for (const auto& stack : *MONKER_SOLUTIONS_DICT_PREFLOP.get("3H")) {
            const std::string line = "3H_" + stack + "bb";
            const auto button = options_of(line + "_BTN_open");
            // The button needs at least three options, so the loop has more to walk than a fold
            // and one other action.
            QVERIFY(button.size() >= 3);
            for (const auto& first : button) {
                // After a fold by the button only the blinds are left, which is no spot of the
                // button. The file for that fold is checked with the catalogues above.
                if (first == "FOLD")
                    continue;
                const std::string after_button = line + "_BTN_" + token(first);
                // Button against big blind: the small blind folds.
                QVERIFY2(!options_of(after_button + "_SB_fold").empty(), after_button.c_str());
                // Button against small blind: the big blind folds after the small blind's action.
                for (const auto& second : options_of(after_button)) {
                    if (second == "FOLD" || (first == "ALLIN" && second == "CALL"))
                        continue; // the hand is over, or both are all-in

                    // For a raise by the button and a call by the small blind the name ends in
                    // "_BTN_2.0x_SB_call_BB_fold".
                    const std::string name = after_button + "_SB_" + token(second) + "_BB_fold";
                    QVERIFY2(QFile::exists(QString::fromStdString(run_file_path(name))), name.c_str());
                }
            }
        }
    }

    void generated_run_files_read_back()
    {
        // The run files lie two folders deep, by family and by stack, so the search has to enter
        // subfolders.
        QDirIterator it(QString::fromStdString(GENERATED + "/MonkerSolves/ConvertedRuns"), { "*.txt" },
            QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const std::string path = it.next().toStdString();
            const auto result = convert_file_to_matrix_input(path);
            QVERIFY2(result.ok(), path.c_str());
            // Unlike the short texts above, a generated file has to cover every combination.
            QCOMPARE(result.matrix->hand_dict.size(), NUM_COMBINATIONS);
            for (const auto& [combination, actions] : result.matrix->hand_dict) {
                // For each combination the actions share out the whole probability, as in 0.25 +
                // 0.75 = 1. The frequencies are text and become doubles here, so a tiny rounding
                // error is allowed for.
                double sum = 0.0;
                for (const auto& [action, frequency] : actions)
                    sum += QString::fromStdString(frequency).toDouble();
                if (std::abs(sum - 1.0) > 1e-9)
                    QFAIL((path + " " + combination.str()).c_str());
            }
            ++files;
        }
        // A wrong folder would give no files and let the loop pass without a single check.
        QVERIFY(files > 50);
        QVERIFY(take_errors().empty());
    }
};

// This main creates no GUI application, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestPreflopFiles)
#include "tst_preflop_files.moc"
