#pragma once

// A floor is a floor only when it costs no more than its figure: both timed a few times before the
// floor is, and the floor skipped when its median is the higher. Called before the floor's loop.
#include "skip_repetition.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// `figure` and `floor` each run once and answer their time in seconds (negative: it failed).
template <typename Figure, typename Floor>
bool floor_no_dearer(benchmark::State& state, Figure figure, Floor floor, std::string& note, int runs = 3)
{
    std::vector<double> figure_times;
    std::vector<double> floor_times;
    // In turn, so that a busy moment slows both alike.
    for (int i = 0; i < runs; ++i) {
        figure_times.push_back(figure());
        floor_times.push_back(floor());
    }
    if (*std::min_element(figure_times.begin(), figure_times.end()) < 0
        || *std::min_element(floor_times.begin(), floor_times.end()) < 0) {
        skip_repetition(state, "the figure or the floor failed before timing");
        return false;
    }
    std::sort(figure_times.begin(), figure_times.end());
    std::sort(floor_times.begin(), floor_times.end());
    const double figure_median = figure_times[figure_times.size() / 2];
    const double floor_median = floor_times[floor_times.size() / 2];
    // The times go to counters, not the label: repetitions whose labels differ lose their label in the
    // aggregate rows, and with it the name of the figure the floor belongs to.
    state.counters["checked_floor_ms"] = floor_median * 1e3;
    state.counters["checked_figure_ms"] = figure_median * 1e3;
    note = "checked before timing to cost no more than its figure";
    if (floor_median <= figure_median)
        return true;
    char text[160];
    std::snprintf(text, sizeof text,
        "the floor costs more than its figure: before timing %.3g ms against %.3g ms", floor_median * 1e3,
        figure_median * 1e3);
    skip_repetition(state, text);
    return false;
}
