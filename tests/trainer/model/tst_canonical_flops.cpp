/*
 * Checks the list of flop classes that differ by more than a renaming of suits, the function that
 * maps a flop to its class, and the two groupings built on the list. Expected sizes are fixed
 * numbers that follow from counting rank and suit patterns, so a wrong class shows up as a wrong
 * count. Sample flops then pin down where single boards belong. Tests with a matching _data slot
 * run once for each of its rows, and no state is carried between tests.
 */
#include "trainer/model/canonical_flops.h"

#include <QtTest>

#include <set>

using namespace tv;

namespace {

// Walks suit, rank and top-card label down to the "All" leaf. Each step is dereferenced without a
// check, so the labels must exist in the tree, even for a class that holds no flops.
int count_at(const BoardTextureTree& tree, const char* suit, const char* rank, const char* card)
{
    return static_cast<int>(tree.get(suit)->get(rank)->get(card)->get("All")->size());
}

// Searches linearly, so it works on a list in any order.
bool contains(const FlopList& list, const std::string& flop)
{
    return std::find(list.begin(), list.end(), flop) != list.end();
}

} // namespace

class TestCanonicalFlops : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void list_is_every_class_once();
    void canonical_form_data();
    void canonical_form();
    void class_counts_data();
    void class_counts();
    void connectedness_data();
    void connectedness();
    void tree_shape();
};

// The list must be sorted, free of duplicates, made of canonical forms only, and reached in full
// from the real deck.
void TestCanonicalFlops::list_is_every_class_once()
{
    const auto& boards = all_boards();
    // 13 trips, 13 * 12 * 2 = 312 paired boards and 286 * 5 = 1430 boards of three ranks make
    // 1755. Three different ranks allow five suit patterns: one monotone, three twotone and one
    // rainbow.
    QCOMPARE(boards.size(), std::size_t(1755));
    QCOMPARE(QString::fromStdString(boards.front()), QString("2c2d2h"));
    QCOMPARE(QString::fromStdString(boards[1]), QString("3c2c2d"));
    QCOMPARE(QString::fromStdString(boards[2]), QString("3c3d2c"));
    QCOMPARE(QString::fromStdString(boards.back()), QString("Th9d8c"));
    QCOMPARE(QString::fromStdString(boards[boards.size() - 2]), QString("Th9d7c"));
    // The order is that of plain character comparison, and the binary search further down depends
    // on it.
    QVERIFY(std::is_sorted(boards.begin(), boards.end()));
    QCOMPARE(std::set<std::string>(boards.begin(), boards.end()).size(), boards.size());
    // A listed flop must map to itself; otherwise looking up a canonical form could lead to a
    // different entry.
    for (const auto& flop : boards)
        QCOMPARE(QString::fromStdString(canonical_flop(flop).value_or("")), QString::fromStdString(flop));

    // Aces stand after the nines and before J, K, Q, T.
    const auto first_ace
        = std::find_if(boards.begin(), boards.end(), [](const std::string& f) { return f[0] == 'A'; });
    QCOMPARE((first_ace - 1)->at(0), '9');
    // 379 boards have an ace on top: 1 of trips, 24 with paired aces, 24 with one ace and a lower
    // pair, and 66 * 5 = 330 with three ranks. The board right after them therefore starts with J.
    QCOMPARE((first_ace + 379)->at(0), 'J');

    const std::string ranks = "23456789TJQKA";
    const std::string suits = "shdc";
    std::vector<std::string> deck;
    // The braces make a text of the two characters. With parentheses, the rank would be taken as a
    // repeat count for the suit.
    for (char r : ranks)
        for (char s : suits)
            deck.push_back(std::string { r, s });
    std::set<std::string> reached;
    int flops = 0;
    // a < b < c visits each set of three cards once, which gives 52 * 51 * 50 / 6 = 22100 flops.
    for (std::size_t a = 0; a < deck.size(); ++a)
        for (std::size_t b = a + 1; b < deck.size(); ++b)
            for (std::size_t c = b + 1; c < deck.size(); ++c) {
                // The cards go in as c, a, b, so they are not in falling order and the function
                // has to sort them itself.
                const auto canonical = canonical_flop(deck[c] + deck[a] + deck[b]);
                QVERIFY(canonical && std::binary_search(boards.begin(), boards.end(), *canonical));
                reached.insert(*canonical);
                ++flops;
            }
    QCOMPARE(flops, 22100);
    // Each result was found in the list and the list has no duplicates, so equal sizes mean that
    // no listed class is unreachable.
    QCOMPARE(reached.size(), boards.size());
}

