/*
 * Checks how solver answers are turned into ordered JSON and back, how the project's own JSON
 * reader treats text, and how a document is freed. A filled sample answer from the helpers below
 * is the base for most of the tests; the data slots alter one place in it or supply raw text, and
 * the slot of the same stem does the checking. The reader tests hold few fixed results: the stock
 * nlohmann parser reads the same bytes and its outcome is the expected one. No state passes from
 * one test to the next, since each builds its own answer or document.
 */
#include "sources/solver_response.h"
#include "support/json_documents.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

using namespace tv;
using json = nlohmann::ordered_json;

namespace {

// Gives every combination of pio_hand_order the same value. The table has to be complete, because
// an answer whose range lacks even one combination is refused.
CombinationValues full_table(double value)
{
    CombinationValues table;
    for (const auto combination : pio_hand_order)
        table.insert_or_assign(combination, value);
    return table;
}

// The node carries three bet and pot sizes because a node with two is refused. "2.0" is built from
// text on purpose: its trailing zero must survive into the JSON, which layout_keys checks.
NodeInfo sample_node(const std::string& path)
{
    NodeInfo node;
    node.node_id = path;
    node.node_type = NodeType::OOP_DEC;
    node.board = { "Ah", "Kd", "5c" };
    node.betpotsizes = { *Decimal::from_string("2.5"), *Decimal::from_string("2.0"), Decimal(5) };
    node.num_child = 2;
    node.flags = "flags";
    return node;
}

// Equity, the plain value table, status, error and solver time stay unset here, so round_trip
// covers them in rows of their own. Tests address entries of this answer by JSON pointer, so
// renaming a child, a strategy row or a card here means changing those pointers too.
SolverResponse strategy_answer()
{
    SolverResponse response;
    response.node = sample_node("r:0:c");
    response.children
        = ChildrenMap { { "child 0", sample_node("r:0:c:c") }, { "child 1", sample_node("r:0:c:b30") } };
    response.range = full_table(0.5);
    response.strategy = StrategyTable { { "CHECK", full_table(0.25) }, { "BET 3", full_table(0.75) } };
    response.eff_stack = *Decimal::from_string("100");
    response.position = Position::OOP;
    // These per-child values are what comes out under the "Ev" key. Each row is named by the node
    // id of one of the children above.
    response.child_evs = StrategyTable { { "r:0:c:c", full_table(-1.5) }, { "r:0:c:b30", full_table(2.0) } };
    return response;
}

json strategy_json()
{
    return json(strategy_answer());
}

} // namespace

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data,
// which fills its table first. Renaming only one of a pair leaves QFETCH without its columns.
class TestSolverResponse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_data();
    void round_trip();
    void layout_keys();
    void typed_texts_data();
    void typed_texts();
    void malformed_data();
    void malformed();
    void reader();
    void reader_as_stock_data();
    void reader_as_stock();
    void release_document_data();
    void release_document();
};

void TestSolverResponse::round_trip_data()
{
    // The number selects the case in the switch of round_trip, so rows and cases must be kept in
    // step.
    QTest::addColumn<int>("which");
    QTest::newRow("strategy with child values") << 0;
    QTest::newRow("equity") << 1;
    QTest::newRow("expected values") << 2;
    QTest::newRow("status and error") << 3;
}

// Starts from an empty response and sets only the members under test, so members that are absent
// must come back absent too for the final comparison to hold.
void TestSolverResponse::round_trip()
{
    QFETCH(int, which);
    SolverResponse response;
    switch (which) {
    case 0: response = strategy_answer(); break;
    case 1:
        response.equity = EquityTable { full_table(55.5), 0.4 };
        response.range = full_table(1.0);
        response.position = Position::IP;
        break;
    case 2:
        response.ev = EvTable { full_table(-3.25), -3.25 };
        response.node = sample_node("r:0");
        break;
    // Row 3, the error answer: it has no node and no tables, so it must be readable with nothing
    // but status, error and solver time.
    default:
        response.status = SolverResponseStatus::TREE_NOT_PRESENT;
        response.error = ResponseErrorItem { ResponseError::INVALID_LENGTH, { "ERROR: x\n" } };
        response.solver_time = 1.5;
    }
    // Going through text rather than handing the value over directly also tests the written
    // digits: 0.4 has no exact double, yet the dump writes enough digits to read the same double
    // back.
    const json text_form = json::parse(json(response).dump());
    std::string problem;
    const auto back = solver_response_from_json(text_form, &problem);
    QVERIFY2(back.has_value(), problem.c_str());
    QVERIFY(*back == response);
}

