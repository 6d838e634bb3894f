#pragma once

#include <QMetaType>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tv {

// Action words of action keys ("FOLD", "BET 2.5"); text-valued, no number.
enum class BettingAction { FOLD, CHECK, CALL, BET, RAISE, ALLIN };

enum class SolverType : int { LOCAL_SOLVER = 0, SERVER_SOLVER = 1 };

enum class MatrixCellMode : int { DEFAULT = 0, STRATEGY = 1, RANGE = 2, EQUITY = 3, EV = 4 };

// PROPORTIONAL is shown as the "Weighted Mode".
enum class MatrixCellDrawMode : int { DEFAULT = 0, PROPORTIONAL = 1 };

enum class ActionFrequencyMode : int { STRATEGY = 1, RANGE = 2, EQUITY = 3, EV = 4 };

enum class TableType : int { PREFLOP_T = 0, POSTFLOP_T = 1 };

// TH_ROUTING is the three-handed full game tree; UNDEFINED means no situation chosen yet.
enum class Situation : int {
    HU = 0,
    SB_VS_BB = 1,
    BTN_VS_BB = 2,
    BTN_VS_SB = 3,
    TH_ROUTING = 4,
    UNDEFINED = 5
};

enum class Player : int { SB = 0, BB = 1, BTN = 2 };

inline constexpr std::array<Player, 3> ALL_PLAYERS = { Player::SB, Player::BB, Player::BTN };

// One value for each seat, indexed by the seat.
template <typename T> class PerSeat {
public:
    constexpr PerSeat() = default;
    constexpr PerSeat(T sb, T bb, T btn)
        : m_values { sb, bb, btn }
    {
    }
    T& operator[](Player player) { return m_values[static_cast<std::size_t>(player)]; }
    const T& operator[](Player player) const { return m_values[static_cast<std::size_t>(player)]; }
    bool operator==(const PerSeat& other) const { return m_values == other.m_values; }
    bool operator!=(const PerSeat& other) const { return !(*this == other); }

private:
    std::array<T, 3> m_values {};
};

// Seat names as written in file names and on screen; text-valued, no number.
enum class PlayerName { SB, BB, BTN };

// Kinds of preflop step.
enum class Action : int {
    OPEN = 0,
    LIMP = 1,
    OPENRAISE = 2,
    ISO = 3,
    THREE_BET = 4,
    FOUR_BET = 5,
    CHECK = 6,
    CALL = 7,
    UNSUPPORTED = 8,
    IMPOSSIBLE = 9,
};

// Identifiers of title-bar and side-bar items; a value is no position in the page stack.
enum class TabBarItemId : int {
    PREFLOP_TAB = 0,
    POSTFLOP_TAB = 1,
    GTO_TRAINER = 2,
    DEVELOPMENT_TAB = 4,
    POWER_OFF_TAB = 6,
    MINIMIZE = 8,
    LABEL = 9,
    SETTINGS_TAB = 10,
};

enum class TabBarItemOrientation : int { HORIZONTAL = 0, VERTICAL = 1 };

// State of an action-timeline entry.
enum class CircleState : int { PREVIOUS = 0, ACTIVE = 1, FUTURE = 2 };

enum class SeatLayout : int { HU = 0, THREE_H = 1 };

enum class TextAlignment : int { LEFT = 0, CENTER = 1, RIGHT = 2 };

enum class PostflopNavigationMode : int {
    STRATEGY = 0,
    RANGE_IP = 1,
    RANGE_OOP = 2,
    EQUITY_IP = 3,
    EQUITY_OOP = 4,
    EV_IP = 5,
    EV_OOP = 6,
};

enum class CardSelectorMode : int { FLOP = 0, TURN = 1, RIVER = 2 };

// Kind of a game-tree node as the solver names it: who decides, a card to deal, or the hand over.
enum class NodeType { OOP_DEC, IP_DEC, SPLIT_NODE, END_NODE };

// Out of position or in position: whose range, equity or decision a value belongs to.
enum class Position { IP, OOP };

// The whole-number value of a numbered member.
template <typename E> constexpr int value_of(E member)
{
    static_assert(std::is_enum_v<E>, "value_of takes an enumeration member");
    static_assert(
        !std::is_same_v<E,
            BettingAction> && !std::is_same_v<E, PlayerName> && !std::is_same_v<E, NodeType> && !std::is_same_v<E, Position>,
        "text-valued enumerations have no number");
    return static_cast<int>(member);
}

// Text values, used unchanged in action keys and file names.
constexpr const char* text_of(BettingAction action)
{
    switch (action) {
    case BettingAction::FOLD: return "FOLD";
    case BettingAction::CHECK: return "CHECK";
    case BettingAction::CALL: return "CALL";
    case BettingAction::BET: return "BET";
    case BettingAction::RAISE: return "RAISE";
    case BettingAction::ALLIN: return "ALLIN";
    }
    return "";
}

constexpr const char* text_of(PlayerName name)
{
    switch (name) {
    case PlayerName::SB: return "SB";
    case PlayerName::BB: return "BB";
    case PlayerName::BTN: return "BTN";
    }
    return "";
}

constexpr const char* text_of(NodeType type)
{
    switch (type) {
    case NodeType::OOP_DEC: return "OOP_DEC";
    case NodeType::IP_DEC: return "IP_DEC";
    case NodeType::SPLIT_NODE: return "SPLIT_NODE";
    case NodeType::END_NODE: return "END_NODE";
    }
    return "";
}

constexpr const char* text_of(Position position)
{
    switch (position) {
    case Position::IP: return "IP";
    case Position::OOP: return "OOP";
    }
    return "";
}

// The member whose text is exactly the given word (case and blanks count); nothing for any other text.
std::optional<BettingAction> betting_action_from_text(const std::string& text);
std::optional<PlayerName> player_name_from_text(std::string_view text);
std::optional<NodeType> node_type_from_text(std::string_view text);
std::optional<Position> position_from_text(std::string_view text);

// The player who decides at a decision node; nothing at a dealt-card or end node.
std::optional<Position> deciding_position(NodeType type);
Position other_position(Position position);

// The seat name of a seat and back.
PlayerName player_name_of(Player player);
Player player_of(PlayerName name);

// Makes the enumerations usable as values of queued signals; call once before any queued connection.
void register_enum_metatypes();

} // namespace tv

Q_DECLARE_METATYPE(tv::BettingAction)
Q_DECLARE_METATYPE(tv::SolverType)
Q_DECLARE_METATYPE(tv::MatrixCellMode)
Q_DECLARE_METATYPE(tv::MatrixCellDrawMode)
Q_DECLARE_METATYPE(tv::ActionFrequencyMode)
Q_DECLARE_METATYPE(tv::TableType)
Q_DECLARE_METATYPE(tv::Situation)
Q_DECLARE_METATYPE(tv::Player)
Q_DECLARE_METATYPE(tv::PlayerName)
Q_DECLARE_METATYPE(tv::Action)
Q_DECLARE_METATYPE(tv::TabBarItemId)
Q_DECLARE_METATYPE(tv::TabBarItemOrientation)
Q_DECLARE_METATYPE(tv::CircleState)
Q_DECLARE_METATYPE(tv::SeatLayout)
Q_DECLARE_METATYPE(tv::TextAlignment)
Q_DECLARE_METATYPE(tv::PostflopNavigationMode)
Q_DECLARE_METATYPE(tv::CardSelectorMode)
Q_DECLARE_METATYPE(tv::NodeType)
Q_DECLARE_METATYPE(std::optional<tv::NodeType>)
Q_DECLARE_METATYPE(tv::Position)
