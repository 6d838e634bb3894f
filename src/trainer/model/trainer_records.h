#pragma once

#include "foundation/combination_map.h"
#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/json.h"
#include "foundation/ordered_map.h"
#include "trainer/model/gto_trainer_keys.h"
#include "viewer/model/game_state_postflop.h"

#include <QMetaType>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tv {

using Json = nlohmann::ordered_json;
using ActionValues = OrderedMap<double>;
using ActionRankings = OrderedMap<GTOTrainerActionRanking>;
using Cards = std::vector<std::string>;

// The trainer settings that open a training window; field order is the file's key order.
struct TrainerSettings {
    std::string session_name;
    std::string pre_post;
    HeroPosition hero_pos = HeroPosition::ANY;
    std::vector<std::string> situation;
    std::vector<std::string> board;
    int mixing_threshold = 0;
    StopMode stop_hand_after = StopMode::HAND_END;

    bool operator==(const TrainerSettings& other) const;
    bool operator!=(const TrainerSettings& other) const { return !(*this == other); }
};

// The postflop game state of a recorded step, without solver tables.
struct TrainerGameState {
    std::string current_node;
    std::optional<NodeType> current_node_type; // written as "" when none
    Situation situation = Situation::UNDEFINED;
    Decimal eff_stack_size;
    Player player_to_act = Player::BB;
    Decimal preflop_pot_size;
    Decimal pot_size;
    Cards board;
    PerSeat<Decimal> bet_sizes;
    PerSeat<Decimal> stack_sizes;
    OrderedMap<std::string> betting_actions;

    // Exact decimals compare by value ("2.0" equals "2").
    bool operator==(const TrainerGameState& other) const;
    bool operator!=(const TrainerGameState& other) const { return !(*this == other); }
};

// The state as a record keeps it: every field but the solver tables.
TrainerGameState trainer_game_state_of(const GameStatePostflop& state);

// Label of the step and the state at that step.
using GameStateStep = std::pair<std::string, TrainerGameState>;
using GameStateHistory = std::map<int, GameStateStep>;

// One decision of the hero or the villain. Absent tables stay absent; empty ones stay empty.
struct DecisionCell {
    std::string pos;
    std::optional<ActionValues> frequencies;
    std::optional<ActionRankings> ranking;
    std::optional<ActionValues> evs;
    std::optional<ActionValues> ev_diffs;
    std::string used_action;

    bool operator==(const DecisionCell& other) const;
    bool operator!=(const DecisionCell& other) const { return !(*this == other); }
};

struct StreetCell {
    Decimal pot_size;
    Cards cards;
    std::string street; // "FLOP", "TURN" or "RIVER"

    bool operator==(const StreetCell& other) const;
    bool operator!=(const StreetCell& other) const { return !(*this == other); }
};

enum class HandInfoCellType { STREET, HERO, VILLAIN };

struct HandInfoCell {
    HandInfoCellType type = HandInfoCellType::STREET;
    std::variant<StreetCell, DecisionCell> cell;

    static HandInfoCell street(StreetCell street_cell)
    {
        return { HandInfoCellType::STREET, std::move(street_cell) };
    }
    static HandInfoCell hero(DecisionCell decision)
    {
        return { HandInfoCellType::HERO, std::move(decision) };
    }
    static HandInfoCell villain(DecisionCell decision)
    {
        return { HandInfoCellType::VILLAIN, std::move(decision) };
    }

    const DecisionCell* decision() const { return std::get_if<DecisionCell>(&cell); }
    const StreetCell* street_cell() const { return std::get_if<StreetCell>(&cell); }
    bool operator==(const HandInfoCell& other) const { return type == other.type && cell == other.cell; }
    bool operator!=(const HandInfoCell& other) const { return !(*this == other); }
};

// History index to the cell shown for that step.
using HandInfo = std::map<int, HandInfoCell>;

// What one hand adds to the history's statistics. `notes` are the console lines that say what the
// counting skipped (the whole hand for an unknown situation, a decision without grades), printed
// whenever the hand is counted.
struct HandTally {
    std::array<int, 4> grades {}; // Best, Correct, Mistake, Blunder
    std::array<int, 6> hero {}; // FOLD, CHECK, CALL, BET, RAISE, ALLIN
    std::array<int, 6> gto {};
    double ev_loss = 0.0;
    std::vector<std::string> notes;

