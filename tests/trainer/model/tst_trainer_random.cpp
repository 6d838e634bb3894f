/*
 * Checks the trainer's random draws: cards, hole cards, villain actions and drills. Tests build a
 * TrainerRandom from a fixed seed and pass it to the sampling functions, so a failing run fails
 * the same way again. Expected sets are exact where the rules leave one outcome, and are ranges of
 * counts where chance decides. Samplers with nothing to draw from must hand back an empty
 * optional.
 */
#include "trainer/model/trainer_random.h"

#include <QtTest>

#include <set>

// Test tables only; the library declares no metatype for these shared map types.
Q_DECLARE_METATYPE(tv::ActionValues)
Q_DECLARE_METATYPE(tv::CombinationValues)

using namespace tv;

namespace {

// Builds a weighted range from literals. A combination listed twice keeps its last weight, because
// insert_or_assign overwrites.
CombinationValues range_of(const QList<QPair<QString, double>>& items)
{
    CombinationValues out;
    for (const auto& [combination, weight] : items)
        out.insert_or_assign(combination.toStdString(), weight);
    return out;
}

int count_of(const QStringList& drawn, const QString& value)
{
    return drawn.count(value);
}

} // namespace

class TestTrainerRandom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void same_seed_same_hands();
    void hole_cards_avoid_dead_cards();
    void dealing_without_live_combination_ends_data();
    void dealing_without_live_combination_ends();
    void turn_and_river_avoid_dead_cards();
    void villain_action_data();
    void villain_action();
    void drill();
};

void TestTrainerRandom::same_seed_same_hands()
{
    // Draws five cards for one hand of one seed. Every call passes an empty dead list, so the
    // result is a sequence to compare and not a legal deal.
    auto deal = [](std::uint64_t seed, std::uint64_t hand) {
        TrainerRandom random(seed);
        random.start_hand(hand);
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << QString::fromStdString(*sample_card({}, random));
        return out;
    };
    QCOMPARE(deal(42, 7), deal(42, 7));
    QVERIFY(deal(42, 7) != deal(42, 8));
    QVERIFY(deal(42, 7) != deal(43, 7));
    // Hand 7 deals the same whether or not hands before it were dealt.
    TrainerRandom random(42);
    // Hand 3 uses up a draw first; start_hand(7) must still give the first card that a fresh
    // generator gives for hand 7.
    random.start_hand(3);
    sample_card({}, random);
    random.start_hand(7);
    QCOMPARE(QString::fromStdString(*sample_card({}, random)), deal(42, 7).front());
}

void TestTrainerRandom::hole_cards_avoid_dead_cards()
{
    // Only AsKs can come up: AhKd is blocked by Ah despite its weight of 5, 7c7d is blocked by 7c,
    // and QhJh weighs nothing.
    const auto range = range_of({ { "AhKd", 5.0 }, { "AsKs", 1.0 }, { "7c7d", 1.0 }, { "QhJh", 0.0 } });
    const Cards dead { "Ah", "7c", "2d" };
    TrainerRandom random(1);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto cards = sample_hole_cards(range, dead, random);
        QVERIFY(cards && cards->size() == 2);
        // Joins the two cards in the order returned, so the final comparison also fixes that
        // order.
        seen.insert((*cards)[0] + (*cards)[1]);
    }
    QCOMPARE(seen, (std::set<std::string> { "AsKs" }));
}

void TestTrainerRandom::dealing_without_live_combination_ends_data()
{
    QTest::addColumn<CombinationValues>("range");
    QTest::addColumn<QStringList>("dead");
    QTest::newRow("empty range") << CombinationValues {} << QStringList {};
    QTest::newRow("all weights zero") << range_of({ { "AhKd", 0.0 }, { "AsKs", 0.0 } }) << QStringList {};
    // Kd blocks AhKd, and AsKs is free but weighs 0, so neither rule alone empties this range.
    QTest::newRow("every weighted combination blocked")
        << range_of({ { "AhKd", 1.0 }, { "AsKs", 0.0 } }) << QStringList { "Kd" };
    QTest::newRow("negative weight") << range_of({ { "AhKd", -1.0 } }) << QStringList {};
}

void TestTrainerRandom::dealing_without_live_combination_ends()
{
    QFETCH(CombinationValues, range);
    QFETCH(QStringList, dead);
    Cards dead_cards;
    for (const auto& card : dead)
        dead_cards.push_back(card.toStdString());
    TrainerRandom random(9);
    QVERIFY(!sample_hole_cards(range, dead_cards, random));
}

