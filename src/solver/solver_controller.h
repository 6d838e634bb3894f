#pragma once

#include "foundation/enums.h"
#include "foundation/json.h"
#include "solver/solver_model.h"
#include "sources/solver_response.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <string>

namespace tv {

class SolverWorker;

// The one door to a solver: runs each operation against the model's active backend, one at a time,
// checks the answer and turns strategy, range, equity and expected-value answers into display tables.
class SolverController : public QObject {
    Q_OBJECT
public:
    explicit SolverController(SolverModel* model, SolverWorker* queue = nullptr, QObject* parent = nullptr);

    // Each returns the backend's reply, or an empty dictionary while another operation runs.
    nlohmann::ordered_json start_solver(SolverType type);
    nlohmann::ordered_json exit_solver();
    nlohmann::ordered_json set_threads(int thread_count);
    nlohmann::ordered_json load_tree(const std::string& tree_name);
    nlohmann::ordered_json show_node(const std::string& node);
    nlohmann::ordered_json show_children(const std::string& node);
    nlohmann::ordered_json solver_time();
    nlohmann::ordered_json show_effective_stack();
    nlohmann::ordered_json show_range(const std::string& position, const std::string& node);
    nlohmann::ordered_json show_equity(const std::string& position, const std::string& node);
    nlohmann::ordered_json show_ev(const std::string& position, const std::string& node);
    nlohmann::ordered_json show_strategy(const std::string& node);
    // The same for a caller that stores the strategy table itself: a valid answer comes back in read
    // (per-action values stored), so it is neither read nor built twice.
    nlohmann::ordered_json show_strategy(const std::string& node, std::optional<SolverResponse>& read);

    bool is_running() const { return m_busy; }
    SolverModel* model() const { return m_model; }
    SolverWorker* job_queue() const { return m_queue; }
    SolverType current_solver_type() const;

    // Builds and stores the strategy table from an answer already unwrapped, without asking the solver.
    void set_strategy_manually(const SolverResponse& payload);
    // The answer's payload when the reply is valid (signalling a solver failure found in it).
    std::optional<SolverResponse> check_solver_response_valid(const nlohmann::ordered_json& reply);
    // Empties the six range, equity and expected-value tables; runs also while busy.
    void reset_statistics();

    // The file of a tree name below the local tree root: a/a_b_c_d/a_b_c_d_e.cfr.
    static std::string local_tree_path(const std::string& tree_root, const std::string& tree_name);
    static constexpr std::size_t MAX_TREE_NAME_LENGTH = 256;
    static bool is_valid_tree_name(const std::string& tree_name);
    static bool is_valid_node_id(const std::string& node);

Q_SIGNALS:
    void solver_error_signal(QString text);

private:
    template <typename Call> nlohmann::ordered_json run(Call&& call, const char* refusal = nullptr);
    // The validity test of an operation's own answer: a solver failure found in it is also logged and
    // shown through the error reporter, naming the operation.
    std::optional<SolverResponse> checked(const nlohmann::ordered_json& reply, const char* operation);
    std::optional<SolverResponse> validate(const nlohmann::ordered_json& reply, const char* operation);
    void report_solver_error(const std::string& operation, const std::string& text);
    nlohmann::ordered_json refuse(const std::string& text);

    void store_range(const SolverResponse& payload);
    void store_equity(const SolverResponse& payload);
    void store_ev(const SolverResponse& payload);
    void store_strategy(const SolverResponse& payload);
    void store_action_evs(const SolverResponse& payload);
    nlohmann::ordered_json ask_strategy(const std::string& node, std::optional<SolverResponse>* read);

    SolverModel* m_model;
    SolverWorker* m_queue;
    std::atomic<bool> m_busy { false };
};

} // namespace tv