void TestCanonicalFlops::canonical_form_data()
{
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pair, kicker suited to one of the pair") << "KsKhAs"
                                                            << "AcKcKd";
    QTest::newRow("same class from other suits") << "AdKdKh"
                                                 << "AcKcKd";
    QTest::newRow("monotone") << "QsKsAs"
                              << "AcKcQc";
    QTest::newRow("rainbow: lowest card gets c") << "Ad3s2h"
                                                 << "Ah3d2c";
    QTest::newRow("pair and kicker of three suits") << "AcKdKh"
                                                    << "AhKcKd";
    QTest::newRow("three suits, all different ranks") << "9s8hTd"
                                                      << "Th9d8c";
    // The shared suit becomes c and the odd card d, wherever the odd card stands: here s turns
    // into c and h into d. In the next row the odd card is the highest, and the seven gets d.
    QTest::newRow("two share a suit, higher pair of ranks") << "7s3s2h"
                                                            << "7c3c2d";
    QTest::newRow("two share a suit, lower pair of ranks") << "7h3s2s"
                                                           << "7d3c2c";
    QTest::newRow("trips") << "2s2h2c"
                           << "2c2d2h";
    QTest::newRow("same card twice") << "AsAsKd"
                                     << "";
    QTest::newRow("not a card") << "AsKdXx"
                                << "";
    QTest::newRow("too short") << "AsKd"
                               << "";
}

void TestCanonicalFlops::canonical_form()
{
    QFETCH(QString, cards);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(canonical_flop(cards.toStdString()).value_or("")), expected);
    // Rows that expect a flop also require it to stand in the full list, so a typing error in the
    // table cannot pass as a class.
    if (!expected.isEmpty())
        QVERIFY(contains(all_boards(), expected.toStdString()));
}

void TestCanonicalFlops::class_counts_data()
{
    QTest::addColumn<QString>("suit");
    QTest::addColumn<QString>("rank");
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("count");
    QTest::newRow("all") << "All"
                         << "All"
                         << "All" << 1755;
    QTest::newRow("monotone") << "monotone"
                              << "All"
                              << "All" << 286;
    // 286 boards of three ranks, 156 paired and 13 trips give 455. The twotone row follows the
    // same way: 286 * 3 + 156 = 1014.
    QTest::newRow("rainbow") << "rainbow"
                             << "All"
                             << "All" << 455;
    QTest::newRow("twotone") << "twotone"
                             << "All"
                             << "All" << 1014;
    // Twelve runs, from A-2-3 up to Q-K-A, times five suit patterns. High-Card is what remains of
    // the unpaired boards: 1430 - 60 = 1370.
    QTest::newRow("3-Straight") << "All"
                                << "3-Straight"
                                << "All" << 60;
    QTest::newRow("Trips") << "All"
                           << "Trips"
                           << "All" << 13;
    QTest::newRow("Trips rainbow") << "rainbow"
                                   << "Trips"
                                   << "All" << 13;
    // Three cards of one rank need three suits. The class is still expected in the tree, with a
    // size of 0.
    QTest::newRow("Trips monotone is empty") << "monotone"
                                             << "Trips"
                                             << "All" << 0;
    QTest::newRow("Paired") << "All"
                            << "Paired"
                            << "All" << 312;
    QTest::newRow("Paired rainbow") << "rainbow"
                                    << "Paired"
                                    << "All" << 156;
    QTest::newRow("Paired twotone") << "twotone"
                                    << "Paired"
                                    << "All" << 156;
    QTest::newRow("Paired monotone is empty") << "monotone"
                                              << "Paired"
                                              << "All" << 0;
    QTest::newRow("High-Card") << "All"
                               << "High-Card"
                               << "All" << 1370;
    // With n ranks below the top card there are 1 + 4n + 5n(n - 1)/2 boards. For the ace n is 12,
    // which gives 1 + 48 + 330 = 379; for the five n is 3, which gives 1 + 12 + 15 = 28.
    QTest::newRow("Axx") << "All"
                         << "All"
                         << "Axx" << 379;
    QTest::newRow("Kxx") << "All"
                         << "All"
                         << "Kxx" << 320;
    QTest::newRow("Qxx") << "All"
                         << "All"
                         << "Qxx" << 266;
    QTest::newRow("Jxx") << "All"
                         << "All"
                         << "Jxx" << 217;
    QTest::newRow("Txx") << "All"
                         << "All"
                         << "Txx" << 173;
    QTest::newRow("9xx") << "All"
                         << "All"
                         << "9xx" << 134;
    QTest::newRow("8xx") << "All"
                         << "All"
                         << "8xx" << 100;
    QTest::newRow("7xx") << "All"
                         << "All"
                         << "7xx" << 71;
    QTest::newRow("6xx") << "All"
                         << "All"
                         << "6xx" << 47;
    QTest::newRow("5xx") << "All"
                         << "All"
                         << "5xx" << 28;
    // Twelve kickers, each either sharing a suit with one of the aces or not.
    QTest::newRow("paired aces") << "All"
                                 << "Paired"
                                 << "AAx" << 24;
}

void TestCanonicalFlops::class_counts()
{
    QFETCH(QString, suit);
    QFETCH(QString, rank);
    QFETCH(QString, card);
    QFETCH(int, count);
    const auto tree = create_board_texture_dict();
    QCOMPARE(count_at(tree, qPrintable(suit), qPrintable(rank), qPrintable(card)), count);
}

