#pragma once

#include "foundation/error.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/model/session_files.h"
#include "trainer/model/session_write_queue.h"
#include "trainer/model/trainer_random.h"

#include <optional>
#include <string>

namespace tv {

// The recording side of one training window: the session's random source, the queue that writes its
// file, and whether the hand in progress has been recorded already.
class SessionRecorder {
public:
    enum class Outcome { RECORDED, HERO_DID_NOT_ACT, ALREADY_RECORDED, FAILED };
    struct Result {
        Outcome outcome = Outcome::HERO_DID_NOT_ACT;
        std::optional<Error> error; // with FAILED
    };

    // `on_written` hears of every write of the session file, on the writing thread.
    SessionRecorder(std::uint64_t seed, std::string folder, SessionWriteQueue::Listener on_written = {});

    TrainerRandom& random() { return m_random; }
    std::uint64_t seed() const { return m_random.seed(); }

    // A new hand: its draws come from the session seed and the hand's number.
    void start_hand();
    std::uint64_t hand_number() const { return m_hand_number; }

    // Records the hand in progress from the model's current hand and the table's history (states without
    // solver tables) into the model, and queues it for the session file, which the queue's thread
    // writes. A hand is recorded once; a session name or begin that no file can be named by records
    // nothing (FAILED). The work grows with one hand and the session-wide lists, not with the session.
    Result update_hand_history(GTOTrainerModel& model, const GameStateHistory& history);

    // The queue that writes the session's file.
    SessionWriteQueue& writes() { return m_writes; }

private:
    TrainerRandom m_random;
    SessionWriteQueue m_writes;
    std::uint64_t m_hand_number = 0;
    bool m_started = false;
    bool m_recorded = false;
};

// The summary of the hand in progress; no value when situation, hero position, hero hand or board
// is missing or the situation string does not split.
std::optional<HandSummary> build_hand_summary(
    const CurrentSituationProperties& properties, double ev_total_loss);

} // namespace tv
