/*
 * Turns each solver operation into one request to the server and one reply object for the caller.
 * The public operations pick a request type and its arguments; run_operation does the shared work
 * of getting an access token, building and sending the request and sorting the outcome. The token
 * comes from this object's own get_access_token, while sending and error display go through
 * m_base_client, which can be another client. Failures come back as an object with an "error"
 * entry.
 */
#include "server/remote_solver.h"

#include "foundation/logger.h"
#include "foundation/redaction.h"

namespace tv::remote {

// Keeps the raw pointer without owning it, so the client has to outlive the operations run through
// it. Null selects the solver itself, so m_base_client needs no null check.
void Solver::set_base_client(BaseClient* client)
{
    m_base_client = client != nullptr ? client : this;
}

BaseClient* Solver::base_client() const
{
    return m_base_client;
}

ServerReply Solver::run_operation(const std::string& operation, POST_TYPE type,
    std::vector<nlohmann::ordered_json> values, long success_status, bool overlay_on_server_error)
{
    const AccessTokenResult token = get_access_token();
    if (!token.ok())
        return error_reply(token.error);
    // The token goes last, matching the key order of the solver rows in shapes().
    values.emplace_back(token.token);
    const auto request = build_request(type, values);
    RequestResult result;
    if (request)
        result = m_base_client->send_request(*request);
    if (!result.has_reply()) {
        log_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, ErrorProperties::CRITICAL,
            std::string("[SOLVER-CLIENT] Connection couldn't be established!: ")
                + server::ResponseError::NOT_CONNECTED);
        m_base_client->show_error_message(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, operation);
        return error_reply(server::ResponseError::NOT_CONNECTED);
    }
    ServerReply& reply = *result.reply;
    const auto response = reply.find(Request_KEYS::RESPONSE);
    if (result.response->status == success_status && !reply_has_error(reply) && response != reply.end()
        && !response->is_null())
        return std::move(reply);

    // Has to come before the error value is moved out of reply below, because the log text is read
    // from it.
    log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
        "[SOLVER-CLIENT] error: " + reply_error_log_text(reply));
    // Only the error value goes back; the server's other keys are not passed on.
    ServerReply error_value
        = reply_has_error(reply) ? std::move(reply.at(Request_KEYS::ERROR)) : ServerReply("");
    if (overlay_on_server_error)
        m_base_client->show_error_message(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, operation);
    ServerReply failure = ServerReply::object();
    failure[Request_KEYS::ERROR] = std::move(error_value);
    return failure;
}

ServerReply Solver::start()
{
    return run_operation("start", POST_TYPE::START_SOLVER, {});
}

// Success is status 201 here, not the default 200. A server error is logged without the overlay,
// but a missing connection still shows it.
ServerReply Solver::exit()
{
    return run_operation("exit", POST_TYPE::EXIT, {}, 201, false);
}

ServerReply Solver::set_threads(int thread_count)
{
    return run_operation("set_threads", POST_TYPE::SET_THREADS, { thread_count });
}

ServerReply Solver::load_tree(const std::string& tree_name)
{
    return run_operation("load_tree", POST_TYPE::LOAD_TREE, { tree_name });
}

ServerReply Solver::show_node(const std::string& node)
{
    return run_operation("show_node", POST_TYPE::SHOW_NODE, { node });
}

ServerReply Solver::show_children(const std::string& node)
{
    return run_operation("show_children", POST_TYPE::SHOW_CHILDREN, { node });
}

ServerReply Solver::solver_time()
{
    return run_operation("solver_time", POST_TYPE::SOLVER_TIME, {});
}

ServerReply Solver::show_effective_stack()
{
    return run_operation("show_effective_stack", POST_TYPE::SHOW_EFFECTIVE_STACK, {});
}

// Position comes before node, as in the shapes table: build_request checks only the number of
// values, so swapped strings would go out under the wrong keys.
ServerReply Solver::show_range(const std::string& position, const std::string& node)
{
    return run_operation("show_range", POST_TYPE::SHOW_RANGE, { position, node });
}

ServerReply Solver::show_equity(const std::string& position, const std::string& node)
{
    return run_operation("show_equity", POST_TYPE::SHOW_EQUITY, { position, node });
}

ServerReply Solver::show_ev(const std::string& position, const std::string& node)
{
    return run_operation("show_ev", POST_TYPE::SHOW_EV, { position, node });
}

ServerReply Solver::show_strategy(const std::string& node)
{
    return run_operation("show_strategy", POST_TYPE::SHOW_STRATEGY, { node });
}

} // namespace tv::remote
