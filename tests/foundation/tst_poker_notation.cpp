#include "foundation/localizable.h"
#include "foundation/poker_notation.h"

#include <QtTest>

using namespace tv;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString shown(const std::optional<Decimal>& value)
{
    return value ? qs(value->to_string()) : QString("none");
}

} // namespace

class TestPokerNotation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Localizable::set_language("en"); }
    void hand_types_data();
    void hand_types();
    void combos_for_hand_data();
    void combos_for_hand();
    void hand_type_means();
    void betting_action_data();
    void betting_action();
    void bet_sizes_data();
    void bet_sizes();
    void tree_names_data();
    void tree_names();
    void situation_strings_data();
    void situation_strings();
    void labels_data();
    void labels();
};

void TestPokerNotation::hand_types_data()
{
    QTest::addColumn<QString>("combination");
    QTest::addColumn<QString>("handType");
    QTest::newRow("lower rank first") << "KdAh"
                                      << "AKo";
    QTest::newRow("pair") << "7c7s"
                          << "77";
    QTest::newRow("suited") << "9h8h"
                            << "98s";
    QTest::newRow("ten and deuce") << "2cTc"
                                   << "T2s";
    QTest::newRow("already ordered") << "AsKd"
                                     << "AKo";
}

void TestPokerNotation::hand_types()
{
    QFETCH(QString, combination);
    QFETCH(QString, handType);
    QCOMPARE(qs(convert_hand_to_hand_type(combination.toStdString())), handType);
    QCOMPARE(qs(switch_cards(combination.toStdString())), combination.mid(2) + combination.left(2));
}

void TestPokerNotation::combos_for_hand_data()
{
    QTest::addColumn<QString>("handType");
    QTest::addColumn<QStringList>("combos"); // empty: rejected
    QTest::newRow("offsuit") << "AKo"
                             << QStringList { "AsKh", "AsKd", "AsKc", "AhKs", "AhKd", "AhKc", "AdKs", "AdKh",
                                    "AdKc", "AcKs", "AcKh", "AcKd" };
    QTest::newRow("suited") << "AKs" << QStringList { "AsKs", "AhKh", "AdKd", "AcKc" };
    QTest::newRow("pair") << "55" << QStringList { "5s5h", "5s5d", "5s5c", "5h5d", "5h5c", "5d5c" };
    QTest::newRow("too long") << "AKoo" << QStringList {};
    QTest::newRow("no rank") << "AXs" << QStringList {};
    QTest::newRow("suited pair") << "33s" << QStringList {};
    QTest::newRow("offsuit pair") << "TTo" << QStringList {};
}

void TestPokerNotation::combos_for_hand()
{
    QFETCH(QString, handType);
    QFETCH(QStringList, combos);
    std::string failure;
    const auto result = get_all_combos_for_hand(handType.toStdString(), &failure);
    if (combos.isEmpty()) {
        QVERIFY(!result);
        QCOMPARE(qs(failure), QString("Invalid hand imported"));
        return;
    }
    QVERIFY(result);
    QStringList got;
    for (const auto& combo : *result)
        got << qs(combo);
    QCOMPARE(got, combos);
    for (const auto& combo : *result)
        QCOMPARE(qs(convert_hand_to_hand_type(combo)), handType);
}

void TestPokerNotation::hand_type_means()
{
    CombinationValues values;
    values.insert_or_assign("QsJs", 0.2);
    values.insert_or_assign("AsKs", 0.5);
    values.insert_or_assign("AhKh", 0.0);
    values.insert_or_assign("AdKd", 1.0);
    values.insert_or_assign("2c2d", 0.0);
    const auto means = convert_hands_to_hand_types(values);
    QCOMPARE(means.keys(), (std::vector<std::string> { "QJs", "AKs" }));
    QCOMPARE(*means.get("AKs"), 0.75);
    QVERIFY(!means.contains("22"));

    // The preflop files write the numbers as texts.
    const OrderedMap<std::string> texts { { "AsKs", "0.5" }, { "AhKh", "0" }, { "AdKd", "1.0" } };
    QCOMPARE(*convert_hands_to_hand_types(texts).get("AKs"), 0.75);
    QCOMPARE(get_all_possible_hand_types().size(), NUM_HAND_TYPES);
    QCOMPARE(qs(get_all_possible_hand_types()[2]), QString("AKo"));
}

