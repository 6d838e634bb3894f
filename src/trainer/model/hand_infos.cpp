/*
 * Rebuilds the cells of a hand from the table's step history. A step tells who decides and which
 * tables apply, but the action taken is the label of the following step, so steps are read in
 * pairs and the last yields no cell. The private helpers build one decision from the node's
 * strategy and EV tables, leaving parts empty where a table is absent.
 */
#include "trainer/model/hand_infos.h"

#include "foundation/poker_notation.h"
#include "trainer/model/grading.h"

namespace tv {

namespace {

constexpr const char* START_LABEL = "Start";

// Joins the two cards in the order held, so "Ah" and "Kd" give "AhKd". They are not sorted: the
// tables must use the same order. A hand without exactly two cards gives nothing, and no decisions
// are then built for that player.
std::optional<std::string> combination_of(const std::optional<Cards>& hand)
{
    if (!hand || hand->size() != 2)
        return std::nullopt;
    return (*hand)[0] + (*hand)[1];
}

bool is_node_of(const std::optional<NodeType>& node_type, const std::optional<Position>& position)
{
    // An unknown node type or position never matches, so two absent values do not count as equal.
    return node_type && position && deciding_position(*node_type) == position;
}

DecisionCell decision_at(
    const TableStep& step, const std::string& combination, const std::string& used_action)
{
    DecisionCell cell;
    cell.pos = text_of(player_name_of(step.state.player_to_act));
    cell.used_action = used_action;
    if (const auto* strategy = step.tables.strategy().hand_dict_as<CombinationActions>()) {
        if (const auto* frequencies = strategy->get(combination))
            cell.frequencies = *frequencies;
        // Ranked even when the combination is not in the strategy, then from empty frequencies.
        cell.ranking = get_ranking_for_frequencies(cell.frequencies);
    }
    const auto& evs_table = step.tables.evs_for_action();
    if (evs_table.hand_dict_as<KeyedCombinationValues>()
        && evs_table.hand_type_dict_as<KeyedHandTypeValues>()) {
        cell.evs = get_evs_for_hand(evs_table, combination, step.state.eff_stack_size);
        cell.ev_diffs = get_ev_diffs_from_evs(cell.evs);
    }
    return cell;
}

} // namespace

ActionValues get_evs_for_hand(
    const MatrixTable& evs_for_action, const std::string& combination, const Decimal& eff_stack)
{
    ActionValues out;
    // The first entry stands for the table in this early check. Later entries lacking the
    // combination are just skipped.
    const auto* by_combination = evs_for_action.hand_dict_as<KeyedCombinationValues>();
    if (!by_combination || !evs_for_action.hand_type_dict_as<KeyedHandTypeValues>() || by_combination->empty()
        || !by_combination->front().second.contains(combination))
        return out;
    for (const auto& [key, values] : *by_combination) {
        const auto action = get_betting_action_from_pio_node(key, eff_stack);
        // If two nodes translate to the same action, the later one's EV replaces the earlier
        // one's.
        if (const double* ev = values.get(combination))
            out.insert_or_assign(action, *ev);
    }
    return out;
}

// With steps 0 "Start", 1 "CHECK" and 2 "BET 2.5", step 0 gives the flop at 0 and the first
// player's decision at 1 with used action "CHECK". Step 1 gives the decision at 2, and step 2
// waits for a successor. A step that fits no case leaves its number out of the map.
HandInfo build_hand_infos(const TableHistory& history, const CurrentSituationProperties& properties)
{
    HandInfo cells;
    const auto hero = combination_of(properties.hero_hand);
    const auto villain = combination_of(properties.villain_hand);
    for (auto it = history.begin(); it != history.end(); ++it) {
        const auto next = std::next(it);
        if (next == history.end())
            break;
        const int k = it->first;
        const TableStep& step = it->second;
        const std::string& used_action = next->second.label;
        const std::optional<NodeType> type = step.state.current_node_type;
        if (step.label == START_LABEL)
            cells[k] = HandInfoCell::street({ step.state.pot_size, step.state.board, "FLOP" });
        // The hero is tested first, so the hero's cell wins if both players were set to the same
        // position.
        if (hero && is_node_of(type, properties.hero_pos))
            cells[k + 1] = HandInfoCell::hero(decision_at(step, *hero, used_action));
        else if (villain && is_node_of(type, properties.villain_pos))
            cells[k + 1] = HandInfoCell::villain(decision_at(step, *villain, used_action));
        else if (type == NodeType::SPLIT_NODE)
            cells[k + 1] = HandInfoCell::street(
                { step.state.pot_size, { used_action }, step.state.board.size() == 3 ? "TURN" : "RIVER" });
    }
    return cells;
}

TableStep table_step_of(const std::string& label, const GameStatePostflop& state)
{
    return { label, trainer_game_state_of(state), state.solver_state() };
}

GameStateHistory without_tables(const TableHistory& history)
{
    GameStateHistory out;
    for (const auto& [index, step] : history)
        out[index] = { step.label, step.state };
    return out;
}

} // namespace tv
