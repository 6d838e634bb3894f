/*
 * Checks how decisions are graded from action frequencies, how EV differences are taken, and how
 * both feed the session statistics and the hot streak. Small helpers build ordered action tables,
 * turn rankings into comparable text and assemble a hero's decision cell. That cell gets its
 * ranking and differences from the functions under test, so an error in those can also show up in
 * the statistics tests.
 */
#include "support/sample_hands.h"
#include "trainer/model/grading.h"

#include <QtTest>

#include <cmath>

// Test tables only; the library declares no metatype for these shared map types.
Q_DECLARE_METATYPE(tv::ActionValues)

using namespace tv;
using tv::test::counts;

namespace {

using Grades = QList<QPair<QString, QString>>;

// Keeps the order of the items, which matters because a tie in frequency goes to the action listed
// first.
ActionValues values(const QList<QPair<QString, double>>& items)
{
    ActionValues out;
    for (const auto& [key, value] : items)
        out.append_new(key.toStdString(), value);
    return out;
}

// The result is a list in the order of the rankings, so comparing it checks the order of the
// actions as well as their grades.
Grades texts(const ActionRankings& rankings)
{
    Grades out;
    for (const auto& [key, ranking] : rankings)
        out.append({ QString::fromStdString(key), QString(text_of(ranking)) });
    return out;
}

// `used` should be a key of both tables, since the statistics look at the grade and the difference
// of the action taken.
HandInfoCell hero_cell(const ActionValues& frequencies, const ActionValues& evs, const std::string& used)
{
    DecisionCell cell;
    cell.pos = "BB";
    cell.frequencies = frequencies;
    cell.ranking = get_ranking_for_frequencies(frequencies);
    cell.evs = evs;
    cell.ev_diffs = get_ev_diffs_from_evs(evs);
    cell.used_action = used;
    return HandInfoCell::hero(cell);
}

} // namespace

class TestGrading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ranking_data();
    void ranking();
    void ev_diffs_data();
    void ev_diffs();
    void session_stats();
    void stats_without_ev_differences_stay_finite();
    void hot_streak();
};

// The highest frequency is Best. For the other actions, above 0.02 is Correct, above 0.003 up to
// 0.02 is Mistake, and 0.003 or less is Blunder; rows on and just above each limit fix which side
// it belongs to.
void TestGrading::ranking_data()
{
    QTest::addColumn<ActionValues>("frequencies");
    QTest::addColumn<Grades>("expected");
    QTest::newRow("0.6 / 0.4: best and correct") << values({ { "CHECK", 0.6 }, { "BET 2.5", 0.4 } })
                                                 << Grades { { "CHECK", "Best" }, { "BET 2.5", "Correct" } };
    QTest::newRow("0.985 / 0.015: mistake") << values({ { "CHECK", 0.985 }, { "BET 2.5", 0.015 } })
                                            << Grades { { "CHECK", "Best" }, { "BET 2.5", "Mistake" } };
    QTest::newRow("0.998 / 0.002: blunder") << values({ { "CHECK", 0.998 }, { "BET 2.5", 0.002 } })
                                            << Grades { { "CHECK", "Best" }, { "BET 2.5", "Blunder" } };
    QTest::newRow("exactly 0.02 is a mistake") << values({ { "CHECK", 0.98 }, { "BET 2.5", 0.02 } })
                                               << Grades { { "CHECK", "Best" }, { "BET 2.5", "Mistake" } };
    QTest::newRow("just above 0.02 is correct") << values({ { "CHECK", 0.9799 }, { "BET 2.5", 0.0201 } })
                                                << Grades { { "CHECK", "Best" }, { "BET 2.5", "Correct" } };
    QTest::newRow("exactly 0.003 is a blunder") << values({ { "CHECK", 0.997 }, { "BET 2.5", 0.003 } })
                                                << Grades { { "CHECK", "Best" }, { "BET 2.5", "Blunder" } };
    QTest::newRow("just above 0.003 is a mistake")
        << values({ { "CHECK", 0.9969 }, { "BET 2.5", 0.0031 } })
        << Grades { { "CHECK", "Best" }, { "BET 2.5", "Mistake" } };
    QTest::newRow("tie: the first in order is best") << values(
        { { "CHECK", 0.5 }, { "BET 2.5", 0.5 } }) << Grades { { "CHECK", "Best" }, { "BET 2.5", "Correct" } };
    // The best action stands last here, and the grades must still come back in the order of the
    // input, not sorted by quality.
    QTest::newRow("best need not come first")
        << values({ { "FOLD", 0.0 }, { "CALL", 0.3 }, { "RAISE 9", 0.7 } })
        << Grades { { "FOLD", "Blunder" }, { "CALL", "Correct" }, { "RAISE 9", "Best" } };
    QTest::newRow("single action") << values({ { "CHECK", 1.0 } }) << Grades { { "CHECK", "Best" } };
    QTest::newRow("empty") << ActionValues {} << Grades {};
}

