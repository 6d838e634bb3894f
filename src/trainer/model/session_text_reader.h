#pragma once

#include "trainer/model/trainer_records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// What a read does with the steps of each hand (the label and game state of every step).
enum class StepReading {
    // Reads them into game_states.
    BUILD,
    // Checks them and the hand's cells exactly as BUILD does and keeps neither: the session list and
    // its summaries need none of them, and the statistics only what each hand adds to them. Every
    // record gets `unread` with its hand's tally and the digest of its cells' text instead.
    CHECK,
};

// Reads a session file's text straight into its history in one pass, without building a JSON document
// first. It takes exactly the texts that parse_json_strictly followed by session_history_from_json
// takes (the same bounds: UTF-8, no key twice in an object, finite numbers, nesting at most 64 deep;
// fields in any order, unknown fields checked and passed over) and gives the same history. No value
// (and the reason) otherwise; nothing is thrown. Both ways of reading the steps take and refuse the
// same texts, with the same reason. A BUILD read puts the digest of every entry's cells' text, as CHECK
// gives it, into `cells_digests` when given.
std::optional<SessionHistory> session_history_from_text(std::string_view text, std::string* failure = nullptr,
    StepReading steps = StepReading::BUILD, std::map<int, std::uint64_t>* cells_digests = nullptr);

} // namespace tv
