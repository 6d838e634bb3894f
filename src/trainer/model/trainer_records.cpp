#include "trainer/model/trainer_records.h"

#include "foundation/poker_notation.h"
#include "foundation/text_format.h"
#include "trainer/model/document_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

namespace {

// Thrown and caught inside this file only.
struct FormatError {
    std::string message;
};

using JsonPath = DocumentPath;

[[noreturn]] void fail(const JsonPath& path, const std::string& what)
{
    const std::string where = path.text();
    throw FormatError { (where.empty() ? std::string("the document") : where) + ": " + what };
}

JsonPath child(const JsonPath& path, std::string_view key)
{
    return JsonPath(path, key);
}

JsonPath child(const JsonPath& path, std::size_t index)
{
    return JsonPath(path, index);
}

const Json& object_field(const Json& json, const char* key, const JsonPath& path)
{
    if (!json.is_object())
        fail(path, "is not an object");
    const auto it = json.find(key);
    if (it == json.end())
        fail(path, std::string("lacks \"") + key + "\"");
    return *it;
}

std::string read_text(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        fail(path, "is not a text");
    return json.get<std::string>();
}

double read_number(const Json& json, const JsonPath& path)
{
    if (!json.is_number())
        fail(path, "is not a number");
    const double value = json.get<double>();
    if (!std::isfinite(value))
        fail(path, "is not a finite number");
    return value;
}

int read_whole(const Json& json, const JsonPath& path)
{
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            fail(path, "is out of range");
        return static_cast<int>(value);
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            fail(path, "is out of range");
        return static_cast<int>(value);
    }
    fail(path, "is not a whole number");
}

Json decimal_json(const Decimal& value)
{
    if (value.exponent() == 0
        && value.coefficient() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        const auto magnitude = static_cast<std::int64_t>(value.coefficient());
        return Json(value.is_negative() ? -magnitude : magnitude);
    }
    return Json(value.to_double());
}

Decimal read_decimal(const Json& json, const JsonPath& path)
{
    if (json.is_number_integer() || json.is_number_unsigned()) {
        const auto text = json.dump();
        if (const auto value = Decimal::from_string(text))
            return *value;
        fail(path, "is out of range");
    }
    const double number = read_number(json, path);
    if (const auto value = Decimal::from_string(repr_double(number)))
        return *value;
    fail(path, "is no exact decimal");
}

Cards read_cards(const Json& json, const JsonPath& path, std::optional<std::size_t> count = std::nullopt)
{
    if (!json.is_array())
        fail(path, "is not a list");
    if (count && json.size() != *count)
        fail(path, "does not hold " + std::to_string(*count) + " cards");
    Cards out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto card = read_text(json[i], child(path, i));
        if (!is_card(card))
            fail(child(path, i), "is not a card");
        out.push_back(std::move(card));
    }
    return out;
}

std::vector<std::string> read_texts(const Json& json, const JsonPath& path)
{
    if (!json.is_array())
        fail(path, "is not a list");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < json.size(); ++i)
        out.push_back(read_text(json[i], child(path, i)));
    return out;
}

std::vector<double> read_numbers(const Json& json, const JsonPath& path)
{
    if (!json.is_array())
        fail(path, "is not a list");
    std::vector<double> out;
    for (std::size_t i = 0; i < json.size(); ++i)
        out.push_back(read_number(json[i], child(path, i)));
    return out;
}

std::optional<std::string> read_optional_text(const Json& json, const JsonPath& path)
{
    if (json.is_null())
        return std::nullopt;
    return read_text(json, path);
}

Json values_json(const ActionValues& values)
{
    Json out = Json::object();
    for (const auto& [key, value] : values)
        out[key] = value;
    return out;
}

template <typename T> Json optional_json(const std::optional<T>& value)
{
    return value ? values_json(*value) : Json(nullptr);
}

Json rankings_json(const std::optional<ActionRankings>& rankings)
{
    if (!rankings)
        return nullptr;
    Json out = Json::object();
    for (const auto& [key, ranking] : *rankings)
        out[key] = text_of(ranking);
    return out;
}

