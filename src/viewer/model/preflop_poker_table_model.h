#pragma once

#include "viewer/model/game_state_postflop.h"
#include "viewer/model/game_state_preflop.h"

#include <QObject>

#include <map>
#include <optional>

namespace tv {

// One recorded preflop step: the run file shown, the label that led to it and the state.
struct PreflopHistoryEntry {
    std::string path;
    std::string label;
    GameStatePreflop state;
};
using PreflopHistory = std::map<int, PreflopHistoryEntry>;

// The preflop hand on display; interface thread only.
class PreflopPokerTableModel : public QObject {
    Q_OBJECT
public:
    explicit PreflopPokerTableModel(QObject* parent = nullptr);

    GameStatePreflop& game_state() { return m_state; }
    void set_game_state(const GameStatePreflop& state);
    const PreflopHistory& historical_game_states() const { return m_history; }
    void set_historical_game_states(const PreflopHistory& history);
    std::optional<int> active_game_state_index() const { return m_active_index; }
    void set_active_game_state_index(std::optional<int> index);

    Situation situation() const { return m_state.situation; }
    // False (nothing changed, reported) for a value outside the situations.
    bool set_situation(int situation);
    int effective_stack_size() const { return m_state.effective_stack; }
    void set_effective_stack_size(int stack);
    void set_pot_size(const Decimal& pot);
    const Decimal& bet_size(Player player) const { return m_state.bet_sizes[player]; }
    const Decimal& stack_size(Player player) const { return m_state.stack_sizes[player]; }
    // Each writer announces the whole map of its kind.
    void set_bet_size(Player player, const Decimal& value);
    void set_stack_size(Player player, const Decimal& value);

    void reset_game_state();

Q_SIGNALS:
    void game_state_changed(tv::GameStatePreflop state);
    void historical_game_states_changed(tv::PreflopHistory history);
    void active_game_state_changed();
    void situation_changed(tv::Situation situation);
    void effective_stack_size_changed(int stack);
    void pot_size_changed(double pot);
    void stack_sizes_changed(tv::SeatAmounts stacks);
    void bet_sizes_changed(tv::SeatAmounts bets);

private:
    void refresh_seats();
    SeatAmounts stacks() const;
    SeatAmounts bets() const;

    GameStatePreflop m_state;
    PreflopHistory m_history;
    std::optional<int> m_active_index;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::PreflopHistory)
