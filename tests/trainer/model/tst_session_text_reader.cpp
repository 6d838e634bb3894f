/*
 * Checks that a reader which takes a session file in one pass gives the same result as parsing the
 * whole JSON document and then converting it. A test row is a text, made by editing what the
 * fixture's history is written as or by damaging a stored file, and most tests hand it to Reads,
 * which reads it three ways at once. One helper then compares the one-pass result with the
 * document road, the other compares the checking read for the session list with the full one. The
 * comparisons build on one another: the document road settles whether a text loads, and the
 * expected checking result is derived from the full read.
 */
#include "session_fixture.h"
#include "trainer/model/hand_tally.h"
#include "trainer/model/session_files.h"
#include "trainer/model/session_text_reader.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace tv;
using namespace tv::test;

namespace {

// The document read and converted: the reader the one-pass reader must agree with.
std::optional<SessionHistory> through_document(const std::string& text, std::string* failure)
{
    // Both stages report into the same string, so the caller gets one reason whether the text
    // failed to parse or parsed and then failed to convert.
    const auto document = parse_json_strictly(text, failure);
    if (!document)
        return std::nullopt;
    return session_history_from_json(*document, failure);
}

// Every object of the document with its keys in the opposite order.
Json reversed(const Json& json)
{
    // A list keeps its order, since the order of its items is data; the recursion is there for the
    // objects inside it, whose keys are turned round too.
    if (json.is_array()) {
        Json out = Json::array();
        for (const auto& item : json)
            out.push_back(reversed(item));
        return out;
    }
    if (!json.is_object())
        return json;
    // The members are gathered in a vector first because an object has no way to be reversed in
    // place. The result depends on Json keeping keys in the order of insertion: a type that sorted
    // its keys would undo the reversal when out is filled below.
    std::vector<std::pair<std::string, Json>> items;
    for (const auto& item : json.items())
        items.emplace_back(item.key(), reversed(item.value()));
    std::reverse(items.begin(), items.end());
    Json out = Json::object();
    for (auto& [key, value] : items)
        out[key] = std::move(value);
    return out;
}

// Lists inside lists with the innermost one empty: three levels give "[[[]]]". The count must not
// be negative, as the cast to an unsigned size would turn it into an enormous length.
std::string nested(int levels)
{
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// One text read by the document road, by the one-pass reader, and by it for the session list.
struct Reads {
    // Before the reads, which fill them.
    std::string document_failure;
    std::string built_failure;
    std::string checked_failure;
    // Filled by the BUILD read, with one digest under the index of each hand. The CHECK read gets
    // no such map; expect_checked_as_built looks its expected digests up here.
    std::map<int, std::uint64_t> digests;
    // Members are initialised in the order of declaration, whatever the order of the initialiser
    // list. Moved above the strings or the map, a read would write into an object not yet
    // constructed.
    std::optional<SessionHistory> document;
    std::optional<SessionHistory> built;
    std::optional<SessionHistory> checked;

    // One construction does the three reads of the same text, so a test can compare any two of
    // them without reading again.
    explicit Reads(const std::string& text)
        : document(through_document(text, &document_failure))
        , built(session_history_from_text(text, &built_failure, StepReading::BUILD, &digests))
        , checked(session_history_from_text(text, &checked_failure, StepReading::CHECK))
    {
    }
};

// The one-pass reader and the document road agree: both refuse the text (the reader with a reason), or
// both read the same history, which is written again byte for byte alike.
void expect_readers_agree(const Reads& reads)
{
    // On a mismatch the message is the reason of the side that refused: if the one-pass reader
    // took the text, the document road did not, and the other way round.
    QVERIFY2(reads.built.has_value() == reads.document.has_value(),
        (reads.built ? reads.document_failure : reads.built_failure).c_str());
    // From here both sides are known to have refused. The wording of the two roads is not
    // compared, only that the one-pass reader gave a reason at all.
    if (!reads.built) {
        QVERIFY(!reads.built_failure.empty());
        return;
    }
    // The values are compared before the written texts. A history that cannot be written counts as
    // "none", so two histories pass that second comparison if neither can be written.
    QVERIFY(*reads.built == *reads.document);
    // Exact decimals keep their form ("12.50" reads as 12.5, "-0" as 0): the file written again matches.
    QCOMPARE(session_file_text(*reads.built).value_or("none"),
        session_file_text(*reads.document).value_or("none"));
}

// A read for the session list checks the cells and steps without building them: it takes and refuses
// what the whole read does, with the same reason, reads everything else alike, counts each hand as its
// cells count and gives its cells the digest a whole read gives them.
void expect_checked_as_built(const Reads& reads)
{
    QCOMPARE(reads.checked.has_value(), reads.built.has_value());
    // Stricter than between the two roads: here the reasons must match word for word. After two
    // successful reads this still compares the strings, so neither mode may leave a text behind
    // that the other does not.
    QCOMPARE(QString::fromStdString(reads.checked_failure), QString::fromStdString(reads.built_failure));
    if (!reads.built)
        return;
    // The loop below looks up one digest per hand with at(), which throws for an index that is not
    // in the map.
    QCOMPARE(reads.digests.size(), reads.built->size());
    // The expected result is made from the full read: a copy in which each hand is turned into the
    // form the session list holds, with its cells and steps dropped and the unread part filled in.
    SessionHistory expected = *reads.built;
    for (auto& [index, entry] : expected) {
        HandRecord& record = entry.current_hand_infos;
        // The tally is counted from hand_info, so this has to come before the clear() below;
        // afterwards it would be the tally of a hand without cells.
        record.unread = UnreadHand { nullptr, index, reads.digests.at(index),
            tally_hand(entry.hand_history_entry, record.hand_info) };
        record.hand_info.clear();
        record.game_states.clear();
    }
    // One comparison of whole histories, so a field outside the cells and steps that the checking
    // read lost or altered shows here too.
    QVERIFY(*reads.checked == expected);
}

// The ways damaged() spoils a member. REPEATED differs from the others: its result cannot be held
// by a Json object, so it has to be made in the written text.
enum class Damage { REMOVED, REPEATED, NULL_VALUE, OTHER_KIND };

// Where a member sits: the pointer of its object and its key.
struct Member {
    // Points at the object that holds the member, not at the member itself, because removing or
    // repeating a key is done on its owner. For a member of the outermost object the pointer is
    // empty.
    Json::json_pointer object;
    std::string key;
};

// Every member of every object below `json`, objects inside lists included, in the order of the text.
void collect_members(const Json& json, const Json::json_pointer& at, std::vector<Member>& out)
{
    // A member is recorded before what lies below it: {"a": {"b": 1}} gives "a" with the empty
    // pointer, then "b" with the pointer "/a".
    if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            out.push_back({ at, key });
            collect_members(value, at / key, out);
        }
    } else if (json.is_array()) {
        // List items have no key and are no members themselves; the list is walked just to reach
        // objects inside it. {"cards": ["Ah"]} therefore gives one member, "cards".
        for (std::size_t i = 0; i < json.size(); ++i)
            collect_members(json[i], at / i, out);
    }
}

// A value of another kind than `value`: a text for a number, a number for a text, null or a flag, a
// list for an object and an object for a list.
Json another_kind(const Json& value)
{
    if (value.is_object())
        return Json::array();
    if (value.is_array())
        return Json::object();
    // The text "7" looks like a number on purpose: a reader that quietly converted texts to
    // numbers would be caught by it.
    if (value.is_number())
        return "7";
    return 7;
}

