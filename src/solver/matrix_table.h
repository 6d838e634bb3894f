#pragma once

#include "foundation/combination_map.h"
#include "foundation/ordered_map.h"

#include <QMetaType>

#include <optional>
#include <variant>

namespace tv {

// Combination to action label to frequency.
using CombinationActions = CombinationMap<OrderedMap<double>>;
// Child node id (or action label) to combination to value.
using KeyedCombinationValues = OrderedMap<CombinationValues>;
// Hand type to value.
using HandTypeValues = OrderedMap<double>;
// Hand type to action label to frequency, or child node id to hand type to value.
using KeyedHandTypeValues = OrderedMap<OrderedMap<double>>;

// "hand_dict": per combination a value (range, equity, expected value), an action-to-frequency map
// (strategy), or per child node id a combination map (expected values of the actions).
using HandDict = std::variant<CombinationValues, CombinationActions, KeyedCombinationValues>;
// "hand_type_dict": per hand type a value, or the keyed form of the strategy and of the actions' values.
using HandTypeDict = std::variant<HandTypeValues, KeyedHandTypeValues>;

// One display table of the hand matrix. A table with no entry at all has not been fetched for the node
// on display.
struct MatrixTable {
    std::optional<HandDict> hand_dict;
    std::optional<HandTypeDict> hand_type_dict;
    std::optional<CombinationValues> range;
    std::optional<double> overall; // equity tables: overall equity
    std::optional<double> total_ev; // expected-value tables: overall value in big blinds

    bool empty() const { return !hand_dict && !hand_type_dict && !range && !overall && !total_ev; }

    // Typed access; nullptr when the entry is absent or of another form.
    template <typename T> const T* hand_dict_as() const
    {
        return hand_dict ? std::get_if<T>(&*hand_dict) : nullptr;
    }
    template <typename T> const T* hand_type_dict_as() const
    {
        return hand_type_dict ? std::get_if<T>(&*hand_type_dict) : nullptr;
    }

    bool operator==(const MatrixTable& other) const
    {
        return hand_dict == other.hand_dict && hand_type_dict == other.hand_type_dict && range == other.range
            && overall == other.overall && total_ev == other.total_ev;
    }
    bool operator!=(const MatrixTable& other) const { return !(*this == other); }
};

} // namespace tv

Q_DECLARE_METATYPE(tv::MatrixTable)
