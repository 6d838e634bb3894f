/*
 * Reduces flops to one representative per suit renaming and sorts the representatives into texture
 * classes. canonical_of does the renaming; all_boards runs it over every three-card combination of
 * a deck and keeps the distinct results. The split functions share one helper that hands each flop
 * to the first class whose test it passes, so the order of the classes matters.
 * create_board_texture_dict nests these splits by suits, then ranks, then cards. The class tests
 * read fixed character positions and expect six-character flops.
 */
#include "trainer/model/canonical_flops.h"

#include "foundation/poker_notation.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace tv {

namespace {

constexpr std::string_view RANKS = "23456789TJQKA";
constexpr std::string_view DECK_SUITS = "shdc";
constexpr std::string_view CANONICAL_SUITS = "cdh";

struct Card {
    char rank;
    char suit;
};

// Gives the order c, d, h for cards of equal rank. A renamed flop has at most three suits, so it
// uses no others.
int suit_place(char suit)
{
    const auto at = CANONICAL_SUITS.find(suit);
    return at == std::string_view::npos ? 3 : static_cast<int>(at);
}

std::optional<std::string> canonical_of(const std::array<Card, 3>& cards)
{
    // Rejects unknown ranks and suits, and a card that repeats an earlier one.
    for (std::size_t i = 0; i < 3; ++i) {
        if (rank_value(cards[i].rank) == 0 || DECK_SUITS.find(cards[i].suit) == std::string_view::npos)
            return std::nullopt;
        for (std::size_t j = 0; j < i; ++j)
            if (cards[i].rank == cards[j].rank && cards[i].suit == cards[j].suit)
                return std::nullopt;
    }
    // One entry per suit on the flop: how many cards it has and the lowest rank among them, which
    // together decide its new letter.
    struct Group {
        char suit;
        int size;
        int lowest;
    };
    std::vector<Group> groups;
    for (const auto& card : cards) {
        auto it
            = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.suit == card.suit; });
        if (it == groups.end()) {
            groups.push_back({ card.suit, 1, rank_value(card.rank) });
        } else {
            ++it->size;
            it->lowest = std::min(it->lowest, rank_value(card.rank));
        }
    }
    // Groups that tie on size and lowest rank hold the same ranks, so their order does not change the result.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        // The largest group becomes c; among equals the one with the lowest rank comes first.
        // Ah8s5d has three groups of one, so 5 gets c, 8 gets d and the ace gets h, giving Ah8d5c.
        return a.size != b.size ? a.size > b.size : a.lowest < b.lowest;
    });
    std::array<Card, 3> relabelled = cards;
    for (auto& card : relabelled) {
        // The search can't fail, because the groups were built from these same cards.
        const auto it
            = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.suit == card.suit; });
        card.suit = CANONICAL_SUITS[static_cast<std::size_t>(it - groups.begin())];
    }
    std::sort(relabelled.begin(), relabelled.end(), [](const Card& a, const Card& b) {
        const int ra = rank_value(a.rank);
        const int rb = rank_value(b.rank);
        return ra != rb ? ra > rb : suit_place(a.suit) < suit_place(b.suit);
    });
    std::string out;
    for (const auto& card : relabelled) {
        out += card.rank;
        out += card.suit;
    }
    return out;
}

std::array<int, 3> sorted_ranks(const std::string& flop)
{
    // Ranks sit at the even positions, suits at the odd ones. The values come out ascending, which
    // gaps_match and the top-card test rely on.
    std::array<int, 3> values { rank_value(flop[0]), rank_value(flop[2]), rank_value(flop[4]) };
    std::sort(values.begin(), values.end());
    return values;
}

int distinct_suits(const std::string& flop)
{
    const std::set<char> suits { flop[1], flop[3], flop[5] };
    return static_cast<int>(suits.size());
}

int distinct_ranks(const std::string& flop)
{
    const std::set<char> ranks { flop[0], flop[2], flop[4] };
    return static_cast<int>(ranks.size());
}

bool ranks_are(const std::array<int, 3>& v, int low, int mid, int high)
{
    return v[0] == low && v[1] == mid && v[2] == high;
}

// Gaps between low and mid, and mid and high, in one of the given pairs; or the ace-low pattern.
bool gaps_match(
    const std::string& flop, std::initializer_list<std::pair<int, int>> gaps, std::array<int, 3> ace_low)
{
    const auto v = sorted_ranks(flop);
    // The gaps are differences between neighbouring sorted ranks: 5, 6, 8 matches the pair 1, 2.
    for (const auto& [first, second] : gaps)
        if (v[1] == v[0] + first && v[2] == v[1] + second)
            return true;
    return ranks_are(v, ace_low[0], ace_low[1], ace_low[2]);
}

bool is_straight(const std::string& flop)
{
    // A-2-3 sorts as 2, 3, 14, with gaps 1 and 11, so it is given as a whole pattern; Q-K-A is 12,
    // 13, 14 and passes by its gaps.
    return gaps_match(flop, { { 1, 1 } }, { 2, 3, 14 });
}

using Test = std::function<bool(const std::string&)>;

// Builds the classes in the given order, empty ones included. A flop that passes no test appears
// under "All" alone.
OrderedMap<FlopList> split(const FlopList& flops, const std::vector<std::pair<std::string, Test>>& classes)
{
    OrderedMap<FlopList> out;
    out.append_new("All", flops);
    FlopList remaining = flops;
    for (const auto& [label, test] : classes) {
        FlopList taken;
        FlopList kept;
        // The test still sees the full text, as the string is moved inside push_back, after the
        // list has been chosen. "All" was copied beforehand and is not affected.
        for (auto& flop : remaining)
            (test(flop) ? taken : kept).push_back(std::move(flop));
        remaining = std::move(kept);
        out.append_new(label, std::move(taken));
    }
    return out;
}

