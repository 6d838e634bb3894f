/*
 * Feeds text full of control characters into the trainer by the ways a session file can bring it
 * in, and checks that console and log show it escaped. Each data row names a road and the start of
 * the console line it should reach. The test captures the console while it drives that road, waits
 * for the line and the escaped text, then scans both outputs for raw control characters. The roads
 * through a window need the server and access token set up once in initTestCase.
 */
#include "shell/shell_test_env.h"
#include "support/console_capture.h"
#include "support/file_contents.h"
#include "support/recording_controller.h"
#include "trainer/model/session_fixture.h"

#include "foundation/constants.h"
#include "foundation/json.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/session_files.h"
#include "trainer/view/history/history_helpers.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "trainer/view/window/hand_history_cell.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

// Upper limit in milliseconds for the window's solver to start and for the expected line to
// appear; the waits end as soon as their condition holds.
constexpr int SERVER_WAIT_MS = 60000;
// A window title, a cleared screen, every other control character (but NUL, which no file name holds) and
// a line break before a forged line, as a file can hold them. (No "-": a preflop action keeps only the
// text between its first two.)
std::string hostile_text()
{
    // The result also serves as a file name. It is 131 bytes long, 135 with .txt, under the usual
    // limit of 255, and must stay free of slashes.
    std::string text = "\x1b]0;owned\x07\x1b[2J";
    for (int c = 1; c < 0x20; ++c)
        text += char(c);
    text += '\x7f';
    // Code points 0x80 to 0x9f take two bytes each in UTF-8, such as c2 80 for the first, so they
    // go through QString instead of being appended as single bytes.
    for (int c = 0x80; c < 0xa0; ++c)
        text += QString(QChar(c)).toStdString();
    return text + "\n[ERROR]forged3Handed";
}
QString shown_text()
{
    QString text = QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J");
    for (int c = 1; c < 0x20; ++c)
        text += QString::asprintf("\\x%02x", c);
    text += QStringLiteral("\\x7f");
    for (int c = 0x80; c < 0xa0; ++c)
        text += QString::asprintf("\\u%04x", c);
    return text + QStringLiteral("\\x0a[ERROR]forged3Handed");
}
const std::string HOSTILE = hostile_text();
const QString SHOWN = shown_text();

// Supplies the window's connection with a token. The field is filled in once the server runs, and
// the getter returns whatever it holds at the time of the call.
class TokenController : public RecordingController {
public:
    std::string token;
    std::string access_token() const override { return token; }
};

// Whether a captured console holds a line the outside text began, or a control character other than a
// line end or the program's own colour codes.
QString first_control(QByteArray bytes)
{
    // Needs its own check, since the loop below accepts line breaks and would let a forged line
    // pass.
    if (bytes.contains("\n[ERROR]forged"))
        return QStringLiteral("a line of the outside text's own");
    // The program's colour codes contain escape characters themselves, so they are removed first;
    // bytes is a by-value copy, which leaves the caller's data alone.
    for (const char* colour : { RED_COLOR, LIGHT_RED_COLOR, GREEN_COLOR, YELLOW_COLOR, LIGHT_YELLOW_COLOR,
             PURPLE_COLOR, GRAY_COLOR, BOLD, END_COLOR })
        bytes.replace(colour, "");
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The byte c2 followed by one below a0 is a control character from U+0080 to U+009F; c2
        // a0, a no-break space, passes. The length check covers a c2 at the very end.
        if ((c < 0x20 && c != '\n') || c == 0x7f
            || (c == 0xc2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) < 0xa0))
            return QString::fromUtf8(bytes.mid(std::max(0, i - 30), 60).toPercentEncoding());
    }
    return {};
}

// Takes the sample hand and replaces its situation and the action of the hero's decisions. Cells
// of other types, or hero cells holding something else, stay as they were.
SessionEntry stored_entry(const std::string& situation, const std::string& used_action)
{
    SessionEntry entry = sample_entry(0);
    entry.hand_history_entry.situation = situation;
    for (auto& [index, cell] : entry.current_hand_infos.hand_info)
        if (cell.type == HandInfoCellType::HERO)
            if (auto* decision = std::get_if<DecisionCell>(&cell.cell))
                decision->used_action = used_action;
    return entry;
}

