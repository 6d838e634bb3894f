/*
 * Turns one console command line into its answer text. answer() splits off the command, handles
 * the fixed replies and "load_tree" itself and hands the rest to tree_answer(), which reads the
 * tree held in m_tree. A tree must therefore be loaded before the node commands give more than an
 * error line. Built without TARNVALE_HAVE_SAMPLETREE, no tree is ever held.
 */
#include "console_answers.h"

#ifdef TARNVALE_HAVE_SAMPLETREE
#include "sampledata/sample_tree.h"
#endif

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tv::console {
namespace {

// NaN and infinities are spelled out because printf's spelling can differ between C libraries. 17
// significant digits bring a double back unchanged, so 0.1 prints as 0.10000000000000001; the
// longest result has 24 characters and fits the buffer.
[[maybe_unused]] std::string number_text(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Values are separated by single blanks, and an empty row still gives an empty line. The reserve
// is only an estimate; the string grows if needed.
template <typename Row>
[[maybe_unused]]
std::string row_line(const Row& row)
{
    std::string line;
    line.reserve(row.size() * 8);
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i)
            line += ' ';
        line += number_text(row[i]);
    }
    return line + "\n";
}

[[maybe_unused]] std::string error_line(const std::string& text) { return "ERROR: " + text + "\n"; }

} // namespace

#ifdef TARNVALE_HAVE_SAMPLETREE
// Defined here so that the header needs no sample tree include.
struct ConsoleAnswers::Tree {
    sample::SampleTree tree;
};

namespace {

// A node without board cards leaves its third line empty, so the lines after it keep their places.
std::string node_lines(const sample::SampleNode& node)
{
    std::string board;
    for (const auto& card : node.board)
        board += (board.empty() ? "" : " ") + card;
    return node.node_id + "\n" + node.node_type + "\n" + board + "\n" + std::to_string(node.chips[0]) + " "
        + std::to_string(node.chips[1]) + " " + std::to_string(node.chips[2]) + "\n"
        + std::to_string(node.num_children) + " children\n" + node.flags + "\n";
}

} // namespace

// Effective stack and range answer with one bare line; the other successful answers close with
// "END". Error lines carry no "END". Missing arguments stay empty strings.
std::string ConsoleAnswers::tree_answer(const std::string& command, const std::string& arguments)
{
    if (!m_tree)
        return error_line("no tree loaded");
    const auto& tree = m_tree->tree;
    std::istringstream words(arguments);
    std::string first, second;
    words >> first >> second;
    if (command == "show_effective_stack")
        return std::to_string(tree.effective_stack_chips()) + "\n";
    if (command == "show_node") {
        const auto node = tree.node(first);
        return node.ok() ? node_lines(*node.value) + "END\n" : error_line(node.error);
    }
    if (command == "show_children") {
        const auto children = tree.children(first);
        if (!children.ok())
            return error_line(children.error);
        std::string out;
        for (std::size_t i = 0; i < children.value->size(); ++i)
            out += "child " + std::to_string(i) + ":\n" + node_lines((*children.value)[i]);
        return out + "END\n";
    }
    // "show_strategy" also passes here with a node as its first word, so a failed parse is
    // reported only in the branches that need a position, each before it is dereferenced.
    const auto position = sample::position_from_text(first);
    if (command == "show_range") {
        if (!position)
            return error_line("bad position " + first);
        const auto range = tree.range(*position, second);
        return range.ok() ? row_line(*range.value) : error_line(range.error);
    }
    if (command == "calc_eq_node") {
        if (!position)
            return error_line("bad position " + first);
        const auto equity = tree.equity(*position, second);
        if (!equity.ok())
            return error_line(equity.error);
        return row_line(equity.value->eqs) + row_line(equity.value->matchups) + number_text(equity.value->overall)
            + "\nEND\n";
    }
    if (command == "calc_ev") {
        if (!position)
            return error_line("bad position " + first);
        const auto ev = tree.ev(*position, second);
        if (!ev.ok())
            return error_line(ev.error);
        return row_line(ev.value->evs) + row_line(ev.value->matchups) + "END\n";
    }
    if (command == "show_strategy") {
        const auto strategy = tree.strategy(first);
        if (!strategy.ok())
            return error_line(strategy.error);
        std::string out;
        for (const auto& row : strategy.value->rows)
            out += row_line(row);
        // Repeats the first row, so two rows become three before "END". The check for empty
        // protects front().
        if (m_extra_row && !strategy.value->rows.empty())
            out += row_line(strategy.value->rows.front());
        return out + "END\n";
    }
    return error_line("unknown command " + command);
}

namespace {
// Keeps what follows the last '/' and drops ".cfr" only at the very end: "trees/flop.cfr" becomes
// "flop", while "flop.cfr.bak" stays whole.
std::optional<sample::SampleTree> open_tree(const std::string& path, std::string& error)
{
    auto name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const auto dot = name.rfind(".cfr");
    if (dot != std::string::npos && dot + 4 == name.size())
        name.erase(dot);
    return sample::SampleTree::open(name, &error);
}
} // namespace
#else
// Still has to be a complete type, as the unique_ptr member deletes it.
struct ConsoleAnswers::Tree {};

std::string ConsoleAnswers::tree_answer(const std::string&, const std::string&)
{
    return error_line("no tree loaded");
}
#endif

// Both are defaulted here, below the definition of Tree, because destroying m_tree needs it
// complete.
ConsoleAnswers::ConsoleAnswers() = default;
ConsoleAnswers::~ConsoleAnswers() = default;

// Only the first blank splits the line, so "load_tree my tree.cfr" passes on "my tree.cfr" whole.
std::string ConsoleAnswers::answer(const std::string& line)
{
    const auto blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string arguments = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (command == "is_ready")
        return "is_ready ok!\n";
    if (command == "set_threads")
        return "set_threads ok!\n";
    if (command == "solver_time")
        return "12.5\n";
    // m_no_tree changes only this reply; a loaded tree keeps answering the other commands.
    if (command == "is_tree_present")
        return (m_tree && !m_no_tree) ? "true\n" : "false\n";
    if (command == "load_tree") {
#ifdef TARNVALE_HAVE_SAMPLETREE
        std::string error;
        auto tree = open_tree(arguments, error);
        // A failed load drops the earlier tree too, so later commands cannot answer from the wrong
        // one.
        if (tree)
            m_tree = std::make_unique<Tree>(Tree{std::move(*tree)});
        else
            m_tree.reset();
#endif
        // The console confirms the command; whether a tree came of it, is_tree_present tells.
        return "load_tree ok!\n";
    }
    return tree_answer(command, arguments);
}

} // namespace tv::console
