/*
 * Converts the trainer's session records to JSON and back, and compares them field by field.
 * Reading starts at session_history_from_json and goes down through hand entries to cells and game
 * states, with a path carried along so that a fault can name its place. Both directions walk the
 * same field tables, read_fields for reading and fields_json for writing, so a field's name is the
 * same in each. A fault throws FormatError out of however many levels are open, and guarded turns
 * it into an empty result with a message. A history is therefore read completely or not at all.
 * The name conversions for seats, situations and node types serve both directions as well.
 */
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
    // Built by fail as the place, a colon and the fault; guarded hands it to the caller unchanged.
    std::string message;
};

using JsonPath = DocumentPath;

// Never returns, which lets functions with a result, such as read_whole and read_cell, end in a
// call to it.
[[noreturn]] void fail(const JsonPath& path, const std::string& what)
{
    // The root has an empty path text, so a fault there reads "the document: is not an object".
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

// Numbers and other values are refused rather than converted. Testing the type first gives a
// message with the path instead of the JSON library's own exception.
std::string read_text(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        fail(path, "is not a text");
    return json.get<std::string>();
}

// Whole numbers are accepted too and become doubles, so one beyond 2^53 may be rounded. Fields
// that need every digit go through read_whole, read_decimal or read_seed instead.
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
    // Unsigned values have to be tested first, because is_number_integer is true for them as well.
    // Read as signed, 18446744073709551615 would turn into -1 and pass the range check below.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            fail(path, "is out of range");
        return static_cast<int>(value);
    }
    // A number stored as floating point, such as 4.0, fails this test too and is refused even
    // though its value is whole.
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            fail(path, "is out of range");
        return static_cast<int>(value);
    }
    fail(path, "is not a whole number");
}

// A decimal with exponent 0 is written as a JSON whole number, so 12 does not become 12.0. Others,
// and those whose coefficient exceeds the signed 64-bit range, are written as the nearest double.
Json decimal_json(const Decimal& value)
{
    if (value.exponent() == 0
        && value.coefficient() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // The check above keeps the coefficient within the signed range, so neither this
        // conversion nor the negation below can overflow.
        const auto magnitude = static_cast<std::int64_t>(value.coefficient());
        return Json(value.is_negative() ? -magnitude : magnitude);
    }
    return Json(value.to_double());
}

Decimal read_decimal(const Json& json, const JsonPath& path)
{
    if (json.is_number_integer() || json.is_number_unsigned()) {
        // Goes through the digits instead of a double: 9007199254740993 keeps its last digit here,
        // while a double would make it 9007199254740992.
        const auto text = json.dump();
        if (const auto value = Decimal::from_string(text))
            return *value;
        fail(path, "is out of range");
    }
    const double number = read_number(json, path);
    // The decimal is built from the number's text, not from its binary value. read_number has
    // already refused anything that is not finite.
    if (const auto value = Decimal::from_string(repr_double(number)))
        return *value;
    fail(path, "is no exact decimal");
}

// With a count, the list must have exactly that length, as for the two cards of a hand; without
// one any length will do, the empty board included. Only the notation of each card is checked, not
// whether a card occurs twice.
Cards read_cards(const Json& json, const JsonPath& path, std::optional<std::size_t> count = std::nullopt)
{
    if (!json.is_array())
        fail(path, "is not a list");
    if (count && json.size() != *count)
        fail(path, "does not hold " + std::to_string(*count) + " cards");
    Cards out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto card = read_text(json[i], child(path, i));
        // The fault is placed at the element, so the message tells which card of the list is
        // wrong.
        if (!is_card(card))
            fail(child(path, i), "is not a card");
        out.push_back(std::move(card));
    }
    return out;
}

// An empty list is valid and gives an empty vector; the first element that is not a text ends the
// whole read.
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

// Null stands for no value, while an empty text remains a value that is present. to_json for
// SessionStats writes the same distinction.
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

// An absent table becomes null and an empty one becomes {}; read_values keeps the two apart when
// it reads them back.
template <typename T> Json optional_json(const std::optional<T>& value)
{
    return value ? values_json(*value) : Json(nullptr);
}

