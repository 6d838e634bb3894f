/*
 * Checks how a hand's table history is turned into the cells of its summary, how a live game state
 * becomes a history step, and how the EVs of one hand are picked from a solver table. The helpers
 * build small histories and tables by hand, with a single combination each, so the expected values
 * can be followed by eye. Nothing here needs a server or an event loop.
 */
#include "session_fixture.h"
#include "trainer/model/hand_infos.h"

#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// The label is the action that led into the node, not the one taken there. The step gets no solver
// tables; a test adds those it needs and thereby decides which ones are missing.
TableStep step(const char* label, const char* node, const char* type, Player to_act, Cards board)
{
    TableStep out;
    out.label = label;
    out.state = sample_state(node, type, std::move(board));
    out.state.player_to_act = to_act;
    return out;
}

MatrixTable strategy_for(const std::string& combination, const ActionValues& frequencies)
{
    CombinationActions table;
    table.insert_or_assign(combination, frequencies);
    MatrixTable out;
    out.hand_dict = table;
    return out;
}

// Builds both halves that an EV lookup uses, one by combination and one by hand type, each keyed
// by the child node an action leads to. The hand type is fixed to QJs, so the result fits suited
// queen-jack combinations only.
MatrixTable evs_for(const std::string& combination, const QList<QPair<QString, double>>& evs)
{
    KeyedCombinationValues by_combination;
    KeyedHandTypeValues by_hand_type;
    for (const auto& [child, ev] : evs) {
        CombinationValues values;
        values.insert_or_assign(combination, ev);
        by_combination.append_new(child.toStdString(), values);
        by_hand_type.append_new(child.toStdString(), OrderedMap<double> { { "QJs", ev } });
    }
    MatrixTable out;
    out.hand_dict = by_combination;
    out.hand_type_dict = by_hand_type;
    return out;
}

} // namespace

class TestHandInfos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cells_of_a_hand();
    void step_from_live_state();
    void evs_for_hand();
};

// Hero out of position: Start, CHECK, "BET 2.5", CALL, and the dealt turn "7c".
void TestHandInfos::cells_of_a_hand()
{
    const Cards flop { "Ah", "Kd", "7c" };
    TableHistory history;
    history[0] = step("Start", "r:0", "OOP_DEC", Player::BB, flop);
    history[0].tables.set_strategy(
        strategy_for("QsJs", ActionValues { { "CHECK", 0.6 }, { "BET 2.5", 0.4 } }));
    // The keys are child nodes, yet the cell lists actions: r:0:c comes out as CHECK and r:0:b25
    // as "BET 2.5".
    history[0].tables.set_evs_for_action(evs_for("QsJs", { { "r:0:c", 1.2 }, { "r:0:b25", 1.5 } }));
    history[1] = step("CHECK", "r:0:c", "IP_DEC", Player::BTN, flop);
    history[1].tables.set_strategy(strategy_for("AsAd", ActionValues { { "CHECK", 1.0 } }));
    history[2] = step("BET 2.5", "r:0:c:b25", "OOP_DEC", Player::BB, flop);
    // The call closes the street, so nobody decides at this node and no decision cell comes from
    // it.
    history[3] = step("CALL", "r:0:c:b25:c", "SPLIT_NODE", Player::BB, flop);
    history[4] = step("7c", "r:0:c:b25:c:7c", "OOP_DEC", Player::BB, { "Ah", "Kd", "7c", "7c" });

    CurrentSituationProperties properties;
    properties.hero_pos = Position::OOP;
    properties.villain_pos = Position::IP;
    properties.hero_hand = Cards { "Qs", "Js" };
    properties.villain_hand = Cards { "9h", "9d" };
    const auto cells = build_hand_infos(history, properties);

    // Five steps give five cells, but not one for one: the first step yields the flop and the
    // hero's decision, while the last has no action after it and yields only the turn.
    QCOMPARE(cells.size(), std::size_t(5));
    QVERIFY(cells.at(0).type == HandInfoCellType::STREET && cells.at(0).street_cell()->street == "FLOP");
    QCOMPARE(cells.at(0).street_cell()->cards, flop);
    QCOMPARE(cells.at(0).street_cell()->pot_size.to_string(), std::string("12.5"));

    const auto* first = cells.at(1).decision();
    QVERIFY(cells.at(1).type == HandInfoCellType::HERO && first);
    QCOMPARE(first->pos, std::string("BB"));
    // The action used at a node is the label of the following step: Start is followed by CHECK,
    // and the villain's CHECK node by "BET 2.5".
    QCOMPARE(first->used_action, std::string("CHECK"));
    QCOMPARE(first->frequencies->keys(), (std::vector<std::string> { "CHECK", "BET 2.5" }));
    QCOMPARE(first->ranking->get("BET 2.5") ? text_of(*first->ranking->get("BET 2.5")) : "", "Correct");
    QCOMPARE(first->evs->keys(), (std::vector<std::string> { "CHECK", "BET 2.5" }));
    // Differences are taken against the best action: 1.2 - 1.5 = -0.3 for CHECK and 0 for the bet
    // itself. The subtraction is not exact in binary, hence the tolerance.
    QVERIFY(std::abs(*first->ev_diffs->get("CHECK") - -0.3) < 1e-12);
    QCOMPARE(*first->ev_diffs->get("BET 2.5"), 0.0);

    // The villain's table lacks the villain's combination; there is no EV table at all.
    const auto* villain = cells.at(2).decision();
    QVERIFY(cells.at(2).type == HandInfoCellType::VILLAIN && villain);
    QCOMPARE(villain->pos, std::string("BTN"));
    QCOMPARE(villain->used_action, std::string("BET 2.5"));
    // A table that lacks the hand leaves the ranking present but empty. At the hero's second node,
    // where there is no table at all, the ranking is absent.
    QVERIFY(!villain->frequencies && villain->ranking && villain->ranking->empty());
    QVERIFY(!villain->evs && !villain->ev_diffs);

    // No strategy table at the hero's second node.
    const auto* second = cells.at(3).decision();
    QVERIFY(cells.at(3).type == HandInfoCellType::HERO && second);
    QCOMPARE(second->used_action, std::string("CALL"));
    QVERIFY(!second->frequencies && !second->ranking);

    QVERIFY(cells.at(4).type == HandInfoCellType::STREET);
    QCOMPARE(cells.at(4).street_cell()->street, std::string("TURN"));
    // The cell holds only the card dealt on this street, not the whole board.
    QCOMPARE(cells.at(4).street_cell()->cards, (Cards { "7c" }));

    // Before the hero is dealt no decision cell is built.
    CurrentSituationProperties undealt = properties;
    undealt.hero_hand.reset();
    undealt.villain_hand.reset();
    const auto early = build_hand_infos(history, undealt);
    // The street cells keep their numbers 0 and 4; the gap left by the missing decisions is not
    // closed.
    QCOMPARE(early.size(), std::size_t(2));
    QVERIFY(early.count(0) && early.count(4));
    QCOMPARE(without_tables(history).size(), std::size_t(5));
}

