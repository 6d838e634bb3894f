#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tv {

// A console command line (without line end) and the key by which its answer is parsed.
using SolverCommand = std::pair<std::string, std::string>;

SolverCommand is_solver_ready();
SolverCommand solver_time();
SolverCommand is_tree_present();
SolverCommand set_threads(int count);
SolverCommand load_tree(const std::string& tree_path);
SolverCommand show_node(const std::string& node);
SolverCommand show_children(const std::string& node);
SolverCommand show_range(const std::string& position, const std::string& node);
SolverCommand show_equity(const std::string& position, const std::string& node);
SolverCommand show_ev(const std::string& position, const std::string& node);
SolverCommand show_strategy(const std::string& node);
SolverCommand show_effective_stack();
SolverCommand exit_console();

// How the answer of one command line ends: the command word that chose the test.
struct BreakConditions {
    std::string command;
};

// The end test of a command line, chosen by its first word; no value (and an error logged) when the first
// word is no console command.
std::optional<BreakConditions> construct_break_conditions_for_cmd(const std::string& line);
// True when the answer line (line end included) completes the answer.
bool is_condition_met(const std::string& line, const BreakConditions& conditions);

// The answer line that reports a failure found by the bridge itself (the console has its own "ERROR:" lines).
std::string bridge_error_line(const std::string& text);

} // namespace tv
