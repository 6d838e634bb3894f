/*
 * Keeps the live preflop state and its recorded steps, and announces writes through Qt signals
 * without comparing old and new values. A new situation, effective stack or whole state ends in
 * refresh_seats(), which derives the stacks from the effective stack and the bets and then
 * announces seats and pot. History and active index are set separately, history first.
 */
#include "viewer/model/preflop_poker_table_model.h"

#include "foundation/error.h"
#include "sources/error_handler.h"

namespace tv {

PreflopPokerTableModel::PreflopPokerTableModel(QObject* parent)
    : QObject(parent)
    , m_state(Situation::HU)
{
    qRegisterMetaType<PreflopHistory>("tv::PreflopHistory");
    qRegisterMetaType<GameStatePreflop>("tv::GameStatePreflop");
    qRegisterMetaType<SeatAmounts>("tv::SeatAmounts");
    register_enum_metatypes();
}

namespace {

// Every seat gets an entry, so receivers can redraw the whole table from one signal even when a
// single seat changed.
SeatAmounts seat_amounts(const PerSeat<Decimal>& amounts)
{
    SeatAmounts out;
    for (const Player player : ALL_PLAYERS)
        out.emplace(player, amounts[player]);
    return out;
}

} // namespace

SeatAmounts PreflopPokerTableModel::stacks() const
{
    return seat_amounts(m_state.stack_sizes);
}

SeatAmounts PreflopPokerTableModel::bets() const
{
    return seat_amounts(m_state.bet_sizes);
}

void PreflopPokerTableModel::set_game_state(const GameStatePreflop& state)
{
    m_state = state;
    Q_EMIT game_state_changed(m_state);
    // Overwrites the stacks that came with the given state by derived ones. Slots of
    // game_state_changed run before this and still see the stacks as passed in.
    refresh_seats();
}

void PreflopPokerTableModel::set_historical_game_states(const PreflopHistory& history)
{
    m_history = history;
    Q_EMIT historical_game_states_changed(m_history);
}

void PreflopPokerTableModel::set_active_game_state_index(std::optional<int> index)
{
    // An index missing from the history is stored as none, which is why the history has to be set
    // before it.
    m_active_index = index && m_history.count(*index) ? index : std::nullopt;
    Q_EMIT active_game_state_changed();
}

bool PreflopPokerTableModel::set_situation(int value)
{
    // Checked before the cast, so a number outside the range never becomes a Situation. The test
    // relies on HU and UNDEFINED being the lowest and highest values; UNDEFINED itself is
    // accepted.
    if (value < value_of(Situation::HU) || value > value_of(Situation::UNDEFINED)) {
        const std::string description
            = "[PokerTable(Model)] Cannot set given situation: " + std::to_string(value);
        log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL, description);
        const auto [title, base]
            = get_localized_string_for_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR);
        (void)base;
        show_error_message(title,
            standard_error_message(description, "situation - i: " + std::to_string(value)),
            ActionDict::button("Ok"));
        return false;
    }
    const Situation situation = static_cast<Situation>(value);
    // The reset replaces m_state as a whole, so it must run before the new fields are written.
    reset_game_state();
    m_state.situation = situation;
    m_state.player_to_act
        = situation == Situation::HU || situation == Situation::SB_VS_BB ? Player::SB : Player::BTN;
    Q_EMIT situation_changed(situation);
    refresh_seats();
    return true;
}

void PreflopPokerTableModel::set_effective_stack_size(int stack)
{
    // Runs first because it replaces m_state; the new stack must then be in place before
    // refresh_seats() derives from it.
    reset_game_state();
    m_state.effective_stack = stack;
    m_state.init_players();
    Q_EMIT effective_stack_size_changed(stack);
    refresh_seats();
}

void PreflopPokerTableModel::set_pot_size(const Decimal& pot)
{
    m_state.pot_size = pot;
    Q_EMIT pot_size_changed(pot.to_double());
}

void PreflopPokerTableModel::set_bet_size(Player player, const Decimal& value)
{
    // Changes the bet alone. The seat's stack does not follow until refresh_seats() runs.
    m_state.bet_sizes[player] = value;
    Q_EMIT bet_sizes_changed(bets());
}

void PreflopPokerTableModel::set_stack_size(Player player, const Decimal& value)
{
    m_state.stack_sizes[player] = value;
    Q_EMIT stack_sizes_changed(stacks());
}

void PreflopPokerTableModel::refresh_seats()
{
    const Decimal eff(m_state.effective_stack);
    GameStatePreflop& s = m_state;
    if (s.effective_stack <= 0) {
        // No stack chosen yet: no spot, so no blinds posted and no stacks; the table reads as a new one.
        s.bet_sizes = { Decimal(0), Decimal(0), Decimal(0) };
        s.pot_size = Decimal(0);
    }
    // A seat never has less than nothing behind.
    const auto behind = [](const Decimal& stack) { return stack < Decimal(0) ? Decimal(0) : stack; };
    PerSeat<Decimal> stacks;
    for (const Player player : ALL_PLAYERS)
        stacks[player] = eff - s.bet_sizes[player];
    // One seat gets a fixed stack here, whatever its bet entry says. With an effective stack of
    // 100, BTN has 100 in the first two situations, BB has 99 in BTN_VS_SB and SB has 99.5 in
    // BTN_VS_BB.
    if (s.situation == Situation::HU || s.situation == Situation::SB_VS_BB)
        stacks[Player::BTN] = eff;
    else if (s.situation == Situation::BTN_VS_SB)
        stacks[Player::BB] = eff - Decimal(1);
    else if (s.situation == Situation::BTN_VS_BB)
        stacks[Player::SB] = eff - *Decimal::from_string("0.5");
    // With stack 0, BTN_VS_SB gives BB 0 - 1 = -1, which is stored as 0. Each call announces the
    // full map, so the earlier signals of this loop can still hold old stacks of seats that come
    // later.
    for (const Player player : ALL_PLAYERS)
        set_stack_size(player, behind(stacks[player]));
    // Then each seat's bet and stack again, seat by seat, as listeners expect them.
    for (const Player player : ALL_PLAYERS) {
        set_bet_size(player, m_state.bet_sizes[player]);
        set_stack_size(player, m_state.stack_sizes[player]);
    }
    // Writes the pot back unchanged, just to announce it.
    set_pot_size(m_state.pot_size);
}

void PreflopPokerTableModel::reset_game_state()
{
    // The live state is rebuilt from the old one, not only the history emptied. No signal is sent;
    // the setters that call this announce afterwards.
    m_state = init_game_state_from_game_state(m_state);
    m_history.clear();
    m_active_index.reset();
}

} // namespace tv