// Wraps one stored hand directly in memory, so these roads reach the statistics without a session
// file.
HandSet hand_set(const std::string& situation, const std::string& used_action)
{
    const SessionEntry entry = stored_entry(situation, used_action);
    return HandSet { StoredHand { entry.hand_history_entry, entry.current_hand_infos } };
}

// The hand written to a session file and read back as the session list reads it.
HandSet listed_hand_set(
    const std::string& folder, const std::string& situation, const std::string& used_action)
{
    SessionHistory history;
    history[0] = stored_entry(situation, used_action);
    // A true result means the write failed. The empty set returned then, or when the folder does
    // not list exactly one session, trips the caller's size check.
    if (write_session_file(history, "Session-Default", std::string("Dec-14-2026 10:40:09"), folder))
        return {};
    SessionFileCache cache;
    const auto summaries = get_session_summary_entries(cache.load(folder).sessions);
    return summaries.size() == 1 ? summaries[0].hands : HandSet {};
}

} // namespace

// Server, environment and controller are shared by all rows, while each row gets its own console
// file and, where it needs one, its own session folder.
class TestConsoleLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void outside_text_is_written_out_data();
    void outside_text_is_written_out();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    TokenController m_controller;
    // Roads that write files use a subfolder each, so a broken file from one row does not add to
    // the failures counted in another.
    QTemporaryDir m_sessions;
};

void TestConsoleLines::initTestCase()
{
    register_trainer_metatypes();
    // An empty string means success. The controller is handed over before it has a token, because
    // the token comes from the server that this call starts.
    const std::string failure = start_window_tests(m_server, m_env, &m_controller);
    QVERIFY2(failure.empty(), failure.c_str());
    m_controller.token = m_server->token_for("demo", 3600, "access");
}

void TestConsoleLines::cleanupTestCase()
{
    // The pointer is still null if start-up failed before making the server.
    if (m_server)
        m_server->stop();
}

void TestConsoleLines::outside_text_is_written_out_data()
{
    // Where the outside text comes from, and the start of the console line it reaches.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("line");
    // The road strings must match the comparisons in the test exactly: an unknown one falls
    // through to the window branch and is handled as the tree name road.
    QTest::newRow("history statistics: a stored hand's situation")
        << "situation"
        << "[GTOTrainerHistory] Hand skipped, unknown situation: ";
    QTest::newRow("history statistics: a stored decision's action")
        << "used action"
        << "[GTOTrainerHistory] Decision skipped, no grade for its action or no Best action: ";
    QTest::newRow("history statistics: a listed hand's situation")
        << "listed situation"
        << "[GTOTrainerHistory] Hand skipped, unknown situation: ";
    QTest::newRow("history statistics: a listed decision's action")
        << "listed used action"
        << "[GTOTrainerHistory] Decision skipped, no grade for its action or no Best action: ";
    QTest::newRow("session folder: a file's name") << "file name"
                                                   << "Loading GTO Trainer sessions failed with: ";
    QTest::newRow("session folder: a session name inside a file")
        << "session name"
        << "Loading GTO Trainer sessions failed with: ";
    QTest::newRow("trainer window: a stored hand's situation")
        << "window situation"
        << "[GTOTrainerWindow] No tree for the stored hand's situation: ";
    QTest::newRow("job queue: the tree name of a stored hand") << "window tree name"
                                                               << "[SOLVER-WORKER] --> Executing job (";
}

