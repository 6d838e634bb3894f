/*
 * Answers the solver requests of one connection from sample data, keeping a running flag, a thread
 * count and the loaded tree between requests. handle() deals with starting, stopping and the
 * thread count itself and passes the rest to show(), which checks the parameters before the tree
 * sees them. A tree has to be loaded before the node requests give data, and starting or stopping
 * drops it again. A refused request carries "error" and a 4xx status, while a failure of the
 * solver itself, such as a missing tree, travels as an ordinary "response".
 */
#include "solver_session.h"

#include "sampledata/sample_answers.h"
#include "sources/solver_response.h"

#include <regex>

namespace tv::devserver {

namespace {

Reply error_text(int status, const std::string& text)
{
    Reply r;
    r.status = status;
    r.body["error"] = text;
    r.note = text;
    return r;
}

Reply payload(nlohmann::ordered_json response, int status = 200)
{
    Reply r;
    r.status = status;
    r.body["response"] = std::move(response);
    return r;
}

nlohmann::ordered_json status_payload(const char* status)
{
    return { { "Status", status } };
}

} // namespace

// Checks the form, not whether such a tree exists. "HU_20bb_LIMP_AsKd7c" passes;
// "HU_20bb_LIMP_AsAs7c" fits the grammar but repeats a card and is refused. Dots are legal in the
// action part, so ".." needs its own test.
bool is_valid_tree_name(const std::string& name)
{
    // The action part is one field ("LIMP") or a kind and a size ("OPEN_2x").
    static const std::regex grammar("(HU|BBvsSB|BTNvsBB|BTNvsSB|3H)_[0-9]{2}bb_[A-Za-z0-9.\\-]{1,16}"
                                    "(?:_[A-Za-z0-9.\\-]{1,16})?_"
                                    "([2-9TJQKA][cdhs])([2-9TJQKA][cdhs])([2-9TJQKA][cdhs])");
    // The longest name the grammar can match has 53 characters, so this limit turns away no valid
    // name; it only keeps long input from the regex.
    if (name.size() > 80)
        return false;
    // Group 1 is the prefix and groups 2 to 4 are the cards. The optional size is a non-capturing
    // group, so that these numbers hold.
    std::smatch m;
    if (!std::regex_match(name, m, grammar))
        return false;
    // A flop holds three different cards.
    return m[2] != m[3] && m[2] != m[4] && m[3] != m[4] && name.find("..") == std::string::npos;
}

// "r:0" alone is valid, and so is "r:0:c:b40:Ah"; a trailing colon is not. The length is tested
// first, so the regex runs on at most 1024 characters.
bool is_valid_node_id(const std::string& node)
{
    static const std::regex grammar("r:0(:(c|f|b[0-9]{1,6}|[2-9TJQKA][cdhs]))*");
    return node.size() <= 1024 && std::regex_match(node, grammar);
}

SolverSession::SolverSession(std::string user)
    : m_user(std::move(user))
{
}

SolverSession::~SolverSession() = default;

// A new session counts as running, so start_solver is not required first. Starting again drops the
// tree but keeps the thread count.
Reply SolverSession::handle(const std::string& type, const nlohmann::json& request)
{
    if (type == "start_solver") {
        m_running = true;
        m_tree.reset();
        Reply r = payload(true);
        r.note = "solver started";
        return r;
    }
    if (type == "exit") {
        m_running = false;
        m_tree.reset();
        Reply r = payload(status_payload("0"), 201);
        r.note = "solver stopped";
        return r;
    }
    // Start and exit are handled above this test because they must work in either state; after an
    // exit, other requests get 409 until the next start.
    if (!m_running)
        return error_text(409, "Solver is not running");
    if (type == "set_threads") {
        const auto it = request.find("num_threads");
        if (it == request.end())
            return error_text(400, "One or more parameters are missing");
        // A fraction such as 2.0 is refused as well. The range is tested on the wide type, before
        // the value is narrowed to int.
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 256)
            return error_text(400, "num_threads must be a whole number from 1 to 256");
        m_threads = it->get<int>();
        Reply r = payload(status_payload("0"));
        r.note = "threads " + std::to_string(m_threads);
        return r;
    }
    return show(type, request);
}

Reply SolverSession::show(const std::string& type, const nlohmann::json& request)
{
    // A value that is no string counts as absent, so both cases get the "missing" answer.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = request.find(key);
        if (it == request.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    const auto answer = [](const SolverResponse& response) {
        nlohmann::ordered_json json;
        to_json(json, response);
        return payload(std::move(json));
    };

    if (type == "load_tree") {
        const auto name = text("tree_path");
        if (!name)
            return error_text(400, "One or more parameters are missing");
        if (!is_valid_tree_name(*name))
            return error_text(400, "Invalid tree name");
        // The result replaces the earlier tree even when nothing was found, so a failed load
        // leaves the session without a tree.
        m_tree = tv::sample::SampleTree::open(*name);
        Reply r = payload(status_payload(m_tree ? "0" : "2"));
        r.note = m_tree ? "tree loaded" : "tree not present";
        return r;
    }

    // An unknown type counts as needing a node, so without one it is answered as a missing
    // parameter.
    const bool needs_node = type != "solver_time" && type != "effective_stack";
    const bool needs_position = type == "show_range" || type == "show_equity" || type == "show_ev";
    const auto node = text("node");
    const auto position_text = text("position");
    if ((needs_node && !node) || (needs_position && !position_text))
        return error_text(400, "One or more parameters are missing");
    if (needs_node && !is_valid_node_id(*node))
        return error_text(400, "Invalid node id");
    // Filled for the three position requests only; a new request that dereferences it must be
    // added to needs_position.
    std::optional<tv::sample::Position> position;
    if (needs_position) {
        position = tv::sample::position_from_text(*position_text);
        if (!position)
            return error_text(400, "position must be IP or OOP");
    }

    // Stands before the tree test, so it is answered without a loaded tree too.
    if (type == "solver_time") {
        SolverResponse response;
        response.solver_time = 0.0;
        return answer(response);
    }
    // Without a tree the answer is the solver's own failure, as a console without a tree gives it.
    if (!m_tree)
        return answer(tv::sample::error_response("no tree loaded"));
    if (type == "effective_stack")
        return answer(tv::sample::show_effective_stack_response(*m_tree));
    if (type == "show_node")
        return answer(tv::sample::show_node_response(*m_tree, *node));
    if (type == "show_children")
        return answer(tv::sample::show_children_response(*m_tree, *node));
    if (type == "show_range")
        return answer(tv::sample::show_range_response(*m_tree, *position, *node));
    if (type == "show_equity")
        return answer(tv::sample::show_equity_response(*m_tree, *position, *node));
    if (type == "show_ev")
        return answer(tv::sample::show_ev_response(*m_tree, *position, *node));
    if (type == "show_strategy")
        return answer(tv::sample::show_strategy_response(*m_tree, *node, true));
    return error_text(400, "Unknown request_type");
}

} // namespace tv::devserver