    // Nothing of the hand was skipped.
    bool clean() const { return notes.empty(); }
    bool operator==(const HandTally& other) const;
    bool operator!=(const HandTally& other) const { return !(*this == other); }
};

// What a hand read for the session list keeps of what stays in its file: where it is, a digest of its
// cells' text, so that a later read knows the hand again, and what the hand adds to the statistics.
struct UnreadHand {
    std::shared_ptr<const std::string> file; // the session file's path, shared by its hands
    int hand = 0; // the entry's index in that file
    std::uint64_t cells_digest = 0;
    HandTally tally;

    bool operator==(const UnreadHand& other) const
    {
        return hand == other.hand && cells_digest == other.cells_digest && tally == other.tally
            && (file == other.file || (file && other.file && *file == *other.file));
    }
    bool operator!=(const UnreadHand& other) const { return !(*this == other); }
};

struct HandRecord {
    HandInfo hand_info;
    GameStateHistory game_states;
    // Set for a hand read for the session list: its cells and steps were checked as strictly as a whole
    // read checks them but not kept, and hand_info and game_states are empty until a review reads them
    // from the file (StepReader). Such a record gets them back before it is written.
    std::optional<UnreadHand> unread = std::nullopt;

    bool operator==(const HandRecord& other) const
    {
        return hand_info == other.hand_info && game_states == other.game_states && unread == other.unread;
    }
    bool operator!=(const HandRecord& other) const { return !(*this == other); }
};

struct HandSummary {
    std::string situation;
    std::string preflop_action;
    int eff_stack = 0;
    Position hero_pos = Position::OOP;
    Cards hero_hand;
    std::optional<Cards> villain_hand;
    Cards board;
    double ev_total_loss = 0.0;

    bool operator==(const HandSummary& other) const;
    bool operator!=(const HandSummary& other) const { return !(*this == other); }
};

struct SessionStats {
    int best_actions = 0;
    int correct_actions = 0;
    int mistake_actions = 0;
    int blunder_actions = 0;
    double current_hand_ev_loss = 0.0;
    double avg_action_ev_loss = 0.0;
    double avg_hand_ev_loss = 0.0;
    double total_ev_loss = 0.0;
    std::vector<double> action_evs;
    std::vector<double> hand_evs;
    std::optional<std::string> session_begin;
    std::optional<std::string> session_duration;

    bool operator==(const SessionStats& other) const;
    bool operator!=(const SessionStats& other) const { return !(*this == other); }
};

struct SessionEntry {
    HandRecord current_hand_infos;
    HandSummary hand_history_entry;
    TrainerSettings session_settings;
    SessionStats session_stats;
    // Seed of the session's random source, so every hand of the session can be dealt again.
    std::optional<std::uint64_t> random_seed;
    // The hand's draw number under that seed (hands left before the hero acted are counted too).
    std::optional<std::uint64_t> random_hand;

    bool operator==(const SessionEntry& other) const;
    bool operator!=(const SessionEntry& other) const { return !(*this == other); }
};

// Hand index to entry: the content of one session file.
using SessionHistory = std::map<int, SessionEntry>;
using HandSummaries = std::map<int, HandSummary>;
using HandRecords = std::map<int, HandRecord>;

// The state of the hand in progress; an absent field has not been set in this hand.
struct CurrentSituationProperties {
    std::optional<std::string> situation;
    std::optional<Cards> board;
    std::optional<Position> hero_pos;
    std::optional<Position> villain_pos;
    std::optional<Cards> hero_hand;
    std::optional<Cards> villain_hand;
    std::optional<ActionValues> hero_freq;
    std::optional<ActionValues> hero_evs;
    std::optional<ActionValues> villain_freq;
    std::optional<ActionValues> villain_evs;

    bool operator==(const CurrentSituationProperties& other) const;
    bool operator!=(const CurrentSituationProperties& other) const { return !(*this == other); }
};

// Member names as the file writes them ("SB_VS_BB", "BTN").
std::optional<Situation> situation_from_member_name(std::string_view name);
const char* player_member_name(Player player);
std::optional<Player> player_from_member_name(std::string_view name);
// A game state's node type as the file writes it: its text, or "" for none. Reading gives nothing
// for any other text, and none inside for "".
const char* node_type_member_name(const std::optional<NodeType>& type);
std::optional<std::optional<NodeType>> node_type_from_member_name(std::string_view name);

