#pragma once

#include "trainer/model/trainer_records.h"

#include <QObject>

#include <memory>

namespace tv {

class UserClient;

// State of one training or review window. Every writer stores its value and emits its signal, also
// when the value is unchanged; every emission carries its own copy.
class GTOTrainerModel : public QObject {
    Q_OBJECT
public:
    // Connects the window's own account client at once; an unreachable server leaves the model usable.
    explicit GTOTrainerModel(QObject* parent = nullptr);
    ~GTOTrainerModel() override;

    UserClient* client() const { return m_client.get(); }

    const TrainerSettings& settings() const { return m_settings; }
    void set_settings(const TrainerSettings& settings);

    const CurrentSituationProperties& current_situation_properties() const
    {
        return m_current_situation_properties;
    }
    void set_current_situation_properties(const CurrentSituationProperties& properties);

    const HandSummaries& hands_played() const { return m_hands_played; }
    // Emits together with the hand records held now, so set hand_infos first.
    void set_hands_played(const HandSummaries& hands);

    const HandRecords& hand_infos() const { return m_hand_infos; }
    void set_hand_infos(const HandRecords& records);

    const HandInfo& current_hand_info() const { return m_current_hand_info; }
    void set_current_hand_info(const HandInfo& hand_info);

    const SessionStats& session_stats() const { return m_session_stats; }
    void set_session_stats(const SessionStats& stats);
    // The session clock's running time: stored without a signal.
    void set_session_duration(const std::string& duration) { m_session_stats.session_duration = duration; }

    const SessionHistory& session_history() const { return m_session_history; }
    void set_session_history(const SessionHistory& history);

    // One more recorded hand under `index`: its record, then its summary, with the signals of
    // set_hand_infos and set_hands_played, without copying the hands before it. These emissions hand
    // over the held maps themselves: a listener that keeps them copies them.
    void add_recorded_hand(int index, const HandRecord& record, const HandSummary& summary);
    // Appends an entry to the session history as the session file holds it (append_session_entry).
    void add_session_history_entry(SessionEntry entry);

Q_SIGNALS:
    void settings_changed_signal(const tv::TrainerSettings& settings);
    void current_situation_properties_changed_signal(const tv::CurrentSituationProperties& properties);
    void hands_played_changed_signal(const tv::HandSummaries& hands, const tv::HandRecords& records);
    void hand_infos_changed_signal(const tv::HandRecords& records);
    void current_hand_info_changed_signal(const tv::HandInfo& hand_info);
    void session_stats_changed_signal(const tv::SessionStats& stats);
    void session_history_changed_signal(const tv::SessionHistory& history);

private:
    std::unique_ptr<UserClient> m_client;
    TrainerSettings m_settings;
    CurrentSituationProperties m_current_situation_properties;
    HandSummaries m_hands_played;
    HandRecords m_hand_infos;
    HandInfo m_current_hand_info;
    SessionStats m_session_stats;
    SessionHistory m_session_history;
};

// Makes the record types usable in queued signals; call once before any queued connection.
void register_trainer_metatypes();

} // namespace tv
