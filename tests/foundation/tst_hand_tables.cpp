/*
 * Checks the fixed tables of cards, two-card combinations and hand types against one another, and
 * the map keyed by combinations. The 1326 combinations have a fixed order, and a combination's
 * position in it is the index shared by the text lookup, the matrix cell table and the map's
 * access by index. The hand matrix is 13 by 13, stored row after row. Nothing here needs an event
 * loop, so the main creates no application object.
 */
#include "foundation/combination_map.h"
#include "foundation/hand_tables.h"

#include <QtTest>

#include <set>
#include <string>

using namespace tv;

class TestHandTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pio_order_positions_data();
    void pio_order_positions();
    void pio_order_is_every_pair_once();
    void matrix_cells_data();
    void matrix_cells();
    void preflop_order_matches_matrix();
    void cards();
    void combination_map_keys();
};

void TestHandTables::pio_order_positions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("combination");
    QTest::newRow("first") << 0 << "2d2c";
    QTest::newRow("second") << 1 << "2h2c";
    QTest::newRow("third") << 2 << "2h2d";
    QTest::newRow("fourth") << 3 << "2s2c";
    // The four twos make 4 * 3 / 2 = 6 pairs at indexes 0 to 5, so the first combination with a
    // three is at 6.
    QTest::newRow("first non-pair") << 6 << "3c2c";
    QTest::newRow("third from last") << 1323 << "AsAc";
    QTest::newRow("second from last") << 1324 << "AsAd";
    // 52 cards give 52 * 51 / 2 = 1326 combinations, so the last index is 1325.
    QTest::newRow("last") << 1325 << "AsAh";
}

void TestHandTables::pio_order_positions()
{
    QFETCH(int, index);
    QFETCH(QString, combination);
    // The entry is read by address and length, so nothing here relies on a closing zero.
    QCOMPARE(QString::fromLatin1(pio_hand_order[static_cast<std::size_t>(index)].data(), 4), combination);
    const std::string text = combination.toStdString();
    QCOMPARE(combination_index(text), index);
    // The same two cards in the other order are the same combination.
    QCOMPARE(combination_index(text.substr(2, 2) + text.substr(0, 2)), index);
}

void TestHandTables::pio_order_is_every_pair_once()
{
    std::set<std::string> seen;
    for (std::size_t i = 0; i < pio_hand_order.size(); ++i) {
        const auto combination = pio_hand_order[i];
        // The higher rank is written first, 3c2c and not 2c3c. The comparison with the hand types
        // further down relies on this, as they also name the higher rank first.
        QVERIFY(rank_index(combination[0]) >= rank_index(combination[2]));
        QCOMPARE(combination_index(combination), int(i));
        seen.insert(std::string(combination));
    }
    QCOMPARE(seen.size(), NUM_COMBINATIONS);
    // -1 stands for no combination: here the same card twice, a text that is too short, and a rank
    // that does not exist.
    QCOMPARE(combination_index("AsAs"), -1);
    QCOMPARE(combination_index("AsA"), -1);
    QCOMPARE(combination_index("1sAh"), -1);
}

void TestHandTables::matrix_cells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("handType");
    QTest::newRow("top left") << 0 << 0 << "AA";
    QTest::newRow("suited above diagonal") << 0 << 1 << "AKs";
    QTest::newRow("offsuit below diagonal") << 1 << 0 << "AKo";
    QTest::newRow("top right") << 0 << 12 << "A2s";
    QTest::newRow("bottom left") << 12 << 0 << "A2o";
    QTest::newRow("middle pair") << 4 << 4 << "TT";
    QTest::newRow("low offsuit") << 12 << 11 << "32o";
    QTest::newRow("bottom right") << 12 << 12 << "22";
}

void TestHandTables::matrix_cells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, handType);
    // Rows and columns count from the ace down. Row 12, column 11 gives 12 * 13 + 11 = 167, the
    // cell of 32o.
    const auto cell = HAND_MATRIX_SEQUENCE[static_cast<std::size_t>(row * 13 + column)];
    QCOMPARE(QString::fromLatin1(cell.data(), int(cell.size())), handType);
    QCOMPARE(matrix_cell_index(handType.toStdString()), row * 13 + column);
}

