#pragma once

#include "server/base_client.h"
#include "sources/solver_backend.h"

#include <string>

namespace tv::remote {

// The server's solver: each operation is one request with the access token on the base client's
// connection. The reply's "response" holds the operation's answer layout; a failure is {"error": ...}.
class Solver : public BaseClient, public SolverBackend {
public:
    using BaseClient::BaseClient;

    // The client whose connection carries the requests; until set, the solver itself.
    void set_base_client(BaseClient* client);
    BaseClient* base_client() const;

    ServerReply start() override;
    ServerReply exit() override;
    ServerReply set_threads(int thread_count) override;
    ServerReply load_tree(const std::string& tree_name) override;
    ServerReply show_node(const std::string& node) override;
    ServerReply show_children(const std::string& node) override;
    ServerReply solver_time() override;
    ServerReply show_effective_stack() override;
    ServerReply show_range(const std::string& position, const std::string& node) override;
    ServerReply show_equity(const std::string& position, const std::string& node) override;
    ServerReply show_ev(const std::string& position, const std::string& node) override;
    ServerReply show_strategy(const std::string& node) override;

private:
    ServerReply run_operation(const std::string& operation, POST_TYPE type,
        std::vector<nlohmann::ordered_json> values, long success_status = 200,
        bool overlay_on_server_error = true);

    BaseClient* m_base_client = this;
};

} // namespace tv::remote
