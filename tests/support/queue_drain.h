#pragma once

// Waiting for a job queue in tests: an empty job goes through it and back.
#include "foundation/json.h"
#include "sources/solver_worker.h"
#include "support/event_wait.h"

#include <QCoreApplication>

#include <memory>

namespace tv::test {

// Waits until every job queued so far has run and its signals have arrived; false when the queue did
// not answer within `wait_ms`.
inline bool drain(SolverWorker* queue, int wait_ms = 60000)
{
    // A job pushed out of a full queue ends on the queue's thread: the end is posted to this one, whose
    // wait it wakes.
    auto done = std::make_shared<bool>(false);
    queue->add_work([]() -> JobReply { return nlohmann::ordered_json::object(); }, "drain",
        [done]() {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done] { *done = true; }, Qt::QueuedConnection);
        });
    if (!run_events_until_event([&] { return *done; }, wait_ms))
        return false;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return true;
}

} // namespace tv::test