// Each grade is written as its text, which read_rankings turns back through ranking_from_text.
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
    // A JSON object holds each key once and the result starts empty, so append_new is not given
    // the same key twice. Any action name is accepted as a key.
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
        // The value must first be a text, and then a text that names a grade; the two faults get
        // different messages.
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
    // Also catches numbers too large for an int: "2147483648" gives an error code instead of a
    // wrapped value. The length test lets "0" itself pass but refuses "07", so that an index has
    // one spelling only.
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    if (!digits || ec != std::errc() || ptr != end || (key.size() > 1 && key[0] == '0'))
        fail(child(path, key), "is not an index");
    return value;
}

// Reads an object whose keys are indexes, as used for the history, the cells of a hand and its
// game states. `read` gets each value with its own path and returns a V.
template <typename V, typename Read>
std::map<int, V> read_indexed(const Json& json, const JsonPath& path, Read read)
{
    if (!json.is_object())
        fail(path, "is not an object");
    // The map orders by number, so index 10 comes after 9; ordered as texts, "10" would come
    // before "9".
    std::map<int, V> out;
    for (const auto& [key, value] : json.items()) {
        const int index = read_index(key, path);
        // emplace leaves an existing entry alone and reports false, so a repeated index is refused
        // instead of silently replacing the earlier one.
        if (!out.emplace(index, read(value, child(path, key))).second)
            fail(child(path, key), "is given twice");
    }
    return out;
}

// The counterpart of read_indexed. Indexes must be 0 or above for the result to be readable again,
// as read_index refuses a sign.
template <typename V, typename Write> Json indexed_json(const std::map<int, V>& values, Write write)
{
    Json out = Json::object();
    for (const auto& [index, value] : values)
        out[std::to_string(index)] = write(value);
    return out;
}

// Reads each field of the table in its order with `read(field, value, path of the value)`; a missing
// field that the table requires is refused, a missing optional one passed by.
template <typename Field, std::size_t N, typename Read>
void read_fields(const Json& json, const FieldTable<Field, N>& fields, const JsonPath& path, Read read)
{
    if (!json.is_object())
        fail(path, "is not an object");
    // Goes by the table and not by the JSON, so keys the table does not know are passed over
    // without a fault. The table's order also decides which of several faults is reported.
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view name = fields.names()[i];
        const auto it = json.find(name);
        // Only a key that is not there counts as missing. A null is handed to the reader, which
        // decides whether it means "no value" or is a fault.
        if (it == json.end()) {
            if (fields.required(i))
                fail(path, "lacks \"" + std::string(name) + "\"");
            // The record keeps the value it was constructed with for this field.
            continue;
        }
        read(fields.field(i), *it, child(path, name));
    }
}

// The object of a record: each field of the table in its order, with `write(field)` as its value
// unless that is discarded (a field the record does not have).
template <typename Field, std::size_t N, typename Write>
Json fields_json(const FieldTable<Field, N>& fields, Write write)
{
    Json out = Json::object();
    for (std::size_t i = 0; i < N; ++i) {
        Json value = write(fields.field(i));
        // Leaving the key out makes the field missing for read_fields, which differs from writing
        // null.
        if (!value.is_discarded())
            out[std::string(fields.names()[i])] = std::move(value);
    }
    return out;
}

TrainerSettings read_settings(const Json& json, const JsonPath& path)
{
    // An optional field that is missing keeps the default of TrainerSettings, so the record must
    // start out fully initialised.
    TrainerSettings out;
    read_fields(json, SETTINGS_FIELDS, path, [&](SettingsField field, const Json& value, const JsonPath& at) {
        switch (field) {
        case SettingsField::SESSION_NAME: out.session_name = read_text(value, at); break;
        case SettingsField::PRE_POST: out.pre_post = read_text(value, at); break;
        case SettingsField::HERO_POS: {
            // The text has to name one of the known settings; there is no fallback to a default
            // for an unknown one. The stop rule below is treated the same way.
            const auto hero_pos = hero_position_from_text(read_text(value, at));
            if (!hero_pos)
                fail(at, "is not a position setting");
            out.hero_pos = *hero_pos;
            break;
        }
        case SettingsField::SITUATION: out.situation = read_texts(value, at); break;
        case SettingsField::BOARD: out.board = read_texts(value, at); break;
        // Any int is accepted here. sample_villain_action draws among all actions when the
        // threshold it gets lies outside 1 to 98.
        case SettingsField::MIXING_THRESHOLD: out.mixing_threshold = read_whole(value, at); break;
        case SettingsField::STOP_HAND_AFTER: {
            const auto stop = stop_mode_from_text(read_text(value, at));
            if (!stop)
                fail(at, "is not a stop rule");
            out.stop_hand_after = *stop;
            break;
        }
        }
    });
    return out;
}