// ordered_json keeps keys in the order they were written, so these checks pin the order as well as
// the names. Reordering the writer's statements would fail here even though every value stayed
// right.
void TestSolverResponse::layout_keys()
{
    const json value = strategy_json();
    QStringList keys;
    for (const auto& item : value.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys, (QStringList { "EffStack", "Node", "Children", "Range", "Strategy", "Position", "Ev" }));
    // Amounts are written as text, not as numbers, which keeps their decimal form: "2.0" does not
    // shrink to "2", and Decimal(5) becomes "5".
    QCOMPARE(value["EffStack"], json("100"));
    QCOMPARE(value["Node"]["betpotsizes"], json::parse(R"(["2.5", "2.0", "5"])"));
    QCOMPARE(value["Range"].begin().key(), std::string("2d2c"));
    // In sorted order "BET 3" would come first, so finding "CHECK" in front shows that the
    // strategy keeps the order it was given.
    QCOMPARE(value["Strategy"].begin().key(), std::string("CHECK"));
}

// The node type and the position of an answer, exactly as the solver spells them: each known text
// reads into its member and is written back as the same text; anything else refuses the answer.
void TestSolverResponse::typed_texts_data()
{
    // The pointer says which entry of the sample answer to overwrite. The text is the bare string
    // to put there, without JSON quotes, unlike the replacement column of malformed_data.
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    for (const char* type : { "OOP_DEC", "IP_DEC", "SPLIT_NODE", "END_NODE" })
        QTest::newRow(type) << "/Node/nodeType" << type << true;
    QTest::newRow("type in a child") << "/Children/child 1/nodeType"
                                     << "END_NODE" << true;
    QTest::newRow("type wrong case") << "/Node/nodeType"
                                     << "oop_dec" << false;
    QTest::newRow("type mixed case") << "/Node/nodeType"
                                     << "Ip_Dec" << false;
    QTest::newRow("type empty") << "/Node/nodeType"
                                << "" << false;
    QTest::newRow("type trailing blank") << "/Node/nodeType"
                                         << "IP_DEC " << false;
    QTest::newRow("type leading blank") << "/Node/nodeType"
                                        << " SPLIT_NODE" << false;
    // "OOP" is a good position but no node type. This row and its counterpart "position is a node
    // type" make sure the two vocabularies are not mixed.
    QTest::newRow("type is a position") << "/Node/nodeType"
                                        << "OOP" << false;
    QTest::newRow("child type wrong case") << "/Children/child 0/nodeType"
                                           << "end_node" << false;
    QTest::newRow("IP") << "/Position"
                        << "IP" << true;
    QTest::newRow("OOP") << "/Position"
                         << "OOP" << true;
    QTest::newRow("position wrong case") << "/Position"
                                         << "ip" << false;
    QTest::newRow("position empty") << "/Position"
                                    << "" << false;
    QTest::newRow("position trailing blank") << "/Position"
                                             << "OOP " << false;
    QTest::newRow("position is a node type") << "/Position"
                                             << "IP_DEC" << false;
    QTest::newRow("position is a seat") << "/Position"
                                        << "BB" << false;
}

