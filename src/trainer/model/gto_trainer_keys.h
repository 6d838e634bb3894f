/*
 * Defines the vocabulary of the trainer's records: enums name the fields, and overloads of text_of
 * give each field its text. The five overloads for keys are constexpr and defined here, while
 * those for grades, modes and settings are ordinary functions. Texts are distinct within one key
 * enum but may recur across enums, so a text identifies a field only together with the kind of
 * record it stands in. The reverse lookups cover the grades, positions and stop modes and return
 * an empty optional for unknown text.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Trainer settings and the state of the hand in progress.
enum class GTOTrainerKeys {
    SESSION_NAME,
    PRE_POST,
    SITUATION,
    EFF_STACK,
    BOARD,
    MIXING_THRESHOLD,
    STOP_HAND_AFTER,
    HERO_POS,
    HERO_ACTION,
    VILLAIN_POS,
    VILLAIN_ACTION,
    HERO_HAND,
    VILLAIN_HAND,
    HERO_EVS,
    VILLAIN_EVS,
    HERO_FREQUENCIES,
    VILLAIN_FREQUENCIES,
    VILLAIN_TO_ACT,
    SPLIT_NODE_REACHED,
    END_NODE_REACHED,
};

// Cell types and cell fields of a hand record.
enum class GTOTrainerHandInfoKeys {
    POS,
    // Frequencies, EVs and EV differences belong to a decision cell, and each can stay empty when
    // the node's tables lack the data.
    FREQUENCIES,
    EVS,
    EV_DIFFS,
    // Optional in a decision: without a strategy table of the expected form there is no ranking,
    // and the hand's tally then notes the decision as skipped.
    RANKING,
    // The label of the step after the decision, since that label tells what was chosen.
    USED_ACTION,
    // Pot size goes with the cards and the street's name in a street cell. For a turn or river
    // card it is the pot of the step before the card.
    POT_SIZE,
    CARDS,
    STREET,
    HERO,
    VILLAIN
};

// Fields of a hand summary.
enum class GTOTrainerHandHistoryKeys {
    SITUATION,
    PREFLOP_ACTION,
    EFF_STACK,
    HERO_POS,
    HERO_HAND,
    VILLAIN_HAND,
    BOARD,
    // The tally of a hand takes its EV loss from this field of the summary, even when its
    // decisions are not counted.
    EV_TOTAL_LOSS,
};

// Session statistics and the session summary of the history page.
enum class GTOTrainerSessionStatsKeys {
    NAME,
    BEST_ACTIONS,
    CORRECT_ACTIONS,
    MISTAKE_ACTIONS,
    BLUNDER_ACTIONS,
    CURRENT_HAND_EV_LOSS,
    RANKINGS,
    AVG_ACTION_EV_LOSS,
    AVG_HAND_EV_LOSS,
    TOTAL_EV_LOSS,
    // Session-wide list, as is HAND_EVS: appending an entry to a history empties both in the entry
    // before it, so the newest entry carries them.
    ACTION_EVS,
    HAND_EVS,
    NUM_HANDS,
    SESSION_DURATION,
    SESSION_BEGIN,
    HANDS,
    PRE_POST,
    POSITION,
};

// Fields of a session entry.
enum class GTOTrainerSessionHistoryKeys {
    // The hand's record. A listing may read it without its steps, and StepReader fetches those
    // later from the file.
    CURRENT_HAND_INFOS,
    HAND_HISTORY_ENTRY,
    // The settings of an entry lose their situation and board once a newer entry is appended.
    SESSION_SETTINGS,
    // Must stay the last part of a dumped entry: the writer finds the emptied EV lists by
    // searching backwards for their names.
    SESSION_STATS,
    GAME_STATE
};

// Grade of one action.
enum class GTOTrainerActionRanking { BEST, OK, MISTAKE, BLUNDER };

// Mode of a trainer window.
enum class GTOTrainerModes { TRAIN, REVIEW };

// The hero's position setting: either position at random, or always the one named.
enum class HeroPosition { ANY, IP, OOP };

// Where a training hand stops.
enum class StopMode { FIRST_ACTION, STREET_END, HAND_END };

// Text values: the keys of the session file. Known when compiling, so that the tables of the records'
// fields (trainer_records.h) take their names from here.
constexpr const char* text_of(GTOTrainerKeys key)
{
    // A text returned here is also what a reader looks for, so changing one makes files written
    // before it no longer match.
    switch (key) {
    case GTOTrainerKeys::SESSION_NAME: return "session_name";
    case GTOTrainerKeys::PRE_POST: return "pre_post";
    case GTOTrainerKeys::SITUATION: return "situation";
    case GTOTrainerKeys::EFF_STACK: return "eff_stack";
    case GTOTrainerKeys::BOARD: return "board";
    case GTOTrainerKeys::MIXING_THRESHOLD: return "mixing_threshold";
    case GTOTrainerKeys::STOP_HAND_AFTER: return "stop_hand_after";
    case GTOTrainerKeys::HERO_POS: return "hero_pos";
    case GTOTrainerKeys::HERO_ACTION: return "hero_action";
    case GTOTrainerKeys::VILLAIN_POS: return "villain_pos";
    case GTOTrainerKeys::VILLAIN_ACTION: return "villain_action";
    case GTOTrainerKeys::HERO_HAND: return "hero_hand";
    case GTOTrainerKeys::VILLAIN_HAND: return "villain_hand";
    case GTOTrainerKeys::HERO_EVS: return "hero_evs";
    case GTOTrainerKeys::VILLAIN_EVS: return "villain_evs";
    // Shortened to "freq" here and for the villain, whereas a decision cell spells out
    // "frequencies". The two are not interchangeable.
    case GTOTrainerKeys::HERO_FREQUENCIES: return "hero_freq";
    case GTOTrainerKeys::VILLAIN_FREQUENCIES: return "villain_freq";
    case GTOTrainerKeys::VILLAIN_TO_ACT: return "villain_to_act";
    case GTOTrainerKeys::SPLIT_NODE_REACHED: return "split_node_reached";
    case GTOTrainerKeys::END_NODE_REACHED: return "end_node_reached";
    }
    // Not reached for any member. It gives a value outside the enum an empty text instead of
    // running off the end of the function.
    return "";
}

constexpr const char* text_of(GTOTrainerHandInfoKeys key)
{
    // These texts are looked up inside one cell, so short names such as "pos" do not clash with
    // "hero_pos" of the settings.
    switch (key) {
    case GTOTrainerHandInfoKeys::POS: return "pos";
    case GTOTrainerHandInfoKeys::FREQUENCIES: return "frequencies";
    case GTOTrainerHandInfoKeys::EVS: return "evs";
    case GTOTrainerHandInfoKeys::EV_DIFFS: return "ev_diffs";
    case GTOTrainerHandInfoKeys::RANKING: return "ranking";
    case GTOTrainerHandInfoKeys::USED_ACTION: return "used_action";
    case GTOTrainerHandInfoKeys::POT_SIZE: return "pot_size";
    case GTOTrainerHandInfoKeys::CARDS: return "cards";
    case GTOTrainerHandInfoKeys::STREET: return "street";
    case GTOTrainerHandInfoKeys::HERO: return "hero";
    case GTOTrainerHandInfoKeys::VILLAIN: return "villain";
    }
    return "";
}

constexpr const char* text_of(GTOTrainerHandHistoryKeys key)
{
    // Seven of the eight texts name what the settings or hand state also hold under the same text,
    // except for the preflop action and the EV loss, which are found here alone.
    switch (key) {
    case GTOTrainerHandHistoryKeys::SITUATION: return "situation";
    case GTOTrainerHandHistoryKeys::PREFLOP_ACTION: return "preflop_action";
    case GTOTrainerHandHistoryKeys::EFF_STACK: return "eff_stack";
    case GTOTrainerHandHistoryKeys::HERO_POS: return "hero_pos";
    case GTOTrainerHandHistoryKeys::HERO_HAND: return "hero_hand";
    case GTOTrainerHandHistoryKeys::VILLAIN_HAND: return "villain_hand";
    case GTOTrainerHandHistoryKeys::BOARD: return "board";
    case GTOTrainerHandHistoryKeys::EV_TOTAL_LOSS: return "ev_total_loss";
    }
    return "";
}

constexpr const char* text_of(GTOTrainerSessionStatsKeys key)
{
    switch (key) {
    // The same text as GTOTrainerKeys::SESSION_NAME, although the member is called NAME.
    case GTOTrainerSessionStatsKeys::NAME: return "session_name";
    case GTOTrainerSessionStatsKeys::BEST_ACTIONS: return "best_actions";
    case GTOTrainerSessionStatsKeys::CORRECT_ACTIONS: return "correct_actions";
    case GTOTrainerSessionStatsKeys::MISTAKE_ACTIONS: return "mistake_actions";
    case GTOTrainerSessionStatsKeys::BLUNDER_ACTIONS: return "blunder_actions";
    case GTOTrainerSessionStatsKeys::CURRENT_HAND_EV_LOSS: return "current_hand_ev_loss";
    // The text carries a "session_" prefix that the member lacks, so it cannot be derived from the
    // member's name.
    case GTOTrainerSessionStatsKeys::RANKINGS: return "session_rankings";
    case GTOTrainerSessionStatsKeys::AVG_ACTION_EV_LOSS: return "avg_action_ev_loss";
    case GTOTrainerSessionStatsKeys::AVG_HAND_EV_LOSS: return "avg_hand_ev_loss";
    case GTOTrainerSessionStatsKeys::TOTAL_EV_LOSS: return "total_ev_loss";
    // The file writer searches for this name in quotes followed by an empty list and puts the kept
    // numbers there. If the name is not found, the write fails.
    case GTOTrainerSessionStatsKeys::ACTION_EVS: return "action_evs";
    case GTOTrainerSessionStatsKeys::HAND_EVS: return "hand_evs";
    case GTOTrainerSessionStatsKeys::NUM_HANDS: return "num_hands";
    case GTOTrainerSessionStatsKeys::SESSION_DURATION: return "session_duration";
    case GTOTrainerSessionStatsKeys::SESSION_BEGIN: return "session_begin";
    case GTOTrainerSessionStatsKeys::HANDS: return "hands";
    case GTOTrainerSessionStatsKeys::PRE_POST: return "pre_post";
    case GTOTrainerSessionStatsKeys::POSITION: return "position";
    }
    return "";
}

constexpr const char* text_of(GTOTrainerSessionHistoryKeys key)
{
    // These are the top-level names of one entry. Entries themselves are keyed by their number in
    // the history.
    switch (key) {
    case GTOTrainerSessionHistoryKeys::CURRENT_HAND_INFOS: return "current_hand_infos";
    case GTOTrainerSessionHistoryKeys::HAND_HISTORY_ENTRY: return "hand_history_entry";
    case GTOTrainerSessionHistoryKeys::SESSION_SETTINGS: return "session_settings";
    case GTOTrainerSessionHistoryKeys::SESSION_STATS: return "session_stats";
    case GTOTrainerSessionHistoryKeys::GAME_STATE: return "game_state";
    }
    return "";
}

// Text values of the grades, modes and settings.
const char* text_of(GTOTrainerActionRanking ranking);
// Lower case, unlike the other settings' texts.
const char* text_of(GTOTrainerModes mode);
const char* text_of(HeroPosition position); // "ANY", "IP", "OOP"
const char* text_of(StopMode mode); // "First Action", "Street End", "Hand End"

// The member whose text is exactly the given one.
std::optional<GTOTrainerActionRanking> ranking_from_text(std::string_view text);
// Case matters: "IP" gives IP, while "ip" gives an empty optional.
std::optional<HeroPosition> hero_position_from_text(std::string_view text);
std::optional<StopMode> stop_mode_from_text(std::string_view text);

// Values of the settings.
inline constexpr const char* PRE_POST_POSTFLOP = "POSTFLOP";
// Passes is_valid_session_name, which allows a hyphen. The hyphen does not disturb
// session_file_number either, because that looks at the last one in the file name.
inline constexpr const char* DEFAULT_SESSION_NAME = "Session-Default";

} // namespace tv
