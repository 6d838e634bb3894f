#include "trainer/model/gto_trainer_keys.h"

#include <utility>
#include <vector>

namespace tv {

const char* text_of(GTOTrainerKeys key)
{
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
    case GTOTrainerKeys::HERO_FREQUENCIES: return "hero_freq";
    case GTOTrainerKeys::VILLAIN_FREQUENCIES: return "villain_freq";
    case GTOTrainerKeys::VILLAIN_TO_ACT: return "villain_to_act";
    case GTOTrainerKeys::SPLIT_NODE_REACHED: return "split_node_reached";
    case GTOTrainerKeys::END_NODE_REACHED: return "end_node_reached";
    }
    return "";
}

const char* text_of(GTOTrainerHandInfoKeys key)
{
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

const char* text_of(GTOTrainerHandHistoryKeys key)
{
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

const char* text_of(GTOTrainerSessionStatsKeys key)
{
    switch (key) {
    case GTOTrainerSessionStatsKeys::NAME: return "session_name";
    case GTOTrainerSessionStatsKeys::BEST_ACTIONS: return "best_actions";
    case GTOTrainerSessionStatsKeys::CORRECT_ACTIONS: return "correct_actions";
    case GTOTrainerSessionStatsKeys::MISTAKE_ACTIONS: return "mistake_actions";
    case GTOTrainerSessionStatsKeys::BLUNDER_ACTIONS: return "blunder_actions";
    case GTOTrainerSessionStatsKeys::CURRENT_HAND_EV_LOSS: return "current_hand_ev_loss";
    case GTOTrainerSessionStatsKeys::RANKINGS: return "session_rankings";
    case GTOTrainerSessionStatsKeys::AVG_ACTION_EV_LOSS: return "avg_action_ev_loss";
    case GTOTrainerSessionStatsKeys::AVG_HAND_EV_LOSS: return "avg_hand_ev_loss";
    case GTOTrainerSessionStatsKeys::TOTAL_EV_LOSS: return "total_ev_loss";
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

const char* text_of(GTOTrainerSessionHistoryKeys key)
{
    switch (key) {
    case GTOTrainerSessionHistoryKeys::CURRENT_HAND_INFOS: return "current_hand_infos";
    case GTOTrainerSessionHistoryKeys::HAND_HISTORY_ENTRY: return "hand_history_entry";
    case GTOTrainerSessionHistoryKeys::SESSION_SETTINGS: return "session_settings";
    case GTOTrainerSessionHistoryKeys::SESSION_STATS: return "session_stats";
    case GTOTrainerSessionHistoryKeys::GAME_STATE: return "game_state";
    }
    return "";
}

const char* text_of(GTOTrainerActionRanking ranking)
{
    switch (ranking) {
    case GTOTrainerActionRanking::BEST: return "Best";
    case GTOTrainerActionRanking::OK: return "Correct";
    case GTOTrainerActionRanking::MISTAKE: return "Mistake";
    case GTOTrainerActionRanking::BLUNDER: return "Blunder";
    }
    return "";
}

const char* text_of(GTOTrainerModes mode)
{
    switch (mode) {
    case GTOTrainerModes::TRAIN: return "train";
    case GTOTrainerModes::REVIEW: return "review";
    }
    return "";
}

const char* text_of(HeroPosition position)
{
    switch (position) {
    case HeroPosition::ANY: return "ANY";
    case HeroPosition::IP: return "IP";
    case HeroPosition::OOP: return "OOP";
    }
    return "";
}

const char* text_of(StopMode mode)
{
    switch (mode) {
    case StopMode::FIRST_ACTION: return "First Action";
    case StopMode::STREET_END: return "Street End";
    case StopMode::HAND_END: return "Hand End";
    }
    return "";
}

std::optional<GTOTrainerActionRanking> ranking_from_text(std::string_view text)
{
    // Lengths counted once: every action of every stored decision has a grade.
    static const auto names = [] {
        std::vector<std::pair<std::string_view, GTOTrainerActionRanking>> out;
        for (auto ranking : { GTOTrainerActionRanking::BEST, GTOTrainerActionRanking::OK,
                 GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER })
            out.emplace_back(text_of(ranking), ranking);
        return out;
    }();
    for (const auto& [name, ranking] : names)
        if (text == name)
            return ranking;
    return std::nullopt;
}

std::optional<HeroPosition> hero_position_from_text(std::string_view text)
{
    for (auto position : { HeroPosition::ANY, HeroPosition::IP, HeroPosition::OOP })
        if (text == text_of(position))
            return position;
    return std::nullopt;
}

std::optional<StopMode> stop_mode_from_text(std::string_view text)
{
    for (auto mode : { StopMode::FIRST_ACTION, StopMode::STREET_END, StopMode::HAND_END })
        if (text == text_of(mode))
            return mode;
    return std::nullopt;
}

} // namespace tv