TrainerGameState read_game_state(const Json& json, const JsonPath& path)
{
    TrainerGameState out;
    // A text naming one of a fixed set of values.
    const auto named = [](const Json& value, const JsonPath& at, auto from_name, const char* what) {
        // `from_name` returns an optional whose emptiness means an unknown name. For node types
        // the value inside is itself an optional, so the result may rightly be "no node type".
        const auto named_value = from_name(read_text(value, at));
        if (!named_value)
            fail(at, what);
        return *named_value;
    };
    read_fields(
        json, GAME_STATE_FIELDS, path, [&](GameStateField field, const Json& value, const JsonPath& at) {
            using F = GameStateField;
            switch (field) {
            case F::CURRENT_NODE: out.current_node = read_text(value, at); break;
            case F::CURRENT_NODE_TYPE:
                // An empty text is valid here and means that the node has no type; see
                // node_type_from_member_name.
                out.current_node_type = named(value, at, node_type_from_member_name, "is not a node type");
                break;
            case F::SITUATION:
                out.situation = named(value, at, situation_from_member_name, "is not a situation");
                break;
            case F::EFF_STACK_SIZE: out.eff_stack_size = read_decimal(value, at); break;
            case F::PLAYER_TO_ACT:
                out.player_to_act = named(value, at, player_from_member_name, "is not a seat");
                break;
            case F::PREFLOP_POT_SIZE: out.preflop_pot_size = read_decimal(value, at); break;
            case F::POT_SIZE: out.pot_size = read_decimal(value, at); break;
            case F::BOARD: out.board = read_cards(value, at); break;
            // Bets and stacks are single fields per seat in the JSON but two tables indexed by
            // seat in the record. to_json for TrainerGameState does the reverse, so a new seat
            // needs its cases in both places.
            case F::SB_BET_SIZE: out.bet_sizes[Player::SB] = read_decimal(value, at); break;
            case F::SB_STACK_SIZE: out.stack_sizes[Player::SB] = read_decimal(value, at); break;
            case F::BB_BET_SIZE: out.bet_sizes[Player::BB] = read_decimal(value, at); break;
            case F::BB_STACK_SIZE: out.stack_sizes[Player::BB] = read_decimal(value, at); break;
            case F::BTN_BET_SIZE: out.bet_sizes[Player::BTN] = read_decimal(value, at); break;
            case F::BTN_STACK_SIZE: out.stack_sizes[Player::BTN] = read_decimal(value, at); break;
            case F::BETTING_ACTIONS:
                // Tested by hand because items() also runs over lists, with the positions as keys,
                // and over single values. Without the test a list of texts would be taken as
                // actions named "0", "1" and so on.
                if (!value.is_object())
                    fail(at, "is not an object");
                for (const auto& [key, node] : value.items())
                    out.betting_actions.append_new(key, read_text(node, child(at, key)));
                break;
            }
        });
    return out;
}

// Reads the body of a hero or villain cell. The tables may each be null, and whether they hold the
// same actions, or the used action, is not compared.
DecisionCell read_decision(const Json& json, const JsonPath& path)
{
    DecisionCell out;
    read_fields(json, DECISION_FIELDS, path, [&](DecisionField field, const Json& value, const JsonPath& at) {
        switch (field) {
        case DecisionField::POS:
            out.pos = read_text(value, at);
            // The seat stays a text in the record; the conversion only serves to check that it
            // names a seat.
            if (!player_name_from_text(out.pos))
                fail(at, "is not a seat");
            break;
        case DecisionField::FREQUENCIES: out.frequencies = read_values(value, at); break;
        case DecisionField::RANKING: out.ranking = read_rankings(value, at); break;
        case DecisionField::EVS: out.evs = read_values(value, at); break;
        case DecisionField::EV_DIFFS: out.ev_diffs = read_values(value, at); break;
        case DecisionField::USED_ACTION: out.used_action = read_text(value, at); break;
        }
    });
    return out;
}

