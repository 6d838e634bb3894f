/*
 * Checks the strategy calculations and the action colours with small hand-made tables whose
 * results can be worked out on paper. The helpers at the top build the input maps and turn maps
 * and colours into strings, so that a failed comparison prints readable text. The table functions
 * are called directly with their input, while the colour getters also depend on a settings path
 * shared by the whole process. For that reason init() sets the path anew before each test.
 */
#include "foundation/settings.h"
#include "foundation/strategy.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tv;

using Frequencies = OrderedMap<double>;
// Lets the map be a column type of the test data tables. The macro has to stand at global scope,
// before the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(Frequencies)

namespace {

// Keeps the map's own order, so comparing the result checks the order of the keys as well as their
// names.
QStringList keys_of(const Frequencies& map)
{
    QStringList out;
    for (const auto& [key, value] : map)
        out << QString::fromStdString(key);
    return out;
}

// Leaves out the alpha value; a test that cares about it has to check it separately.
QString rgb(const QColor& color)
{
    return QString("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QStringList rgb_list(const std::vector<QColor>& colors)
{
    QStringList out;
    for (const auto& color : colors)
        out << rgb(color);
    return out;
}

// Short form for a map from combination to number, used for weights, equities and frequencies
// alike. If a combination is listed twice, the last value stays.
CombinationValues values(std::initializer_list<std::pair<const char*, double>> items)
{
    CombinationValues out;
    for (const auto& [combination, value] : items)
        out.insert_or_assign(combination, value);
    return out;
}

} // namespace

class TestStrategy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keeps the temporary file path that colors_from_settings_file() sets from reaching another
    // test.
    void init() { set_config_file_path(""); }
    void combined_frequencies();
    void overall_strategy_data();
    void overall_strategy();
    void overall_equities();
    void hand_type_strategy_sums_to_one();
    void small_labels_merge();
    void cell_input();
    void action_order_data();
    void action_order();
    void gradients_data();
    void gradients();
    void betting_colors_data();
    void betting_colors();
    void color_between_data();
    void color_between();
    void colors_from_settings_file();
};

void TestStrategy::combined_frequencies()
{
    // Sizes of the same kind are added up under the word before the amount: 0.2 + 0.3 gives BET
    // 0.5. The groups stand in the order in which they first appear.
    const auto combined
        = get_combined_frequencies(Frequencies { { "BET 2", 0.2 }, { "BET 5", 0.3 }, { "CHECK", 0.5 } });
    QCOMPARE(keys_of(combined), (QStringList { "BET", "CHECK" }));
    QCOMPARE(*combined.get("BET"), 0.5);
    QCOMPARE(*combined.get("CHECK"), 0.5);
    const auto raises = get_combined_frequencies(
        Frequencies { { "FOLD", 0.1 }, { "RAISE 9", 0.4 }, { "RAISE 20", 0.2 }, { "ALLIN", 0.3 } });
    QCOMPARE(keys_of(raises), (QStringList { "FOLD", "RAISE", "ALLIN" }));
    // The sum of 0.4 and 0.2 in doubles, which is not exactly 0.6. QCOMPARE allows a small
    // relative difference for doubles in any case.
    QCOMPARE(*raises.get("RAISE"), 0.6000000000000001);
}

void TestStrategy::overall_strategy_data()
{
    QTest::addColumn<bool>("withRange");
    QTest::addColumn<double>("secondFrequency");
    QTest::addColumn<Frequencies>("expected");
    // CHECK weighs 1 x 1 and BET 2 weighs 0.5 x 1, in total 1.5, which gives the shares 2/3 and
    // 1/3. FOLD must not appear at all, since its only combination is not in the range.
    QTest::newRow("range weights 1 and 0.5")
        << true << 1.0 << Frequencies { { "CHECK", 2.0 / 3 }, { "BET 2", 1.0 / 3 } };
    QTest::newRow("without a range every combination weighs 1")
        << false << 1.0 << Frequencies { { "CHECK", 1.0 / 3 }, { "BET 2", 1.0 / 3 }, { "FOLD", 1.0 / 3 } };
    // The action goes missing from the result and from the total too, so CHECK gets the full 1.0.
    QTest::newRow("below a thousandth counts nothing") << true << 0.0009 << Frequencies { { "CHECK", 1.0 } };
}

void TestStrategy::overall_strategy()
{
    QFETCH(bool, withRange);
    QFETCH(double, secondFrequency);
    QFETCH(Frequencies, expected);
    CombinationStrategy strategy;
    strategy.insert_or_assign("AsKs", Frequencies { { "CHECK", 1.0 } });
    strategy.insert_or_assign("2d2c", Frequencies { { "BET 2", secondFrequency } });
    // A combination the range lacks weighs nothing.
    strategy.insert_or_assign("7h6h", Frequencies { { "FOLD", 1.0 } });
    const auto range = values({ { "AsKs", 1.0 }, { "2d2c", 0.5 } });
    // A null range is the case without weights, where each of the three combinations counts the
    // same.
    const auto shares = get_overall_strategy_for_actions(strategy, withRange ? &range : nullptr);
    // Actions appear in the solver's combination order (2d2c first), so compare as sets.
    auto got = keys_of(shares);
    auto want = keys_of(expected);
    got.sort();
    want.sort();
    QCOMPARE(got, want);
    for (const auto& [action, share] : expected)
        QVERIFY(qFuzzyCompare(*shares.get(action), share));

    QVERIFY(get_overall_strategy_for_actions(CombinationStrategy {}, &range).empty());
    // With all weights zero the total is zero as well; the expected answer is an empty map, not
    // shares from a division by zero.
    const auto zero_range = values({ { "AsKs", 0.0 }, { "2d2c", 0.0 } });
    QVERIFY(get_overall_strategy_for_actions(strategy, &zero_range).empty());
}

// Means per hand type are weighted by the range, and a combination with equity 0 stays out of the
// mean. For AKs that is (60 x 1 + 30 x 0.5) / (1 + 0.5) = 50; with AdKd counted in, the result
// would be 75 / 2.5 = 30.
void TestStrategy::overall_equities()
{
    const auto equities
        = values({ { "AsKs", 60.0 }, { "AhKh", 30.0 }, { "AdKd", 0.0 }, { "7c7d", 50.0 }, { "5c5d", 40.0 } });
    const auto range = values({ { "AsKs", 1.0 }, { "AhKh", 0.5 }, { "AdKd", 1.0 }, { "7c7d", 0.0 } });
    const auto types = get_overall_eqs(equities, range);
    // 55 is missing from the range and 77 weighs nothing: no mean, no division by zero.
    QCOMPARE(keys_of(types), QStringList { "AKs" });
    QCOMPARE(*types.get("AKs"), 50.0);
    // Negative values do count: (-4 x 1 + 2 x 0.5) / 1.5 = -2.
    QCOMPARE(*get_overall_evs(values({ { "AsKs", -4.0 }, { "AhKh", 2.0 } }), range).get("AKs"), -2.0);
}

// For AKs the weighted sums are CHECK 1 x 1 = 1 and BET 3 1 x 0.5 = 0.5. Both are divided by their
// total of 1.5, so the shares add up to one. AdKd has weight 0 and changes nothing.
void TestStrategy::hand_type_strategy_sums_to_one()
{
    const ActionStrategy strategy {
        { "CHECK", values({ { "AsKs", 1.0 }, { "AhKh", 0.0 }, { "AdKd", 0.5 }, { "2d2c", 0.3 } }) },
        { "BET 3", values({ { "AsKs", 0.0 }, { "AhKh", 1.0 }, { "AdKd", 0.5 }, { "2d2c", 0.7 } }) },
    };
    const auto range = values({ { "AsKs", 1.0 }, { "AhKh", 0.5 }, { "AdKd", 0.0 }, { "2d2c", 0.0 } });
    const auto types = get_hand_type_strategy(strategy, range);
    QCOMPARE(*types.get("CHECK")->get("AKs"), 1.0 / 1.5);
    QCOMPARE(*types.get("BET 3")->get("AKs"), 0.5 / 1.5);
    // The only 22 combination has weight 0, so the type is left out instead of being listed with a
    // share of 0.
    QVERIFY(!types.get("CHECK")->contains("22"));
}

// Bets below 1.0 move to the label "BET 1.0" and their frequencies are added there: 0.1 + 0.2 +
// 0.05 = 0.35. The merged label stands where the first bet was, and larger amounts keep their own
// label.
void TestStrategy::small_labels_merge()
{
    const ActionStrategy strategy {
        { "CHECK", values({ { "AsKs", 0.4 } }) },
        { "BET 0.5", values({ { "AsKs", 0.1 } }) },
        { "BET 0.8", values({ { "AsKs", 0.2 } }) },
        { "BET 1.0", values({ { "AsKs", 0.05 } }) },
        { "RAISE 12.5", values({ { "AsKs", 0.25 } }) },
    };
    const auto merged = raise_labels_to_minimum_bet(strategy);
    QStringList keys;
    for (const auto& [label, unused] : merged)
        keys << QString::fromStdString(label);
    QCOMPARE(keys, (QStringList { "CHECK", "BET 1.0", "RAISE 12.5" }));
    QVERIFY(qFuzzyCompare(*merged.get("BET 1.0")->get("AsKs"), 0.35));
}

// The input is keyed by action first, the result by combination or hand type first. Each entry
// then lists all the actions, with 0.0 where the input had no value, as for 2d2c and BET 3.
void TestStrategy::cell_input()
{
    const ActionStrategy by_combination {
        { "CHECK", values({ { "AsKs", 0.25 }, { "2d2c", 1.0 } }) },
        { "BET 3", values({ { "AsKs", 0.75 } }) },
    };
    const HandTypeTable by_type { { "CHECK", Frequencies { { "AKs", 0.25 }, { "22", 1.0 } } },
        { "BET 3", Frequencies { { "AKs", 0.75 } } } };
    const auto [combinations, types] = get_cell_input_from_strategy(by_combination, by_type);
    QCOMPARE(combinations.size(), std::size_t(2));
    QCOMPARE(combinations.begin()->first, std::string("AsKs"));
    QCOMPARE(keys_of(*combinations.get("AsKs")), (QStringList { "CHECK", "BET 3" }));
    QCOMPARE(*combinations.get("2d2c")->get("BET 3"), 0.0);
    // The hand type table is always complete and starts with AA, even for types the strategy does
    // not mention. The combination table holds only what the input holds, so empty input gives an
    // empty one.
    QCOMPARE(types.size(), NUM_HAND_TYPES);
    QCOMPARE(types.front().first, std::string("AA"));
    QCOMPARE(*types.get("AKs")->get("BET 3"), 0.75);
    QCOMPARE(*types.get("22")->get("BET 3"), 0.0);
    QCOMPARE(*types.get("AA")->get("CHECK"), 0.0);
    const auto [no_combinations, all_types] = get_cell_input_from_strategy({}, {});
    QVERIFY(no_combinations.empty());
    QCOMPARE(all_types.size(), NUM_HAND_TYPES);
}

void TestStrategy::action_order_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("expected");
    const QStringList example { "ALLIN", "BET 10", "BET 2.5", "CHECK" };
    // Amounts are compared as numbers: as text, "BET 10" would come before "BET 2.5".
    QTest::newRow("forward") << example << false << QStringList { "CHECK", "BET 2.5", "BET 10", "ALLIN" };
    QTest::newRow("reverse") << example << true << QStringList { "ALLIN", "BET 10", "BET 2.5", "CHECK" };
    QTest::newRow("every kind") << QStringList { "RAISE 9", "CALL", "ALLIN", "FOLD", "RAISE 20" } << false
                                << QStringList { "FOLD", "CALL", "RAISE 9", "RAISE 20", "ALLIN" };
    // Only one action can stay for each amount. RAISE 2 is kept although BET 2 is inserted after
    // it, so "later" refers to the order of the texts and not to that of the input.
    QTest::newRow("same amount, later text stays")
        << QStringList { "RAISE 2", "BET 2", "CHECK" } << false << QStringList { "CHECK", "RAISE 2" };
    QTest::newRow("other forms dropped")
        << QStringList { "LIMP", "BET", "BET x", "CHECK" } << false << QStringList { "CHECK" };
}

