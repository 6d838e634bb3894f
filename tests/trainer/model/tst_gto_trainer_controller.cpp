#include "solver/server_solver_setup.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "support/devserver_fixture.h"
#include "support/event_wait.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/session_files.h"
#include "viewer/model/postflop_poker_table_controller.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <random>
#include <set>
#include <thread>

using namespace tv;
using namespace tv::test;

namespace {

// Length of a replayed session. The sample also has to be long enough for both hero positions to
// turn up, which the replay test requires.
constexpr int HANDS = 20;
// Upper bound in milliseconds for a wait. Waits return as soon as their condition holds, so the
// size costs time only when something fails.
constexpr int WAIT_MS = 60000;

// Leaves the hero's position open and offers two situations and three flops, so that the seed has
// something to decide. A test that needs one fixed spot overwrites the lists afterwards.
TrainerSettings session_settings(StopMode stop)
{
    TrainerSettings settings;
    settings.session_name = "Session-Loop";
    settings.pre_post = PRE_POST_POSTFLOP;
    settings.hero_pos = HeroPosition::ANY;
    settings.situation = { "HU_20_Open-2x", "BTNvsBB_20_Open-2x" };
    settings.board = { "AhKd5c", "Qh9d2s", "7c7d3h" };
    settings.mixing_threshold = 10;
    settings.stop_hand_after = stop;
    return settings;
}

// What one hand dealt, to compare two runs of the same seed.
struct PlayedHand {
    CurrentSituationProperties properties;
    std::vector<std::string> labels;
    bool operator==(const PlayedHand& other) const
    {
        return properties == other.properties && labels == other.labels;
    }
};

// A window's parts against one solver: the table, its controller and the hand loop.
struct Window {
    // Declared before the two controllers because members are destroyed in reverse order: the
    // trainer goes first, then the table controller, and last the model it points to.
    PostflopPokerTableModel table_model;
    std::unique_ptr<PostflopPokerTableController> table;
    std::unique_ptr<GTOTrainerController> trainer;
    // Set by the end-of-hand signal and not reset by it, so whoever starts a hand has to clear it.
    bool ended = false;
    // While false, act_if_hero does nothing and the test itself makes the hero's moves.
    bool scripted = true;

    // The solver is not owned and must outlive the window. The connections capture this and the
    // table controller holds the address of table_model, so a window has to stay where it was
    // built.
    Window(SolverController* solver, std::uint64_t seed, const std::string& folder,
        const TrainerSettings& settings)
    {
        table = std::make_unique<PostflopPokerTableController>(&table_model, solver);
        trainer = std::make_unique<GTOTrainerController>(seed, folder);
        trainer->set_table_controller(table.get());
        trainer->set_settings(settings);
        // The setter takes the whole struct, so the current stats are read, changed in one field
        // and put back. The begin is a constant, which keeps the clock out of a comparison between
        // two runs.
        SessionStats stats = trainer->model()->session_stats();
        stats.session_begin = format_session_begin(2026, 12, 15, 5, 0, 0);
        trainer->model()->set_session_stats(stats);
        QObject::connect(
            trainer.get(), &GTOTrainerController::end_of_hand_reached_signal, [this] { ended = true; });
        // The scripted user: at the hero's node, the action the solver plays most.
        QObject::connect(
            table.get(), &PostflopPokerTableController::table_information_changed_signal, trainer.get(),
            [this](bool) { act_if_hero(); }, Qt::QueuedConnection);
    }