// Turns a live state into a history step. The solver tables are kept beside the state and not
// inside it, so the state's JSON must not contain them.
void TestHandInfos::step_from_live_state()
{
    GameStatePostflop live(Situation::BTN_VS_BB);
    live.set_current_node("r:0");
    live.set_current_node_type(NodeType::OOP_DEC);
    live.set_eff_stack_size(Decimal(20));
    live.set_pot_size(dec("5.5"));
    // The second entry of each pair belongs to the button, as the bet of 2.5 read back below
    // shows.
    QVERIFY(live.set_stack_sizes({ Decimal(20), dec("17.5") }));
    QVERIFY(live.set_bet_sizes({ Decimal(0), dec("2.5") }));
    live.set_board({ "Ah", "Kd", "7c" });
    SolverState tables;
    tables.set_strategy(strategy_for("QsJs", ActionValues { { "CHECK", 1.0 } }));
    live.set_solver_state(tables);
    const auto step = table_step_of("Start", live);
    QVERIFY(step.tables == tables);
    // The small blind is not one of the two players, but the step fills in a stack for it as well:
    // 19.5, which is 0.5 below the effective 20.
    QCOMPARE(step.state.stack_sizes[Player::SB].to_string(), std::string("19.5"));
    QCOMPARE(step.state.bet_sizes[Player::SB].to_string(), live.sb_bet_size().to_string());
    QCOMPARE(step.state.bet_sizes[Player::BTN].to_string(), std::string("2.5"));
    QVERIFY(step.state.situation == Situation::BTN_VS_BB && step.state.board == live.board());
    const auto json = to_json(step.state);
    QVERIFY(!json.contains("solver_state"));
    QCOMPARE(json["situation"].get<std::string>(), std::string("BTN_VS_BB"));
}

void TestHandInfos::evs_for_hand()
{
    const auto table = evs_for("QsJs", { { "r:0:c", 1.2 }, { "r:0:b25", 1.5 } });
    // The cards are given in the other order than in the table, which holds QsJs, and must still
    // be found.
    const auto evs = get_evs_for_hand(table, "JsQs", Decimal(20));
    QCOMPARE(evs.keys(), (std::vector<std::string> { "CHECK", "BET 2.5" }));
    // A combination that the table does not hold gives an empty result, not an error.
    QVERIFY(get_evs_for_hand(table, "AhAd", Decimal(20)).empty());
    MatrixTable only_combinations = table;
    // The combination is still there, but without the values by hand type the result is empty, so
    // both halves are required.
    only_combinations.hand_type_dict.reset();
    QVERIFY(get_evs_for_hand(only_combinations, "QsJs", Decimal(20)).empty());
    QVERIFY(get_evs_for_hand(MatrixTable {}, "QsJs", Decimal(20)).empty());
}

// No application object is created, as the tests call plain functions and wait for nothing.
QTEST_APPLESS_MAIN(TestHandInfos)
#include "tst_hand_infos.moc"
