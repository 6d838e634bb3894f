#pragma once

// A large stored history for the benchmarks: sessions of played hands, dealt from a fixed seed and
// written with the trainer's own session-file writer, so every run reads the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace tv::bench {

struct HistoryShape {
    int sessions = 500;
    int hands_per_session = 100;
    std::uint64_t seed = 0x7a726e76616c65ull;
};

struct WrittenHistory {
    int files = 0;
    std::uint64_t bytes = 0;
    int hands = 0;
    // Every situation string and every flop of the written hands: a filter with both matches every hand.
    std::vector<std::string> situations;
    std::vector<std::string> boards;
    std::string error; // empty when every file was written
};

// Writes the history into `folder` (a session folder; created when missing).
WrittenHistory write_history(const std::string& folder, const HistoryShape& shape = {});

} // namespace tv::bench