    // Called through a queued connection, so it runs after the table controller's signal has
    // returned and execute_action does not re-enter the code that is still reporting the change.
    // It also runs for the villain's nodes and has to sort those out itself.
    void act_if_hero()
    {
        const auto& properties = trainer->get_current_situation_properties();
        const std::string type = node_type_member_name(table->get_current_node_type());
        // Without a position the text is empty and matches neither node type, so nothing is
        // played. With the hero "IP", an OOP_DEC node is the villain's turn and is skipped too.
        const std::string hero = properties.hero_pos ? text_of(*properties.hero_pos) : "";
        const bool hero_node = (type == "OOP_DEC" && hero == "OOP") || (type == "IP_DEC" && hero == "IP");
        if (ended || !scripted || !hero_node || !properties.hero_freq || properties.hero_freq->empty())
            return;
        std::string best;
        // Starting below zero lets an action with frequency 0 be chosen, so a non-empty table
        // yields a key. The strict comparison keeps the first of equals: CHECK 0.5 before BET 0.5
        // gives CHECK.
        double most = -1;
        for (const auto& [key, frequency] : *properties.hero_freq)
            if (frequency > most) {
                most = frequency;
                best = key;
            }
        trainer->execute_action(QString::fromStdString(best));
    }

    // The same choice as in act_if_hero without its checks of turn and node, for tests that press
    // the button themselves. The result is empty when the hero has no frequencies, so callers
    // first make sure that the hero is to act.
    std::string best_action() const
    {
        std::string best;
        double most = -1;
        for (const auto& [key, frequency] :
            trainer->get_current_situation_properties().hero_freq.value_or(ActionValues {}))
            if (frequency > most) {
                most = frequency;
                best = key;
            }
        return best;
    }

    // Runs the event loop until the hand waits for the hero or ends; false on time-out.
    bool wait_for_hero_or_end(bool act)
    {
        // The flag and the trainer's state are read again after the wait, so the result tells how
        // things stand then. The hand may end without another hero decision, which is why callers
        // still have to tell the two outcomes apart.
        run_events_until([&] { return ended || trainer->can_take_hero_action(); }, WAIT_MS);
        return ended || trainer->can_take_hero_action() || !act;
    }

