#pragma once

#include "foundation/enums.h"
#include "trainer/model/trainer_records.h"

#include <array>
#include <string_view>

namespace tv {

// The places of HandTally's counts: the six action words in the order of the charts, and the grades.
inline constexpr std::array<BettingAction, 6> TALLY_ACTIONS { BettingAction::FOLD, BettingAction::CHECK,
    BettingAction::CALL, BettingAction::BET, BettingAction::RAISE, BettingAction::ALLIN };
inline constexpr std::array<GTOTrainerActionRanking, 4> TALLY_GRADES { GTOTrainerActionRanking::BEST,
    GTOTrainerActionRanking::OK, GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER };

// The history's short key of a situation label ("BTN vs BB" is "BTNvsBB"), or nullptr for another.
const char* situation_key_of(std::string_view label);

// Counts one hero decision into `tally`; one that cannot be graded adds a note instead.
void count_hero_decision(const DecisionCell& decision, HandTally& tally);

// The tally of a hand from its summary and the counts of its hero decisions (counted into `decisions`
// in the order of their cells): a hand of an unknown situation counts none of them.
HandTally finish_hand_tally(const HandSummary& summary, HandTally decisions);

// The tally of a hand from its summary and cells.
HandTally tally_hand(const HandSummary& summary, const HandInfo& cells);

} // namespace tv
