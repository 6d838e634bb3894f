#include "sources/answer_parser.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace tv;

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(SuitMap)

namespace {

// One answer line of `count` values; `at` replaces single positions.
std::string value_line(std::size_t count, const std::string& fill = "0.25",
    const std::vector<std::pair<std::size_t, std::string>>& at = {})
{
    std::vector<std::string> values(count, fill);
    for (const auto& [index, text] : at)
        values[index] = text;
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i)
        line += (i ? " " : "") + values[i];
    return line + "\n";
}

Lines node_lines(const std::string& path, const std::string& type = "OOP_DEC",
    const std::string& board = "Ah Kd 5c", const std::string& amounts = "0 30 50")
{
    return { path + "\n", type + "\n", board + "\n", amounts + "\n", "2 children\n", "flags: f1\n" };
}

Lines with_end(Lines lines)
{
    lines.push_back("END\n");
    return lines;
}

ParsedAnswer parse_one(const char* key, const Lines& lines, const SuitMap& inverse = {})
{
    return parse_answer(key, lines, inverse);
}

} // namespace

class TestAnswerParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void range_follows_solver_order();
    void suit_map_applied_back_data();
    void suit_map_applied_back();
    void suit_map_not_a_permutation_data();
    void suit_map_not_a_permutation();
    void equity_values();
    void expected_values();
    void node_answer();
    void node_type_lines_data();
    void node_type_lines();
    void children_answers_data();
    void children_answers();
    void strategy_rows();
    void one_line_answers_data();
    void one_line_answers();
    void bad_input_data();
    void bad_input();
    void sequence_stops_at_first_failure();
};

void TestAnswerParser::range_follows_solver_order()
{
    const auto parsed
        = parse_one("show_range", { value_line(1326, "0.5", { { 0, "0.125" }, { 1325, "1" } }) });
    const auto* range = std::get_if<CombinationValues>(&parsed);
    QVERIFY(range);
    QCOMPARE(range->size(), NUM_COMBINATIONS);
    QCOMPARE(range->begin()->first, std::string("2d2c"));
    QCOMPARE(*range->get("2d2c"), 0.125);
    QCOMPARE(*range->get("AsAh"), 1.0);
    QCOMPARE(*range->get("KsQd"), 0.5);
}

void TestAnswerParser::suit_map_applied_back_data()
{
    QTest::addColumn<SuitMap>("inverse");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no map keeps the solver's suits") << SuitMap {} << 0 << "2d2c";
    QTest::newRow("d to s and c to h")
        << SuitMap { { 'd', 's' }, { 'c', 'h' }, { 's', 'd' }, { 'h', 'c' } } << 0 << "2s2h";
    QTest::newRow("d to c and c to s: pair reordered")
        << SuitMap { { 'd', 'c' }, { 'c', 's' }, { 's', 'h' }, { 'h', 'd' } } << 0 << "2s2c";
    QTest::newRow("last pair under a swap of s and h")
        << SuitMap { { 's', 'h' }, { 'h', 's' } } << 1325 << "AsAh";
    QTest::newRow("non-pair keeps rank order") << SuitMap { { 'c', 's' }, { 's', 'c' } } << 6 << "3s2s";
}

void TestAnswerParser::suit_map_applied_back()
{
    QFETCH(SuitMap, inverse);
    QFETCH(int, index);
    QFETCH(QString, expected);
    const auto parsed
        = parse_one("show_range", { value_line(1326, "0", { { std::size_t(index), "0.75" } }) }, inverse);
    const auto* range = std::get_if<CombinationValues>(&parsed);
    QVERIFY(range);
    const auto entry = range->begin() + index;
    QCOMPARE(QString::fromStdString(entry->first), expected);
    QCOMPARE(entry->second, 0.75);
}

