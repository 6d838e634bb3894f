/*
 * Checks how an error becomes a code, an overlay text and a line in the error file. A code is 0x
 * followed by two hex digits each for domain, case and property, and one part that is not accepted
 * turns the whole code into 0x000000. Tables for the enumerations carry plain integers, which lets
 * rows hold numbers that belong to no member. The last test goes through the logger's error path,
 * which is shared state and is cleared again afterwards.
 */
#include "foundation/error.h"
#include "foundation/logger.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tv;

class TestError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void code_data();
    void code();
    void raw_values_data();
    void raw_values();
    void overlay_texts_data();
    void overlay_texts();
    void log_writes_code_and_description();
};

void TestError::code_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<int>("errorCase");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("expected");
    // Reads as domain 03, case 05 and property 03, joined in that order behind one 0x.
    QTest::newRow("server unexpected critical")
        << int(ErrorDomain::SERVER) << int(ErrorCases::UNEXPECTED_RESPONSE) << int(ErrorProperties::CRITICAL)
        << "0x030503";
    QTest::newRow("server undefined undefined") << int(ErrorDomain::SERVER) << int(ErrorCases::UNDEFINED)
                                                << int(ErrorProperties::UNDEFINED) << "0x030000";
    QTest::newRow("internal invalid ignorable")
        << int(ErrorDomain::INTERNAL) << int(ErrorCases::INVALID_PARAM) << int(ErrorProperties::IGNORABLE)
        << "0x010201";
    QTest::newRow("solver parsing critical") << int(ErrorDomain::SOLVER) << int(ErrorCases::PARSING_ERROR)
                                             << int(ErrorProperties::CRITICAL) << "0x020303";
    // 77 names no domain. The valid property beside it is dropped too, so the result is the
    // all-zero code rather than a partly filled one.
    QTest::newRow("domain no member")
        << 77 << int(ErrorCases::UNDEFINED) << int(ErrorProperties::FATAL) << "0x000000";
    QTest::newRow("case no member") << int(ErrorDomain::SOLVER) << 42 << int(ErrorProperties::FATAL)
                                    << "0x000000";
    QTest::newRow("property no member")
        << int(ErrorDomain::SOLVER) << int(ErrorCases::UNREACHABLE) << -1 << "0x000000";
}

void TestError::code()
{
    QFETCH(int, domain);
    QFETCH(int, errorCase);
    QFETCH(int, property);
    QFETCH(QString, expected);
    // The casts let numbers outside the members reach the function, which has to check its
    // arguments itself.
    const auto code = get_error_code_for(static_cast<ErrorDomain>(domain), static_cast<ErrorCases>(errorCase),
        static_cast<ErrorProperties>(property));
    QCOMPARE(QString::fromStdString(code), expected);
}

void TestError::raw_values_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("errorCase");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
    QTest::newRow("valid") << "0x03"
                           << "0x05"
                           << "0x03"
                           << "0x030503";
    // The digits are copied, not converted to a number and printed again, so 0A stays upper case
    // and Ff keeps both cases.
    QTest::newRow("upper-case digits kept as written") << "0x0A"
                                                       << "0xFf"
                                                       << "0x00"
                                                       << "0x0AFf00";
    QTest::newRow("domain zero") << "0x00"
                                 << "0x00"
                                 << "0x00"
                                 << "0x000000";
    // 0x001 has the value 1, yet is refused for its length: a part is exactly 0x and two digits.
    QTest::newRow("too long") << "0x001"
                              << "0x00"
                              << "0x00"
                              << "0x000000";
    // Four characters long as required, so a check of the length alone would let it through; the
    // missing x is what refuses it.
    QTest::newRow("no prefix") << "0003"
                               << "0x00"
                               << "0x00"
                               << "0x000000";
    QTest::newRow("not hex") << "0x01"
                             << "0xzz"
                             << "0x00"
                             << "0x000000";
    QTest::newRow("empty") << "0x01"
                           << "0x00"
                           << ""
                           << "0x000000";
}

void TestError::raw_values()
{
    QFETCH(QString, domain);
    QFETCH(QString, errorCase);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    const auto code
        = get_error_code_for_values(domain.toStdString(), errorCase.toStdString(), property.toStdString());
    QCOMPARE(QString::fromStdString(code), expected);
}

void TestError::overlay_texts_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<int>("errorCase");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::newRow("solver unreachable")
        << int(ErrorDomain::SOLVER) << int(ErrorCases::UNREACHABLE) << "SOLVER ERROR"
        << "UNREACHABLE";
    QTest::newRow("server invalid") << int(ErrorDomain::SERVER) << int(ErrorCases::INVALID_PARAM)
                                    << "SERVER ERROR"
                                    << "INVALID PARAMETER";
    QTest::newRow("internal parsing")
        << int(ErrorDomain::INTERNAL) << int(ErrorCases::PARSING_ERROR) << "INTERNAL ERROR"
        << "FAULTY PARSING";
    // The known domain still gives its title, while the case 99 leaves the description at its
    // default.
    QTest::newRow("unknown case keeps default") << int(ErrorDomain::SERVER) << 99 << "SERVER ERROR"
                                                << "Undefined Error";
    // The reverse does not hold: with an unknown domain the valid case is not used, so UNREACHABLE
    // does not appear. The default title differs in its letters' case from the INTERNAL ERROR of
    // the internal domain, so the two can be told apart.
    QTest::newRow("unknown domain skips case") << 99 << int(ErrorCases::UNREACHABLE) << "Internal Error"
                                               << "Undefined Error";
}

void TestError::overlay_texts()
{
    QFETCH(int, domain);
    QFETCH(int, errorCase);
    QFETCH(QString, title);
    QFETCH(QString, description);
    const auto texts = get_localized_string_for_error(
        static_cast<ErrorDomain>(domain), static_cast<ErrorCases>(errorCase));
    QCOMPARE(QString::fromStdString(texts.first), title);
    QCOMPARE(QString::fromStdString(texts.second), description);
}

void TestError::log_writes_code_and_description()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("errors.txt").toStdString();
    init_error_path(path);
    Error(ErrorDomain::SOLVER, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL, "[TEST] broken answer")
        .log();
    // Cleared before the checks, because a failing Qt Test macro returns from the function and
    // would leave the path pointing into a folder that is deleted with dir.
    init_error_path("");

    std::ifstream file(path);
    std::string line;
    QVERIFY(std::getline(file, line));
    // The date and time vary, so just their form is matched. The code is made of solver 02,
    // parsing 03 and critical 03. The brackets of the description are escaped, as they would
    // otherwise form a character class.
    const QRegularExpression form("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Error Code: 0x020303, Error "
                                  "description: \\[TEST\\] broken answer$");
    QVERIFY2(form.match(QString::fromStdString(line)).hasMatch(), line.c_str());
}

QTEST_GUILESS_MAIN(TestError)
#include "tst_error.moc"
