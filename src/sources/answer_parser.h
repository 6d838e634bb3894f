#pragma once

#include "sources/solver_response.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tv {

// Suit to suit ('c', 'd', 'h', 's'); a suit the map lacks stays itself, so an empty map changes nothing.
using SuitMap = std::map<char, char>;

// Strategy rows of a "show_strategy" answer, in the answer's order.
using StrategyRows = std::vector<CombinationValues>;

// One parsed console answer. bool: "is_ready", "load_tree", "set_threads", "exit" (true) and
// "is_tree_present"; double: "solver_time"; Decimal: "show_effective_stack" in big blinds;
// NodeInfo: "show_node"; ChildrenMap: "show_children"; CombinationValues: "show_range";
// EquityTable: "calc_eq_node"; EvTable: "calc_ev"; StrategyRows: "show_strategy";
// ResponseErrorItem: the answer that failed.
using ParsedAnswer = std::variant<bool, double, Decimal, NodeInfo, ChildrenMap, CombinationValues,
    EquityTable, EvTable, StrategyRows, ResponseErrorItem>;

struct ParsedAnswers {
    bool valid = true;
    // The values of the valid answers; when one failed, its error item ends the list.
    std::vector<ParsedAnswer> answers;
};

// Parses one answer (its lines with their line ends) of the command with this key; cards of the
// answer are mapped back with the inverse suit map (solver suit to real suit). Never throws.
ParsedAnswer parse_answer(
    std::string_view command_key, const std::vector<std::string>& lines, const SuitMap& inverse_suit_map);

// Parses the answers of one command sequence in order and stops at the first invalid one.
ParsedAnswers parse_command_response(const std::vector<std::string>& command_keys,
    const std::vector<std::vector<std::string>>& answers, const SuitMap& inverse_suit_map);

} // namespace tv
