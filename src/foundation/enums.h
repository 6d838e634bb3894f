#pragma once

#include <QMetaType>

#include <optional>
#include <string>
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

// The whole-number value of a numbered member.
template <typename E> constexpr int value_of(E member)
{
    static_assert(std::is_enum_v<E>, "value_of takes an enumeration member");
    static_assert(!std::is_same_v<E, BettingAction> && !std::is_same_v<E, PlayerName>,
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

// The member whose text is exactly the given word; nothing for any other text.
std::optional<BettingAction> betting_action_from_text(const std::string& text);
std::optional<PlayerName> player_name_from_text(const std::string& text);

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