void TestPokerNotation::betting_action_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("effStack"); // empty: default
    QTest::addColumn<bool>("raiseToMinimum");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bet") << "r:0:b30"
                         << "20" << true << "BET 3";
    QTest::newRow("raise") << "r:0:b30:b90"
                           << "" << true << "RAISE 9";
    QTest::newRow("bet on the turn after a called bet") << "r:0:b30:c:Kh:b80"
                                                        << "" << true << "BET 5";
    QTest::newRow("raise on the turn") << "r:0:b30:c:Kh:b80:b240"
                                       << "" << true << "RAISE 21";
    QTest::newRow("bet below one big blind") << "r:0:b5"
                                             << "" << true << "BET 1.0";
    QTest::newRow("bet below one big blind, kept") << "r:0:b5"
                                                   << "" << false << "BET 0.5";
    QTest::newRow("half big blinds") << "r:0:b25"
                                     << "" << true << "BET 2.5";
    QTest::newRow("check") << "r:0:c"
                           << "" << true << "CHECK";
    QTest::newRow("check after check") << "r:0:c:c:Kh:c"
                                       << "" << true << "CHECK";
    QTest::newRow("call") << "r:0:b30:c"
                          << "" << true << "CALL";
    QTest::newRow("fold") << "r:0:b30:f"
                          << "" << true << "FOLD";
    QTest::newRow("all-in") << "r:0:b200"
                            << "20" << true << "ALLIN";
    QTest::newRow("all-in within a hundredth") << "r:0:b30:c:Kh:b200"
                                               << "20.01" << true << "ALLIN";
    QTest::newRow("just more than a hundredth short") << "r:0:b30:c:Kh:b200"
                                                      << "20.02" << true << "BET 17";
    QTest::newRow("no all-in without a stack") << "r:0:b200"
                                               << "" << true << "BET 20";
    QTest::newRow("dealt club is a card, not a check") << "r:0:c:c:Kc"
                                                       << "" << true << "Kc";
    QTest::newRow("dealt card") << "r:0:c:c:Kh"
                                << "" << true << "Kh";
    QTest::newRow("root") << "r:0"
                          << "" << true << "0";
}

void TestPokerNotation::betting_action()
{
    QFETCH(QString, node);
    QFETCH(QString, effStack);
    QFETCH(bool, raiseToMinimum);
    QFETCH(QString, expected);
    const Decimal stack = effStack.isEmpty() ? Decimal(-1) : *Decimal::from_string(effStack.toStdString());
    QCOMPARE(qs(get_betting_action_from_pio_node(node.toStdString(), stack, raiseToMinimum)), expected);
}