// The document's text with one member damaged.
std::string damaged(Json document, const Member& member, Damage damage)
{
    // The document came in by value, so the caller's copy stays whole for the next damage. This is
    // a reference into that copy, which is why the changes made through it appear in the dump.
    Json& object = document[member.object];
    switch (damage) {
    case Damage::REMOVED: object.erase(member.key); break;
    case Damage::NULL_VALUE: object[member.key] = nullptr; break;
    case Damage::OTHER_KIND: object[member.key] = another_kind(object[member.key]); break;
    case Damage::REPEATED: {
        // An object holds each key once: the copy goes in right after the member under a stand-in key,
        // which the text then names as the member.
        const std::string stand_in = "\x01repeated";
        // Inserting into the existing object would put the copy at its end. Rebuilding it member
        // by member places the copy directly behind its original.
        Json rebuilt = Json::object();
        for (const auto& [key, value] : object.items()) {
            rebuilt[key] = value;
            if (key == member.key)
                rebuilt[stand_in] = value;
        }
        object = std::move(rebuilt);
        std::string text = document.dump();
        const std::string marker = Json(stand_in).dump();
        text.replace(text.find(marker), marker.size(), Json(member.key).dump());
        return text;
    }
    }
    return document.dump();
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name and the ending _data. The two
// names must stay in step, or the test would run without the rows it fetches.
class TestSessionTextReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agrees_with_the_document_reader_data();
    void agrees_with_the_document_reader();
    void minus_zero_is_no_index_data();
    void minus_zero_is_no_index();
    void checked_steps_agree_with_built_ones_data();
    void checked_steps_agree_with_built_ones();
    void listed_hands_count_as_their_cells_data();
    void listed_hands_count_as_their_cells();
    void stored_files_read_the_same_data();
    void stored_files_read_the_same();
    void damaged_members_read_alike_data();
    void damaged_members_read_alike();
};

