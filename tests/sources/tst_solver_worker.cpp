#include "foundation/logger.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "support/console_capture.h"
#include "support/recording_controller.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace tv;
using json = nlohmann::ordered_json;

namespace {

using test::ConsoleCapture;
using test::press;
using test::RecordingController;
using test::ShownMessage;

// Holds a job until the test lets it go.
class Gate {
public:
    void wait_open()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cv.wait(lock, [this] { return m_open; });
    }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
};

class Events {
public:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
    }
    QStringList all()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    QStringList m_events;
};

// The lines of a job's run that tell its story: tries, the unreachable log, and the callbacks in order.
QStringList story_of(const QStringList& console)
{
    QStringList story;
    for (const QString& line : console) {
        if (line.contains("[SOLVER-WORKER] Server is not reachable."))
            story << "unreachable";
        else if (line.startsWith("[SOLVER-WORKER] --> Finished job after "))
            story << line.mid(QString("[SOLVER-WORKER] --> Finished job after ").size());
        else if (line.startsWith("[TEST] "))
            story << line.mid(7);
    }
    return story;
}

const char* const kNotConnected = "{\"error\": \"Connection couldn't be established\"}";

} // namespace

class TestSolverWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void job_outcomes_data();
    void job_outcomes();
    void full_queue_drops_oldest_waiting();
    void destroyed_with_jobs_waiting_data();
    void destroyed_with_jobs_waiting();
    void destroyed_while_a_job_runs_data();
    void destroyed_while_a_job_runs();
    void job_line_hides_secrets_data();
    void job_line_hides_secrets();
    void busy_overlay_follows_the_work();
    void reconnect_reopens_failing_queue();
    void closed_queue_runs_only_its_last_job_data();
    void closed_queue_runs_only_its_last_job();
    void application_queue_lifecycle();

private:
    QString capture_path() { return m_dir.filePath(QString("console-%1.txt").arg(++m_captures)); }
    std::unique_ptr<SolverWorker> make_queue(RecordingController& owner)
    {
        SolverWorker::Owner hooks = SolverWorker::owner_for(&owner);
        hooks.reconnect = [this] { ++m_own_reconnects; };
        auto queue = std::make_unique<SolverWorker>(hooks, true);
        queue->set_retry_pause(std::chrono::milliseconds(1));
        return queue;
    }

    QTemporaryDir m_dir;
    int m_captures = 0;
    RecordingController m_reporter_controller;
    std::atomic<int> m_own_reconnects { 0 };
};

void TestSolverWorker::initTestCase()
{
    QVERIFY(m_dir.isValid());
    init_error_handler(&m_reporter_controller);
}

void TestSolverWorker::job_outcomes_data()
{
    QTest::addColumn<QStringList>("replies"); // one per try; empty text: the target returns nothing
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("reconnect_message");

    const QString ok = R"({"success": true})";
    QTest::newRow("ok") << QStringList { ok } << QStringList { "1 try/tries.", "response", "done" } << false;
    QTest::newRow("error reply runs once")
        << QStringList { R"({"error": "Invalid credentials"})" }
        << QStringList { "1 try/tries.", "error Invalid credentials", "response", "done" } << false;
    QTest::newRow("not connected, then ok")
        << QStringList { kNotConnected, ok } << QStringList { "2 try/tries.", "response", "done" } << false;
    QTest::newRow("not connected twice")
        << QStringList { kNotConnected, kNotConnected }
        << QStringList { "unreachable", "2 try/tries.", "error Connection couldn't be established",
               "response", "done" }
        << true;
    QTest::newRow("not connected, then another error")
        << QStringList { kNotConnected, R"({"error": "Token expired"})" }
        << QStringList { "2 try/tries.", "error Token expired", "response", "done" } << false;
    QTest::newRow("other text about the connection runs once")
        << QStringList { "{\"error\": \"Connection couldn't be established (timeout)\"}" }
        << QStringList { "1 try/tries.", "error Connection couldn't be established (timeout)", "response",
               "done" }
        << false;
    QTest::newRow("nothing returned")
        << QStringList { "" } << QStringList { "1 try/tries.", "done" } << false;
}