std::optional<ActionValues> read_values(const Json& json, const JsonPath& path)
{
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        fail(path, "is not an object");
    ActionValues out;
    for (const auto& [key, value] : json.items())
        out.append_new(key, read_number(value, child(path, key)));
    return out;
}

std::optional<ActionRankings> read_rankings(const Json& json, const JsonPath& path)
{
    if (json.is_null())
        return std::nullopt;
    if (!json.is_object())
        fail(path, "is not an object");
    ActionRankings out;
    for (const auto& [key, value] : json.items()) {
        const auto ranking = ranking_from_text(read_text(value, child(path, key)));
        if (!ranking)
            fail(child(path, key), "is not a grade");
        out.append_new(key, *ranking);
    }
    return out;
}

Json cards_json(const Cards& cards)
{
    return Json(cards);
}

// Hand and history indexes: decimal text without sign or leading zero.
int read_index(const std::string& key, const JsonPath& path)
{
    int value = -1;
    const auto* end = key.data() + key.size();
    // from_chars alone would take "-0" for 0.
    const bool digits
        = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    if (!digits || ec != std::errc() || ptr != end || (key.size() > 1 && key[0] == '0'))
        fail(child(path, key), "is not an index");
    return value;
}

template <typename V, typename Read>
std::map<int, V> read_indexed(const Json& json, const JsonPath& path, Read read)
{
    if (!json.is_object())
        fail(path, "is not an object");
    std::map<int, V> out;
    for (const auto& [key, value] : json.items()) {
        const int index = read_index(key, path);
        if (!out.emplace(index, read(value, child(path, key))).second)
            fail(child(path, key), "is given twice");
    }
    return out;
}

template <typename V, typename Write> Json indexed_json(const std::map<int, V>& values, Write write)
{
    Json out = Json::object();
    for (const auto& [index, value] : values)
        out[std::to_string(index)] = write(value);
    return out;
}

TrainerSettings read_settings(const Json& json, const JsonPath& path)
{
    TrainerSettings out;
    out.session_name = read_text(object_field(json, "session_name", path), child(path, "session_name"));
    out.pre_post = read_text(object_field(json, "pre_post", path), child(path, "pre_post"));
    const auto hero_pos
        = hero_position_from_text(read_text(object_field(json, "hero_pos", path), child(path, "hero_pos")));
    if (!hero_pos)
        fail(child(path, "hero_pos"), "is not a position setting");
    out.hero_pos = *hero_pos;
    out.situation = read_texts(object_field(json, "situation", path), child(path, "situation"));
    out.board = read_texts(object_field(json, "board", path), child(path, "board"));
    out.mixing_threshold
        = read_whole(object_field(json, "mixing_threshold", path), child(path, "mixing_threshold"));
    const auto stop = stop_mode_from_text(
        read_text(object_field(json, "stop_hand_after", path), child(path, "stop_hand_after")));
    if (!stop)
        fail(child(path, "stop_hand_after"), "is not a stop rule");
    out.stop_hand_after = *stop;
    return out;
}

TrainerGameState read_game_state(const Json& json, const JsonPath& path)
{
    TrainerGameState out;
    auto text = [&](const char* key) { return read_text(object_field(json, key, path), child(path, key)); };
    auto decimal
        = [&](const char* key) { return read_decimal(object_field(json, key, path), child(path, key)); };
    out.current_node = text("current_node");
    const auto type = node_type_from_member_name(text("current_node_type"));
    if (!type)
        fail(child(path, "current_node_type"), "is not a node type");
    out.current_node_type = *type;
    const auto situation = situation_from_member_name(text("situation"));
    if (!situation)
        fail(child(path, "situation"), "is not a situation");
    out.situation = *situation;
    out.eff_stack_size = decimal("eff_stack_size");
    const auto player = player_from_member_name(text("player_to_act"));
    if (!player)
        fail(child(path, "player_to_act"), "is not a seat");
    out.player_to_act = *player;
    out.preflop_pot_size = decimal("preflop_pot_size");
    out.pot_size = decimal("pot_size");
    out.board = read_cards(object_field(json, "board", path), child(path, "board"));
    for (const Player player : ALL_PLAYERS) {
        out.bet_sizes[player] = decimal(bet_size_member_name(player));
        out.stack_sizes[player] = decimal(stack_size_member_name(player));
    }
    const auto& actions = object_field(json, "betting_actions", path);
    const auto actions_path = child(path, "betting_actions");
    if (!actions.is_object())
        fail(actions_path, "is not an object");
    for (const auto& [key, value] : actions.items())
        out.betting_actions.append_new(key, read_text(value, child(actions_path, key)));
    return out;
}

