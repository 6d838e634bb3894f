/*
 * Turns each solver operation into a short sequence of console commands and packs the typed
 * answers into a SolverResponse, which the JSON methods then serialise. Input that goes into a
 * command as text is checked first, node paths are mapped through solver_node, and send passes the
 * whole sequence to the SolverLogic held in m_logic. Callers read answers by command index, so the
 * order of commands and the indexes must change together. start has to come first: until it has
 * created m_logic, send fails every sequence. The suit map set while loading a tree is what later
 * node queries use.
 */
#include "sources/local_solver.h"

#include "foundation/error.h"
#include "foundation/poker_notation.h"
#include "sources/suit_canonicalisation.h"

#include <variant>

namespace tv::local {
namespace {

using json = nlohmann::ordered_json;

json as_json(const SolverResponse& response)
{
    // Parentheses matter here: with braces, nlohmann json may wrap the value in a one-element
    // array.
    return json(response);
}

SolverResponse ok_status(SolverResponseStatus status = SolverResponseStatus::OK)
{
    SolverResponse response;
    response.status = status;
    return response;
}

// Renders an error as one log line. Code X with lines "a\n" and "b" gives {'X': ['a', 'b']}, and
// no lines gives {'X': []}. Only trailing line breaks are stripped, so a break inside a line
// stays.
std::string item_text(const ResponseErrorItem& item)
{
    std::string text = "{'" + value_text(item.code) + "': [";
    for (std::size_t i = 0; i < item.lines.size(); ++i) {
        std::string line = item.lines[i];
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        text += (i ? ", '" : "'") + line + "'";
    }
    return text + "]}";
}

// A text bound for a console line must stay one line: no control characters at all.
bool is_one_line(const std::string& text)
{
    // Reading the bytes as unsigned keeps UTF-8 paths valid: where char is signed, a byte such as
    // 0xC3 would be negative and fall under the 0x20 limit. Tab is refused too, and so is empty
    // text.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return !text.empty();
}

// Answers bad input before anything reaches the console, using the same error field that a failed
// send fills.
SolverResponse refused(const std::string& what)
{
    const ResponseErrorItem item { ResponseError::INVALID_VALUE, { "refused " + what } };
    log_error(ErrorDomain::SOLVER, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL,
        "[SOLVER] Parsing error: " + item_text(item));
    SolverResponse response;
    response.error = item;
    return response;
}

// Gives null both for an index past the end and for an answer of another type, so callers need one
// check. The pointer refers into parsed and is valid only while that object lives.
template <typename T> const T* answer_at(const ParsedAnswers& parsed, std::size_t index)
{
    return index < parsed.answers.size() ? std::get_if<T>(&parsed.answers[index]) : nullptr;
}

bool is_position(const std::string& position)
{
    return position_from_text(position).has_value();
}

} // namespace

Solver::Solver(std::string name, std::optional<SolverWaitLimits> limits)
    : m_name(std::move(name))
    , m_limits(limits)
{
}

// Stops the solver before m_logic is destroyed. After exit_response this is a second stop on the
// same object, so stop_solver has to accept repeated calls.
Solver::~Solver()
{
    if (m_logic)
        m_logic->stop_solver();
}

json Solver::start()
{
    // The old solver is stopped before its replacement is built, since the assignment below
    // destroys the old object only after the new one exists.
    if (m_logic)
        m_logic->stop_solver();
    m_logic = std::make_unique<SolverLogic>(m_name, m_limits);
    m_logic->init_solver();
    m_logic->start_solver();
    return json(m_logic->is_solver_thread_running());
}

bool Solver::is_running() const
{
    return m_logic && m_logic->is_solver_thread_running();
}

// Before start there is no map and the path passes unchanged, which does no harm because send then
// fails anyway.
std::string Solver::solver_node(const std::string& node) const
{
    return m_logic ? map_node_path(node, m_logic->suit_map()) : node;
}

// All or nothing: a returned value holds exactly one answer per command, so an index below the
// command count is in range, though the type still needs checking. On nullopt, failure holds the
// error and has been logged.
std::optional<ParsedAnswers> Solver::send(const std::vector<SolverCommand>& commands, SolverResponse& failure)
{
    ParsedAnswers parsed;
    if (m_logic) {
        parsed = m_logic->send_command_sequence_to_solver(commands);
    } else {
        parsed.valid = false;
        parsed.answers.push_back(ResponseErrorItem { ResponseError::INVALID_LENGTH, {} });
    }
    if (parsed.valid && parsed.answers.size() == commands.size())
        return parsed;
    // The last answer is taken as the cause when it is an error item. Otherwise, for instance with
    // two answers to three commands and no error at the end, INVALID_LENGTH without lines is
    // reported.
    ResponseErrorItem item { ResponseError::INVALID_LENGTH, {} };
    if (!parsed.answers.empty()) {
        if (const auto* last = std::get_if<ResponseErrorItem>(&parsed.answers.back()))
            item = *last;
    }
    log_error(ErrorDomain::SOLVER, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL,
        "[SOLVER] Parsing error: " + item_text(item));
    // Starting from a fresh response keeps fields from an earlier use out of the failure.
    failure = SolverResponse {};
    failure.error = item;
    return std::nullopt;
}

SolverResponse Solver::exit_response()
{
    SolverResponse failure;
    const auto parsed = send({ exit_console() }, failure);
    // The threads stop and a child still running is killed whatever the answer was.
    if (m_logic)
        m_logic->stop_solver();
    // m_logic is kept after the stop, so logic() still returns the object until start replaces it.
    return parsed ? ok_status() : failure;
}

SolverResponse Solver::set_threads_response(int thread_count)
{
    SolverResponse failure;
    // The tv:: prefix picks the free function that builds the command; the bare name would find
    // the member of the same name, which returns JSON. The same holds for the other prefixed
    // calls.
    if (!send({ is_solver_ready(), tv::set_threads(thread_count) }, failure))
        return failure;
    return ok_status();
}

SolverResponse Solver::load_tree_response(const std::string& tree_path)
{
    if (!is_one_line(tree_path))
        return refused("tree path");
    auto canonical = canonical_tree_path(tree_path);
    // The map is set before the load command goes out. Without m_logic this step is skipped and
    // send reports the failure.
    if (canonical.suit_map && m_logic && !m_logic->set_suit_map(*canonical.suit_map))
        return refused("suit map");
    SolverResponse failure;
    const auto parsed
        = send({ is_solver_ready(), tv::load_tree(canonical.path), is_tree_present() }, failure);
    if (!parsed)
        return failure;
    // Index 2 is the presence check, after the ready check (0) and the load (1). A missing or
    // non-boolean answer counts as tree not present.
    const bool* present = answer_at<bool>(*parsed, 2);
    return ok_status(present && *present ? SolverResponseStatus::OK : SolverResponseStatus::TREE_NOT_PRESENT);
}

SolverResponse Solver::show_node_response(const std::string& node)
{
    if (!is_one_line(node))
        return refused("node");
    SolverResponse failure;
    const auto parsed = send({ is_solver_ready(), tv::show_node(solver_node(node)) }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    // Index 0 belongs to the ready check. An answer of another type leaves node at its default and
    // is not reported as an error.
    if (const auto* info = answer_at<NodeInfo>(*parsed, 1))
        response.node = *info;
    return response;
}

SolverResponse Solver::show_children_response(const std::string& node)
{
    if (!is_one_line(node))
        return refused("node");
    SolverResponse failure;
    const auto parsed = send({ is_solver_ready(), tv::show_children(solver_node(node)) }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    if (const auto* children = answer_at<ChildrenMap>(*parsed, 1))
        response.children = *children;
    return response;
}

SolverResponse Solver::solver_time_response()
{
    SolverResponse failure;
    const auto parsed = send({ tv::solver_time() }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    // No ready check is sent here, so the time is answer 0.
    if (const auto* time = answer_at<double>(*parsed, 0))
        response.solver_time = *time;
    return response;
}

SolverResponse Solver::show_effective_stack_response()
{
    SolverResponse failure;
    const auto parsed = send({ tv::show_effective_stack() }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    if (const auto* stack = answer_at<Decimal>(*parsed, 0))
        response.eff_stack = *stack;
    return response;
}

SolverResponse Solver::show_range_response(const std::string& position, const std::string& node)
{
    // The position goes into the command as given, so text that position_from_text cannot parse is
    // refused first.
    if (!is_position(position) || !is_one_line(node))
        return refused("position or node");
    SolverResponse failure;
    const auto parsed = send({ is_solver_ready(), tv::show_range(position, solver_node(node)) }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    if (const auto* range = answer_at<CombinationValues>(*parsed, 1))
        response.range = *range;
    response.position = position_from_text(position);
    return response;
}

SolverResponse Solver::show_equity_response(const std::string& position, const std::string& node)
{
    if (!is_position(position) || !is_one_line(node))
        return refused("position or node");
    // Mapped once, so both commands ask about the same node.
    const std::string mapped = solver_node(node);
    SolverResponse failure;
    const auto parsed = send(
        { is_solver_ready(), tv::show_equity(position, mapped), tv::show_range(position, mapped) }, failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    if (const auto* equity = answer_at<EquityTable>(*parsed, 1))
        response.equity = *equity;
    if (const auto* range = answer_at<CombinationValues>(*parsed, 2))
        response.range = *range;
    response.position = position_from_text(position);
    return response;
}

SolverResponse Solver::show_ev_response(const std::string& position, const std::string& node)
{
    if (!is_position(position) || !is_one_line(node))
        return refused("position or node");
    const std::string mapped = solver_node(node);
    SolverResponse failure;
    const auto parsed = send({ is_solver_ready(), tv::show_ev(position, mapped),
                                 tv::show_range(position, mapped), tv::show_node(mapped) },
        failure);
    if (!parsed)
        return failure;
    SolverResponse response;
    // Answers follow the command order: 1 is the EV table, 2 the range, 3 the node. Each is filled
    // in independently, so one of an unexpected type does not drop the others.
    if (const auto* ev = answer_at<EvTable>(*parsed, 1))
        response.ev = *ev;
    if (const auto* range = answer_at<CombinationValues>(*parsed, 2))
        response.range = *range;
    if (const auto* info = answer_at<NodeInfo>(*parsed, 3))
        response.node = *info;
    response.position = position_from_text(position);
    return response;
}

// Needs two rounds: the range command takes the position that decides at the node, and that is
// known only from the node type returned by the first.
SolverResponse Solver::show_strategy_response(const std::string& node)
{
    if (!is_one_line(node))
        return refused("node");
    const std::string mapped = solver_node(node);
    SolverResponse failure;
    const auto first = send(
        { is_solver_ready(), tv::show_node(mapped), tv::show_children(mapped), tv::show_effective_stack() },
        failure);
    if (!first)
        return failure;
    // These pointers refer into first, which must stay alive until the response is filled at the
    // end.
    const auto* info = answer_at<NodeInfo>(*first, 1);
    const auto* children = answer_at<ChildrenMap>(*first, 2);
    const auto* stack = answer_at<Decimal>(*first, 3);
    if (!info || !children || !stack)
        return ok_status(SolverResponseStatus::CONVERSION_ERROR);
    // A node type without a deciding position has no strategy; the node is still returned so the
    // caller can see its type.
    const auto decider = deciding_position(info->node_type);
    if (!decider) {
        auto response = ok_status(SolverResponseStatus::INVALID_NODE_TYPE_FOR_STRATEGY);
        response.node = *info;
        return response;
    }
    // Labels are built in the iteration order of the children map, and that order is what ties
    // them to the strategy rows below.
    std::vector<std::string> labels;
    for (const auto& [key, child] : *children)
        labels.push_back(get_betting_action_from_pio_node(child.node_id, *stack, false));
    const std::string position = text_of(*decider);
    const auto second
        = send({ is_solver_ready(), tv::show_range(position, mapped), tv::show_strategy(mapped) }, failure);
    if (!second)
        return failure;
    const auto* range = answer_at<CombinationValues>(*second, 1);
    const auto* rows = answer_at<StrategyRows>(*second, 2);
    // Rows carry no label and are matched by index, so the counts must agree: three children with
    // two rows end in a conversion error.
    if (!range || !rows || rows->size() != labels.size())
        return ok_status(SolverResponseStatus::CONVERSION_ERROR);
    StrategyTable strategy;
    // If two children get the same label, the later row replaces the earlier one.
    for (std::size_t i = 0; i < labels.size(); ++i)
        strategy.insert_or_assign(labels[i], (*rows)[i]);
    SolverResponse response;
    response.range = *range;
    response.strategy = std::move(strategy);
    response.node = *info;
    response.children = *children;
    response.eff_stack = *stack;
    return response;
}

// The JSON methods add no checks of their own; refusals and failures are serialised just like
// results.
json Solver::exit()
{
    return as_json(exit_response());
}
json Solver::set_threads(int thread_count)
{
    return as_json(set_threads_response(thread_count));
}
json Solver::load_tree(const std::string& tree_path)
{
    return as_json(load_tree_response(tree_path));
}
json Solver::show_node(const std::string& node)
{
    return as_json(show_node_response(node));
}
json Solver::show_children(const std::string& node)
{
    return as_json(show_children_response(node));
}
json Solver::solver_time()
{
    return as_json(solver_time_response());
}
json Solver::show_effective_stack()
{
    return as_json(show_effective_stack_response());
}
json Solver::show_range(const std::string& position, const std::string& node)
{
    return as_json(show_range_response(position, node));
}
json Solver::show_equity(const std::string& position, const std::string& node)
{
    return as_json(show_equity_response(position, node));
}
json Solver::show_ev(const std::string& position, const std::string& node)
{
    return as_json(show_ev_response(position, node));
}
// Can send two command sequences, where the other operations send at most one.
json Solver::show_strategy(const std::string& node)
{
    return as_json(show_strategy_response(node));
}

} // namespace tv::local