void TestSolverWorker::job_outcomes()
{
    QFETCH(QStringList, replies);
    QFETCH(QStringList, expected);
    QFETCH(bool, reconnect_message);

    m_reporter_controller.messages.clear();
    RecordingController owner;
    auto queue = make_queue(owner);
    std::atomic<bool> done { false };
    auto tries = std::make_shared<std::atomic<int>>(0);
    {
        ConsoleCapture console(capture_path());
        queue->add_work(
            [replies, tries]() -> JobReply {
                const QString reply = replies.value(tries->fetch_add(1), replies.last());
                if (reply.isEmpty())
                    return std::nullopt;
                return json::parse(reply.toStdString());
            },
            "outcome job",
            [&done] {
                cprint("[TEST] done");
                done = true;
            },
            [](const json&) { cprint("[TEST] response"); },
            [](const json& reply) { cprint("[TEST] error", reply.at("error").get<std::string>()); });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        queue.reset();
        QCOMPARE(story_of(console.finish()), expected);
    }

    // The message was handed over before the callbacks ran, so it is waiting in the event queue now.
    QCoreApplication::processEvents();
    QCOMPARE(m_reporter_controller.messages.size(), std::size_t(reconnect_message ? 1 : 0));
    if (reconnect_message) {
        const ShownMessage& shown = m_reporter_controller.messages.front();
        QCOMPARE(QString::fromStdString(shown.title), QString("SERVER ERROR"));
        QCOMPARE(QString::fromStdString(*shown.second.title), QString("Reconnect"));
    }
}

void TestSolverWorker::full_queue_drops_oldest_waiting()
{
    RecordingController owner;
    auto queue = make_queue(owner);
    Gate gate;
    Events events;
    std::atomic<int> finished { 0 };

    queue->add_work(
        [&gate]() -> JobReply {
            gate.wait_open();
            return std::nullopt;
        },
        "blocker");
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), 20000);

    for (int i = 1; i <= 6; ++i) {
        queue->add_work(
            [&events, i]() -> JobReply {
                events.add(QString("ran %1").arg(i));
                return json { { "success", true } };
            },
            QString("job %1").arg(i).toStdString(),
            [&events, &finished, i] {
                events.add(QString("done %1").arg(i));
                ++finished;
            },
            [&events, i](const json&) { events.add(QString("response %1").arg(i)); });
    }
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 6, 20000);

    const QStringList all = events.all();
    QStringList ran = all.filter("ran ");
    QCOMPARE(ran, (QStringList { "ran 2", "ran 3", "ran 4", "ran 5", "ran 6" }));
    QVERIFY(all.contains("done 1"));
    QVERIFY(!all.contains("response 1"));
    QCOMPARE(all.filter("done ").size(), 6);
}

void TestSolverWorker::destroyed_with_jobs_waiting_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("never started") << false;
    QTest::newRow("running job in its retry pause") << true;
}

void TestSolverWorker::destroyed_with_jobs_waiting()
{
    QFETCH(bool, started);

    RecordingController owner;
    auto queue = std::make_unique<SolverWorker>(SolverWorker::owner_for(&owner), false);
    // Far longer than the test may take: the queue must not sit it out when it is destroyed.
    queue->set_retry_pause(std::chrono::hours(1));
    std::atomic<int> first_tries { 0 };
    std::atomic<int> waiting_ran { 0 };

    queue->add_work(
        [&first_tries]() -> JobReply {
            ++first_tries;
            return json::parse(kNotConnected);
        },
        "unreachable job");
    for (int i = 0; i < 3; ++i)
        queue->add_work(
            [&waiting_ran]() -> JobReply {
                ++waiting_ran;
                return std::nullopt;
            },
            "waiting job");

    if (started) {
        queue->start_worker();
        QTRY_COMPARE_WITH_TIMEOUT(first_tries.load(), 1, 20000);
    }
    queue.reset();

    QCOMPARE(first_tries.load(), started ? 1 : 0);
    QCOMPARE(waiting_ran.load(), 0);
}

void TestSolverWorker::destroyed_while_a_job_runs_data()
{
    QTest::addColumn<bool>("abort_ends_job");
    QTest::newRow("abort ends the job: joined, callbacks delivered") << true;
    QTest::newRow("job ignores the abort: left behind, waiters woken") << false;
}

