#include "shell/job_wait.h"

#include "foundation/logger.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tv {

struct JobWait::State {
    // Both touched on the interface thread only.
    QEventLoop* loop = nullptr;
    bool done = false;
};

JobWait::JobWait()
    : m_state(std::make_shared<State>())
{
}

std::function<void()> JobWait::done_callback() const
{
    std::shared_ptr<State> state = m_state;
    return [state] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                state->done = true;
                if (state->loop)
                    state->loop->quit();
            },
            Qt::QueuedConnection);
    };
}

void JobWait::wait()
{
    oprint("Is waiting for Loop exit...");
    // A wait that starts inside the delivery of a posted call would not see the calls posted before
    // it: the GLib event dispatcher looks at the queue again only once something new is posted. The
    // job this waits for may need one of them (the keyring's job, posted by the job thread), so they
    // are delivered first.
    QCoreApplication::sendPostedEvents();
    if (m_state->done)
        return;
    QEventLoop loop;
    m_state->loop = &loop;
    loop.exec();
    m_state->loop = nullptr;
}

} // namespace tv
