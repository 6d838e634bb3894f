/*
 * Walks the postflop table through hands and checks the model after each step against the sample
 * tree, the recorded history and the signals. The controller steps in two ways: a label asks the
 * solver for the next node and records a step, while an index puts a stored step back on display.
 * The first tests use one server started for the class, so they compare its request log before and
 * after. The later ones replay answers through a fake backend, to hold a step inside the solver
 * while the table changes, or to let two threads step and return at once.
 */
#include "foundation/poker_notation.h"
#include "sampledata/sample_tree.h"
#include "solver/fake_backend.h"
#include "solver/server_solver_setup.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "support/devserver_fixture.h"
#include "viewer/model/postflop_poker_table_controller.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace tv;
using namespace tv::test;

namespace {

// Chips are tenths of a big blind. The conversion to Decimal comes before the division, so 25
// chips give 2.5 and not 2.
Decimal chips_to_bb(long chips)
{
    return Decimal(static_cast<long long>(chips)) / 10;
}

// The seat amounts of the two players as (OOP, IP).
std::pair<Decimal, Decimal> oop_ip(const SeatAmounts& amounts, Situation situation)
{
    // The seats behind OOP and IP change with the situation: heads-up they are BB and SB, for the
    // button against the big blind BB and BTN. The third seat is left out here and has a test of
    // its own.
    const auto seats = PostflopPokerTableController::ip_oop_players(situation);
    return { amounts.at(seats.at(NodeType::OOP_DEC)), amounts.at(seats.at(NodeType::IP_DEC)) };
}

// Bet on the first decision of a street, call or check after that.
std::string choose(const BettingActions& actions, bool street_start)
{
    for (const auto& [key, node] : actions) {
        (void)node;
        // With position 0 rfind can match only at the front, so this asks whether the key begins
        // with BET. If the street offers no bet, the loop ends and the passive actions below are
        // tried.
        if (street_start && (key.rfind("BET", 0) == 0))
            return key;
    }
    // CALL answers a bet and CHECK passes without one. Neither raises, so the betting closes and
    // the walk moves on to the next street.
    for (const char* wanted : { "CALL", "CHECK" })
        if (actions.contains(wanted))
            return wanted;
    // An empty list gives an empty label, which the walk rejects with its own check.
    return actions.empty() ? std::string() : actions.front().first;
}

// Between two operations the live state is the state of the step on display; empty when it is.
std::string torn(const PostflopTableSnapshot& table)
{
    // A table with no step on display is consistent only while it has no steps at all, as before
    // the first load or after clear_spot.
    if (!table.active_index)
        return table.history.empty() ? std::string() : "steps without a step on display";
    const auto step = table.history.find(*table.active_index);
    if (step == table.history.end())
        return "the step on display is not in the history";
    // The live state leaves the tables to the solver model; the step keeps them.
    GameStatePostflop stored = step->second.state;
    // Putting the live tables into the stored copy takes them out of the comparison; everything
    // else in the two states still has to match.
    stored.set_solver_state(table.state.solver_state());
    return stored == table.state ? std::string()
                                 : "the live state at " + table.state.current_node() + " is not step "
            + std::to_string(*table.active_index) + " at " + stored.current_node();
}

} // namespace

class TestPostflopWalk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void whole_hand_and_history_data();
    void whole_hand_and_history();
    void folded_seat_keeps_its_starting_stack_data();
    void folded_seat_keeps_its_starting_stack();
    void unknown_label_is_refused();
    void amount_with_other_zeros_steps();
    void failed_load_leaves_table_data();
    void failed_load_leaves_table();
    void step_meets_a_return_data();
    void step_meets_a_return();
    void snapshot_never_sees_half_a_step_data();
    void snapshot_never_sees_half_a_step();

private:
    // The stand-in's answers at the root of the HU 20bb Open-2x tree on the flop and after its check.
    bool replayed_answers(nlohmann::ordered_json& root, nlohmann::ordered_json& checked);

    // The setup gets this model by reference when it starts. Declared before m_setup, it is also
    // destroyed after it.
    SolverModel m_solver_model;
    ServerSolverSetup m_setup;
};