void TestPokerNotation::bet_sizes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("nodeType");
    QTest::addColumn<QString>("oop");
    QTest::addColumn<QString>("ip");
    QTest::newRow("raise at out-of-position decision") << "r:0:b30:b90"
                                                       << "OOP_DEC"
                                                       << "3"
                                                       << "9";
    QTest::newRow("fold of a flop bet by out of position") << "r:0:b30:f"
                                                           << "END_NODE"
                                                           << "3"
                                                           << "0";
    QTest::newRow("fold of a flop bet by in position") << "r:0:c:b30:f"
                                                       << "END_NODE"
                                                       << "0"
                                                       << "3";
    QTest::newRow("fold on the turn, club card") << "r:0:b30:c:Kc:b80:f"
                                                 << "END_NODE"
                                                 << "5"
                                                 << "0";
    QTest::newRow("fold on the turn, heart card") << "r:0:b30:c:Kh:b80:f"
                                                  << "END_NODE"
                                                  << "5"
                                                  << "0";
    QTest::newRow("first bet, in position to act") << "r:0:b30"
                                                   << "IP_DEC"
                                                   << "3"
                                                   << "0";
    QTest::newRow("first bet, out of position to act") << "r:0:c:b30"
                                                       << "OOP_DEC"
                                                       << "0"
                                                       << "3";
    QTest::newRow("first check") << "r:0:c"
                                 << "IP_DEC"
                                 << "0"
                                 << "0";
    QTest::newRow("call ends the street") << "r:0:b30:c"
                                          << "SPLIT_NODE"
                                          << "3"
                                          << "3";
    QTest::newRow("raise, in position to act") << "r:0:c:b30:b90"
                                               << "IP_DEC"
                                               << "9"
                                               << "3";
    QTest::newRow("turn bet after a called flop bet") << "r:0:b30:c:Kh:b80"
                                                      << "IP_DEC"
                                                      << "5"
                                                      << "0";
    QTest::newRow("dealt card") << "r:0:b30:c:Kh"
                                << "OOP_DEC"
                                << "0"
                                << "0";
    QTest::newRow("fold at a decision node") << "r:0:b30:f"
                                             << "IP_DEC"
                                             << "none"
                                             << "none";
    QTest::newRow("unknown node type") << "r:0:b30:b90"
                                       << "OTHER"
                                       << "none"
                                       << "none";
}

void TestPokerNotation::bet_sizes()
{
    QFETCH(QString, node);
    QFETCH(QString, nodeType);
    QFETCH(QString, oop);
    QFETCH(QString, ip);
    // A type the solver never names reaches no one: it is refused where the answer is read.
    const auto type = node_type_from_text(nodeType.toStdString());
    const auto sizes = type ? get_bet_size_from_pio_node(node.toStdString(), *type) : BetSizes {};
    QCOMPARE(shown(sizes.first), oop);
    QCOMPARE(shown(sizes.second), ip);
}

void TestPokerNotation::tree_names_data()
{
    QTest::addColumn<int>("situation"); // -1: missing
    QTest::addColumn<int>("stack");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected"); // empty: no value
    QTest::newRow("limp, one-digit stack") << int(Situation::HU) << 5 << "Limp"
                                           << "HU_05bb_LIMP_AhKd5c";
    QTest::newRow("three-bet with size") << int(Situation::BTN_VS_BB) << 25 << "3bet-7.5"
                                         << "BTNvsBB_25bb_3BET_7.5_AhKd5c";
    QTest::newRow("open") << int(Situation::SB_VS_BB) << 10 << "Open-2"
                          << "BBvsSB_10bb_OPEN_2_AhKd5c";
    QTest::newRow("iso, size ends at second dash") << int(Situation::BTN_VS_SB) << 40 << "Iso-3-x"
                                                   << "BTNvsSB_40bb_ISO_3_AhKd5c";
    QTest::newRow("unknown action") << int(Situation::HU) << 20 << "Shove"
                                    << "HU_20bb__AhKd5c";
    QTest::newRow("no situation label") << int(Situation::UNDEFINED) << 20 << "Limp"
                                        << "_20bb_LIMP_AhKd5c";
    QTest::newRow("missing situation") << -1 << 20 << "Limp"
                                       << "";
}

void TestPokerNotation::tree_names()
{
    QFETCH(int, situation);
    QFETCH(int, stack);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    std::optional<SituationValue> value;
    if (situation >= 0)
        value = static_cast<Situation>(situation);
    const auto name = convert_selection_to_naming_convention(
        value, stack, action.toStdString(), std::vector<std::string> { "Ah", "Kd", "5c" });
    QCOMPARE(name ? qs(*name) : QString(), expected);
    QVERIFY(!convert_selection_to_naming_convention(value, stack, std::nullopt, std::vector<std::string> {}));
}

