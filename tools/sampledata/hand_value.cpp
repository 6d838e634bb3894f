/*
 * Ranks poker hands as single integers that compare directly, and tells which draw two hole cards
 * hold. The evaluator counts ranks and suits once, tests the categories from best to worst and
 * returns at the first that fits, with the category packed above its deciding ranks. The draw test
 * calls the evaluator first to rule out made straights and better, then works on counts of its
 * own. Nothing is kept between calls.
 */
#include "hand_value.h"

#include <array>

namespace tv::sample {

namespace {

// Highest rank of a five-card run in a 13-bit rank mask (the wheel counts to 5), or -1.
int straight_high(unsigned mask)
{
    // Bit 0 is the deuce and bit 12 the ace. The search starts at the top, so six ranks in a row
    // report the higher run.
    for (int high = 12; high >= 4; --high) {
        const unsigned run = 0x1Fu << (high - 4);
        if ((mask & run) == run)
            return high;
    }
    // The ace plus deuce to five. It returns 3, the rank of the five, which puts the wheel just
    // below the six-high straight at 4.
    const unsigned wheel = (1u << 12) | 0xFu;
    return (mask & wheel) == wheel ? 3 : -1;
}

// The category sits from bit 20 up, with five kickers of four bits each below it, the first one
// highest. Kickers are stored plus one, so an unused -1 becomes 0: category 4 with high 3 gives
// 0x440000.
std::uint32_t pack(int category, std::array<int, 5> kickers)
{
    std::uint32_t value = static_cast<std::uint32_t>(category) << 20;
    for (int i = 0; i < 5; ++i)
        value |= static_cast<std::uint32_t>(kickers[static_cast<std::size_t>(i)] + 1) << (16 - 4 * i);
    return value;
}

// Highest ranks of the mask, skipping the excluded ranks, into kickers from position `from`.
void fill_kickers(unsigned mask, std::array<int, 5>& kickers, int from)
{
    // When the mask runs out of ranks, the remaining positions keep what the caller put there.
    for (int rank = 12, at = from; rank >= 0 && at < 5; --rank)
        if (mask & (1u << rank))
            kickers[static_cast<std::size_t>(at++)] = rank;
}

} // namespace

std::uint32_t hand_value(const int* cards, int count)
{
    std::array<int, 13> ranks {};
    std::array<unsigned, 4> suits {};
    std::array<int, 4> suit_count {};
    unsigned mask = 0;
    for (int i = 0; i < count; ++i) {
        const int rank = cards[i] / 4;
        const int suit = cards[i] % 4;
        ++ranks[static_cast<std::size_t>(rank)];
        suits[static_cast<std::size_t>(suit)] |= 1u << rank;
        ++suit_count[static_cast<std::size_t>(suit)];
        mask |= 1u << rank;
    }
    std::array<int, 5> kickers { -1, -1, -1, -1, -1 };
    for (int suit = 0; suit < 4; ++suit) {
        if (suit_count[static_cast<std::size_t>(suit)] >= 5) {
            // The run is sought in this suit's own mask, because a flush and a straight made of
            // different cards are no straight flush.
            const int high = straight_high(suits[static_cast<std::size_t>(suit)]);
            if (high >= 0)
                return pack(8, { high, -1, -1, -1, -1 });
        }
    }

    int quads = -1, trips = -1, second_trips = -1;
    std::array<int, 3> pairs { -1, -1, -1 };
    int pair_count = 0;
    // Going down from the ace makes the first trips and the first pairs found the highest ones.
    for (int rank = 12; rank >= 0; --rank) {
        const int n = ranks[static_cast<std::size_t>(rank)];
        if (n == 4)
            quads = rank;
        else if (n == 3) {
            if (trips < 0)
                trips = rank;
            else if (second_trips < 0)
                second_trips = rank;
        } else if (n == 2 && pair_count < 3)
            pairs[static_cast<std::size_t>(pair_count++)] = rank;
    }
    if (quads >= 0) {
        fill_kickers(mask & ~(1u << quads), kickers, 1);
        kickers[0] = quads;
        kickers[2] = kickers[3] = kickers[4] = -1;
        return pack(7, kickers);
    }
    if (trips >= 0 && (second_trips >= 0 || pair_count > 0)) {
        // Seven cards can hold two trips, or trips and two pairs. The higher candidate fills the
        // pair's place: KKK QQQ gives 11 over 10.
        const int pair = second_trips > pairs[0] ? second_trips : pairs[0];
        return pack(6, { trips, pair, -1, -1, -1 });
    }
    for (int suit = 0; suit < 4; ++suit)
        if (suit_count[static_cast<std::size_t>(suit)] >= 5) {
            fill_kickers(suits[static_cast<std::size_t>(suit)], kickers, 0);
            return pack(5, kickers);
        }
    const int high = straight_high(mask);
    if (high >= 0)
        return pack(4, { high, -1, -1, -1, -1 });
    if (trips >= 0) {
        kickers[0] = trips;
        fill_kickers(mask & ~(1u << trips), kickers, 1);
        // Only two kickers count beside trips, so the further ranks fill_kickers wrote are
        // cleared.
        kickers[3] = kickers[4] = -1;
        return pack(3, kickers);
    }
    if (pair_count >= 2) {
        kickers[0] = pairs[0];
        kickers[1] = pairs[1];
        // A third pair stays in the mask and can be the kicker: AA KK QQ J keeps the queen.
        fill_kickers(mask & ~(1u << pairs[0]) & ~(1u << pairs[1]), kickers, 2);
        kickers[3] = kickers[4] = -1;
        return pack(2, kickers);
    }
    if (pair_count == 1) {
        kickers[0] = pairs[0];
        fill_kickers(mask & ~(1u << pairs[0]), kickers, 1);
        return pack(1, kickers);
    }
    fill_kickers(mask, kickers, 0);
    return pack(0, kickers);
}

int draw_kind(int first, int second, const int* board, int board_count)
{
    // Room for two hole cards and five board cards, so board_count must not exceed 5.
    std::array<int, 7> cards {};
    cards[0] = first;
    cards[1] = second;
    for (int i = 0; i < board_count; ++i)
        cards[static_cast<std::size_t>(i + 2)] = board[i];
    const int count = board_count + 2;
    if (hand_category(hand_value(cards.data(), count)) >= 4)
        return 0;
    std::array<int, 4> suit_count {};
    unsigned mask = 0;
    for (int i = 0; i < count; ++i) {
        ++suit_count[static_cast<std::size_t>(cards[static_cast<std::size_t>(i)] % 4)];
        mask |= 1u << (cards[static_cast<std::size_t>(i)] / 4);
    }
    // Only the suits of the hole cards are tested, so four suited cards lying on the board alone
    // are no draw.
    for (int suit : { first % 4, second % 4 })
        if (suit_count[static_cast<std::size_t>(suit)] == 4)
            return 2;
    const unsigned hole = (1u << (first / 4)) | (1u << (second / 4));
    // The last run, low 8, is ten to king, which a nine or an ace completes. Jack to ace is left
    // out because no rank lies above it.
    for (int low = 1; low + 4 <= 12; ++low) { // both ends open
        const unsigned run = 0xFu << low;
        if ((mask & run) == run && (hole & run))
            return 1;
    }
    return 0;
}

} // namespace tv::sample
