/*
 * Puts the sample tree's results into the two outward forms. The response functions keep no state:
 * each asks the tree, passes a failure on as an error answer and otherwise fills the fields that
 * belong to the question. SampleConsole takes command lines instead and keeps one tree between
 * them, so load_tree has to come before the commands that ask about nodes. Both forms list
 * combinations by the same index, but the answer layout has pots and stacks in big blinds and
 * zeros for missing values, where the console writes whole chips and nan.
 */
#include "sample_answers.h"

#include "foundation/hand_tables.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace tv::sample {

namespace {

std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream in { std::string(line) };
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// One number per combination in index order, single blanks between and none at the end, so a
// reader can split the line and use the position as the combination's index.
std::string row_line(const ComboRow& row)
{
    std::string line;
    line.reserve(row.size() * 12);
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i)
            line += ' ';
        line += console_number(row[i]);
    }
    return line;
}

// Writes six lines per node: id, type, board, chips, child count, flags. The chips are the
// out-of-position total, the in-position total and the pot at the root, in that order. show_node
// and show_children share this block, so a changed line count shifts what a reader finds in both.
void node_lines(const SampleNode& node, std::vector<std::string>& out)
{
    out.push_back(node.node_id);
    out.push_back(node.node_type);
    std::string board;
    for (const auto& card : node.board)
        board += (board.empty() ? "" : " ") + card;
    out.push_back(board);
    out.push_back(std::to_string(node.chips[0]) + " " + std::to_string(node.chips[1]) + " "
        + std::to_string(node.chips[2]));
    out.push_back(std::to_string(node.num_children) + " children");
    out.push_back(node.flags);
}

Decimal chips_to_bb(long chips)
{
    return Decimal(static_cast<long long>(chips)) / CHIP_VALUE_FACTOR;
}

} // namespace

