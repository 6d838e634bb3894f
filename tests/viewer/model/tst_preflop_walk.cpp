/*
 * Walks the preflop controller and its table model through the lines of play in the solution
 * catalogues, from the opening decision until a hand ends or switches to postflop. initTestCase
 * sets the folders and loads the catalogues before every_line_data turns their stacks into rows.
 * Each row builds a fresh model and controller, and walk_from then recurses one history step per
 * level. The levels share a Walk tally and a list of hand-overs that a signal connection appends
 * to. Two smaller tests fix the opening file names and the starting stacks.
 */
#include "support/decimals.h"
#include "support/recording_controller.h"

#include "foundation/constants.h"
#include "foundation/poker_notation.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "viewer/model/preflop_poker_table_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tv;
using tv::test::dec;

namespace {

const std::string PROGRAM = TARNVALE_PROGRAM_DIR;

struct Walk {
    // Lines that came to an end, by a hand-over or by a message; an action that leads to another
    // decision is not counted.
    int lines = 0;
    int hand_overs = 0;
    // Hand-overs reached by a CALL or CHECK whose file name has no "Allin". It grows only together
    // with hand_overs and so cannot exceed it.
    int call_or_check_ends = 0;
};

} // namespace

class TestPreflopWalk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs initTestCase before the data functions, so the folders are set before the
        // conversion path is asked for, and the dictionaries are loaded before every_line_data
        // reads them.
        init_folders_at(PROGRAM, PROGRAM, FolderLayout::DEVELOPMENT_RUN);
        QVERIFY(get_selector_dict(monker_conversion_path()));
        QVERIFY(get_selector_dict_preflop(monker_conversion_path()));
        QVERIFY(get_preflop_to_postflop_map(monker_conversion_path()));
        init_error_handler(&m_reporter);
    }

    void opening_file_names_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<int>("stack");
        QTest::addColumn<QString>("file");
        QTest::newRow("button against small blind")
            << int(Situation::BTN_VS_SB) << 20 << "3H/3H_20bb/3H_20bb_BTN_open.txt";
        QTest::newRow("heads-up") << int(Situation::HU) << 10 << "HU/HU_10bb/HU_10bb_SB_open.txt";
        QTest::newRow("small blind: the button has folded")
            << int(Situation::SB_VS_BB) << 15 << "3H/3H_15bb/3H_15bb_BTN_fold.txt";
        QTest::newRow("stack below ten keeps two digits")
            << int(Situation::TH_ROUTING) << 8 << "3H/3H_08bb/3H_08bb_BTN_open.txt";
    }
    void opening_file_names()
    {
        QFETCH(int, situation);
        QFETCH(int, stack);
        QFETCH(QString, file);
        PreflopPokerTableModel model;
        PreflopPokerTableController controller(&model);
        // A spy counts only what is emitted after its construction, so it is attached before any
        // call. The count of 1 therefore also shows that changing the situation or the stack
        // presents nothing by itself.
        QSignalSpy present(&controller, &PreflopPokerTableController::present_strategy_signal);
        controller.change_situation(situation);
        controller.change_effective_stack_size(stack);
        controller.present_3h_opening_strategy();
        QCOMPARE(present.count(), 1);
        QCOMPARE(present.front().at(0).toString(), QString::fromStdString(MONKER_SOLUTIONS_PATH()) + file);
        // The opening records itself as step 0 and makes it active, which is the index every_line
        // starts its walk from.
        QCOMPARE(int(model.historical_game_states().size()), 1);
        QCOMPARE(model.active_game_state_index(), std::optional<int>(0));
    }

    void seats_at_the_start()
    {
        PreflopPokerTableModel model;
        QVERIFY(model.set_situation(int(Situation::BTN_VS_SB)));
        model.set_effective_stack_size(20);
        const GameStatePreflop& s = model.game_state();
        QCOMPARE(int(s.th_players.size()), 3);
        // With stacks of 20 the blinds are already posted: 20 - 0.5 = 19.5 and 20 - 1 = 19, and
        // the pot holds 0.5 + 1 = 1.5.
        QCOMPARE(s.stack_sizes[Player::SB], dec("19.5"));
        QCOMPARE(s.stack_sizes[Player::BB], Decimal(19));
        QCOMPARE(s.stack_sizes[Player::BTN], Decimal(20));
        QCOMPARE(s.pot_size, dec("1.5"));
        QCOMPARE(s.player_to_act, Player::BTN);
        QVERIFY(!model.set_situation(17));
    }

    // Every line of the catalogues from the first decision to its end, through the controller and
    // its history: each option is tried from its recorded step.
    void every_line_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("stack");
        // The label is the catalogue key and also the spot name that walk_from expects in a
        // hand-over. It does not always follow the enumerator: SB_VS_BB goes with BBvsSB.
        const std::vector<std::pair<Situation, std::string>> spots = { { Situation::HU, "HU" },
            { Situation::SB_VS_BB, "BBvsSB" }, { Situation::BTN_VS_BB, "BTNvsBB" },
            { Situation::BTN_VS_SB, "BTNvsSB" }, { Situation::TH_ROUTING, "3H" } };
        for (const auto& [situation, label] : spots) {
            const auto* stacks = MONKER_SOLUTIONS_DICT_PREFLOP.get(label);
            QVERIFY(stacks);
            for (const std::string& stack : *stacks)
                QTest::newRow((label + " " + stack).c_str())
                    << int(situation) << QString::fromStdString(label) << std::stoi(stack);
        }
    }
    void every_line()
    {
        QFETCH(int, situation);
        QFETCH(QString, label);
        QFETCH(int, stack);
        PreflopPokerTableModel model;
        PreflopPokerTableController controller(&model);
        controller.change_situation(situation);
        controller.change_effective_stack_size(stack);
        controller.present_3h_opening_strategy();
        QCOMPARE(model.active_game_state_index(), std::optional<int>(0));

        std::vector<QStringList> hand_overs;
        // Whether the signal arrives directly or queued, walk_from runs processEvents after each
        // action before it looks at the size of hand_overs.
        connect(&controller, &PreflopPokerTableController::switch_to_postflop_signal, this,
            [&](QString s, QString st, QString a) {
                hand_overs.push_back({ s, st, a });
            });
        Walk walk;
        walk_from(controller, model, 0, walk, hand_overs, label.toStdString(), stack);
        QVERIFY(walk.lines > 0);
        // Three-handed routing is exempt, because its lines may end without reaching a postflop
        // spot.
        if (Situation(situation) != Situation::TH_ROUTING)
            QVERIFY(walk.hand_overs > 0);
        QVERIFY(walk.call_or_check_ends <= walk.hand_overs);
    }

