#include "foundation/constants.h"
#include "sources/preflop_files.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tv;

class TestTableModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postflop_signals_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("history");
        QTest::newRow("same board twice") << "board board" << 1 << 0 << 0;
        QTest::newRow("root announced each time") << "root root" << 0 << 2 << 0;
        QTest::newRow("other node once") << "child child" << 0 << 1 << 0;
        QTest::newRow("same history twice") << "history history" << 0 << 0 << 2;
        QTest::newRow("equal stored state swapped in") << "swap" << 0 << 0 << 0;
    }
    void postflop_signals()
    {
        QFETCH(QString, write);
        QFETCH(int, board);
        QFETCH(int, node);
        QFETCH(int, history);
        PostflopPokerTableModel model;
        QSignalSpy boards(&model, &PostflopPokerTableModel::board_changed);
        QSignalSpy nodes(&model, &PostflopPokerTableModel::current_node_changed);
        QSignalSpy histories(&model, &PostflopPokerTableModel::historical_game_states_changed);
        QSignalSpy tables(&model, &PostflopPokerTableModel::solver_state_changed);
        for (const QString& w : write.split(' ')) {
            if (w == "board")
                model.set_board({"Ah", "Kd", "5c"});
            else if (w == "root")
                model.set_current_node("r:0");
            else if (w == "child")
                model.set_current_node("r:0:c");
            else if (w == "history")
                model.set_historical_game_states({{0, {"Start", model.game_state()}}});
            else if (w == "swap")
                model.set_game_state(GameStatePostflop(model.game_state()));
        }
        QCOMPARE(boards.count(), board);
        QCOMPARE(nodes.count(), node);
        QCOMPARE(histories.count(), history);
        QCOMPARE(tables.count(), write == "swap" ? 1 : 0);
    }

    void postflop_index_and_situation()
    {
        PostflopPokerTableModel model;
        model.set_historical_game_states({{0, {"Start", model.game_state()}}});
        QSignalSpy active(&model, &PostflopPokerTableModel::active_game_state_changed);
        model.set_active_game_state_index(3);
        QCOMPARE(active.count(), 1);
        QVERIFY(!model.active_game_state_index());
        model.set_active_game_state_index(0);
        QSignalSpy situation(&model, &PostflopPokerTableModel::situation_changed);
        model.set_situation(model.game_state().situation());
        QCOMPARE(situation.count(), 0);
        QVERIFY(model.historical_game_states().empty());
        QVERIFY(!model.active_game_state_index());
    }

    // Slot arguments arrive as doubles; the model must receive the exact amounts, and nothing for NaN.
    void preflop_amount_writers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("whole") << 10.0 << "10.0";
        QTest::newRow("not a number") << std::nan("") << "";
    }
    void preflop_amount_writers()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        PreflopPokerTableModel model;
        PreflopPokerTableController controller(&model);
        QSignalSpy bets(&model, &PreflopPokerTableModel::bet_sizes_changed);
        controller.change_btn_bet_size(value);
        QCOMPARE(bets.count(), written.isEmpty() ? 0 : 1);
        if (!written.isEmpty()) {
            const auto seats = bets.front().at(0).value<SeatAmounts>();
            QCOMPARE(QString::fromStdString(seats.at(Player::BTN).to_string()), written);
        }
    }

    // A stored step whose file is gone is not presented again, so the page's fallback cannot loop.
    void unreadable_stored_step_is_not_presented()
    {
        const std::string program = TARNVALE_PROGRAM_DIR;
        init_folders_at(program, program, FolderLayout::DEVELOPMENT_RUN);
        PreflopPokerTableModel model;
        PreflopPokerTableController controller(&model);
        controller.change_situation(int(Situation::HU));
        controller.change_effective_stack_size(10);
        controller.present_3h_opening_strategy();
        PreflopHistory history = model.historical_game_states();
        history[0].path = MONKER_SOLUTIONS_PATH() + "HU/HU_10bb/HU_10bb_missing.txt";
        model.set_historical_game_states(history);
        QSignalSpy present(&controller, &PreflopPokerTableController::present_strategy_signal);
        QVERIFY(!controller.present_step(0, history[0].path, "Start"));
        QCOMPARE(present.count(), 0);
        QVERIFY(controller.present_step(0, MONKER_SOLUTIONS_PATH() + "HU/HU_10bb/HU_10bb_SB_open.txt", "Start"));
        QCOMPARE(present.count(), 1);
        QCOMPARE(present.front().at(1).toBool(), true);
        QVERIFY(model.game_state().open_strategy);
    }
};

QTEST_GUILESS_MAIN(TestTableModels)
#include "tst_table_models.moc"
