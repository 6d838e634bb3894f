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
    FREQUENCIES,
    EVS,
    EV_DIFFS,
    RANKING,
    USED_ACTION,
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
    CURRENT_HAND_INFOS,
    HAND_HISTORY_ENTRY,
    SESSION_SETTINGS,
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

// Text values: the keys of the session file.
const char* text_of(GTOTrainerKeys key);
const char* text_of(GTOTrainerHandInfoKeys key);
const char* text_of(GTOTrainerHandHistoryKeys key);
const char* text_of(GTOTrainerSessionStatsKeys key);
const char* text_of(GTOTrainerSessionHistoryKeys key);
const char* text_of(GTOTrainerActionRanking ranking);
const char* text_of(GTOTrainerModes mode);
const char* text_of(HeroPosition position); // "ANY", "IP", "OOP"
const char* text_of(StopMode mode); // "First Action", "Street End", "Hand End"

// The member whose text is exactly the given one.
std::optional<GTOTrainerActionRanking> ranking_from_text(std::string_view text);
std::optional<HeroPosition> hero_position_from_text(std::string_view text);
std::optional<StopMode> stop_mode_from_text(std::string_view text);

// Values of the settings.
inline constexpr const char* PRE_POST_POSTFLOP = "POSTFLOP";
inline constexpr const char* DEFAULT_SESSION_NAME = "Session-Default";

} // namespace tv