void TestAnswerParser::suit_map_not_a_permutation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<SuitMap>("inverse");
    const Lines range { value_line(1326) };
    const SuitMap one_suit_twice { { 's', 'h' } };
    QTest::newRow("range, two suits onto hearts") << "show_range" << range << one_suit_twice;
    QTest::newRow("range, every suit onto clubs")
        << "show_range" << range << SuitMap { { 'c', 'c' }, { 'd', 'c' }, { 'h', 'c' }, { 's', 'c' } };
    QTest::newRow("strategy, two suits onto clubs")
        << "show_strategy" << Lines { value_line(1326), value_line(1326), "END\n" }
        << SuitMap { { 'd', 'c' } };
    QTest::newRow("equity") << "calc_eq_node"
                            << Lines { value_line(1326), value_line(1326), "0.5\n", "END\n" }
                            << one_suit_twice;
    QTest::newRow("expected values") << "calc_ev" << Lines { value_line(1326), value_line(1326), "END\n" }
                                     << one_suit_twice;
}

// A map that sends two suits to one would make pairs of one card: the answer is refused whole.
void TestAnswerParser::suit_map_not_a_permutation()
{
    QFETCH(QString, key);
    QFETCH(Lines, lines);
    QFETCH(SuitMap, inverse);
    QVERIFY(!std::holds_alternative<ResponseErrorItem>(parse_answer(key.toStdString(), lines, {})));
    const auto parsed = parse_answer(key.toStdString(), lines, inverse);
    const auto* error = std::get_if<ResponseErrorItem>(&parsed);
    QVERIFY(error);
    QCOMPARE(error->code, ResponseError::INVALID_VALUE);
}

void TestAnswerParser::equity_values()
{
    const Lines lines { value_line(1326, "0.1", { { 0, "nan" }, { 1, "0.5" } }), value_line(1326, "3"),
        "0.42\n", "END\n" };
    const auto parsed = parse_one("calc_eq_node", lines);
    const auto* equity = std::get_if<EquityTable>(&parsed);
    QVERIFY(equity);
    QCOMPARE(*equity->eqs.get("2d2c"), 0.0);
    QCOMPARE(*equity->eqs.get("2h2c"), 50.0);
    QCOMPARE(*equity->eqs.get("AsAh"), 10.0);
    QCOMPARE(equity->overall, 0.42);
}

void TestAnswerParser::expected_values()
{
    const Lines lines { value_line(1326, "nan", { { 0, "nan" }, { 1, "-inf" }, { 2, "12.5" } }),
        value_line(1326, "1", { { 0, "3" }, { 1, "4" }, { 2, "2" } }), "END\n" };
    const auto parsed = parse_one("calc_ev", lines);
    const auto* ev = std::get_if<EvTable>(&parsed);
    QVERIFY(ev);
    QCOMPARE(ev->total_ev, 12.5);
    QCOMPARE(*ev->evs.get("2d2c"), 0.0);
    QCOMPARE(*ev->evs.get("2h2c"), 0.0);
    QCOMPARE(*ev->evs.get("2h2d"), 12.5);
}

void TestAnswerParser::node_answer()
{
    // Solver suits back to real ones: solver d is real s.
    const SuitMap inverse { { 'd', 's' }, { 's', 'd' } };
    const auto parsed = parse_one(
        "show_node", with_end(node_lines("r:0:c:b30:c:Kd", "IP_DEC", "Ah Kd 5c Kd", "25 30 50")), inverse);
    const auto* node = std::get_if<NodeInfo>(&parsed);
    QVERIFY(node);
    QCOMPARE(node->node_id, std::string("r:0:c:b30:c:Ks"));
    QVERIFY(node->node_type == NodeType::IP_DEC);
    QCOMPARE(node->board, (std::vector<std::string> { "Ah", "Ks", "5c", "Ks" }));
    QCOMPARE(node->betpotsizes[0].to_string(), std::string("2.5"));
    QCOMPARE(node->betpotsizes[1].to_string(), std::string("3"));
    QCOMPARE(node->betpotsizes[2].to_string(), std::string("5"));
    QCOMPARE(node->num_child, 2);
    QCOMPARE(node->flags, std::string("flags: f1"));
}

