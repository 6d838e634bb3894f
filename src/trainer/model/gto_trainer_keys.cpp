/*
 * Turns grades, modes, hero positions and stop modes into their texts, and three of these back
 * again. The reverse lookups compare against text_of itself, so each text is spelled in one place
 * and the two directions cannot drift apart.
 */
#include "trainer/model/gto_trainer_keys.h"

#include <utility>
#include <vector>

namespace tv {

const char* text_of(GTOTrainerActionRanking ranking)
{
    // The switch has no default label, so a compiler can warn when a new member lacks a text.
    switch (ranking) {
    case GTOTrainerActionRanking::BEST: return "Best";
    // The text differs from the member's name: "Correct" reads back as OK, while "OK" reads back
    // as nothing.
    case GTOTrainerActionRanking::OK: return "Correct";
    case GTOTrainerActionRanking::MISTAKE: return "Mistake";
    case GTOTrainerActionRanking::BLUNDER: return "Blunder";
    }
    // Reached only by a value that is no member, such as one cast from a number.
    return "";
}

const char* text_of(GTOTrainerModes mode)
{
    switch (mode) {
    case GTOTrainerModes::TRAIN: return "train";
    case GTOTrainerModes::REVIEW: return "review";
    }
    return "";
}

const char* text_of(HeroPosition position)
{
    switch (position) {
    case HeroPosition::ANY: return "ANY";
    case HeroPosition::IP: return "IP";
    case HeroPosition::OOP: return "OOP";
    }
    return "";
}

const char* text_of(StopMode mode)
{
    switch (mode) {
    case StopMode::FIRST_ACTION: return "First Action";
    case StopMode::STREET_END: return "Street End";
    case StopMode::HAND_END: return "Hand End";
    }
    return "";
}

std::optional<GTOTrainerActionRanking> ranking_from_text(std::string_view text)
{
    // Lengths counted once: every action of every stored decision has a grade.
    static const auto names = [] {
        // The views point at string literals, which outlive this static table.
        std::vector<std::pair<std::string_view, GTOTrainerActionRanking>> out;
        for (auto ranking : { GTOTrainerActionRanking::BEST, GTOTrainerActionRanking::OK,
                 GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER })
            out.emplace_back(text_of(ranking), ranking);
        return out;
    }();
    for (const auto& [name, ranking] : names)
        if (text == name)
            return ranking;
    return std::nullopt;
}

std::optional<HeroPosition> hero_position_from_text(std::string_view text)
{
    // A new member must join this list too, or its text reads back as nothing.
    for (auto position : { HeroPosition::ANY, HeroPosition::IP, HeroPosition::OOP })
        if (text == text_of(position))
            return position;
    return std::nullopt;
}

std::optional<StopMode> stop_mode_from_text(std::string_view text)
{
    for (auto mode : { StopMode::FIRST_ACTION, StopMode::STREET_END, StopMode::HAND_END })
        if (text == text_of(mode))
            return mode;
    return std::nullopt;
}

} // namespace tv
