/*
 * Checks that flops which differ only in their suits lead to one canonical file, and that cards
 * and node paths can be carried over to its suits and back. A flop yields a suit map, the map
 * translates boards and node paths, and the inverse map undoes the translation. Besides the chosen
 * rows, one test goes through every possible flop and compares the totals with the known counts.
 * The last rows fix which maps are valid at all, on which the inverse depends.
 */
#include "sources/suit_canonicalisation.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <set>

using namespace tv;

class TestLocalSuits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tree_path_data();
    void tree_path();
    void every_flop_in_every_order();
    void node_path_data();
    void node_path();
    void board_with_turn_and_too_few_cards();
    void suit_maps_data();
    void suit_maps();
};

void TestLocalSuits::tree_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hasMap");
    const QString base = "/trees/HU/HU_50bb_OR25_C/HU_50bb_OR25_C_";
    QTest::newRow("pair high, first order") << base + "AhAd5c.cfr" << base + "AdAh5c.cfr" << true;
    QTest::newRow("pair high, other order") << base + "AdAh5c.cfr" << base + "AdAh5c.cfr" << true;
    QTest::newRow("pair with two suits on it") << base + "KsKd5h.cfr" << base + "KdKh5c.cfr" << true;
    QTest::newRow("trips") << base + "7s7h7d.cfr" << base + "7c7d7h.cfr" << true;
    QTest::newRow("monotone") << base + "9h6h2h.cfr" << base + "9c6c2c.cfr" << true;
    QTest::newRow("rainbow, already canonical") << base + "AhKd5c.cfr" << base + "AhKd5c.cfr" << true;
    // The cards are sorted by rank and the missing ending is added, so both spellings of a path
    // end at the same file.
    QTest::newRow("no extension") << base + "5cKdAh" << base + "AhKd5c.cfr" << true;
    QTest::newRow("no flop at the end") << "/trees/HU/HU_50bb_OR25_C.cfr"
                                        << "/trees/HU/HU_50bb_OR25_C.cfr" << false;
    // The last part of the name has to be exactly three cards. Four cards leave the path untouched
    // and give no map.
    QTest::newRow("flop text too long") << base + "AhKd5c7s.cfr" << base + "AhKd5c7s.cfr" << false;
}

void TestLocalSuits::tree_path()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(bool, hasMap);
    const auto result = canonical_tree_path(path.toStdString());
    QCOMPARE(QString::fromStdString(result.path), expected);
    QCOMPARE(result.suit_map.has_value(), hasMap);
    if (hasMap)
        QVERIFY(is_valid_suit_map(*result.suit_map));
}

// Flops that are the same up to suits must share one file, and only those.
void TestLocalSuits::every_flop_in_every_order()
{
    const std::string ranks = "23456789TJQKA", suits = "cdhs";
    std::vector<std::string> deck;
    for (char r : ranks)
        for (char s : suits)
            deck.push_back({ r, s });
    std::set<std::string> canonical;
    int flops = 0;
    // Indices that rise from a to c visit each set of three cards once: 52 * 51 * 50 / 6 = 22100.
    for (std::size_t a = 0; a < deck.size(); ++a)
        for (std::size_t b = a + 1; b < deck.size(); ++b)
            for (std::size_t c = b + 1; c < deck.size(); ++c) {
                ++flops;
                std::array<std::string, 3> cards { deck[a], deck[b], deck[c] };
                // next_permutation runs through all six orders only when it starts from the sorted
                // one.
                std::sort(cards.begin(), cards.end());
                std::set<std::string> images;
                do {
                    const auto image = canonical_flop(cards[0] + cards[1] + cards[2]);
                    QVERIFY(image.has_value());
                    images.insert(*image);
                } while (std::next_permutation(cards.begin(), cards.end()));
                // All six orders of the same three cards have to give one and the same image.
                QCOMPARE(int(images.size()), 1);
                canonical.insert(*images.begin());
            }
    QCOMPARE(flops, 22100);
    // The count by hand: 13 trips, 13 * 12 = 156 paired rank choices with 2 suit patterns each,
    // and 286 choices of three ranks with 5 patterns each, so 13 + 312 + 1430 = 1755. A larger
    // number means equal flops were kept apart, a smaller one that different flops were merged.
    QCOMPARE(int(canonical.size()), 1755);
    // Every canonical flop is its own image.
    for (const auto& flop : canonical)
        QCOMPARE(QString::fromStdString(*canonical_flop(flop)), QString::fromStdString(flop));
}