void TestPostflopWalk::initTestCase()
{
    std::string error;
    QVERIFY2(m_setup.start(m_solver_model, error), error.c_str());
}

void TestPostflopWalk::cleanupTestCase()
{
    m_setup.stop();
}

void TestPostflopWalk::whole_hand_and_history_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("stack");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("flop");
    QTest::newRow("heads-up open") << int(Situation::HU) << 20 << "Open-2x"
                                   << QStringList { "Ah", "Kd", "5c" };
    QTest::newRow("button against big blind")
        << int(Situation::BTN_VS_BB) << 20 << "Open-2x" << QStringList { "Qh", "Td", "2c" };
    // A limped pot of two big blinds: a third of it is less than the smallest bet.
    QTest::newRow("heads-up limp") << int(Situation::HU) << 20 << "Limp" << QStringList { "9c", "6d", "2c" };
    QTest::newRow("blind against blind limp")
        << int(Situation::SB_VS_BB) << 20 << "Limp" << QStringList { "9c", "6d", "2c" };
}

void TestPostflopWalk::whole_hand_and_history()
{
    QFETCH(int, situation);
    QFETCH(int, stack);
    QFETCH(QString, action);
    QFETCH(QStringList, flop);
    const Situation spot = static_cast<Situation>(situation);
    std::vector<std::string> cards;
    for (const QString& card : flop)
        cards.push_back(card.toStdString());
    const auto tree_name = convert_selection_to_naming_convention(
        std::optional<SituationValue>(spot), stack, action.toStdString(), cards);
    QVERIFY(tree_name);
    std::string problem;
    // The sample tree is opened by name and read directly, so the amounts below are checked
    // against the tree itself and not against another result of the controller.
    const auto tree = sample::SampleTree::open(*tree_name, &problem);
    QVERIFY2(tree, problem.c_str());
    // What a player has left at the start of the flop, in big blinds. The walk subtracts each
    // player's chips from it to get the expected stacks.
    const Decimal eff = chips_to_bb(tree->effective_stack_chips());

    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, m_setup.solver.get());
    QSignalSpy loaded(&table, &PostflopPokerTableController::table_information_changed_signal);
    QVERIFY(table.load_initial_situation(spot, stack, action.toStdString(), cards).empty());
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.front().front().toBool(), true);

    // One visited step: the state and the strategy the solver model held at that moment. Both are
    // copies, so later steps do not change them.
    struct Seen {
        GameStatePostflop state;
        MatrixTable strategy;
    };
    std::vector<Seen> seen;
    bool street_start = true;
    // The bound stops a line that does not reach an end node; such a walk then fails at the node
    // type check after the loop.
    for (int guard = 0; guard < 40; ++guard) {
        const GameStatePostflop& state = model.game_state();
        const auto node = tree->node(state.current_node());
        QVERIFY2(node.ok(), node.error.c_str());
        // The first entry is what OOP has put in, the second what IP has put in, and the third the
        // rest of the pot. The pot is their sum, and each stack is the effective stack less the
        // player's own entry.
        const auto& chips = node.value->chips;
        QCOMPARE(node_type_from_text(node.value->node_type), state.current_node_type());
        QCOMPARE(state.pot_size(), chips_to_bb(chips[0] + chips[1] + chips[2]));
        const auto stacks = oop_ip(state.stack_sizes(), spot);
        QCOMPARE(stacks.first, eff - chips_to_bb(chips[0]));
        QCOMPARE(stacks.second, eff - chips_to_bb(chips[1]));
        const auto bets = oop_ip(state.bet_sizes(), spot);
        // The label that led to the state on display, taken from the newest step, as the history
        // is ordered by index. In the first round no action has been played, so a fixed word
        // stands in.
        const std::string last
            = seen.empty() ? std::string("Start") : model.historical_game_states().rbegin()->second.label;
        if (street_start) {
            QCOMPARE(bets.first, Decimal(0));
            QCOMPARE(bets.second, Decimal(0));
        } else if (last.rfind("BET ", 0) == 0 || last.rfind("RAISE ", 0) == 0) {
            // Takes the text after the space, so "BET 2.5" gives 2.5. Either player may have made
            // the bet, so one of the two amounts has to match.
            const Decimal amount = *Decimal::from_string(last.substr(last.find(' ') + 1));
            QVERIFY(bets.first == amount || bets.second == amount);
        } else if (last == "CALL") {
            QCOMPARE(bets.first, bets.second);
        }
        // seen does not hold the current step yet, so its size is that step's index: 0 after the
        // load, 1 after the first action, and so on without gaps.
        QCOMPARE(model.active_game_state_index(), std::optional<int>(int(seen.size())));
        seen.push_back({ state, m_solver_model.strategy() });

        std::string label;
        // An end node has neither actions nor a card to deal. The step is already stored in seen,
        // so the returns below include it.
        if (state.current_node_type() == NodeType::END_NODE)
            break;
        if (state.current_node_type() == NodeType::SPLIT_NODE) {
            // The first candidate not on the board is dealt. No flop of the data rows contains one
            // of them, so the turn is 2s and the river 3s.
            for (const char* card : { "2s", "3s", "4h", "9d", "Jc" })
                if (std::find(state.board().begin(), state.board().end(), card) == state.board().end()) {
                    label = card;
                    break;
                }
            // The next round is the first decision after the card: it expects both bets at zero,
            // and choose prefers a bet there.
            street_start = true;
        } else {
            label = choose(state.betting_actions(), street_start);
            street_start = false;
        }
        QVERIFY(!label.empty());
        QSignalSpy split(&table, &PostflopPokerTableController::split_node_signal);
        std::optional<int> index_at_split;
        // The index is read while the signal is being emitted. The spy alone would record that the
        // signal came, but not what the model held at that moment.
        connect(&table, &PostflopPokerTableController::split_node_signal, this,
            [&] { index_at_split = model.active_game_state_index(); });
        QVERIFY(table.fetch_table_information(label).empty());
        // The lambda refers to variables of this round, so the connection must be gone before they
        // are.
        disconnect(&table, &PostflopPokerTableController::split_node_signal, this, nullptr);
        QCOMPARE(int(model.historical_game_states().size()), int(seen.size()) + 1);
        QCOMPARE(model.historical_game_states().rbegin()->second.label, label);
        if (model.game_state().current_node_type() == NodeType::SPLIT_NODE) {
            QCOMPARE(split.count(), 1);
            // the listener reads the index of the dealt-card node's own step
            QCOMPARE(index_at_split, std::optional<int>(int(seen.size())));
        }
    }
    QVERIFY(seen.back().state.current_node_type() == NodeType::END_NODE);
    // A line that ended after a few actions would also reach an end node; this asks for one long
    // enough to cover several streets.
    QVERIFY(seen.size() >= 8);

    // Back to the start and forward again: every step from the history, no solver request.
    const int requests = m_setup.server->request_log().size();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < int(seen.size()); ++i) {
            // The first pass runs from the last step down to 0 and the second from 0 up: with ten
            // steps, 9 to 0 and then 0 to 9. Step 0 is therefore also chosen while it is already
            // on display.
            const int index = pass == 0 ? int(seen.size()) - 1 - i : i;
            QVERIFY(table.fetch_table_information_for_index(index));
            GameStatePostflop shown = model.game_state();
            GameStatePostflop expected = seen[index].state;
            // The tables are left out of this comparison on both sides; the strategy is checked
            // next, through the solver model.
            shown.set_solver_state({});
            expected.set_solver_state({});
            QVERIFY2(shown == expected, qPrintable(QString("step %1").arg(index)));
            QVERIFY2(
                m_solver_model.strategy() == seen[index].strategy, qPrintable(QString("step %1").arg(index)));
            QCOMPARE(model.active_game_state_index(), std::optional<int>(index));
        }
    }
    QCOMPARE(m_setup.server->request_log().size(), requests);
    QCOMPARE(int(model.historical_game_states().size()), int(seen.size()));

    // A step taken again from the start drops every later step, announced once as the new line.
    QVERIFY(table.fetch_table_information_for_index(0));
    // Copied before the step is taken, because taking it replaces the history the label comes
    // from. The same label from the same node must give the same result as seen[1].
    const std::string first = model.historical_game_states().at(1).label;
    QSignalSpy history(&model, &PostflopPokerTableModel::historical_game_states_changed);
    QVERIFY(table.fetch_table_information(first).empty());
    QCOMPARE(int(model.historical_game_states().size()), 2);
    QCOMPARE(model.active_game_state_index(), std::optional<int>(1));
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.first().at(0).value<PostflopHistory>().size(), std::size_t(2));
    GameStatePostflop again = model.historical_game_states().at(1).state;
    GameStatePostflop expected = seen[1].state;
    again.set_solver_state({});
    expected.set_solver_state({});
    QVERIFY(again == expected);
    QVERIFY(m_solver_model.strategy() == seen[1].strategy);
}