void TestGrading::ranking()
{
    QFETCH(ActionValues, frequencies);
    QFETCH(Grades, expected);
    QCOMPARE(texts(get_ranking_for_frequencies(frequencies)), expected);
}

void TestGrading::ev_diffs_data()
{
    QTest::addColumn<ActionValues>("evs");
    QTest::addColumn<ActionValues>("expected");
    // A difference is the action's EV minus the highest EV at the node, so it is 0 for the best
    // action and negative for a worse one: 1.2 - 1.5 for the check.
    QTest::newRow("check 1.2, bet 1.5") << values({ { "CHECK", 1.2 }, { "BET 2.5", 1.5 } })
                                        << values({ { "CHECK", 1.2 - 1.5 }, { "BET 2.5", 0.0 } });
    // The highest EV is the fold's 0, so the values come back unchanged.
    QTest::newRow("negative evs") << values({ { "FOLD", 0.0 }, { "CALL", -2.0 } })
                                  << values({ { "FOLD", 0.0 }, { "CALL", -2.0 } });
    QTest::newRow("empty") << ActionValues {} << ActionValues {};
}

void TestGrading::ev_diffs()
{
    QFETCH(ActionValues, evs);
    QFETCH(ActionValues, expected);
    const auto diffs = get_ev_diffs_from_evs(evs);
    // Comparing the keys first makes sure that each lookup below finds its entry and that no extra
    // action slips through.
    QCOMPARE(diffs.keys(), expected.keys());
    for (const auto& [key, value] : expected)
        QCOMPARE(*diffs.get(key), value);
    // A node without an EV table gives an empty result instead of failing.
    QVERIFY(get_ev_diffs_from_evs(std::optional<ActionValues> {}).empty());
}