DecisionCell read_decision(const Json& json, const JsonPath& path)
{
    DecisionCell out;
    out.pos = read_text(object_field(json, "pos", path), child(path, "pos"));
    if (!player_name_from_text(out.pos))
        fail(child(path, "pos"), "is not a seat");
    out.frequencies = read_values(object_field(json, "frequencies", path), child(path, "frequencies"));
    out.ranking = read_rankings(object_field(json, "ranking", path), child(path, "ranking"));
    out.evs = read_values(object_field(json, "evs", path), child(path, "evs"));
    out.ev_diffs = read_values(object_field(json, "ev_diffs", path), child(path, "ev_diffs"));
    out.used_action = read_text(object_field(json, "used_action", path), child(path, "used_action"));
    return out;
}

StreetCell read_street(const Json& json, const JsonPath& path)
{
    StreetCell out;
    out.pot_size = read_decimal(object_field(json, "pot_size", path), child(path, "pot_size"));
    out.cards = read_cards(object_field(json, "cards", path), child(path, "cards"));
    out.street = read_text(object_field(json, "street", path), child(path, "street"));
    if (out.street != "FLOP" && out.street != "TURN" && out.street != "RIVER")
        fail(child(path, "street"), "is not a street");
    return out;
}

HandInfoCell read_cell(const Json& json, const JsonPath& path)
{
    if (!json.is_object() || json.size() != 1)
        fail(path, "is not one cell");
    // Kept as a named iterator: the key and value of *items().begin() live in a temporary.
    const auto it = json.begin();
    const std::string type = it.key();
    const Json& value = it.value();
    if (type == text_of(GTOTrainerHandInfoKeys::STREET))
        return HandInfoCell::street(read_street(value, child(path, type)));
    if (type == text_of(GTOTrainerHandInfoKeys::HERO))
        return HandInfoCell::hero(read_decision(value, child(path, type)));
    if (type == text_of(GTOTrainerHandInfoKeys::VILLAIN))
        return HandInfoCell::villain(read_decision(value, child(path, type)));
    fail(child(path, type), "is not a cell type");
}

GameStateStep read_step(const Json& json, const JsonPath& path)
{
    if (!json.is_array() || json.size() != 2)
        fail(path, "is not a pair of label and game state");
    return { read_text(json[0], child(path, "0")), read_game_state(json[1], child(path, "1")) };
}

HandRecord read_record(const Json& json, const JsonPath& path)
{
    HandRecord out;
    out.hand_info = read_indexed<HandInfoCell>(
        object_field(json, "hand_info", path), child(path, "hand_info"), read_cell);
    out.game_states = read_indexed<GameStateStep>(
        object_field(json, "game_states", path), child(path, "game_states"), read_step);
    return out;
}

