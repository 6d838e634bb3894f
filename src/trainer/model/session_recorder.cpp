/*
 * Numbers the hands of a session and turns each recorded one into an entry that goes both to the
 * write queue and into the model. start_hand has to be called for every new hand, since it alone
 * clears the flag that stops a second recording. update_hand_history makes its checks before it
 * queues or stores anything, so a FAILED result leaves the model, the queue and the flag as they
 * were.
 */
#include "trainer/model/session_recorder.h"

#include "foundation/poker_notation.h"
#include "trainer/model/grading.h"

namespace tv {

SessionRecorder::SessionRecorder(
    std::uint64_t seed, std::string folder, SessionWriteQueue::Listener on_written)
    : m_random(seed)
    , m_writes(std::move(folder), std::move(on_written))
{
}

void SessionRecorder::start_hand()
{
    // The first call keeps number 0 and later ones count up: three calls draw for hands 0, 1 and
    // 2.
    if (m_started)
        ++m_hand_number;
    m_started = true;
    m_recorded = false;
    m_random.start_hand(m_hand_number);
}

std::optional<HandSummary> build_hand_summary(
    const CurrentSituationProperties& properties, double ev_total_loss)
{
    if (!properties.situation || !properties.hero_pos || !properties.hero_hand || !properties.board)
        return std::nullopt;
    const auto parts = split_situation_string(*properties.situation);
    if (!parts)
        return std::nullopt;
    HandSummary summary;
    summary.situation = get_situaton_string(parts->situation);
    summary.preflop_action = parts->action;
    summary.eff_stack = parts->eff_stack;
    summary.hero_pos = *properties.hero_pos;
    summary.hero_hand = *properties.hero_hand;
    // May stay empty: a missing villain hand, unlike the four values checked above, does not stop
    // the summary.
    summary.villain_hand = properties.villain_hand;
    summary.board = *properties.board;
    summary.ev_total_loss = ev_total_loss;
    return summary;
}

SessionRecorder::Result SessionRecorder::update_hand_history(
    GTOTrainerModel& model, const GameStateHistory& history)
{
    if (!hero_acted(model.current_hand_info()))
        return { Outcome::HERO_DID_NOT_ACT, std::nullopt };
    if (m_recorded)
        return { Outcome::ALREADY_RECORDED, std::nullopt };

    // Held locally until the checks have passed, so a call that fails can be repeated without
    // counting the hand twice.
    const SessionStats stats = update_session_stats(model.session_stats(), model.current_hand_info());
    const auto summary = build_hand_summary(model.current_situation_properties(), stats.current_hand_ev_loss);
    if (!summary) {
        return { Outcome::FAILED,
            log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
                "[GTOTrainer] The hand in progress lacks its situation, position, hand or board") };
    }
    // What would make every write fail is found here, while nothing has changed yet.
    const std::string& name = model.settings().session_name;
    std::string failure;
    if (!session_file_name(name, stats.session_begin.value_or(""), &failure))
        return { Outcome::FAILED,
            log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
                "[GTOTrainer] Session file not written: " + failure) };
    HandRecord record { model.current_hand_info(), history };

    // Taken before the hand is added, so the first hand gets index 0.
    const int index = static_cast<int>(model.hands_played().size());
    SessionEntry entry { record, *summary, model.settings(), stats, m_random.seed(), m_hand_number };
    // Has to come before the entry is moved into the model below, after which its contents can't
    // be relied on.
    m_writes.push(entry, name, stats.session_begin);

    m_recorded = true;
    model.set_session_stats(stats);
    model.add_recorded_hand(index, record, *summary);
    model.add_session_history_entry(std::move(entry));
    return { Outcome::RECORDED, std::nullopt };
}

} // namespace tv
