#include "shell/job_wait.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

using namespace tv;

namespace {

// Far above what a loaded machine needs, far below the waits the program puts around its jobs.
constexpr int STUCK_MS = 5000;

} // namespace

// A wait on the interface thread ends once its job's done callback has fired, whichever thread fires
// it and whenever: also when the wait starts inside a posted call and the call that ends it was
// posted before (the login's wait for the solver start while the keyring's job waits in the queue).
class TestJobWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wait_ends_with_its_job_data();
    void wait_ends_with_its_job();
};

void TestJobWait::wait_ends_with_its_job_data()
{
    QTest::addColumn<QString>("done_from");
    QTest::newRow("a call posted before the wait, which begins inside another posted call")
        << QStringLiteral("posted before");
    QTest::newRow("before the wait begins") << QStringLiteral("at once");
    QTest::newRow("another thread, while the wait runs") << QStringLiteral("thread");
}

void TestJobWait::wait_ends_with_its_job()
{
    QFETCH(QString, done_from);
    bool ended = false;
    qint64 waited_ms = -1;
    std::thread other;
    // A guard: a wait that never ended would otherwise hold the test until its time-out.
    std::function<void()> done;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&done] {
        if (done)
            done();
    });

    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            JobWait wait;
            done = wait.done_callback();
            guard.start(STUCK_MS);
            if (done_from == QLatin1String("at once"))
                done();
            else if (done_from == QLatin1String("thread"))
                other = std::thread([callback = done] { callback(); });
            QElapsedTimer clock;
            clock.start();
            wait.wait();
            waited_ms = clock.elapsed();
            ended = true;
        },
        Qt::QueuedConnection);
    if (done_from == QLatin1String("posted before")) {
        // Posted now, so that it sits in the queue behind the call above before either is delivered.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&done] {
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    }

    QTRY_VERIFY_WITH_TIMEOUT(ended, 2 * STUCK_MS);
    if (other.joinable())
        other.join();
    QVERIFY2(waited_ms < STUCK_MS / 2,
        qPrintable(QStringLiteral("the wait ended only after %1 ms").arg(waited_ms)));
}

QTEST_GUILESS_MAIN(TestJobWait)
#include "tst_job_wait.moc"