void TestPokerNotation::situation_strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("situation"); // -1: stays a text
    QTest::addColumn<int>("stack");
    QTest::addColumn<QString>("action");
    QTest::newRow("heads-up") << "HU_25_Open-2.5" << int(Situation::HU) << 25 << "Open-2.5";
    QTest::newRow("blind vs blind") << "BBvsSB_08_Limp" << int(Situation::SB_VS_BB) << 8 << "Limp";
    QTest::newRow("button vs small blind")
        << "BTNvsSB_15_Open-2" << int(Situation::BTN_VS_SB) << 15 << "Open-2";
    QTest::newRow("three-handed stays text") << "3H_20_Open-2" << -1 << 20 << "Open-2";
}

void TestPokerNotation::situation_strings()
{
    QFETCH(QString, text);
    QFETCH(int, situation);
    QFETCH(int, stack);
    QFETCH(QString, action);
    const auto parts = split_situation_string(text.toStdString());
    QVERIFY(parts);
    if (situation < 0)
        QCOMPARE(qs(std::get<std::string>(parts->situation)), text.section('_', 0, 0));
    else
        QCOMPARE(int(std::get<Situation>(parts->situation)), situation);
    QCOMPARE(parts->eff_stack, stack);
    QCOMPARE(qs(parts->action), action);
    QVERIFY(!split_situation_string("HU_25"));
    QVERIFY(!split_situation_string("HU_xx_Limp"));
}

void TestPokerNotation::labels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("display HU") << "display"
                                << "0"
                                << "Heads-Up";
    QTest::newRow("display blind vs blind") << "display"
                                            << "1"
                                            << "Blind vs Blind";
    QTest::newRow("display BTN vs BB") << "display"
                                       << "2"
                                       << "BTN vs BB";
    QTest::newRow("display BTN vs SB") << "display"
                                       << "3"
                                       << "BTN vs SB";
    QTest::newRow("display full tree") << "display"
                                       << "4"
                                       << "Full Game Tree";
    QTest::newRow("display undefined") << "display"
                                       << "5"
                                       << "";
    QTest::newRow("display of the 3H text") << "display-text"
                                            << "3H"
                                            << "Full Game Tree";
    QTest::newRow("display of another text") << "display-text"
                                             << "XYZ"
                                             << "XYZ";
    QTest::newRow("button fold") << "button"
                                 << "FOLD"
                                 << "FOLD";
    QTest::newRow("button check") << "button"
                                  << "CHECK"
                                  << "CHECK";
    QTest::newRow("button call") << "button"
                                 << "CALL"
                                 << "CALL";
    QTest::newRow("button all-in") << "button"
                                   << "ALLIN"
                                   << "ALL-IN";
    QTest::newRow("button bet") << "button"
                                << "BET 2.5"
                                << "BET 2.5";
    QTest::newRow("button raise") << "button"
                                  << "RAISE 9"
                                  << "RAISE 9";
    QTest::newRow("button unknown") << "button"
                                    << "LIMP"
                                    << "";
    QTest::newRow("key HU") << "key"
                            << "HU"
                            << "true";
    QTest::newRow("key 3H") << "key"
                            << "3H"
                            << "true";
    QTest::newRow("key BTNvsSB") << "key"
                                 << "BTNvsSB"
                                 << "true";
    QTest::newRow("key lower case") << "key"
                                    << "hu"
                                    << "false";
    QTest::newRow("key display label") << "key"
                                       << "Heads-Up"
                                       << "false";
}

void TestPokerNotation::labels()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QString got;
    if (kind == "display")
        got = qs(get_situaton_string(static_cast<Situation>(input.toInt())));
    else if (kind == "display-text")
        got = qs(get_situaton_string(input.toStdString()));
    else if (kind == "button")
        got = qs(get_localized_string_for_betting_action(input.toStdString()));
    else
        got = is_valid_situation_key(input.toStdString()) ? "true" : "false";
    QCOMPARE(got, expected);
}

QTEST_APPLESS_MAIN(TestPokerNotation)
#include "tst_poker_notation.moc"