// Text from session files reaches console lines (and log.txt) on several roads; on each the console
// shows it with its control characters written out, never as they are.
void TestConsoleLines::outside_text_is_written_out()
{
    QFETCH(QString, road);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString console_path = dir.filePath("console.txt");
    // Declared outside the capture's block, so the window is still alive when the capture ends and
    // is closed only after the outputs are checked.
    std::unique_ptr<GTOTrainerWindow> window;
    {
        ConsoleCapture console(console_path);
        // Reads the file afresh on each call, because the window roads may print their line some
        // time after the hand is presented. Both the line's start and the escaped text must be
        // there.
        const auto shown = [&] {
            const QByteArray bytes = read_file(console_path);
            return bytes.contains(line.toUtf8()) && bytes.contains(SHOWN.toUtf8());
        };
        if (road == "situation") {
            get_statistics_from_hands(hand_set(HOSTILE, "CHECK"));
        } else if (road == "used action") {
            // The situation is a valid one here, so the hand is not skipped before its decisions
            // are looked at.
            get_statistics_from_hands(hand_set("Blind vs Blind", HOSTILE));
        } else if (road == "listed situation" || road == "listed used action") {
            const QString folder = m_sessions.filePath(road);
            const bool situation = road == "listed situation";
            const HandSet listed = listed_hand_set(
                folder.toStdString(), situation ? HOSTILE : "Blind vs Blind", situation ? "CHECK" : HOSTILE);
            QCOMPARE(int(listed.size()), 1);
            get_statistics_from_hands(listed);
        } else if (road == "file name" || road == "session name") {
            const QString folder = m_sessions.filePath(road);
            // QFile does not create missing folders, so the folder has to exist before the file is
            // opened.
            QDir().mkpath(folder);
            if (road == "file name") {
                QFile file(folder + "/" + QString::fromStdString(HOSTILE) + ".txt");
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("{ not json");
            } else {
                QVERIFY(!write_session_file(sample_history(1), "Session-Default",
                    std::string("Dec-14-2026 10:40:09"), folder.toStdString()));
                // The name write_session_file gives this session and time: Dec-14-2026 10:40:09
                // becomes 12_14_26-10_40_09.
                const QString path = folder + "/Session-Default_12_14_26-10_40_09.txt";
                QByteArray bytes = read_file(path);
                // The dump adds the quotes and escapes line breaks and the like, so the file stays
                // valid JSON and parsing gives the raw text back.
                const QByteArray hostile = QByteArray::fromStdString(nlohmann::json(HOSTILE).dump());
                // The two replacements cover JSON written with and without a space after the
                // colon; the one that finds no match changes nothing.
                bytes.replace("\"session_name\": \"Session-Default\"", "\"session_name\": " + hostile);
                bytes.replace("\"session_name\":\"Session-Default\"", "\"session_name\":" + hostile);
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
            // Both roads must end in one failed file. This also catches a replacement that matched
            // nothing, since the untouched session should load.
            QCOMPARE(int(load_sessions_from(folder.toStdString()).failures.size()), 1);
        } else {
            GTOTrainerWindow::Options options;
            options.seed = 5;
            options.session_folder = m_sessions.filePath("window").toStdString();
            window = std::make_unique<GTOTrainerWindow>(
                100, 50, 1200, 900, 1, &m_controller, GTOTrainerModes::REVIEW, options);
            window->show();
            // The hand is presented only once the solver runs.
            QTRY_VERIFY_WITH_TIMEOUT(window->solver_running(), SERVER_WAIT_MS);
            const SessionEntry stored = sample_entry(0);
            SituationList situation { "Heads-Up", 20, "Open-2x", { "Ah", "Kd", "7c" } };
            // One road spoils the situation, so no tree is found for it. The other keeps a known
            // situation and puts the text after the dash of the preflop action, from where it
            // enters the tree name in the job's line.
            if (road == "window situation")
                situation.situation = HOSTILE;
            else
                situation.preflop_action = "Open-" + HOSTILE;
            window->on_present_hand_signal(stored.current_hand_infos,
                seat_cards_of(stored.current_hand_infos, stored.hand_history_entry), situation);
        }
        // Roads that print before returning pass at the first look. The result is kept in a
        // variable because the check has to wait until the capture is closed.
        const bool reached = QTest::qWaitFor(shown, SERVER_WAIT_MS);
        // The capture ends before any check, so that a failure's message is not captured too.
        console.finish();
        QVERIFY2(reached, read_file(console_path).right(2000).constData());
    }
    // Read again after the capture has ended, so the scan covers everything printed and not just
    // the expected line.
    const QByteArray console = read_file(console_path);
    const QString control = first_control(console);
    QVERIFY2(control.isEmpty(), qPrintable("a control character reached the console: " + control));
    // The log file keeps the text without them too.
    const QString logged = first_control(read_file(m_env.log_file()));
    QVERIFY2(logged.isEmpty(), qPrintable("a control character reached log.txt: " + logged));
    window.reset();
}

// This main creates a QApplication, which the trainer window needs as a widget.
QTEST_MAIN(TestConsoleLines)
#include "tst_console_lines.moc"