// The rows serve two tests, as checked_steps_agree_with_built_ones_data calls this method too. A
// row added here is thus also read in checking mode. The loads column says whether the text must
// be taken, and no row leaves that open.
void TestSessionTextReader::agrees_with_the_document_reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");

    // Written with an indent of two, which the patterns below rely on: they hold a blank after the
    // colon, and some hold a line break with the exact indent after it.
    const std::string good = to_json(sample_history(2, "Text")).dump(2);
    // Swaps the first occurrence of a piece of the fixture's text and leaves later ones alone. A
    // piece that is not found ends the program, since the row would otherwise test the unaltered
    // text under a name that promises more.
    auto replaced = [&](const char* from, const std::string& to) {
        std::string copy = good;
        const auto at = copy.find(from);
        if (at == std::string::npos)
            qFatal("fixture text not found: %s", from);
        return QByteArray::fromStdString(copy.replace(at, std::strlen(from), to));
    };
    const char* situation = "\"situation\": \"BTN vs BB\"";
    const char* loss = "\"ev_total_loss\": -0.3";
    const char* pot = "\"pot_size\": 12.5";
    const char* stack = "\"eff_stack\": 20";
    const char* seed = "\"random_hand\": 0";
    // The value goes in raw, so a row must bring its own quotes. That is what lets these helpers
    // write texts and numbers that are not valid JSON, which editing a Json object could not do.
    auto with_situation
        = [&](const std::string& text) { return replaced(situation, "\"situation\": " + text); };
    auto with_loss
        = [&](const std::string& number) { return replaced(loss, "\"ev_total_loss\": " + number); };
    auto with_pot = [&](const std::string& number) { return replaced(pot, "\"pot_size\": " + number); };
    // An amount of a step's game state, which a read for the session list checks without keeping.
    auto with_step_amount = [&](const std::string& number) {
        return replaced("\"preflop_pot_size\": 5.5", "\"preflop_pot_size\": " + number);
    };
    auto with_stack = [&](const std::string& number) { return replaced(stack, "\"eff_stack\": " + number); };
    auto with_seed = [&](const std::string& value) { return replaced(seed, "\"random_hand\": " + value); };
    // Puts an unknown member right in front of a known one: extra("1") writes "notes": 1,
    // "pre_post". The reader has to check the unknown value to its end and then still find the
    // known field.
    auto extra = [&](const std::string& value) {
        return replaced("\"pre_post\"", "\"notes\": " + value + ", \"pre_post\"");
    };

    QTest::newRow("as written") << QByteArray::fromStdString(good) << true;
    QTest::newRow("no blanks") << QByteArray::fromStdString(to_json(sample_history(2)).dump()) << true;
    // Turned round, no object brings its fields in the order the writer uses, so a reader that
    // counts on that order has to fall back on looking them up.
    QTest::newRow("fields in the opposite order")
        << QByteArray::fromStdString(reversed(to_json(sample_history(2))).dump(1)) << true;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + QByteArray::fromStdString(good) << true;
    QTest::newRow("half a byte order mark") << "\xEF\xBB" + QByteArray::fromStdString(good) << false;
    // Blank, carriage return, line feed and tab are the four blanks JSON knows, so they may follow
    // the end while the "{}" two rows further on may not.
    QTest::newRow("blanks after the end") << QByteArray::fromStdString(good) + " \r\n\t" << true;
    QTest::newRow("blanks before every colon")
        << QByteArray::fromStdString(good).replace("\": ", "\" \t\r\n: ") << true;
    QTest::newRow("text after the end") << QByteArray::fromStdString(good) + "{}" << false;
    // The JSON library ends its text at a NUL byte, whatever follows.
    QTest::newRow("NUL after the end") << QByteArray::fromStdString(good) + QByteArray(1, '\0') << false;
    // The explicit length is needed because a QByteArray made from a plain literal would stop at
    // the first NUL, here at its very first byte.
    QTest::newRow("NUL and text after the end")
        << QByteArray::fromStdString(good) + QByteArray("\0{}", 3) << false;
    QTest::newRow("empty history and a NUL") << QByteArray("{}\0", 3) << false;
    QTest::newRow("empty history, a NUL, another") << QByteArray("{}\0{}", 5) << false;
    QTest::newRow("empty text") << QByteArray() << false;
    QTest::newRow("empty history") << QByteArray("{}") << true;
    // Sound JSON, but of the wrong kind: a history is an object at the top.
    QTest::newRow("list at the top") << QByteArray("[1, 2]") << false;

    // Texts: escapes, Unicode and what the strict reader refuses in them.
    QTest::newRow("escaped key") << replaced("\"pre_post\"", "\"pre\\u005Fpost\"") << true;
    QTest::newRow("every short escape") << with_situation("\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"") << true;
    QTest::newRow("escaped NUL") << with_situation("\"a\\u0000b\"") << true;
    // One escape for each length: U+00FC becomes the bytes C3 BC, U+20AC the bytes E2 82 AC.
    QTest::newRow("escapes of two and three bytes") << with_situation("\"\\u00fc\\u20AC\"") << true;
    // The two halves make one character: 0x10000 + (0x3C << 10) + 0xA1 is U+1F0A1, which takes
    // four bytes in UTF-8. The three rows after it break the pair in different ways.
    QTest::newRow("surrogate pair") << with_situation("\"\\ud83c\\udca1\"") << true;
    QTest::newRow("lone high surrogate") << with_situation("\"\\ud83c x\"") << false;
    QTest::newRow("high surrogate, then no low one") << with_situation("\"\\ud83c\\u0041\"") << false;
    QTest::newRow("lone low surrogate") << with_situation("\"\\udca1\"") << false;
    QTest::newRow("short unicode escape") << with_situation("\"\\u12\"") << false;
    QTest::newRow("unknown escape") << with_situation("\"\\x41\"") << false;
    QTest::newRow("raw UTF-8") << with_situation("\"\xC3\x9C \xE2\x82\xAC \xF0\x9F\x83\x81\"") << true;
    QTest::newRow("escape beside raw UTF-8") << with_situation("\"\xC3\x9C\\n\xE2\x82\xAC\"") << true;
    // C0 AF spells "/" (0x2F) in two bytes where one is enough, a form UTF-8 forbids.
    QTest::newRow("overlong UTF-8") << with_situation("\"\xC0\xAF\"") << false;
    // ED A0 80 would decode to U+D800, half of a surrogate pair and no character by itself.
    QTest::newRow("UTF-8 of a surrogate") << with_situation("\"\xED\xA0\x80\"") << false;
    // F4 90 80 80 would decode to U+110000, one past the last code point.
    QTest::newRow("UTF-8 beyond U+10FFFF") << with_situation("\"\xF4\x90\x80\x80\"") << false;
    // E2 announces three bytes, but the closing quote stands where the third should be. A reader
    // that skipped by the announced length would run over the end of the text.
    QTest::newRow("UTF-8 cut short") << with_situation("\"\xE2\x82\"") << false;
    QTest::newRow("continuation byte alone") << with_situation("\"\x80\"") << false;
    QTest::newRow("raw tab in a text") << with_situation("\"a\tb\"") << false;
    // JSON forbids raw control bytes below 0x20; DEL is 0x7F and so allowed. The blank behind it
    // in the literal also keeps the b from being read as a further digit of the hex escape.
    QTest::newRow("DEL in a text") << with_situation("\"a\x7F b\"") << true;
    // Texts are passed over eight bytes at a time: what stops a run must stop it wherever it sits.
    QTest::newRow("long plain text") << with_situation("\"BTN vs BB, a text of more than twice eight bytes\"")
                                     << true;
    // "BTN vs " is seven bytes long, so C3 is the eighth byte of the text and 9C the ninth: the
    // character lies across the end of the first eight.
    QTest::newRow("UTF-8 across eight bytes")
        << with_situation("\"BTN vs \xC3\x9C BB \xE2\x82\xAC\"") << true;
    // "BTN vs BB " is ten bytes long, which puts the escape, and the bad bytes of the next two
    // rows, into the second group of eight.
    QTest::newRow("escape after eight bytes") << with_situation("\"BTN vs BB \\\" and more\"") << true;
    QTest::newRow("control byte after eight bytes") << with_situation("\"BTN vs BB \x01 and more\"") << false;
    QTest::newRow("bad UTF-8 after eight bytes")
        << with_situation("\"BTN vs BB \xC0\xAF and more\"") << false;
    // The file ends inside the text, with no quote to stop at. A reader that takes eight bytes at
    // a time must not look beyond the end here.
    QTest::newRow("cut in a long text")
        << QByteArray::fromStdString(good.substr(0, good.find(situation)) + "\"situation\": \"BTN vs BB, and")
        << false;
    QTest::newRow("text not closed") << QByteArray::fromStdString(good.substr(0, good.find("BTN vs BB") + 3))
                                     << false;

    // Numbers: whole and floating point as the document types them, and the exact decimals taken from them.
    QTest::newRow("exponent form") << with_loss("-3e-1") << true;
    QTest::newRow("capital exponent with sign") << with_loss("-0.03E+1") << true;
    QTest::newRow("whole number as a loss") << with_loss("-3") << true;
    // Too large for a 64-bit integer, a whole number is typed as floating point, and a loss takes
    // it in that form.
    QTest::newRow("whole beyond 64 bits as a loss") << with_loss("123456789012345678901234567890") << true;
    // Too small is not an error: the value becomes zero and loads. Too large is one, because the
    // result would not be finite, as the 1e400 row shows.
    QTest::newRow("below the smallest double") << with_loss("1e-400") << true;
    QTest::newRow("smallest subnormal") << with_loss("4.9406564584124654e-324") << true;
    QTest::newRow("beyond the largest double") << with_loss("1e400") << false;
    QTest::newRow("negative beyond the largest double") << with_loss("-1.8e308") << false;
    // This row and those down to "Infinity" are forms that common number parsers accept or half
    // accept, while the JSON grammar has none of them.
    QTest::newRow("leading zero") << with_loss("01") << false;
    QTest::newRow("leading plus") << with_loss("+1") << false;
    QTest::newRow("point without digits after") << with_loss("1.") << false;
    QTest::newRow("point without digits before") << with_loss(".5") << false;
    QTest::newRow("exponent without digits") << with_loss("1e+") << false;
    QTest::newRow("minus alone") << with_loss("-") << false;
    QTest::newRow("NaN") << with_loss("NaN") << false;
    QTest::newRow("Infinity") << with_loss("Infinity") << false;
    QTest::newRow("number as a text") << with_loss("\"-0.3\"") << false;
    // Numbers converted without the library: each row would read another value if a shortcut were taken
    // too far.
    // Digits are taken eight at a time: every length meets the end of a run at another place.
    const std::string digits = "1234567890123456789";
    // Lengths 8 and 16 end exactly on a group of eight, 9 and 17 one digit past it. Nineteen is
    // the longest length at which any digits fit an unsigned 64-bit integer.
    for (int count = 1; count <= 19; ++count) {
        QTest::addRow("loss of %d digits after the point", count)
            << with_loss("-0." + digits.substr(0, std::size_t(count))) << true;
        QTest::addRow("loss of %d whole digits", count)
            << with_loss(digits.substr(0, std::size_t(count))) << true;
    }
    QTest::newRow("minus zero as a loss") << with_loss("-0.0") << true;
    // 8098799999999999 lies below 2^53 = 9007199254740992 and so is exact as a double, and so is
    // 10^16. A single division of the two therefore rounds correctly.
    QTest::newRow("loss of 16 digits below 2^53") << with_loss("-0.8098799999999999") << true;
    // 87910513278149479 lies beyond 2^53, where a double can no longer hold each whole number.
    // Dividing the converted digits could round twice and miss the nearest value.
    QTest::newRow("loss of 17 digits beyond 2^53") << with_loss("0.87910513278149479") << true;
    // The digits fit below 2^53, but 10^22 is the largest power of ten that a double holds
    // exactly. With 10^23 the divisor itself would already be rounded.
    QTest::newRow("loss with a power of ten beyond 22") << with_loss("8324181091195368e-23") << true;
    // Fits an unsigned 64-bit integer but not a signed one, whose largest value is
    // 9223372036854775807.
    QTest::newRow("loss of 19 nines") << with_loss("9999999999999999999") << true;
    // The smallest signed 64-bit integer: its digits without the sign are one more than the signed
    // type can hold, so a reader that negates afterwards must collect them unsigned.
    QTest::newRow("loss of 19 whole digits, negative") << with_loss("-9223372036854775808") << true;
    QTest::newRow("loss of 20 digits after the point") << with_loss("-0.12345678901234567890") << true;
    // Twenty-two digits, yet the exponent is just -1 and the value -0.3. Leading zeros must not be
    // taken for a large exponent.
    QTest::newRow("loss with a long exponent") << with_loss("-3e-0000000000000000000001") << true;
    // The digits run up to the last byte of the file, so reading the number has to stop at the end
    // of the text and not at a following comma.
    QTest::newRow("cut after a number")
        << QByteArray::fromStdString(good.substr(0, good.find(loss)) + "\"ev_total_loss\": -0.30000000001")
        << false;
    QTest::newRow("trailing zeros of a decimal") << with_pot("12.50") << true;
    QTest::newRow("decimal in exponent form") << with_pot("125e-1") << true;
    QTest::newRow("whole decimal") << with_pot("12") << true;
    QTest::newRow("whole decimal of 18 digits") << with_pot("999999999999999999") << true;
    // 2^64 - 1 still is a whole number to the JSON library and is refused here. The next row is
    // larger by one, no longer fits, is typed as floating point and loads. The one-pass reader has
    // to reproduce that jump.
    QTest::newRow("largest 64-bit whole as a decimal") << with_pot("18446744073709551615") << false;
    QTest::newRow("whole just beyond 64 bits as a decimal") << with_pot("18446744073709551616") << true;
    QTest::newRow("negative whole decimal") << with_pot("-12") << true;
    QTest::newRow("minus zero decimal") << with_pot("-0") << true;
    QTest::newRow("minus zero point zero decimal") << with_pot("-0.0") << true;
    QTest::newRow("step amount in exponent form") << with_step_amount("55e-1") << true;
    // As with the losses, an amount that shrinks to zero loads and one that grows beyond the
    // largest double does not. The checking read must decide this without keeping a value.
    QTest::newRow("step amount below the smallest double") << with_step_amount("1e-400") << true;
    QTest::newRow("step amount beyond the largest double") << with_step_amount("1e400") << false;
    QTest::newRow("step amount of 18 whole digits") << with_step_amount("999999999999999999") << true;
    // 10^18, one more than the row above: whole amounts end at 18 digits, with either sign. This
    // holds for numbers typed as whole; the row of 308 digits is far longer and loads, being
    // floating point.
    QTest::newRow("step amount of 19 whole digits") << with_step_amount("1000000000000000000") << false;
    QTest::newRow("negative step amount of 19 whole digits")
        << with_step_amount("-1000000000000000000") << false;
    QTest::newRow("largest 64-bit whole as a step amount")
        << with_step_amount("18446744073709551615") << false;
    QTest::newRow("step amount at the largest double") << with_step_amount("1.7976931348623157e308") << true;
    // The last digit is two higher than in the row above, which is past the point where rounding
    // still leads back to the largest double.
    QTest::newRow("step amount just beyond the largest double")
        << with_step_amount("1.7976931348623159e308") << false;
    // 308 nines are just below 1e308 and finite, 309 nines just below 1e309 and not. For a number
    // without an exponent the count of digits decides.
    QTest::newRow("step amount of 308 whole digits") << with_step_amount(std::string(308, '9')) << true;
    QTest::newRow("step amount of 309 whole digits") << with_step_amount(std::string(309, '9')) << false;
    // The exponent itself has twenty digits and would overflow an integer that collected it. The
    // value is simply zero for a double, so the text loads.
    QTest::newRow("step amount far below one") << with_step_amount("1e-99999999999999999999") << true;
    // The exponent is 1 behind its zeros and the value 50, so its length says nothing about its
    // size.
    QTest::newRow("step amount with a long exponent")
        << with_step_amount("5e00000000000000000000000001") << true;
    // The value is 0.5e309, which is 5e308 and too large. The leading zeros of the exponent have
    // to be passed over, and the digits before it have to be weighed in.
    QTest::newRow("step amount with a huge exponent")
        << with_step_amount("0.5e00000000000000000000000309") << false;
    QTest::newRow("step amount as a text") << with_step_amount("\"5.5\"") << false;
    QTest::newRow("whole count") << with_stack("-20") << true;
    // The value would be whole, but the point makes it a floating-point number, and a count is
    // refused by its type. The rows after it stand at both ends of the int range and one step
    // outside them.
    QTest::newRow("count with a point") << with_stack("20.0") << false;
    QTest::newRow("count beyond int") << with_stack("2147483648") << false;
    QTest::newRow("count at the int minimum") << with_stack("-2147483648") << true;
    QTest::newRow("count below int") << with_stack("-2147483649") << false;
    QTest::newRow("seed null") << with_seed("null") << true;
    QTest::newRow("seed minus zero") << with_seed("-0") << true;
    // Minus zero passes as a seed while minus one does not: the refusal goes by the value, not by
    // the sign.
    QTest::newRow("seed negative") << with_seed("-1") << false;
    QTest::newRow("seed with a point") << with_seed("1.0") << false;
    QTest::newRow("seed as a text") << with_seed("\"1\"") << false;
    // Seeds use the full unsigned range: 2^64 - 1 loads, and the next number is refused although
    // it would still read as floating point.
    QTest::newRow("largest seed") << with_seed("18446744073709551615") << true;
    QTest::newRow("seed beyond 64 bits") << with_seed("18446744073709551616") << false;

    // Keys: missing, repeated and unknown ones.
    QTest::newRow("no seeds") << replaced(
        ",\n    \"random_seed\": 18446744073709551608,\n    \"random_hand\": 0", "")
                              << true;
    QTest::newRow("lacks a seat") << replaced("\"pos\": \"BB\",", "") << false;
    QTest::newRow("lacks the settings") << QByteArray::fromStdString([&] {
        Json json = to_json(sample_history(1));
        json["0"].erase("session_settings");
        return json.dump();
    }()) << false;
    QTest::newRow("known key twice") << replaced("\"pre_post\"", "\"pre_post\": \"X\", \"pre_post\"")
                                     << false;
    QTest::newRow("key twice, one escaped")
        << replaced("\"pre_post\"", "\"pre_\\u0070ost\": \"X\", \"pre_post\"") << false;
    // The helper puts its argument in raw, so this one ends the first value and adds a second
    // member behind it.
    QTest::newRow("seed twice") << with_seed("0, \"random_hand\": 1") << false;
    // The field that follows the last one, and the action at the same place in the map before, are
    // tried first: keys that only begin like them, end the text inside them or repeat them.
    QTest::newRow("the next field's name and more")
        << replaced("\"pre_post\"", "\"pre_posts\": 1, \"pre_post\"") << true;
    QTest::newRow("the next field's name cut short")
        << replaced("\"pre_post\"", "\"pre_pos\": 1, \"pre_post\"") << true;
    // The key with its quotes is ten bytes long; keeping nine leaves out the closing quote, and
    // the text ends right where the expected name would match.
    QTest::newRow("text ends in the next field's name")
        << QByteArray::fromStdString(good.substr(0, good.find("\"pre_post\"") + 9)) << false;
    QTest::newRow("the next field's name without its colon")
        << replaced("\"pre_post\":", "\"pre_post\" \"x\",") << false;
    QTest::newRow("actions of the map before, the other way round")
        << replaced("\"BET 2.5\": \"Correct\",\n              \"CHECK\": \"Best\"",
               "\"CHECK\": \"Best\",\n              \"BET 2.5\": \"Correct\"")
        << true;
    // "CHECKS" begins with the action expected at this place, so a match must include the closing
    // quote. It is a new action of its own, and the text loads.
    QTest::newRow("action of the map before and more")
        << replaced("\"CHECK\": 1.2", "\"CHECKS\": 1.2") << true;
    // The table then holds "CHECK" twice, with the values 1.5 and 1.2.
    QTest::newRow("action of the map before twice")
        << replaced("\"BET 2.5\": 1.5", "\"CHECK\": 1.5") << false;
    QTest::newRow("action twice") << replaced("\"CHECK\": 0.6", "\"CHECK\": 0.6, \"CHECK\": 0.7") << false;
    // With an indent of two, this line break and these four blanks come after the opening of a
    // hand and not of a cell, which lies deeper.
    QTest::newRow("hand index twice")
        << replaced("\"1\": {\n    \"current", "\"0\": {\n    \"current") << false;
    // The "1" is replaced, so there is no second hand 1 to clash with: the text is refused for the
    // form of the index.
    QTest::newRow("hand index with a leading zero")
        << replaced("\"1\": {\n    \"current", "\"01\": {\n    \"current") << false;
    QTest::newRow("hand index minus zero beside zero")
        << replaced("\"1\": {\n    \"current", "\"-0\": {\n    \"current") << false;
    QTest::newRow("hand index minus zero")
        << replaced("\"0\": {\n    \"current", "\"-0\": {\n    \"current") << false;
    QTest::newRow("hand index minus double zero")
        << replaced("\"1\": {\n    \"current", "\"-00\": {\n    \"current") << false;
    // Holds a value of each JSON kind, nested, as an unknown value must be passed over whatever it
    // is.
    QTest::newRow("unknown key") << extra("{\"a\": [1, true, false, null, \"x\", -2.5e3, {}]}") << true;
    QTest::newRow("unknown key twice") << extra("1, \"notes\": 2") << false;
    QTest::newRow("repeat inside an unknown value") << extra("{\"a\": 1, \"b\": 2, \"a\": 3}") << false;
    QTest::newRow("many keys inside an unknown value") << extra([] {
        std::string text = "{";
        for (int i = 0; i < 40; ++i)
            text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
        return text + "}";
    }()) << true;
    // Taken modulo 39, the last of the forty keys is "k0" again, as far from its first appearance
    // as it can be.
    QTest::newRow("repeat among many keys") << extra([] {
        std::string text = "{";
        for (int i = 0; i < 40; ++i)
            text += (i ? ", \"k" : "\"k") + std::to_string(i % 39) + "\": 0";
        return text + "}";
    }()) << false;
    // Escaped keys are decoded into one buffer, read again for the next key: what is kept of them must
    // be their own.
    const auto escaped_keys = [&](int count, int modulo) {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += (i ? ", \"\\u006b" : "\"\\u006b") + std::to_string(i % modulo) + "\": 0";
        return extra(text + "}");
    };
    QTest::newRow("few escaped keys inside an unknown value") << escaped_keys(10, 10) << true;
    QTest::newRow("repeat among few escaped keys") << escaped_keys(10, 9) << false;
    QTest::newRow("many escaped keys inside an unknown value") << escaped_keys(40, 40) << true;
    QTest::newRow("repeat among many escaped keys") << escaped_keys(40, 39) << false;
    // The first key is k0 written with an escape, and the plain k0 follows after nineteen others.
    // The repeat is found only if the decoded key was kept and is compared with raw ones.
    QTest::newRow("plain repeat of an escaped key after 16 keys") << extra([] {
        std::string text = "{\"\\u006b0\": 0";
        for (int i = 1; i < 20; ++i)
            text += ", \"k" + std::to_string(i) + "\": 0";
        return text + ", \"k0\": 0}";
    }()) << false;
    // The table gets "CHECK" and A0 to A19, 21 actions in all, followed by whatever the row adds.
    // That is well past the 16 the row names speak of.
    const auto many_actions = [&](const std::string& last) {
        std::string text = "\"CHECK\": 0.6";
        for (int i = 0; i < 20; ++i)
            text += ", \"A" + std::to_string(i) + "\": 0";
        return replaced("\"CHECK\": 0.6", text + last);
    };
    QTest::newRow("many actions") << many_actions("") << true;
    QTest::newRow("action twice after 16 actions") << many_actions(", \"A1\": 0") << false;
    QTest::newRow("action twice after 16 actions, one escaped") << many_actions(", \"\\u00411\": 0") << false;
    QTest::newRow("first action twice after 16 actions") << many_actions(", \"CHECK\": 0") << false;
    QTest::newRow("action of the table before again after a new one")
        << replaced("\"CHECK\": 1.2", "\"FOLD\": 1.2, \"BET 2.5\": 0.1") << false;
    // The evs repeat the ranking's first action, escaped, then name a new one.
    const auto escaped_then_new = [&](const std::string& last) {
        QByteArray text = replaced("\"CHECK\": 1.2", "\"FOLD\": 1.2, " + last);
        return text.replace("\"BET 2.5\": 1.5", "\"\\u0042ET 2.5\": 1.5");
    };
    QTest::newRow("escaped action of the table before again after a new one")
        << escaped_then_new("\"BET 2.5\": 0.1") << false;
    QTest::newRow("empty action after an escaped one and a new one") << escaped_then_new("\"\": 0.1") << true;
    // Keys that repeat the table before in its order are no repeats; a decoded key leaves nothing to
    // repeat at its place, so an empty key there is still checked.
    QTest::newRow("empty action twice after a table with an escaped action") << QByteArray::fromStdString([] {
        Json json = to_json(sample_history(1));
        Json& hero = json["0"]["current_hand_infos"]["hand_info"]["1"]["hero"];
        // A braced list of pairs that each begin with a text makes a Json object, so these are
        // tables with the empty text as their first action.
        hero["frequencies"] = Json { { "", 0.4 }, { "FIRST", 0.6 } };
        hero["ranking"] = Json { { "", "Best" }, { "SECOND", "Correct" } };
        std::string text = json.dump();
        text.replace(text.find("\"FIRST\""), 7, "\"\\u0046IRST\"");
        text.replace(text.find("\"SECOND\""), 8, "\"\"");
        return text;
    }()) << false;
    // Each table has keys of its own: one of many actions, one escaped, then the same in the next one.
    QTest::newRow("the same many actions in two tables") << [&] {
        std::string extra;
        for (int i = 0; i < 20; ++i)
            extra += ", \"" + std::string(i == 3 ? "\\u0041" : "A") + std::to_string(i) + "\": 0";
        std::string copy = good;
        for (const char* table : { "\"CHECK\": 0.6", "\"CHECK\": 1.2" }) {
            const auto at = copy.find(table);
            if (at == std::string::npos)
                qFatal("fixture text not found: %s", table);
            // Inserting right behind the found member puts the same twenty keys into both tables.
            // That is no repeat, since keys have to differ within one object and not between two.
            copy.insert(at + std::strlen(table), extra);
        }
        return QByteArray::fromStdString(copy);
    }() << true;
    // Keys of one length that differ only in their last bytes, for each way keys are compared.
    for (const char* prefix : { "A", "Act ", "Action ", "Action number ", "A longer action number " }) {
        // With one digit added, the five beginnings give keys of 2, 5, 8, 15 and 24 bytes: shorter
        // than eight, exactly eight, and longer by different amounts. With modulo 9 the tenth key
        // equals the first.
        const auto actions = [&](int modulo) {
            std::string text = "\"CHECK\": 0.6";
            for (int i = 0; i < 10; ++i)
                text += ", \"" + std::string(prefix) + std::to_string(i % modulo) + "\": 0";
            return replaced("\"CHECK\": 0.6", text);
        };
        const int length = int(std::strlen(prefix)) + 1;
        QTest::addRow("actions of %d bytes", length) << actions(10) << true;
        QTest::addRow("action of %d bytes twice", length) << actions(9) << false;
    }
    QTest::newRow("not finite inside an unknown value") << extra("[1e999]") << false;
    QTest::newRow("bad UTF-8 inside an unknown value") << extra("[\"\xC0\xAF\"]") << false;
    QTest::newRow("unknown value cut by a bad literal") << extra("[tru]") << false;
    // Settings sit four levels down (history, entry, settings, the value).
    QTest::newRow("nested to the limit") << extra(nested(61)) << true;
    // Three objects surround the value, so 61 lists make 64 levels, which load, and 62 make 65,
    // which do not.
    QTest::newRow("nested beyond the limit") << extra(nested(62)) << false;
    QTest::newRow("unknown cell type") << replaced("\"street\": {", "\"river\": {") << false;
    QTest::newRow("cell of two members") << replaced("\"hero\": {", "\"x\": 1, \"hero\": {") << false;
    // The replacement closes the cell with an empty "hero" object and opens a cell "9" that takes
    // over the rest, so the braces still match and the emptiness is the sole fault.
    QTest::newRow("empty cell") << replaced("\"hero\": {", "\"hero\": {}}, \"9\": {\"hero\": {") << false;
    // A step is a list of exactly two items, a label and a state. This row makes three of them,
    // the next leaves one.
    QTest::newRow("step of three") << replaced("\"Start\",", "\"Start\", 1,") << false;
    QTest::newRow("step of one") << QByteArray::fromStdString([&] {
        Json json = to_json(sample_history(1));
        json["0"]["current_hand_infos"]["game_states"]["0"] = Json::array({ "Start" });
        return json.dump();
    }()) << false;
    // Steps: what a read that only checks them must refuse as well.
    auto with_step = [&](const char* at, auto change) {
        // The change receives the whole step of the second hand: step[0] is the label, step[1] the
        // state.
        Json json = to_json(sample_history(2));
        change(json["1"]["current_hand_infos"]["game_states"][at]);
        return QByteArray::fromStdString(json.dump(1));
    };
    auto with_street = [&](auto change) {
        Json json = to_json(sample_history(2));
        Json& cell = json["1"]["current_hand_infos"]["hand_info"]["0"];
        // Asking a Json object for a missing key adds it. Without this guard a changed fixture
        // would get a new, incomplete street, and the rows that expect a refusal would pass for
        // the wrong reason.
        if (!cell.contains("street"))
            qFatal("the fixture's first cell is no street");
        change(cell["street"]);
        return QByteArray::fromStdString(json.dump(1));
    };
    // "PREFLOP" is no street a cell may name, while "RIVER" in the next row is one.
    QTest::newRow("street unknown") << with_street([](Json& street) { street["street"] = "PREFLOP"; })
                                    << false;
    QTest::newRow("street of the river")
        << with_street([](Json& street) { street["street"] = "RIVER"; }) << true;
    QTest::newRow("street not a text") << with_street([](Json& street) { street["street"] = 3; }) << false;
    QTest::newRow("street card not a card")
        << with_street([](Json& street) { street["cards"][1] = "Kx"; }) << false;
    QTest::newRow("street cards not a list")
        << with_street([](Json& street) { street["cards"] = "AhKd7c"; }) << false;
    QTest::newRow("street pot a text")
        << with_street([](Json& street) { street["pot_size"] = "5.5"; }) << false;
    QTest::newRow("step situation unknown")
        << with_step("1", [](Json& step) { step[1]["situation"] = "NOWHERE"; }) << false;
    QTest::newRow("step seat unknown")
        << with_step("2", [](Json& step) { step[1]["player_to_act"] = "UTG"; }) << false;
    // Node types, positions and stop rules: the texts the writer writes, and nothing else.
    QTest::newRow("step node type unknown")
        << with_step("1", [](Json& step) { step[1]["current_node_type"] = "CHANCE"; }) << false;
    // The texts are compared whole: another case or a blank at the end makes them unknown. The
    // empty text is accepted as a node type, though not as a stop rule.
    QTest::newRow("step node type wrong case")
        << with_step("1", [](Json& step) { step[1]["current_node_type"] = "ip_dec"; }) << false;
    QTest::newRow("step node type trailing blank")
        << with_step("2", [](Json& step) { step[1]["current_node_type"] = "OOP_DEC "; }) << false;
    QTest::newRow("step node type not a text")
        << with_step("2", [](Json& step) { step[1]["current_node_type"] = 1; }) << false;
    QTest::newRow("step without a node type")
        << with_step("0", [](Json& step) { step[1]["current_node_type"] = ""; }) << true;
    QTest::newRow("step at a dealt card")
        << with_step("2", [](Json& step) { step[1]["current_node_type"] = "SPLIT_NODE"; }) << true;
    QTest::newRow("step at the end") << with_step("2", [](Json& step) {
        step[1]["current_node_type"] = "END_NODE";
    }) << true;
    // The part chooses the object within the entry. "hero_pos" exists in two of them, so the same
    // key is tested under two sets of rules.
    auto with_entry = [&](const char* part, const char* key, const char* value) {
        Json json = to_json(sample_history(2));
        json["1"][part][key] = value;
        return QByteArray::fromStdString(json.dump(1));
    };
    QTest::newRow("stop rule First Action")
        << with_entry("session_settings", "stop_hand_after", "First Action") << true;
    QTest::newRow("stop rule Street End")
        << with_entry("session_settings", "stop_hand_after", "Street End") << true;
    QTest::newRow("stop rule wrong case")
        << with_entry("session_settings", "stop_hand_after", "hand end") << false;
    QTest::newRow("stop rule empty") << with_entry("session_settings", "stop_hand_after", "") << false;
    QTest::newRow("position setting IP") << with_entry("session_settings", "hero_pos", "IP") << true;
    QTest::newRow("position setting OOP") << with_entry("session_settings", "hero_pos", "OOP") << true;
    QTest::newRow("position setting unknown") << with_entry("session_settings", "hero_pos", "BTN") << false;
    QTest::newRow("position setting trailing blank")
        << with_entry("session_settings", "hero_pos", "ANY ") << false;
    QTest::newRow("hand position IP") << with_entry("hand_history_entry", "hero_pos", "IP") << true;
    // In the hand's own record the position has to be "IP" or "OOP"; "ANY" is no answer there.
    QTest::newRow("hand position any") << with_entry("hand_history_entry", "hero_pos", "ANY") << false;
    QTest::newRow("hand position wrong case") << with_entry("hand_history_entry", "hero_pos", "oop") << false;
    QTest::newRow("hand position empty") << with_entry("hand_history_entry", "hero_pos", "") << false;
    QTest::newRow("step board not a card")
        << with_step("1", [](Json& step) { step[1]["board"][2] = "7x"; }) << false;
    QTest::newRow("step lacks a stack")
        << with_step("2", [](Json& step) { step[1].erase("btn_stack_size"); }) << false;
    QTest::newRow("step board not a list")
        << with_step("1", [](Json& step) { step[1]["board"] = "AhKd7c"; }) << false;
    QTest::newRow("step board card not a text")
        << with_step("1", [](Json& step) { step[1]["board"][0] = 1; }) << false;
    QTest::newRow("step board empty")
        << with_step("1", [](Json& step) { step[1]["board"] = Json::array(); }) << true;
    QTest::newRow("step node not a text")
        << with_step("1", [](Json& step) { step[1]["current_node"] = Json::array({ "r:0" }); }) << false;
    QTest::newRow("step node with escapes")
        << with_step("1", [](Json& step) { step[1]["current_node"] = "r:0:\"c\""; }) << true;
    QTest::newRow("step label not a text") << with_step("0", [](Json& step) { step[0] = 5; }) << false;
    QTest::newRow("step pot a text") << with_step("0", [](Json& step) { step[1]["pot_size"] = "12.5"; })
                                     << false;
    QTest::newRow("step pot not finite") << replaced("\"pot_size\": 12.5", "\"pot_size\": 1e999") << false;
    // An unknown field of a step is passed over like one elsewhere, including the list it holds.
    QTest::newRow("step with an unknown field") << with_step("1", [](Json& step) {
        step[1]["note"] = Json::array({ 1, "x" });
    }) << true;
    QTest::newRow("step betting action twice")
        << replaced("\"CHECK\": \"r:0:c\"", "\"CHECK\": \"r:0:c\", \"CHECK\": \"r:0:f\"") << false;
    QTest::newRow("step betting action not a text")
        << replaced("\"CHECK\": \"r:0:c\"", "\"CHECK\": 5") << false;
    // Decoded, the value is "r:0:c" and a line feed. A read that just checks the steps must accept
    // escapes here as well.
    QTest::newRow("step betting action with escapes")
        << replaced("\"CHECK\": \"r:0:c\"", "\"CHECK\": \"r:0:\\u0063\\n\"") << true;
    QTest::newRow("step betting action of many bytes")
        << replaced("\"CHECK\": \"r:0:c\"", "\"CHECK\": \"r:0:" + std::string(40, 'c') + "\"") << true;
    QTest::newRow("frequency not finite") << replaced("\"CHECK\": 0.6", "\"CHECK\": 1e999") << false;
    QTest::newRow("frequency a text") << replaced("\"CHECK\": 0.6", "\"CHECK\": \"0.6\"") << false;
    QTest::newRow("frequency of many digits")
        << replaced("\"CHECK\": 0.6", "\"CHECK\": 0." + std::string(400, '6')) << true;
    // A list follows the colon in this pattern, and steps are lists while hands and cells are
    // objects, so it is a step that gets renamed.
    QTest::newRow("step index twice") << replaced("\"1\": [", "\"0\": [") << false;
    QTest::newRow("step index not an index") << replaced("\"1\": [", "\"one\": [") << false;
    QTest::newRow("step index of nine digits") << replaced("\"1\": [", "\"999999999\": [") << true;
    // Nine digits fit an int whatever they are; at ten it depends on the value. 2147483647 is the
    // largest int and loads, the next row is one more and does not.
    QTest::newRow("step index of ten digits") << replaced("\"1\": [", "\"2147483647\": [") << true;
    QTest::newRow("step index beyond int") << replaced("\"1\": [", "\"2147483648\": [") << false;
    QTest::newRow("step index negative") << replaced("\"1\": [", "\"-1\": [") << false;
    QTest::newRow("step index minus zero beside zero") << replaced("\"1\": [", "\"-0\": [") << false;
    QTest::newRow("step index with a letter after its digits") << replaced("\"1\": [", "\"1a\": [") << false;
    auto with_steps = [&](auto change) {
        Json json = to_json(sample_history(2));
        Json& steps = json["1"]["current_hand_infos"]["game_states"];
        change(steps);
        return json.dump();
    };
    // Written as 2, 0, 1, so an index is followed by a smaller one. The order in the text carries
    // no meaning, and both roads must arrive at the same history.
    const auto out_of_order = [](Json& steps) {
        Json reordered = Json::object();
        for (const char* index : { "2", "0", "1" })
            reordered[index] = steps[index];
        steps = reordered;
    };
    QTest::newRow("steps out of order") << QByteArray::fromStdString(with_steps(out_of_order)) << true;
    QTest::newRow("step index twice, out of order") << QByteArray::fromStdString([&] {
        std::string text = with_steps(out_of_order);
        // The text is compact here, so the pattern has no blank. The last match is the step
        // written last, and renaming it gives 2, 0, 2: a repeat that does not stand next to its
        // twin.
        const auto at = text.rfind("\"1\":[");
        return text.replace(at, 5, "\"2\":[");
    }()) << false;
    QTest::newRow("no steps") << QByteArray::fromStdString(
        with_steps([](Json& steps) { steps = Json::object(); }))
                              << true;
    QTest::newRow("steps not an object")
        << QByteArray::fromStdString(with_steps([](Json& steps) { steps = Json::array(); })) << false;
    auto with_cells = [&](auto change) {
        Json json = to_json(sample_history(2));
        change(json["1"]["current_hand_infos"]["hand_info"]);
        return QByteArray::fromStdString(json.dump());
    };
    // The same order for the cells. In the row below the last one is renamed to 2, again apart
    // from its twin; the pattern ends in a brace because a cell is an object.
    const auto cells_out_of_order = [](Json& cells) {
        Json reordered = Json::object();
        for (const char* index : { "2", "0", "1" })
            reordered[index] = cells[index];
        cells = reordered;
    };
    QTest::newRow("cell index twice, out of order") << [&] {
        QByteArray text = with_cells(cells_out_of_order);
        return text.replace(text.lastIndexOf("\"1\":{"), 5, "\"2\":{");
    }() << false;
    QTest::newRow("cell index minus zero beside zero")
        << with_cells([](Json& cells) { cells["-0"] = cells["0"]; }) << false;
    QTest::newRow("cell index not an index")
        << with_cells([](Json& cells) { cells["x"] = cells["0"]; }) << false;
    // "frequencies" becomes empty, and its former content goes under an unknown key, so nothing
    // else in the text changes.
    QTest::newRow("empty frequencies")
        << replaced("\"frequencies\": {\n", "\"frequencies\": {}, \"x\": {\n") << true;
    // The ranking may be null as well as a table; listed_hands_count_as_their_cells_data covers
    // what a hand without one counts as.
    QTest::newRow("null ranking") << QByteArray::fromStdString([&] {
        Json json = to_json(sample_history(1));
        json["0"]["current_hand_infos"]["hand_info"]["1"]["hero"]["ranking"] = nullptr;
        return json.dump();
    }()) << true;
    QTest::newRow("three hero cards") << replaced("\"Qs\",", "\"Qs\", \"2c\",") << false;
    QTest::newRow("not a card") << replaced("\"Qs\",", "\"Qx\",") << false;
    QTest::newRow("grade unknown") << replaced("\"Correct\"", "\"Great\"") << false;
    QTest::newRow("seat unknown") << replaced("\"pos\": \"BB\"", "\"pos\": \"UTG\"") << false;
    QTest::newRow("separator missing") << replaced("\"pre_post\"", "\"x\": 1 \"pre_post\"") << false;
    // Takes the line break between the two cards along, so that the comma stands directly before
    // the end of the list.
    QTest::newRow("comma before the close")
        << replaced("\"Qs\",\n        \"Js\"", "\"Qs\", \"Js\",") << false;
    QTest::newRow("colon missing") << replaced("\"pre_post\":", "\"pre_post\"") << false;
    QTest::newRow("comment") << replaced("\"pre_post\"", "/* c */ \"pre_post\"") << false;

    // Cut anywhere, a file never reads.
    for (int part = 1; part < 24; ++part) {
        // Multiplying before dividing spreads the cuts evenly over the text. The part stops at 23,
        // so the whole text is not among them.
        const std::size_t at = good.size() * std::size_t(part) / 24;
        QTest::addRow("cut at %d/24", part) << QByteArray::fromStdString(good.substr(0, at)) << false;
    }
    QTest::newRow("cut before the last brace")
        << QByteArray::fromStdString(good.substr(0, good.rfind('}'))) << false;
}