void TestStrategy::action_order()
{
    QFETCH(QStringList, input);
    QFETCH(bool, reverse);
    QFETCH(QStringList, expected);
    Frequencies entries;
    double value = 0.0;
    // Each key gets a different value (1, 2, 3 and so on), so the last loop notices when sorting
    // pairs a key with the value of another.
    for (const auto& key : input)
        entries.insert_or_assign(key.toStdString(), value += 1.0);
    const auto ordered = get_ordered_action_frequency_dict(entries, reverse);
    QCOMPARE(keys_of(ordered), expected);
    for (const auto& [key, v] : ordered)
        QCOMPARE(v, *entries.get(key));
}

void TestStrategy::gradients_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("expected");
    // Step i of n lies at i / (n - 1) between the two end colours, and fractions are cut off, not
    // rounded. For the second of four, green is 238 - 238 / 3 = 158.67, which becomes 158.
    QTest::newRow("four steps") << 4 << QStringList { "255,238,43", "231,158,28", "207,79,14", "183,0,0" };
    QTest::newRow("five steps") << 5
                                << QStringList { "255,238,43", "237,178,32", "219,119,21", "201,59,10",
                                       "183,0,0" };
    // With a single step n - 1 would be zero, so the start colour alone is expected. Zero steps
    // give the same one colour, never an empty list.
    QTest::newRow("one step") << 1 << QStringList { "255,238,43" };
    QTest::newRow("no step") << 0 << QStringList { "255,238,43" };
}

