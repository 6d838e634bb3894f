/*
 * Renames the suits of a flop so that flops differing only in suits share one form, and carries
 * the same renaming over to boards, node paths and tree file names. The flop is first put in rank
 * order, a suit map is derived from that order, and the map is then applied to the cards. Since
 * order_flop runs both when the map is made and when it is applied, the two must keep using the
 * same ordering. The map is a permutation of the four suits for a proper flop, so inverse_suit_map
 * can turn solver suits back into real ones.
 */
#include "sources/suit_canonicalisation.h"

#include "foundation/error.h"
#include "foundation/hand_tables.h"

#include <algorithm>

namespace tv {
namespace {

constexpr const char* SUITS = "cdhs";

bool is_suit(char c)
{
    return suit_index(c) >= 0;
}

std::string joined(const std::vector<std::string>& cards)
{
    std::string out;
    for (const auto& card : cards)
        out += card;
    return out;
}

} // namespace

bool is_card(const std::string& text)
{
    return card_index(text) >= 0;
}

// An odd length or one unreadable pair rejects the whole text; an empty text gives an empty list,
// not a missing value.
std::optional<std::vector<std::string>> split_cards(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::string card = text.substr(i, 2);
        if (!is_card(card))
            return std::nullopt;
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<std::string> order_flop(const std::vector<std::string>& flop)
{
    // The reversed copy combined with a stable sort is what puts equal ranks in reverse input
    // order; a plain sort would leave their order open, and the suit map depends on it.
    std::vector<std::string> cards(flop.rbegin(), flop.rend());
    std::stable_sort(cards.begin(), cards.end(),
        [](const std::string& a, const std::string& b) { return rank_index(a[0]) > rank_index(b[0]); });
    return cards;
}

SuitMap make_suit_map(const std::vector<std::string>& flop)
{
    SuitMap map;
    const auto cards = order_flop(flop);
    // With fewer than three cards the map stays empty, which is_valid_suit_map rejects.
    if (cards.size() < 3)
        return map;
    const char s1 = cards[0][1], s2 = cards[1][1], s3 = cards[2][1];
    const char r1 = cards[0][0], r2 = cards[1][0], r3 = cards[2][0];
    // Three different suits: the images depend on which ranks are equal. For AsAc5h the ordered
    // cards are Ac, As, 5h, so c becomes d, s becomes h and h becomes c.
    if (s1 != s2 && s2 != s3 && s1 != s3) {
        if (r1 == r2 && r2 != r3) {
            map = { { s1, 'd' }, { s2, 'h' }, { s3, 'c' } };
        } else if (r2 == r3 && r1 != r2) {
            map = { { s1, 'h' }, { s2, 'c' }, { s3, 'd' } };
        } else if (r1 == r2 && r2 == r3) {
            map = { { s1, 'c' }, { s2, 'd' }, { s3, 'h' } };
        } else {
            map = { { s1, 'h' }, { s2, 'd' }, { s3, 'c' } };
        }
    } else if (s1 == s2 && s2 == s3) {
        map = { { s1, 'c' } };
    } else {
        // Exactly two cards share a suit here. If the first card is not one of them, the second
        // and third must be, so s2 is the doubled suit.
        const char twice = (s1 == s2 || s1 == s3) ? s1 : s2;
        const char once = (s1 == s2) ? s3 : (s1 == s3 ? s2 : s1);
        map = { { twice, 'c' }, { once, 'd' } };
    }
    auto taken = [&map](char solver_suit) {
        return std::any_of(
            map.begin(), map.end(), [solver_suit](const auto& e) { return e.second == solver_suit; });
    };
    // Completes the map to a permutation. A suit keeps its own letter if that is still free,
    // otherwise it takes the first free one. For a flop all in hearts, h to c is set first, then c
    // goes to d, d to h, and s stays s.
    for (const char real : std::string(SUITS)) {
        if (map.count(real))
            continue;
        if (!taken(real)) {
            map[real] = real;
            continue;
        }
        for (const char free : std::string(SUITS)) {
            if (!taken(free)) {
                map[real] = free;
                break;
            }
        }
    }
    return map;
}

bool is_valid_suit_map(const SuitMap& map)
{
    if (map.size() != 4)
        return false;
    std::string images;
    for (const auto& [real, solver] : map) {
        if (!is_suit(real) || !is_suit(solver))
            return false;
        images += solver;
    }
    // Sorted characters make the comparison independent of the map's order; a repeated image would
    // leave another letter out and fail.
    std::sort(images.begin(), images.end());
    return images == "cdhs";
}

SuitMap inverse_suit_map(const SuitMap& map)
{
    // Two suits with one image would overwrite each other in the inverse, so anything but a
    // permutation gives an empty map.
    if (!is_valid_suit_map(map))
        return {};
    SuitMap inverse;
    for (const auto& [real, solver] : map)
        inverse[solver] = real;
    return inverse;
}

std::optional<std::vector<std::string>> board_under_suit_map(
    const std::vector<std::string>& board, const SuitMap& map)
{
    if (board.size() < 3) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL,
            "[PIOCOMMUNICATOR] Too few cards provided: " + joined(board));
        return std::nullopt;
    }
    // Just the flop is reordered; turn and river keep their places because they were dealt in
    // sequence, but their suits are mapped below as well.
    auto cards = order_flop({ board.begin(), board.begin() + 3 });
    cards.insert(cards.end(), board.begin() + 3, board.end());
    for (auto& card : cards) {
        const auto image = map.find(card[1]);
        if (image != map.end())
            card[1] = image->second;
    }
    // True for equal ranks alone, so a swap can't disturb the order from high to low.
    auto not_before = [](const std::string& a, const std::string& b) {
        return a[0] == b[0] && suit_index(a[1]) >= suit_index(b[1]);
    };
    // Renaming can leave a pair in the wrong suit order. After the rank sort a flop with one pair
    // has a single adjacent tie, so one swap settles it.
    if (not_before(cards[0], cards[1]))
        std::swap(cards[0], cards[1]);
    else if (not_before(cards[1], cards[2]))
        std::swap(cards[1], cards[2]);
    return cards;
}

