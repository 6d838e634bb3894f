#pragma once

#include "foundation/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

using FlopList = std::vector<std::string>;
// One-entry map "All" to a flop list: the leaf shape of the texture tree and of the connectedness classes.
using FlopClass = OrderedMap<FlopList>;
using CardClasses = OrderedMap<FlopClass>;
using RankClasses = OrderedMap<CardClasses>;
// Suit class, rank class, card class, then the leaf.
using BoardTextureTree = OrderedMap<RankClasses>;
using ConnectednessClasses = OrderedMap<FlopClass>;

// The canonical six-character flop of three cards ("Ks", "Kh", "As" give "AcKcKd"); no value unless the
// text is three different cards.
std::optional<std::string> canonical_flop(std::string_view cards);

// The 1,755 canonical flops in ascending character order.
const FlopList& all_boards();

// Each split: "All" copies the input; every further class takes the remaining flops that pass its test.
OrderedMap<FlopList> split_into_suits(const FlopList& flops);
OrderedMap<FlopList> split_into_ranks(const FlopList& flops);
OrderedMap<FlopList> split_into_pairs(const FlopList& flops);
OrderedMap<FlopList> split_into_high_cards(const FlopList& flops);

// The five connectedness classes of the flops, stored at the top level of target. The list is used up.
void split_into_connections(ConnectednessClasses& target, FlopList flops);

// A new texture tree built from all_boards.
BoardTextureTree create_board_texture_dict();

} // namespace tv
