#include "solver_session.h"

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

bool is_valid_tree_name(const std::string& name)
{
    static const std::regex grammar("(HU|BBvsSB|BTNvsBB|BTNvsSB|3H)_[0-9]{2}bb_[A-Za-z0-9.\\-]{1,32}_"
                                    "([2-9TJQKA][cdhs])([2-9TJQKA][cdhs])([2-9TJQKA][cdhs])");
    if (name.size() > 80)
        return false;
    std::smatch m;
    if (!std::regex_match(name, m, grammar))
        return false;
    // A flop holds three different cards.
    return m[2] != m[3] && m[2] != m[4] && m[3] != m[4] && name.find("..") == std::string::npos;
}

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
    if (!m_running)
        return error_text(409, "Solver is not running");
    if (type == "set_threads") {
        const auto it = request.find("num_threads");
        if (it == request.end())
            return error_text(400, "One or more parameters are missing");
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
    (void)type;
    (void)request;
    return error_text(501, "This server has no sample tree");
}

} // namespace tv::devserver
