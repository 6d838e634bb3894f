/*
 * Checks the way an error message takes from the thread that reports it to the controller that
 * shows it. The show functions hand each call over through Qt's event queue, so a test sends its
 * messages, flushes the posted events and only then reads what the RecordingController has
 * recorded. The reporter is one per process and stays with the first real controller it is given.
 * For that reason the tests share one controller, before_init_only_a_line has to run first, and
 * the later tests clear the recorded messages before sending their own.
 */
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "support/console_capture.h"
#include "support/recording_controller.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace tv;
using json = nlohmann::ordered_json;

namespace {

using test::ConsoleCapture;
using test::press;
using test::RecordingController;
using test::ShownMessage;

// A missing title and an empty one both compare equal to QString(), so tests that care about the
// difference check is_button() as well.
QString text(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// Call it on the interface thread: Qt delivers posted events only for objects living in the
// calling thread.
void flush_handed_over_calls()
{
    // One pass of posted events delivers every call handed over so far.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the slots in the order they are declared, so before_init_only_a_line must stay at
// the top; after any other test that sets up the reporter its first half could not pass.
class TestErrorHandler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void before_init_only_a_line();
    void button_descriptions_data();
    void button_descriptions();
    void calls_arrive_in_order_data();
    void calls_arrive_in_order();
    void reconnect_message_data();
    void reconnect_message();
    void reconnect_queues_one_job();
    void standard_message_text();

private:
    QTemporaryDir m_dir;
    // Has to outlive the test that registers it, because the reporter goes on delivering to it in
    // all later tests.
    RecordingController m_controller;
};

// Three calls go out with no controller: one before any init, the reconnect message, and one after
// an init with nullptr. Each must leave the same line, which also shows that a null controller
// does not count as an init.
void TestErrorHandler::before_init_only_a_line()
{
    QVERIFY(m_dir.isValid());
    const std::string log_path = m_dir.filePath("log.txt").toStdString();
    init_path(log_path);
    ConsoleCapture console(m_dir.filePath("console.txt"));
    show_error_message("Title", "Message", ActionDict::button("OK"));
    show_reconnect_message();
    init_error_handler(nullptr);
    show_error_message("Still nothing", "Message");
    const QStringList lines = console.finish();
    init_path("");

    const QString line = "[ErrorHandler] Error Handler is uninitialized. ";
    QCOMPARE(lines, (QStringList { line, line, line }));
    const QStringList logged = ConsoleCapture::read_lines(log_path);
    // Log lines carry something in front of the message, so only the end is compared, with the
    // space that parts the two.
    QCOMPARE(logged.size(), 3);
    QVERIFY(logged.at(0).endsWith(" " + line));

    // From the first controller on the reporter exists, and a later init keeps it.
    init_error_handler(&m_controller);
    RecordingController other;
    init_error_handler(&other);
    show_error_message("After init", "Message");
    flush_handed_over_calls();
    // Exactly one message: the three calls made before the init were dropped, not kept back for
    // the first controller.
    QCOMPARE(m_controller.messages.size(), std::size_t(1));
    QVERIFY(other.messages.empty());
}

// "kind" picks the ActionDict that the switch in button_descriptions builds. The rows fix what
// counts as a button: a title together with an action entry, where the entry may hold no
// operation. Kind 2 sets the title "Restart" but no entry, and the controller must then receive no
// title at all.
void TestErrorHandler::button_descriptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("is_button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("runs_something");
    QTest::newRow("omitted") << 0 << false << QString() << false;
    QTest::newRow("title and action") << 1 << true << "Restart" << true;
    QTest::newRow("title without action entry") << 2 << false << QString() << false;
    QTest::newRow("action entry holding no operation") << 3 << true << "OK" << false;
    QTest::newRow("action without title") << 4 << false << QString() << false;
}

void TestErrorHandler::button_descriptions()
{
    QFETCH(int, kind);
    QFETCH(bool, is_button);
    QFETCH(QString, title);
    QFETCH(bool, runs_something);

    bool ran = false;
    ActionDict button;
    switch (kind) {
    case 1: button = ActionDict::button("Restart", [&ran] { ran = true; }); break;
    case 2: button.title = "Restart"; break;
    case 3: button = ActionDict::button("OK"); break;
    case 4:
        button.action = [&ran] { ran = true; };
        button.has_action_entry = true;
        break;
    default: break;
    }
    m_controller.messages.clear();
    // The same description goes into both places, so the loop below covers the first and the
    // second button alike.
    show_error_message("Title", "Message", button, button);
    flush_handed_over_calls();
    QCOMPARE(m_controller.messages.size(), std::size_t(1));
    const ShownMessage shown = m_controller.messages.back();
    for (const ActionDict& shown_button : { shown.first, shown.second }) {
        QCOMPARE(shown_button.is_button(), is_button);
        QCOMPARE(text(shown_button.title), title);
        // The counter runs on over all rows and both buttons, so it is read just before the press
        // and compared with one more. Even a button without an operation has to hide the message.
        const int hides = m_controller.hides;
        if (shown_button.is_button()) {
            press(m_controller, shown_button);
            QCOMPARE(m_controller.hides, hides + 1);
        }
    }
    QCOMPARE(ran, runs_something);
}

void TestErrorHandler::calls_arrive_in_order_data()
{
    QTest::addColumn<QString>("threads"); // one letter per message: i interface thread, j a job thread
    QTest::newRow("two from the interface thread") << "ii";
    QTest::newRow("job thread, then interface thread") << "ji";
    QTest::newRow("interface thread, then job thread") << "ij";
    QTest::newRow("mixed run") << "ijjiijij";
}

// Calls from the interface thread must go through the same queue as those from a job thread. In
// the row "ji" a direct call would let message 1 overtake message 0, which is still waiting to be
// delivered.
void TestErrorHandler::calls_arrive_in_order()
{
    QFETCH(QString, threads);
    m_controller.messages.clear();
    QStringList sent;
    for (int i = 0; i < threads.size(); ++i) {
        const std::string title = "Message " + std::to_string(i);
        const ActionDict first = ActionDict::button("First " + std::to_string(i));
        // Every row ends on an odd message: the second button of the one before must not stay.
        const ActionDict second
            = i % 2 == 0 ? ActionDict::button("Second " + std::to_string(i)) : ActionDict {};
        // Joining at once gives the messages a definite sending order across threads and keeps the
        // captured references valid.
        if (threads.at(i) == 'j')
            std::thread([&] { show_error_message(title, "text", first, second); }).join();
        else
            show_error_message(title, "text", first, second);
        sent << QString::fromStdString(title);
    }
    flush_handed_over_calls();

    QStringList arrived;
    for (const ShownMessage& shown : m_controller.messages)
        arrived << QString::fromStdString(shown.title);
    QCOMPARE(arrived, sent);
    // The newest replaces what was on screen, with its own buttons only.
    const ShownMessage& on_screen = m_controller.messages.back();
    // The last index is size - 1: the row "ii" ends on message 1, so "First 1" is expected, and
    // being odd it has no second button.
    QCOMPARE(text(on_screen.first.title), QString("First %1").arg(threads.size() - 1));
    QVERIFY(!on_screen.second.is_button());
}

void TestErrorHandler::reconnect_message_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reconnect");
    QTest::newRow("en") << "en"
                        << "An error occurred with the following response:\nUNREACHABLE"
                        << "Reconnect";
    QTest::newRow("de") << "de"
                        << "Ein Fehler mit der folgenden Beschreibung ist aufgetreten:\nUNREACHABLE"
                        << "Verbinden";
}

// Only the message text and the second button follow the language; the title "SERVER ERROR" and
// "OK" are the same in both rows.
void TestErrorHandler::reconnect_message()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(QString, reconnect);

