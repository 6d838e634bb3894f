#pragma once

#include <cstdint>

namespace tv::sample {

// Value of the best five-card hand among the cards (2 to 7 card numbers 4 x rank + suit); a larger
// value is a better hand, equal values split the pot.
std::uint32_t hand_value(const int* cards, int count);

// Category of a value: 0 high card, 1 pair, 2 two pair, 3 trips, 4 straight, 5 flush, 6 full house,
// 7 quads, 8 straight flush.
inline int hand_category(std::uint32_t value)
{
    return static_cast<int>(value >> 20);
}

// What the two hole cards draw to on an unfinished board: 2 for a flush draw, 1 for an open-ended
// straight draw, 0 for none (made straights and flushes draw to nothing).
int draw_kind(int first, int second, const int* board, int board_count);

} // namespace tv::sample