void TestLocalSuits::node_path_data()
{
    QTest::addColumn<QString>("flop");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rainbow keeps every suit") << "AhKd5c"
                                              << "r:0:c:c:Ts"
                                              << "r:0:c:c:Ts";
    // A lone "c" is an action and not the suit of clubs, so it stays while Th becomes Tc. Spades
    // are not on the flop and keep their suit.
    QTest::newRow("monotone hearts to clubs") << "9h6h2h"
                                              << "r:0:b30:c:Th:c:2s"
                                              << "r:0:b30:c:Tc:c:2s";
    QTest::newRow("bets and checks stay") << "KsKd5h"
                                          << "r:0:b25:b90:c"
                                          << "r:0:b25:b90:c";
    QTest::newRow("root") << "KsKd5h"
                          << "r:0"
                          << "r:0";
}

void TestLocalSuits::node_path()
{
    QFETCH(QString, flop);
    QFETCH(QString, node);
    QFETCH(QString, expected);
    const auto map = make_suit_map(*split_cards(flop.toStdString()));
    QCOMPARE(QString::fromStdString(map_node_path(node.toStdString(), map)), expected);
    // Mapping back with the inverse gives the real path again.
    const auto back = map_node_path(map_node_path(node.toStdString(), map), inverse_suit_map(map));
    QCOMPARE(QString::fromStdString(back), node);
}

void TestLocalSuits::board_with_turn_and_too_few_cards()
{
    const auto map = make_suit_map({ "9h", "6h", "2h" });
    // The flop cards come in any order and are put into the canonical one, here 9, 6, 2. Turn and
    // river keep their places after them and only change suits: Kh becomes Kc, 3s stays.
    const auto board = board_under_suit_map({ "2h", "9h", "6h", "Kh", "3s" }, map);
    QVERIFY(board.has_value());
    QCOMPARE(QStringList({ "9c", "6c", "2c", "Kc", "3s" }).join(' '),
        QString::fromStdString(
            (*board)[0] + " " + (*board)[1] + " " + (*board)[2] + " " + (*board)[3] + " " + (*board)[4]));
    // Fewer than three cards make no flop, so there is no board.
    QVERIFY(!board_under_suit_map({ "9h", "6h" }, map).has_value());
}

void TestLocalSuits::suit_maps_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("valid");
    QTest::newRow("identity") << "ccddhhss" << true;
    // Here h and s both go to s, so no suit leads to c and the map cannot be reversed, whatever
    // the row is called.
    QTest::newRow("permutation") << "cddhhsss" << false;
    QTest::newRow("rotation") << "cddhhssc" << true;
    QTest::newRow("three keys") << "cdd hhs" << false;
    QTest::newRow("unknown suit") << "cxddhhss" << false;
    QTest::newRow("image twice") << "ccdchhss" << false;
}

void TestLocalSuits::suit_maps()
{
    QFETCH(QString, map);
    QFETCH(bool, valid);
    SuitMap suits;
    const auto text = map.toStdString();
    // The text is read as pairs of suit and image: "cddhhssc" means c to d, d to h, h to s and s
    // to c. An odd last character is dropped, so "cdd hhs" gives three keys.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        suits[text[i]] = text[i + 1];
    QCOMPARE(is_valid_suit_map(suits), valid);
    // The inverse of an invalid map is empty, which lets a caller notice it.
    QCOMPARE(inverse_suit_map(suits).empty(), !valid);
}

QTEST_GUILESS_MAIN(TestLocalSuits)
#include "tst_local_suits.moc"