void TestStrategy::gradients()
{
    QFETCH(int, steps);
    QFETCH(QStringList, expected);
    QCOMPARE(rgb_list(get_gradient_colors(steps)), expected);
}

void TestStrategy::betting_colors_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("count");
    // Four is the smallest number of colours, even for a single raise. In the next row three bets
    // and two raises need five, and CHECK does not count.
    QTest::newRow("one raise still four") << QStringList { "FOLD", "CALL", "RAISE 6", "ALLIN" } << 4;
    QTest::newRow("five bets") << QStringList { "BET 1", "BET 2", "BET 3", "RAISE 4", "RAISE 5", "CHECK" }
                               << 5;
}

void TestStrategy::betting_colors()
{
    QFETCH(QStringList, actions);
    QFETCH(int, count);
    std::vector<std::string> keys;
    for (const auto& action : actions)
        keys.push_back(action.toStdString());
    QCOMPARE(int(get_betting_colors(keys).size()), count);
}

void TestStrategy::color_between_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("expected");
    // A negative fraction gives the colour of its absolute value, here the same as 0.25.
    QTest::newRow("-0.25") << -0.25 << "233,122,122";
    QTest::newRow("0") << 0.0 << "222,51,51";
    QTest::newRow("0.25") << 0.25 << "233,122,122";
    // The scale jumps here. Below 0.5 the first colour fades towards a lighter tint of itself;
    // from 0.5 on, a light tint of the second colour deepens into the full one. At 0.75 red is
    // halfway between 185 and 22, 103.5, cut to 103.
    QTest::newRow("0.5") << 0.5 << "185,220,245";
    QTest::newRow("0.75") << 0.75 << "103,180,234";
    QTest::newRow("1") << 1.0 << "22,140,224";
    // Fractions above 1 stop at the second colour.
    QTest::newRow("1.5") << 1.5 << "22,140,224";
}

