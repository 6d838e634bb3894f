#include "shell/shell_test_env.h"
#include "support/recording_controller.h"
#include "trainer/model/file_calls.h"
#include "trainer_window_support.h"

#include "trainer/model/grading.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/session_files.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "widgets/custom_button_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int SERVER_WAIT_MS = TRAINER_SERVER_WAIT_MS;
// The longest the interface thread may be held up in one event: a few frames, a tenth of one sync.
constexpr qint64 HELD_BOUND_MS = 50;

// Where the interface thread's time went: on the clock, on its CPU, and waiting for a CPU.
struct ThreadTimes {
    qint64 wall_ns = 0;
    qint64 cpu_ns = 0;
    qint64 queued_ns = 0;
};

qint64 ns_of(clockid_t clock)
{
    timespec at {};
    ::clock_gettime(clock, &at);
    return qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
}

// Times every event the interface thread hands to its receiver (an event handled inside another counts
// in the outer one), while asked to. A handler is held up by what it waits for (a disk, a lock): its
// time on the clock less its time on a CPU and in the queue for one, which a loaded machine and the
// sanitizers lengthen.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv)
        : QApplication(argc, argv)
        , m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
    }
    ~TimedApplication() override
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_timing || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const int type = event->type();
        const char* what = receiver->metaObject()->className();
        const ThreadTimes before = times();
        const bool handled = QApplication::notify(receiver, event);
        const ThreadTimes after = times();
        --m_depth;
        const qint64 wall = (after.wall_ns - before.wall_ns) / 1000000;
        const qint64 held = (after.wall_ns - before.wall_ns - (after.cpu_ns - before.cpu_ns)
                                - (after.queued_ns - before.queued_ns))
            / 1000000;
        if (held > m_held) {
            m_held = held;
            m_held_what = QString("event %1 to %2 (%3 ms on the clock)").arg(type).arg(what).arg(wall);
        }
        m_longest = std::max(m_longest, wall);
        return handled;
    }

    bool can_time() const { return m_schedstat >= 0; }
    void start_timing()
    {
        m_held = 0;
        m_longest = 0;
        m_held_what.clear();
        m_timing = true;
    }
    void stop_timing() { m_timing = false; }
    qint64 longest_held() const { return m_held; }
    const QString& longest_held_what() const { return m_held_what; }
    qint64 longest_on_the_clock() const { return m_longest; }

private:
    ThreadTimes times() const
    {
        ThreadTimes now;
        now.wall_ns = ns_of(CLOCK_MONOTONIC);
        now.cpu_ns = ns_of(CLOCK_THREAD_CPUTIME_ID);
        // Time on a CPU, time waiting for one, turns taken.
        char text[128] = {};
        if (::pread(m_schedstat, text, sizeof text - 1, 0) > 0) {
            long long cpu = 0;
            long long queued = 0;
            if (std::sscanf(text, "%lld %lld", &cpu, &queued) == 2)
                now.queued_ns = queued;
        }
        return now;
    }

    const int m_schedstat;
    bool m_timing = false;
    int m_depth = 0;
    qint64 m_held = 0;
    qint64 m_longest = 0;
    QString m_held_what;
};

TimedApplication* timed_app()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

std::vector<Cards> hero_hands(const HandSummaries& hands)
{
    std::vector<Cards> out;
    for (const auto& [index, summary] : hands)
        out.push_back(summary.hero_hand);
    return out;
}

std::vector<Cards> hero_hands(const SessionHistory& history)
{
    std::vector<Cards> out;
    for (const auto& [index, entry] : history)
        out.push_back(entry.hand_history_entry.hero_hand);
    return out;
}

} // namespace

class TestRecordingOnASlowDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hands_recorded_on_a_slow_disk_data();
    void hands_recorded_on_a_slow_disk();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    TokenController m_controller;
};

void TestRecordingOnASlowDisk::initTestCase()
{
    QVERIFY2(timed_app()->can_time(), "no scheduler figures of the interface thread");
    register_trainer_metatypes();
    const std::string failure = start_window_tests(m_server, m_env, &m_controller);
    QVERIFY2(failure.empty(), failure.c_str());
    m_controller.token = m_server->token_for("demo", 3600, "access");
}

void TestRecordingOnASlowDisk::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