    Localizable::set_language(language.toStdString());
    m_controller.messages.clear();
    std::thread([] { show_reconnect_message(); }).join();
    flush_handed_over_calls();
    // Set back before the comparisons, since a failing QCOMPARE leaves the function at once and
    // the next tests would run in the wrong language.
    Localizable::set_language("en");

    QCOMPARE(m_controller.messages.size(), std::size_t(1));
    const ShownMessage& shown = m_controller.messages.front();
    QCOMPARE(QString::fromStdString(shown.title), QString("SERVER ERROR"));
    QCOMPARE(QString::fromStdString(shown.message), message);
    QCOMPARE(text(shown.first.title), QString("OK"));
    QVERIFY(shown.first.is_button() && !shown.first.action);
    QCOMPARE(text(shown.second.title), reconnect);
    QVERIFY(shown.second.is_button() && shown.second.action);
}

// Follows the reconnect button to its effect: the press hides the message and puts a job on the
// worker queue, and that job raises the controller's reconnect counter.
void TestErrorHandler::reconnect_queues_one_job()
{
    m_controller.messages.clear();
    m_controller.reconnects = 0;
    std::unique_ptr<SolverWorker> queue(create_solver_worker(&m_controller));
    QVERIFY(queue);
    queue->start_worker();

    show_reconnect_message();
    flush_handed_over_calls();
    QCOMPARE(m_controller.messages.size(), std::size_t(1));
    const int hides = m_controller.hides;
    press(m_controller, m_controller.messages.front().second);
    QCOMPARE(m_controller.hides, hides + 1);

    // A job queued after it marks the point where the queue has run everything before it.
    std::atomic<bool> done { false };
    queue->add_work([]() -> JobReply { return std::nullopt; }, "marker", [&done] { done = true; });
    // The 20 seconds are only an upper limit; the macro keeps processing events and goes on as
    // soon as the marker has reported.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
    QCOMPARE(m_controller.reconnects.load(), 1);

    // Once the queue is gone, the button has nothing to queue on and does nothing.
    queue.reset();
    press(m_controller, m_controller.messages.front().second);
    QCOMPARE(m_controller.reconnects.load(), 1);
}

// The name of the failed request is appended straight to the response as "(f:name)", with no space
// between them.
void TestErrorHandler::standard_message_text()
{
    QCOMPARE(QString::fromStdString(standard_error_message("UNREACHABLE", "request_activation_code")),
        QString("An error occurred with the following response:\nUNREACHABLE(f:request_activation_code)"));
}

// Creates a QCoreApplication, which event delivery needs, without asking for a display.
QTEST_GUILESS_MAIN(TestErrorHandler)
#include "tst_error_handler.moc"
