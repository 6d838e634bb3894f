#pragma once

#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/ordered_map.h"
#include "sources/preflop_files.h"

#include <QMetaType>

#include <optional>
#include <string>
#include <utility>

namespace tv {

// Action key to the run file it leads to, in file order.
using PreflopOptions = OrderedMap<std::string>;

// One seat of the preflop hand with its own line.
class PlayerTH {
public:
    PlayerTH(std::string name = "BTN", const Decimal& eff_stack = Decimal(0));

    const std::string& name() const { return m_name; }
    const Decimal& stack_size() const { return m_stack_size; }
    const Decimal& bet_size() const { return m_bet_size; }
    // The stack follows: what the seat was built with minus its bet.
    void set_bet_size(const Decimal& bet);
    const Decimal& eff_stack() const { return m_eff_stack; }
    bool is_active() const { return m_active; }
    void set_active(bool active) { m_active = active; }
    bool is_player_to_act() const { return m_is_player_to_act; }
    void set_is_player_to_act(bool flag) { m_is_player_to_act = flag; }
    bool was_previous_player_to_act() const { return m_was_previous_player_to_act; }
    void set_was_previous_player_to_act(bool flag) { m_was_previous_player_to_act = flag; }
    const std::optional<PreflopOptions>& actions() const { return m_actions; }
    void set_actions(std::optional<PreflopOptions> actions);
    const std::optional<PreflopOptions>& prev_actions() const { return m_prev_actions; }
    const std::string& latest_action() const { return m_latest_action; }
    // Moves the old action to previous_action and applies the new one's amount.
    void set_latest_action(const std::string& action, std::optional<Decimal> amount = std::nullopt);
    const std::string& previous_action() const { return m_previous_action; }
    const std::optional<PreflopHandTable>& prior_range() const { return m_prior_range; }
    const std::optional<PreflopHandTable>& future_range() const { return m_future_range; }
    void set_future_range(std::optional<PreflopHandTable> range);

private:
    std::string m_name;
    Decimal m_stack_size;
    Decimal m_bet_size;
    Decimal m_eff_stack;
    bool m_active = true;
    bool m_is_player_to_act = false;
    bool m_was_previous_player_to_act = false;
    std::optional<PreflopOptions> m_actions;
    std::optional<PreflopOptions> m_prev_actions;
    std::string m_latest_action;
    std::string m_previous_action;
    std::optional<PreflopHandTable> m_prior_range;
    std::optional<PreflopHandTable> m_future_range;
};

using PreflopSeats = OrderedMap<PlayerTH>;

// The preflop hand on display. A plain value: copies own their seat records.
class GameStatePreflop {
public:
    explicit GameStatePreflop(Situation situation = Situation::HU);

    Situation situation;
    int effective_stack = 0;
    bool open_strategy = true;
    Player player_to_act;
    Decimal pot_size;
    // Total put in by each seat, and what each has behind, in big blinds.
    PerSeat<Decimal> bet_sizes;
    PerSeat<Decimal> stack_sizes;
    PreflopSeats th_players;

    void init_players();
    PlayerTH* get_current_active_player();
};

GameStatePreflop init_game_state_from_game_state(const GameStatePreflop& state);
// "08bb", "20bb".
std::string stack_folder_text(int effective_stack);
// The opening file of the spot, or none when the state is past its opening.
std::optional<std::string> get_3h_file(GameStatePreflop* state);
std::optional<PreflopOptions> get_mapped_actions(const std::string& path, const std::string& seat_name);
void set_next_player_to_act(PreflopSeats& players);
// Applies the label for the seat to act; the path of the file that follows, or none (state unchanged).
std::pair<std::optional<std::string>, GameStatePreflop&> traverse_3h_tree(
    GameStatePreflop& state, std::string label);

} // namespace tv

Q_DECLARE_METATYPE(tv::GameStatePreflop)