void TestSessionTextReader::agrees_with_the_document_reader()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    const Reads reads(content.toStdString());
    // Comparing loads with the document road is enough: the agreement checked next carries the
    // outcome over to the one-pass reader.
    QCOMPARE(reads.document.has_value(), loads);
    expect_readers_agree(reads);
}

void TestSessionTextReader::minus_zero_is_no_index_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    const auto with_key = [](const char* part, const char* key) {
        Json json = to_json(sample_history(2));
        // A reference into the document, chosen by the name of the part, so the key added to it
        // below shows in the dump. Hands are the outermost object itself.
        Json& map = std::string(part) == "hands" ? json
            : std::string(part) == "steps"       ? json["1"]["current_hand_infos"]["game_states"]
                                                 : json["1"]["current_hand_infos"]["hand_info"];
        map[key] = map["0"];
        return QByteArray::fromStdString(json.dump());
    };
    for (const char* part : { "hands", "steps", "cells" })
        for (const char* key : { "-0", "-00" })
            QTest::addRow("%s: \"%s\" beside \"0\"", part, key) << with_key(part, key) << key;
}

// Indexes are decimal text without sign: "-0" is none, so meeting "0" it is not taken for the same key.
void TestSessionTextReader::minus_zero_is_no_index()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    const std::string text = content.toStdString();
    std::string document_failure;
    std::string failure;
    QVERIFY(!through_document(text, &document_failure));
    QVERIFY(!session_history_from_text(text, &failure));
    // A refusal alone would prove little, since a reader that took "-0" for 0 would refuse too, as
    // a repeat. The reason must therefore name the key, as in "/-0: is not an index", and must not
    // speak of "twice".
    for (const QString& reason :
        { QString::fromStdString(document_failure), QString::fromStdString(failure) }) {
        QVERIFY2(reason.contains("/" + key + ": is not an index") && !reason.contains("twice"),
            qPrintable(reason));
    }
}

