#pragma once

#include "sources/answer_parser.h"
#include "sources/solver_commands.h"
#include "sources/solver_thread.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// Sends command sequences to one console child and parses the answers; keeps the suit map of the loaded
// tree (real suit to the solver's suit) and its inverse.
class SolverLogic {
public:
    // Without limits the time-out comes from the settings.
    explicit SolverLogic(
        std::string name = "Solver_None", std::optional<SolverWaitLimits> limits = std::nullopt);
    ~SolverLogic();

    void init_solver();
    bool start_solver();
    void stop_solver();
    bool is_solver_thread_running() const;

    ParsedAnswers send_command_sequence_to_solver(const std::vector<SolverCommand>& commands);

    // False (and both maps emptied) unless the map is a permutation of c, d, h, s.
    bool set_suit_map(const SuitMap& map);
    SuitMap suit_map() const;
    SuitMap inverse_suit_map() const;

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::optional<SolverWaitLimits> m_limits;
    std::unique_ptr<SolverThread> m_thread;
    mutable std::mutex m_suit_mutex;
    SuitMap m_suit_map;
    SuitMap m_inverse_suit_map;
};

} // namespace tv
