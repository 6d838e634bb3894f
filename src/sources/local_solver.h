#pragma once

#include "sources/solver_backend.h"
#include "sources/solver_logic.h"
#include "sources/solver_response.h"

#include <memory>
#include <optional>
#include <string>

namespace tv::local {

// The solver operations on a console child process. Node paths come in real suits; trees are stored once
// per canonical flop, so paths go out in the solver's suits and answers come back in real ones.
class Solver : public SolverBackend {
public:
    explicit Solver(std::string name = "Solver_None", std::optional<SolverWaitLimits> limits = std::nullopt);
    ~Solver() override;

    // true when the command thread runs.
    nlohmann::ordered_json start() override;
    nlohmann::ordered_json exit() override;
    nlohmann::ordered_json set_threads(int thread_count) override;
    // A tree file path; a name ending in a flop loads the canonical flop's file.
    nlohmann::ordered_json load_tree(const std::string& tree_path) override;
    nlohmann::ordered_json show_node(const std::string& node) override;
    nlohmann::ordered_json show_children(const std::string& node) override;
    nlohmann::ordered_json solver_time() override;
    nlohmann::ordered_json show_effective_stack() override;
    nlohmann::ordered_json show_range(const std::string& position, const std::string& node) override;
    nlohmann::ordered_json show_equity(const std::string& position, const std::string& node) override;
    nlohmann::ordered_json show_ev(const std::string& position, const std::string& node) override;
    nlohmann::ordered_json show_strategy(const std::string& node) override;

    // The same answers as typed values.
    SolverResponse exit_response();
    SolverResponse set_threads_response(int thread_count);
    SolverResponse load_tree_response(const std::string& tree_path);
    SolverResponse show_node_response(const std::string& node);
    SolverResponse show_children_response(const std::string& node);
    SolverResponse solver_time_response();
    SolverResponse show_effective_stack_response();
    SolverResponse show_range_response(const std::string& position, const std::string& node);
    SolverResponse show_equity_response(const std::string& position, const std::string& node);
    SolverResponse show_ev_response(const std::string& position, const std::string& node);
    SolverResponse show_strategy_response(const std::string& node);

    bool is_running() const;
    SolverLogic* logic() const { return m_logic.get(); }

private:
    std::optional<ParsedAnswers> send(const std::vector<SolverCommand>& commands, SolverResponse& failure);
    std::string solver_node(const std::string& node) const;

    std::string m_name;
    std::optional<SolverWaitLimits> m_limits;
    std::unique_ptr<SolverLogic> m_logic;
};

} // namespace tv::local
