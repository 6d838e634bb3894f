#pragma once

#include "foundation/json.h"
#include "service.h"

#include "sampledata/sample_tree.h"

#include <optional>
#include <string>

namespace tv::devserver {

// Tree names and node ids are checked before they reach the tree.
bool is_valid_tree_name(const std::string& name);
bool is_valid_node_id(const std::string& node);

// The solver of one connection: started, thread count, loaded tree.
class SolverSession {
public:
    explicit SolverSession(std::string user);
    ~SolverSession();
    const std::string& user() const { return m_user; }
    Reply handle(const std::string& type, const nlohmann::json& request);

private:
    Reply show(const std::string& type, const nlohmann::json& request);

    std::string m_user;
    bool m_running = true;
    int m_threads = 1;
    std::optional<tv::sample::SampleTree> m_tree;
};

} // namespace tv::devserver