void TestPostflopWalk::folded_seat_keeps_its_starting_stack_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("stack");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("folded");
    // The stack the spot began with, less the blind the folded seat left in the pot: 25 - 1 = 24
    // for BB, 25 - 0.5 = 24.5 for SB, and the full 25 for BTN, which posts no blind.
    QTest::addColumn<QString>("expected");
    QTest::newRow("BTN vs SB 25, BB folds its blind")
        << int(Situation::BTN_VS_SB) << 25 << "Open-2x" << int(Player::BB) << "24";
    QTest::newRow("BTN vs BB 25 3bet, SB folds its blind")
        << int(Situation::BTN_VS_BB) << 25 << "3bet-6x" << int(Player::SB) << "24.5";
    QTest::newRow("Blind vs Blind 25 raised, BTN folds")
        << int(Situation::SB_VS_BB) << 25 << "Open-3x" << int(Player::BTN) << "25";
    QTest::newRow("BTN vs BB 10, SB folds its blind")
        << int(Situation::BTN_VS_BB) << 10 << "Open-2x" << int(Player::SB) << "9.5";
    QTest::newRow("Blind vs Blind 20 raised, BTN folds")
        << int(Situation::SB_VS_BB) << 20 << "Open-3x" << int(Player::BTN) << "20";
}

