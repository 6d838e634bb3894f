#pragma once

// Waiting in tests for what other threads or the event loop do.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tv::test {

// Runs the event loop until `done()` holds or `wait_ms` have passed; `done()` is asked again at least
// every 2 ms. Between events the thread sleeps in the loop: a loop of processEvents calls returns at
// once when nothing is queued and spins a core, which the threads it waits for need on a machine of
// two cores.
template <typename Done> bool run_events_until(Done done, int wait_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < wait_ms) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs the event loop until `done()` holds or `wait_ms` have passed, for a `done()` that only events
// of this thread change: `done()` is asked after each event and the thread sleeps in between, so the
// wait adds no wake-ups of its own (what a measured run needs).
template <typename Done> bool run_events_until_event(Done done, int wait_ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(wait_ms);
    while (!done() && clock.elapsed() < wait_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace tv::test