void TestSessionTextReader::checked_steps_agree_with_built_ones_data()
{
    agrees_with_the_document_reader_data();
}

// Both ways of reading the steps agree on every text the whole read takes or refuses.
void TestSessionTextReader::checked_steps_agree_with_built_ones()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    const Reads reads(content.toStdString());
    // Tested against the row's own expectation first, so that a fault shared by both modes of the
    // reader cannot pass as agreement.
    QCOMPARE(reads.checked.has_value(), loads);
    expect_checked_as_built(reads);
}

void TestSessionTextReader::listed_hands_count_as_their_cells_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("graded");
    QTest::addColumn<QStringList>("notes");

    // One hand whose hero decides at cells 1 and 3; `change` alters its entry before it is written.
    const auto hand = [](auto change, bool reverse_cells = false) {
        SessionHistory history;
        SessionEntry entry = sample_entry(0);
        HandInfo& cells = entry.current_hand_infos.hand_info;
        // The copied decision makes an unaltered hand count two graded ones; a change to one of
        // the two cells lowers that to one.
        cells[3] = cells[1];
        change(entry);
        history[0] = entry;
        Json json = to_json(history);
        // Turns the cells round, and with them the keys inside each cell, so cell 3 is written
        // before cell 1.
        if (reverse_cells) {
            Json& written = json["0"]["current_hand_infos"]["hand_info"];
            written = reversed(written);
        }
        return QByteArray::fromStdString(json.dump());
    };
    // Throws if the cell is missing or holds something other than a decision, so a changed fixture
    // cannot go unnoticed. The reference points into the entry, and changes through it are what
    // gets written.
    const auto hero_at = [](SessionEntry& entry, int cell) -> DecisionCell& {
        return std::get<DecisionCell>(entry.current_hand_infos.hand_info.at(cell).cell);
    };
    const QString skipped
        = "[GTOTrainerHistory] Decision skipped, no grade for its action or no Best action: ";
    QTest::newRow("graded") << hand([](SessionEntry&) {}) << 2 << QStringList {};
    QTest::newRow("used action without a grade")
        << hand([&](SessionEntry& entry) { hero_at(entry, 3).used_action = "CALL"; }) << 1
        << QStringList { skipped + "CALL" };
    // With each grade of cell 1 set to OK there is none that counts as Best, so the decision is
    // left out although its action has a grade. The note names the action that was used.
    QTest::newRow("no Best action") << hand([&](SessionEntry& entry) {
        for (auto& [action, grade] : *hero_at(entry, 1).ranking)
            grade = GTOTrainerActionRanking::OK;
    }) << 1 << QStringList { skipped + "CHECK" };
    QTest::newRow("no grades") << hand([&](SessionEntry& entry) { hero_at(entry, 1).ranking.reset(); }) << 1
                               << QStringList { skipped + "CHECK" };
    // The whole hand is left out: one note for it, and none for its two decisions.
    QTest::newRow("unknown situation")
        << hand([](SessionEntry& entry) { entry.hand_history_entry.situation = "UTG vs BB"; }) << 0
        << QStringList { "[GTOTrainerHistory] Hand skipped, unknown situation: UTG vs BB" };
    const auto two_skipped = [&](SessionEntry& entry) {
        hero_at(entry, 1).used_action = "CALL";
        hero_at(entry, 3).used_action = "RAISE 9";
    };
    QTest::newRow("two skipped") << hand(two_skipped) << 0
                                 << QStringList { skipped + "CALL", skipped + "RAISE 9" };
    // Same notes in the same order as the row above, although the text brings cell 3 first. Notes
    // made while reading would come out the wrong way round here.
    QTest::newRow("two skipped, cells written backwards")
        << hand(two_skipped, true) << 0 << QStringList { skipped + "CALL", skipped + "RAISE 9" };
}