std::string console_number(double value)
{
    if (std::isnan(value))
        return "nan";
    // The longest text at nine significant digits has 16 characters, such as -1.23456789e-308, so
    // 32 are enough. A third is written 0.333333333 and a half 0.5.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

// The answer layout's position of a side of the sample tree.
tv::Position answer_position(Position position)
{
    return position == Position::IP ? tv::Position::IP : tv::Position::OOP;
}

NodeInfo to_node_info(const SampleNode& node)
{
    NodeInfo info;
    info.node_id = node.node_id;
    // The tree writes one of the four node texts only.
    info.node_type = node_type_from_text(node.node_type).value_or(NodeType::END_NODE);
    info.board = node.board;
    info.betpotsizes = { chips_to_bb(node.chips[0]), chips_to_bb(node.chips[1]), chips_to_bb(node.chips[2]) };
    info.num_child = node.num_children;
    info.flags = node.flags;
    return info;
}

CombinationValues to_combination_values(const ComboRow& row)
{
    CombinationValues values;
    values.reserve(NUM_COMBINATIONS);
    // Index i means the same combination in the row and in pio_hand_order, and the loop depends on
    // that. A blocked combination's NaN becomes 0.0 here, so after this step it looks like a true
    // zero.
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
        values.insert_or_assign_at(static_cast<int>(i), pio_hand_order[i], std::isnan(row[i]) ? 0.0 : row[i]);
    return values;
}

SolverResponse error_response(const std::string& message)
{
    SolverResponse response;
    response.error = ResponseErrorItem { ResponseError::INVALID_VALUE, { "ERROR: " + message } };
    return response;
}

SolverResponse load_tree_response(std::string_view tree_name)
{
    SolverResponse response;
    response.status
        = SampleTree::open(tree_name) ? SolverResponseStatus::OK : SolverResponseStatus::TREE_NOT_PRESENT;
    return response;
}

SolverResponse show_node_response(const SampleTree& tree, std::string_view node_id)
{
    const auto node = tree.node(node_id);
    if (!node.ok())
        return error_response(node.error);
    SolverResponse response;
    response.node = to_node_info(*node.value);
    return response;
}

SolverResponse show_children_response(const SampleTree& tree, std::string_view node_id)
{
    const auto children = tree.children(node_id);
    if (!children.ok())
        return error_response(children.error);
    SolverResponse response;
    ChildrenMap map;
    // The number in the key is the child's place in the tree's own order: fold, check or call,
    // then bets at a decision, cards at a split. An end node has no children and gives an empty
    // map, not an error.
    for (std::size_t i = 0; i < children.value->size(); ++i)
        map.insert_or_assign("child " + std::to_string(i), to_node_info((*children.value)[i]));
    response.children = std::move(map);
    return response;
}

SolverResponse show_effective_stack_response(const SampleTree& tree)
{
    SolverResponse response;
    response.eff_stack = chips_to_bb(tree.effective_stack_chips());
    return response;
}

SolverResponse show_range_response(const SampleTree& tree, Position position, std::string_view node_id)
{
    const auto range = tree.range(position, node_id);
    if (!range.ok())
        return error_response(range.error);
    SolverResponse response;
    response.range = to_combination_values(*range.value);
    response.position = answer_position(position);
    return response;
}

SolverResponse show_equity_response(const SampleTree& tree, Position position, std::string_view node_id)
{
    const auto equity = tree.equity(position, node_id);
    const auto range = tree.range(position, node_id);
    if (!equity.ok() || !range.ok())
        return error_response(equity.ok() ? range.error : equity.error);
    SolverResponse response;
    EquityTable table;
    // Works on a copy because the tree's answer is const. An equity of 0.62 goes out as 62, while
    // overall below stays a share between 0 and 1.
    ComboRow percent = equity.value->eqs;
    for (auto& value : percent)
        value = std::isnan(value) ? 0.0 : value * 100.0;
    table.eqs = to_combination_values(percent);
    table.overall = equity.value->overall;
    response.equity = std::move(table);
    response.range = to_combination_values(*range.value);
    response.position = answer_position(position);
    return response;
}

SolverResponse show_ev_response(const SampleTree& tree, Position position, std::string_view node_id)
{
    const auto ev = tree.ev(position, node_id);
    const auto range = tree.range(position, node_id);
    const auto node = tree.node(node_id);
    if (!ev.ok() || !range.ok() || !node.ok())
        return error_response(!ev.ok() ? ev.error : (!range.ok() ? range.error : node.error));
    SolverResponse response;
    EvTable table;
    // These are chips as the tree computes them, not big blinds, unlike the amounts in the node.
    table.evs = to_combination_values(ev.value->evs);
    table.total_ev = ev.value->total;
    response.ev = std::move(table);
    response.range = to_combination_values(*range.value);
    response.node = to_node_info(*node.value);
    response.position = answer_position(position);
    return response;
}

SolverResponse show_strategy_response(const SampleTree& tree, std::string_view node_id, bool server_extras)
{
    const auto strategy = tree.strategy(node_id);
    SolverResponse response;
    if (!strategy.ok()) {
        // Asking for a strategy at a split or end node is a normal answer with its own status; the
        // remaining failures are bad node ids and become errors. The comparison is on the message
        // text, so the tree has to return NOT_A_DECISION unchanged.
        if (strategy.error != NOT_A_DECISION)
            return error_response(strategy.error);
        response.status = SolverResponseStatus::INVALID_NODE_TYPE_FOR_STRATEGY;
        // No check is needed before reading the value: strategy() has already walked this id to
        // its end, or it would have failed with another message.
        response.node = to_node_info(*tree.node(node_id).value);
        return response;
    }
    const auto& s = *strategy.value;
    response.range = to_combination_values(s.range);
    StrategyTable table;
    ChildrenMap children;
    // Rows, labels and children run in parallel, so index i is one action in all three: its label
    // keys the frequencies and child i is the node it leads to.
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        table.insert_or_assign(s.labels[i], to_combination_values(s.rows[i]));
        children.insert_or_assign("child " + std::to_string(i), to_node_info(s.children[i]));
    }
    response.strategy = std::move(table);
    response.node = to_node_info(s.node);
    response.children = std::move(children);
    response.eff_stack = chips_to_bb(tree.effective_stack_chips());
    if (server_extras) {
        response.position = answer_position(s.acting);
        StrategyTable evs;
        const auto child_evs = tree.child_evs(node_id);
        // child_evs fails for the same two reasons as strategy(), a bad id or a node without a
        // decision, and both are ruled out by now.
        for (const auto& [child, values] : *child_evs.value)
            evs.insert_or_assign(child, to_combination_values(values));
        response.child_evs = std::move(evs);
    }
    return response;
}

