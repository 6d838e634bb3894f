#pragma once

#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/ordered_map.h"
#include "solver/solver_state.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// Seat to amount, always the three entries SB, BB and BTN.
using SeatAmounts = std::map<Player, Decimal>;
// Action key ("CHECK", "BET 2.5", "ALLIN") to the child's node id, in the solver's order.
using BettingActions = OrderedMap<std::string>;

// The out-of-position seat of a two-player spot; BB for anything else.
Player out_of_position_seat(Situation situation);
// "HU", "SB_VS_BB", ... as the member is named.
std::string situation_member_name(Situation situation);

// The postflop hand at one node of a solved tree, amounts in big blinds. A plain value: copies own
// everything, tables included.
class GameStatePostflop {
public:
    explicit GameStatePostflop(Situation situation = Situation::UNDEFINED);

    const std::string& current_node() const { return m_current_node; }
    void set_current_node(std::string node) { m_current_node = std::move(node); }
    // No type until the state has been placed at a node.
    std::optional<NodeType> current_node_type() const { return m_current_node_type; }
    void set_current_node_type(std::optional<NodeType> type) { m_current_node_type = type; }
    Situation situation() const { return m_situation; }
    void set_situation(Situation situation) { m_situation = situation; }
    const Decimal& eff_stack_size() const { return m_eff_stack_size; }
    void set_eff_stack_size(const Decimal& stack) { m_eff_stack_size = stack; }
    // The stack every seat had before the preflop action (the spot's chosen stack); zero when not
    // known. The solver's effective stack is what is left at the flop, so a seat that folded preflop
    // is measured from this one.
    const Decimal& starting_stack() const { return m_starting_stack; }
    void set_starting_stack(const Decimal& stack) { m_starting_stack = stack; }
    Player player_to_act() const { return m_player_to_act; }
    void set_player_to_act(Player player) { m_player_to_act = player; }
    const Decimal& preflop_pot_size() const { return m_preflop_pot_size; }
    void set_preflop_pot_size(const Decimal& pot) { m_preflop_pot_size = pot; }
    const Decimal& pot_size() const { return m_pot_size; }
    void set_pot_size(const Decimal& pot) { m_pot_size = pot; }
    const std::vector<std::string>& board() const { return m_board; }
    void set_board(std::vector<std::string> board) { m_board = std::move(board); }
    const BettingActions& betting_actions() const { return m_betting_actions; }
    void set_betting_actions(BettingActions actions) { m_betting_actions = std::move(actions); }
    const SolverState& solver_state() const { return m_solver_state; }
    void set_solver_state(SolverState state) { m_solver_state = std::move(state); }

    const Decimal& bet_size(Player player) const { return m_bet_sizes[player]; }
    const Decimal& stack_size(Player player) const { return m_stack_sizes[player]; }
    const Decimal& sb_bet_size() const { return bet_size(Player::SB); }
    const Decimal& sb_stack_size() const { return stack_size(Player::SB); }
    const Decimal& bb_bet_size() const { return bet_size(Player::BB); }
    const Decimal& bb_stack_size() const { return stack_size(Player::BB); }
    const Decimal& btn_bet_size() const { return bet_size(Player::BTN); }
    const Decimal& btn_stack_size() const { return stack_size(Player::BTN); }

    SeatAmounts stack_sizes() const;
    SeatAmounts bet_sizes() const;
    // Take (OOP, IP) and spread it over the seats by situation. Bad input changes nothing, is logged and
    // shown; the result says whether anything was stored.
    bool set_stack_sizes(const std::vector<Decimal>& oop_ip);
    bool set_bet_sizes(const std::vector<Decimal>& oop_ip);

    bool operator==(const GameStatePostflop& other) const;
    bool operator!=(const GameStatePostflop& other) const { return !(*this == other); }

private:
    bool check_pair(const char* writer, const std::vector<Decimal>& oop_ip) const;

    std::string m_current_node;
    std::optional<NodeType> m_current_node_type;
    Situation m_situation;
    Decimal m_eff_stack_size;
    Decimal m_starting_stack;
    Player m_player_to_act;
    Decimal m_preflop_pot_size;
    Decimal m_pot_size;
    std::vector<std::string> m_board;
    PerSeat<Decimal> m_bet_sizes;
    PerSeat<Decimal> m_stack_sizes;
    BettingActions m_betting_actions;
    SolverState m_solver_state;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::GameStatePostflop)