HandSummary read_summary(const Json& json, const JsonPath& path)
{
    HandSummary out;
    auto field = [&](const char* key) -> const Json& { return object_field(json, key, path); };
    out.situation = read_text(field("situation"), child(path, "situation"));
    out.preflop_action = read_text(field("preflop_action"), child(path, "preflop_action"));
    out.eff_stack = read_whole(field("eff_stack"), child(path, "eff_stack"));
    const auto hero_pos = position_from_text(read_text(field("hero_pos"), child(path, "hero_pos")));
    if (!hero_pos)
        fail(child(path, "hero_pos"), "is not a position");
    out.hero_pos = *hero_pos;
    out.hero_hand = read_cards(field("hero_hand"), child(path, "hero_hand"), 2);
    if (!field("villain_hand").is_null())
        out.villain_hand = read_cards(field("villain_hand"), child(path, "villain_hand"), 2);
    out.board = read_cards(field("board"), child(path, "board"));
    out.ev_total_loss = read_number(field("ev_total_loss"), child(path, "ev_total_loss"));
    return out;
}

SessionStats read_stats(const Json& json, const JsonPath& path)
{
    SessionStats out;
    auto field = [&](const char* key) -> const Json& { return object_field(json, key, path); };
    auto count = [&](const char* key) {
        const int value = read_whole(field(key), child(path, key));
        if (value < 0)
            fail(child(path, key), "is negative");
        return value;
    };
    out.best_actions = count("best_actions");
    out.correct_actions = count("correct_actions");
    out.mistake_actions = count("mistake_actions");
    out.blunder_actions = count("blunder_actions");
    out.current_hand_ev_loss
        = read_number(field("current_hand_ev_loss"), child(path, "current_hand_ev_loss"));
    out.avg_action_ev_loss = read_number(field("avg_action_ev_loss"), child(path, "avg_action_ev_loss"));
    out.avg_hand_ev_loss = read_number(field("avg_hand_ev_loss"), child(path, "avg_hand_ev_loss"));
    out.total_ev_loss = read_number(field("total_ev_loss"), child(path, "total_ev_loss"));
    out.action_evs = read_numbers(field("action_evs"), child(path, "action_evs"));
    out.hand_evs = read_numbers(field("hand_evs"), child(path, "hand_evs"));
    out.session_begin = read_optional_text(field("session_begin"), child(path, "session_begin"));
    out.session_duration = read_optional_text(field("session_duration"), child(path, "session_duration"));
    return out;
}

SessionEntry read_entry(const Json& json, const JsonPath& path)
{
    SessionEntry out;
    auto field = [&](GTOTrainerSessionHistoryKeys key) -> const Json& {
        return object_field(json, text_of(key), path);
    };
    auto sub = [&](GTOTrainerSessionHistoryKeys key) { return child(path, text_of(key)); };
    using K = GTOTrainerSessionHistoryKeys;
    out.current_hand_infos = read_record(field(K::CURRENT_HAND_INFOS), sub(K::CURRENT_HAND_INFOS));
    out.hand_history_entry = read_summary(field(K::HAND_HISTORY_ENTRY), sub(K::HAND_HISTORY_ENTRY));
    out.session_settings = read_settings(field(K::SESSION_SETTINGS), sub(K::SESSION_SETTINGS));
    out.session_stats = read_stats(field(K::SESSION_STATS), sub(K::SESSION_STATS));
    auto read_seed = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null())
            return std::nullopt;
        if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0))
            fail(child(path, key), "is not a whole number of at least 0");
        return it->get<std::uint64_t>();
    };
    out.random_seed = read_seed("random_seed");
    out.random_hand = read_seed("random_hand");
    return out;
}

template <typename T, typename Read>
std::optional<T> guarded(const Json& json, std::string* failure, Read read)
{
    try {
        return read(json, JsonPath());
    } catch (const FormatError& error) {
        if (failure)
            *failure = error.message;
    } catch (const nlohmann::json::exception& error) {
        if (failure)
            *failure = error.what();
    }
    return std::nullopt;
}

bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    return a == b;
}

} // namespace

bool TrainerSettings::operator==(const TrainerSettings& o) const
{
    return session_name == o.session_name && pre_post == o.pre_post && hero_pos == o.hero_pos
        && situation == o.situation && board == o.board && mixing_threshold == o.mixing_threshold
        && stop_hand_after == o.stop_hand_after;
}

