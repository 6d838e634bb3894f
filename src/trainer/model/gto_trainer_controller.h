#pragma once

#include "sources/solver_worker.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/model/session_recorder.h"
#include "viewer/model/postflop_poker_table_controller.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tv {

// The engine of one training window: draws drills, has the window's table controller walk the tree on
// the window's own job queue, deals the hole cards, plays the villain and ends hands by the stop rule.
class GTOTrainerController : public QObject {
    Q_OBJECT
public:
    // seed: the session's random source; folder: where the session file is written.
    GTOTrainerController(std::uint64_t seed, std::string session_folder, QObject* parent = nullptr);
    ~GTOTrainerController() override;

    GTOTrainerModel* model() const { return m_model; }
    UserClient* client() const { return m_model->client(); }
    SolverWorker* worker() const { return m_worker.get(); }
    SessionRecorder& recorder() { return m_recorder; }

    void set_table_controller(PostflopPokerTableController* controller);
    PostflopPokerTableController* table_controller() const { return m_table_controller; }

    void show_loading_indicator();
    void hide_loading_indicator();

    void set_settings(const TrainerSettings& settings);
    const TrainerSettings& get_settings() const;

    void set_current_situation_properties(const CurrentSituationProperties& properties);
    const CurrentSituationProperties& get_current_situation_properties() const;

    Cards get_dead_cards() const;
    void init_situation(
        Situation situation, int eff_stack, const std::string& preflop_action, const Cards& flop);

    DecisionSeats get_ip_oop_players() const;

    // Action key to the combination's EV at the table's effective stack.
    ActionValues get_evs_for_hand(const MatrixTable& evs, const std::string& combination) const;
    // The draws of the hand in progress; no value when nothing can be dealt.
    std::optional<std::string> sample_hole_cards(const CombinationValues& range);
    std::optional<std::string> sample_card();

    // Next Hand (replay false) or Replay: records the hand on the table in train mode, then deals the
    // next one. False, with one log line, when no hand could be started.
    bool start_hand(bool replay, bool train_mode = true);

    // How the queue's Reconnect opens the window's connection again and restores what the server
    // keeps on it; without one it only opens the connection.
    void set_reconnect(std::function<void()> reconnect);
    // The hand in progress is given up: what its jobs still bring is ignored from now on.
    void abandon_hand();
    // The window goes: the hand in progress is given up and `last` is the queue's final job.
    void close(Job last);
    // Records a hand that has ended (once); for a window that closes before the next hand starts.
    void record_finished_hand();
    // Whether a hand is recorded as soon as it ends (a review window records nothing).
    void set_record_at_end(bool on) { m_record_at_end = on; }

    // Whether the last hand ended because nothing could be dealt.
    const std::string& last_deal_problem() const { return m_deal_problem; }

    // Where the hand in progress stands. STALLED: its load or a villain or card step brought no table
    // change; only Next Hand or Replay go on from there.
    enum class HandPhase { NONE, LOADING, STEPPING, HERO_TO_ACT, ENDED, STALLED };
    HandPhase hand_phase() const { return m_phase; }
    // Whether a hero action would be taken now: once per decision, never while a step is answering.
    bool can_take_hero_action() const { return m_phase == HandPhase::HERO_TO_ACT; }
    // The identity of the hand in progress; table changes, villain steps and dealt cards of an earlier
    // hand are ignored once a later hand has started.
    std::uint64_t hand_generation() const { return m_generation; }

public Q_SLOTS:
    // The hero's action; ignored unless the hand waits for the hero (can_take_hero_action).
    void execute_action(const QString& action);
    void sample_villain_action();
    void on_table_information_changed(bool new_tree);
    tv::Drill get_random_drill();
    void update_hand_infos(const tv::PostflopHistory& history);

Q_SIGNALS:
    void situation_changed_signal(QString situation, QString eff_stack, QString preflop_action);
    void end_of_hand_reached_signal();
    void show_loading_indicator_signal();
    void hide_loading_indicator_signal();
    // A hand that had to end because no card could be dealt; the text says why.
    void hand_message_signal(QString message);
    // The reconnect message of this window's queue closed: the window is wanted in front again.
    void bring_to_front_signal();

private:
    struct JobTag {
        std::uint64_t generation = 0;
        std::uint64_t job = 0;
    };
    // hero_action: the hero's action the job takes, if it takes one.
    void queue_table_job(std::function<nlohmann::ordered_json()> work, const std::string& description,
        std::optional<std::string> hero_action);
    void queue_step(const std::string& label, bool hero);
    void relay_table_change(bool new_tree);
    void relay_history(const PostflopHistory& history);
    void on_table_change_of(JobTag tag, bool new_tree);
    void on_history_of(JobTag tag, const PostflopHistory& history);
    void on_job_finished(JobTag tag, const std::optional<std::string>& hero_action, bool unreachable);
    void on_reconnected(bool connected);
    void handle_table_change(bool new_tree);
    SessionRecorder::Result record_hand();
    void on_session_written(const SessionWriteQueue::Report& report);
    void end_hand();
    Cards dead_cards_of(const CurrentSituationProperties& properties) const;
    bool deal_hole_cards(bool hero, const MatrixTable& strategy, CurrentSituationProperties& properties);
    void end_hand_with_message(const std::string& message, const CurrentSituationProperties& properties);
    void read_decision(bool hero, const MatrixTable& strategy, CurrentSituationProperties& properties);

    GTOTrainerModel* m_model;
    std::unique_ptr<SolverWorker> m_worker;
    SessionRecorder m_recorder;
    PostflopPokerTableController* m_table_controller = nullptr;
    PostflopPokerTableModel* m_table_model = nullptr;
    std::string m_deal_problem;
    // Why the last write of the session file failed; none once a write succeeds.
    std::optional<Error> m_write_failure;
    bool m_record_at_end = true;
    std::mutex m_reconnect_mutex;
    std::function<void()> m_reconnect;
    struct UnsentAction {
        std::string label;
        std::uint64_t generation = 0;
    };
    // Sent once when a Reconnect brings the connection back while the hand still waits at that decision.
    std::optional<UnsentAction> m_unsent_action;

    HandPhase m_phase = HandPhase::NONE;
    std::uint64_t m_generation = 0;
    std::uint64_t m_next_job = 0;
    // The job whose table change was taken last, and the hand whose cells current_hand_info holds.
    std::uint64_t m_last_changed_job = 0;
    std::uint64_t m_hand_info_generation = 0;
    // Written by the job thread before each job, read there by the relays.
    std::atomic<std::uint64_t> m_running_generation { 0 };
    std::atomic<std::uint64_t> m_running_job { 0 };
};

} // namespace tv