    // Plays one hand to its end; false when it did not end.
    bool play(std::vector<PlayedHand>& played)
    {
        // Cleared before the start, so an end reported at any point from start_hand on is kept.
        ended = false;
        if (!trainer->start_hand(false))
            return false;
        if (!run_events_until([&] { return ended; }, WAIT_MS))
            return false;
        // Copied before another hand starts, because the properties and the table's history belong
        // to the hand now on the table.
        PlayedHand hand;
        hand.properties = trainer->get_current_situation_properties();
        for (const auto& [index, entry] : table_model.historical_game_states())
            hand.labels.push_back(entry.label);
        played.push_back(hand);
        return true;
    }
};

// Keeps the solver busy with a call of its own that the stand-in answers only after a while, so that
// every call of the hand loop meanwhile gets the busy answer.
class BusySolver {
public:
    // Returns once the solver reports a running call, so a request made right afterwards meets a
    // busy solver. QVERIFY leaves only this constructor, not the test; if setting the rule fails,
    // the thread is never started.
    BusySolver(ServerSolverSetup& setup)
        : m_setup(setup)
    {
        const auto rule = nlohmann::json { { "request_type", "solver_time" }, { "delay_ms", 3000 } };
        QVERIFY(m_setup.server->set_faults(QByteArray::fromStdString(
            nlohmann::json { { "faults", nlohmann::json::array({ rule }) } }.dump())));
        // The call gets a thread of its own because its answer is held back for 3000 ms and the
        // test has to go on meanwhile.
        m_thread = std::thread([this] { m_setup.solver->solver_time(); });
        QElapsedTimer clock;
        clock.start();
        // Sleeps instead of running the event loop, so that the hand loop cannot move on in this
        // thread before the solver is busy.
        while (!m_setup.solver->is_running() && clock.elapsed() < WAIT_MS)
            QThread::msleep(5);
        QVERIFY(m_setup.solver->is_running());
    }
    ~BusySolver()
    {
        // A joinable std::thread must not be destroyed, and an empty one must not be joined.
        // Joining also waits for the delayed answer, so the solver is done with this call before
        // the rule is removed and before the next step uses it.
        if (m_thread.joinable())
            m_thread.join();
        m_setup.server->clear_faults();
    }

private:
    // Only referenced, also from the thread, so the setup has to outlive this object.
    ServerSolverSetup& m_setup;
    std::thread m_thread;
};

// Runs the event loop until `done` or the time-out; the outcome of `done`.
template <typename Done> bool wait_until(Done done)
{
    return run_events_until(done, WAIT_MS);
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls a test once for each row of
// the _data slot with the same name. The solver setup is started once for all of them.
class TestGTOTrainerController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void session_is_written_and_replays();
    void presses_at_any_moment_data();
    void presses_at_any_moment();
    void dealing_without_combination_ends_hand_data();
    void dealing_without_combination_ends_hand();
    void any_hero_choice_reaches_the_end_data();
    void any_hero_choice_reaches_the_end();

private:
    std::vector<PlayedHand> play_session(
        std::uint64_t seed, const std::string& folder, SessionHistory& history);

    // Declared ahead of m_setup, which is started with it, so that it is destroyed later.
    SolverModel m_solver_model;
    ServerSolverSetup m_setup;
};

void TestGTOTrainerController::initTestCase()
{
    // Qt has to know the types before a queued signal or a QSignalSpy can carry them, so this
    // comes before the first window.
    register_trainer_metatypes();
    std::string error;
    // When this fails, Qt Test skips the test functions, so they may take a started solver for
    // granted.
    QVERIFY2(m_setup.start(m_solver_model, error), error.c_str());
}

void TestGTOTrainerController::cleanupTestCase()
{
    m_setup.stop();
}

// Plays HANDS hands in a fresh window and hands the recorded session out through history. If a
// hand does not end, the result is empty and history stays untouched, which the caller notices by
// the count.
std::vector<PlayedHand> TestGTOTrainerController::play_session(
    std::uint64_t seed, const std::string& folder, SessionHistory& history)
{
    Window window(m_setup.solver.get(), seed, folder, session_settings(StopMode::HAND_END));
    std::vector<PlayedHand> played;
    for (int hand = 0; hand < HANDS; ++hand)
        if (!window.play(played))
            return {};
    // The next hand's start records the last one.
    window.trainer->start_hand(false);
    history = window.trainer->model()->session_history();
    // The extra hand started above may still have a call under way when the window is destroyed on
    // return. The worker gets up to two seconds to finish; the outcome is deliberately not part of
    // the result.
    run_events_until([&] { return !window.trainer->worker()->is_running(); }, 2000);
    return played;
}

// Plays the same seed twice, into separate folders so that neither session meets the other's file,
// and compares the hands one by one. Then it checks the cards of the first run and compares its
// file with the history held in memory.
void TestGTOTrainerController::session_is_written_and_replays()
{
    QTemporaryDir first_folder;
    QTemporaryDir second_folder;
    SessionHistory first_history;
    SessionHistory second_history;
    const auto first = play_session(4711, first_folder.path().toStdString(), first_history);
    QCOMPARE(int(first.size()), HANDS);
    const auto second = play_session(4711, second_folder.path().toStdString(), second_history);
    QCOMPARE(int(second.size()), HANDS);
    for (int hand = 0; hand < HANDS; ++hand)
        QVERIFY2(first[hand] == second[hand], qPrintable(QString("hand %1 differs").arg(hand)));

    // Both positions came up, and every hand that was dealt kept hole cards off the board and apart.
    std::set<std::string> positions;
    for (const auto& hand : first) {
        positions.insert(text_of(*hand.properties.hero_pos));
        // The set starts with the board, and inserting a card it already holds reports false. With
        // Ah on the board, a hero hand of AhQs would fail at its first card, and so would a card
        // shared by hero and villain.
        std::set<std::string> cards(hand.properties.board->begin(), hand.properties.board->end());
        // Either hand may be absent, as a hand can end before both sides are dealt.
        for (const auto* dealt : { &hand.properties.hero_hand, &hand.properties.villain_hand })
            if (*dealt)
                for (const auto& card : **dealt)
                    QVERIFY2(cards.insert(card).second, card.c_str());
    }
    // With the position left open, the seed decides whether both come up. Another seed or a
    // smaller HANDS could fail here without any change in the trainer.
    QCOMPARE(int(positions.size()), 2);

    QVERIFY(!first_history.empty());
    const QStringList files = QDir(first_folder.path()).entryList({ "*.txt" }, QDir::Files);
    // All hands of a session go into a single file.
    QCOMPARE(files.size(), 1);
    const std::string path = (first_folder.path() + "/" + files.front()).toStdString();
    std::string failure;
    const auto read_back = read_session_file(path, &failure);
    QVERIFY2(read_back, failure.c_str());
    // Compared as text, so that a failure prints both sides.
    QCOMPARE(QString::fromStdString(to_json(*read_back).dump()),
        QString::fromStdString(to_json(first_history).dump()));
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Parses the raw file a second time without the session types in between. A value lost both in
    // reading and in writing would pass the comparison above, but not this one.
    const auto on_disk = parse_json_strictly(file.readAll().toStdString(), &failure);
    QVERIFY2(on_disk, failure.c_str());
    QCOMPARE(QString::fromStdString(on_disk->dump()), QString::fromStdString(to_json(first_history).dump()));
    // Holds only as long as nothing that varies between runs, such as the time of day, gets into a
    // record.
    QCOMPARE(to_json(first_history).dump(), to_json(second_history).dump());
}

void TestGTOTrainerController::presses_at_any_moment_data()
{
    // A comma-separated list of presses, carried out from left to right on one hand. For example,
    // "act,next" takes a hero action and starts the next hand while the answer is still due.
    QTest::addColumn<QString>("moment");
    QTest::newRow("next hand before the tree arrives") << "next";
    QTest::newRow("replay before the tree arrives") << "replay";
    QTest::newRow("next hand twice before the tree arrives") << "next,next";
    QTest::newRow("next hand during a step's answer") << "act,next";
    QTest::newRow("betting button twice before the answer") << "act,act";
    QTest::newRow("replay during a step's answer, then next hand") << "act,replay,next";
    QTest::newRow("next hand after the hand ended") << "end,next";
    QTest::newRow("next hand after a failed load") << "failed_load,next";
    QTest::newRow("replay after a failed load") << "failed_load,replay";
    QTest::newRow("replay after a busy answer to the load") << "busy_load,replay";
    QTest::newRow("next hand after a busy answer to the hero's step") << "busy_act,next";
}

// Plays one full hand, disturbs a second one with the row's presses and then demands a complete
// third one. Whatever the presses left behind must neither reach that hand's table nor make a hand
// appear twice in the file.
void TestGTOTrainerController::presses_at_any_moment()
{
    QFETCH(QString, moment);
    QTemporaryDir folder;
    Window window(
        m_setup.solver.get(), 99, folder.path().toStdString(), session_settings(StopMode::HAND_END));
    std::vector<PlayedHand> played;
    // One hand with a hero decision on record first, so every row also has something to record.
    QVERIFY(window.play(played));

    // Switched off before the start, or the scripted hero would act on the hand that the presses
    // are meant for.
    window.scripted = false;
    window.ended = false;
    // No events run between this start and the first press, so a row beginning with "next" or
    // "replay" gets in before this thread can handle an answer.
    QVERIFY(window.trainer->start_hand(false));
    for (const QString& press : moment.split(',')) {
        if (press == "next" || press == "replay") {
            QVERIFY(window.trainer->start_hand(press == "replay"));
            // Cleared after the start, so an end reported by the hand just left does not count for
            // the new one.
            window.ended = false;
        } else if (press == "act") {
            QVERIFY(window.wait_for_hero_or_end(true));
            // The hand may have ended without a decision; then there is nothing to press.
            if (window.trainer->can_take_hero_action()) {
                window.trainer->execute_action(QString::fromStdString(window.best_action()));
                // Checked without running events: execute_action itself has to withdraw the
                // permission, not the solver's later answer. This is what keeps a second press
                // from acting on the same decision.
                QVERIFY(!window.trainer->can_take_hero_action());
            }
        } else if (press == "failed_load") {
            // The stand-in refuses every tree until the load has come back failed.
            const auto rule
                = nlohmann::json { { "request_type", "load_tree" }, { "status", 500 }, { "count", 100 } };
            QVERIFY(m_setup.server->set_faults(QByteArray::fromStdString(
                nlohmann::json { { "faults", nlohmann::json::array({ rule }) } }.dump())));
            // Set up before the start, so a message sent during start_hand is counted as well.
            QSignalSpy message(window.trainer.get(), &GTOTrainerController::hand_message_signal);
            QVERIFY(window.trainer->start_hand(false));
            // The outcome is kept instead of verified at once. A failing QVERIFY returns from the
            // test, and the refusal rule would stay on the shared server for the following rows.
            const bool stalled = wait_until(
                [&] { return window.trainer->hand_phase() == GTOTrainerController::HandPhase::STALLED; });
            QVERIFY(m_setup.server->clear_faults());
            QVERIFY(stalled);
            // The user is told that only a new hand goes on.
            QCOMPARE(message.count(), 1);
        } else if (press == "busy_load") {
            // Nothing of the hand on the table is under way, so the busy answer is the one of the load below.
            QVERIFY(window.wait_for_hero_or_end(true));
            // BusySolver takes any running call for its own, so the solver has to be idle before
            // it is built.
            QVERIFY(wait_until([&] { return !m_setup.solver->is_running(); }));
            {
                // The block ends the busy time: the destructor joins the thread and clears the
                // rule, also when a QVERIFY inside returns early.
                BusySolver busy(m_setup);
                QVERIFY(window.trainer->start_hand(false));
                QVERIFY(wait_until([&] {
                    return window.trainer->hand_phase() == GTOTrainerController::HandPhase::STALLED;
                }));
            }
        } else if (press == "busy_act") {
            QVERIFY(window.wait_for_hero_or_end(true));
            // Unlike "act", this press cannot do without a decision; a hand that ended before one
            // fails here.
            QVERIFY(window.trainer->can_take_hero_action());
            QVERIFY(wait_until([&] { return !m_setup.solver->is_running(); }));
            // Counted before the press, to show afterwards that the refused action added nothing
            // to the table's history.
            const std::size_t steps = window.table_model.historical_game_states().size();
            {
                BusySolver busy(m_setup);
                window.trainer->execute_action(QString::fromStdString(window.best_action()));
                QVERIFY(!window.trainer->can_take_hero_action());
                // The busy answer brings no step; the hand waits for the hero again.
                QVERIFY(wait_until([&] { return window.trainer->can_take_hero_action(); }));
                QCOMPARE(window.table_model.historical_game_states().size(), steps);
            }
        } else if (press == "end") {
            window.scripted = true;
            // The signal for the node on the table may have passed while the script was off, so
            // the first move is made by hand. If it is not the hero's turn this does nothing, and
            // the next table change carries on.
            window.act_if_hero();
            QVERIFY(wait_until([&] { return window.ended; }));
            window.scripted = false;
        }
    }

    // The next hand starts, is dealt from its own tree and is played to its end.
    window.scripted = true;
    // One start must raise the generation by exactly one. A larger step would mean that something
    // left over from the presses had started a hand as well.
    const std::uint64_t generation_before = window.trainer->hand_generation();
    QVERIFY(window.play(played));
    QCOMPARE(window.trainer->hand_generation(), generation_before + 1);
    const auto& history = window.table_model.historical_game_states();
    QCOMPARE(history.begin()->second.label, std::string("Start"));
    QCOMPARE(history.begin()->second.state.current_node(), std::string("r:0"));
    // Each node's path has to begin with the path of the step before. After r:0:c, the node
    // r:0:c:b25 passes, while r:0:b25 from another line does not.
    std::string node = "r:0";
    for (const auto& [index, entry] : history) {
        // Every step continues the one before it: no step of another hand got in between.
        QVERIFY2(entry.state.current_node().rfind(node, 0) == 0, entry.state.current_node().c_str());
        node = entry.state.current_node();
    }
    const auto& properties = window.trainer->get_current_situation_properties();
    // Ends the test before the optional is dereferenced below.
    QVERIFY(properties.hero_hand);
    // The tree on the table is the one of this hand's drill.
    const Cards tree_board = history.begin()->second.state.board();
    // The table's board may hold more than the flop, so only its first three cards are compared.
    // The minimum keeps the range valid should the board be shorter.
    QCOMPARE(Cards(tree_board.begin(), tree_board.begin() + std::min<std::size_t>(3, tree_board.size())),
        *properties.board);
    std::set<std::string> cards(properties.board->begin(), properties.board->end());
    for (const auto& card : *properties.hero_hand)
        QVERIFY(cards.insert(card).second);

    // Recorded once each: the file's hands are the model's, with distinct draw numbers.
    QVERIFY(window.trainer->start_hand(false));
    const auto session = window.trainer->model()->session_history();
    // Records reach the disk through a write queue, so the file can lag behind the model and must
    // not be read before this wait.
    QVERIFY(window.trainer->recorder().writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    const QStringList files = QDir(folder.path()).entryList({ "*.txt" }, QDir::Files);
    QCOMPARE(files.size(), 1);
    const auto read_back = read_session_file((folder.path() + "/" + files.front()).toStdString());
    QVERIFY(read_back);
    QCOMPARE(read_back->size(), session.size());
    // The first hand and the one played after the presses are the least that must be on record.
    QVERIFY(session.size() >= 2);
    std::set<std::uint64_t> draws;
    for (const auto& [index, entry] : *read_back)
        QVERIFY2(draws.insert(*entry.random_hand).second, "a hand was recorded twice");
    QCOMPARE(int(window.trainer->model()->hands_played().size()), int(session.size()));
    run_events_until([&] { return !window.trainer->worker()->is_running(); }, 2000);
}

// Combinations and weights belong together by index. The flop used by the test is Ah, Kd, 5c.
void TestGTOTrainerController::dealing_without_combination_ends_hand_data()
{
    QTest::addColumn<QString>("hero_pos");
    QTest::addColumn<QString>("node_type");
    QTest::addColumn<QStringList>("combinations");
    QTest::addColumn<QList<double>>("weights");
    // All three are blocked despite their positive weights: AhKd by two flop cards, Kd5c by two,
    // As5c by the 5c.
    QTest::newRow("every combination holds a flop card")
        << "OOP"
        << "OOP_DEC" << QStringList { "AhKd", "Kd5c", "As5c" } << QList<double> { 1, 0.5, 2 };
    // Neither combination touches the flop, but 0 + 0 leaves no weight to draw from.
    QTest::newRow("weights sum to zero")
        << "OOP"
        << "OOP_DEC" << QStringList { "QsQh", "JcTc" } << QList<double> { 0, 0 };
    // The hero sits IP while OOP is to act, so this is the villain's deal. Ah5c shares two cards
    // with the flop.
    QTest::newRow("villain dealt at the root") << "IP"
                                               << "OOP_DEC" << QStringList { "Ah5c" } << QList<double> { 1 };
}

// Hands the trainer a range from which no hand can be dealt. It has to end the hand with one
// message and leave both hands empty. Everything is set up locally, without a window or a started
// hand.
void TestGTOTrainerController::dealing_without_combination_ends_hand()
{
    QFETCH(QString, hero_pos);
    QFETCH(QString, node_type);
    QFETCH(QStringList, combinations);
    QFETCH(QList<double>, weights);

    SolverModel solver_model;
    SolverController solver(&solver_model);
    PostflopPokerTableModel table_model;
    table_model.game_state().set_current_node_type(node_type_from_text(node_type.toStdString()));
    PostflopPokerTableController table(&table_model, &solver);
    QTemporaryDir folder;
    GTOTrainerController trainer(1, folder.path().toStdString());
    trainer.set_table_controller(&table);
    trainer.set_settings(session_settings(StopMode::HAND_END));

    CombinationValues range;
    for (int i = 0; i < combinations.size(); ++i)
        QVERIFY(range.insert_or_assign(combinations[i].toStdString(), weights[i]));
    MatrixTable strategy;
    // The deal draws from the range of the strategy held by the solver model, so that is where the
    // row's combinations go.
    strategy.range = range;
    solver_model.set_strategy(strategy);

    CurrentSituationProperties properties;
    properties.situation = "HU_20_Open-2x";
    properties.board = Cards { "Ah", "Kd", "5c" };
    properties.hero_pos = position_from_text(hero_pos.toStdString());
    properties.villain_pos = hero_pos == "IP" ? Position::OOP : Position::IP;
    trainer.set_current_situation_properties(properties);

    QSignalSpy ended(&trainer, &GTOTrainerController::end_of_hand_reached_signal);
    QSignalSpy message(&trainer, &GTOTrainerController::hand_message_signal);
    // Called directly instead of through the table's signal, so the signals can be counted right
    // after it returns, without running events.
    trainer.on_table_information_changed(true);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(message.count(), 1);
    QVERIFY(!trainer.last_deal_problem().empty());
    QVERIFY(!trainer.get_current_situation_properties().hero_hand);
    QVERIFY(!trainer.get_current_situation_properties().villain_hand);
}

void TestGTOTrainerController::any_hero_choice_reaches_the_end_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("flop");
    // Feeds both the trainer and the test's own choice of actions, so a row can be repeated.
    QTest::addColumn<int>("seed");
    QTest::newRow("paired flop, heads-up") << "HU_25_Open-2x"
                                           << "AcAd8c" << 5;
    QTest::newRow("monotone flop, heads-up") << "HU_25_Open-2x"
                                             << "JcTc6c" << 6;
    QTest::newRow("rainbow flop, button against big blind") << "BTNvsBB_20_Open-2x"
                                                            << "Qh9d2s" << 7;
}

// The scripted user of the other tests always plays the solver's favourite; a user plays anything on
// offer, which takes the hand down lines (a call, a card, then the villain first) they never see.
void TestGTOTrainerController::any_hero_choice_reaches_the_end()
{
    QFETCH(QString, situation);
    QFETCH(QString, flop);
    QFETCH(int, seed);
    TrainerSettings settings = session_settings(StopMode::HAND_END);
    settings.situation = { situation.toStdString() };
    settings.board = { flop.toStdString() };
    QTemporaryDir folder;
    Window window(m_setup.solver.get(), std::uint64_t(seed), folder.path().toStdString(), settings);
    // The script must stay out, or two players would act on the same decision.
    window.scripted = false;
    // A generator apart from the trainer's, so the choices made here take no numbers from its
    // draws.
    std::mt19937 choice { std::uint32_t(seed) };
    for (int hand = 0; hand < 12; ++hand) {
        window.ended = false;
        QVERIFY(window.trainer->start_hand(false));
        // The limit keeps a hand that goes on without end from looping forever; the check after
        // the loop then fails.
        for (int decision = 0; decision < 40 && !window.ended; ++decision) {
            QVERIFY2(window.wait_for_hero_or_end(true),
                qPrintable(QString("hand %1 stopped after %2")
                               .arg(hand)
                               .arg(QString::fromStdString(
                                   window.table_model.historical_game_states().rbegin()->second.label))));
            // The wait also succeeds when the hand ends, and then there is no action left to
            // choose.
            if (window.ended)
                break;
            const auto offered
                = window.trainer->get_current_situation_properties().hero_freq.value_or(ActionValues {});
            // Needed before the draw below, whose bounds are inclusive: three actions give 0 to 2,
            // while none would give the invalid range 0 to -1.
            QVERIFY(!offered.empty());
            auto it = offered.begin();
            std::advance(it, std::uniform_int_distribution<int>(0, int(offered.size()) - 1)(choice));
            window.trainer->execute_action(QString::fromStdString(it->first));
        }
        QVERIFY(window.ended);
    }
}

// Creates the application object that the event loop needs. The moc file is included after it
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGTOTrainerController)
#include "tst_gto_trainer_controller.moc"