bool TrainerGameState::operator==(const TrainerGameState& o) const
{
    return current_node == o.current_node && current_node_type == o.current_node_type
        && situation == o.situation && eff_stack_size == o.eff_stack_size && player_to_act == o.player_to_act
        && preflop_pot_size == o.preflop_pot_size && pot_size == o.pot_size && board == o.board
        && bet_sizes == o.bet_sizes && stack_sizes == o.stack_sizes && betting_actions == o.betting_actions;
}

bool DecisionCell::operator==(const DecisionCell& o) const
{
    return pos == o.pos && frequencies == o.frequencies && ranking == o.ranking && evs == o.evs
        && ev_diffs == o.ev_diffs && used_action == o.used_action;
}

bool StreetCell::operator==(const StreetCell& o) const
{
    return pot_size == o.pot_size && cards == o.cards && street == o.street;
}

bool HandSummary::operator==(const HandSummary& o) const
{
    return situation == o.situation && preflop_action == o.preflop_action && eff_stack == o.eff_stack
        && hero_pos == o.hero_pos && hero_hand == o.hero_hand && villain_hand == o.villain_hand
        && board == o.board && ev_total_loss == o.ev_total_loss;
}

bool SessionStats::operator==(const SessionStats& o) const
{
    return best_actions == o.best_actions && correct_actions == o.correct_actions
        && mistake_actions == o.mistake_actions && blunder_actions == o.blunder_actions
        && current_hand_ev_loss == o.current_hand_ev_loss && avg_action_ev_loss == o.avg_action_ev_loss
        && avg_hand_ev_loss == o.avg_hand_ev_loss && total_ev_loss == o.total_ev_loss
        && same_values(action_evs, o.action_evs) && same_values(hand_evs, o.hand_evs)
        && session_begin == o.session_begin && session_duration == o.session_duration;
}

bool SessionEntry::operator==(const SessionEntry& o) const
{
    return current_hand_infos == o.current_hand_infos && hand_history_entry == o.hand_history_entry
        && session_settings == o.session_settings && session_stats == o.session_stats
        && random_seed == o.random_seed && random_hand == o.random_hand;
}

bool CurrentSituationProperties::operator==(const CurrentSituationProperties& o) const
{
    return situation == o.situation && board == o.board && hero_pos == o.hero_pos
        && villain_pos == o.villain_pos && hero_hand == o.hero_hand && villain_hand == o.villain_hand
        && hero_freq == o.hero_freq && hero_evs == o.hero_evs && villain_freq == o.villain_freq
        && villain_evs == o.villain_evs;
}

std::optional<Situation> situation_from_member_name(std::string_view name)
{
    // Named once: every step of a session file names its situation.
    static const auto names = [] {
        std::vector<std::pair<std::string, Situation>> out;
        for (auto s : { Situation::HU, Situation::SB_VS_BB, Situation::BTN_VS_BB, Situation::BTN_VS_SB,
                 Situation::TH_ROUTING, Situation::UNDEFINED })
            out.emplace_back(situation_member_name(s), s);
        return out;
    }();
    for (const auto& [text, s] : names)
        if (name == text)
            return s;
    return std::nullopt;
}

TrainerGameState trainer_game_state_of(const GameStatePostflop& state)
{
    TrainerGameState out;
    out.current_node = state.current_node();
    out.current_node_type = state.current_node_type();
    out.situation = state.situation();
    out.eff_stack_size = state.eff_stack_size();
    out.player_to_act = state.player_to_act();
    out.preflop_pot_size = state.preflop_pot_size();
    out.pot_size = state.pot_size();
    out.board = state.board();
    for (const Player player : ALL_PLAYERS) {
        out.bet_sizes[player] = state.bet_size(player);
        out.stack_sizes[player] = state.stack_size(player);
    }
    out.betting_actions = state.betting_actions();
    return out;
}

const char* player_member_name(Player player)
{
    return text_of(player_name_of(player));
}

