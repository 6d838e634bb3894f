#pragma once

#include "foundation/combination_map.h"
#include "foundation/ordered_map.h"

#include <QColor>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// Action key to combination to frequency, actions in the solver's order.
using ActionStrategy = OrderedMap<CombinationValues>;
// Combination to action key to frequency.
using CombinationStrategy = CombinationMap<OrderedMap<double>>;
// Hand type to action key to frequency (or action key to hand type to frequency).
using HandTypeTable = OrderedMap<OrderedMap<double>>;

// Bet keys summed under "BET", raise keys under "RAISE", other keys unchanged; first-appearance order.
OrderedMap<double> get_combined_frequencies(const OrderedMap<double>& frequencies);

// Each action's share of the whole strategy: frequencies of at least 0.001 weighted by the range (a
// combination the range lacks weighs 0; without a range every combination weighs 1). Actions with
// no counted weight are absent; nothing counted gives an empty map.
OrderedMap<double> get_overall_strategy_for_actions(
    const CombinationStrategy& strategy, const CombinationValues* range = nullptr);

// Hand type to the range-weighted mean of its combinations' values, values of exactly zero skipped;
// types whose weights sum to zero are absent.
OrderedMap<double> get_overall_eqs(const CombinationValues& equities, const CombinationValues& range);
OrderedMap<double> get_overall_evs(const CombinationValues& evs, const CombinationValues& range);

// Per action, hand type to the range-weighted mean frequency over the type's combinations with a
// weight above zero, zeros counted, so a type's actions sum to one. Types without weight are absent.
HandTypeTable get_hand_type_strategy(const ActionStrategy& strategy, const CombinationValues& range);

// Labels of two words whose amount is below one big blind become "<word> 1.0"; labels that then
// coincide are merged by summing their frequencies, at the first one's place.
ActionStrategy raise_labels_to_minimum_bet(const ActionStrategy& strategy);

// (combination to action to frequency, in the first action's combination order; all 169 hand
// types in preflop_order to action to value, 0.0 where an action lacks the type). A combination an
// action lacks counts 0.0 for it.
std::pair<CombinationStrategy, HandTypeTable> get_cell_input_from_strategy(
    const ActionStrategy& by_combination, const HandTypeTable& by_hand_type);

namespace strategy_detail {
// The amount of a "BET x" / "RAISE x" key, when it has one.
std::optional<double> bet_key_amount(std::string_view key);
} // namespace strategy_detail

// The entries in action order: FOLD, CHECK, CALL, bets and raises by amount, ALLIN (reverse: the
// other way round). Of two bet keys with the same amount the later in text order stays; keys of any
// other form are dropped.
template <typename V>
OrderedMap<V> get_ordered_action_frequency_dict(const OrderedMap<V>& entries, bool reverse = false)
{
    std::vector<const std::pair<std::string, V>*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries)
        sorted.push_back(&entry);
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

    std::map<double, const std::pair<std::string, V>*> bets;
    const std::pair<std::string, V>* fold = nullptr;
    const std::pair<std::string, V>* check = nullptr;
    const std::pair<std::string, V>* call = nullptr;
    const std::pair<std::string, V>* allin = nullptr;
    for (const auto* entry : sorted) {
        const std::string& key = entry->first;
        if (key.find("BET") != std::string::npos || key.find("RAISE") != std::string::npos) {
            if (const auto amount = strategy_detail::bet_key_amount(key))
                bets[*amount] = entry;
        } else if (key == "FOLD") {
            fold = entry;
        } else if (key == "CHECK") {
            check = entry;
        } else if (key == "CALL") {
            call = entry;
        } else if (key == "ALLIN") {
            allin = entry;
        }
    }
    std::vector<const std::pair<std::string, V>*> order;
    for (const auto* entry : { fold, check, call })
        if (entry)
            order.push_back(entry);
    for (const auto& [amount, entry] : bets)
        order.push_back(entry);
    if (allin)
        order.push_back(allin);
    if (reverse)
        std::reverse(order.begin(), order.end());
    OrderedMap<V> out;
    out.reserve(order.size());
    for (const auto* entry : order)
        out.append_new(entry->first, entry->second);
    return out;
}

// Action colours from the settings file as it is now (parsed again only when the file changed);
// palette defaults.
QColor get_fold_color();
QColor get_check_call_color();
QColor get_all_in_color();
// steps colours from the bet start colour to the bet end colour; one or no step gives the start alone.
std::vector<QColor> get_gradient_colors(int steps);
// Gradient colours for the bet and raise keys among the actions, at least `minimum` of them.
std::vector<QColor> get_betting_colors(const std::vector<std::string>& actions, int minimum = 4);
// A colour between two, the fraction limited to 0..1; alpha dropped.
QColor interpolate(double fraction, const QColor& first, const QColor& second);
// A two-sided scale from the first colour through two pale ones to the second.
QColor get_color_between(double fraction, const QColor& first, const QColor& second);

} // namespace tv
