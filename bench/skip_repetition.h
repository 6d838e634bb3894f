#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Skips this repetition of a benchmark whose loop has not started yet. Google Benchmark 1.7.1 aborts
// the whole program when the repetitions of one benchmark report different iteration counts, and a
// repetition skipped before its loop reports none while the others report theirs. Entered after the
// skip, the loop runs no iteration but reports the same count as the others. Within the loop, a plain
// SkipWithError (then break or return) already keeps the count.
inline void skip_repetition(benchmark::State& state, const std::string& why)
{
    state.SkipWithError(why.c_str());
    for (auto _ : state) { }
}