void TestStrategy::color_between()
{
    QFETCH(double, fraction);
    QFETCH(QString, expected);
    QCOMPARE(rgb(get_color_between(fraction, QColor(222, 51, 51), QColor(22, 140, 224))), expected);
    // interpolate() has the same upper limit: 2.0 gives the end colour, not 20,40,60.
    QCOMPARE(rgb(interpolate(2.0, QColor(0, 0, 0), QColor(10, 20, 30))), QString("10,20,30"));
}

void TestStrategy::colors_from_settings_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.txt");
    {
        // The inner block closes the stream, so the whole text is on disk before a colour getter
        // reads the file.
        std::ofstream file(path.toStdString());
        file << "betting_option_fold_color=#000001\n"
                "betting_option_fold_color=#102030\n"
                "betting_option_all_in_color=not a colour\n"
                "betting_option_check_call_color=#80ff0000\n"
                "betting_option_bet_start_color=#000000\n"
                "betting_option_bet_end_color=#ffffff\n";
    }
    // Still the built-in colour, because the new file is not in use until its path is set.
    QCOMPARE(rgb(get_fold_color()), QString("109,162,192"));
    set_config_file_path(path.toStdString());
    // The key stands in the file twice and the later line wins: #102030 is 16,32,48.
    QCOMPARE(rgb(get_fold_color()), QString("16,32,48"));
    // Text that is not a colour leads to the built-in value, not to an invalid QColor.
    QCOMPARE(rgb(get_all_in_color()), QString("251,205,72"));
    // Qt reads eight hex digits as alpha, red, green, blue. The 80 in front is dropped, and the
    // colour comes out fully opaque.
    const QColor check_call = get_check_call_color();
    QCOMPARE(rgb(check_call), QString("255,0,0"));
    QCOMPARE(check_call.alpha(), 255);
    // Both ends of the gradient come from the file too. The middle is 127.5, cut to 127.
    QCOMPARE(rgb_list(get_gradient_colors(3)), (QStringList { "0,0,0", "127,127,127", "255,255,255" }));
}

// No application object is created; QColor and the file access used here work without one.
QTEST_APPLESS_MAIN(TestStrategy)
#include "tst_strategy.moc"
