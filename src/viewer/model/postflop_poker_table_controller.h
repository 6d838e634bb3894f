#pragma once

#include "foundation/json.h"
#include "solver/solver_controller.h"
#include "viewer/model/postflop_poker_table_model.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// The seat that decides at OOP_DEC and at IP_DEC in a two-player spot; empty for any other situation.
using DecisionSeats = std::map<NodeType, Player>;

// Walks a solved postflop tree for one table: every solver call goes through the solver controller,
// every answer becomes fields of the table model and one history step per node.
class PostflopPokerTableController : public QObject {
    Q_OBJECT
public:
    PostflopPokerTableController(
        PostflopPokerTableModel* model, SolverController* solver_controller, QObject* parent = nullptr);

    PostflopPokerTableModel* model() const { return m_model; }
    SolverController* solver_controller() const { return m_solver_controller; }
    SolverModel* solver_model() const { return m_solver_controller->model(); }
    SolverType current_solver_type() const { return m_solver_controller->current_solver_type(); }

    // Job-thread operations. The result is empty, or the server's reply when it carried no answer.
    nlohmann::ordered_json load_initial_situation(std::optional<Situation> situation,
        std::optional<int> eff_stack, const std::optional<std::string>& preflop_action,
        const std::optional<std::vector<std::string>>& flop);
    nlohmann::ordered_json fetch_table_information(const std::string& label);

    // Interface-thread return to a stored step; false when the index is not in the history.
    bool fetch_table_information_for_index(int index);

    MatrixTable get_current_strategy() const;
    // The same table as stored, shared instead of copied.
    SharedMatrixTable shared_current_strategy() const;
    MatrixTable get_evs_for_actions() const;
    std::optional<NodeType> get_current_node_type() const;
    DecisionSeats get_ip_oop_players() const;
    static DecisionSeats ip_oop_players(Situation situation);

    void reset_historical_game_states();
    // Interface thread: another spot was chosen. The old tree's node, seats, history and tables go at
    // once, so nothing of it stays on screen or clickable; the new situation's seats are shown empty.
    void clear_spot(Situation situation);

public Q_SLOTS:
    void change_situation(int situation);
    void change_effective_stack_size(double stack);
    void change_board(const QStringList& board);
    void fetch_previous_table_information();
    void highlight_matrix_cells(const QString& title);
    void switch_from_preflop_to_postflop(
        const QString& situation, const QString& stack, const QString& action);

Q_SIGNALS:
    void is_busy_signal();
    void table_information_changed_signal(bool new_tree);
    // clear_spot emptied the table: no node, no history, no tables.
    void spot_cleared_signal();
    void highlight_cells_signal(QString title);
    void split_node_signal();
    void switched_to_postflop_signal(QString situation, QString stack, QString action);

private:
    void apply_node_data(const SolverResponse& answer, const char* operation);
    void write_bets(const NodeInfo& node, const char* operation);
    void write_player_to_act(NodeType node_type);
    BettingActions betting_actions_of(const SolverResponse& answer) const;
    void store_tables_into_active_step();
    void show_tables_of_active_step();

    // A node step waiting for its answer: the step it left and that step's tables. The solver model
    // already holds the new node's tables once the answer is in, before the step is recorded.
    struct PendingStep {
        int origin = 0;
        std::string node;
        SolverState tables;
    };

    PostflopPokerTableModel* m_model;
    SolverController* m_solver_controller;
    std::optional<PendingStep> m_pending_step; // guarded by the model's operation lock
};

} // namespace tv
