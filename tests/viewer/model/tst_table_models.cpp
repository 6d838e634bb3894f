/*
 * Checks when the postflop and preflop table models announce a change and what the announcement
 * carries, mostly by counting signals. Several tests take a row with a short script, turn each
 * word into a setter call on a fresh model and compare the counts of the spies. The spies are
 * attached before the writes they count, except where a late receiver is the point. One test
 * writes from a second thread to show that connecting does not wait for the writer, and the last
 * two drive the preflop model through its controller.
 */
#include "foundation/constants.h"
#include "sources/preflop_files.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace tv;

class TestTableModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The numeric columns are the signal counts expected after the whole script. The table signal
    // has no column, since only the swap row expects it.
    void postflop_signals_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("history");
        // Repeated writes are treated differently by each setter: an equal board or child node is
        // dropped, while the root node and the history are announced again.
        QTest::newRow("same board twice") << "board board" << 1 << 0 << 0;
        QTest::newRow("root announced each time") << "root root" << 0 << 2 << 0;
        QTest::newRow("other node once") << "child child" << 0 << 1 << 0;
        QTest::newRow("same history twice") << "history history" << 0 << 0 << 2;
        // The state swapped in is a copy of the one held, so the board, node and history signals
        // stay silent and only the table signal fires.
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
                model.set_board({ "Ah", "Kd", "5c" });
            else if (w == "root")
                model.set_current_node("r:0");
            else if (w == "child")
                model.set_current_node("r:0:c");
            else if (w == "history")
                model.set_historical_game_states({ { 0, { "Start", model.game_state() } } });
            else if (w == "swap")
                model.set_game_state(GameStatePostflop(model.game_state()));
        }
        QCOMPARE(boards.count(), board);
        QCOMPARE(nodes.count(), node);
        QCOMPARE(histories.count(), history);
        QCOMPARE(tables.count(), write == "swap" ? 1 : 0);
    }

    // Each announcement of the amounts lays the table out again: equal amounts, written with the same
    // digits, are announced once; a receiver that connects late gets the next ones whatever they are.
    void postflop_amount_announcements_data()
    {
        // Script words: sA/B writes stacks, bA/B writes bets, state swaps in a stored state with
        // stacks 19/18 and bets 1/2, and late connects a second stack receiver. The late column is
        // -1 when that receiver is never created.
        QTest::addColumn<QString>("writes");
        QTest::addColumn<int>("stacks");
        QTest::addColumn<int>("bets");
        QTest::addColumn<int>("late");
        QTest::newRow("same stacks twice") << "s20/17.5 s20/17.5" << 1 << 0 << -1;
        QTest::newRow("other stacks") << "s20/17.5 s19/17.5" << 2 << 0 << -1;
        // 20.0 equals 20 as a number but has other digits, so the second write is announced too.
        QTest::newRow("same amount with other digits") << "s20/17.5 s20.0/17.5" << 2 << 0 << -1;
        QTest::newRow("back to the first stacks") << "s20/17.5 s19/17.5 s20/17.5" << 3 << 0 << -1;
        // The first write reaches only the early spy. After the connection the same amounts are
        // announced once more, giving 2 and 1, and the third write is silent for both.
        QTest::newRow("late receiver") << "s20/17.5 late s20/17.5 s20/17.5" << 2 << 0 << 1;
        // The swap announces stacks and bets once each; the two writes after it repeat the swapped
        // stacks of 19/18 and add nothing.
        QTest::newRow("stored state announced them") << "state s19/18 s19/18" << 1 << 1 << -1;
        QTest::newRow("stored state then others") << "state s19/17" << 2 << 1 << -1;
        QTest::newRow("same bets twice, then others") << "b0/2.5 b0/2.5 b0/3" << 0 << 2 << -1;
    }
    void postflop_amount_announcements()
    {
        QFETCH(QString, writes);
        QFETCH(int, stacks);
        QFETCH(int, bets);
        QFETCH(int, late);
        PostflopPokerTableModel model;
        // Set before the spies are attached, so that whatever it announces stays out of the
        // counts.
        model.set_situation(Situation::HU);
        QSignalSpy stack_spy(&model, &PostflopPokerTableModel::stack_sizes_changed);
        QSignalSpy bet_spy(&model, &PostflopPokerTableModel::bet_sizes_changed);
        std::unique_ptr<QSignalSpy> late_spy;
        // Splits "20/17.5" into two amounts. Each part has to be a valid number, because the
        // parsed result is dereferenced directly.
        const auto amounts = [](const QString& text) {
            std::vector<Decimal> out;
            for (const QString& part : text.split('/'))
                out.push_back(*Decimal::from_string(part.toStdString()));
            return out;
        };
        for (const QString& w : writes.split(' ')) {
            if (w == "late") {
                late_spy
                    = std::make_unique<QSignalSpy>(&model, &PostflopPokerTableModel::stack_sizes_changed);
            } else if (w == "state") {
                // Changes a copy first, so that the new stacks and bets reach the model in a
                // single call.
                GameStatePostflop stored(model.game_state());
                QVERIFY(stored.set_stack_sizes(amounts("19/18")));
                QVERIFY(stored.set_bet_sizes(amounts("1/2")));
                model.set_game_state(stored);
            } else if (w.startsWith('s')) {
                QVERIFY(model.set_stack_sizes(amounts(w.mid(1))));
            } else {
                QVERIFY(model.set_bet_sizes(amounts(w.mid(1))));
            }
        }
        QCOMPARE(stack_spy.count(), stacks);
        QCOMPARE(bet_spy.count(), bets);
        QCOMPARE(late_spy ? late_spy->count() : -1, late);
        // What a receiver shows is what the model holds.
        if (stacks > 0)
            QVERIFY(stack_spy.back().at(0).value<SeatAmounts>() == model.game_state().stack_sizes());
        if (bets > 0)
            QVERIFY(bet_spy.back().at(0).value<SeatAmounts>() == model.game_state().bet_sizes());
    }

    // A step holds the operation lock while it writes and announces; a view connecting meanwhile must
    // not wait.
    void postflop_late_receiver_does_not_wait_for_a_step()
    {
        PostflopPokerTableModel model;
        model.set_situation(Situation::HU);
        const std::vector<Decimal> stacks { *Decimal::from_string("20"), *Decimal::from_string("17.5") };
        QVERIFY(model.set_stack_sizes(stacks));
        // A two-way handshake: the step thread sets locked and waits for connected, while the test
        // thread waits for locked, connects its spy and sets connected.
        std::promise<void> locked;
        std::promise<void> connected;
        std::future<void> connected_seen = connected.get_future();
        // Written by the step thread and read here only after join, which orders the two accesses,
        // so a plain bool is enough.
        bool seen_while_locked = false;
        // The swap's last announcement runs on the writing thread, inside the lock, and waits there.
        QObject::connect(
            &model, &PostflopPokerTableModel::solver_state_changed, &model,
            [&] {
                // A promise can be set only once, so this signal must fire a single time in the
                // whole test; the stack write at the end must not raise it.
                locked.set_value();
                // The limit turns a connection that blocks on the lock into a failed check instead
                // of a hang: the wait runs out, the step finishes and the lock is released.
                seen_while_locked
                    = connected_seen.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            },
            Qt::DirectConnection);
        const GameStatePostflop shown = model.snapshot().state;
        std::thread step([&] { model.show_stored_state(shown); });
        // This wait runs no event loop. The connection above must therefore be direct, since a
        // slot queued to this thread would never run and locked would never be set.
        locked.get_future().wait();
        QSignalSpy late(&model, &PostflopPokerTableModel::stack_sizes_changed);
        connected.set_value();
        step.join();
        QVERIFY(seen_while_locked);
        // The same amounts again still reach the receiver that came late.
        QVERIFY(model.set_stack_sizes(stacks));
        // The spy connected after the swap had reached its last announcement, so the one signal
        // comes from the write after join.
        QCOMPARE(late.count(), 1);
    }

    void postflop_index_and_situation()
    {
        PostflopPokerTableModel model;
        model.set_historical_game_states({ { 0, { "Start", model.game_state() } } });
        QSignalSpy active(&model, &PostflopPokerTableModel::active_game_state_changed);
        // The history holds only key 0. An index without an entry is still announced, but leaves
        // no active step.
        model.set_active_game_state_index(3);
        QCOMPARE(active.count(), 1);
        QVERIFY(!model.active_game_state_index());
        model.set_active_game_state_index(0);
        QSignalSpy situation(&model, &PostflopPokerTableModel::situation_changed);
        // Setting the situation already held is silent, yet it still clears the history and the
        // active index.
        model.set_situation(model.game_state().situation());
        QCOMPARE(situation.count(), 0);
        QVERIFY(model.historical_game_states().empty());
        QVERIFY(!model.active_game_state_index());
    }

    // Slot arguments arrive as doubles; the model must receive the exact amounts, and nothing for NaN.
    void preflop_amount_writers_data()
    {
        // An empty text in the written column means that no signal is expected.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("fraction") << 2.5 << "2.5";
        // A whole double keeps one decimal place, so 10 is written as "10.0" and not "10".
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
        controller.change_bet_size(Player::BTN, value);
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
        // This class has no initTestCase, so the folders are set here, before the solutions path
        // is built.
        init_folders_at(program, program, FolderLayout::DEVELOPMENT_RUN);
        PreflopPokerTableModel model;
        PreflopPokerTableController controller(&model);
        controller.change_situation(int(Situation::HU));
        controller.change_effective_stack_size(10);
        controller.present_3h_opening_strategy();
        PreflopHistory history = model.historical_game_states();
        // The opening recorded step 0, so the entry exists; only its path is changed, to a file
        // that is not there.
        history[0].path = MONKER_SOLUTIONS_PATH() + "HU/HU_10bb/HU_10bb_missing.txt";
        model.set_historical_game_states(history);
        // Attached after the opening, whose own presentation would otherwise be counted.
        QSignalSpy present(&controller, &PreflopPokerTableController::present_strategy_signal);
        QVERIFY(!controller.present_step(0, history[0].path, "Start"));
        QCOMPARE(present.count(), 0);
        // The stored entry still names the missing file, so success here shows that the path
        // passed in is the one that counts.
        QVERIFY(
            controller.present_step(0, MONKER_SOLUTIONS_PATH() + "HU/HU_10bb/HU_10bb_SB_open.txt", "Start"));
        QCOMPARE(present.count(), 1);
        QCOMPARE(present.front().at(1).toBool(), true);
        QVERIFY(model.game_state().open_strategy);
    }
};

QTEST_GUILESS_MAIN(TestTableModels)
#include "tst_table_models.moc"