// The console's node type line: the four solver words only. The console's lines are read trimmed,
// so blanks around the word pass; any other spelling refuses the answer.
void TestAnswerParser::node_type_lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("type"); // NodeType member when accepted
    QTest::newRow("OOP_DEC") << "OOP_DEC" << true << int(NodeType::OOP_DEC);
    QTest::newRow("IP_DEC") << "IP_DEC" << true << int(NodeType::IP_DEC);
    QTest::newRow("SPLIT_NODE") << "SPLIT_NODE" << true << int(NodeType::SPLIT_NODE);
    QTest::newRow("END_NODE") << "END_NODE" << true << int(NodeType::END_NODE);
    QTest::newRow("trailing blank") << "IP_DEC " << true << int(NodeType::IP_DEC);
    QTest::newRow("wrong case") << "oop_dec" << false << 0;
    QTest::newRow("mixed case") << "Split_Node" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("position only") << "OOP" << false << 0;
    QTest::newRow("two words") << "OOP_DEC IP_DEC" << false << 0;
    QTest::newRow("prefix of a type") << "END_NOD" << false << 0;
}

void TestAnswerParser::node_type_lines()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(int, type);
    const auto parsed = parse_one("show_node", with_end(node_lines("r:0", line.toStdString())));
    const auto* node = std::get_if<NodeInfo>(&parsed);
    QCOMPARE(node != nullptr, accepted);
    if (node)
        QCOMPARE(int(node->node_type), type);
    else
        QVERIFY(std::holds_alternative<ResponseErrorItem>(parsed));
}

void TestAnswerParser::children_answers_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("only the end line") << Lines { "END\n" } << QStringList {};
    Lines two { "child 0:\n" };
    for (const auto& line : node_lines("r:0:c"))
        two.push_back(line);
    two.push_back("child 1:\n");
    for (const auto& line : node_lines("r:0:b30", "IP_DEC"))
        two.push_back(line);
    two.push_back("END\n");
    QTest::newRow("two children") << two << QStringList { "r:0:c", "r:0:b30" };
}

void TestAnswerParser::children_answers()
{
    QFETCH(Lines, lines);
    QFETCH(QStringList, paths);
    const auto parsed = parse_one("show_children", lines);
    const auto* children = std::get_if<ChildrenMap>(&parsed);
    QVERIFY(children);
    QCOMPARE(int(children->size()), paths.size());
    int i = 0;
    for (const auto& [key, node] : *children) {
        QCOMPARE(key, "child " + std::to_string(i));
        QCOMPARE(QString::fromStdString(node.node_id), paths[i]);
        ++i;
    }
}

void TestAnswerParser::strategy_rows()
{
    const auto parsed = parse_one(
        "show_strategy", { value_line(1326, "0.25"), value_line(1326, "0.75", { { 5, "1e-3" } }), "END\n" });
    const auto* rows = std::get_if<StrategyRows>(&parsed);
    QVERIFY(rows);
    QCOMPARE(rows->size(), std::size_t(2));
    QCOMPARE(*(*rows)[0].get("AsAh"), 0.25);
    QCOMPARE(*(*rows)[1].get("AsAh"), 0.75);
    QCOMPARE(((*rows)[1].begin() + 5)->second, 0.001);
}

void TestAnswerParser::one_line_answers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // value as text
    QTest::newRow("is_ready") << "is_ready"
                              << "is_ready ok!\n"
                              << "true";
    QTest::newRow("load_tree") << "load_tree"
                               << "load_tree ok!\n"
                               << "true";
    QTest::newRow("set_threads") << "set_threads"
                                 << "set_threads ok!\r\n"
                                 << "true";
    QTest::newRow("exit") << "exit"
                          << "Console terminated!\n"
                          << "true";
    QTest::newRow("tree present") << "is_tree_present"
                                  << "true\n"
                                  << "true";
    QTest::newRow("tree absent") << "is_tree_present"
                                 << "false\n"
                                 << "false";
    QTest::newRow("solver time") << "solver_time"
                                 << "12.5\n"
                                 << "12.5";
    QTest::newRow("effective stack in big blinds") << "show_effective_stack"
                                                   << "1000\n"
                                                   << "100";
    QTest::newRow("effective stack with half") << "show_effective_stack"
                                               << "125\n"
                                               << "12.5";
}