void TestSolverResponse::typed_texts()
{
    QFETCH(QString, pointer);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const json::json_pointer at(pointer.toStdString());
    json value = strategy_json();
    value[at] = text.toStdString();
    std::string problem;
    const auto read = solver_response_from_json(value, &problem);
    QCOMPARE(read.has_value(), accepted);
    // A refusal must also explain itself, and there is no value to write back, so the row ends
    // here.
    if (!read) {
        QVERIFY(!problem.empty());
        return;
    }
    // Read into the member, written again as the same bytes.
    QCOMPARE(json(*read)[at], json(text.toStdString()));
    // Comparing the whole dump shows that reading and writing changed nothing else, neither
    // another value nor the order of the keys.
    QCOMPARE(json(*read).dump(), value.dump());
}

void TestSolverResponse::malformed_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("replacement"); // JSON text; empty removes the entry
    // An empty pointer stands for the root, so this row replaces the whole document.
    QTest::newRow("not an object") << ""
                                   << "[1, 2]";
    // The inner quotes belong to the JSON text, so this is the string "0.5" and not the number.
    QTest::newRow("range value is text") << "/Range/2d2c"
                                         << R"("0.5")";
    QTest::newRow("range value negative") << "/Range/2d2c"
                                          << "-0.5";
    QTest::newRow("range lacks a combination") << "/Range/2d2c"
                                               << "";
    // This entry does not exist yet, so it is added: the range still has all its combinations and
    // is refused for the extra key alone.
    QTest::newRow("range key no combination") << "/Range/XxYy"
                                              << "0.5";
    QTest::newRow("strategy row not an object") << "/Strategy/CHECK"
                                                << "3";
    QTest::newRow("node type unknown") << "/Node/nodeType"
                                       << R"("CHANCE")";
    QTest::newRow("node without board") << "/Node/board"
                                        << "";
    QTest::newRow("node bad card") << "/Node/board/1"
                                   << R"("Kx")";
    QTest::newRow("node two sizes") << "/Node/betpotsizes/2"
                                    << "";
    QTest::newRow("node size is text") << "/Node/betpotsizes/0"
                                       << R"("two")";
    // Unsigned integers above 2^63-1 must never wrap to a negative amount or count.
    QTest::newRow("node size above 2^63-1") << "/Node/betpotsizes/1"
                                            << "18446744073709551615";
    // This is 2^63, the first integer a signed 64-bit value cannot hold; wrapped, it would become
    // -9223372036854775808. The row before holds 2^64-1, which would wrap to -1.
    QTest::newRow("node size just above 2^63-1") << "/Node/betpotsizes/2"
                                                 << "9223372036854775808";
    QTest::newRow("node children count above 2^63-1") << "/Node/numChild"
                                                      << "18446744073709551615";
    // The sample answer has no status, so this row and the later ones for status, error and equity
    // add a member, while the one for "Ev" replaces the table that is there.
    QTest::newRow("status above 2^63-1") << "/Status"
                                         << "18446744073709551615";
    QTest::newRow("node children count text") << "/Node/numChild"
                                              << R"("2")";
    QTest::newRow("child not an object") << "/Children/child 0"
                                         << "null";
    QTest::newRow("position unknown") << "/Position"
                                      << R"("BTN")";
    QTest::newRow("effective stack negative") << "/EffStack"
                                              << R"("-1")";
    QTest::newRow("status unknown") << "/Status"
                                    << R"("7")";
    QTest::newRow("error code unknown") << "/Error"
                                        << R"({"-3": []})";
    QTest::newRow("ev table without total") << "/Ev"
                                            << R"({"evs": {}})";
    QTest::newRow("equity without overall") << "/Equity"
                                            << R"({"eqs": {}})";
}

