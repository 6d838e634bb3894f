#include "trainer/model/session_files.h"
#include "trainer/model/strict_json_scanner.h"

#include <QtTest>

#include <cstring>
#include <optional>
#include <string>

using namespace tv;

namespace {

// What one scan gave: its value (text, or number as the document types it), where it stopped, or why it
// refused.
struct Scanned {
    bool ok = false;
    std::string text;
    StrictJsonScanner::Number number;
    std::size_t stop = 0;
    std::string failure;
};

template <typename Scan> Scanned scanned(const std::string& text, Scan scan)
{
    StrictJsonScanner scanner(text);
    Scanned out;
    try {
        scan(scanner, out);
        out.ok = true;
    } catch (const StrictJsonError& error) {
        out.failure = error.message;
    }
    out.stop = static_cast<std::size_t>(scanner.cursor() - text.data());
    return out;
}

// The document reader's value of `text` as the only item of a list, or none when it refuses it.
std::optional<Json> document_item(const std::string& text)
{
    const auto document = parse_json_strictly("[" + text + "]");
    if (!document)
        return std::nullopt;
    return (*document)[0];
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A plain run of `length` bytes, so that what follows it meets the eight-byte steps at every place.
std::string plain(int length)
{
    std::string out;
    for (int i = 0; i < length; ++i)
        out += char('a' + i % 26);
    return out;
}

} // namespace

class TestStrictJsonScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strings_decode_as_the_document_reader_data();
    void strings_decode_as_the_document_reader();
    void numbers_type_as_the_document_reader_data();
    void numbers_type_as_the_document_reader();
    void skipped_values_are_checked_as_the_document_reader_data();
    void skipped_values_are_checked_as_the_document_reader();
    void expected_keys_read_as_any_key_data();
    void expected_keys_read_as_any_key();
};

