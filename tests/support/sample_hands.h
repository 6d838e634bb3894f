#pragma once

#include "trainer/model/trainer_records.h"

#include <optional>
#include <utility>

namespace tv::test {

// Session counts of graded decisions, in the order the statistics panel shows them.
inline SessionStats counts(int best, int correct, int mistake, int blunder)
{
    SessionStats stats;
    stats.best_actions = best;
    stats.correct_actions = correct;
    stats.mistake_actions = mistake;
    stats.blunder_actions = blunder;
    return stats;
}

// One recorded hand as the hand history shows it: the hero out of position in the big blind with
// AhKd against QsJh on 7c5s2d.
inline HandSummary sample_hand_summary(
    double ev_loss = -0.349, std::optional<Cards> villain = Cards { "Qs", "Jh" })
{
    HandSummary hand;
    hand.situation = "BTN vs BB";
    hand.preflop_action = "Open-2.5";
    hand.eff_stack = 25;
    hand.hero_pos = Position::OOP;
    hand.hero_hand = { "Ah", "Kd" };
    hand.villain_hand = std::move(villain);
    hand.board = { "7c", "5s", "2d" };
    hand.ev_total_loss = ev_loss;
    return hand;
}

inline DecisionCell sample_decision(const char* seat)
{
    DecisionCell cell;
    cell.pos = seat;
    cell.frequencies = ActionValues { { "CHECK", 1.0 } };
    cell.used_action = "CHECK";
    return cell;
}

inline HandInfoCell sample_flop_cell()
{
    return HandInfoCell::street({ Decimal(5), { "7c", "5s", "2d" }, "FLOP" });
}

// The record of that hand played out: the hero in the big blind, the villain on the button.
inline HandRecord sample_played_out_record()
{
    HandRecord record;
    record.hand_info = { { 0, sample_flop_cell() }, { 1, HandInfoCell::hero(sample_decision("BB")) },
        { 2, HandInfoCell::villain(sample_decision("BTN")) } };
    record.game_states[0] = { "Start", TrainerGameState {} };
    return record;
}

} // namespace tv::test
