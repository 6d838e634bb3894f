/*
 * Checks the text form of requests and replies without any server. Values are framed as JSON with
 * a blank after each colon and comma, keys in insertion order and every character outside ASCII
 * written as an escape. Further tests cover the number of values a request type accepts, what
 * counts as success in a reply, and error values nested so deeply that code recursing once per
 * level could exhaust the stack.
 */
#include "server/server_protocol.h"

#include <QtTest>

using namespace tv;
using json = nlohmann::ordered_json;

// Lets a JSON value be a data column; the json alias above names this same type.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

class TestRequestFraming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data();
    void framing();
    void request_arity_is_checked();
    void success_needs_true_data();
    void success_needs_true();
    void deep_error_value_data();
    void deep_error_value();
};

void TestRequestFraming::framing_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<QByteArray>("expected");
    // Insertion order must survive: "z" goes in before "a", and a sorted object would swap them.
    json ordered = json::object();
    ordered["z"] = "1";
    ordered["a"] = 2;
    QTest::newRow("keys keep insertion order") << ordered << QByteArray(R"({"z": "1", "a": 2})");
    QTest::newRow("empty object") << json::object() << QByteArray("{}");
    QTest::newRow("umlaut as escape")
        << json { { "username", "J\xc3\xb6rg" } } << QByteArray(R"({"username": "J\u00f6rg"})");
    QTest::newRow("euro sign") << json("\xe2\x82\xac") << QByteArray(R"("\u20ac")");
    // The four bytes encode U+1F0A1. Less 0x10000 that is 0xF0A1; its upper ten bits 0x3C give
    // d83c and its lower ten bits 0xA1 give dca1.
    QTest::newRow("outside the basic plane as surrogate pair")
        << json("\xf0\x9f\x82\xa1") << QByteArray(R"("\ud83c\udca1")");
    QTest::newRow("quote, backslash, slash") << json("a\"b\\c/d") << QByteArray(R"("a\"b\\c/d")");
    QTest::newRow("control characters")
        << json(std::string("\n\r\t\b\f\x01\x1f", 7)) << QByteArray(R"("\n\r\t\b\f\u0001\u001f")");
    // The literal is split because "\xffb" would be read as one long hex escape. A stray byte and
    // a cut-off sequence each become one replacement character.
    QTest::newRow("invalid UTF-8 replaced") << json(std::string("a\xff"
                                                                "b\xc3",
        4)) << QByteArray(R"("a\ufffdb\ufffd")");
    QTest::newRow("overlong encoding replaced")
        << json(std::string("\xc0\xaf", 2)) << QByteArray(R"("\ufffd\ufffd")");
    QTest::newRow("numbers, truth, null") << json::array({ 8, -3, 2.5, 1.0, true, false, nullptr })
                                          << QByteArray("[8, -3, 2.5, 1.0, true, false, null]");
    QTest::newRow("nested") << json { { "a", json::array({ json { { "b", json::array() } } }) } }
                            << QByteArray(R"({"a": [{"b": []}]})");
}

void TestRequestFraming::framing()
{
    QFETCH(json, value);
    QFETCH(QByteArray, expected);
    const std::string framed = frame_json(value);
    QCOMPARE(QByteArray::fromStdString(framed), expected);
    // Taken as unsigned char, since a signed char of 0x80 or more would be negative and pass the
    // check.
    for (unsigned char c : framed)
        QVERIFY(c < 0x80);
}

void TestRequestFraming::request_arity_is_checked()
{
    // Two values are refused for the login and one for the version request. The accepted request
    // below takes its two values in order, each under its own field name.
    QVERIFY(!build_request(POST_TYPE::LOGIN_USERDATA, { "user", "pw" }).has_value());
    QVERIFY(!build_request(POST_TYPE::VERSION_NUM, { "extra" }).has_value());
    const auto request = build_request(POST_TYPE::SET_THREADS, { 8, "t" });
    QVERIFY(request.has_value());
    QCOMPARE(QByteArray::fromStdString(frame_json(*request)),
        QByteArray(R"({"request_type": "set_threads", "num_threads": 8, "token": "t"})"));
}

void TestRequestFraming::success_needs_true_data()
{
    QTest::addColumn<json>("reply");
    QTest::addColumn<bool>("success");
    QTest::newRow("true") << json { { "success", true } } << true;
    QTest::newRow("false") << json { { "success", false } } << false;
    // Only the boolean true counts; the text "True" does not.
    QTest::newRow("text") << json { { "success", "True" } } << false;
    QTest::newRow("null") << json { { "success", nullptr } } << false;
    QTest::newRow("absent") << json { { "error", "x" } } << false;
    QTest::newRow("not an object") << json::array({ "success" }) << false;
}

void TestRequestFraming::success_needs_true()
{
    QFETCH(json, reply);
    QFETCH(bool, success);
    QCOMPARE(reply_has_success(reply), success);
}

// Built inside the test: a row value would be copied, and a copy of such a value recurses.
void TestRequestFraming::deep_error_value_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("objects");
    QTest::newRow("20,000 nested arrays") << 20000 << false;
    QTest::newRow("20,000 nested objects") << 20000 << true;
    QTest::newRow("200,000 nested arrays") << 200000 << false;
}

void TestRequestFraming::deep_error_value()
{
    QFETCH(int, depth);
    QFETCH(bool, objects);
    // Built from the inside out, and moved at each level so that the growing value is never
    // copied. Depth 2 gives [["x"]] for arrays and {"e": {"e": "x"}} for objects.
    json value = "x";
    for (int level = 0; level < depth; ++level) {
        json outer = objects ? json::object() : json::array();
        if (objects)
            outer["e"] = std::move(value);
        else
            outer.push_back(std::move(value));
        value = std::move(outer);
    }
    // The expected text is put together by a plain loop and does not depend on the code under
    // test.
    std::string open_part;
    std::string close_part;
    for (int level = 0; level < depth; ++level) {
        open_part += objects ? "{\"e\": " : "[";
        close_part += objects ? '}' : ']';
    }
    ServerReply reply = ServerReply::object();
    reply["error"] = std::move(value);
    // An error that is not plain text comes back in its framed form, quotes included.
    QCOMPARE(reply_error_text(reply), open_part + "\"x\"" + close_part);
    QCOMPARE(frame_json(reply), "{\"error\": " + open_part + "\"x\"" + close_part + "}");
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestRequestFraming)
#include "tst_request_framing.moc"
