/*
 * Builds the text commands for the solver console and decides when the console's answer to one is
 * complete. Each builder pairs the line to send with the key for parsing its answer. For a sent
 * line, construct_break_conditions_for_cmd picks the end test by first word, and is_condition_met
 * then applies that test to the answer line by line. Both use the table END_MARKERS, so a new
 * command needs an entry there as well as a builder.
 */
#include "sources/solver_commands.h"

#include "foundation/error.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <sstream>

namespace tv {

SolverCommand is_solver_ready()
{
    return { "is_ready", "is_ready" };
}
SolverCommand solver_time()
{
    return { "solver_time", "solver_time" };
}
SolverCommand is_tree_present()
{
    return { "is_tree_present", "is_tree_present" };
}
SolverCommand set_threads(int count)
{
    return { "set_threads " + std::to_string(count), "set_threads" };
}
SolverCommand load_tree(const std::string& tree_path)
{
    return { "load_tree " + tree_path, "load_tree" };
}
SolverCommand show_node(const std::string& node)
{
    return { "show_node " + node, "show_node" };
}
SolverCommand show_children(const std::string& node)
{
    return { "show_children " + node, "show_children" };
}
SolverCommand show_range(const std::string& position, const std::string& node)
{
    return { "show_range " + position + " " + node, "show_range" };
}
SolverCommand show_equity(const std::string& position, const std::string& node)
{
    // The console's word differs from the function's name, and it is the console's word that
    // END_MARKERS and the parse key use.
    return { "calc_eq_node " + position + " " + node, "calc_eq_node" };
}
SolverCommand show_ev(const std::string& position, const std::string& node)
{
    return { "calc_ev " + position + " " + node, "calc_ev" };
}
SolverCommand show_strategy(const std::string& node)
{
    return { "show_strategy " + node, "show_strategy" };
}
SolverCommand show_effective_stack()
{
    return { "show_effective_stack", "show_effective_stack" };
}
SolverCommand exit_console()
{
    return { "exit", "exit" };
}

namespace {

// One entry serves two purposes: command makes a first word known, and marker, if there is one, is
// the text that ends its answer.
struct EndMarker {
    const char* command;
    const char* marker; // text the last line contains; nullptr for the numeric tests
};

// In the order in which the commands are tested.
constexpr std::array<EndMarker, 13> END_MARKERS { {
    { "is_ready", "is_ready ok!" },
    { "solver_time", nullptr },
    { "is_tree_present", nullptr },
    { "set_threads", "set_threads ok!" },
    { "load_tree", "load_tree ok!" },
    { "show_node", "END" },
    { "show_children", "END" },
    { "show_effective_stack", nullptr },
    { "show_range", nullptr },
    { "calc_eq_node", "END" },
    { "calc_ev", "END" },
    { "show_strategy", "END" },
    { "exit", "Console terminated!" },
} };

constexpr std::size_t RANGE_VALUE_COUNT = 1326;

std::string without_line_end(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool has_line_end(const std::string& line)
{
    return !line.empty() && line.back() == '\n';
}

bool contains(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole trimmed text must be one number: "0.0\n" passes, "1.5 s" does not.
bool reads_as_number(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod_l sets errno on overflow but never clears it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    // The console writes "0.0" whatever the user's locale, which the program has taken on at start.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Without the C locale no line counts as a number, rather than being read by the user's
    // decimal sign.
    if (!c_locale)
        return false;
    strtod_l(begin, &end, c_locale);
    return errno == 0 && end == begin + text.size();
}

bool reads_as_whole_number(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty())
        return false;
    // Steps over one sign; a sign with no digit after it is refused. So "-5" and "+100" pass,
    // while "-" and "1.0" do not.
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Counts the words only; whether each is a number is not tested here.
bool has_range_values(const std::string& line)
{
    std::istringstream words(without_line_end(line));
    std::size_t count = 0;
    std::string word;
    while (words >> word)
        ++count;
    return count == RANGE_VALUE_COUNT;
}

// Only spaces separate words here, and leading ones are skipped. A line of nothing but spaces
// gives an empty word, which matches no command.
std::string first_word(const std::string& line)
{
    const std::string text = without_line_end(line);
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    const auto end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// The whole first word must match, so "show_nodes" is not taken for "show_node".
std::optional<BreakConditions> construct_break_conditions_for_cmd(const std::string& line)
{
    const std::string word = first_word(line);
    for (const auto& marker : END_MARKERS) {
        if (word == marker.command)
            return BreakConditions { marker.command };
    }
    log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL,
        "[SOLVER-LOGIC] No break condition was found!: " + without_line_end(line));
    return std::nullopt;
}

bool is_condition_met(const std::string& line, const BreakConditions& conditions)
{
    // Tested first and for each command, since a failed command does not send its usual end. It
    // does not wait for a line end.
    if (contains(line, "ERROR:"))
        return true;
    const std::string& command = conditions.command;
    bool numeric_met = false;
    if (command == "solver_time") {
        numeric_met = reads_as_number(line);
    } else if (command == "show_effective_stack") {
        numeric_met = reads_as_whole_number(line);
    } else if (command == "show_range") {
        numeric_met = has_range_values(line);
    } else if (command == "is_tree_present") {
        // Returns directly, so a line that does not match is not logged, unlike in the numeric
        // tests.
        return has_line_end(line) && (contains(line, "true") || contains(line, "false"));
    } else {
        // The line end is required in the text tests so that a line still arriving in pieces does
        // not count as complete.
        for (const auto& marker : END_MARKERS) {
            if (command != marker.command || !marker.marker)
                continue;
            // The node type "END_NODE" contains the end marker too: the end line is the marker alone.
            if (std::string(marker.marker) == "END")
                return has_line_end(line) && trimmed(line) == "END";
            return has_line_end(line) && contains(line, marker.marker);
        }
        return false;
    }
    // Reached only by the three commands with a value test, where a line that fails is logged as
    // an error.
    if (!numeric_met) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
            "[SOLVER-LOGIC] Condition not met: " + without_line_end(line));
    }
    return numeric_met;
}

// The "ERROR:" prefix is what is_condition_met looks for, so this line completes the answer of
// whichever command is waiting.
std::string bridge_error_line(const std::string& text)
{
    return "ERROR: " + text + "\n";
}

} // namespace tv