std::optional<Player> player_from_member_name(std::string_view name)
{
    const auto seat = player_name_from_text(name);
    if (!seat)
        return std::nullopt;
    return player_of(*seat);
}

const char* node_type_member_name(const std::optional<NodeType>& type)
{
    return type ? text_of(*type) : "";
}

std::optional<std::optional<NodeType>> node_type_from_member_name(std::string_view name)
{
    std::optional<std::optional<NodeType>> out;
    if (name.empty())
        out.emplace();
    else if (const auto type = node_type_from_text(name))
        out.emplace(*type);
    return out;
}

const char* bet_size_member_name(Player player)
{
    switch (player) {
    case Player::SB: return "sb_bet_size";
    case Player::BB: return "bb_bet_size";
    case Player::BTN: return "btn_bet_size";
    }
    return "";
}

const char* stack_size_member_name(Player player)
{
    switch (player) {
    case Player::SB: return "sb_stack_size";
    case Player::BB: return "bb_stack_size";
    case Player::BTN: return "btn_stack_size";
    }
    return "";
}

Json to_json(const TrainerSettings& settings)
{
    Json out = Json::object();
    out[text_of(GTOTrainerKeys::SESSION_NAME)] = settings.session_name;
    out[text_of(GTOTrainerKeys::PRE_POST)] = settings.pre_post;
    out[text_of(GTOTrainerKeys::HERO_POS)] = text_of(settings.hero_pos);
    out[text_of(GTOTrainerKeys::SITUATION)] = settings.situation;
    out[text_of(GTOTrainerKeys::BOARD)] = settings.board;
    out[text_of(GTOTrainerKeys::MIXING_THRESHOLD)] = settings.mixing_threshold;
    out[text_of(GTOTrainerKeys::STOP_HAND_AFTER)] = text_of(settings.stop_hand_after);
    return out;
}

Json to_json(const TrainerGameState& state)
{
    Json out = Json::object();
    out["current_node"] = state.current_node;
    out["current_node_type"] = node_type_member_name(state.current_node_type);
    out["situation"] = situation_member_name(state.situation);
    out["eff_stack_size"] = decimal_json(state.eff_stack_size);
    out["player_to_act"] = player_member_name(state.player_to_act);
    out["preflop_pot_size"] = decimal_json(state.preflop_pot_size);
    out["pot_size"] = decimal_json(state.pot_size);
    out["board"] = cards_json(state.board);
    for (const Player player : ALL_PLAYERS) {
        out[bet_size_member_name(player)] = decimal_json(state.bet_sizes[player]);
        out[stack_size_member_name(player)] = decimal_json(state.stack_sizes[player]);
    }
    Json actions = Json::object();
    for (const auto& [key, node] : state.betting_actions)
        actions[key] = node;
    out["betting_actions"] = std::move(actions);
    return out;
}

Json to_json(const HandInfoCell& cell)
{
    Json body = Json::object();
    const char* type = text_of(GTOTrainerHandInfoKeys::STREET);
    if (const auto* street = cell.street_cell()) {
        body[text_of(GTOTrainerHandInfoKeys::POT_SIZE)] = decimal_json(street->pot_size);
        body[text_of(GTOTrainerHandInfoKeys::CARDS)] = cards_json(street->cards);
        body[text_of(GTOTrainerHandInfoKeys::STREET)] = street->street;
    } else if (const auto* decision = cell.decision()) {
        type = text_of(cell.type == HandInfoCellType::HERO ? GTOTrainerHandInfoKeys::HERO
                                                           : GTOTrainerHandInfoKeys::VILLAIN);
        body[text_of(GTOTrainerHandInfoKeys::POS)] = decision->pos;
        body[text_of(GTOTrainerHandInfoKeys::FREQUENCIES)] = optional_json(decision->frequencies);
        body[text_of(GTOTrainerHandInfoKeys::RANKING)] = rankings_json(decision->ranking);
        body[text_of(GTOTrainerHandInfoKeys::EVS)] = optional_json(decision->evs);
        body[text_of(GTOTrainerHandInfoKeys::EV_DIFFS)] = optional_json(decision->ev_diffs);
        body[text_of(GTOTrainerHandInfoKeys::USED_ACTION)] = decision->used_action;
    }
    Json out = Json::object();
    out[type] = std::move(body);
    return out;
}

