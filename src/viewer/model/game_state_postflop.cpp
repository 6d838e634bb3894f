/*
 * Holds the amounts of a postflop spot per seat, while callers supply them as an out-of-position
 * and in-position pair. Both pair setters first pass through check_pair, which reports bad input,
 * and then use the situation to decide which seat gets which number. The third seat receives a
 * derived stack and a marker bet. PerSeat values are written in the order SB, BB, BTN throughout.
 */
#include "viewer/model/game_state_postflop.h"

#include "foundation/error.h"
#include "sources/error_handler.h"

namespace tv {

namespace {

std::string list_text(const std::vector<Decimal>& values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += values[i].to_string();
    }
    return text + "]";
}

} // namespace

// Heads-up the SB acts last after the flop, so HU gives BB, whereas SB_VS_BB gives SB.
Player out_of_position_seat(Situation situation)
{
    return situation == Situation::SB_VS_BB || situation == Situation::BTN_VS_SB ? Player::SB : Player::BB;
}

std::string situation_member_name(Situation situation)
{
    switch (situation) {
    case Situation::HU: return "HU";
    case Situation::SB_VS_BB: return "SB_VS_BB";
    case Situation::BTN_VS_BB: return "BTN_VS_BB";
    case Situation::BTN_VS_SB: return "BTN_VS_SB";
    case Situation::TH_ROUTING: return "TH_ROUTING";
    case Situation::UNDEFINED: return "UNDEFINED";
    }
    // A value outside the enumerators still gets a text, its number, for the error messages.
    return std::to_string(static_cast<int>(situation));
}

GameStatePostflop::GameStatePostflop(Situation situation)
    : m_situation(situation)
    , m_player_to_act(out_of_position_seat(situation))
{
}

SeatAmounts GameStatePostflop::stack_sizes() const
{
    SeatAmounts out;
    for (const Player player : ALL_PLAYERS)
        out.emplace(player, m_stack_sizes[player]);
    return out;
}

SeatAmounts GameStatePostflop::bet_sizes() const
{
    SeatAmounts out;
    for (const Player player : ALL_PLAYERS)
        out.emplace(player, m_bet_sizes[player]);
    return out;
}

// The writer's name selects the word in the message and is repeated in its details, so the setters
// pass "stack_sizes" or "bet_sizes".
bool GameStatePostflop::check_pair(const char* writer, const std::vector<Decimal>& oop_ip) const
{
    std::string description;
    const std::string name(writer);
    // The length goes first, because the setters index entries 0 and 1 once this returns true.
    if (oop_ip.size() != 2) {
        description = std::string("[PokerTable(Controller)] ") + (name == "stack_sizes" ? "Stack" : "Bet")
            + " size invalid length: " + list_text(oop_ip);
    } else if (m_situation == Situation::UNDEFINED || m_situation == Situation::TH_ROUTING) {
        description = "[PokerTable(Controller)] Not a valid SITUATION: " + situation_member_name(m_situation);
    } else {
        return true;
    }
    log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL, description);
    const auto [title, base]
        = get_localized_string_for_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM);
    (void)base;
    show_error_message(title,
        standard_error_message(
            description, name + " - i: " + situation_member_name(m_situation) + "/" + list_text(oop_ip)),
        ActionDict::button("Ok"));
    return false;
}

bool GameStatePostflop::set_stack_sizes(const std::vector<Decimal>& oop_ip)
{
    if (!check_pair("stack_sizes", oop_ip))
        return false;
    const Decimal& oop = oop_ip[0];
    const Decimal& ip = oop_ip[1];
    // The seat out of the hand put in at most its blind, from the stack it started with.
    const Decimal& start = m_starting_stack > Decimal(0) ? m_starting_stack : m_eff_stack_size;
    // For BTN_VS_BB with a starting stack of 25 and the pair (22, 22), SB gets 25 - 0.5 = 24.5, BB
    // 22 and BTN 22. A starting stack of zero means the effective stack is used in its place.
    switch (m_situation) {
    case Situation::HU: m_stack_sizes = { ip, oop, start }; break;
    case Situation::SB_VS_BB: m_stack_sizes = { oop, ip, start }; break;
    case Situation::BTN_VS_SB: m_stack_sizes = { oop, start - Decimal(1), ip }; break;
    case Situation::BTN_VS_BB: m_stack_sizes = { start - *Decimal::from_string("0.5"), oop, ip }; break;
    default: return false;
    }
    return true;
}

bool GameStatePostflop::set_bet_sizes(const std::vector<Decimal>& oop_ip)
{
    if (!check_pair("bet_sizes", oop_ip))
        return false;
    const Decimal& oop = oop_ip[0];
    const Decimal& ip = oop_ip[1];
    // Marks the seat that is not in the hand, as distinct from a bet of 0 by a seat that is.
    // BTN_VS_BB with (0, 2) stores SB -1, BB 0, BTN 2.
    const Decimal out(-1);
    switch (m_situation) {
    case Situation::HU: m_bet_sizes = { ip, oop, out }; break;
    case Situation::SB_VS_BB: m_bet_sizes = { oop, ip, out }; break;
    case Situation::BTN_VS_SB: m_bet_sizes = { oop, out, ip }; break;
    case Situation::BTN_VS_BB: m_bet_sizes = { out, oop, ip }; break;
    default: return false;
    }
    return true;
}

// Every data member takes part, so a new one has to be added here or states differing only in it
// compare equal.
bool GameStatePostflop::operator==(const GameStatePostflop& other) const
{
    return m_current_node == other.m_current_node && m_current_node_type == other.m_current_node_type
        && m_situation == other.m_situation && m_eff_stack_size == other.m_eff_stack_size
        && m_starting_stack == other.m_starting_stack && m_player_to_act == other.m_player_to_act
        && m_preflop_pot_size == other.m_preflop_pot_size && m_pot_size == other.m_pot_size
        && m_board == other.m_board && m_bet_sizes == other.m_bet_sizes
        && m_stack_sizes == other.m_stack_sizes && m_betting_actions == other.m_betting_actions
        && m_solver_state == other.m_solver_state;
}

} // namespace tv
