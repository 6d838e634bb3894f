#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The fixed tables of cards, combinations and hand types, and the index arithmetic behind them.
// Cards are numbered 4 x rank + suit (ranks 2..A as 0..12, suits c d h s as 0..3); every 1,326-value
// answer of the solver lists the card pairs i > j ordered by i, then j.
namespace tv {

inline constexpr int CHIP_VALUE_FACTOR = 10; // solver chips per big blind
inline constexpr std::size_t NUM_CARDS = 52;
inline constexpr std::size_t NUM_COMBINATIONS = 1326;
inline constexpr std::size_t NUM_HAND_TYPES = 169;

inline constexpr std::string_view RANK_CHARS = "23456789TJQKA";
inline constexpr std::string_view SUIT_CHARS = "cdhs";

// 0..12 for '2'..'A', -1 for anything else.
constexpr int rank_index(char rank)
{
    switch (rank) {
    case '2': return 0;
    case '3': return 1;
    case '4': return 2;
    case '5': return 3;
    case '6': return 4;
    case '7': return 5;
    case '8': return 6;
    case '9': return 7;
    case 'T': return 8;
    case 'J': return 9;
    case 'Q': return 10;
    case 'K': return 11;
    case 'A': return 12;
    default: return -1;
    }
}

// 0..3 for 'c', 'd', 'h', 's', -1 for anything else.
constexpr int suit_index(char suit)
{
    switch (suit) {
    case 'c': return 0;
    case 'd': return 1;
    case 'h': return 2;
    case 's': return 3;
    default: return -1;
    }
}

// 0..51 for a two-character card, -1 otherwise.
constexpr int card_index(std::string_view card)
{
    if (card.size() != 2)
        return -1;
    const int rank = rank_index(card[0]);
    const int suit = suit_index(card[1]);
    return rank < 0 || suit < 0 ? -1 : 4 * rank + suit;
}

// Position in pio_hand_order of the two cards, in either order; -1 when they are the same card.
constexpr int combination_index_of_cards(int first, int second)
{
    if (first == second || first < 0 || second < 0 || first > 51 || second > 51)
        return -1;
    const int high = first > second ? first : second;
    const int low = first > second ? second : first;
    return high * (high - 1) / 2 + low;
}

// Position in pio_hand_order of a four-character combination ("AhKd" or "KdAh"), -1 otherwise.
constexpr int combination_index(std::string_view combination)
{
    if (combination.size() != 4)
        return -1;
    return combination_index_of_cards(
        card_index(combination.substr(0, 2)), card_index(combination.substr(2, 2)));
}

namespace detail {

constexpr std::array<char, 4 * NUM_COMBINATIONS> make_pio_text()
{
    std::array<char, 4 * NUM_COMBINATIONS> text {};
    std::size_t at = 0;
    for (int i = 0; i < 52; ++i) {
        for (int j = 0; j < i; ++j) {
            text[at++] = RANK_CHARS[static_cast<std::size_t>(i / 4)];
            text[at++] = SUIT_CHARS[static_cast<std::size_t>(i % 4)];
            text[at++] = RANK_CHARS[static_cast<std::size_t>(j / 4)];
            text[at++] = SUIT_CHARS[static_cast<std::size_t>(j % 4)];
        }
    }
    return text;
}
inline constexpr std::array<char, 4 * NUM_COMBINATIONS> pio_text = make_pio_text();

constexpr std::array<std::string_view, NUM_COMBINATIONS> make_pio_hand_order()
{
    std::array<std::string_view, NUM_COMBINATIONS> order {};
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
        order[i] = std::string_view(pio_text.data() + 4 * i, 4);
    return order;
}

constexpr std::array<char, 2 * NUM_CARDS> make_card_text()
{
    std::array<char, 2 * NUM_CARDS> text {};
    std::size_t at = 0;
    for (int rank = 12; rank >= 0; --rank) {
        for (std::size_t suit = 0; suit < 4; ++suit) {
            text[at++] = RANK_CHARS[static_cast<std::size_t>(rank)];
            text[at++] = SUIT_CHARS[suit];
        }
    }
    return text;
}
inline constexpr std::array<char, 2 * NUM_CARDS> card_text = make_card_text();

constexpr std::array<std::string_view, NUM_CARDS> make_all_possible_cards()
{
    std::array<std::string_view, NUM_CARDS> cards {};
    for (std::size_t i = 0; i < NUM_CARDS; ++i)
        cards[i] = std::string_view(card_text.data() + 2 * i, 2);
    return cards;
}

// Each cell takes three characters; pairs use two of them.
constexpr std::array<char, 3 * NUM_HAND_TYPES> make_matrix_text()
{
    std::array<char, 3 * NUM_HAND_TYPES> text {};
    for (int row = 0; row < 13; ++row) {
        for (int column = 0; column < 13; ++column) {
            const std::size_t at = 3 * static_cast<std::size_t>(row * 13 + column);
            const int row_rank = 12 - row;
            const int column_rank = 12 - column;
            const int high = row_rank > column_rank ? row_rank : column_rank;
            const int low = row_rank > column_rank ? column_rank : row_rank;
            text[at] = RANK_CHARS[static_cast<std::size_t>(high)];
            text[at + 1] = RANK_CHARS[static_cast<std::size_t>(low)];
            text[at + 2] = row == column ? ' ' : (row < column ? 's' : 'o');
        }
    }
    return text;
}
inline constexpr std::array<char, 3 * NUM_HAND_TYPES> matrix_text = make_matrix_text();

constexpr std::array<std::string_view, NUM_HAND_TYPES> make_hand_matrix_sequence()
{
    std::array<std::string_view, NUM_HAND_TYPES> cells {};
    for (std::size_t i = 0; i < NUM_HAND_TYPES; ++i)
        cells[i] = std::string_view(matrix_text.data() + 3 * i, matrix_text[3 * i + 2] == ' ' ? 2 : 3);
    return cells;
}

} // namespace detail

// The 1,326 combinations in the solver's order: "2d2c", "2h2c", "2h2d", "2s2c", ... "AsAh".
inline constexpr std::array<std::string_view, NUM_COMBINATIONS> pio_hand_order
    = detail::make_pio_hand_order();

// The 52 cards, ranks A down to 2, each rank with the suits c, d, h, s.
inline constexpr std::array<std::string_view, NUM_CARDS> all_possible_cards
    = detail::make_all_possible_cards();

// The 13 by 13 matrix row by row over A..2: pairs on the diagonal, suited above, offsuit below.
inline constexpr std::array<std::string_view, NUM_HAND_TYPES> HAND_MATRIX_SEQUENCE
    = detail::make_hand_matrix_sequence();

// The 169 hand types in the order of the preflop files.
inline constexpr std::array<std::string_view, NUM_HAND_TYPES> preflop_order = {
    "AA",
    "AKs",
    "AKo",
    "KK",
    "AQs",
    "AQo",
    "KQo",
    "KQs",
    "QQ",
    "AJs",
    "AJo",
    "KJo",
    "KJs",
    "QJo",
    "QJs",
    "JJ",
    "ATo",
    "ATs",
    "KTs",
    "KTo",
    "QTs",
    "QTo",
    "JTs",
    "JTo",
    "TT",
    "A9o",
    "A9s",
    "K9s",
    "K9o",
    "Q9s",
    "Q9o",
    "J9s",
    "J9o",
    "T9s",
    "T9o",
    "99",
    "A8s",
    "A8o",
    "K8s",
    "K8o",
    "Q8s",
    "Q8o",
    "J8s",
    "J8o",
    "T8o",
    "T8s",
    "98o",
    "98s",
    "88",
    "A7o",
    "A7s",
    "K7s",
    "K7o",
    "Q7s",
    "Q7o",
    "J7s",
    "J7o",
    "T7o",
    "T7s",
    "97s",
    "97o",
    "87o",
    "87s",
    "77",
    "A6o",
    "A6s",
    "K6s",
    "K6o",
    "Q6s",
    "Q6o",
    "J6s",
    "J6o",
    "T6o",
    "T6s",
    "96o",
    "96s",
    "86o",
    "86s",
    "76o",
    "76s",
    "66",
    "A5o",
    "A5s",
    "K5s",
    "K5o",
    "Q5s",
    "Q5o",
    "J5s",
    "J5o",
    "T5o",
    "T5s",
    "95s",
    "95o",
    "85o",
    "85s",
    "75s",
    "75o",
    "65o",
    "65s",
    "55",
    "A4o",
    "A4s",
    "K4s",
    "K4o",
    "Q4s",
    "Q4o",
    "J4s",
    "J4o",
    "T4o",
    "T4s",
    "94s",
    "94o",
    "84o",
    "84s",
    "74s",
    "74o",
    "64o",
    "64s",
    "54o",
    "54s",
    "44",
    "A3s",
    "A3o",
    "K3s",
    "K3o",
    "Q3o",
    "Q3s",
    "J3o",
    "J3s",
    "T3o",
    "T3s",
    "93o",
    "93s",
    "83s",
    "83o",
    "73o",
    "73s",
    "63o",
    "63s",
    "53s",
    "53o",
    "43o",
    "43s",
    "33",
    "A2s",
    "A2o",
    "K2s",
    "K2o",
    "Q2o",
    "Q2s",
    "J2o",
    "J2s",
    "T2o",
    "T2s",
    "92o",
    "92s",
    "82s",
    "82o",
    "72o",
    "72s",
    "62o",
    "62s",
    "52o",
    "52s",
    "42o",
    "42s",
    "32o",
    "32s",
    "22",
};

// Cell of HAND_MATRIX_SEQUENCE for a hand type ("AKs", "AKo", "AA"), -1 for anything else.
constexpr int matrix_cell_index(std::string_view hand_type)
{
    if (hand_type.size() < 2 || hand_type.size() > 3)
        return -1;
    const int first = rank_index(hand_type[0]);
    const int second = rank_index(hand_type[1]);
    if (first < 0 || second < 0 || first < second)
        return -1;
    const int high_row = 12 - first;
    const int low_row = 12 - second;
    if (hand_type.size() == 2)
        return first == second ? high_row * 13 + high_row : -1;
    if (first == second)
        return -1;
    if (hand_type[2] == 's')
        return high_row * 13 + low_row;
    if (hand_type[2] == 'o')
        return low_row * 13 + high_row;
    return -1;
}

// Matrix cell of the hand type of two card numbers.
constexpr int matrix_cell_of_cards(int first, int second)
{
    const int first_rank = first / 4;
    const int second_rank = second / 4;
    const int high_row = 12 - (first_rank > second_rank ? first_rank : second_rank);
    const int low_row = 12 - (first_rank > second_rank ? second_rank : first_rank);
    if (first_rank == second_rank)
        return high_row * 13 + high_row;
    return first % 4 == second % 4 ? high_row * 13 + low_row : low_row * 13 + high_row;
}

namespace detail {

constexpr std::array<short, NUM_COMBINATIONS> make_combination_cells()
{
    std::array<short, NUM_COMBINATIONS> cells {};
    std::size_t at = 0;
    for (int i = 0; i < 52; ++i)
        for (int j = 0; j < i; ++j)
            cells[at++] = static_cast<short>(matrix_cell_of_cards(i, j));
    return cells;
}

constexpr std::array<short, NUM_HAND_TYPES> make_preflop_positions()
{
    std::array<short, NUM_HAND_TYPES> positions {};
    for (std::size_t i = 0; i < NUM_HAND_TYPES; ++i)
        positions[static_cast<std::size_t>(matrix_cell_index(preflop_order[i]))] = static_cast<short>(i);
    return positions;
}

} // namespace detail

// Matrix cell of each entry of pio_hand_order.
inline constexpr std::array<short, NUM_COMBINATIONS> COMBINATION_MATRIX_CELL
    = detail::make_combination_cells();
// Position in preflop_order of each matrix cell.
inline constexpr std::array<short, NUM_HAND_TYPES> MATRIX_CELL_PREFLOP_POSITION
    = detail::make_preflop_positions();

} // namespace tv