Json to_json(const HandRecord& record)
{
    Json out = Json::object();
    out["hand_info"] = indexed_json(record.hand_info, [](const HandInfoCell& cell) { return to_json(cell); });
    out["game_states"] = indexed_json(record.game_states, [](const GameStateStep& step) {
        Json pair = Json::array();
        pair.push_back(step.first);
        pair.push_back(to_json(step.second));
        return pair;
    });
    return out;
}

Json to_json(const HandSummary& summary)
{
    using K = GTOTrainerHandHistoryKeys;
    Json out = Json::object();
    out[text_of(K::SITUATION)] = summary.situation;
    out[text_of(K::PREFLOP_ACTION)] = summary.preflop_action;
    out[text_of(K::EFF_STACK)] = summary.eff_stack;
    out[text_of(K::HERO_POS)] = text_of(summary.hero_pos);
    out[text_of(K::HERO_HAND)] = cards_json(summary.hero_hand);
    out[text_of(K::VILLAIN_HAND)] = summary.villain_hand ? cards_json(*summary.villain_hand) : Json(nullptr);
    out[text_of(K::BOARD)] = cards_json(summary.board);
    out[text_of(K::EV_TOTAL_LOSS)] = summary.ev_total_loss;
    return out;
}

Json to_json(const SessionStats& stats)
{
    using K = GTOTrainerSessionStatsKeys;
    Json out = Json::object();
    out[text_of(K::BEST_ACTIONS)] = stats.best_actions;
    out[text_of(K::CORRECT_ACTIONS)] = stats.correct_actions;
    out[text_of(K::MISTAKE_ACTIONS)] = stats.mistake_actions;
    out[text_of(K::BLUNDER_ACTIONS)] = stats.blunder_actions;
    out[text_of(K::CURRENT_HAND_EV_LOSS)] = stats.current_hand_ev_loss;
    out[text_of(K::AVG_ACTION_EV_LOSS)] = stats.avg_action_ev_loss;
    out[text_of(K::AVG_HAND_EV_LOSS)] = stats.avg_hand_ev_loss;
    out[text_of(K::TOTAL_EV_LOSS)] = stats.total_ev_loss;
    out[text_of(K::ACTION_EVS)] = stats.action_evs;
    out[text_of(K::HAND_EVS)] = stats.hand_evs;
    out[text_of(K::SESSION_BEGIN)] = stats.session_begin ? Json(*stats.session_begin) : Json(nullptr);
    out[text_of(K::SESSION_DURATION)]
        = stats.session_duration ? Json(*stats.session_duration) : Json(nullptr);
    return out;
}

Json to_json(const SessionEntry& entry)
{
    using K = GTOTrainerSessionHistoryKeys;
    Json out = Json::object();
    out[text_of(K::CURRENT_HAND_INFOS)] = to_json(entry.current_hand_infos);
    out[text_of(K::HAND_HISTORY_ENTRY)] = to_json(entry.hand_history_entry);
    out[text_of(K::SESSION_SETTINGS)] = to_json(entry.session_settings);
    out[text_of(K::SESSION_STATS)] = to_json(entry.session_stats);
    if (entry.random_seed)
        out["random_seed"] = *entry.random_seed;
    if (entry.random_hand)
        out["random_hand"] = *entry.random_hand;
    return out;
}

Json to_json(const SessionHistory& history)
{
    return indexed_json(history, [](const SessionEntry& entry) { return to_json(entry); });
}

std::optional<SessionHistory> session_history_from_json(const Json& json, std::string* failure)
{
    return guarded<SessionHistory>(json, failure,
        [](const Json& j, const JsonPath& path) { return read_indexed<SessionEntry>(j, path, read_entry); });
}

} // namespace tv
