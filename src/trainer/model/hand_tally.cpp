/*
 * Counts a hand's hero decisions by action used, by best action and by grade, for the history's
 * statistics. tally_hand walks the cells and passes each hero decision to count_hero_decision,
 * then finish_hand_tally adds the EV loss. Callers that count decisions themselves can use the
 * last two directly. What cannot be counted leaves a note instead of an error.
 */
#include "trainer/model/hand_tally.h"

#include "foundation/logger.h"

namespace tv {

namespace {

// Place of the action's first word ("BET 2.5" is BET) among TALLY_ACTIONS, or -1.
int action_slot(std::string_view action)
{
    // Without a space find gives npos, and substr then keeps the whole text, as for "CHECK".
    const std::string_view word = action.substr(0, action.find(' '));
    for (std::size_t i = 0; i < TALLY_ACTIONS.size(); ++i)
        if (word == text_of(TALLY_ACTIONS[i]))
            return int(i);
    return -1;
}

int grade_slot(GTOTrainerActionRanking grade)
{
    for (std::size_t i = 0; i < TALLY_GRADES.size(); ++i)
        if (TALLY_GRADES[i] == grade)
            return int(i);
    return -1;
}

} // namespace

bool HandTally::operator==(const HandTally& other) const
{
    return grades == other.grades && hero == other.hero && gto == other.gto && ev_loss == other.ev_loss
        && notes == other.notes;
}

// Labels must match exactly. A null result is what marks a hand as not countable.
const char* situation_key_of(std::string_view label)
{
    if (label == "Heads-Up")
        return "HU";
    if (label == "Blind vs Blind")
        return "BBvsSB";
    if (label == "BTN vs BB")
        return "BTNvsBB";
    if (label == "BTN vs SB")
        return "BTNvsSB";
    return nullptr;
}

// Using "BET 2.5" graded OK where "CHECK" is BEST adds one to hero[3], gto[1] and grades[1].
void count_hero_decision(const DecisionCell& decision, HandTally& tally)
{
    int grade = -1;
    int best = -1;
    if (decision.ranking) {
        bool used_seen = false;
        bool best_seen = false;
        // The first entry of the used action and the first BEST entry count, so several BEST
        // actions still add one to gto.
        for (const auto& [action, ranking] : *decision.ranking) {
            if (!used_seen && action == decision.used_action) {
                used_seen = true;
                grade = grade_slot(ranking);
            }
            if (!best_seen && ranking == GTOTrainerActionRanking::BEST) {
                best_seen = true;
                best = action_slot(action);
            }
            if (used_seen && best_seen)
                break;
        }
    }
    const int used = action_slot(decision.used_action);
    // Checked before any count changes, so the three counts grow together or not at all.
    if (grade < 0 || best < 0 || used < 0) {
        tally.notes.push_back(
            join_items("[GTOTrainerHistory] Decision skipped, no grade for its action or no Best action:",
                decision.used_action));
        return;
    }
    ++tally.hero[std::size_t(used)];
    ++tally.gto[std::size_t(best)];
    ++tally.grades[std::size_t(grade)];
}

HandTally finish_hand_tally(const HandSummary& summary, HandTally decisions)
{
    if (!situation_key_of(summary.situation)) {
        // A fresh tally drops the counts and notes gathered so far, but the EV loss is kept.
        HandTally skipped;
        skipped.ev_loss = summary.ev_total_loss;
        skipped.notes.push_back(
            join_items("[GTOTrainerHistory] Hand skipped, unknown situation:", summary.situation));
        return skipped;
    }
    decisions.ev_loss = summary.ev_total_loss;
    return decisions;
}

HandTally tally_hand(const HandSummary& summary, const HandInfo& cells)
{
    HandTally decisions;
    // Spares the counting that finish_hand_tally would discard for an unknown situation.
    if (situation_key_of(summary.situation))
        for (const auto& [index, cell] : cells)
            if (cell.type == HandInfoCellType::HERO) {
                // A hero cell without a decision has no grade: it is skipped like one.
                const DecisionCell* decision = cell.decision();
                count_hero_decision(decision ? *decision : DecisionCell {}, decisions);
            }
    return finish_hand_tally(summary, std::move(decisions));
}

} // namespace tv
