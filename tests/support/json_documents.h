/*
 * Compares and measures JSON documents for tests. Both functions walk with a list of pending nodes
 * instead of recursion, so the walk itself does not use up the call stack on deep nesting.
 * json_difference() takes two documents in step and returns at the first mismatch it meets;
 * json_nesting() takes one and keeps the greatest depth.
 */
#pragma once

#include "foundation/json.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tv::testing {

// Where two documents differ in a way dump() or operator== can hide: the kind of number (unsigned,
// signed, float), the bits of a float (-0.0), the order of keys. Empty when they are the same.
inline std::string json_difference(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b)
{
    using json = nlohmann::ordered_json;
    std::vector<std::pair<const json*, const json*>> pending { { &a, &b } };
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Checked before the contents, so the branches below can test the kind of x alone and read
        // y as the same kind.
        if (x->type() != y->type())
            return std::string("types ") + x->type_name() + " and " + y->type_name() + " at " + x->dump();
        if (x->is_number_float()) {
            const double u = x->get<double>();
            const double v = y->get<double>();
            if (std::memcmp(&u, &v, sizeof u) != 0)
                return "floats " + x->dump() + " and " + y->dump();
        } else if (x->is_object()) {
            if (x->size() != y->size())
                return "objects of " + std::to_string(x->size()) + " and " + std::to_string(y->size())
                    + " keys";
            // ordered_json keeps keys in insertion order, so stepping both together compares the
            // order too. The equal sizes keep j in range.
            for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                if (i.key() != j.key())
                    return "keys " + i.key() + " and " + j.key();
                pending.emplace_back(&i.value(), &j.value());
            }
        } else if (x->is_array()) {
            if (x->size() != y->size())
                return "arrays of " + std::to_string(x->size()) + " and " + std::to_string(y->size())
                    + " items";
            for (std::size_t i = 0; i < x->size(); ++i)
                pending.emplace_back(&(*x)[i], &(*y)[i]);
        } else if (*x != *y) {
            return "values " + x->dump() + " and " + y->dump();
        }
    }
    return {};
}

// How many objects and arrays deep the document is nested.
inline std::size_t json_nesting(const nlohmann::ordered_json& document)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const nlohmann::ordered_json*, std::size_t>> pending { { &document, 0 } };
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        // Even an empty container counts as a level: 7 gives 0, [] gives 1 and [[1]] gives 2.
        deepest = std::max(deepest, depth + 1);
        for (const auto& item : *value)
            pending.emplace_back(&item, depth + 1);
    }
    return deepest;
}

} // namespace tv::testing