std::optional<std::string> canonical_flop(const std::string& flop)
{
    const auto cards = split_cards(flop);
    if (!cards || cards->size() != 3)
        return std::nullopt;
    const auto image = board_under_suit_map(*cards, make_suit_map(*cards));
    return image ? std::optional<std::string>(joined(*image)) : std::nullopt;
}

std::string map_node_path(const std::string& node, const SuitMap& map)
{
    std::string out;
    std::size_t start = 0;
    // Copies the path step by step with its colons, so empty steps and actions survive unchanged.
    // With h mapped to c, "c:Ah:c" becomes "c:Ac:c".
    while (true) {
        const auto end = node.find(':', start);
        std::string step = node.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (is_card(step)) {
            const auto image = map.find(step[1]);
            if (image != map.end())
                step[1] = image->second;
        }
        out += step;
        if (end == std::string::npos)
            break;
        out += ':';
        start = end + 1;
    }
    return out;
}

CanonicalTreePath canonical_tree_path(const std::string& path, const std::string& tree_postfix)
{
    // A path without "_" is examined from its beginning. When "_" is the last character the field
    // is empty and the path is returned as it came.
    const auto underscore = path.rfind('_');
    const std::size_t flop_start = underscore == std::string::npos ? 0 : underscore + 1;
    // The search starts at the flop field, so dots in earlier parts of the path don't matter.
    const auto dot = path.find('.', flop_start);
    const std::string flop_text
        = path.substr(flop_start, dot == std::string::npos ? std::string::npos : dot - flop_start);
    if (flop_text.size() != 6 || !is_suit(flop_text[1]) || !is_suit(flop_text[3]) || !is_suit(flop_text[5]))
        return { path, std::nullopt };
    const auto cards = split_cards(flop_text);
    if (!cards)
        return { path, std::nullopt };
    const SuitMap map = make_suit_map(*cards);
    const auto image = board_under_suit_map(*cards, map);
    if (!image)
        return { path, std::nullopt };
    // Whatever followed the flop is replaced by tree_postfix. With ".cfr", "sub_KsQs2s.cfr"
    // becomes "sub_KcQc2c.cfr", returned with a map that sends s to c.
    return { path.substr(0, flop_start) + joined(*image) + tree_postfix, map };
}

} // namespace tv
