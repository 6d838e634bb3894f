#pragma once

#include <functional>
#include <memory>

namespace tv {

// One wait for one job: a fresh local event loop that the job's done callback ends from any thread.
// A done callback that fires before the wait starts makes the wait return at once; a late one from an
// earlier wait can never end a later wait.
class JobWait {
public:
    JobWait();
    // Thread-safe; hand it to the job as its done callback.
    std::function<void()> done_callback() const;
    // Runs the loop on the interface thread until the done callback has fired.
    void wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tv
