#pragma once

#include "trainer/model/trainer_records.h"

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// What a read does with the steps of each hand (the label and game state of every step).
enum class StepReading {
    // Reads them into game_states.
    BUILD,
    // Checks them exactly as BUILD does and leaves game_states empty: the session list, its summaries
    // and the statistics need none of them, and building them was most of a read.
    CHECK,
};

// Reads a session file's text straight into its history in one pass, without building a JSON document
// first. It takes exactly the texts that parse_json_strictly followed by session_history_from_json
// takes (the same bounds: UTF-8, no key twice in an object, finite numbers, nesting at most 64 deep;
// fields in any order, unknown fields checked and passed over) and gives the same history. No value
// (and the reason) otherwise; nothing is thrown. Both ways of reading the steps take and refuse the
// same texts, with the same reason.
std::optional<SessionHistory> session_history_from_text(
    std::string_view text, std::string* failure = nullptr, StepReading steps = StepReading::BUILD);

} // namespace tv