// "A" down to the given lowest rank.
std::string ranks_from_ace_down_to(char lowest)
{
    std::string out;
    for (auto it = RANKS.rbegin(); it != RANKS.rend(); ++it) {
        out += *it;
        if (*it == lowest)
            break;
    }
    return out;
}

// The rank held by at least two cards, so trips count too. Zero means no pair and equals none of
// the class values.
int paired_rank(const std::string& flop)
{
    if (flop[0] == flop[2] || flop[0] == flop[4])
        return rank_value(flop[0]);
    if (flop[2] == flop[4])
        return rank_value(flop[2]);
    return 0;
}

FlopClass leaf(FlopList flops)
{
    FlopClass out;
    out.append_new("All", std::move(flops));
    return out;
}

} // namespace

std::optional<std::string> canonical_flop(std::string_view cards)
{
    if (cards.size() != 6)
        return std::nullopt;
    return canonical_of(
        { Card { cards[0], cards[1] }, Card { cards[2], cards[3] }, Card { cards[4], cards[5] } });
}

const FlopList& all_boards()
{
    static const FlopList boards = [] {
        std::vector<Card> deck;
        for (char rank : RANKS)
            for (char suit : DECK_SUITS)
                deck.push_back({ rank, suit });
        // The set both removes duplicates and sorts. Its order is by character, so flops led by an
        // ace follow those led by a nine, and those led by a ten come last.
        std::set<std::string> seen;
        // Rising indices visit each combination once, 22,100 in all, and never pair a card with
        // itself, so canonical_of is dereferenced without a check.
        for (std::size_t a = 0; a < deck.size(); ++a)
            for (std::size_t b = a + 1; b < deck.size(); ++b)
                for (std::size_t c = b + 1; c < deck.size(); ++c)
                    seen.insert(*canonical_of({ deck[a], deck[b], deck[c] }));
        return FlopList(seen.begin(), seen.end());
    }();
    return boards;
}

OrderedMap<FlopList> split_into_suits(const FlopList& flops)
{
    return split(flops,
        { { "monotone", [](const std::string& f) { return distinct_suits(f) == 1; } },
            { "rainbow", [](const std::string& f) { return distinct_suits(f) == 3; } },
            { "twotone", [](const std::string& f) { return distinct_suits(f) == 2; } } });
}

OrderedMap<FlopList> split_into_ranks(const FlopList& flops)
{
    // Straights must be tested first: they have three distinct ranks and would otherwise land in
    // "High-Card".
    return split(flops,
        { { "3-Straight", is_straight },
            { "Trips", [](const std::string& f) { return distinct_ranks(f) == 1; } },
            { "Paired", [](const std::string& f) { return distinct_ranks(f) == 2; } },
            { "High-Card", [](const std::string& f) { return distinct_ranks(f) == 3; } } });
}

OrderedMap<FlopList> split_into_pairs(const FlopList& flops)
{
    std::vector<std::pair<std::string, Test>> classes;
    for (char rank : ranks_from_ace_down_to('2')) {
        const int value = rank_value(rank);
        classes.emplace_back(
            std::string(2, rank) + "x", [value](const std::string& f) { return paired_rank(f) == value; });
    }
    return split(flops, classes);
}

OrderedMap<FlopList> split_into_high_cards(const FlopList& flops)
{
    std::vector<std::pair<std::string, Test>> classes;
    // Five is the lowest top rank an unpaired flop can have without being a straight, since 4-3-2
    // is one. Flops with a lower top rank stay under "All".
    for (char rank : ranks_from_ace_down_to('5')) {
        const int value = rank_value(rank);
        classes.emplace_back(std::string(1, rank) + "xx",
            [value](const std::string& f) { return sorted_ranks(f)[2] == value; });
    }
    return split(flops, classes);
}

void split_into_connections(ConnectednessClasses& target, FlopList flops)
{
    // The last test accepts whatever the earlier ones left, paired flops among it, so no flop is
    // lost.
    const auto classes = split(flops,
        { { "Connected", is_straight },
            { "1 Gap",
                [](const std::string& f) {
                    return gaps_match(f, { { 1, 2 }, { 2, 1 } }, { 3, 4, 14 });
                } },
            { "2 Gap",
                [](const std::string& f) {
                    return gaps_match(f, { { 1, 3 }, { 3, 1 }, { 2, 2 } }, { 4, 5, 14 });
                } },
            { "Unconnected", [](const std::string&) { return true; } } });
    // Replaces entries with the same label, so a target can be refilled; its other entries stay.
    for (const auto& [label, list] : classes)
        target.insert_or_assign(label, leaf(list));
}

BoardTextureTree create_board_texture_dict()
{
    BoardTextureTree tree;
    // The splits include their "All" entry, so each level also has a branch that ignores that
    // level's distinction. A list is reached by four labels, such as "rainbow", "Paired", "KKx",
    // "All".
    for (const auto& [suit_label, suit_flops] : split_into_suits(all_boards())) {
        RankClasses ranks;
        for (const auto& [rank_label, rank_flops] : split_into_ranks(suit_flops)) {
            // Paired flops are classed by the rank of the pair, the others by their top card.
            const auto cards
                = rank_label == "Paired" ? split_into_pairs(rank_flops) : split_into_high_cards(rank_flops);
            CardClasses card_classes;
            for (const auto& [card_label, card_flops] : cards)
                card_classes.append_new(card_label, leaf(card_flops));
            ranks.append_new(rank_label, std::move(card_classes));
        }
        tree.append_new(suit_label, std::move(ranks));
    }
    return tree;
}

} // namespace tv