StreetCell read_street(const Json& json, const JsonPath& path)
{
    StreetCell out;
    read_fields(json, STREET_FIELDS, path, [&](StreetField field, const Json& value, const JsonPath& at) {
        switch (field) {
        case StreetField::POT_SIZE: out.pot_size = read_decimal(value, at); break;
        case StreetField::CARDS: out.cards = read_cards(value, at); break;
        case StreetField::STREET:
            out.street = read_text(value, at);
            // Checking after the assignment is harmless, since fail leaves the function and the
            // half-filled cell is dropped.
            if (!is_street_name(out.street))
                fail(at, "is not a street");
            break;
        }
    });
    return out;
}

// A cell is an object with a single key: the key names the cell type and its value is the body.
// The type thus has to be known before the body can be read.
HandInfoCell read_cell(const Json& json, const JsonPath& path)
{
    // The size test has to come before begin() is used, since an empty object has no first entry
    // to take a key from.
    if (!json.is_object() || json.size() != 1)
        fail(path, "is not one cell");
    // Kept as a named iterator: the key and value of *items().begin() live in a temporary.
    const auto it = json.begin();
    const std::string type = it.key();
    const Json& value = it.value();
    const JsonPath at = child(path, type);
    if (type == CELL_TYPES.name(HandInfoCellType::STREET))
        return HandInfoCell::street(read_street(value, at));
    // Both deciders share one body format, so only the type stored in the cell tells hero from
    // villain.
    for (const auto decider : { HandInfoCellType::HERO, HandInfoCellType::VILLAIN })
        if (type == CELL_TYPES.name(decider))
            return HandInfoCell { decider, read_decision(value, at) };
    fail(at, "is not a cell type");
}

GameStateStep read_step(const Json& json, const JsonPath& path)
{
    if (!json.is_array() || json.size() != 2)
        fail(path, "is not a pair of label and game state");
    // The braces fix the order of evaluation: the label is read before the game state, and so its
    // fault is reported first. Paths use the positions 0 and 1.
    return { read_text(json[0], child(path, "0")), read_game_state(json[1], child(path, "1")) };
}

HandRecord read_record(const Json& json, const JsonPath& path)
{
    HandRecord out;
    read_fields(
        json, HAND_RECORD_FIELDS, path, [&](HandRecordField field, const Json& value, const JsonPath& at) {
            switch (field) {
            case HandRecordField::HAND_INFO:
                // Both maps of a record are indexed independently; no check requires an index of
                // one to exist in the other.
                out.hand_info = read_indexed<HandInfoCell>(value, at, read_cell);
                break;
            case HandRecordField::GAME_STATES:
                out.game_states = read_indexed<GameStateStep>(value, at, read_step);
                break;
            }
        });
    return out;
}

HandSummary read_summary(const Json& json, const JsonPath& path)
{
    HandSummary out;
    read_fields(json, SUMMARY_FIELDS, path,
        [&](GTOTrainerHandHistoryKeys field, const Json& value, const JsonPath& at) {
            using F = GTOTrainerHandHistoryKeys;
            switch (field) {
            case F::SITUATION: out.situation = read_text(value, at); break;
            case F::PREFLOP_ACTION: out.preflop_action = read_text(value, at); break;
            // A whole number here, unlike the effective stack of a game state, which is a decimal;
            // 12.5 would be refused.
            case F::EFF_STACK: out.eff_stack = read_whole(value, at); break;
            case F::HERO_POS: {
                const auto hero_pos = position_from_text(read_text(value, at));
                if (!hero_pos)
                    fail(at, "is not a position");
                out.hero_pos = *hero_pos;
                break;
            }
            case F::HERO_HAND: out.hero_hand = read_cards(value, at, 2); break;
            case F::VILLAIN_HAND:
                // Null leaves the villain's hand absent. When there is one, it must hold exactly
                // two cards, as the hero's hand must.
                if (!value.is_null())
                    out.villain_hand = read_cards(value, at, 2);
                break;
            case F::BOARD: out.board = read_cards(value, at); break;
            case F::EV_TOTAL_LOSS: out.ev_total_loss = read_number(value, at); break;
            }
        });
    return out;
}