void TestHandTables::preflop_order_matches_matrix()
{
    // Both tables hold the 169 hand types once each.
    std::set<std::string_view> matrix(HAND_MATRIX_SEQUENCE.begin(), HAND_MATRIX_SEQUENCE.end());
    std::set<std::string_view> preflop(preflop_order.begin(), preflop_order.end());
    QCOMPARE(matrix.size(), NUM_HAND_TYPES);
    QVERIFY(matrix == preflop);
    // The sets above ignore order, so the two ends of the preflop table are checked separately.
    QCOMPARE(QString::fromLatin1(preflop_order.front().data(), 2), QString("AA"));
    QCOMPARE(QString::fromLatin1(preflop_order.back().data(), 2), QString("22"));
    // Every combination's cell is the cell of its hand type.
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        const auto combination = pio_hand_order[i];
        const int cell = COMBINATION_MATRIX_CELL[i];
        const auto type = HAND_MATRIX_SEQUENCE[static_cast<std::size_t>(cell)];
        QCOMPARE(type[0], combination[0]);
        QCOMPARE(type[1], combination[2]);
        // Equal ranks are tested first, as a pair has no third letter: KhKd gives a blank, AsKs an
        // s and AsKd an o.
        const char kind
            = combination[0] == combination[2] ? ' ' : (combination[1] == combination[3] ? 's' : 'o');
        QCOMPARE(type.size() == 3 ? type[2] : ' ', kind);
    }
}

void TestHandTables::cards()
{
    QCOMPARE(all_possible_cards.size(), NUM_CARDS);
    // Cards go rank by rank from the ace down, four to a rank, clubs first and spades last. That
    // puts the king of clubs at 4 and the two of spades at 51.
    QCOMPARE(QString::fromLatin1(all_possible_cards[0].data(), 2), QString("Ac"));
    QCOMPARE(QString::fromLatin1(all_possible_cards[3].data(), 2), QString("As"));
    QCOMPARE(QString::fromLatin1(all_possible_cards[4].data(), 2), QString("Kc"));
    QCOMPARE(QString::fromLatin1(all_possible_cards[51].data(), 2), QString("2s"));
    std::set<std::string_view> unique(all_possible_cards.begin(), all_possible_cards.end());
    QCOMPARE(unique.size(), NUM_CARDS);
}

void TestHandTables::combination_map_keys()
{
    CombinationValues map;
    QVERIFY(map.insert_or_assign("KdAh", 0.5));
    QVERIFY(map.insert_or_assign("2c2d", 0.25));
    // The same two cards in the other order are the same entry; its first text and place stay.
    QVERIFY(map.insert_or_assign("AhKd", 0.75));
    // A refused key returns false and adds nothing, so the size is two after five calls.
    QVERIFY(!map.insert_or_assign("AhAh", 1.0));
    QVERIFY(!map.insert_or_assign("AhK", 1.0));
    QCOMPARE(map.size(), std::size_t(2));
    // Iteration follows insertion: KdAh comes first although 2d2c has index 0 in the fixed order.
    QCOMPARE(map.begin()->first.str(), std::string("KdAh"));
    QCOMPARE(*map.get("AhKd"), 0.75);
    // Index 0 is 2d2c, so access by index and by text must lead to the same entry, even though it
    // was inserted as 2c2d.
    QCOMPARE(map.get_by_index(0), map.get("2d2c"));
    QVERIFY(!map.get("AsAh"));
    // Keys read like texts.
    const auto& key = map.begin()->first;
    QCOMPARE(std::string("x") + key + "y", std::string("xKdAhy"));
    QVERIFY(key == "KdAh");
    QCOMPARE(key.substr(2), std::string("Ah"));
}

QTEST_APPLESS_MAIN(TestHandTables)
#include "tst_hand_tables.moc"
