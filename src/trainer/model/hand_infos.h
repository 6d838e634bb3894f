#pragma once

#include "solver/solver_state.h"
#include "trainer/model/trainer_records.h"

#include <map>
#include <optional>
#include <string>

namespace tv {

// One step of the table's hand history as the trainer reads it: label, state and the node's tables
// (stored into a step when the hand moves on from it).
struct TableStep {
    std::string label;
    TrainerGameState state;
    SolverState tables;
};
using TableHistory = std::map<int, TableStep>;

// Action key to the combination's EV, from the per-hand-type and per-combination EV tables; empty
// unless both are present and the first entry of the per-combination table holds the combination.
ActionValues get_evs_for_hand(
    const MatrixTable& evs_for_action, const std::string& combination, const Decimal& eff_stack);

// A step of the table model's history: its label, its state and the tables stored with it.
TableStep table_step_of(const std::string& label, const GameStatePostflop& state);

// The cells of the hand in progress: the flop at 0, and for every step k with a successor a decision
// or dealt-card cell at k+1.
HandInfo build_hand_infos(const TableHistory& history, const CurrentSituationProperties& properties);

// The same history without tables, as a hand record keeps it.
GameStateHistory without_tables(const TableHistory& history);

} // namespace tv
