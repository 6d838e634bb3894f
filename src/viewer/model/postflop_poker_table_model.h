#pragma once

#include "viewer/model/game_state_postflop.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace tv {

// One step of the hand history: the action key or card that led to it and the state at that step.
struct PostflopHistoryEntry {
    std::string label;
    GameStatePostflop state;
};
using PostflopHistory = std::map<int, PostflopHistoryEntry>;

// The table at one instant between two controller operations: what a reader outside the controller sees.
struct PostflopTableSnapshot {
    GameStatePostflop state;
    PostflopHistory history;
    std::optional<int> active_index;
};

// The postflop hand on display for one table, with its history. Its controller writes it from a job
// thread and from the interface thread and holds the operation lock for each whole operation, so no
// reader sees half a step. Only the controller and this class take that lock: everyone else reads the
// signals' arguments or snapshot(). The plain readers below are for the controller inside an operation
// and for code on the one thread that writes.
class PostflopPokerTableModel : public QObject {
    Q_OBJECT
public:
    explicit PostflopPokerTableModel(QObject* parent = nullptr);

    // A copy of state, history and active step, taken under the operation lock.
    PostflopTableSnapshot snapshot() const;
    // The trainer's review shows a stored state in place of the live one, as one operation.
    void show_stored_state(const GameStatePostflop& state);

    const PostflopHistory& historical_game_states() const { return m_history; }
    void set_historical_game_states(const PostflopHistory& history);
    std::optional<int> active_game_state_index() const { return m_active_index; }
    void set_active_game_state_index(std::optional<int> index);
    // A step receives its node's tables when the table leaves it.
    void store_step_solver_state(int index, const SolverState& tables);
    // Drops the steps after the active one and adds the live state after them as a new step, in place;
    // the new step's index.
    int branch_from_active_step(const std::string& label);

    GameStatePostflop& game_state() { return m_state; }
    const GameStatePostflop& game_state() const { return m_state; }
    void set_game_state(const GameStatePostflop& state);

    void set_current_node(const std::string& node);
    void set_current_node_type(std::optional<NodeType> type);
    void set_situation(Situation situation);
    void set_effective_stack_size(const Decimal& stack);
    // No signal of its own: the next stack write announces what it changes.
    void set_starting_stack(const Decimal& stack) { m_state.set_starting_stack(stack); }
    void set_pot_size(const Decimal& pot);
    void set_board(const std::vector<std::string>& board);
    void set_player_to_act(Player player);
    void set_preflop_pot_size(const Decimal& pot);
    void set_betting_actions(const BettingActions& actions);
    bool set_stack_sizes(const std::vector<Decimal>& oop_ip);
    bool set_bet_sizes(const std::vector<Decimal>& oop_ip);

    const Decimal& bet_size(Player player) const { return m_state.bet_size(player); }
    const Decimal& stack_size(Player player) const { return m_state.stack_size(player); }
    const Decimal& sb_bet_size() const { return m_state.sb_bet_size(); }
    const Decimal& sb_stack_size() const { return m_state.sb_stack_size(); }
    const Decimal& bb_bet_size() const { return m_state.bb_bet_size(); }
    const Decimal& bb_stack_size() const { return m_state.bb_stack_size(); }
    const Decimal& btn_bet_size() const { return m_state.btn_bet_size(); }
    const Decimal& btn_stack_size() const { return m_state.btn_stack_size(); }

    // Empties history and active index without a signal; the live state stays.
    void reset_game_state();

Q_SIGNALS:
    void historical_game_states_changed(const tv::PostflopHistory& history);
    void active_game_state_changed();
    void current_node_changed(QString node);
    void current_node_type_changed(std::optional<tv::NodeType> type);
    void situation_changed(tv::Situation situation);
    void effective_stack_size_changed(int stack);
    void pot_size_changed(double pot);
    void stack_sizes_changed(tv::SeatAmounts stacks);
    void bet_sizes_changed(tv::SeatAmounts bets);
    void board_changed(QStringList board);
    void player_to_act_changed(tv::Player player);
    void preflop_pot_size_changed(double pot);
    void betting_actions_changed(tv::BettingActions actions);
    void solver_state_changed();

protected:
    // A receiver that connects late has seen no amounts yet: the next ones are announced again.
    void connectNotify(const QMetaMethod& signal) override;

private:
    friend class PostflopPokerTableController;
    std::recursive_mutex& operation_lock() const { return m_lock; }

    // The amounts of one signal last announced: each announcement lays the whole table out again, so
    // amounts equal to those, digit for digit, are not announced again.
    struct Announced {
        std::optional<SeatAmounts> last;
        // Set when a receiver connects: the next amounts go out whatever was announced before.
        std::atomic<bool> again { false };
        // Whether these amounts are to be announced; noted as the last when they are.
        bool due(const SeatAmounts& amounts);
        void sent(const SeatAmounts& amounts);
    };

    mutable std::recursive_mutex m_lock;
    GameStatePostflop m_state;
    Announced m_stacks;
    Announced m_bets;
    PostflopHistory m_history;
    std::optional<int> m_active_index;
};

QStringList to_string_list(const std::vector<std::string>& items);

} // namespace tv

Q_DECLARE_METATYPE(tv::PostflopHistory)
Q_DECLARE_METATYPE(tv::SeatAmounts)
Q_DECLARE_METATYPE(tv::BettingActions)
