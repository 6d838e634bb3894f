/*
 * Plays a training hand from deal to record as a state machine around a job queue. start_hand
 * records the previous hand, picks a drill and queues its load; table jobs run on the queue's
 * thread, and their results return to the interface thread tagged with hand and job.
 * handle_table_change then reads the new node and deals hole cards, waits for the hero, samples
 * the villain's action, draws a card or ends the hand, queueing the next step where one follows.
 * m_generation tells the hand in progress from earlier ones, and m_phase decides whether a hero
 * action is taken.
 */
#include "trainer/model/gto_trainer_controller.h"

#include "foundation/logger.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "server/user_client.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/hand_infos.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>
#include <sstream>
#include <utility>

namespace tv {

namespace {

// Joins without a separator, so "Ah" and "Kd" give "AhKd"; read_decision uses this text as the key
// into the strategy and EV tables, so card order matters.
std::string join_cards(const Cards& cards)
{
    std::string text;
    for (const auto& card : cards)
        text += card;
    return text;
}

// Serves the two failure lines of start_hand; the lists are printed in full so that a drill that
// cannot be drawn can be traced to its settings.
std::string settings_text(const TrainerSettings& settings)
{
    std::ostringstream out;
    out << "{session_name: " << settings.session_name << ", hero_pos: " << text_of(settings.hero_pos)
        << ", situation: [";
    for (std::size_t i = 0; i < settings.situation.size(); ++i)
        out << (i ? ", " : "") << settings.situation[i];
    out << "], board: [";
    for (std::size_t i = 0; i < settings.board.size(); ++i)
        out << (i ? ", " : "") << settings.board[i];
    out << "], mixing_threshold: " << settings.mixing_threshold
        << ", stop_hand_after: " << text_of(settings.stop_hand_after) << "}";
    return out.str();
}

// A null reply and an empty object or array become no value. A JSON string or number does not
// count as empty and is passed on.
JobReply as_job_reply(const nlohmann::ordered_json& reply)
{
    if (reply.is_null() || reply.empty())
        return std::nullopt;
    return reply;
}

} // namespace

GTOTrainerController::GTOTrainerController(std::uint64_t seed, std::string session_folder, QObject* parent)
    : QObject(parent)
    , m_model(new GTOTrainerModel(this))
    , m_recorder(seed, std::move(session_folder), [this](const SessionWriteQueue::Report& report) {
        // Posted rather than called, so m_write_failure changes on this object's thread whichever
        // thread reports; the lambda holds its own copy of the report.
        QMetaObject::invokeMethod(
            this, [this, report] { on_session_written(report); }, Qt::QueuedConnection);
    })
{
    SolverWorker::Owner owner;
    owner.show_loading_indicator = [this] { show_loading_indicator(); };
    owner.hide_loading_indicator = [this] { hide_loading_indicator(); };
    // Runs on the queue's thread, where the window's requests go out one at a time.
    owner.reconnect = [this] {
        // The function is copied under the lock and called after it is released, so a slow
        // reconnect does not block set_reconnect on the interface thread.
        std::function<void()> reconnect;
        {
            std::lock_guard<std::mutex> lock(m_reconnect_mutex);
            reconnect = m_reconnect;
        }
        if (reconnect)
            reconnect();
        else
            client()->init_connection();
        // The state is read here, right after the attempt, and travels with the event;
        // on_reconnected then decides on the interface thread, where the hand's phase lives.
        const bool connected = client()->is_connected();
        QMetaObject::invokeMethod(
            this, [this, connected] { on_reconnected(connected); }, Qt::QueuedConnection);
    };
    owner.message_closed = [this] { Q_EMIT bring_to_front_signal(); };
    // A queue that goes cuts the window's request short, so its job ends before the objects it uses.
    owner.abort = [this] { client()->abort_requests(); };
    m_worker = std::make_unique<SolverWorker>(std::move(owner), true);
}

void GTOTrainerController::set_reconnect(std::function<void()> reconnect)
{
    // The queue's thread reads m_reconnect during a Reconnect, so it is replaced under the same
    // mutex.
    std::lock_guard<std::mutex> lock(m_reconnect_mutex);
    m_reconnect = std::move(reconnect);
}

// Raising the generation is what cancels: a job queued for hand 4 keeps tag 4, and once the
// counter is 5 its table change, history and finish no longer match. The jobs themselves are not
// removed from the queue here. Phase NONE refuses hero actions until a new decision is reached.
void GTOTrainerController::abandon_hand()
{
    ++m_generation;
    m_phase = HandPhase::NONE;
    m_unsent_action.reset();
}

// The hand is abandoned before the queue closes, so results that still arrive during closing are
// already outdated.
void GTOTrainerController::close(Job last)
{
    abandon_hand();
    m_worker->close(std::move(last));
}

void GTOTrainerController::on_reconnected(bool connected)
{
    if (!connected || !m_unsent_action)
        return;
    // Copied and cleared before the checks, so an action that no longer fits is dropped for good
    // and a second Reconnect cannot send it again.
    const UnsentAction unsent = *m_unsent_action;
    m_unsent_action.reset();
    // Only while the hand still waits at the decision the action was taken at; sent once.
    if (unsent.generation != m_generation || m_phase != HandPhase::HERO_TO_ACT)
        return;
    cprint("[GTOTrainer] The connection is back; sending the hero's action again:", unsent.label);
    queue_step(unsent.label, true);
}

// Takes the hand from the table's history and the model's current state, so it must run before
// start_hand replaces either. Without a table, or when the cells on show are from another
// generation, it returns a default result and writes nothing.
SessionRecorder::Result GTOTrainerController::record_hand()
{
    // Only cells of the hand in progress are recorded: after a load that brought nothing, the cells
    // on show belong to a hand recorded (or left) before.
    if (!m_table_model || m_hand_info_generation != m_generation)
        return {};
    PostflopHistory history;
    {
        // The job thread may be changing the table, so the history is copied under the model's
        // lock and converted after the lock is released.
        std::lock_guard<std::recursive_mutex> lock(m_table_model->operation_lock());
        history = m_table_model->historical_game_states();
    }
    TableHistory steps;
    for (const auto& [index, entry] : history)
        steps[index] = table_step_of(entry.label, entry.state);
    return m_recorder.update_hand_history(*m_model, without_tables(steps));
}

// Reached from end_hand and from a closing window. The phase stays ENDED afterwards, so later
// calls pass the check again and rely on the recorder not to add the hand twice.
void GTOTrainerController::record_finished_hand()
{
    if (m_phase != HandPhase::ENDED || !m_record_at_end)
        return;
    const auto result = record_hand();
    // The next hand's start tries again; the hand is recorded once.
    if (result.outcome == SessionRecorder::Outcome::FAILED)
        eprint("[GTOTrainer] The finished hand could not be recorded yet:",
            result.error ? result.error->description : std::string("session not written"));
}

void GTOTrainerController::on_session_written(const SessionWriteQueue::Report& report)
{
    // The latest report wins: one without an error clears the failure, and start_hand refuses new
    // training hands while one is set.
    m_write_failure = report.error;
}

// The phase must be ENDED first, because record_finished_hand returns in any other phase. The
// signal goes last, so listeners find the hand already handed to the recorder.
void GTOTrainerController::end_hand()
{
    m_phase = HandPhase::ENDED;
    record_finished_hand();
    Q_EMIT end_of_hand_reached_signal();
}

// The queue's thread must end before the table controller and this object go.
GTOTrainerController::~GTOTrainerController()
{
    // Members are destroyed in reverse order of declaration, which would take the recorder, the
    // reconnect mutex and the running-job tags away before the worker. Resetting it here ends the
    // queue while they still exist.
    m_worker.reset();
}

// May be called again with another controller or with null. The old connections are cut first, so
// a former table cannot drive this hand; null leaves the trainer without a table.
void GTOTrainerController::set_table_controller(PostflopPokerTableController* controller)
{
    if (m_table_controller)
        disconnect(m_table_controller, nullptr, this, nullptr);
    if (m_table_model)
        disconnect(m_table_model, nullptr, this, nullptr);
    m_table_controller = controller;
    m_table_model = controller ? controller->model() : nullptr;
    if (!controller)
        return;
    // Direct: the relay runs where the change happens and tags it with the job that made it, so that a
    // change of an earlier hand is known as such when it reaches the interface thread.
    connect(
        controller, &PostflopPokerTableController::table_information_changed_signal, this,
        [this](bool new_tree) { relay_table_change(new_tree); }, Qt::DirectConnection);
    connect(
        m_table_model, &PostflopPokerTableModel::historical_game_states_changed, this,
        [this](const PostflopHistory& history) { relay_history(history); }, Qt::DirectConnection);
}

// A change made on the interface thread is handled at once with job 0, meaning no job caused it.
// From another thread it is tagged and posted.
void GTOTrainerController::relay_table_change(bool new_tree)
{
    if (QThread::currentThread() == thread()) {
        on_table_change_of({ m_generation, 0 }, new_tree);
        return;
    }
    // The tag is read now, while the job that made the change is still running; by the time the
    // event is delivered, the next job may have overwritten both values.
    const JobTag tag { m_running_generation.load(), m_running_job.load() };
    QMetaObject::invokeMethod(
        this, [this, tag, new_tree] { on_table_change_of(tag, new_tree); }, Qt::QueuedConnection);
}

void GTOTrainerController::relay_history(const PostflopHistory& history)
{
    if (QThread::currentThread() == thread()) {
        on_history_of({ m_generation, 0 }, history);
        return;
    }
    const JobTag tag { m_running_generation.load(), m_running_job.load() };
    // The lambda copies the history, since the reference need not outlive the signal that
    // delivered it.
    QMetaObject::invokeMethod(
        this, [this, tag, history] { on_history_of(tag, history); }, Qt::QueuedConnection);
}

// Cells of an earlier hand are dropped; otherwise they would be stamped with the current
// generation and recorded as part of the new hand.
void GTOTrainerController::on_history_of(JobTag tag, const PostflopHistory& history)
{
    if (tag.generation != m_generation)
        return;
    update_hand_infos(history);
}

void GTOTrainerController::on_table_change_of(JobTag tag, bool new_tree)
{
    if (tag.generation != m_generation) {
        cprint("[GTOTrainer] Ignored a table change of an earlier hand.");
        return;
    }
    // Noted before the change is handled, so the job's later finish event is recognised as
    // belonging to a job that did its work. Job 0 leaves the note alone.
    if (tag.job)
        m_last_changed_job = tag.job;
    handle_table_change(new_tree);
}

// Queues one table job and ties its outcome to the hand that asked for it. Changes made while the
// job runs arrive through the relays, and its end arrives through on_job_finished, which deals
// with a job that brought no change.
void GTOTrainerController::queue_table_job(std::function<nlohmann::ordered_json()> work,
    const std::string& description, std::optional<std::string> hero_action)
{
    // The generation is fixed when the job is queued, not when it runs, so a job that waits past
    // the start of a new hand still counts as old. Job numbers start at 1, which keeps 0 free for
    // changes without a job.
    const JobTag tag { m_generation, ++m_next_job };
    // Written by on_error and read by on_work_done, both on the job thread.
    auto unreachable = std::make_shared<bool>(false);
    m_worker->add_work(
        [this, tag, work = std::move(work)]() {
            // Both tags are set before the work starts, because the table's signals fire inside
            // work() and the relays read them there.
            m_running_generation = tag.generation;
            m_running_job = tag.job;
            return as_job_reply(work());
        },
        description,
        // On the job thread after the job's own changes were posted, so this arrives after them.
        [this, tag, hero_action, unreachable] {
            // The flag is copied on the job thread, so the interface thread never reads the shared
            // bool.
            const bool lost = *unreachable;
            QMetaObject::invokeMethod(
                this, [this, tag, hero_action, lost] { on_job_finished(tag, hero_action, lost); },
                Qt::QueuedConnection);
        },
        {},
        [unreachable](const nlohmann::ordered_json& reply) { *unreachable = is_not_connected_reply(reply); });
}

// A job of the hand in progress that ended without a table change (busy, refused, failed, dropped):
// the hand stays where it was. The hero may act again; after any other job only a new hand goes on.
// A hero's action that did not reach the server is kept for the Reconnect that brings it back.
void GTOTrainerController::on_job_finished(
    JobTag tag, const std::optional<std::string>& hero_action, bool unreachable)
{
    // Example: job 7 changes the table, and handling that queues job 8 with phase STEPPING. When
    // the finish of job 7 arrives, m_last_changed_job is 7, so it returns here instead of taking
    // job 8's wait for a failure.
    if (tag.generation != m_generation || m_last_changed_job == tag.job)
        return;
    if (m_phase != HandPhase::LOADING && m_phase != HandPhase::STEPPING)
        return;
    const bool hero = hero_action.has_value();
    // A hero's action that brought nothing gives the decision back, so it can be taken again. A
    // load, villain action or card has no one to repeat it, so the hand stalls.
    m_phase = hero ? HandPhase::HERO_TO_ACT : HandPhase::STALLED;
    if (hero && unreachable)
        m_unsent_action = UnsentAction { *hero_action, tag.generation };
    // Only a new hand goes on from here; the user would otherwise look at a table that never moves.
    if (!hero)
        Q_EMIT hand_message_signal(
            QStringLiteral("The hand cannot go on from here. Press Next Hand or Replay."));
}

void GTOTrainerController::show_loading_indicator()
{
    Q_EMIT show_loading_indicator_signal();
}
void GTOTrainerController::hide_loading_indicator()
{
    Q_EMIT hide_loading_indicator_signal();
}

// The stop rule and the mixing threshold are read from the model at each step, so a change to them
// affects the hand in progress; the situations and boards matter at the next drill.
void GTOTrainerController::set_settings(const TrainerSettings& settings)
{
    m_model->set_settings(settings);
}
const TrainerSettings& GTOTrainerController::get_settings() const
{
    return m_model->settings();
}

void GTOTrainerController::set_current_situation_properties(const CurrentSituationProperties& properties)
{
    m_model->set_current_situation_properties(properties);
}

const CurrentSituationProperties& GTOTrainerController::get_current_situation_properties() const
{
    return m_model->current_situation_properties();
}

// Uses the stored properties; code holding a changed copy must call dead_cards_of with that copy,
// or cards just dealt would be missed.
Cards GTOTrainerController::get_dead_cards() const
{
    return dead_cards_of(get_current_situation_properties());
}

// Collects the flop, the table's board and both hole hands, each card once. The table's board
// usually repeats the flop: with a three-card flop and a turn on the table, the result holds four
// board cards, not seven.
Cards GTOTrainerController::dead_cards_of(const CurrentSituationProperties& properties) const
{
    Cards dead;
    auto add = [&dead](const Cards& cards) {
        for (const auto& card : cards)
            if (std::find(dead.begin(), dead.end(), card) == dead.end())
                dead.push_back(card);
    };
    if (properties.board)
        add(*properties.board);
    if (m_table_model) {
        // The lock guards the board against a job changing the table meanwhile. It is recursive,
        // so a caller already holding it on this thread does not deadlock.
        std::lock_guard<std::recursive_mutex> lock(m_table_model->operation_lock());
        add(m_table_model->game_state().board());
    }
    if (properties.hero_hand)
        add(*properties.hero_hand);
    if (properties.villain_hand)
        add(*properties.villain_hand);
    return dead;
}

DecisionSeats GTOTrainerController::get_ip_oop_players() const
{
    return m_table_controller ? m_table_controller->get_ip_oop_players() : DecisionSeats {};
}

// Returns as soon as the load is queued; the first node arrives later through handle_table_change.
// situation_changed_signal therefore goes out before the table has loaded, and also when there is
// no table.
void GTOTrainerController::init_situation(
    Situation situation, int eff_stack, const std::string& preflop_action, const Cards& flop)
{
    Q_EMIT show_loading_indicator_signal();
    PostflopPokerTableController* table = m_table_controller;
    if (table) {
        // Set before the job is queued, since on_job_finished reacts to a load without a result
        // only in LOADING or STEPPING.
        m_phase = HandPhase::LOADING;
        queue_table_job(
            [table, situation, eff_stack, preflop_action, flop]() {
                return table->load_initial_situation(situation, eff_stack, preflop_action, flop);
            },
            "load_initial_situation " + preflop_action, std::nullopt);
    }
    Q_EMIT situation_changed_signal(QString::fromStdString(get_situaton_string(SituationValue(situation))),
        QString::number(eff_stack), QString::fromStdString(preflop_action));
}

// True means the load was queued, not that it succeeded. The order matters: record the old hand,
// reset the recorder, choose the new spot, and abandon the old hand once the new one is known to
// be valid.
bool GTOTrainerController::start_hand(bool replay, bool train_mode)
{
    const TrainerSettings settings = get_settings();
    try {
        if (train_mode) {
            const auto result = record_hand();
            if (result.outcome == SessionRecorder::Outcome::FAILED)
                throw std::runtime_error(
                    result.error ? result.error->description : std::string("session not written"));
            // Hands the file could not take stay queued: no new hand starts until they are in it.
            if (m_write_failure) {
                // Asks for the queued writes again but still refuses this start, because the
                // outcome arrives later as a report. Once a successful one has cleared
                // m_write_failure, the next attempt gets through.
                m_recorder.writes().retry();
                throw std::runtime_error(m_write_failure->description);
            }
        }
        // A copy, since the stored properties are replaced below.
        const CurrentSituationProperties previous = get_current_situation_properties();
        m_recorder.start_hand();
        m_deal_problem.clear();
        // Starts empty, so hole cards, frequencies and EVs of the last hand do not carry over. A
        // replay keeps the situation, flop and hero position, while the hole cards are drawn anew.
        CurrentSituationProperties properties;
        if (replay) {
            properties.situation = previous.situation;
            properties.board = previous.board;
            properties.hero_pos = previous.hero_pos;
        } else {
            const Drill drill = get_random_drill();
            properties.situation = drill.situation;
            properties.board = drill.board;
            properties.hero_pos = drill.hero_pos;
        }
        // Checked before the optionals are dereferenced; a replay with no earlier hand ends up
        // here.
        if (!properties.situation || !properties.board || !properties.hero_pos)
            throw std::runtime_error("the drill lacks a situation, a flop or a hero position");
        properties.villain_pos = other_position(*properties.hero_pos);
        const auto parts = split_situation_string(*properties.situation);
        if (!parts || !std::holds_alternative<Situation>(parts->situation))
            throw std::runtime_error("unknown situation " + *properties.situation);
        // From here on every change, villain step and dealt card of an earlier hand is ignored.
        abandon_hand();
        set_current_situation_properties(properties);
        init_situation(
            std::get<Situation>(parts->situation), parts->eff_stack, parts->action, *properties.board);
        return true;
    } catch (const std::exception& error) {
        if (replay)
            eprint("[GTOTrainer] Wasn't able to replay hand because of:", error.what(),
                "with settings:", settings_text(settings));
        else
            eprint("[GTOTrainer] Wasn't able to create drill with following settings:",
                settings_text(settings), "and error:", error.what());
        // Problems found up to the situation check come before abandon_hand, so the table's hand
        // keeps its generation, phase and properties.
        return false;
    }
}

void GTOTrainerController::execute_action(const QString& action)
{
    // Guards against double clicks: the first action sets STEPPING at once, so a second one before
    // the answer is ignored.
    if (!can_take_hero_action()) {
        cprint(
            "[GTOTrainer] Hero action ignored: the hand does not wait for the hero.", action.toStdString());
        return;
    }
    queue_step(action.toStdString(), true);
}

// Carries hero actions, villain actions and dealt cards alike, all as a label for
// fetch_table_information. The hero flag decides what happens if nothing comes back: the hero may
// act again, while any other step stalls the hand.
void GTOTrainerController::queue_step(const std::string& label, bool hero)
{
    Q_EMIT show_loading_indicator_signal();
    PostflopPokerTableController* table = m_table_controller;
    if (!table)
        return;
    m_phase = HandPhase::STEPPING;
    // A new action of the hero's takes the place of one an outage kept back.
    if (hero)
        m_unsent_action.reset();
    queue_table_job([table, label]() { return table->fetch_table_information(label); },
        "fetch_table_information " + label, hero ? std::optional<std::string>(label) : std::nullopt);
}

// Works from the stored villain_freq, so the properties must be stored before the call. With no
// frequencies or no sampled action nothing is queued and the phase stays as it was.
void GTOTrainerController::sample_villain_action()
{
    const auto& properties = get_current_situation_properties();
    if (!properties.villain_freq)
        return;
    // A threshold of 0 is passed as no value, which turns the threshold off rather than applying
    // one of zero.
    const int threshold = get_settings().mixing_threshold;
    const auto action = tv::sample_villain_action(*properties.villain_freq,
        threshold ? std::optional<int>(threshold) : std::nullopt, m_recorder.random());
    if (action)
        queue_step(*action, false);
}

// Deals a side at most once per hand: cards already in properties are kept, so later nodes may
// call it freely. It writes to the caller's copy, which the caller must store. False means the
// hand has already been ended, so the caller must return without storing or queueing anything
// more.
bool GTOTrainerController::deal_hole_cards(
    bool hero, const MatrixTable& strategy, CurrentSituationProperties& properties)
{
    auto& hand = hero ? properties.hero_hand : properties.villain_hand;
    if (hand)
        return true;
    // Taken from the working copy, so the other side's cards are excluded even when they were
    // dealt moments ago.
    const Cards dead = dead_cards_of(properties);
    const auto cards = strategy.range ? tv::sample_hole_cards(*strategy.range, dead, m_recorder.random())
                                      : std::optional<Cards>();
    if (!cards) {
        end_hand_with_message(std::string("No hand of the ") + (hero ? "hero's" : "villain's")
                + " range can be dealt without a card already in use; the hand ends.",
            properties);
        return false;
    }
    hand = *cards;
    return true;
}

void GTOTrainerController::end_hand_with_message(
    const std::string& message, const CurrentSituationProperties& properties)
{
    m_deal_problem = message;
    eprint("[GTOTrainer]", message);
    // Stored before end_hand, which records from the model; cards dealt in the caller's copy would
    // otherwise be lost.
    set_current_situation_properties(properties);
    Q_EMIT hide_loading_indicator_signal();
    Q_EMIT hand_message_signal(QString::fromStdString(message));
    end_hand();
}

// The side's hand must already be dealt, as it is dereferenced unchecked; both callers run
// deal_hole_cards first.
void GTOTrainerController::read_decision(
    bool hero, const MatrixTable& strategy, CurrentSituationProperties& properties)
{
    const auto& hand = hero ? properties.hero_hand : properties.villain_hand;
    const std::string combination = join_cards(*hand);
    if (const auto* table = strategy.hand_dict_as<CombinationActions>()) {
        if (const auto* frequencies = table->get(combination))
            (hero ? properties.hero_freq : properties.villain_freq)
                = get_ordered_action_frequency_dict(*frequencies);
    }
    const MatrixTable evs = m_table_controller->get_evs_for_actions();
    if (evs.hand_dict_as<KeyedCombinationValues>() && evs.hand_type_dict_as<KeyedHandTypeValues>()) {
        Decimal eff_stack;
        {
            // Held just for the stack size; the EV lookup runs after the lock is released.
            std::lock_guard<std::recursive_mutex> lock(m_table_model->operation_lock());
            eff_stack = m_table_model->game_state().eff_stack_size();
        }
        (hero ? properties.hero_evs : properties.villain_evs)
            = tv::get_evs_for_hand(evs, combination, eff_stack);
        if (hero)
            Q_EMIT hide_loading_indicator_signal();
    }
}

// Entry for direct callers: it skips the generation check of the relayed path, so the change is
// taken as part of the current hand.
void GTOTrainerController::on_table_information_changed(bool new_tree)
{
    handle_table_change(new_tree);
}

// Decides what follows at the node just reached. It edits a copy of the properties, and each path
// stores that copy before it ends the hand or queues a step, because recording, dead cards and
// villain sampling read the stored one.
void GTOTrainerController::handle_table_change(bool new_tree)
{
    if (!m_table_controller || !m_table_model)
        return;
    // Unless a step is queued or the hand ends below, the hand waits at this node.
    m_phase = HandPhase::STALLED;
    CurrentSituationProperties properties = get_current_situation_properties();
    // Kept in scope because strategy is a reference into it.
    const SharedMatrixTable shared = m_table_controller->shared_current_strategy();
    const MatrixTable& strategy = *shared;
    const std::optional<NodeType> node_type = m_table_controller->get_current_node_type();
    const std::optional<Position> hero_pos = properties.hero_pos;
    const std::optional<Position> deciding = node_type ? deciding_position(*node_type) : std::nullopt;
    // The test that deciding has a value is needed: two empty optionals compare equal, so a node
    // without a decision would otherwise count as the hero's when no hero position is set.
    const bool hero_node = deciding && deciding == hero_pos;
    const bool villain_node = deciding && deciding == properties.villain_pos;
    const bool has_strategy = !strategy.empty();

    // On a new tree the side to act gets its cards from the range at this node; when the hero does
    // not decide here, the villain is dealt.
    if (new_tree && strategy.range && !strategy.range->empty()) {
        if (!deal_hole_cards(hero_node, strategy, properties))
            return;
    }

    const StopMode stop = get_settings().stop_hand_after;
    std::size_t steps = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_table_model->operation_lock());
        steps = m_table_model->historical_game_states().size();
    }
    // OOP acts first, so an OOP hero's first action is done at two history entries and an IP
    // hero's at three.
    if (stop == StopMode::FIRST_ACTION
        && ((steps == 2 && hero_pos == Position::OOP) || (steps == 3 && hero_pos == Position::IP))) {
        // An OOP hero stops before the villain has had a decision, so the villain may hold no
        // cards yet; they are drawn now so the finished hand has both sides.
        if (!properties.villain_hand && !deal_hole_cards(false, strategy, properties))
            return;
        set_current_situation_properties(properties);
        end_hand();
        return;
    }

    // The villain's move waits until the properties are stored at the end, since
    // sample_villain_action reads the frequencies from the model.
    bool villain_to_act = false;
    if (hero_node && has_strategy) {
        if (!deal_hole_cards(true, strategy, properties))
            return;
        read_decision(true, strategy, properties);
        m_phase = HandPhase::HERO_TO_ACT;
    } else if (villain_node && has_strategy) {
        if (!deal_hole_cards(false, strategy, properties))
            return;
        read_decision(false, strategy, properties);
        villain_to_act = true;
    } else if (node_type == NodeType::SPLIT_NODE) {
        if (stop == StopMode::STREET_END) {
            set_current_situation_properties(properties);
            end_hand();
            return;
        }
        // Stored before the draw, because sample_card excludes the dead cards of the stored
        // properties.
        set_current_situation_properties(properties);
        const auto card = sample_card();
        if (!card) {
            end_hand_with_message("No card is left to deal; the hand ends.", properties);
            return;
        }
        // The card itself is the step's label; its table change leads back into this method on the
        // new street.
        queue_step(*card, false);
        return;
    } else if (node_type == NodeType::END_NODE) {
        // The state goes out first: the record takes the hand from it.
        set_current_situation_properties(properties);
        Q_EMIT hide_loading_indicator_signal();
        end_hand();
        return;
    }
    set_current_situation_properties(properties);
    // Queueing the action replaces STALLED with STEPPING. If nothing can be sampled, or the node
    // matched none of the cases above, STALLED remains.
    if (villain_to_act)
        sample_villain_action();
}