// A window closed during a long request must not freeze, and no waiter may be left waiting.
void TestSolverWorker::destroyed_while_a_job_runs()
{
    QFETCH(bool, abort_ends_job);

    struct State {
        Gate gate;
        Events events;
        std::atomic<int> done { 0 };
        std::atomic<bool> left_target { false };
        std::atomic<bool> gate_timed_out { false };
    };
    auto state = std::make_shared<State>();

    RecordingController owner;
    SolverWorker::Owner hooks = SolverWorker::owner_for(&owner);
    if (abort_ends_job)
        hooks.abort = [state] { state->gate.open(); };
    auto queue = std::make_unique<SolverWorker>(hooks, true);
    queue->set_stop_wait(std::chrono::milliseconds(200));

    queue->add_work(
        [state]() -> JobReply {
            // Long enough that a queue waiting for it is caught; short enough to end the run.
            std::thread opener([state] {
                for (int i = 0; i < 300 && !state->left_target; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!state->left_target) {
                    state->gate_timed_out = true;
                    state->gate.open();
                }
            });
            state->gate.wait_open();
            state->left_target = true;
            opener.join();
            return json { { "success", true } };
        },
        "long request",
        [state] {
            state->events.add("done running");
            ++state->done;
        },
        [state](const json&) { state->events.add("response running"); });
    QTRY_VERIFY_WITH_TIMEOUT(state->gate.entered(), 20000);
    // Six more while it runs: the first of them is pushed out of the full queue.
    for (int i = 1; i <= 6; ++i)
        queue->add_work(
            []() -> JobReply {
                return json { { "success", true } };
            },
            QString("waiting %1").arg(i).toStdString(), [state] { ++state->done; },
            [state, i](const json&) { state->events.add(QString("response %1").arg(i)); });

    queue.reset();
    QVERIFY2(!state->gate_timed_out, "destruction waited for the whole request");
    QCOMPARE(state->done.load(), 7);
    if (abort_ends_job) {
        QVERIFY(state->left_target);
        QCOMPARE(state->events.all(), (QStringList { "response running", "done running" }));
    } else {
        QVERIFY(!state->left_target);
        QCOMPARE(state->events.all(), QStringList { "done running" });
        state->gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(state->left_target.load(), 20000);
        QTest::qWait(100);
        // The job left behind gets no second done and no reply callback.
        QCOMPARE(state->done.load(), 7);
        QCOMPARE(state->events.all(), QStringList { "done running" });
    }
}

void TestSolverWorker::job_line_hides_secrets_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("job_line");

    const QString access = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJhbGljZSJ9.c2lnbmF0dXJl";
    const QString refresh = "eyJhbGciOiJSUzI1NiJ9.eyJyZWZyZXNoIjp0cnVlfQ.c2lnbg";
    const QString login = "login_user (username: alice, keep: True)";
    QTest::newRow("password login")
        << login << "Pa55word!x"
        << QString(R"({"success": true, "token": {"access-token": "%1", "refresh-token": "%2"}})")
               .arg(access, refresh)
        << login;
    QTest::newRow("failed password login") << login << "Pa55word!x"
                                           << R"({"error": "Wrong username or password"})" << login;
    QTest::newRow("token login") << "login_user_with_token" << access
                                 << R"({"success": true, "username": "alice"})"
                                 << "login_user_with_token";
    QTest::newRow("error text echoing the token")
        << "login_user_with_token" << access << QString(R"({"error": "Token %1 is invalid"})").arg(access)
        << "login_user_with_token";
    QTest::newRow("careless description") << "login_user alice password=Pa55word!x"
                                          << "Pa55word!x"
                                          << R"({"success": true})"
                                          << "login_user alice password=<redacted>";
}

void TestSolverWorker::job_line_hides_secrets()
{
    QFETCH(QString, description);
    QFETCH(QString, secret);
    QFETCH(QString, reply);
    QFETCH(QString, job_line);

    RecordingController owner;
    auto queue = make_queue(owner);
    std::atomic<bool> done { false };
    ConsoleCapture console(capture_path());
    const std::string held = secret.toStdString();
    queue->add_work(
        [held, reply]() -> JobReply {
            // The target holds the secret; only the description may reach the line.
            (void)held;
            return json::parse(reply.toStdString());
        },
        description.toStdString(), [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
    queue.reset();
    const QStringList lines = console.finish();

    QVERIFY(lines.contains("[SOLVER-WORKER] --> Executing job (" + job_line + ")"));
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY2(!line.contains("eyJhbGciOiJSUzI1NiJ9"), qPrintable(line));
    }
}

void TestSolverWorker::busy_overlay_follows_the_work()
{
    RecordingController owner;
    auto queue = make_queue(owner);
    Gate gate;
    std::atomic<int> finished { 0 };
    queue->add_work(
        [&gate]() -> JobReply {
            gate.wait_open();
            return std::nullopt;
        },
        "long job", [&finished] { ++finished; });
    queue->add_work([]() -> JobReply { return std::nullopt; }, "short job", [&finished] { ++finished; });

    QTRY_VERIFY_WITH_TIMEOUT(owner.loading, 20000);
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!owner.loading, 20000);
}