void TestStrictJsonScanner::strings_decode_as_the_document_reader_data()
{
    QTest::addColumn<QByteArray>("literal");

    // What stops a plain run, after runs of every length up to two words and more.
    const std::pair<const char*, std::string> stops[] = {
        { "the closing quote", "\"" },
        { "a short escape", "\\n tail\"" },
        { "an escaped quote", "\\\" tail\"" },
        { "a unicode escape", "\\u00e9 tail\"" },
        { "a control byte", "\x01 tail\"" },
        { "a raw tab", "\t tail\"" },
        { "DEL", "\x7f tail\"" },
        { "two-byte UTF-8", "\xC3\xA9 tail\"" },
        { "four-byte UTF-8", "\xF0\x9F\x83\x81 tail\"" },
        { "overlong UTF-8", "\xC0\xAF tail\"" },
        { "a lone continuation byte", "\x80 tail\"" },
        { "UTF-8 cut by the quote", "\xE2\x82\"" },
        { "the end of the text", "" },
        { "a backslash at the end", "\\" },
    };
    for (int length = 0; length <= 17; ++length)
        for (const auto& [what, stop] : stops)
            QTest::addRow("%s after %d plain bytes", what, length)
                << QByteArray::fromStdString("\"" + plain(length) + stop);

    QTest::newRow("every short escape") << QByteArray("\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"");
    QTest::newRow("escaped NUL") << QByteArray("\"a\\u0000b\"");
    QTest::newRow("capital hex digits") << QByteArray("\"\\u20AC\"");
    QTest::newRow("surrogate pair") << QByteArray("\"\\ud83c\\udca1\"");
    QTest::newRow("lone high surrogate") << QByteArray("\"\\ud83c x\"");
    QTest::newRow("high surrogate, then no low one") << QByteArray("\"\\ud83c\\u0041\"");
    QTest::newRow("high surrogate at the end") << QByteArray("\"\\ud83c");
    QTest::newRow("lone low surrogate") << QByteArray("\"\\udca1\"");
    QTest::newRow("short unicode escape") << QByteArray("\"\\u12\"");
    QTest::newRow("unicode escape cut by the end") << QByteArray("\"\\u12");
    QTest::newRow("unicode escape with a letter") << QByteArray("\"\\u12g4\"");
    QTest::newRow("unknown escape") << QByteArray("\"\\x41\"");
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("\"\xED\xA0\x80\"");
    QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("\"\xF4\x90\x80\x80\"");
    QTest::newRow("plain run after an escape")
        << QByteArray::fromStdString("\"\\t" + plain(20) + "\\n" + plain(3) + "\"");
    QTest::newRow("raw UTF-8 between escapes") << QByteArray("\"\\n\xC3\x9C\\n\xE2\x82\xAC\\n\"");
}

// A string decodes to the document reader's text, or is refused where that reader refuses it, and the
// scan stops just past its closing quote.
void TestStrictJsonScanner::strings_decode_as_the_document_reader()
{
    QFETCH(QByteArray, literal);
    const std::string text = literal.toStdString();
    const auto expected = document_item(text);
    const Scanned got = scanned(text, [](StrictJsonScanner& scanner, Scanned& out) {
        std::string scratch;
        out.text = std::string(scanner.read_string(scratch));
    });
    QVERIFY2(got.ok == expected.has_value(), got.failure.c_str());
    if (!got.ok) {
        QVERIFY(got.failure.rfind("parse error at byte ", 0) == 0);
        return;
    }
    QCOMPARE(QByteArray::fromStdString(got.text), QByteArray::fromStdString(expected->get<std::string>()));
    QCOMPARE(got.stop, text.size());
}

void TestStrictJsonScanner::numbers_type_as_the_document_reader_data()
{
    QTest::addColumn<QByteArray>("number");

    // Digits are taken eight at a time: every length meets the end of a run at another place.
    const std::string digits = "12345678901234567890123456789";
    for (int count = 1; count <= 25; ++count) {
        const std::string some = digits.substr(0, std::size_t(count));
        QTest::addRow("%d whole digits", count) << QByteArray::fromStdString(some);
        QTest::addRow("%d whole digits, negative", count) << QByteArray::fromStdString("-" + some);
        QTest::addRow("%d digits after the point", count) << QByteArray::fromStdString("0." + some);
        QTest::addRow("%d digits in all, point in the middle", count) << QByteArray::fromStdString(
            some.substr(0, some.size() / 2 + 1) + "." + some.substr(some.size() / 2) + "1");
    }
    for (const char* text : { "0", "-0", "0.0", "-0.0", "1e0", "1E+2", "1e-2", "-3e-1", "2.5e1",
             // Whole numbers at the edges of 64 bits, signed and unsigned.
             "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
             "18446744073709551615", "18446744073709551616", "999999999999999999", "-999999999999999999",
             // Where one rounding of digits and power stops being exact.
             "9007199254740992.0", "9007199254740993.0", "0.9007199254740993", "1e22", "1e23", "1.5e-22",
             "15e-23", "8324181091195368e-23", "0.87910513278149479", "0.30000000000000004",
             // The ends of the double range.
             "1.7976931348623157e308", "1.7976931348623159e308", "1e308", "1e309", "-1e400", "1e-400",
             "4.9406564584124654e-324", "2.4703282292062327e-324", "1e-99999999999999999999",
             "5e00000000000000000000000001", "0.5e00000000000000000000000309",
             // What the grammar refuses.
             "-", "01", "-01", "1.", ".5", "+1", "1e", "1e+", "1.e5", "0x10", "1_000" })
        QTest::newRow(text) << QByteArray(text);
    QTest::newRow("308 whole digits") << QByteArray(308, '9');
    QTest::newRow("309 whole digits") << QByteArray(309, '9');
}

// A number is typed as the document reader types it (whole numbers that fit 64 bits stay whole, with
// their sign), with the same value to the bit, and refused where that reader refuses it; the scan stops
// at the first byte that is no part of it. A number only checked is refused exactly where one read is.
void TestStrictJsonScanner::numbers_type_as_the_document_reader()
{
    QFETCH(QByteArray, number);
    const std::string text = number.toStdString();
    const auto expected = document_item(text);
    // At the end of the text and before more than a word of other bytes: the digits are taken eight at a
    // time only while eight are left.
    for (const std::string& after : { std::string(), std::string("]         ") }) {
        const std::string scanned_text = text + after;
        const Scanned read = scanned(scanned_text,
            [](StrictJsonScanner& scanner, Scanned& out) { out.number = scanner.read_number_token(); });
        const Scanned checked = scanned(
            scanned_text, [](StrictJsonScanner& scanner, Scanned&) { scanner.check_number_token(); });
        const bool whole_token = read.ok && read.stop == text.size();
        QVERIFY2(whole_token == expected.has_value(), read.failure.c_str());
        QCOMPARE(checked.ok, read.ok);
        QCOMPARE(checked.stop, read.stop);
        QCOMPARE(QString::fromStdString(checked.failure), QString::fromStdString(read.failure));
        if (!whole_token)
            continue;
        using Kind = StrictJsonScanner::Number::Kind;
        if (expected->is_number_unsigned()) {
            QCOMPARE(read.number.kind, Kind::UNSIGNED);
            QCOMPARE(read.number.whole, expected->get<std::uint64_t>());
        } else if (expected->is_number_integer()) {
            QCOMPARE(read.number.kind, Kind::NEGATIVE);
            QCOMPARE(read.number.negative, expected->get<std::int64_t>());
        } else {
            QCOMPARE(read.number.kind, Kind::FLOAT);
            QVERIFY2(same_bits(read.number.real, expected->get<double>()),
                qPrintable(QString::number(read.number.real, 'g', 17)));
        }
    }
}

void TestStrictJsonScanner::skipped_values_are_checked_as_the_document_reader_data()
{
    QTest::addColumn<QByteArray>("value");

    const auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
    const auto nested_objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "{\"a\":";
        return QByteArray::fromStdString(text + "1" + std::string(std::size_t(levels), '}'));
    };
    // Keys of one object: few are compared one by one, more than 16 through a set.
    const auto object = [](int count, int modulo, bool escape_first = false) {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += std::string(i ? ", " : "") + (i == 0 && escape_first ? "\"\\u006b" : "\"k")
                + std::to_string(i % modulo) + "\": " + std::to_string(i);
        return QByteArray::fromStdString(text + "}");
    };
    QTest::newRow("every kind") << QByteArray("[1, -2.5e3, \"x\", true, false, null, {}, [], {\"a\": [{}]}]");
    QTest::newRow("blanks everywhere") << QByteArray(" \t\r\n{ \"a\" \n: [ 1 ,\t2 ] , \"b\" : { } }");
    QTest::newRow("nested to the limit") << nested(64);
    QTest::newRow("nested beyond the limit") << nested(65);
    QTest::newRow("objects nested to the limit") << nested_objects(64);
    QTest::newRow("objects nested beyond the limit") << nested_objects(65);
    QTest::newRow("few keys") << object(10, 10);
    QTest::newRow("repeat among few keys") << object(10, 9);
    QTest::newRow("many keys") << object(40, 40);
    QTest::newRow("repeat among many keys") << object(40, 39);
    QTest::newRow("escaped key repeated plainly among few") << object(10, 9, true);
    QTest::newRow("escaped key repeated plainly among many") << object(40, 39, true);
    QTest::newRow("same key in two objects") << QByteArray("[{\"a\": 1}, {\"a\": 2}]");
    QTest::newRow("repeat in an inner object") << QByteArray("{\"a\": {\"b\": 1, \"b\": 2}}");
    QTest::newRow("empty key twice") << QByteArray("{\"\": 1, \"\": 2}");
    QTest::newRow("not finite inside") << QByteArray("[1e999]");
    QTest::newRow("bad UTF-8 inside") << QByteArray("[\"\xC0\xAF\"]");
    QTest::newRow("bad literal") << QByteArray("[tru]");
    QTest::newRow("literal in capitals") << QByteArray("NULL");
    QTest::newRow("comma before the close") << QByteArray("[1, 2,]");
    QTest::newRow("key without a colon") << QByteArray("{\"a\" 1}");
    QTest::newRow("key not a text") << QByteArray("{1: 2}");
    QTest::newRow("list not closed") << QByteArray("[1, [2]");
    QTest::newRow("object closed as a list") << QByteArray("{\"a\": 1]");
    QTest::newRow("nothing") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("  ");
}