// One field of a record as the session file holds it.
template <typename Field> struct FieldName {
    Field field;
    std::string_view name; // the field's key in the file
    bool optional = false; // a file may leave it out
};

// The fields of one kind of record in the order in which the file writes them, which is also the order
// in which a reader names the first one missing. `Field` numbers them from 0 in that order, and every
// writer and reader of the record handles each field by its member of `Field`.
template <typename Field, std::size_t N> class FieldTable {
public:
    static_assert(N <= 32, "a reader marks the fields it met in one 32-bit word");

    constexpr explicit FieldTable(const FieldName<Field> (&fields)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            m_names[i] = fields[i].name;
            if (fields[i].optional)
                m_optional |= std::uint32_t(1) << i;
            m_in_order = m_in_order && index(fields[i].field) == i;
        }
    }

    static constexpr std::size_t size() { return N; }
    static constexpr std::size_t index(Field field) { return static_cast<std::size_t>(field); }
    static constexpr Field field(std::size_t index) { return static_cast<Field>(index); }
    constexpr std::string_view name(Field field) const { return m_names[index(field)]; }
    constexpr const std::array<std::string_view, N>& names() const { return m_names; }
    constexpr bool required(std::size_t index) const { return !(m_optional >> index & 1u); }
    // Every entry sits at its field's number.
    constexpr bool in_order() const { return m_in_order; }

private:
    std::array<std::string_view, N> m_names {};
    std::uint32_t m_optional = 0;
    bool m_in_order = true;
};

template <typename Field, std::size_t N>
constexpr FieldTable<Field, N> field_table(const FieldName<Field> (&fields)[N])
{
    return FieldTable<Field, N>(fields);
}

// The fields of each record of the session file. Names come from the key vocabulary where it has the
// key; the game state's, the hand record's and the seeds' keys have no member there.

enum class SettingsField {
    SESSION_NAME,
    PRE_POST,
    HERO_POS,
    SITUATION,
    BOARD,
    MIXING_THRESHOLD,
    STOP_HAND_AFTER
};
inline constexpr auto SETTINGS_FIELDS = field_table<SettingsField>({
    { SettingsField::SESSION_NAME, text_of(GTOTrainerKeys::SESSION_NAME) },
    { SettingsField::PRE_POST, text_of(GTOTrainerKeys::PRE_POST) },
    { SettingsField::HERO_POS, text_of(GTOTrainerKeys::HERO_POS) },
    { SettingsField::SITUATION, text_of(GTOTrainerKeys::SITUATION) },
    { SettingsField::BOARD, text_of(GTOTrainerKeys::BOARD) },
    { SettingsField::MIXING_THRESHOLD, text_of(GTOTrainerKeys::MIXING_THRESHOLD) },
    { SettingsField::STOP_HAND_AFTER, text_of(GTOTrainerKeys::STOP_HAND_AFTER) },
});

enum class GameStateField {
    CURRENT_NODE,
    CURRENT_NODE_TYPE,
    SITUATION,
    EFF_STACK_SIZE,
    PLAYER_TO_ACT,
    PREFLOP_POT_SIZE,
    POT_SIZE,
    BOARD,
    SB_BET_SIZE,
    SB_STACK_SIZE,
    BB_BET_SIZE,
    BB_STACK_SIZE,
    BTN_BET_SIZE,
    BTN_STACK_SIZE,
    BETTING_ACTIONS,
};
inline constexpr auto GAME_STATE_FIELDS = field_table<GameStateField>({
    { GameStateField::CURRENT_NODE, "current_node" },
    { GameStateField::CURRENT_NODE_TYPE, "current_node_type" },
    { GameStateField::SITUATION, "situation" },
    { GameStateField::EFF_STACK_SIZE, "eff_stack_size" },
    { GameStateField::PLAYER_TO_ACT, "player_to_act" },
    { GameStateField::PREFLOP_POT_SIZE, "preflop_pot_size" },
    { GameStateField::POT_SIZE, "pot_size" },
    { GameStateField::BOARD, "board" },
    { GameStateField::SB_BET_SIZE, "sb_bet_size" },
    { GameStateField::SB_STACK_SIZE, "sb_stack_size" },
    { GameStateField::BB_BET_SIZE, "bb_bet_size" },
    { GameStateField::BB_STACK_SIZE, "bb_stack_size" },
    { GameStateField::BTN_BET_SIZE, "btn_bet_size" },
    { GameStateField::BTN_STACK_SIZE, "btn_stack_size" },
    { GameStateField::BETTING_ACTIONS, "betting_actions" },
});