private:
    test::RecordingController m_reporter;

    // Tries each option of the step at index, depth first. The outcome is read from what changed:
    // a new hand-over, one more active history step, or neither. From index 0 an action that
    // continues gives 2 entries and active index 1, and the recursion goes on from 1.
    void walk_from(PreflopPokerTableController& controller, PreflopPokerTableModel& model, int index,
        Walk& walk, std::vector<QStringList>& hand_overs, const std::string& label, int stack)
    {
        // Copied, because the actions below change the history while the path and label are needed
        // again for each option.
        const PreflopHistoryEntry entry = model.historical_game_states().at(index);
        GameStatePreflop state = entry.state;
        const PlayerTH* seat = state.get_current_active_player();
        QVERIFY(seat && seat->actions());
        const PreflopOptions options = *seat->actions();
        for (const auto& [action, file] : options) {
            // Deeper levels leave the controller further down the line, so each option first goes
            // back to this step.
            QVERIFY(controller.present_step(index, entry.path, entry.label));
            const std::size_t steps = model.historical_game_states().size();
            const std::size_t switches = hand_overs.size();
            // Delivers what is still pending, so that a late message is not counted against the
            // action applied next.
            QCoreApplication::processEvents();
            const std::size_t messages = m_reporter.messages.size();
            // The catalogue spells the action ALLIN while the controller and the history labels
            // use ALL-IN.
            controller.apply_action(action == "ALLIN" ? "ALL-IN" : action);
            QCoreApplication::processEvents();
            // a called all-in has no postflop play
            const bool ended_in_call
                = (action == "CALL" || action == "CHECK") && file.find("Allin") == std::string::npos;
            if (hand_overs.size() > switches) {
                ++walk.lines;
                ++walk.hand_overs;
                if (ended_in_call)
                    ++walk.call_or_check_ends;
                const QStringList& spot = hand_overs.back();
                // A hand-over adds no step and leaves nothing deeper than the current one: at
                // index 1 two entries remain.
                QCOMPARE(int(model.historical_game_states().size()), int(index) + 1);
                // a button that folds leaves the blinds' spot, whatever was chosen
                if (label != "3H" && (label == "BBvsSB" || file.find("_BTN_fold") == std::string::npos))
                    QCOMPARE(spot.at(0).toStdString(), label);
                QCOMPARE(spot.at(1).toInt(), stack);
                // The three announced texts must lead to an existing postflop entry: spot, then
                // stack, then action line.
                const auto* spots = MONKER_SOLUTIONS_DICT.get(spot.at(0).toStdString());
                QVERIFY(spots);
                const auto* actions = spots->get(spot.at(1).toStdString());
                QVERIFY(actions);
                QVERIFY(
                    std::find(actions->begin(), actions->end(), spot.at(2).toStdString()) != actions->end());
            } else if (model.historical_game_states().size() == std::size_t(index) + 2
                && model.active_game_state_index() == std::optional<int>(index + 1)) {
                QCOMPARE(model.historical_game_states().at(index + 1).label,
                    action == "ALLIN" ? "ALL-IN" : action);
                walk_from(controller, model, index + 1, walk, hand_overs, label, stack);
                // QVERIFY and QCOMPARE return only from the function they stand in, so a failure
                // in a deeper level has to be passed up here or the loop would carry on.
                if (QTest::currentTestFailed())
                    return;
            } else {
                ++walk.lines;
                QVERIFY2(!ended_in_call || label == "3H", ("call without a hand-over: " + file).c_str());
                QCOMPARE(model.historical_game_states().size(), steps); // an ended line records nothing
                // and says why: a three-way call reaches a flop nobody solved, every other end is the
                // end of the hand
                QCOMPARE(m_reporter.messages.size(), messages + 1);
                const std::string expected = ended_in_call ? "NO SOLUTION" : "HAND OVER";
                QCOMPARE(m_reporter.messages.back().title, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPreflopWalk)
#include "tst_preflop_walk.moc"
