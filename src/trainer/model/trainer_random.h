#pragma once

#include "foundation/combination_map.h"
#include "trainer/model/trainer_records.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tv {

// The session's random source. Every hand draws from an engine seeded by the session seed and the hand's
// number, so any hand of a session can be dealt again from the seed alone.
class TrainerRandom {
public:
    explicit TrainerRandom(std::uint64_t seed);

    std::uint64_t seed() const { return m_seed; }
    // Restarts the engine for the given hand of the session.
    void start_hand(std::uint64_t hand_number);

    // Uniform in [0, count); count must be above 0.
    std::size_t uniform_index(std::size_t count);
    // Uniform in [0, 1).
    double unit();
    // An index drawn with probability proportional to its weight; weights that are not positive and
    // finite count as 0; no value when nothing has weight.
    std::optional<std::size_t> weighted_index(const std::vector<double>& weights);

private:
    std::uint64_t m_seed;
    std::mt19937_64 m_engine;
};

// A drill drawn from the settings; a part is absent when its setting is empty or missing.
struct Drill {
    std::optional<std::string> situation;
    std::optional<Cards> board;
    std::optional<Position> hero_pos;
};
Drill get_random_drill(const TrainerSettings& settings, TrainerRandom& random);

// A six-character flop as three cards; any other text is kept as it is, as the only element.
Cards split_flop(const std::string& flop);

// A combination of the range drawn by weight among those without a dead card, as its two cards;
// no value when none has weight (the dealing then has no outcome and the hand must end).
std::optional<Cards> sample_hole_cards(
    const CombinationValues& range, const Cards& dead_cards, TrainerRandom& random);

// A card of the deck that is not dead; no value when none is left.
std::optional<std::string> sample_card(const Cards& dead_cards, TrainerRandom& random);

// The villain's action: with a threshold from 1 to 98, drawn by frequency among the actions whose
// frequency times 100, truncated, is at least the threshold; otherwise (or with no such action) among
// all. No value when nothing has a positive frequency.
std::optional<std::string> sample_villain_action(
    const ActionValues& frequencies, std::optional<int> mixing_threshold, TrainerRandom& random);

} // namespace tv