std::vector<std::string> SampleConsole::answer(std::string_view command_line)
{
    const auto words = words_of(command_line);
    if (words.empty())
        return { "ERROR: empty command" };
    const std::string& command = words[0];
    if (command == "is_ready")
        return { "is_ready ok!" };
    if (command == "set_threads")
        return { "set_threads ok!" };
    if (command == "solver_time")
        return { "0.0" };
    if (command == "exit") {
        m_exit = true;
        return {};
    }
    if (command == "load_tree") {
        // The tree is named by the file's base name; the folder part (which may hold blanks and
        // quotes) is not looked at.
        std::string path(command_line.substr(command_line.find("load_tree") + 9));
        // Blanks and quotes are cut from both ends, line ends from the back as well. A quoted path
        // that ends in trees/x.cfr leaves the name x.
        const auto first = path.find_first_not_of(" \t\"");
        const auto last = path.find_last_not_of(" \t\r\n\"");
        if (first == std::string::npos)
            return { "ERROR: load_tree needs a path" };
        path = path.substr(first, last - first + 1);
        const auto slash = path.find_last_of("/\\");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfr") == 0)
            name.resize(name.size() - 4);
        auto tree = SampleTree::open(name);
        // A name that fits no sample solution also drops the tree loaded before, and the answer is
        // still ok; is_tree_present tells the two outcomes apart.
        m_tree = tree ? std::make_unique<SampleTree>(std::move(*tree)) : nullptr;
        return { "load_tree ok!" };
    }
    if (command == "is_tree_present")
        return { m_tree ? "true" : "false" };
    // From here on m_tree is used without a further test. Without a tree even an unknown command
    // gets this answer, since names are checked later.
    if (!m_tree)
        return { "ERROR: no tree loaded" };
    if (command == "show_effective_stack")
        return { std::to_string(m_tree->effective_stack_chips()) };

    const bool with_position = command == "show_range" || command == "calc_eq_node" || command == "calc_ev";
    const bool node_only = command == "show_node" || command == "show_children" || command == "show_strategy";
    if (!with_position && !node_only)
        return { "ERROR: unknown command " + command };
    if (words.size() != (with_position ? 3u : 2u))
        return { "ERROR: wrong number of arguments" };
    std::optional<Position> position;
    if (with_position) {
        position = position_from_text(words[1]);
        if (!position)
            return { "ERROR: position must be IP or OOP" };
    }
    const std::string& node_id = words.back();
    std::vector<std::string> out;
    if (command == "show_node") {
        const auto node = m_tree->node(node_id);
        if (!node.ok())
            return { "ERROR: " + node.error };
        node_lines(*node.value, out);
        out.push_back("END");
    } else if (command == "show_children") {
        const auto children = m_tree->children(node_id);
        if (!children.ok())
            return { "ERROR: " + children.error };
        for (std::size_t i = 0; i < children.value->size(); ++i) {
            out.push_back("child " + std::to_string(i) + ":");
            node_lines((*children.value)[i], out);
        }
        out.push_back("END");
    } else if (command == "show_strategy") {
        const auto strategy = m_tree->strategy(node_id);
        if (!strategy.ok())
            return { "ERROR: " + strategy.error };
        // The rows go out without action names. Row i belongs to child i of show_children, which
        // is how a reader can name it.
        for (const auto& row : strategy.value->rows)
            out.push_back(row_line(row));
        out.push_back("END");
    } else if (command == "show_range") {
        const auto range = m_tree->range(*position, node_id);
        if (!range.ok())
            return { "ERROR: " + range.error };
        // This answer is a single line with no END after it, unlike the other node commands.
        out.push_back(row_line(*range.value));
    } else if (command == "calc_eq_node") {
        const auto equity = m_tree->equity(*position, node_id);
        if (!equity.ok())
            return { "ERROR: " + equity.error };
        out.push_back(row_line(equity.value->eqs));
        out.push_back(row_line(equity.value->matchups));
        out.push_back(console_number(equity.value->overall));
        out.push_back("END");
    } else {
        const auto ev = m_tree->ev(*position, node_id);
        if (!ev.ok())
            return { "ERROR: " + ev.error };
        out.push_back(row_line(ev.value->evs));
        out.push_back(row_line(ev.value->matchups));
        out.push_back("END");
    }
    return out;
}

} // namespace tv::sample