// A hand read for the session list carries what it adds to the statistics: the same as counting its
// cells, with the console lines of what is skipped in the order of the cells.
void TestSessionTextReader::listed_hands_count_as_their_cells()
{
    QFETCH(QByteArray, content);
    QFETCH(int, graded);
    QFETCH(QStringList, notes);
    const std::string text = content.toStdString();
    std::string failure;
    const auto built = session_history_from_text(text, &failure);
    QVERIFY2(built, failure.c_str());
    const auto listed = session_history_from_text(text, &failure, StepReading::CHECK);
    QVERIFY2(listed, failure.c_str());
    const auto& unread = listed->at(0).current_hand_infos.unread;
    QVERIFY(unread);
    const SessionEntry& whole = built->at(0);
    // The tally is counted afresh from the full read's cells. The later checks compare with the
    // numbers of the row, so an error inside tally_hand itself would show as well.
    QCOMPARE(unread->tally, tally_hand(whole.hand_history_entry, whole.current_hand_infos.hand_info));
    QCOMPARE(unread->tally.clean(), notes.isEmpty());
    QStringList given;
    for (const auto& note : unread->tally.notes)
        given << QString::fromStdString(note);
    QCOMPARE(given, notes);
    // Holds for the rows with skipped decisions and the skipped hand too: the loss comes from the
    // hand's own record and not from the decisions counted.
    QCOMPARE(unread->tally.ev_loss, whole.hand_history_entry.ev_total_loss);
    // A graded decision counts once among the grades and once among the hero counts, so both sums
    // must give the same number.
    QCOMPARE(std::accumulate(unread->tally.grades.begin(), unread->tally.grades.end(), 0), graded);
    QCOMPARE(std::accumulate(unread->tally.hero.begin(), unread->tally.hero.end(), 0), graded);
}