void TestAnswerParser::one_line_answers()
{
    QFETCH(QString, key);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const auto parsed = parse_one(key.toLatin1().constData(), { line.toStdString() });
    QString shown;
    if (const auto* flag = std::get_if<bool>(&parsed))
        shown = *flag ? "true" : "false";
    else if (const auto* number = std::get_if<double>(&parsed))
        shown = QString::number(*number);
    else if (const auto* amount = std::get_if<Decimal>(&parsed))
        shown = QString::fromStdString(amount->to_string());
    QCOMPARE(shown, expected);
}

void TestAnswerParser::bad_input_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("code");
    const Lines full_node = with_end(node_lines("r:0:c"));

    QTest::newRow("range of 1,325 values") << "show_range" << Lines { value_line(1325) } << "-2";
    QTest::newRow("range of 1,327 values") << "show_range" << Lines { value_line(1327) } << "-2";
    QTest::newRow("range on two lines") << "show_range" << Lines { value_line(663), value_line(663) } << "-1";
    QTest::newRow("no answer at all") << "show_range" << Lines {} << "-1";
    QTest::newRow("text where a number belongs")
        << "show_range" << Lines { value_line(1326, "0.5", { { 7, "abc" } }) } << "-2";
    QTest::newRow("number with trailing text")
        << "show_range" << Lines { value_line(1326, "0.5", { { 7, "0.5x" } }) } << "-2";
    QTest::newRow("negative frequency")
        << "show_range" << Lines { value_line(1326, "0.5", { { 9, "-0.1" } }) } << "-2";
    QTest::newRow("nan weight") << "show_range" << Lines { value_line(1326, "0.5", { { 9, "nan" } }) }
                                << "-2";
    QTest::newRow("inf weight") << "show_range" << Lines { value_line(1326, "0.5", { { 9, "inf" } }) }
                                << "-2";
    QTest::newRow("cut-off line") << "show_range" << Lines { value_line(1326).substr(0, 3000) } << "-2";
    QTest::newRow("strategy without end line")
        << "show_strategy" << Lines { value_line(1326), value_line(1326) } << "-2";
    QTest::newRow("strategy row of 1,325")
        << "show_strategy" << Lines { value_line(1326), value_line(1325), "END\n" } << "-2";
    QTest::newRow("strategy negative frequency")
        << "show_strategy" << Lines { value_line(1326, "0.5", { { 1325, "-1" } }), "END\n" } << "-2";
    QTest::newRow("strategy empty") << "show_strategy" << Lines {} << "-1";
    QTest::newRow("node missing end line") << "show_node" << node_lines("r:0:c") << "-1";
    Lines no_end = full_node;
    no_end.back() = "DONE\n";
    QTest::newRow("node last line not the end") << "show_node" << no_end << "-2";
    QTest::newRow("node unknown type") << "show_node" << with_end(node_lines("r:0:c", "CHANCE")) << "-2";
    QTest::newRow("node amount is text")
        << "show_node" << with_end(node_lines("r:0:c", "OOP_DEC", "Ah Kd 5c", "0 x 50")) << "-2";
    QTest::newRow("node two amounts")
        << "show_node" << with_end(node_lines("r:0:c", "OOP_DEC", "Ah Kd 5c", "0 50")) << "-2";
    QTest::newRow("node bad card") << "show_node" << with_end(node_lines("r:0:c", "OOP_DEC", "Ah Kx 5c"))
                                   << "-2";
    QTest::newRow("node path with a folder") << "show_node" << with_end(node_lines("r:0:../x")) << "-2";
    std::string long_path = "r:0";
    while (long_path.size() <= MAX_NODE_ID_LENGTH)
        long_path += ":c";
    QTest::newRow("node path over the length bound")
        << "show_node" << with_end(node_lines(long_path)) << "-2";
    QTest::newRow("solver error line") << "show_node" << Lines { "ERROR: no tree\n" } << "-1";
    Lines short_children { "child 0:\n" };
    for (const auto& line : node_lines("r:0:c"))
        short_children.push_back(line);
    Lines missing_line = short_children;
    missing_line.pop_back();
    missing_line.push_back("END\n");
    QTest::newRow("children missing a line") << "show_children" << missing_line << "-1";
    Lines misplaced = short_children;
    misplaced.push_back("END\n");
    std::swap(misplaced[0], misplaced[1]);
    QTest::newRow("children header out of place") << "show_children" << misplaced << "-2";
    Lines bad_child = short_children;
    bad_child[2] = "SOMETHING\n";
    bad_child.push_back("END\n");
    QTest::newRow("child with a bad type") << "show_children" << bad_child << "-2";
    QTest::newRow("equity on three lines")
        << "calc_eq_node" << Lines { value_line(1326), value_line(1326), "END\n" } << "-1";
    QTest::newRow("equity infinite") << "calc_eq_node"
                                     << Lines { value_line(1326, "0.5", { { 3, "inf" } }), value_line(1326),
                                            "0.5\n", "END\n" }
                                     << "-2";
    QTest::newRow("equity overall is text")
        << "calc_eq_node" << Lines { value_line(1326), value_line(1326), "half\n", "END\n" } << "-2";
    QTest::newRow("ev weights short")
        << "calc_ev" << Lines { value_line(1326), value_line(1300), "END\n" } << "-2";
    QTest::newRow("ready without line end") << "is_ready" << Lines { "is_ready ok!" } << "-2";
    QTest::newRow("ready twice") << "is_ready" << Lines { "is_ready ok!\n", "is_ready ok!\n" } << "-1";
    QTest::newRow("tree present answer unknown") << "is_tree_present" << Lines { "maybe\n" } << "-2";
    QTest::newRow("effective stack text") << "show_effective_stack" << Lines { "lots\n" } << "-2";
    QTest::newRow("effective stack negative") << "show_effective_stack" << Lines { "-10\n" } << "-2";
    QTest::newRow("solver time nan") << "solver_time" << Lines { "nan\n" } << "-2";
    QTest::newRow("unknown command key") << "show_everything" << Lines { "END\n" } << "-2";
}

