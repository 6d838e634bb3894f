/*
 * Builds filled-in trainer records for tests, from settings and game states up to a recorded hand
 * and a whole history. The history builder makes one entry per hand, and each entry combines the
 * settings and state builders with the library's own grading functions, which supply the rankings,
 * EV differences and running statistics. The values come from constants and the arguments; no
 * clock or random source is read here.
 */
#pragma once

#include "support/decimals.h"
#include "trainer/model/grading.h"
#include "trainer/model/trainer_records.h"

#include <limits>

namespace tv::test {

inline TrainerSettings sample_settings(const std::string& name = "Session-Default")
{
    TrainerSettings settings;
    settings.session_name = name;
    settings.pre_post = PRE_POST_POSTFLOP;
    settings.hero_pos = HeroPosition::ANY;
    settings.situation = { "HU_25_Open-2.5", "BTNvsBB_20_Open-2.5" };
    settings.board = { "AhKd7c", "Th9d8c" };
    settings.mixing_threshold = 10;
    settings.stop_hand_after = StopMode::HAND_END;
    return settings;
}

// The two actions lead to nodes that extend `node`: "r:0" offers "r:0:c" and "r:0:b25". The states
// in sample_entry follow such names from one step to the next.
inline TrainerGameState sample_state(const char* node, const char* type, Cards board)
{
    TrainerGameState state;
    state.current_node = node;
    state.current_node_type = node_type_from_text(type);
    state.situation = Situation::BTN_VS_BB;
    state.eff_stack_size = Decimal(20);
    state.player_to_act = Player::BB;
    state.preflop_pot_size = dec("5.5");
    state.pot_size = dec("12.5");
    state.board = std::move(board);
    state.bet_sizes = { dec("-1.0"), dec("0.0"), dec("2.5") };
    state.stack_sizes = { dec("19.5"), dec("17.5"), dec("17.5") };
    state.betting_actions.append_new("CHECK", std::string(node) + ":c");
    state.betting_actions.append_new("BET 2.5", std::string(node) + ":b25");
    return state;
}

// One recorded hand: flop cell, a hero decision whose frequencies list the bet first, a villain
// decision without tables, and the steps that led there.
inline SessionEntry sample_entry(int hand, const std::string& name = "Session-Default")
{
    SessionEntry entry;
    auto& record = entry.current_hand_infos;
    record.hand_info[0] = HandInfoCell::street({ dec("5.5"), { "Ah", "Kd", "7c" }, "FLOP" });
    DecisionCell hero;
    hero.pos = "BB";
    hero.frequencies = ActionValues { { "BET 2.5", 0.4 }, { "CHECK", 0.6 } };
    hero.ranking = get_ranking_for_frequencies(hero.frequencies);
    // The hero checks, which costs 1.2 - 1.5 = -0.3 against the bet; the summary's ev_total_loss
    // repeats that number and has to change with it.
    hero.evs = ActionValues { { "BET 2.5", 1.5 }, { "CHECK", 1.2 } };
    hero.ev_diffs = get_ev_diffs_from_evs(hero.evs);
    hero.used_action = "CHECK";
    record.hand_info[1] = HandInfoCell::hero(hero);
    DecisionCell villain;
    villain.pos = "BTN";
    villain.ranking = ActionRankings {};
    villain.evs = ActionValues {};
    villain.ev_diffs = ActionValues {};
    villain.used_action = "BET 2.5";
    record.hand_info[2] = HandInfoCell::villain(villain);
    record.game_states[0] = { "Start", sample_state("r:0", "OOP_DEC", { "Ah", "Kd", "7c" }) };
    record.game_states[1] = { "CHECK", sample_state("r:0:c", "IP_DEC", { "Ah", "Kd", "7c" }) };
    record.game_states[2] = { "BET 2.5", sample_state("r:0:c:b25", "OOP_DEC", { "Ah", "Kd", "7c" }) };

    auto& summary = entry.hand_history_entry;
    summary.situation = "BTN vs BB";
    summary.preflop_action = "Open-2.5";
    summary.eff_stack = 20;
    summary.hero_pos = Position::OOP;
    summary.hero_hand = { "Qs", "Js" };
    // Odd hands carry the villain's cards and even ones leave them out, so a history of two hands
    // covers both cases.
    if (hand % 2)
        summary.villain_hand = Cards { "9h", "9d" };
    summary.board = { "Ah", "Kd", "7c" };
    summary.ev_total_loss = -0.3;

    entry.session_settings = sample_settings(name);
    SessionStats stats;
    stats.session_begin = "Dec-14-2026 10:40:09";
    // Adds this same hand `hand` + 1 times, so entry 0 has the statistics of one hand and entry 2
    // those of three, as in a session played up to that point.
    for (int i = 0; i <= hand; ++i)
        stats = update_session_stats(stats, record.hand_info);
    // Hand 3 gives "0:03:15"; the fixed "0:0" fits hand numbers of one digit.
    stats.session_duration = "0:0" + std::to_string(hand) + ":15";
    entry.session_stats = stats;
    // Too large for a signed 64-bit integer and not exact as a double, so a detour through either
    // type would change it.
    entry.random_seed = std::numeric_limits<std::uint64_t>::max() - 7;
    entry.random_hand = static_cast<std::uint64_t>(hand) * 2;
    return entry;
}

inline SessionHistory sample_history(int hands, const std::string& name = "Session-Default")
{
    SessionHistory history;
    for (int i = 0; i < hands; ++i)
        history[i] = sample_entry(i, name);
    return history;
}

} // namespace tv::test
