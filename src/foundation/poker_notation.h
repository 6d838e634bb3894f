#pragma once

#include "foundation/combination_map.h"
#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tv {

inline constexpr const char* INVALID_HAND_IMPORTED = "Invalid hand imported";

// A situation as the catalogues name it: a member, or a label that has none ("3H").
using SituationValue = std::variant<Situation, std::string>;

// A 14, K 13, Q 12, J 11, T 10, digits their value; 0 for anything else.
int rank_value(char rank);

bool is_card(std::string_view text);
// The same two cards in the other order.
std::string switch_cards(std::string_view combination);
// "KdAh" gives "AKo", "7c7s" gives "77", "9h8h" gives "98s".
std::string convert_hand_to_hand_type(std::string_view combination);
// The combinations of a hand type, suits in the order s, h, d, c; no value (and
// INVALID_HAND_IMPORTED in failure) for a text longer than three characters or no hand type.
std::optional<std::vector<std::string>> get_all_combos_for_hand(
    std::string_view hand_type, std::string* failure = nullptr);
// The 169 hand types in preflop_order.
std::vector<std::string> get_all_possible_hand_types();

// Hand type to the mean of its combinations' values, zero (and non-finite) values skipped; types in
// the order first met, types with nothing left absent. Keys that are no combination are skipped.
OrderedMap<double> convert_hands_to_hand_types(const CombinationValues& values);
OrderedMap<double> convert_hands_to_hand_types(const OrderedMap<double>& values);
// Number texts as the preflop files write them; a text that is no number counts as zero.
OrderedMap<double> convert_hands_to_hand_types(const OrderedMap<std::string>& values);

// Action key of a node path's last step ("r:0:b30" gives "BET 3"). A dealt card is returned as it
// is, as is any other step that is no action ("r:0" gives "0"). A negative effective stack turns no
// bet into "ALLIN". Without raise_to_minimum an amount below one big blind stays as it is.
std::string get_betting_action_from_pio_node(
    std::string_view node, const Decimal& eff_stack = Decimal(-1), bool raise_to_minimum = true);

// (out-of-position, in-position) amounts put in on the current street, in big blinds; two empty
// values where the node type and last step give none.
using BetSizes = std::pair<std::optional<Decimal>, std::optional<Decimal>>;
BetSizes get_bet_size_from_pio_node(std::string_view node, NodeType node_type);

struct SituationParts {
    SituationValue situation;
    int eff_stack = 0;
    std::string action;
};
// "HU_25_Open-2.5" into (HU, 25, "Open-2.5"); labels without a member stay texts. No value unless
// the text has three parts and a whole-number stack.
std::optional<SituationParts> split_situation_string(std::string_view text);

// Display label ("Heads-Up"); a label text is shown as its situation's label when it has one and
// unchanged otherwise; UNDEFINED gives an empty text.
std::string get_situaton_string(const SituationValue& situation);

// Label in tree names and situation strings ("BBvsSB"); empty for UNDEFINED and unknown texts.
std::string get_situation_tree_label(const SituationValue& situation);

// The tree name ("HU_05bb_LIMP_AhKd5c"), or no value when an argument is missing.
std::optional<std::string> convert_selection_to_naming_convention(
    const std::optional<SituationValue>& situation, std::optional<int> eff_stack,
    const std::optional<std::string>& action, const std::optional<std::vector<std::string>>& cards);

// Text of a betting button: "FOLD", "CHECK", "CALL", "ALL-IN", "BET 2.5", "RAISE 9"; empty otherwise.
std::string get_localized_string_for_betting_action(std::string_view action_key);

// One of the five tree-name labels.
bool is_valid_situation_key(std::string_view text);

} // namespace tv