void TestSessionTextReader::stored_files_read_the_same_data()
{
    // The directories are macros that must be string literals, because the compiler joins them
    // with the rest of the path inside QStringLiteral.
    QTest::addColumn<QString>("path");
    QTest::newRow("trainer fixture") << QStringLiteral(
        TARNVALE_FIXTURES_DIR "/trainer/Session-Default_12_14_26-10_40_09.txt");
    for (const char* seed : { "hands_1", "hands_3", "escapes_unknown_keys" })
        QTest::newRow(seed) << QStringLiteral(TARNVALE_SOURCE_DIR "/tests/fuzz/corpus/session_files/") + seed;
}

void TestSessionTextReader::stored_files_read_the_same()
{
    QFETCH(QString, path);
    QFile file(path);
    // Opened without the text flag, so line ends arrive as they are stored and the readers see the
    // exact bytes.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    std::string failure;
    const auto expected = through_document(text, &failure);
    QVERIFY2(expected, failure.c_str());
    const auto read = session_history_from_text(text, &failure);
    QVERIFY2(read, failure.c_str());
    // Two empty histories would be equal and written alike, so without this the comparisons below
    // could pass without having compared a hand.
    QVERIFY(!read->empty());
    QVERIFY(*read == *expected);
    QCOMPARE(session_file_text(*read).value_or("none"), session_file_text(*expected).value_or("none"));
}

