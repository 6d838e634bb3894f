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
    // Written as "sb_bet_size", "sb_stack_size", ... "btn_stack_size".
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
// The file's names of a seat's bet and stack: "sb_bet_size", "sb_stack_size", ...
const char* bet_size_member_name(Player player);
const char* stack_size_member_name(Player player);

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
