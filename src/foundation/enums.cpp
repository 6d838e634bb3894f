/*
 * Reads enumeration members from their words and converts between seats, seat names, node types
 * and positions. Each reader walks a list of members and compares the word with text_of, so the
 * spelling lives only in the header and reading stays the inverse of writing. The conversions keep
 * no state; only register_enum_metatypes has a lasting effect, on Qt's type registry.
 */
#include "foundation/enums.h"

namespace tv {

std::optional<BettingAction> betting_action_from_text(const std::string& text)
{
    // The members are listed by hand, so one added to the enumeration but not here would never be
    // read back. The whole word must match: "BET" is found, the full key "BET 2.5" gives nothing.
    for (BettingAction action : { BettingAction::FOLD, BettingAction::CHECK, BettingAction::CALL,
             BettingAction::BET, BettingAction::RAISE, BettingAction::ALLIN }) {
        if (text == text_of(action))
            return action;
    }
    return std::nullopt;
}

std::optional<PlayerName> player_name_from_text(std::string_view text)
{
    for (PlayerName name : { PlayerName::SB, PlayerName::BB, PlayerName::BTN }) {
        if (text == std::string_view(text_of(name)))
            return name;
    }
    return std::nullopt;
}

std::optional<NodeType> node_type_from_text(std::string_view text)
{
    for (NodeType type : { NodeType::OOP_DEC, NodeType::IP_DEC, NodeType::SPLIT_NODE, NodeType::END_NODE }) {
        if (text == text_of(type))
            return type;
    }
    return std::nullopt;
}

std::optional<Position> position_from_text(std::string_view text)
{
    for (Position position : { Position::IP, Position::OOP }) {
        if (text == text_of(position))
            return position;
    }
    return std::nullopt;
}

std::optional<Position> deciding_position(NodeType type)
{
    switch (type) {
    case NodeType::OOP_DEC: return Position::OOP;
    case NodeType::IP_DEC: return Position::IP;
    case NodeType::SPLIT_NODE:
    case NodeType::END_NODE: return std::nullopt;
    }
    // Reached only by a value cast from outside the enumeration.
    return std::nullopt;
}

Position other_position(Position position)
{
    return position == Position::IP ? Position::OOP : Position::IP;
}

PlayerName player_name_of(Player player)
{
    switch (player) {
    case Player::SB: return PlayerName::SB;
    case Player::BB: return PlayerName::BB;
    case Player::BTN: return PlayerName::BTN;
    }
    // A value outside the three members becomes SB; the caller gets no sign of it.
    return PlayerName::SB;
}

Player player_of(PlayerName name)
{
    switch (name) {
    case PlayerName::SB: return Player::SB;
    case PlayerName::BB: return Player::BB;
    case PlayerName::BTN: return Player::BTN;
    }
    return Player::SB;
}

void register_enum_metatypes()
{
    // Qt looks up the argument types of string-based queued connections by name, so each text must
    // match the spelling in the signal, namespace included.
    qRegisterMetaType<BettingAction>("tv::BettingAction");
    qRegisterMetaType<SolverType>("tv::SolverType");
    qRegisterMetaType<MatrixCellMode>("tv::MatrixCellMode");
    qRegisterMetaType<MatrixCellDrawMode>("tv::MatrixCellDrawMode");
    qRegisterMetaType<ActionFrequencyMode>("tv::ActionFrequencyMode");
    qRegisterMetaType<TableType>("tv::TableType");
    qRegisterMetaType<Situation>("tv::Situation");
    qRegisterMetaType<Player>("tv::Player");
    qRegisterMetaType<PlayerName>("tv::PlayerName");
    qRegisterMetaType<Action>("tv::Action");
    qRegisterMetaType<TabBarItemId>("tv::TabBarItemId");
    qRegisterMetaType<TabBarItemOrientation>("tv::TabBarItemOrientation");
    qRegisterMetaType<CircleState>("tv::CircleState");
    qRegisterMetaType<SeatLayout>("tv::SeatLayout");
    qRegisterMetaType<TextAlignment>("tv::TextAlignment");
    qRegisterMetaType<PostflopNavigationMode>("tv::PostflopNavigationMode");
    qRegisterMetaType<CardSelectorMode>("tv::CardSelectorMode");
    qRegisterMetaType<NodeType>("tv::NodeType");
    // To Qt the optional is a type of its own, not covered by registering NodeType.
    qRegisterMetaType<std::optional<NodeType>>("std::optional<tv::NodeType>");
    qRegisterMetaType<Position>("tv::Position");
}

} // namespace tv