void TestPostflopWalk::folded_seat_keeps_its_starting_stack()
{
    QFETCH(int, situation);
    QFETCH(int, stack);
    QFETCH(QString, action);
    QFETCH(int, folded);
    QFETCH(QString, expected);
    const Situation spot = static_cast<Situation>(situation);
    const Player seat = static_cast<Player>(folded);
    const Decimal wanted = *Decimal::from_string(expected.toStdString());

    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, m_setup.solver.get());
    const std::vector<std::string> flop { "Ah", "Kd", "5c" };
    QVERIFY(table.load_initial_situation(spot, stack, action.toStdString(), flop).empty());
    // The solver's effective stack is what is left at the flop, below the stack the spot began with.
    QVERIFY(model.game_state().eff_stack_size() < Decimal(stack));
    // Worked out from the solver's effective stack instead of the starting one, this amount would
    // come out too low.
    QCOMPARE(model.game_state().stack_sizes().at(seat).to_string(), wanted.to_string());
    // A bet of -1 marks a seat that is out of the hand, while 0 belongs to a player who is in it
    // and has not bet.
    QCOMPARE(model.game_state().bet_sizes().at(seat).to_string(), Decimal(-1).to_string());
    // A step and the way back keep it.
    const std::string first = model.game_state().betting_actions().front().first;
    QVERIFY(table.fetch_table_information(first).empty());
    QCOMPARE(model.game_state().stack_sizes().at(seat).to_string(), wanted.to_string());
    table.fetch_table_information_for_index(0);
    QCOMPARE(model.game_state().stack_sizes().at(seat).to_string(), wanted.to_string());
}

void TestPostflopWalk::unknown_label_is_refused()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, m_setup.solver.get());
    QVERIFY(table
                .load_initial_situation(
                    Situation::HU, 20, std::string("Open-2x"), std::vector<std::string> { "Ah", "Kd", "5c" })
                .empty());
    const GameStatePostflop before = model.game_state();
    const int requests = m_setup.server->request_log().size();
    QSignalSpy history(&model, &PostflopPokerTableModel::historical_game_states_changed);
    // An amount that is not offered, a text that is neither card nor action, an empty text and a
    // bet without its amount.
    for (const char* label : { "RAISE 999", "Xx", "", "BET" }) {
        // A successful step returns an empty text as well, so this result does not show the
        // refusal. The unchanged history, state and request count after the loop do.
        QVERIFY(table.fetch_table_information(label).empty());
    }
    QCOMPARE(history.count(), 0);
    QCOMPARE(int(model.historical_game_states().size()), 1);
    QVERIFY(model.game_state() == before);
    QCOMPARE(m_setup.server->request_log().size(), requests);
}

