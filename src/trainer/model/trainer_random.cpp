/*
 * Draws the random parts of a training hand: the drill, hole cards, further cards and the
 * villain's action. The sampling functions take a TrainerRandom by reference and advance its
 * single engine, so the order and number of draws decide what a replayed hand looks like. Call
 * start_hand before the draws of a hand; it reseeds the engine from the session seed and the hand
 * number. Choices by weight go through weighted_index and even choices through uniform_index, and
 * an empty optional tells the caller that nothing could be drawn.
 */
#include "trainer/model/trainer_random.h"

#include "foundation/hand_tables.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

// Spreads nearby seeds apart (splitmix64 finaliser).
std::uint64_t mix(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

bool is_dead(std::string_view card, const Cards& dead_cards)
{
    return std::find(dead_cards.begin(), dead_cards.end(), card) != dead_cards.end();
}

} // namespace

TrainerRandom::TrainerRandom(std::uint64_t seed)
    : m_seed(seed)
    , m_engine(mix(seed))
{
}

void TrainerRandom::start_hand(std::uint64_t hand_number)
{
    // The hand number is mixed before the XOR; with a plain XOR, seed 5 with hand 3 and seed 3
    // with hand 5 would start the same engine.
    m_engine.seed(mix(m_seed ^ mix(hand_number)));
}

std::size_t TrainerRandom::uniform_index(std::size_t count)
{
    // Rejection keeps every index equally likely; written out so replays do not depend on the library.
    const std::uint64_t n = count;
    // The largest multiple of n that fits. For n = 10 the remainder of UINT64_MAX is 5, so the six
    // highest values are drawn again; n = 0 would divide by zero.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t value;
    do {
        value = m_engine();
    } while (value >= limit);
    return static_cast<std::size_t>(value % n);
}

double TrainerRandom::unit()
{
    // The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53 and
    // never 1.
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

std::optional<std::size_t> TrainerRandom::weighted_index(const std::vector<double>& weights)
{
    double total = 0.0;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (std::isfinite(weights[i]) && weights[i] > 0.0) {
            total += weights[i];
            last = i;
        }
    }
    // Leaves before unit() is called, so a draw without outcome does not advance the engine.
    if (!last || !std::isfinite(total))
        return std::nullopt;
    const double target = unit() * total;
    double running = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!(std::isfinite(weights[i]) && weights[i] > 0.0))
            continue;
        running += weights[i];
        if (target < running)
            return i;
    }
    // Reached when rounding lifts the target up to the sum; the last index with weight is then
    // taken, never one of weight 0.
    return last;
}

Cards split_flop(const std::string& flop)
{
    if (flop.size() == 6)
        return { flop.substr(0, 2), flop.substr(2, 2), flop.substr(4, 2) };
    return { flop };
}

Drill get_random_drill(const TrainerSettings& settings, TrainerRandom& random)
{
    // Situation, board and position are drawn in this order, and an empty list or a fixed position
    // uses no draw. Reordering them would change what a given seed deals.
    Drill drill;
    if (!settings.situation.empty())
        drill.situation = settings.situation[random.uniform_index(settings.situation.size())];
    if (!settings.board.empty())
        drill.board = split_flop(settings.board[random.uniform_index(settings.board.size())]);
    switch (settings.hero_pos) {
    case HeroPosition::ANY:
        drill.hero_pos = random.uniform_index(2) == 0 ? Position::IP : Position::OOP;
        break;
    case HeroPosition::IP: drill.hero_pos = Position::IP; break;
    case HeroPosition::OOP: drill.hero_pos = Position::OOP; break;
    }
    return drill;
}

std::optional<Cards> sample_hole_cards(
    const CombinationValues& range, const Cards& dead_cards, TrainerRandom& random)
{
    // Drawing among the live combinations gives the same odds as drawing again after a dead one,
    // and ends even when no live combination is left.
    std::vector<std::string_view> combinations;
    std::vector<double> weights;
    for (const auto& [key, weight] : range) {
        const std::string_view combination = key.view();
        if (is_dead(combination.substr(0, 2), dead_cards) || is_dead(combination.substr(2, 2), dead_cards))
            continue;
        combinations.push_back(combination);
        weights.push_back(weight);
    }
    const auto index = random.weighted_index(weights);
    if (!index)
        return std::nullopt;
    const std::string_view chosen = combinations[*index];
    return Cards { std::string(chosen.substr(0, 2)), std::string(chosen.substr(2, 2)) };
}

std::optional<std::string> sample_card(const Cards& dead_cards, TrainerRandom& random)
{
    std::vector<std::string> live;
    for (const auto card : all_possible_cards)
        if (!is_dead(card, dead_cards))
            live.emplace_back(card);
    if (live.empty())
        return std::nullopt;
    return live[random.uniform_index(live.size())];
}

std::optional<std::string> sample_villain_action(
    const ActionValues& frequencies, std::optional<int> mixing_threshold, TrainerRandom& random)
{
    if (frequencies.empty())
        return std::nullopt;
    if (mixing_threshold && *mixing_threshold >= 1 && *mixing_threshold <= 98) {
        std::vector<std::string> candidates;
        std::vector<double> weights;
        for (const auto& [action, frequency] : frequencies) {
            // With a threshold of 10, a frequency of 0.095 becomes 9 and is left out. The finite
            // check comes first because converting NaN or infinity to an integer is undefined.
            if (std::isfinite(frequency) && static_cast<long long>(frequency * 100.0) >= *mixing_threshold) {
                candidates.push_back(action);
                weights.push_back(frequency);
            }
        }
        if (const auto index = random.weighted_index(weights))
            return candidates[*index];
    }
    std::vector<double> weights;
    for (const auto& item : frequencies)
        weights.push_back(item.second);
    const auto index = random.weighted_index(weights);
    if (!index)
        return std::nullopt;
    // Every item gave one weight above, so the index counts items of the table too.
    return std::next(frequencies.begin(), static_cast<std::ptrdiff_t>(*index))->first;
}

} // namespace tv