void TestRecordingOnASlowDisk::hands_recorded_on_a_slow_disk_data()
{
    // When a hand is recorded: when it ends (the hero's first action ends it), or at Next Hand pressed
    // while it goes on. How the window goes while hands are still queued: Esc, the window manager's
    // close, or the program's end (the window deleted without a close).
    QTest::addColumn<bool>("at_the_end");
    QTest::addColumn<QString>("close");
    QTest::newRow("recorded at each end, closed by Esc") << true << "Esc";
    QTest::newRow("recorded at Next Hand mid-hand, closed by the window manager")
        << false << "window manager";
    QTest::newRow("recorded at each end, the program ends") << true << "program end";
}

// Every sync of the disk takes half a second. Playing and recording hands, no event of the interface
// thread takes longer than a frame, none of the syncs runs there, every hand is in the file in its
// order, once, and closing the window while writes are queued loses none of them.
void TestRecordingOnASlowDisk::hands_recorded_on_a_slow_disk()
{
    QFETCH(bool, at_the_end);
    QFETCH(QString, close);
    constexpr int HANDS = 4;
    SlowDisk disk(std::chrono::milliseconds(500));
    FileCallsInPlace slow(disk.calls());
    QTemporaryDir folder;
    GTOTrainerWindow::Options options;
    options.seed = 23;
    options.session_folder = folder.path().toStdString();
    auto window = std::make_unique<GTOTrainerWindow>(
        100, 50, 1200, 900, 1, &m_controller, GTOTrainerModes::TRAIN, options);
    window->show();
    TrainerSettings settings = one_spot("Slow");
    if (!at_the_end)
        settings.stop_hand_after = StopMode::HAND_END;
    window->set_settings(settings);
    window->load_initial_hand();
    QVERIFY(wait_for_hero(*window));

    GTOTrainerController* trainer = window->trainer_controller();
    timed_app()->start_timing();
    for (int hand = 0; hand < HANDS; ++hand) {
        if (hand > 0) {
            QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
            QVERIFY(wait_for_hero(*window));
        }
        QVERIFY(click_first_action(*window));
        if (at_the_end) {
            QVERIFY(QTest::qWaitFor(
                [&] { return trainer->hand_phase() == GTOTrainerController::HandPhase::ENDED; },
                SERVER_WAIT_MS));
        } else {
            // The hero's step is in the hand once its answer is there.
            QVERIFY(QTest::qWaitFor(
                [&] { return hero_acted(trainer->model()->current_hand_info()); }, SERVER_WAIT_MS));
            if (hand + 1 == HANDS)
                QTest::mouseClick(window->table_view()->next_hand_icon(), Qt::LeftButton);
        }
    }
    if (!at_the_end)
        QVERIFY(wait_for_hero(*window));
    const HandSummaries recorded = trainer->model()->hands_played();
    QCOMPARE(int(recorded.size()), HANDS);
    // Half a second a sync: the last hand was recorded just now, its write cannot have ended.
    QVERIFY(trainer->recorder().writes().queued() > 0);
    if (close == "Esc")
        QTest::keyClick(window.get(), Qt::Key_Escape);
    else if (close == "window manager")
        window->close();
    QVERIFY(close == "program end" || !window->isVisible());
    timed_app()->stop_timing();
    window.reset();

    qInfo("longest event on the interface thread: %lld ms on the clock, %lld ms held up",
        timed_app()->longest_on_the_clock(), timed_app()->longest_held());
    QVERIFY2(timed_app()->longest_held() <= HELD_BOUND_MS,
        qPrintable(QString("%1 was held up %2 ms")
                       .arg(timed_app()->longest_held_what())
                       .arg(timed_app()->longest_held())));
    QVERIFY(disk.syncs() > 0);
    QCOMPARE(disk.syncs_on(std::this_thread::get_id()), 0);
    const auto loaded = load_sessions_from(folder.path().toStdString());
    QVERIFY(loaded.failures.empty());
    QCOMPARE(int(loaded.sessions.size()), 1);
    const SessionHistory& history = loaded.sessions.begin()->second;
    QCOMPARE(int(history.size()), HANDS);
    QCOMPARE(hero_hands(history), hero_hands(recorded));
}

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestRecordingOnASlowDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recording_on_a_slow_disk.moc"
