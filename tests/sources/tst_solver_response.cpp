#include "sources/solver_response.h"

#include <QtTest>

using namespace tv;
using json = nlohmann::ordered_json;

namespace {

CombinationValues full_table(double value)
{
    CombinationValues table;
    for (const auto combination : pio_hand_order)
        table.insert_or_assign(combination, value);
    return table;
}

NodeInfo sample_node(const std::string& path)
{
    NodeInfo node;
    node.node_id = path;
    node.node_type = "OOP_DEC";
    node.board = {"Ah", "Kd", "5c"};
    node.betpotsizes = {*Decimal::from_string("2.5"), *Decimal::from_string("2.0"), Decimal(5)};
    node.num_child = 2;
    node.flags = "flags";
    return node;
}

SolverResponse strategy_answer()
{
    SolverResponse response;
    response.node = sample_node("r:0:c");
    response.children = ChildrenMap {{"child 0", sample_node("r:0:c:c")}, {"child 1", sample_node("r:0:c:b30")}};
    response.range = full_table(0.5);
    response.strategy = StrategyTable {{"CHECK", full_table(0.25)}, {"BET 3", full_table(0.75)}};
    response.eff_stack = *Decimal::from_string("100");
    response.position = "OOP";
    response.child_evs = StrategyTable {{"r:0:c:c", full_table(-1.5)}, {"r:0:c:b30", full_table(2.0)}};
    return response;
}

json strategy_json() { return json(strategy_answer()); }

} // namespace

class TestSolverResponse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_data();
    void round_trip();
    void layout_keys();
    void malformed_data();
    void malformed();
    void reader();
};

void TestSolverResponse::round_trip_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("strategy with child values") << 0;
    QTest::newRow("equity") << 1;
    QTest::newRow("expected values") << 2;
    QTest::newRow("status and error") << 3;
}

void TestSolverResponse::round_trip()
{
    QFETCH(int, which);
    SolverResponse response;
    switch (which) {
    case 0: response = strategy_answer(); break;
    case 1:
        response.equity = EquityTable {full_table(55.5), 0.4};
        response.range = full_table(1.0);
        response.position = "IP";
        break;
    case 2:
        response.ev = EvTable {full_table(-3.25), -3.25};
        response.node = sample_node("r:0");
        break;
    default:
        response.status = SolverResponseStatus::TREE_NOT_PRESENT;
        response.error = ResponseErrorItem {ResponseError::INVALID_LENGTH, {"ERROR: x\n"}};
        response.solver_time = 1.5;
    }
    const json text_form = json::parse(json(response).dump());
    std::string problem;
    const auto back = solver_response_from_json(text_form, &problem);
    QVERIFY2(back.has_value(), problem.c_str());
    QVERIFY(*back == response);
}

void TestSolverResponse::layout_keys()
{
    const json value = strategy_json();
    QStringList keys;
    for (const auto& item : value.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, (QStringList {"EffStack", "Node", "Children", "Range", "Strategy", "Position", "Ev"}));
    QCOMPARE(value["EffStack"], json("100"));
    QCOMPARE(value["Node"]["betpotsizes"], json::parse(R"(["2.5", "2.0", "5"])"));
    QCOMPARE(value["Range"].begin().key(), std::string("2d2c"));
    QCOMPARE(value["Strategy"].begin().key(), std::string("CHECK"));
}

void TestSolverResponse::malformed_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("replacement"); // JSON text; empty removes the entry
    QTest::newRow("not an object") << "" << "[1, 2]";
    QTest::newRow("range value is text") << "/Range/2d2c" << R"("0.5")";
    QTest::newRow("range value negative") << "/Range/2d2c" << "-0.5";
    QTest::newRow("range lacks a combination") << "/Range/2d2c" << "";
    QTest::newRow("range key no combination") << "/Range/XxYy" << "0.5";
    QTest::newRow("strategy row not an object") << "/Strategy/CHECK" << "3";
    QTest::newRow("node type unknown") << "/Node/nodeType" << R"("CHANCE")";
    QTest::newRow("node without board") << "/Node/board" << "";
    QTest::newRow("node bad card") << "/Node/board/1" << R"("Kx")";
    QTest::newRow("node two sizes") << "/Node/betpotsizes/2" << "";
    QTest::newRow("node size is text") << "/Node/betpotsizes/0" << R"("two")";
    // Unsigned integers above 2^63-1 must never wrap to a negative amount or count.
    QTest::newRow("node size above 2^63-1") << "/Node/betpotsizes/1" << "18446744073709551615";
    QTest::newRow("node size just above 2^63-1") << "/Node/betpotsizes/2" << "9223372036854775808";
    QTest::newRow("node children count above 2^63-1") << "/Node/numChild" << "18446744073709551615";
    QTest::newRow("status above 2^63-1") << "/Status" << "18446744073709551615";
    QTest::newRow("node children count text") << "/Node/numChild" << R"("2")";
    QTest::newRow("child not an object") << "/Children/child 0" << "null";
    QTest::newRow("position unknown") << "/Position" << R"("BTN")";
    QTest::newRow("effective stack negative") << "/EffStack" << R"("-1")";
    QTest::newRow("status unknown") << "/Status" << R"("7")";
    QTest::newRow("error code unknown") << "/Error" << R"({"-3": []})";
    QTest::newRow("ev table without total") << "/Ev" << R"({"evs": {}})";
    QTest::newRow("equity without overall") << "/Equity" << R"({"eqs": {}})";
}

void TestSolverResponse::malformed()
{
    QFETCH(QString, pointer);
    QFETCH(QString, replacement);
    json value = strategy_json();
    if (pointer.isEmpty()) {
        value = json::parse(replacement.toStdString());
    } else {
        const json::json_pointer at(pointer.toStdString());
        if (replacement.isEmpty()) {
            json& parent = value[at.parent_pointer()];
            if (parent.is_array())
                parent.erase(std::stoul(at.back()));
            else
                parent.erase(at.back());
        } else {
            value[at] = json::parse(replacement.toStdString());
        }
    }
    std::string problem;
    QVERIFY(!solver_response_from_json(value, &problem).has_value());
    QVERIFY(!problem.empty());
}

void TestSolverResponse::reader()
{
    const std::string text = strategy_json().dump();
    const auto read = read_ordered_json(text);
    QVERIFY(read.has_value());
    QCOMPARE(*read, json::parse(text));

    // A repeated key keeps its first place and takes the last value, as the stock reader does.
    const auto repeated = read_ordered_json(R"({"a": 1, "b": 2, "a": 3})");
    QVERIFY(repeated.has_value());
    QCOMPARE(repeated->dump(), std::string(R"({"a":3,"b":2})"));

    std::string problem;
    QVERIFY(!read_ordered_json(text.substr(0, text.size() / 2), &problem).has_value());
    QVERIFY(!problem.empty());
    QVERIFY(!read_ordered_json("{\"a\": NaN}").has_value());
    QVERIFY(!read_ordered_json("").has_value());
}

QTEST_APPLESS_MAIN(TestSolverResponse)
#include "tst_solver_response.moc"