SessionStats read_stats(const Json& json, const JsonPath& path)
{
    SessionStats out;
    // Counts go from 0 up to the largest int. The EV figures do not pass through here and may have
    // either sign, as long as they are finite.
    auto count = [](const Json& value, const JsonPath& at) {
        const int whole = read_whole(value, at);
        if (whole < 0)
            fail(at, "is negative");
        return whole;
    };
    read_fields(json, STATS_FIELDS, path, [&](StatsField field, const Json& value, const JsonPath& at) {
        using F = StatsField;
        switch (field) {
        case F::BEST_ACTIONS: out.best_actions = count(value, at); break;
        case F::CORRECT_ACTIONS: out.correct_actions = count(value, at); break;
        case F::MISTAKE_ACTIONS: out.mistake_actions = count(value, at); break;
        case F::BLUNDER_ACTIONS: out.blunder_actions = count(value, at); break;
        case F::CURRENT_HAND_EV_LOSS: out.current_hand_ev_loss = read_number(value, at); break;
        case F::AVG_ACTION_EV_LOSS: out.avg_action_ev_loss = read_number(value, at); break;
        case F::AVG_HAND_EV_LOSS: out.avg_hand_ev_loss = read_number(value, at); break;
        case F::TOTAL_EV_LOSS: out.total_ev_loss = read_number(value, at); break;
        // The two lists are read as they stand; their lengths are not compared with the counts,
        // nor the averages with their contents.
        case F::ACTION_EVS: out.action_evs = read_numbers(value, at); break;
        case F::HAND_EVS: out.hand_evs = read_numbers(value, at); break;
        case F::SESSION_BEGIN: out.session_begin = read_optional_text(value, at); break;
        case F::SESSION_DURATION: out.session_duration = read_optional_text(value, at); break;
        }
    });
    return out;
}

// Takes the full unsigned 64-bit range, which read_whole would cut to an int. 0 is a valid value,
// different from null; -1 and 1.0 are refused.
std::optional<std::uint64_t> read_seed(const Json& value, const JsonPath& at)
{
    if (value.is_null())
        return std::nullopt;
    // A value not negative may still be stored as signed when the JSON was built in code rather
    // than parsed, hence the second half of the test.
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
        fail(at, "is not a whole number of at least 0");
    return value.get<std::uint64_t>();
}

// Ties together the parts of one hand in the history: its record, summary, settings, statistics
// and the two random numbers. Each part has its own reader, which gets the path down to it.
SessionEntry read_entry(const Json& json, const JsonPath& path)
{
    SessionEntry out;
    read_fields(json, ENTRY_FIELDS, path, [&](EntryField field, const Json& value, const JsonPath& at) {
        switch (field) {
        case EntryField::CURRENT_HAND_INFOS: out.current_hand_infos = read_record(value, at); break;
        case EntryField::HAND_HISTORY_ENTRY: out.hand_history_entry = read_summary(value, at); break;
        case EntryField::SESSION_SETTINGS: out.session_settings = read_settings(value, at); break;
        case EntryField::SESSION_STATS: out.session_stats = read_stats(value, at); break;
        case EntryField::RANDOM_SEED: out.random_seed = read_seed(value, at); break;
        case EntryField::RANDOM_HAND: out.random_hand = read_seed(value, at); break;
        }
    });
    return out;
}