// A value passed over takes and refuses what the document reader does, and the scan stops at its end.
void TestStrictJsonScanner::skipped_values_are_checked_as_the_document_reader()
{
    QFETCH(QByteArray, value);
    const std::string text = value.toStdString();
    const bool expected = parse_json_strictly(text).has_value();
    const Scanned got = scanned(text, [](StrictJsonScanner& scanner, Scanned&) { scanner.skip_value(); });
    QVERIFY2(got.ok == expected, got.failure.c_str());
    if (got.ok)
        QCOMPARE(got.stop, text.size());
}

void TestStrictJsonScanner::expected_keys_read_as_any_key_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("the key expected") << QByteArray("\"pre_post\":1") << QByteArray("pre_post");
    QTest::newRow("blanks around the colon") << QByteArray("\"pre_post\" \t: 1") << QByteArray("pre_post");
    QTest::newRow("a longer key") << QByteArray("\"pre_posts\":1") << QByteArray("pre_post");
    QTest::newRow("a shorter key") << QByteArray("\"pre_pos\":1") << QByteArray("pre_post");
    QTest::newRow("another key of the same length") << QByteArray("\"pre_pots\":1") << QByteArray("pre_post");
    QTest::newRow("the key escaped") << QByteArray("\"pre\\u005fpost\":1") << QByteArray("pre_post");
    QTest::newRow("nothing expected") << QByteArray("\"pre_post\":1") << QByteArray();
    QTest::newRow("an empty key") << QByteArray("\"\":1") << QByteArray("pre_post");
    QTest::newRow("a key of one byte") << QByteArray("\"a\":1") << QByteArray("a");
    QTest::newRow("a key of sixteen bytes")
        << QByteArray("\"abcdefghijklmnop\":1") << QByteArray("abcdefghijklmnop");
    QTest::newRow("a long key") << QByteArray("\"current_hand_ev_loss\":1")
                                << QByteArray("current_hand_ev_loss");
    QTest::newRow("a long key, one byte off")
        << QByteArray("\"current_hand_ev_lost\":1") << QByteArray("current_hand_ev_loss");
    QTest::newRow("no colon") << QByteArray("\"pre_post\" 1") << QByteArray("pre_post");
    QTest::newRow("the text ends after the key") << QByteArray("\"pre_post\"") << QByteArray("pre_post");
    QTest::newRow("the text ends in the key") << QByteArray("\"pre_po") << QByteArray("pre_post");
    QTest::newRow("no key") << QByteArray("1") << QByteArray("pre_post");
}

// A key read with the one most likely named is the same key, read to the same place, as one read without:
// the shortcut takes only what the full scan would give.
void TestStrictJsonScanner::expected_keys_read_as_any_key()
{
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, expected);
    const std::string text = member.toStdString();
    const std::string name = expected.toStdString();
    const Scanned with = scanned(text, [&](StrictJsonScanner& scanner, Scanned& out) {
        std::string scratch;
        out.text = std::string(scanner.read_member_key(scratch, std::string_view(name)));
    });
    const Scanned without = scanned(text, [](StrictJsonScanner& scanner, Scanned& out) {
        std::string scratch;
        out.text = std::string(scanner.read_member_key(scratch, nullptr));
    });
    QCOMPARE(with.ok, without.ok);
    QCOMPARE(QString::fromStdString(with.failure), QString::fromStdString(without.failure));
    QCOMPARE(QByteArray::fromStdString(with.text), QByteArray::fromStdString(without.text));
    QCOMPARE(with.stop, without.stop);
    if (with.ok)
        QCOMPARE(text[with.stop], '1');
}

QTEST_GUILESS_MAIN(TestStrictJsonScanner)
#include "tst_strict_json_scanner.moc"