// There is no loads column: some damages leave a readable file and others do not, and the test
// asks just that the readers agree about it.
void TestSessionTextReader::damaged_members_read_alike_data()
{
    QTest::addColumn<QByteArray>("content");

    QFile file(QStringLiteral(TARNVALE_FIXTURES_DIR "/trainer/Session-Default_12_14_26-10_40_09.txt"));
    // Without the file there would be no rows to run, so the program stops here instead of
    // reporting a test that checked nothing.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the sample session file cannot be read");
    const auto document = parse_json_strictly(file.readAll().toStdString());
    if (!document)
        qFatal("the sample session file does not parse");
    std::vector<Member> members;
    collect_members(*document, Json::json_pointer(), members);
    const std::pair<Damage, const char*> damages[]
        = { { Damage::REMOVED, "removed" }, { Damage::REPEATED, "repeated" }, { Damage::NULL_VALUE, "null" },
              { Damage::OTHER_KIND, "of another kind" } };
    // Four rows per member. The document is copied into damaged() each time, so a row carries one
    // damage and not those before it.
    for (const Member& member : members)
        for (const auto& [damage, what] : damages)
            QTest::addRow("%s/%s %s", member.object.to_string().c_str(), member.key.c_str(), what)
                << QByteArray::fromStdString(damaged(*document, member, damage));
}

// Every member of every object of a stored session file removed, repeated, null, and of another kind: the
// one-pass reader agrees with the document road, and a read for the session list with a whole read.
void TestSessionTextReader::damaged_members_read_alike()
{
    QFETCH(QByteArray, content);
    const Reads reads(content.toStdString());
    expect_readers_agree(reads);
    // The check macros leave just the helper they stand in, not this function. Asking here keeps
    // one disagreement from being followed by a comparison built on the same failed reads.
    if (!QTest::currentTestFailed())
        expect_checked_as_built(reads);
}

// Runs the tests without a graphical application. The include after it brings in the generated
// code for the Q_OBJECT class, which is needed here because the class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestSessionTextReader)
#include "tst_session_text_reader.moc"