void TestGrading::session_stats()
{
    // Two hero decisions with differences -0.3 and 0; the villain's cell and the street cell count nothing.
    HandInfo hand;
    hand[0] = HandInfoCell::street({ Decimal(5), { "Ah", "Kd", "7c" }, "FLOP" });
    hand[1] = hero_cell(values({ { "CHECK", 0.6 }, { "BET 2.5", 0.4 } }),
        values({ { "CHECK", 1.2 }, { "BET 2.5", 1.5 } }), "CHECK");
    DecisionCell villain;
    // The villain's cell carries a blunder and a loss of 5, so counting it by mistake would upset
    // both the grades and the sums below.
    villain.pos = "BTN";
    villain.ev_diffs = values({ { "CHECK", -5.0 } });
    villain.ranking = ActionRankings { { "CHECK", GTOTrainerActionRanking::BLUNDER } };
    villain.used_action = "CHECK";
    hand[2] = HandInfoCell::villain(villain);
    // Folding has the best EV, 0.4, but a frequency of only 0.1. It is graded Correct by frequency
    // and still adds a difference of 0.
    hand[3] = hero_cell(
        values({ { "FOLD", 0.1 }, { "CALL", 0.9 } }), values({ { "FOLD", 0.4 }, { "CALL", 0.0 } }), "FOLD");

    QVERIFY(hero_acted(hand));
    const auto stats = update_session_stats(SessionStats {}, hand);
    QCOMPARE(stats.best_actions, 1);
    QCOMPARE(stats.correct_actions, 1);
    QCOMPARE(stats.mistake_actions + stats.blunder_actions, 0);
    QCOMPARE(stats.action_evs.size(), std::size_t(2));
    // The hand loses -0.3 + 0 = -0.3. Over two decisions that is -0.15 per action, and over one
    // hand -0.3. The tolerance is there because 1.2 - 1.5 is not exactly -0.3 in floating point.
    QVERIFY(std::abs(stats.current_hand_ev_loss - -0.3) < 1e-12);
    QVERIFY(std::abs(stats.avg_action_ev_loss - -0.15) < 1e-12);
    QVERIFY(std::abs(stats.avg_hand_ev_loss - -0.3) < 1e-12);
    QVERIFY(std::abs(stats.total_ev_loss - -0.3) < 1e-12);

    // A second, flawless hand halves the mean per hand and keeps the total.
    HandInfo second;
    second[1] = hero_cell(values({ { "CHECK", 1.0 } }), values({ { "CHECK", 0.5 } }), "CHECK");
    const auto after = update_session_stats(stats, second);
    QCOMPARE(after.hand_evs.size(), std::size_t(2));
    QCOMPARE(after.best_actions, 2);
    QVERIFY(std::abs(after.avg_hand_ev_loss - -0.15) < 1e-12);
    // Three decisions now share the loss: -0.3 / 3 = -0.1. The mean per hand is -0.3 / 2 = -0.15.
    QVERIFY(std::abs(after.avg_action_ev_loss - -0.1) < 1e-12);
    QVERIFY(std::abs(after.total_ev_loss - -0.3) < 1e-12);

    HandInfo villain_only;
    villain_only[2] = hand[2];
    // A decision cell alone is not enough; it has to be the hero's.
    QVERIFY(!hero_acted(villain_only));
}

void TestGrading::stats_without_ev_differences_stay_finite()
{
    // A hero decision at a node without EV table adds no difference; the means must not divide by zero.
    DecisionCell cell;
    cell.pos = "SB";
    cell.frequencies = values({ { "CHECK", 1.0 } });
    cell.ranking = get_ranking_for_frequencies(cell.frequencies);
    cell.used_action = "CHECK";
    HandInfo hand;
    hand[1] = HandInfoCell::hero(cell);
    const auto stats = update_session_stats(SessionStats {}, hand);
    // The grade still counts although no EV difference is recorded, so the number of graded
    // actions can exceed the size of action_evs.
    QCOMPARE(stats.best_actions, 1);
    QVERIFY(stats.action_evs.empty());
    QCOMPARE(stats.avg_action_ev_loss, 0.0);
    QCOMPARE(stats.avg_hand_ev_loss, 0.0);
    QVERIFY(std::isfinite(stats.avg_action_ev_loss) && std::isfinite(stats.avg_hand_ev_loss));
}

void TestGrading::hot_streak()
{
    // Hands graded (Best), (Best, Correct), (Correct, Mistake), (Best) give 1, 2, 0, 1; the first signal
    // comes from the session start with all counts 0.
    const QList<SessionStats> signals_seen { counts(0, 0, 0, 0), counts(1, 0, 0, 0), counts(2, 1, 0, 0),
        counts(2, 2, 1, 0), counts(3, 2, 1, 0) };
    // The streak counts hands, not decisions: the second hand has two good actions and raises it
    // by one.
    const QList<int> expected { 0, 1, 2, 0, 1 };
    std::optional<SessionStats> previous;
    int streak = 0;
    for (int i = 0; i < signals_seen.size(); ++i) {
        streak = next_hot_streak(previous, signals_seen[i], streak);
        QCOMPARE(streak, expected[i]);
        // Stored only after the comparison, because the next step needs the totals of the signal
        // before it.
        previous = signals_seen[i];
    }
    // With no earlier signal the totals themselves count as the first hand: one best action gives
    // 1, and a bad one beside it gives 0.
    QCOMPARE(next_hot_streak(std::nullopt, counts(1, 0, 0, 0), 0), 1);
    QCOMPARE(next_hot_streak(std::nullopt, counts(1, 0, 0, 1), 0), 0);
}

QTEST_APPLESS_MAIN(TestGrading)
#include "tst_grading.moc"
