#include "viewer/model/preflop_poker_table_model.h"

#include "foundation/error.h"
#include "sources/error_handler.h"

namespace tv {

PreflopPokerTableModel::PreflopPokerTableModel(QObject* parent)
    : QObject(parent), m_state(Situation::HU)
{
    qRegisterMetaType<PreflopHistory>("tv::PreflopHistory");
    qRegisterMetaType<GameStatePreflop>("tv::GameStatePreflop");
    qRegisterMetaType<SeatAmounts>("tv::SeatAmounts");
    register_enum_metatypes();
}

SeatAmounts PreflopPokerTableModel::stacks() const
{
    return {{Player::SB, m_state.sb_stack_size}, {Player::BB, m_state.bb_stack_size},
        {Player::BTN, m_state.btn_stack_size}};
}

SeatAmounts PreflopPokerTableModel::bets() const
{
    return {{Player::SB, m_state.sb_bet_size}, {Player::BB, m_state.bb_bet_size},
        {Player::BTN, m_state.btn_bet_size}};
}

void PreflopPokerTableModel::set_game_state(const GameStatePreflop& state)
{
    m_state = state;
    Q_EMIT game_state_changed(m_state);
    refresh_seats();
}

void PreflopPokerTableModel::set_historical_game_states(const PreflopHistory& history)
{
    m_history = history;
    Q_EMIT historical_game_states_changed(m_history);
}

void PreflopPokerTableModel::set_active_game_state_index(std::optional<int> index)
{
    m_active_index = index && m_history.count(*index) ? index : std::nullopt;
    Q_EMIT active_game_state_changed();
}

bool PreflopPokerTableModel::set_situation(int value)
{
    if (value < value_of(Situation::HU) || value > value_of(Situation::UNDEFINED)) {
        const std::string description = "[PokerTable(Model)] Cannot set given situation: " + std::to_string(value);
        log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL, description);
        const auto [title, base] = get_localized_string_for_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR);
        (void)base;
        show_error_message(title, standard_error_message(description, "situation - i: " + std::to_string(value)),
            ActionDict::button("Ok"));
        return false;
    }
    const Situation situation = static_cast<Situation>(value);
    reset_game_state();
    m_state.situation = situation;
    m_state.player_to_act = situation == Situation::HU || situation == Situation::SB_VS_BB ? Player::SB : Player::BTN;
    Q_EMIT situation_changed(situation);
    refresh_seats();
    return true;
}

void PreflopPokerTableModel::set_effective_stack_size(int stack)
{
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

#define TV_SEAT_WRITER(name, field, signal, map)                                                                   \
    void PreflopPokerTableModel::name(const Decimal& value)                                                        \
    {                                                                                                              \
        m_state.field = value;                                                                                     \
        Q_EMIT signal(map());                                                                                      \
    }
TV_SEAT_WRITER(set_sb_bet_size, sb_bet_size, bet_sizes_changed, bets)
TV_SEAT_WRITER(set_sb_stack_size, sb_stack_size, stack_sizes_changed, stacks)
TV_SEAT_WRITER(set_bb_bet_size, bb_bet_size, bet_sizes_changed, bets)
TV_SEAT_WRITER(set_bb_stack_size, bb_stack_size, stack_sizes_changed, stacks)
TV_SEAT_WRITER(set_btn_bet_size, btn_bet_size, bet_sizes_changed, bets)
TV_SEAT_WRITER(set_btn_stack_size, btn_stack_size, stack_sizes_changed, stacks)
#undef TV_SEAT_WRITER

void PreflopPokerTableModel::refresh_seats()
{
    const Decimal eff(m_state.effective_stack);
    GameStatePreflop& s = m_state;
    if (s.effective_stack <= 0) {
        // No stack chosen yet: no spot, so no blinds posted and no stacks; the table reads as a new one.
        s.sb_bet_size = s.bb_bet_size = s.btn_bet_size = s.pot_size = Decimal(0);
    }
    // A seat never has less than nothing behind.
    const auto behind = [](const Decimal& stack) { return stack < Decimal(0) ? Decimal(0) : stack; };
    Decimal sb = eff - s.sb_bet_size;
    Decimal bb = eff - s.bb_bet_size;
    Decimal btn = eff - s.btn_bet_size;
    if (s.situation == Situation::HU || s.situation == Situation::SB_VS_BB)
        btn = eff;
    else if (s.situation == Situation::BTN_VS_SB)
        bb = eff - Decimal(1);
    else if (s.situation == Situation::BTN_VS_BB)
        sb = eff - *Decimal::from_string("0.5");
    set_sb_stack_size(behind(sb));
    set_bb_stack_size(behind(bb));
    set_btn_stack_size(behind(btn));
    set_sb_bet_size(m_state.sb_bet_size);
    set_sb_stack_size(m_state.sb_stack_size);
    set_bb_bet_size(m_state.bb_bet_size);
    set_bb_stack_size(m_state.bb_stack_size);
    set_btn_bet_size(m_state.btn_bet_size);
    set_btn_stack_size(m_state.btn_stack_size);
    set_pot_size(m_state.pot_size);
}

void PreflopPokerTableModel::reset_game_state()
{
    m_state = init_game_state_from_game_state(m_state);
    m_history.clear();
    m_active_index.reset();
}

} // namespace tv