// The key of a hand record cell's one member names the cell's type.
inline constexpr auto CELL_TYPES = field_table<HandInfoCellType>({
    { HandInfoCellType::STREET, text_of(GTOTrainerHandInfoKeys::STREET) },
    { HandInfoCellType::HERO, text_of(GTOTrainerHandInfoKeys::HERO) },
    { HandInfoCellType::VILLAIN, text_of(GTOTrainerHandInfoKeys::VILLAIN) },
});

enum class DecisionField { POS, FREQUENCIES, RANKING, EVS, EV_DIFFS, USED_ACTION };
inline constexpr auto DECISION_FIELDS = field_table<DecisionField>({
    { DecisionField::POS, text_of(GTOTrainerHandInfoKeys::POS) },
    { DecisionField::FREQUENCIES, text_of(GTOTrainerHandInfoKeys::FREQUENCIES) },
    { DecisionField::RANKING, text_of(GTOTrainerHandInfoKeys::RANKING) },
    { DecisionField::EVS, text_of(GTOTrainerHandInfoKeys::EVS) },
    { DecisionField::EV_DIFFS, text_of(GTOTrainerHandInfoKeys::EV_DIFFS) },
    { DecisionField::USED_ACTION, text_of(GTOTrainerHandInfoKeys::USED_ACTION) },
});

enum class StreetField { POT_SIZE, CARDS, STREET };
inline constexpr auto STREET_FIELDS = field_table<StreetField>({
    { StreetField::POT_SIZE, text_of(GTOTrainerHandInfoKeys::POT_SIZE) },
    { StreetField::CARDS, text_of(GTOTrainerHandInfoKeys::CARDS) },
    { StreetField::STREET, text_of(GTOTrainerHandInfoKeys::STREET) },
});

enum class HandRecordField { HAND_INFO, GAME_STATES };
inline constexpr auto HAND_RECORD_FIELDS = field_table<HandRecordField>({
    { HandRecordField::HAND_INFO, "hand_info" },
    { HandRecordField::GAME_STATES, "game_states" },
});

// The summary's vocabulary is exactly its fields in the file's order, so it numbers them.
inline constexpr auto SUMMARY_FIELDS = field_table<GTOTrainerHandHistoryKeys>({
    { GTOTrainerHandHistoryKeys::SITUATION, text_of(GTOTrainerHandHistoryKeys::SITUATION) },
    { GTOTrainerHandHistoryKeys::PREFLOP_ACTION, text_of(GTOTrainerHandHistoryKeys::PREFLOP_ACTION) },
    { GTOTrainerHandHistoryKeys::EFF_STACK, text_of(GTOTrainerHandHistoryKeys::EFF_STACK) },
    { GTOTrainerHandHistoryKeys::HERO_POS, text_of(GTOTrainerHandHistoryKeys::HERO_POS) },
    { GTOTrainerHandHistoryKeys::HERO_HAND, text_of(GTOTrainerHandHistoryKeys::HERO_HAND) },
    { GTOTrainerHandHistoryKeys::VILLAIN_HAND, text_of(GTOTrainerHandHistoryKeys::VILLAIN_HAND) },
    { GTOTrainerHandHistoryKeys::BOARD, text_of(GTOTrainerHandHistoryKeys::BOARD) },
    { GTOTrainerHandHistoryKeys::EV_TOTAL_LOSS, text_of(GTOTrainerHandHistoryKeys::EV_TOTAL_LOSS) },
});