// The strategy's keys are the solver side's text; "BET 5" and "BET 5.0" are one action.
void TestPostflopWalk::amount_with_other_zeros_steps()
{
    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, m_setup.solver.get());
    QVERIFY(table
                .load_initial_situation(
                    Situation::HU, 20, std::string("Open-2x"), std::vector<std::string> { "Ah", "Kd", "5c" })
                .empty());
    std::string key;
    std::string child;
    // Finds the first bet with an amount and remembers the node it leads to, which is where the
    // altered label has to arrive.
    for (const auto& [action, node] : model.game_state().betting_actions())
        if (action.rfind("BET ", 0) == 0) {
            key = action;
            child = node;
            break;
        }
    QVERIFY(!key.empty());
    // Adds zeros that leave the value alone: "BET 5" becomes "BET 5.00" and "BET 2.5" becomes "BET
    // 2.50".
    const std::string label = key + (key.find('.') == std::string::npos ? ".00" : "0");
    QVERIFY(table.fetch_table_information(label).empty());
    QCOMPARE(int(model.historical_game_states().size()), 2);
    QCOMPARE(model.game_state().current_node(), child);
}

void TestPostflopWalk::failed_load_leaves_table_data()
{
    QTest::addColumn<bool>("busy");
    // In the busy row the solver is occupied with another request; in the other it is free, but
    // the server has no tree for a stack of 99.
    QTest::addColumn<int>("stack");
    QTest::newRow("solver busy") << true << 20;
    QTest::newRow("tree the server lacks") << false << 99;
}

void TestPostflopWalk::failed_load_leaves_table()
{
    QFETCH(bool, busy);
    QFETCH(int, stack);
    const std::vector<std::string> flop { "Ah", "Kd", "5c" };
    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, m_setup.solver.get());
    QVERIFY(table.load_initial_situation(Situation::HU, 20, std::string("Open-2x"), flop).empty());
    // One step past the start, so that the index to keep is 1 and a load that put the table back
    // to its start would be noticed.
    QVERIFY(table.fetch_table_information("CHECK").empty());
    const GameStatePostflop before = model.game_state();
    const PostflopHistory history_before = model.historical_game_states();

    SolverModel busy_model;
    auto backend = std::make_unique<tv::testing::FakeBackend>();
    // Taken before the move, which leaves the unique_ptr empty. The backend then belongs to
    // busy_model, and this pointer serves to steer it.
    auto* fake = backend.get();
    busy_model.set_solver(std::move(backend), SolverType::SERVER_SOLVER);
    SolverController busy_solver(&busy_model);
    std::thread running;
    if (busy) {
        // With the latch closed, show_node stays inside the backend on its own thread and keeps
        // busy_solver occupied.
        fake->close_latch();
        const std::size_t calls = fake->calls().size();
        running = std::thread([&] { busy_solver.show_node("r:0"); });
        // Without this wait the load could start before the other request and find the solver
        // free.
        fake->wait_for_call(calls + 1);
    }
    // A second controller on the same model: its solver can be the occupied one, while the model
    // keeps what the first controller loaded.
    PostflopPokerTableController loader(&model, busy ? &busy_solver : m_setup.solver.get());
    QSignalSpy busy_spy(&loader, &PostflopPokerTableController::is_busy_signal);
    QSignalSpy changed(&loader, &PostflopPokerTableController::table_information_changed_signal);
    QSignalSpy board(&model, &PostflopPokerTableModel::board_changed);
    QSignalSpy history(&model, &PostflopPokerTableModel::historical_game_states_changed);
    const auto result = loader.load_initial_situation(
        Situation::HU, stack, std::string("Open-2x"), { { "7h", "7d", "2c" } });
    if (busy) {
        // The thread is released and joined before the checks, because a failed check leaves the
        // function, and destroying a thread that has not been joined ends the program.
        fake->open_latch();
        running.join();
        QCOMPARE(busy_spy.count(), 1);
        // A good load returns an empty text too; the busy signal is what tells the two apart.
        QVERIFY(result.empty());
    } else {
        QCOMPARE(busy_spy.count(), 0);
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(board.count(), 0);
    QCOMPARE(history.count(), 0);
    QVERIFY(model.game_state() == before);
    QCOMPARE(int(model.historical_game_states().size()), int(history_before.size()));
    QCOMPARE(model.active_game_state_index(), std::optional<int>(1));
}

