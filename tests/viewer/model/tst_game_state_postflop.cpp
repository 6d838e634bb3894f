/*
 * Checks the postflop state on its own, with no table or solver around it: which seat acts first
 * in each situation, how an (OOP, IP) pair of amounts is spread over the three seats, and that a
 * refused pair leaves the state as it was. Refusals are reported through the error handler to one
 * global controller, from which the test takes the messages. The last test changes a copy in
 * several parts and reads the original back.
 */
#include "server/renewing_controller.h"
#include "sources/error_handler.h"
#include "support/decimals.h"
#include "viewer/model/game_state_postflop.h"

#include <QtTest>

using namespace tv;
using tv::test::dec;

namespace {
// Lives as long as the program, since the error handler is given its address.
test::RenewingController g_controller;
} // namespace

class TestGameStatePostflop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { init_error_handler(&g_controller); }

    void player_to_act_at_start_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Player>("player");
        QTest::newRow("HU") << Situation::HU << Player::BB;
        QTest::newRow("SB vs BB") << Situation::SB_VS_BB << Player::SB;
        QTest::newRow("BTN vs SB") << Situation::BTN_VS_SB << Player::SB;
        QTest::newRow("BTN vs BB") << Situation::BTN_VS_BB << Player::BB;
        // This situation and UNDEFINED accept no pair of amounts, as the rows for bad pairs show,
        // yet both still name BB as the player to act.
        QTest::newRow("three-handed") << Situation::TH_ROUTING << Player::BB;
        QTest::newRow("undefined") << Situation::UNDEFINED << Player::BB;
    }
    void player_to_act_at_start()
    {
        QFETCH(Situation, situation);
        QFETCH(Player, player);
        QCOMPARE(GameStatePostflop(situation).player_to_act(), player);
    }

    // Stacks (20 OOP... ) and bets written as (OOP, IP) pairs with an effective stack of 20.
    void pairs_spread_by_situation_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("stacks"); // SB BB BTN
        // A seat outside the pair has -1 as its bet, and as its stack the effective stack less its
        // blind: 20 for BTN, 20 - 1 = 19 for BB and 20 - 0.5 = 19.5 for SB.
        QTest::addColumn<QString>("bets");
        // OOP stack 20, IP stack 17.5; OOP bet 0, IP bet 2.5
        QTest::newRow("HU: first value to BB") << Situation::HU << "17.5 20 20"
                                               << "2.5 0 -1";
        QTest::newRow("SB vs BB: first value to SB") << Situation::SB_VS_BB << "20 17.5 20"
                                                     << "0 2.5 -1";
        // SB is out of position against BTN and takes the first value of each pair, 20 and 0; BTN
        // takes 17.5 and 2.5.
        QTest::newRow("BTN vs SB: BB left its blind") << Situation::BTN_VS_SB << "20 19 17.5"
                                                      << "0 -1 2.5";
        QTest::newRow("BTN vs BB: SB left its blind") << Situation::BTN_VS_BB << "19.5 20 17.5"
                                                      << "-1 0 2.5";
    }
    void pairs_spread_by_situation()
    {
        QFETCH(Situation, situation);
        QFETCH(QString, stacks);
        QFETCH(QString, bets);
        GameStatePostflop state(situation);
        // Must come before the stacks, because the third seat's stack is worked out from the
        // effective stack at the moment the pair is written.
        state.set_eff_stack_size(Decimal(20));
        QVERIFY(state.set_stack_sizes({ Decimal(20), dec("17.5") }));
        QVERIFY(state.set_bet_sizes({ Decimal(0), dec("2.5") }));
        // Puts the seats in the order SB, BB, BTN of the expected columns. Comparing text also
        // fixes how amounts print: "17.5" and "20", without added zeros.
        const auto text = [](const SeatAmounts& amounts) {
            return QString::fromStdString(amounts.at(Player::SB).to_string() + " "
                + amounts.at(Player::BB).to_string() + " " + amounts.at(Player::BTN).to_string());
        };
        QCOMPARE(text(state.stack_sizes()), stacks);
        QCOMPARE(text(state.bet_sizes()), bets);
        QCOMPARE(state.sb_stack_size(), state.stack_sizes().at(Player::SB));
        QCOMPARE(state.btn_bet_size(), state.bet_sizes().at(Player::BTN));
    }

    // No effective stack is set here, so the SB that left its blind gets 0 - 0.5 = -0.5; the two
    // stacks of 20 in the pair have no part in it.
    void stacks_use_the_effective_stack_stored_at_write()
    {
        GameStatePostflop state(Situation::BTN_VS_BB);
        QVERIFY(state.set_stack_sizes({ Decimal(20), Decimal(20) }));
        QCOMPARE(state.sb_stack_size(), dec("-0.5"));
    }

    void bad_pairs_change_nothing_data()
    {
        QTest::addColumn<Situation>("situation");
        // The test fills the vector with 1, 2 and so on up to this length, and the message repeats
        // the values: length 3 gives "[1, 2, 3]".
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("description");
        QTest::newRow("three values") << Situation::HU << 3 << "size invalid length: [1, 2, 3]";
        QTest::newRow("one value") << Situation::SB_VS_BB << 1 << "size invalid length: [1]";
        QTest::newRow("three-handed") << Situation::TH_ROUTING << 2 << "Not a valid SITUATION: TH_ROUTING";
        QTest::newRow("undefined") << Situation::UNDEFINED << 2 << "Not a valid SITUATION: UNDEFINED";
        // Both the situation and the length are wrong in this row, so the message shows which
        // check runs first.
        QTest::newRow("length checked first") << Situation::UNDEFINED << 3 << "size invalid length";
    }
    void bad_pairs_change_nothing()
    {
        QFETCH(Situation, situation);
        QFETCH(int, length);
        QFETCH(QString, description);
        GameStatePostflop state(situation);
        state.set_eff_stack_size(Decimal(20));
        // Copied after the effective stack is set, so that the comparison covers just the two
        // refused writes.
        const GameStatePostflop before = state;
        std::vector<Decimal> pair;
        for (int i = 1; i <= length; ++i)
            pair.push_back(Decimal(i));
        // The controller is shared by all rows; messages left from before would spoil the count of
        // two below.
        g_controller.take_shown();
        QVERIFY(!state.set_stack_sizes(pair));
        QVERIFY(!state.set_bet_sizes(pair));
        QVERIFY(state == before);
        const auto shown = g_controller.take_shown();
        // One message for each refused call, in the order of the calls: the stacks first, then the
        // bets.
        QCOMPARE(int(shown.size()), 2);
        QVERIFY(QString::fromStdString(shown[0].message).contains(description));
        QVERIFY(QString::fromStdString(shown[0].message).contains("(f:stack_sizes - i: "));
        QVERIFY(QString::fromStdString(shown[1].message).contains("(f:bet_sizes - i: "));
        QCOMPARE(QString::fromStdString(shown[0].first_button), QStringLiteral("Ok"));
    }

    void copies_are_independent()
    {
        GameStatePostflop state(Situation::HU);
        SolverState tables;
        MatrixTable strategy;
        strategy.overall = 0.5;
        tables.set_strategy(strategy);
        state.set_solver_state(tables);
        state.set_board({ "Ah", "Kd", "5c" });
        state.set_betting_actions({ { "CHECK", "r:0:c" } });

        GameStatePostflop copy = state;
        MatrixTable other;
        other.overall = 0.25;
        SolverState changed = copy.solver_state();
        changed.set_strategy(other);
        copy.set_solver_state(changed);
        copy.set_board({ "2c", "3c", "4c" });
        copy.set_betting_actions({});

        // Had the copy shared its data with the original, these would read 0.25, "2c" and 0.
        QCOMPARE(*state.solver_state().strategy().overall, 0.5);
        QCOMPARE(state.board().front(), std::string("Ah"));
        QCOMPARE(int(state.betting_actions().size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestGameStatePostflop)
#include "tst_game_state_postflop.moc"