// Puts one defect into an otherwise good answer, so a refusal can only come from that defect. If
// the sample answer itself stopped being readable, these rows would all still pass; round_trip is
// what guards against that.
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
            // The library erases through the container, so the pointer is split into parent and
            // last part. An array needs that part as a number: "/Node/betpotsizes/2" erases index
            // 2 of the sizes and leaves two.
            json& parent = value[at.parent_pointer()];
            if (parent.is_array())
                parent.erase(std::stoul(at.back()));
            else
                parent.erase(at.back());
        } else {
            // Writing through the pointer replaces an entry that exists and creates a member that
            // does not, which the rows with new keys depend on.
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
    // Half of the text leaves the outermost object unclosed, so nothing may be returned, not even
    // the members read up to the cut.
    QVERIFY(!read_ordered_json(text.substr(0, text.size() / 2), &problem).has_value());
    QVERIFY(!problem.empty());
    QVERIFY(!read_ordered_json("{\"a\": NaN}").has_value());
    QVERIFY(!read_ordered_json("").has_value());
}

// The stock reader on the same bytes, with the nesting bound ours adds: the same document, with the
// same kinds of numbers and the same float bits, or a refusal from both.
void TestSolverResponse::reader_as_stock_data()
{
    // No column says whether a text is valid, because reader_as_stock works that out from the
    // stock parser and the depth bound. A new row therefore needs only its text, and a bound if
    // the default does not suit.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("max_depth");
    // The stock reader takes a NUL byte for the end of the text, whatever follows it; ours keeps to
    // the grammar and refuses anything after the value but white space.
    QTest::addColumn<bool>("stock_stops_at_nul");
    const auto row = [](const char* name, const QByteArray& text, int max_depth = int(MAX_JSON_DEPTH)) {
        QTest::newRow(name) << text << max_depth << false;
    };
    const auto nul_row = [](const char* name, const QByteArray& text) {
        QTest::newRow(name) << text << int(MAX_JSON_DEPTH) << true;
    };
    // Repeats the opening and closing parts around one inner text: depth 2 with brackets around 1
    // gives [[1]].
    const auto nested = [](int depth, const char* open, const char* inner, const char* close) {
        return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
    };
    // Each combination is written with a comma behind it, so the repeated one at the end also
    // closes the list properly. Its value 1 must replace the 0.125 read first while the key keeps
    // its first place.
    QByteArray combinations = "{";
    for (const auto combination : pio_hand_order)
        combinations += "\"" + QByteArray(combination.data(), int(combination.size())) + "\":0.125,";
    // The first combination again: a repeat the per-combination first pass must catch.
    combinations += "\"" + QByteArray(pio_hand_order[0].data(), int(pio_hand_order[0].size())) + "\":1}";

    row("answer", QByteArray::fromStdString(strategy_json().dump()));
    row("answer indented", QByteArray::fromStdString(strategy_json().dump(2)));
    row("literals", "[true,false,null]");
    // Every kind of value as a member and as an item, after every kind before it: a slot made ready
    // for the kind its first byte suggests must still end up with the kind that was read.
    row("each kind as a member",
        R"({"s":"x","t":true,"f":false,"n":null,"u":7,"i":-7,"d":-0.5,"o":{"k":1},"a":[1],"e":"","z":0,"m":-0})");
    row("each kind as an item",
        R"([["x",true,false,null,7,-7,-0.5,{"k":1},[1],"",0,-0,1e2,18446744073709551616]])");
    // The later value has another kind than the one it replaces, so the old content must be
    // dropped whole. The result is {"a":"x","b":2,"c":null,"d":{}}.
    row("kind changes on a repeated key",
        R"({"a":1.5,"a":"x","b":"y","b":2,"c":true,"c":null,"d":[],"d":{}})");
    row("escaped key before an escaped string", R"({"k
":"v	","é":"w","x":"é"})");
    row("space everywhere", " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n");
    row("empty containers", R"({"a":{},"b":[],"c":[[],{}]})");
    row("byte order mark", "\xEF\xBB\xBF{\"a\":1}");
    row("repeated key", R"({"a":1,"b":2,"a":3})");
    row("repeated key thrice", R"({"a":1,"b":2,"a":3,"c":4,"a":{"x":5}})");
    row("repeated key among many",
        R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k3":9})");
    row("repeated combination", combinations);
    // Repeats are settled at each level, and the outer one discards the first object altogether,
    // leaving {"a":[{"y":[3]}]}.
    row("nested repeats", R"({"a":{"x":1,"x":2},"a":[{"y":1,"y":[3]}]})");
    row("scalar root", "\"text\"");
    row("deepest arrays", nested(64, "[", "1", "]"));
    row("too deep arrays", nested(65, "[", "1", "]"));
    row("deepest objects", nested(64, "{\"a\":", "1", "}"));
    row("too deep objects", nested(65, "{\"a\":", "1", "}"));
    // Each repeat opens an array and an object, so 40 repeats around an empty array make 81
    // levels.
    row("too deep mixed", nested(40, "[{\"a\":", "[]", "}]"));
    row("no containers allowed", "[]", 0);
    row("scalar without containers", "17", 0);

    row("string escapes", R"(["\"\\\/\b\f\n\r\t","a\u0000b","\u00e9\u20AC"])");
    // A pair joins into one code point: D83D gives 0x3D * 0x400 = 0xF400 and DE00 gives 0x200,
    // which added to 0x10000 make U+1F600. The second pair uses lower-case hex digits.
    row("surrogate pair", R"(["\uD83D\uDE00","\ud834\udd1e"])");
    // One character for each UTF-8 length, then U+10FFFF, the last code point there is. The byte
    // 0x7F may stand unescaped, since JSON demands escapes only for control characters below 0x20.
    row("raw UTF-8", "[\"\xC3\xA9\",\"\xE2\x82\xAC\",\"\xF0\x9F\x98\x80\",\"\xF4\x8F\xBF\xBF\",\"\x7F\"]");
    row("escape then raw UTF-8", "[\"\\n\xC3\xA9x\\t\"]");
    row("escaped key", R"({"a\nb":1,"\u00e9":2})");
    row("long string", "[\"" + QByteArray(5000, 'x') + "\\n" + QByteArray(5000, 'y') + "\"]");

    // The stock reader stores integers without a minus as unsigned and those with one as signed,
    // so -0 is a signed zero and prints as 0. The kind has to match as well as the value.
    row("integers", "[0,1,-1,42,-0,9223372036854775807,9223372036854775808]");
    row("uint64 edge", "[18446744073709551615]");
    // This is 2^64, one more than an unsigned 64-bit integer holds, so it is read as a float
    // rather than refused. The same happens one below -2^63.
    row("over uint64", "[18446744073709551616]");
    row("int64 edge", "[-9223372036854775808]");
    row("under int64", "[-9223372036854775809]");
    row("thirty digits", "[123456789012345678901234567890,-123456789012345678901234567890]");
    row("tenth", "[0.1]");
    row("large float", "[1e308]");
    row("largest float", "[1.7976931348623157e308]");
    row("smallest subnormal", "[5e-324]");
    // Half of the smallest subnormal lies between this number and the next row's: this one rounds
    // to zero, the next up to the smallest subnormal. One digit in the seventeenth place decides.
    row("below half the smallest", "[2.4703282292062327e-324]");
    row("above half the smallest", "[2.4703282292062328e-324]");
    row("largest subnormal", "[2.2250738585072011e-308]");
    row("seventeen digits", "[0.30000000000000004,0.12345678901234567,9007199254740993]");
    // The sign of a float zero must be kept. A fraction or an exponent makes the number a float,
    // so -0e0 is negative zero while a plain -0 is an integer.
    row("negative zero", "[-0.0,-0e0,0e-5]");
    row("underflow", "[1e-400,-1e-400]");
    // Too large a number is refused, because JSON has no infinity, whereas one that is too small,
    // as in the row before, is read as zero.
    row("overflow", "[1e400]");
    row("negative overflow", "[-1e400]");
    row("exponent forms", "[1E2,1e+2,1e-2,1.5E-3,0e0,10e9999999999999999999]");
    // Zero stays zero whatever its exponent, so a huge exponent alone must not count as overflow.
    row("zero with a huge exponent", "[0e9999999999999999999,0.0e-9999999999999999999]");
    // Far more digits than a double can hold: 400 nines times 10^-400 fall just short of 1 and
    // round to 1.0.
    row("many digits", "[0." + QByteArray(800, '3') + "," + QByteArray(400, '9') + "e-400]");
    row("short and long decimals",
        "[900719925474099.1,9007199254740991.0,9007199254740993.0,1e22,1e23,1.5e-22,123456789012345e-22,"
        "0.1e-21,0.00000000000000000000001,4.9406564584124654e-324,0.000001e+27,1e-0,-2.5E+1]");
    // Halfway between two doubles, near it on either side (the last six round to a tie in 64 bits
    // and then the wrong way), and 17 to 19 digits at the ends of the scaled range.
    row("seventeen to nineteen digits",
        "[4503599627370497.5,4503599627370497.5000001,4503599627370497.4999999,9007199254740993.0,"
        "9007199254740992.9999,9007199254740993.0001,0.12345678901234567,1234567890123456789e-27,"
        "1234567890123456789e-28,1844674407370955161e8,18446744073709551615e-19,1.8446744073709551615,"
        "9999999999999999999e27,9999999999999999999e-27,2.2250738585072014e-308,0.33333333333333331,"
        "0.30000000000000004e-5,123456789012345678.9,-7.0000000000000009e-11,6112643293871715521e18,"
        "2405933203876529696e14,2180587154388168458e-25,4684360962876790350e26,6741743312272605419e-9,"
        "-3473687227541014025e-27]");
    // Fraction digits ending on, before and after eight, sixteen and nineteen, next to every kind of end.
    row("fraction runs around eight digits",
        "[0.1234567,0.12345678,0.123456789,0.1234567e5,0.12345678e-3,0.123456789E+2,1.2345678901234567,"
        "12345678901.12345678,0.1234567890123456789,0.12345678901234567890,9.99999999,0.00000000001,"
        "{\"a\":0.87654321},0.1234567 ,0.12345678\n,-0.99999999999999999999,0.2222222]");
    // The slash is the byte just below '0' in ASCII, so a digit test whose lower limit is off by
    // one would take it for a digit.
    row("fraction cut by a stray byte", "[0.2222222/1]");
    row("huge exponents", "[1e100001,0e-100001,-0.0e100001,1.0e-100001,0.0000e99999999999]");
    QByteArray doubles = "[";
    // The seed is fixed and the standard defines this generator's sequence, so a failing number
    // turns up again in the next run.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t bits = random();
        double value = 0.0;
        // Taking random bits as a double covers the whole range of exponents, very small numbers
        // included. Bit patterns for infinity or NaN are skipped below, as JSON cannot write them.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        // Shortest forms, and the 15- and 16-digit forms most of a reply's numbers take.
        const double scaled
            = std::ldexp(static_cast<double>(bits >> 11), -53) * std::pow(10.0, int(bits % 9) - 4);
        doubles += QByteArray::fromStdString(json(value).dump() + "," + json(scaled).dump() + ",");
        // Cutting to 15 or 16 digits may name a neighbouring double, which does no harm: both
        // readers get the same text and are compared with each other, not with the value it came
        // from.
        doubles += QByteArray::number(scaled, 'g', 15) + "," + QByteArray::number(-scaled, 'g', 16) + ",";
    }
    // A last plain zero uses up the comma left by the loop, which would otherwise make the array
    // invalid.
    doubles += "0]";
    row("many doubles", doubles);

    row("empty text", "");
    row("only space", "  \n ");
    row("only a mark", "\xEF\xBB\xBF");
    row("broken mark", "\xEF\xBB{}");
    row("trailing comma in array", "[1,2,]");
    row("trailing comma in object", R"({"a":1,})");
    row("leading comma", "[,1]");
    row("missing comma", "[1 2]");
    row("missing colon", R"({"a" 1})");
    row("unquoted key", "{a:1}");
    row("number key", "{1:1}");
    row("single quotes", "['a']");
    row("leading zero", "[01]");
    row("negative leading zero", "[-01]");
    row("lone minus", "[-]");
    row("plus sign", "[+1]");
    row("bare fraction", "[.5]");
    row("dot without digits", "[1.]");
    row("exponent without digits", "[1e]");
    row("exponent sign without digits", "[1e+]");
    row("hex number", "[0x10]");
    row("not a number", R"({"a": NaN})");
    row("infinity", "[Infinity]");
    row("negative infinity", "[-Infinity]");
    row("short literal", "[tru]");
    row("capital literal", "[True]");
    row("literal run on", "[nulll]");
    row("number run on", "[1true]");
    row("value after value", "{} {}");
    row("number after number", "1 2");
    row("closing too many", "[]]");
    row("closing the wrong kind", "[}");
    row("unclosed array", "[1,2");
    row("unclosed object", R"({"a":1)");
    row("key without value", R"({"a":})");
    row("half an answer", QByteArray::fromStdString(strategy_json().dump().substr(0, 4000)));
    // The explicit length carries the NUL into the array; built from the literal alone, the text
    // would end before it.
    nul_row("nul after the value", QByteArray("[1]\0", 4));
    nul_row("text after a nul", QByteArray("{\"a\":1} \0[2", 11));
    nul_row("nul after a number", QByteArray("12\0", 3));
    // An ordinary row although it holds a NUL: the stock reader sees an end before any value and
    // refuses as well, so the two agree.
    row("nul before the value", QByteArray("\0[1]", 4));
    row("comment", "/* c */ [1]");
    row("line comment", "[1] // c");
    row("unterminated string", "[\"abc");
    row("raw newline in string", "[\"a\nb\"]");
    row("raw tab in string", "[\"a\tb\"]");
    row("raw nul in string", QByteArray("[\"a\0b\"]", 7));
    // The raw literal hands the backslash to the reader as it stands, and \x is not an escape JSON
    // knows.
    row("unknown escape", R"(["\x41"])");
    row("escape at the end", "[\"\\");
    row("short unicode escape", R"(["\u12"])");
    row("bad hex digit", R"(["\u12G4"])");
    row("lone high surrogate", R"(["\uD800"])");
    row("high surrogate then letter", R"(["\uD800\u0041"])");
    row("high surrogate then text", R"(["\uD800abcdef"])");
    row("lone low surrogate", R"(["\uDC00"])");
    row("two high surrogates", R"(["\uD800\uD800"])");
    // Overlong forms spell a code point with more bytes than it needs; this row and the next two
    // would all decode to U+0000. UTF-8 permits only the shortest form.
    row("overlong two bytes", "[\"\xC0\x80\"]");
    row("overlong three bytes", "[\"\xE0\x80\x80\"]");
    row("overlong four bytes", "[\"\xF0\x80\x80\x80\"]");
    row("encoded surrogate", "[\"\xED\xA0\x80\"]");
    // These bytes would decode to 0x110000, one past the last code point, although the lead byte
    // F4 is valid in itself.
    row("above the last code point", "[\"\xF4\x90\x80\x80\"]");
    row("invalid lead byte", "[\"\xF5\x80\x80\x80\"]");
    row("lone continuation", "[\"\x80\"]");
    row("truncated sequence", "[\"\xE2\x82\"]");
    // The text stops inside the character, so the check for a continuation byte must not look
    // beyond the end.
    row("truncated at the end", "[\"\xE2\x82");
    row("UTF-8 in a key", "{\"\xC3\xA9\":1,\"\xC3\":2}");
}

