#pragma once

// Decision cells for stored-hand fixtures: the action used and the grade of each action.
#include "trainer/model/trainer_records.h"

#include <string>
#include <utility>
#include <vector>

namespace tv::test {

inline DecisionCell decision(
    const std::string& used, const std::vector<std::pair<std::string, GTOTrainerActionRanking>>& grades)
{
    DecisionCell cell;
    cell.pos = "BB";
    cell.used_action = used;
    ActionRankings ranking;
    for (const auto& [action, grade] : grades)
        ranking.append_new(action, grade);
    cell.ranking = ranking;
    return cell;
}

} // namespace tv::test