void TestCanonicalFlops::connectedness_data()
{
    QTest::addColumn<QString>("flop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wheel") << "Ac3c2c"
                           << "Connected";
    // An ace can count as low. A-3-4 and A-4-5 get a gap label because the other two cards are
    // neighbours, while A-2-4, A-2-5 and A-3-5 are expected to be unconnected.
    QTest::newRow("A-3-4") << "Ac4c3c"
                           << "1 Gap";
    QTest::newRow("A-4-5") << "Ac5c4c"
                           << "2 Gap";
    QTest::newRow("A-2-4") << "Ac4c2c"
                           << "Unconnected";
    QTest::newRow("A-2-5") << "Ac5c2c"
                           << "Unconnected";
    QTest::newRow("A-3-5") << "Ac5c3c"
                           << "Unconnected";
    QTest::newRow("run") << "Th9d8c"
                         << "Connected";
    QTest::newRow("gap at the bottom") << "Th9d7c"
                                       << "1 Gap";
    QTest::newRow("two single gaps") << "Th8d6c"
                                     << "2 Gap";
    QTest::newRow("paired") << "AcKcKd"
                            << "Unconnected";
    QTest::newRow("trips") << "2c2d2h"
                           << "Unconnected";
}

// Fills the classes afresh for each row, then checks the sizes as well as the place of the row's
// flop.
void TestCanonicalFlops::connectedness()
{
    QFETCH(QString, flop);
    QFETCH(QString, expected);
    ConnectednessClasses classes;
    split_into_connections(classes, all_boards());
    QCOMPARE(
        classes.keys(), (std::vector<std::string> { "All", "Connected", "1 Gap", "2 Gap", "Unconnected" }));
    QCOMPARE(classes.get("All")->get("All")->size(), std::size_t(1755));
    QCOMPARE(classes.get("Connected")->get("All")->size(), std::size_t(60));
    // 21 rank patterns times five suit patterns: ten tops from 5 to A with the gap on either side,
    // plus A-3-4. The 2 Gap class has 28 patterns: nine tops from 6 to A with three middle cards
    // each, plus A-4-5.
    QCOMPARE(classes.get("1 Gap")->get("All")->size(), std::size_t(105));
    QCOMPARE(classes.get("2 Gap")->get("All")->size(), std::size_t(140));
    QCOMPARE(classes.get("Unconnected")->get("All")->size(), std::size_t(1450));
    // The flop must be in the expected class and absent from the other three, so a board filed
    // twice fails too.
    for (const auto& label : { "Connected", "1 Gap", "2 Gap", "Unconnected" })
        QCOMPARE(contains(*classes.get(label)->get("All"), flop.toStdString()), expected == label);
}

void TestCanonicalFlops::tree_shape()
{
    const auto tree = create_board_texture_dict();
    // Comparing the keys as a vector fixes the order of the labels, not only their presence.
    QCOMPARE(tree.keys(), (std::vector<std::string> { "All", "monotone", "rainbow", "twotone" }));
    QCOMPARE(tree.get("All")->keys(),
        (std::vector<std::string> { "All", "3-Straight", "Trips", "Paired", "High-Card" }));
    QCOMPARE(tree.get("All")->get("All")->keys(),
        (std::vector<std::string> {
            "All", "Axx", "Kxx", "Qxx", "Jxx", "Txx", "9xx", "8xx", "7xx", "6xx", "5xx" }));
    // These labels are expected although a monotone board cannot be paired, so the shape of the
    // tree does not depend on which classes have flops.
    QCOMPARE(tree.get("monotone")->get("Paired")->keys(),
        (std::vector<std::string> { "All", "AAx", "KKx", "QQx", "JJx", "TTx", "99x", "88x", "77x", "66x",
            "55x", "44x", "33x", "22x" }));

    // The twenty flops topped by a 4, 3 or 2 stand only under "All".
    const auto& card_level = *tree.get("All")->get("All");
    // Boards topped by 4, 3 and 2 number 14, 5 and 1, which are the 20 taken off below.
    std::size_t in_top_cards = 0;
    for (const auto& [label, leaf] : card_level)
        if (label != "All")
            in_top_cards += leaf.get("All")->size();
    QCOMPARE(in_top_cards, std::size_t(1755 - 20));
    QVERIFY(!contains(*card_level.get("5xx")->get("All"), "4h3d2c"));

    QVERIFY(contains(*tree.get("All")->get("Trips")->get("Axx")->get("All"), "AcAdAh"));
    // The A-2-3 run is filed under its ace, although the ace plays low in it.
    QVERIFY(contains(*tree.get("All")->get("3-Straight")->get("Axx")->get("All"), "Ac3c2c"));
    const auto& kings = *tree.get("All")->get("Paired")->get("KKx")->get("All");
    // Paired boards are filed by the rank of the pair, so AcKcKd belongs to the kings despite its
    // higher ace.
    QVERIFY(contains(kings, "AcKcKd") && std::is_sorted(kings.begin(), kings.end()));
}

// Runs the slots without creating an application object. The moc file included after it supplies
// the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_APPLESS_MAIN(TestCanonicalFlops)
#include "tst_canonical_flops.moc"