void TestSolverWorker::reconnect_reopens_failing_queue()
{
    m_reporter_controller.messages.clear();
    m_own_reconnects = 0;
    const int application_reconnects = m_reporter_controller.reconnects;
    RecordingController owner;
    auto queue = make_queue(owner);
    std::atomic<int> finished { 0 };
    queue->add_work(
        []() -> JobReply { return json::parse(kNotConnected); }, "solver job", [&finished] { ++finished; });
    QTRY_COMPARE_WITH_TIMEOUT(m_reporter_controller.messages.size(), std::size_t(1), 20000);

    press(m_reporter_controller, m_reporter_controller.messages.front().second);
    queue->add_work(
        []() -> JobReply { return std::nullopt; }, "after reconnect", [&finished] { ++finished; });
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 2, 20000);

    QCOMPARE(m_own_reconnects.load(), 1);
    QCOMPARE(m_reporter_controller.reconnects.load(), application_reconnects);
}

void TestSolverWorker::closed_queue_runs_only_its_last_job_data()
{
    QTest::addColumn<QString>("running_reply");
    QTest::addColumn<bool>("reports");
    QTest::newRow("the running job finds no connection") << QString(kNotConnected) << false;
    QTest::newRow("the running job reports a failure") << QString(R"({"error": "Solver busy"})") << true;
}

// Closed while a job runs and two wait: the running job ends once, the last job follows, nothing else
// runs, the waiters all wake after the last job, and nothing is shown or reconnected.
void TestSolverWorker::closed_queue_runs_only_its_last_job()
{
    QFETCH(QString, running_reply);
    QFETCH(bool, reports);
    m_reporter_controller.messages.clear();
    m_own_reconnects = 0;
    Events events;
    Gate gate;
    std::atomic<int> tries { 0 };
    RecordingController owner;
    auto queue = make_queue(owner);
    const auto job = [&events](const QString& name) {
        return Job { [&events, name]() -> JobReply {
                        events.add(name + " ran");
                        return std::nullopt;
                    },
            name.toStdString(), [&events, name] { events.add(name + " done"); }, {}, {} };
    };
    queue->add_work(
        [&] {
            ++tries;
            gate.wait_open();
            if (reports)
                show_error_message("SOLVER ERROR", "met after the close");
            return JobReply(json::parse(running_reply.toStdString()));
        },
        "running", [&events] { events.add("running done"); });
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), 20000);
    queue->add_work(job("waiting 1"));
    queue->add_work(job("waiting 2"));

    QVERIFY(queue->close(job("last")));
    QVERIFY(!queue->close(job("second last")));
    queue->add_work(job("later"));
    queue->queue_reconnect();
    queue->answer_reconnect_message(true);
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(queue->is_idle(), 20000);
    // A message would have been handed over before the callbacks ran.
    QCoreApplication::processEvents();

    QCOMPARE(events.all(),
        (QStringList { "running done", "last ran", "last done", "waiting 1 done", "waiting 2 done",
            "second last done", "later done" }));
    QCOMPARE(tries.load(), 1);
    QVERIFY(m_reporter_controller.messages.empty());
    QCOMPARE(m_own_reconnects.load(), 0);
}

void TestSolverWorker::application_queue_lifecycle()
{
    RecordingController controller;
    ConsoleCapture console(capture_path());

    QCOMPARE(create_solver_worker(nullptr), static_cast<SolverWorker*>(nullptr));
    QCOMPARE(get_solver_worker(), static_cast<SolverWorker*>(nullptr));

    std::unique_ptr<SolverWorker> queue(create_solver_worker(&controller));
    QVERIFY(queue);
    QCOMPARE(get_solver_worker(), queue.get());
    QVERIFY(!queue->is_running());
    QCOMPARE(create_solver_worker(&controller), queue.get());

    // Jobs queued before the start wait for it.
    std::atomic<int> ran { 0 };
    queue->add_work(
        [&ran]() -> JobReply {
            ++ran;
            return std::nullopt;
        },
        "early job");
    queue->start_worker();
    queue->start_worker();
    QVERIFY(queue->is_running());
    QTRY_COMPARE_WITH_TIMEOUT(ran.load(), 1, 20000);

    queue.reset();
    QCOMPARE(get_solver_worker(), static_cast<SolverWorker*>(nullptr));

    const QStringList lines = console.finish();
    QCOMPARE(lines.filter("[SOLVER-WORKER] Invalid Controller provided!").size(), 1);
    QCOMPARE(lines.filter("[SOLVER-WORKER] Worker already exist. Can't create another worker!").size(), 1);
    QCOMPARE(lines.filter("[SOLVER-WORKER] Worker was started!").size(), 1);
}

QTEST_GUILESS_MAIN(TestSolverWorker)
#include "tst_solver_worker.moc"
