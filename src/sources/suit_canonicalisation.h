#pragma once

#include "sources/answer_parser.h"

#include <optional>
#include <string>
#include <vector>

namespace tv {

bool is_card(const std::string& text);
// Splits "AhKd5c" into cards; no value unless the text is a whole number of cards.
std::optional<std::vector<std::string>> split_cards(const std::string& text);

// Sorted by rank from high to low; cards of equal rank in the reverse of their input order.
std::vector<std::string> order_flop(const std::vector<std::string>& flop);
// The map that sends the flop's suits onto those of its canonical flop.
SuitMap make_suit_map(const std::vector<std::string>& flop);
// A permutation of the four suits, with its inverse; empty when the map is not one.
SuitMap inverse_suit_map(const SuitMap& map);
// True for a permutation of c, d, h, s.
bool is_valid_suit_map(const SuitMap& map);

// The first three cards ordered and mapped (turn and river follow as given); no value, and an error logged,
// for fewer than three cards.
std::optional<std::vector<std::string>> board_under_suit_map(
    const std::vector<std::string>& board, const SuitMap& map);
// The canonical flop's cards joined ("AdAh5c").
std::optional<std::string> canonical_flop(const std::string& flop);

// Every step of the node path that is a card gets its suit's image.
std::string map_node_path(const std::string& node, const SuitMap& map);

// The tree file path to load: a path whose last "_" field starts with a flop is sent for the canonical
// flop's file ("..._AdAh5c.cfr") and yields that flop's suit map; any other path is kept as it is.
struct CanonicalTreePath {
    std::string path;
    std::optional<SuitMap> suit_map;
};
CanonicalTreePath canonical_tree_path(const std::string& path, const std::string& tree_postfix = ".cfr");

} // namespace tv