// The one place where reading faults are caught, so every public reader has to run inside it.
// `failure` may be null, and it is left untouched when the read succeeds.
template <typename T, typename Read>
std::optional<T> guarded(const Json& json, std::string* failure, Read read)
{
    try {
        // Begins with an empty path, the root that fail calls "the document".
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

// Compares element by element, in order and without tolerance. A NaN would make a list unequal
// even to its own copy.
bool same_values(const std::vector<double>& a, const std::vector<double>& b)
{
    return a == b;
}

} // namespace

// Lists are compared in their order, so the same boards arranged differently make different
// settings.
bool TrainerSettings::operator==(const TrainerSettings& o) const
{
    return session_name == o.session_name && pre_post == o.pre_post && hero_pos == o.hero_pos
        && situation == o.situation && board == o.board && mixing_threshold == o.mixing_threshold
        && stop_hand_after == o.stop_hand_after;
}

// Every field has to be named here; one added to the record and forgotten in this list would let
// differing states pass as equal.
bool TrainerGameState::operator==(const TrainerGameState& o) const
{
    return current_node == o.current_node && current_node_type == o.current_node_type
        && situation == o.situation && eff_stack_size == o.eff_stack_size && player_to_act == o.player_to_act
        && preflop_pot_size == o.preflop_pot_size && pot_size == o.pot_size && board == o.board
        && bet_sizes == o.bet_sizes && stack_sizes == o.stack_sizes && betting_actions == o.betting_actions;
}

// A table that is absent differs from one that is present but empty, matching null and {} in the
// JSON.
bool DecisionCell::operator==(const DecisionCell& o) const
{
    return pos == o.pos && frequencies == o.frequencies && ranking == o.ranking && evs == o.evs
        && ev_diffs == o.ev_diffs && used_action == o.used_action;
}

bool StreetCell::operator==(const StreetCell& o) const
{
    return pot_size == o.pot_size && cards == o.cards && street == o.street;
}

// The EV loss is compared as an exact double, so results that differ only by rounding count as
// different.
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

// An absent seed is not equal to a seed of 0.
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
        // Holds UNDEFINED as well, so a state with that situation can be read back; it is a found
        // value, not a failed lookup. A situation missing from this list could be written but
        // would be refused on reading.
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

// Takes a snapshot of a running game state in the form that is stored, by copying what its
// accessors give. Bets and stacks are asked for seat by seat and put into the two tables.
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

// The way back from player_member_name: the text is turned into a seat name first and that into a
// Player, with an unknown text stopping at the first step.
std::optional<Player> player_from_member_name(std::string_view name)
{
    const auto seat = player_name_from_text(name);
    if (!seat)
        return std::nullopt;
    return player_of(*seat);
}

// No node type is written as an empty text rather than null, so the field is a text in every case.
const char* node_type_member_name(const std::optional<NodeType>& type)
{
    return type ? text_of(*type) : "";
}

// Two levels of optional keep two cases apart: an empty outer one means the name is unknown, a
// filled outer one with nothing inside means the name was empty and the node has no type.
std::optional<std::optional<NodeType>> node_type_from_member_name(std::string_view name)
{
    std::optional<std::optional<NodeType>> out;
    // emplace() without arguments fills the outer optional with an empty inner one. Assigning
    // nullopt instead would empty the outer one and make the empty name count as unknown.
    if (name.empty())
        out.emplace();
    else if (const auto type = node_type_from_text(name))
        out.emplace(*type);
    return out;
}

// Exact upper case only; read_street refuses "flop" as well as any other street name.
bool is_street_name(std::string_view name)
{
    return name == "FLOP" || name == "TURN" || name == "RIVER";
}

Json to_json(const TrainerSettings& settings)
{
    return fields_json(SETTINGS_FIELDS, [&](SettingsField field) -> Json {
        switch (field) {
        case SettingsField::SESSION_NAME: return settings.session_name;
        case SettingsField::PRE_POST: return settings.pre_post;
        case SettingsField::HERO_POS: return text_of(settings.hero_pos);
        case SettingsField::SITUATION: return settings.situation;
        case SettingsField::BOARD: return settings.board;
        case SettingsField::MIXING_THRESHOLD: return settings.mixing_threshold;
        case SettingsField::STOP_HAND_AFTER: return text_of(settings.stop_hand_after);
        }
        // Reached only for a field value without a case above; fields_json then leaves that field
        // out instead of writing a made-up value.
        return Json::value_t::discarded;
    });
}

// Amounts go through decimal_json, and enumerated values are written by the same names that
// read_game_state looks up.
Json to_json(const TrainerGameState& state)
{
    return fields_json(GAME_STATE_FIELDS, [&](GameStateField field) -> Json {
        using F = GameStateField;
        switch (field) {
        case F::CURRENT_NODE: return state.current_node;
        case F::CURRENT_NODE_TYPE: return node_type_member_name(state.current_node_type);
        case F::SITUATION: return situation_member_name(state.situation);
        case F::EFF_STACK_SIZE: return decimal_json(state.eff_stack_size);
        case F::PLAYER_TO_ACT: return player_member_name(state.player_to_act);
        case F::PREFLOP_POT_SIZE: return decimal_json(state.preflop_pot_size);
        case F::POT_SIZE: return decimal_json(state.pot_size);
        case F::BOARD: return cards_json(state.board);
        case F::SB_BET_SIZE: return decimal_json(state.bet_sizes[Player::SB]);
        case F::SB_STACK_SIZE: return decimal_json(state.stack_sizes[Player::SB]);
        case F::BB_BET_SIZE: return decimal_json(state.bet_sizes[Player::BB]);
        case F::BB_STACK_SIZE: return decimal_json(state.stack_sizes[Player::BB]);
        case F::BTN_BET_SIZE: return decimal_json(state.bet_sizes[Player::BTN]);
        case F::BTN_STACK_SIZE: return decimal_json(state.stack_sizes[Player::BTN]);
        case F::BETTING_ACTIONS: {
            // Starts as an object, not null, so a state without betting actions is written as {}
            // and passes the object test on reading.
            Json actions = Json::object();
            for (const auto& [key, node] : state.betting_actions)
                actions[key] = node;
            return actions;
        }
        }
        return Json::value_t::discarded;
    });
}

// Writes the single-key form that read_cell expects. Which body is written depends on the part the
// cell really holds, asked for through street_cell() and decision().
Json to_json(const HandInfoCell& cell)
{
    Json body;
    HandInfoCellType type = HandInfoCellType::STREET;
    if (const auto* street = cell.street_cell()) {
        body = fields_json(STREET_FIELDS, [&](StreetField field) -> Json {
            switch (field) {
            case StreetField::POT_SIZE: return decimal_json(street->pot_size);
            case StreetField::CARDS: return cards_json(street->cards);
            case StreetField::STREET: return street->street;
            }
            return Json::value_t::discarded;
        });
    } else if (const auto* decision = cell.decision()) {
        // A cell with a decision is written as either hero or villain: any type other than HERO
        // becomes VILLAIN, so a decision body never appears under the street key.
        type = cell.type == HandInfoCellType::HERO ? HandInfoCellType::HERO : HandInfoCellType::VILLAIN;
        body = fields_json(DECISION_FIELDS, [&](DecisionField field) -> Json {
            switch (field) {
            case DecisionField::POS: return decision->pos;
            case DecisionField::FREQUENCIES: return optional_json(decision->frequencies);
            case DecisionField::RANKING: return rankings_json(decision->ranking);
            case DecisionField::EVS: return optional_json(decision->evs);
            case DecisionField::EV_DIFFS: return optional_json(decision->ev_diffs);
            case DecisionField::USED_ACTION: return decision->used_action;
            }
            return Json::value_t::discarded;
        });
    } else {
        // A cell with neither part is written under the street key with an empty body, as `type`
        // still has its starting value.
        body = Json::object();
    }
    Json out = Json::object();
    out[std::string(CELL_TYPES.name(type))] = std::move(body);
    return out;
}

Json to_json(const HandRecord& record)
{
    return fields_json(HAND_RECORD_FIELDS, [&](HandRecordField field) -> Json {
        switch (field) {
        case HandRecordField::HAND_INFO:
            return indexed_json(record.hand_info, [](const HandInfoCell& cell) { return to_json(cell); });
        case HandRecordField::GAME_STATES:
            return indexed_json(record.game_states, [](const GameStateStep& step) {
                // A list of exactly two elements, label first, which is the shape read_step
                // insists on.
                Json pair = Json::array();
                pair.push_back(step.first);
                pair.push_back(to_json(step.second));
                return pair;
            });
        }
        return Json::value_t::discarded;
    });
}

Json to_json(const HandSummary& summary)
{
    return fields_json(SUMMARY_FIELDS, [&](GTOTrainerHandHistoryKeys field) -> Json {
        using F = GTOTrainerHandHistoryKeys;
        switch (field) {
        case F::SITUATION: return summary.situation;
        case F::PREFLOP_ACTION: return summary.preflop_action;
        case F::EFF_STACK: return summary.eff_stack;
        case F::HERO_POS: return text_of(summary.hero_pos);
        case F::HERO_HAND: return cards_json(summary.hero_hand);
        // Null marks a villain's hand that is not known, while an empty list would be refused on
        // reading for not holding two cards.
        case F::VILLAIN_HAND: return summary.villain_hand ? cards_json(*summary.villain_hand) : Json(nullptr);
        case F::BOARD: return cards_json(summary.board);
        case F::EV_TOTAL_LOSS: return summary.ev_total_loss;
        }
        return Json::value_t::discarded;
    });
}

Json to_json(const SessionStats& stats)
{
    // Both branches have to be Json for the conditional to have one type; a missing text becomes
    // null, as read_optional_text expects.
    const auto optional_text
        = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    return fields_json(STATS_FIELDS, [&](StatsField field) -> Json {
        using F = StatsField;
        switch (field) {
        case F::BEST_ACTIONS: return stats.best_actions;
        case F::CORRECT_ACTIONS: return stats.correct_actions;
        case F::MISTAKE_ACTIONS: return stats.mistake_actions;
        case F::BLUNDER_ACTIONS: return stats.blunder_actions;
        case F::CURRENT_HAND_EV_LOSS: return stats.current_hand_ev_loss;
        case F::AVG_ACTION_EV_LOSS: return stats.avg_action_ev_loss;
        case F::AVG_HAND_EV_LOSS: return stats.avg_hand_ev_loss;
        case F::TOTAL_EV_LOSS: return stats.total_ev_loss;
        case F::ACTION_EVS: return stats.action_evs;
        case F::HAND_EVS: return stats.hand_evs;
        case F::SESSION_BEGIN: return optional_text(stats.session_begin);
        case F::SESSION_DURATION: return optional_text(stats.session_duration);
        }
        return Json::value_t::discarded;
    });
}

Json to_json(const SessionEntry& entry)
{
    // Absent seeds are discarded, not written as null, so the key does not appear at all.
    // read_seed would accept null too, giving the same empty value.
    const auto seed = [](const std::optional<std::uint64_t>& value) {
        return value ? Json(*value) : Json(Json::value_t::discarded);
    };
    return fields_json(ENTRY_FIELDS, [&](EntryField field) -> Json {
        switch (field) {
        case EntryField::CURRENT_HAND_INFOS: return to_json(entry.current_hand_infos);
        case EntryField::HAND_HISTORY_ENTRY: return to_json(entry.hand_history_entry);
        case EntryField::SESSION_SETTINGS: return to_json(entry.session_settings);
        case EntryField::SESSION_STATS: return to_json(entry.session_stats);
        case EntryField::RANDOM_SEED: return seed(entry.random_seed);
        case EntryField::RANDOM_HAND: return seed(entry.random_hand);
        }
        return Json::value_t::discarded;
    });
}

// The outermost level: an object with one entry per index of the history, each written by the
// overload for SessionEntry.
Json to_json(const SessionHistory& history)
{
    return indexed_json(history, [](const SessionEntry& entry) { return to_json(entry); });
}

// Gives no value at the first fault found, even if the other hands are sound, and then puts the
// reason into `failure` when it is given. An empty object is a valid history without hands.
std::optional<SessionHistory> session_history_from_json(const Json& json, std::string* failure)
{
    return guarded<SessionHistory>(json, failure,
        [](const Json& j, const JsonPath& path) { return read_indexed<SessionEntry>(j, path, read_entry); });
}

} // namespace tv