void TestSolverResponse::reader_as_stock()
{
    QFETCH(QByteArray, text);
    QFETCH(int, max_depth);
    QFETCH(bool, stock_stops_at_nul);
    // The view takes its length from the array, so NUL bytes inside the text reach both readers.
    // It does not own the bytes; text has to outlive it.
    const std::string_view bytes(text.constData(), static_cast<std::size_t>(text.size()));
    // No callback, and no exceptions: a syntax error gives a discarded value instead of a throw,
    // which the next step tests before measuring the depth.
    const json stock = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    bool stock_reads = !stock.is_discarded() && testing::json_nesting(stock) <= std::size_t(max_depth);
    if (stock_stops_at_nul) {
        // First makes sure that the stock reader does accept this text, so the row would show if
        // that ever changed. Only then is the expectation turned into a refusal.
        QVERIFY(stock_reads);
        stock_reads = false;
    }

    std::string problem;
    const auto read = read_ordered_json(bytes, &problem, std::size_t(max_depth));
    QCOMPARE(read.has_value(), stock_reads);
    if (!read) {
        QVERIFY(!problem.empty());
        return;
    }
    // The library's own comparison treats 1 and 1.0 as equal, and 0.0 and -0.0 too, so it cannot
    // show a wrong number kind or a lost sign. An empty text means no difference was found.
    QCOMPARE(QString::fromStdString(testing::json_difference(*read, stock)), QString());
    QCOMPARE(read->dump(), stock.dump());
}