void TestTrainerRandom::turn_and_river_avoid_dead_cards()
{
    // Seven dead cards leave 52 - 7 = 45. Each draw joins the dead list, so the loop uses up the
    // deck and one more draw must find nothing.
    Cards dead { "Ah", "Kd", "7c", "Qs", "Js", "9h", "9d" };
    TrainerRandom random(5);
    for (int i = 0; i < 45; ++i) {
        const auto card = sample_card(dead, random);
        QVERIFY(card);
        QVERIFY(std::find(dead.begin(), dead.end(), *card) == dead.end());
        dead.push_back(*card);
    }
    QVERIFY(!sample_card(dead, random));
}

void TestTrainerRandom::villain_action_data()
{
    QTest::addColumn<ActionValues>("frequencies");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("checks_at_least");
    QTest::addColumn<int>("checks_at_most");
    const ActionValues mostly_check { { "CHECK", 0.95 }, { "BET 2.5", 0.05 } };
    const ActionValues even { { "CHECK", 0.5 }, { "BET 2.5", 0.5 } };
    // 1000 draws each.
    QTest::newRow("threshold 10 drops the bet") << mostly_check << 10 << 1000 << 1000;
    // Both 95 and 5 lie below 99, so no action passes and the draw falls back on the full
    // frequencies: about 950 checks are expected.
    QTest::newRow("threshold 99 mixes") << mostly_check << 99 << 900 << 990;
    QTest::newRow("threshold 60 leaves no candidate") << even << 60 << 430 << 570;
    // In floating point 0.29 * 100 is slightly under 29 and truncates to 28, which is below 29 but
    // passes a threshold of 28. The next row then expects about 710 checks.
    QTest::newRow("0.29 counts as 28: dropped at 29")
        << ActionValues { { "CHECK", 0.71 }, { "BET 2.5", 0.29 } } << 29 << 1000 << 1000;
    QTest::newRow("0.29 kept at 28") << ActionValues { { "CHECK", 0.71 }, { "BET 2.5", 0.29 } } << 28 << 650
                                     << 770;
}

void TestTrainerRandom::villain_action()
{
    QFETCH(ActionValues, frequencies);
    QFETCH(int, threshold);
    QFETCH(int, checks_at_least);
    QFETCH(int, checks_at_most);
    TrainerRandom random(2026);
    QStringList drawn;
    // A draw without an action becomes an empty string, which counts as neither action, so the sum
    // of 1000 below would expose it.
    for (int i = 0; i < 1000; ++i)
        drawn << QString::fromStdString(sample_villain_action(frequencies, threshold, random).value_or(""));
    const int checks = count_of(drawn, "CHECK");
    QVERIFY2(checks >= checks_at_least && checks <= checks_at_most, qPrintable(QString::number(checks)));
    QCOMPARE(checks + count_of(drawn, "BET 2.5"), 1000);
    // With no actions, or only weightless ones, there is no fallback to mix from, whatever the
    // row's threshold.
    QVERIFY(!sample_villain_action({}, threshold, random));
    QVERIFY(!sample_villain_action(ActionValues { { "CHECK", 0.0 } }, threshold, random));
}

void TestTrainerRandom::drill()
{
    TrainerSettings settings;
    settings.situation = { "HU_25_Open-2.5" };
    settings.board = { "AhKd7c" };
    settings.hero_pos = HeroPosition::ANY;
    TrainerRandom random(3);
    std::set<std::string> positions;
    // ANY must be resolved to a concrete side in each drill; 50 draws give both sides room to
    // appear.
    for (int i = 0; i < 50; ++i) {
        const auto drill = get_random_drill(settings, random);
        QCOMPARE(*drill.situation, std::string("HU_25_Open-2.5"));
        QCOMPARE(*drill.board, (Cards { "Ah", "Kd", "7c" }));
        positions.insert(text_of(*drill.hero_pos));
    }
    QCOMPARE(positions, (std::set<std::string> { "IP", "OOP" }));

    settings.hero_pos = HeroPosition::OOP;
    // Three characters cannot split into two-character cards, so the text comes back whole as one
    // entry. The emptied situation list leaves only the drill's situation unset.
    settings.board = { "odd" };
    settings.situation.clear();
    const auto drill = get_random_drill(settings, random);
    QVERIFY(!drill.situation);
    QCOMPARE(*drill.board, (Cards { "odd" }));
    QCOMPARE(std::string(text_of(*drill.hero_pos)), std::string("OOP"));
}

QTEST_APPLESS_MAIN(TestTrainerRandom)
#include "tst_trainer_random.moc"
