#pragma once

// Waiting for a job queue in tests: an empty job goes through it and back.
#include "foundation/json.h"
#include "sources/solver_worker.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>

namespace tv::test {

// Waits until every job queued so far has run and its signals have arrived; false when the queue did
// not answer within `wait_ms`.
inline bool drain(SolverWorker* queue, int wait_ms = 60000)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue->add_work(
        []() -> JobReply { return nlohmann::ordered_json::object(); }, "drain", [done]() { *done = true; });
    if (!QTest::qWaitFor([&]() { return done->load(); }, wait_ms))
        return false;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return true;
}

} // namespace tv::test
