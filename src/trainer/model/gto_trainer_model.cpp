/*
 * Holds a window's trainer state and announces changes to it through signals. The setters replace
 * a whole value and emit a copy, while the two add methods extend the held maps in place and emit
 * those. Hands travel as two maps under the same index, records and summaries, and the summaries'
 * signal carries both, so records have to be stored first.
 */
#include "trainer/model/gto_trainer_model.h"

#include "server/server_settings.h"
#include "server/user_client.h"
#include "trainer/model/session_files.h"

namespace tv {

GTOTrainerModel::GTOTrainerModel(QObject* parent)
    : QObject(parent)
{
    const auto server = server_settings();
    // Created before connecting, so client() is never null, even when the connection fails.
    m_client = std::make_unique<UserClient>(server.host, server.port, REQUEST_TIMEOUT);
    // The outcome is not examined: later requests on this client report a missing connection themselves.
    m_client->init_connection();
}

// Defined here, where UserClient is a complete type, as deleting it through the unique_ptr
// requires.
GTOTrainerModel::~GTOTrainerModel() = default;

void GTOTrainerModel::set_settings(const TrainerSettings& settings)
{
    m_settings = settings;
    // Listeners get this local copy: one that calls the setter again during the signal does not
    // change the value the remaining listeners see.
    const auto copy = m_settings;
    Q_EMIT settings_changed_signal(copy);
}

void GTOTrainerModel::set_current_situation_properties(const CurrentSituationProperties& properties)
{
    m_current_situation_properties = properties;
    const auto copy = m_current_situation_properties;
    Q_EMIT current_situation_properties_changed_signal(copy);
}

void GTOTrainerModel::set_hands_played(const HandSummaries& hands)
{
    m_hands_played = hands;
    const auto hands_copy = m_hands_played;
    // The records go along unchanged, so that a listener can match them with the summaries.
    const auto records_copy = m_hand_infos;
    Q_EMIT hands_played_changed_signal(hands_copy, records_copy);
}

void GTOTrainerModel::set_hand_infos(const HandRecords& records)
{
    m_hand_infos = records;
    const auto copy = m_hand_infos;
    Q_EMIT hand_infos_changed_signal(copy);
}

void GTOTrainerModel::set_current_hand_info(const HandInfo& hand_info)
{
    m_current_hand_info = hand_info;
    const auto copy = m_current_hand_info;
    Q_EMIT current_hand_info_changed_signal(copy);
}

void GTOTrainerModel::set_session_stats(const SessionStats& stats)
{
    m_session_stats = stats;
    const auto copy = m_session_stats;
    Q_EMIT session_stats_changed_signal(copy);
}

void GTOTrainerModel::set_session_history(const SessionHistory& history)
{
    m_session_history = history;
    const auto copy = m_session_history;
    Q_EMIT session_history_changed_signal(copy);
}

void GTOTrainerModel::add_recorded_hand(int index, const HandRecord& record, const HandSummary& summary)
{
    // An index already present is overwritten, not refused. During the next signal hands_played()
    // does not hold this summary yet.
    m_hand_infos[index] = record;
    Q_EMIT hand_infos_changed_signal(m_hand_infos);
    m_hands_played[index] = summary;
    Q_EMIT hands_played_changed_signal(m_hands_played, m_hand_infos);
}

void GTOTrainerModel::add_session_history_entry(SessionEntry entry)
{
    // Numbers the entry one after the last, or 0 in an empty history, and strips the session-wide
    // lists from the entry before it.
    append_session_entry(m_session_history, std::move(entry));
    Q_EMIT session_history_changed_signal(m_session_history);
}

// The names are spelled as in the signals' parameters, because Qt looks up a queued argument's
// type by that text.
void register_trainer_metatypes()
{
    qRegisterMetaType<TrainerSettings>("tv::TrainerSettings");
    qRegisterMetaType<CurrentSituationProperties>("tv::CurrentSituationProperties");
    qRegisterMetaType<HandSummaries>("tv::HandSummaries");
    qRegisterMetaType<HandRecords>("tv::HandRecords");
    qRegisterMetaType<HandInfo>("tv::HandInfo");
    qRegisterMetaType<SessionStats>("tv::SessionStats");
    qRegisterMetaType<SessionHistory>("tv::SessionHistory");
}

} // namespace tv
