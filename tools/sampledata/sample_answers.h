#pragma once

#include "sampledata/sample_tree.h"

#include "sources/solver_response.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The sample tree's answers in the two forms the program reads: the answer layout (SolverResponse)
// that the server sends under "response", and the console's text lines that the local bridge parses.
namespace tv::sample {

NodeInfo to_node_info(const SampleNode& node);
CombinationValues to_combination_values(const ComboRow& row); // NaN becomes 0.0

// "Status" "0" when the tree name names a sample tree, "2" when not.
SolverResponse load_tree_response(std::string_view tree_name);
SolverResponse show_node_response(const SampleTree& tree, std::string_view node_id);
SolverResponse show_children_response(const SampleTree& tree, std::string_view node_id);
SolverResponse show_effective_stack_response(const SampleTree& tree);
SolverResponse show_range_response(const SampleTree& tree, Position position, std::string_view node_id);
SolverResponse show_equity_response(const SampleTree& tree, Position position, std::string_view node_id);
SolverResponse show_ev_response(const SampleTree& tree, Position position, std::string_view node_id);
// At a decision node "Range" (acting player), "Strategy" (action key to combination to frequency),
// "Node", "Children" and "EffStack"; with server_extras also "Position" and "Ev" (child node id to the
// acting player's EV per combination, chips). At a dealt-card or end node "Status" "1" and "Node".
SolverResponse show_strategy_response(const SampleTree& tree, std::string_view node_id, bool server_extras);
// "Error" with one console-style line ("ERROR: ...").
SolverResponse error_response(const std::string& message);

// The stand-in console: one command line in, the answer's lines out (without line ends), in the
// console protocol's forms and end lines. Keeps the loaded tree between commands.
class SampleConsole {
public:
    std::vector<std::string> answer(std::string_view command_line);
    // "exit" was answered (with no line: the console ends its output).
    bool exit_requested() const { return m_exit; }
    const SampleTree* tree() const { return m_tree.get(); }

private:
    std::unique_ptr<SampleTree> m_tree;
    bool m_exit = false;
};

// A number as the console writes it: up to 9 significant digits, "nan" for NaN, C locale.
std::string console_number(double value);

} // namespace tv::sample
