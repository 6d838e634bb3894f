#pragma once

#include "foundation/json.h"

#include <string>

namespace tv {

// The solver operations both sources offer: the local console bridge and the server's solver. Every
// operation returns one dictionary: the local bridge its answer layout directly, the server client its
// whole reply with the answer under "response" (or {"error": ...}).
class SolverBackend {
public:
    virtual ~SolverBackend() = default;

    virtual nlohmann::ordered_json start() = 0;
    virtual nlohmann::ordered_json exit() = 0;
    virtual nlohmann::ordered_json set_threads(int thread_count) = 0;
    virtual nlohmann::ordered_json load_tree(const std::string& tree) = 0;
    virtual nlohmann::ordered_json show_node(const std::string& node) = 0;
    virtual nlohmann::ordered_json show_children(const std::string& node) = 0;
    virtual nlohmann::ordered_json solver_time() = 0;
    virtual nlohmann::ordered_json show_effective_stack() = 0;
    virtual nlohmann::ordered_json show_range(const std::string& position, const std::string& node) = 0;
    virtual nlohmann::ordered_json show_equity(const std::string& position, const std::string& node) = 0;
    virtual nlohmann::ordered_json show_ev(const std::string& position, const std::string& node) = 0;
    virtual nlohmann::ordered_json show_strategy(const std::string& node) = 0;
};

} // namespace tv