// Drills, hole cards, cards and villain actions draw from the same random source, so adding or
// reordering a draw changes the ones after it for a given seed.
Drill GTOTrainerController::get_random_drill()
{
    return tv::get_random_drill(get_settings(), m_recorder.random());
}

// Returns the two cards as joined text and stores nothing; the hand in progress is dealt by
// deal_hole_cards.
std::optional<std::string> GTOTrainerController::sample_hole_cards(const CombinationValues& range)
{
    const auto cards = tv::sample_hole_cards(range, get_dead_cards(), m_recorder.random());
    return cards ? std::optional<std::string>(join_cards(*cards)) : std::nullopt;
}

std::optional<std::string> GTOTrainerController::sample_card()
{
    return tv::sample_card(get_dead_cards(), m_recorder.random());
}

ActionValues GTOTrainerController::get_evs_for_hand(
    const MatrixTable& evs, const std::string& combination) const
{
    // Without a table there is no effective stack to compute with, so the result is empty.
    if (!m_table_model)
        return {};
    std::lock_guard<std::recursive_mutex> lock(m_table_model->operation_lock());
    return tv::get_evs_for_hand(evs, combination, m_table_model->game_state().eff_stack_size());
}

void GTOTrainerController::update_hand_infos(const PostflopHistory& history)
{
    TableHistory steps;
    for (const auto& [index, entry] : history)
        steps[index] = table_step_of(entry.label, entry.state);
    // This stamp is what lets record_hand accept the cells; until the new hand's first history
    // arrives it holds an older generation, and nothing is recorded.
    m_hand_info_generation = m_generation;
    m_model->set_current_hand_info(build_hand_infos(steps, get_current_situation_properties()));
}

} // namespace tv