void TestPostflopWalk::step_meets_a_return_data()
{
    // The index of the stored step to return to; -1 stands for clear_spot, which empties the
    // table.
    QTest::addColumn<int>("return_to");
    QTest::newRow("back to the start") << 0;
    QTest::newRow("the step on display again") << 1;
    QTest::newRow("another spot chosen") << -1;
}

void TestPostflopWalk::step_meets_a_return()
{
    QFETCH(int, return_to);
    // Real answers of the stand-in, replayed by a backend that can hold a step inside the solver.
    const std::vector<std::string> flop { "Ah", "Kd", "5c" };
    nlohmann::ordered_json root;
    nlohmann::ordered_json checked;
    QVERIFY(replayed_answers(root, checked));

    SolverModel solver_model;
    auto backend = std::make_unique<tv::testing::FakeBackend>();
    auto* fake = backend.get();
    solver_model.set_solver(std::move(backend), SolverType::SERVER_SOLVER);
    SolverController solver(&solver_model);
    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, &solver);
    // The fake is given its answer before each request: the root for the load, then the checked
    // node for the step.
    fake->reply = root;
    QVERIFY(table.load_initial_situation(Situation::HU, 20, std::string("Open-2x"), flop).empty());
    const MatrixTable root_strategy = solver_model.strategy();
    fake->reply = checked;
    QVERIFY(table.fetch_table_information("CHECK").empty());
    QCOMPARE(model.historical_game_states().size(), std::size_t(2));
    const MatrixTable checked_strategy = solver_model.strategy();
    // The checks at the end tell the two nodes apart by their strategies, which works only if
    // these differ.
    QVERIFY(checked_strategy != root_strategy);

    // The next step waits inside the solver while the user returns to a stored step.
    fake->reply = root; // any answer with a node: it must not be recorded after a return elsewhere
    fake->close_latch();
    const std::size_t calls = fake->calls().size();
    // Read before the thread starts, so the step belongs to the node after the check and the
    // return below cannot change what it asks for.
    const std::string action = model.game_state().betting_actions().front().first;
    std::thread step([&] { table.fetch_table_information(action); });
    // The step must already be inside the solver; otherwise the return could run first, and the
    // two would not overlap.
    fake->wait_for_call(calls + 1);
    if (return_to >= 0)
        QVERIFY(table.fetch_table_information_for_index(return_to));
    else
        table.clear_spot(Situation::BTN_VS_BB);
    // The answer arrives only now, when the table has already changed. After the join no other
    // thread touches the models, so they can be read.
    fake->open_latch();
    step.join();

    // The line the step belonged to is gone, so its late answer must leave nothing behind in the
    // history, the state or the solver model.
    if (return_to < 0) {
        QVERIFY(model.historical_game_states().empty());
        QVERIFY(model.game_state().current_node().empty());
        QVERIFY(solver_model.strategy().empty());
        return;
    }
    const PostflopHistory& history = model.historical_game_states();
    if (return_to == 0) {
        // Nothing lost, nothing recorded, and every step keeps its own node's tables.
        QCOMPARE(history.size(), std::size_t(2));
        QCOMPARE(model.active_game_state_index(), std::optional<int>(0));
        QCOMPARE(model.game_state().current_node(), std::string("r:0"));
        QVERIFY(history.at(0).state.solver_state().strategy() == root_strategy);
        QVERIFY(history.at(1).state.solver_state().strategy() == checked_strategy);
        QVERIFY(solver_model.strategy() == root_strategy);
    } else {
        // The step it left is on display again: the answer is a step from there.
        QCOMPARE(history.size(), std::size_t(3));
        QCOMPARE(model.active_game_state_index(), std::optional<int>(2));
        QVERIFY(history.at(0).state.solver_state().strategy() == root_strategy);
        QVERIFY(history.at(1).state.solver_state().strategy() == checked_strategy);
    }
}

