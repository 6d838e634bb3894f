/*
 * Gives the solver tests a scripted backend and builders for the JSON a solver answers with. The
 * overrides turn their arguments into one line of text and pass it to record(), which logs the
 * line, wakes waiting threads and holds the caller until the latch is open. A test can thus park a
 * second thread inside a call, look at the controller meanwhile, and then release it.
 */
#pragma once

#include "foundation/hand_tables.h"
#include "sources/solver_backend.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tv::testing {

// A backend that answers every operation with one canned reply and records the calls. With the latch
// closed, a call waits inside the backend until the test opens it.
class FakeBackend : public SolverBackend {
public:
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    // start() has a reply of its own because it answers with a bare true, not an object like the
    // other operations.
    nlohmann::ordered_json start_reply = true;

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void close_latch() { m_latch_open = false; }
    void open_latch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_latch_open = true;
        }
        // Wakes every waiter, since threads in wait_for_call() and calls held in record() sleep on
        // the same condition variable.
        m_changed.notify_all();
    }
    // Waits until a call has entered the backend.
    void wait_for_call(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping, so calls logged earlier, such as the "start" of
        // the setup, count towards the total.
        m_changed.wait(lock, [&] { return m_calls.size() >= count; });
    }

    nlohmann::ordered_json start() override { return record("start", start_reply); }
    nlohmann::ordered_json exit() override { return record("exit"); }
    nlohmann::ordered_json set_threads(int count) override
    {
        return record("set_threads " + std::to_string(count));
    }
    nlohmann::ordered_json load_tree(const std::string& tree) override { return record("load_tree " + tree); }
    nlohmann::ordered_json show_node(const std::string& node) override { return record("show_node " + node); }
    nlohmann::ordered_json show_children(const std::string& node) override
    {
        return record("show_children " + node);
    }
    nlohmann::ordered_json solver_time() override { return record("solver_time"); }
    nlohmann::ordered_json show_effective_stack() override { return record("show_effective_stack"); }
    nlohmann::ordered_json show_range(const std::string& position, const std::string& node) override
    {
        return record("show_range " + position + " " + node);
    }
    nlohmann::ordered_json show_equity(const std::string& position, const std::string& node) override
    {
        return record("show_equity " + position + " " + node);
    }
    nlohmann::ordered_json show_ev(const std::string& position, const std::string& node) override
    {
        return record("show_ev " + position + " " + node);
    }
    nlohmann::ordered_json show_strategy(const std::string& node) override
    {
        return record("show_strategy " + node);
    }

private:
    nlohmann::ordered_json record(const std::string& call, const nlohmann::ordered_json& answer)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Logged before the wait below, so that wait_for_call() sees a call that is still held.
        m_calls.push_back(call);
        m_changed.notify_all();
        // Waiting releases the mutex, so calls() and open_latch() can take it while this call is
        // held.
        m_changed.wait(lock, [&] { return m_latch_open; });
        return answer;
    }
    nlohmann::ordered_json record(const std::string& call) { return record(call, reply); }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    // Open at first, so that the "start" made when the solver is installed returns at once.
    bool m_latch_open = true;
};

// A combination table over all 1,326 combinations, every one `value` except those given.
inline nlohmann::ordered_json combination_table(
    double value, const std::vector<std::pair<std::string, double>>& others = {})
{
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const auto combination : pio_hand_order) {
        double v = value;
        // Keys are matched by combination index, not by text; the last matching entry wins.
        for (const auto& [key, other] : others)
            if (combination_index(key) == combination_index(combination))
                v = other;
        table[std::string(combination)] = v;
    }
    return table;
}

// In `sizes` the amount OOP has put in comes first and that of IP second.
inline nlohmann::ordered_json node_json(
    const std::string& id, const std::string& type, const std::vector<std::string>& sizes, int children = 0)
{
    return { { "nodeID", id }, { "nodeType", type }, { "board", { "Ah", "Kd", "5c" } },
        { "betpotsizes", sizes }, { "numChild", children }, { "flags", "" } };
}

} // namespace tv::testing