enum class StatsField {
    BEST_ACTIONS,
    CORRECT_ACTIONS,
    MISTAKE_ACTIONS,
    BLUNDER_ACTIONS,
    CURRENT_HAND_EV_LOSS,
    AVG_ACTION_EV_LOSS,
    AVG_HAND_EV_LOSS,
    TOTAL_EV_LOSS,
    ACTION_EVS,
    HAND_EVS,
    SESSION_BEGIN,
    SESSION_DURATION,
};
inline constexpr auto STATS_FIELDS = field_table<StatsField>({
    { StatsField::BEST_ACTIONS, text_of(GTOTrainerSessionStatsKeys::BEST_ACTIONS) },
    { StatsField::CORRECT_ACTIONS, text_of(GTOTrainerSessionStatsKeys::CORRECT_ACTIONS) },
    { StatsField::MISTAKE_ACTIONS, text_of(GTOTrainerSessionStatsKeys::MISTAKE_ACTIONS) },
    { StatsField::BLUNDER_ACTIONS, text_of(GTOTrainerSessionStatsKeys::BLUNDER_ACTIONS) },
    { StatsField::CURRENT_HAND_EV_LOSS, text_of(GTOTrainerSessionStatsKeys::CURRENT_HAND_EV_LOSS) },
    { StatsField::AVG_ACTION_EV_LOSS, text_of(GTOTrainerSessionStatsKeys::AVG_ACTION_EV_LOSS) },
    { StatsField::AVG_HAND_EV_LOSS, text_of(GTOTrainerSessionStatsKeys::AVG_HAND_EV_LOSS) },
    { StatsField::TOTAL_EV_LOSS, text_of(GTOTrainerSessionStatsKeys::TOTAL_EV_LOSS) },
    { StatsField::ACTION_EVS, text_of(GTOTrainerSessionStatsKeys::ACTION_EVS) },
    { StatsField::HAND_EVS, text_of(GTOTrainerSessionStatsKeys::HAND_EVS) },
    { StatsField::SESSION_BEGIN, text_of(GTOTrainerSessionStatsKeys::SESSION_BEGIN) },
    { StatsField::SESSION_DURATION, text_of(GTOTrainerSessionStatsKeys::SESSION_DURATION) },
});

// The seeds are written only when the session has them.
enum class EntryField {
    CURRENT_HAND_INFOS,
    HAND_HISTORY_ENTRY,
    SESSION_SETTINGS,
    SESSION_STATS,
    RANDOM_SEED,
    RANDOM_HAND
};
inline constexpr auto ENTRY_FIELDS = field_table<EntryField>({
    { EntryField::CURRENT_HAND_INFOS, text_of(GTOTrainerSessionHistoryKeys::CURRENT_HAND_INFOS) },
    { EntryField::HAND_HISTORY_ENTRY, text_of(GTOTrainerSessionHistoryKeys::HAND_HISTORY_ENTRY) },
    { EntryField::SESSION_SETTINGS, text_of(GTOTrainerSessionHistoryKeys::SESSION_SETTINGS) },
    { EntryField::SESSION_STATS, text_of(GTOTrainerSessionHistoryKeys::SESSION_STATS) },
    { EntryField::RANDOM_SEED, "random_seed", true },
    { EntryField::RANDOM_HAND, "random_hand", true },
});

static_assert(SETTINGS_FIELDS.in_order() && GAME_STATE_FIELDS.in_order() && CELL_TYPES.in_order()
    && DECISION_FIELDS.in_order() && STREET_FIELDS.in_order() && HAND_RECORD_FIELDS.in_order()
    && SUMMARY_FIELDS.in_order() && STATS_FIELDS.in_order() && ENTRY_FIELDS.in_order());

// The names a street cell gives its street: "FLOP", "TURN", "RIVER".
bool is_street_name(std::string_view name);

// JSON forms. The readers check every field and throw nothing: a bad value gives no result and
// the reason in `failure`, with the path of the offending value.
Json to_json(const TrainerSettings& settings);
Json to_json(const TrainerGameState& state);
Json to_json(const HandInfoCell& cell);
Json to_json(const HandRecord& record);
Json to_json(const HandSummary& summary);
Json to_json(const SessionStats& stats);
Json to_json(const SessionEntry& entry);
Json to_json(const SessionHistory& history);

std::optional<SessionHistory> session_history_from_json(const Json& json, std::string* failure = nullptr);

} // namespace tv

Q_DECLARE_METATYPE(tv::TrainerSettings)
Q_DECLARE_METATYPE(tv::CurrentSituationProperties)
Q_DECLARE_METATYPE(tv::HandSummaries)
Q_DECLARE_METATYPE(tv::HandRecords)
Q_DECLARE_METATYPE(tv::HandInfo)
Q_DECLARE_METATYPE(tv::SessionStats)
Q_DECLARE_METATYPE(tv::SessionHistory)