void TestAnswerParser::bad_input()
{
    QFETCH(QString, key);
    QFETCH(Lines, lines);
    QFETCH(QString, code);
    const auto result = parse_command_response({ key.toStdString() }, { lines }, {});
    QVERIFY(!result.valid);
    QCOMPARE(result.answers.size(), std::size_t(1));
    const auto* error = std::get_if<ResponseErrorItem>(&result.answers.front());
    QVERIFY(error);
    QCOMPARE(QString::fromStdString(value_text(error->code)), code);
    QCOMPARE(error->lines, lines);
}

void TestAnswerParser::sequence_stops_at_first_failure()
{
    const std::vector<std::string> keys { "is_ready", "show_node", "show_range" };
    const Lines ready { "is_ready ok!\n" };
    const Lines range { value_line(1326) };

    const auto good = parse_command_response(keys, { ready, with_end(node_lines("r:0")), range }, {});
    QVERIFY(good.valid);
    QCOMPARE(good.answers.size(), std::size_t(3));
    QVERIFY(std::holds_alternative<NodeInfo>(good.answers[1]));
    QVERIFY(std::holds_alternative<CombinationValues>(good.answers[2]));

    const auto bad = parse_command_response(keys, { ready, node_lines("r:0"), range }, {});
    QVERIFY(!bad.valid);
    QCOMPARE(bad.answers.size(), std::size_t(2));
    QVERIFY(std::holds_alternative<bool>(bad.answers[0]));
    QVERIFY(std::holds_alternative<ResponseErrorItem>(bad.answers[1]));

    const auto missing = parse_command_response(keys, { ready, with_end(node_lines("r:0")) }, {});
    QVERIFY(!missing.valid);
    QCOMPARE(std::get<ResponseErrorItem>(missing.answers.back()).code, ResponseError::INVALID_LENGTH);
}

QTEST_APPLESS_MAIN(TestAnswerParser)
#include "tst_answer_parser.moc"