// Fetches the answers for the root and for the node after a check from the class's server. Returns
// false if the name, the tree or one of the answers is not to be had.
bool TestPostflopWalk::replayed_answers(nlohmann::ordered_json& root, nlohmann::ordered_json& checked)
{
    const auto tree = convert_selection_to_naming_convention(std::optional<SituationValue>(Situation::HU), 20,
        std::string("Open-2x"), std::vector<std::string> { "Ah", "Kd", "5c" });
    // An empty answer from load_tree means failure here. The tree has to be loaded before its
    // nodes can be asked for.
    if (!tree || m_setup.solver->load_tree(*tree).empty())
        return false;
    root = m_setup.solver->show_strategy("r:0");
    checked = m_setup.solver->show_strategy("r:0:c");
    return root.contains("response") && checked.contains("response");
}

void TestPostflopWalk::snapshot_never_sees_half_a_step_data()
{
    // What the interface thread writes while the job thread steps.
    QTest::addColumn<QString>("writer");
    QTest::newRow("back to the start") << "start";
    QTest::newRow("the newest step again") << "newest";
    QTest::newRow("another spot chosen") << "spot";
}

// One thread steps through the table while this one takes snapshots and now and then returns or
// clears. Each snapshot must show a live state that matches its step on display.
void TestPostflopWalk::snapshot_never_sees_half_a_step()
{
    QFETCH(QString, writer);
    nlohmann::ordered_json root;
    nlohmann::ordered_json checked;
    QVERIFY(replayed_answers(root, checked));
    SolverModel solver_model;
    auto backend = std::make_unique<tv::testing::FakeBackend>();
    // Every answer is the checked node: each step lands at a decision with children to step on.
    backend->reply = checked;
    solver_model.set_solver(std::move(backend), SolverType::SERVER_SOLVER);
    SolverController solver(&solver_model);
    PostflopPokerTableModel model;
    PostflopPokerTableController table(&model, &solver);

    // Enough steps that the two threads meet inside a step many times over: without the lock, every run
    // of these rows here saw a torn snapshot or a freed history.
    constexpr int STEPS = 80;
    // Written by the job thread and read by the loop below, hence atomic.
    std::atomic<bool> done { false };
    std::thread job([&] {
        for (int i = 0; i < STEPS; ++i) {
            // History and actions come from one snapshot, so they belong together even if the
            // table has moved on by the time of the call. An empty history, at the start or after
            // clear_spot, leads to a fresh load.
            const PostflopTableSnapshot shown = model.snapshot();
            if (shown.history.empty())
                table.load_initial_situation(
                    Situation::HU, 20, std::string("Open-2x"), { { "Ah", "Kd", "5c" } });
            else if (!shown.state.betting_actions().empty())
                table.fetch_table_information(shown.state.betting_actions().front().first);
        }
        done = true;
    });
    std::string problem;
    int reads = 0;
    int writes = 0;
    while (!done) {
        const PostflopTableSnapshot shown = model.snapshot();
        // Keeps the first mismatch and goes on. Failing at once would leave the function while the
        // job thread is still running.
        if (problem.empty())
            problem = torn(shown);
        // Writes on reads 8, 16, 24 and so on, and passes over those that find no step to return
        // to, so the job thread gets time to build up a line in between.
        if (++reads % 8 != 0 || shown.history.empty())
            continue;
        ++writes;
        if (writer == "start")
            table.fetch_table_information_for_index(0);
        else if (writer == "newest")
            table.fetch_table_information_for_index(shown.history.rbegin()->first);
        else
            table.clear_spot(Situation::HU);
    }
    job.join();
    QVERIFY2(problem.empty(), problem.c_str());
    // A run in which this thread wrote nothing would prove nothing about steps that meet a return.
    QVERIFY(writes > 0);
    QVERIFY(torn(model.snapshot()).empty());
}

QTEST_GUILESS_MAIN(TestPostflopWalk)
#include "tst_postflop_walk.moc"