// Freeing a document leaves an empty container of its kind, whatever its depth: past the bound the
// library's own teardown takes over, so a deep document never runs the stack out.
void TestSolverResponse::release_document_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("max_depth");
    QTest::newRow("answer") << QByteArray("answer") << 0 << int(MAX_JSON_DEPTH);
    QTest::newRow("arrays within the bound") << QByteArray("arrays") << 60 << int(MAX_JSON_DEPTH);
    // At this depth a teardown that called itself once per level would need 200000 stack frames.
    QTest::newRow("arrays far past the bound") << QByteArray("arrays") << 200000 << int(MAX_JSON_DEPTH);
    QTest::newRow("objects far past the bound") << QByteArray("objects") << 200000 << int(MAX_JSON_DEPTH);
    // With a bound of 0 the library's teardown has to take over from the outermost level on.
    QTest::newRow("no levels") << QByteArray("objects") << 10 << 0;
    QTest::newRow("scalar") << QByteArray("scalar") << 0 << int(MAX_JSON_DEPTH);
}

void TestSolverResponse::release_document()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, depth);
    QFETCH(int, max_depth);
    json document;
    if (kind == "answer") {
        document = json::object();
        document["response"] = strategy_json();
    } else if (kind == "scalar") {
        document = 2.5;
    } else {
        // Built from the inside out: each level holds the last one and a plain value beside it.
        json inner = json::array({ 1, "text" });
        // The starting array counts as a level of its own, so a depth of 60 builds 61 nested
        // containers.
        for (int i = 0; i < depth; ++i) {
            json level = kind == "arrays" ? json::array() : json::object();
            if (kind == "arrays") {
                // Moved, not copied: copying a document recurses through all its levels, so a copy
                // here would exhaust the stack in the deep rows before the function under test was
                // reached.
                level.push_back(std::move(inner));
                level.push_back(i);
            } else {
                // The plain member first: a member vector that grows copies what it holds.
                level["n"] = i;
                level["inner"] = std::move(inner);
            }
            inner = std::move(level);
        }
        document = std::move(inner);
    }
    // Taken before the call, since the document must keep its kind while losing its contents.
    const json::value_t type = document.type();
    // The namespace is needed: inside this class the bare name finds the test slot itself, which
    // takes no arguments.
    tv::release_document(document, std::size_t(max_depth));
    QCOMPARE(document.type(), type);
    // Arrays and objects must come back empty, but a scalar owns no levels to free and keeps its
    // value.
    if (document.is_structured())
        QVERIFY(document.empty());
    else
        QCOMPARE(document, json(2.5));
}

// Runs the tests without creating an application object. The moc include after it is needed
// because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_APPLESS_MAIN(TestSolverResponse)
#include "tst_solver_response.moc"
