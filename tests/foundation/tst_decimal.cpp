/*
 * Tests a decimal number with up to 18 significant digits and exponents reaching to 100000 either
 * way. Results are mostly compared as text, because trailing zeros and the exponent are part of
 * what must be right, not just the value. The tables cover division, addition and subtraction,
 * first with everyday numbers and then at the limits. An operation without a valid result gives a
 * NaN that has to survive further arithmetic, while reading text refuses bad input by returning no
 * value.
 */
#include "foundation/decimal.h"
#include "support/decimals.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <utility>

using namespace tv;
using tv::test::dec;

// Needed before Decimal can be the type of a test data column, as in refused_stays_refused_data().
Q_DECLARE_METATYPE(tv::Decimal)

namespace {

QString text(const Decimal& value)
{
    return QString::fromStdString(value.to_string());
}

} // namespace

class TestDecimal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void divide_by_ten_data();
    void divide_by_ten();
    void divide_near_limits_data();
    void divide_near_limits();
    void format_data();
    void format();
    void add_subtract_data();
    void add_subtract();
    void add_subtract_near_limits_data();
    void add_subtract_near_limits();
    void refused_stays_refused_data();
    void refused_stays_refused();
    void compare_data();
    void compare();
    void rejects_data();
    void rejects();
    void to_double_data();
    void to_double();
};

void TestDecimal::divide_by_ten_data()
{
    QTest::addColumn<QString>("chips");
    QTest::addColumn<QString>("expected");
    // An exact quotient keeps the exponent of the dividend where it can: 20 gives 2, not 2.0. The
    // next row needs one more place and gets just that one.
    QTest::newRow("whole result keeps no point") << "20"
                                                 << "2";
    QTest::newRow("half") << "25"
                          << "2.5";
    // 20.0 has one decimal place, so the quotient keeps one too and the zero stays.
    QTest::newRow("written zero is kept") << "20.0"
                                          << "2.0";
    QTest::newRow("below one") << "5"
                               << "0.5";
    QTest::newRow("ten times ten") << "100"
                                   << "10";
    QTest::newRow("thousand") << "1000"
                              << "100";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("negative") << "-5"
                              << "-0.5";
    QTest::newRow("small") << "0.05"
                           << "0.005";
    // 12.30 / 10 is 1.230 when the point is simply moved; the quotient goes back to the two places
    // of the dividend, 1.23.
    QTest::newRow("trailing zero dropped only to ideal place") << "12.30"
                                                               << "1.23";
    // Keeping the exponent 1 would need a fraction of a unit, so it drops to 0, just far enough
    // for an exact result.
    QTest::newRow("positive exponent") << "1E+1"
                                       << "1";
    QTest::newRow("tiny goes scientific") << "1e-7"
                                          << "1E-8";
    // The quotient needs all 18 digits and is still exact; going through a double would lose the
    // last ones.
    QTest::newRow("eighteen digits keep every digit") << "999999999999999999"
                                                      << "99999999999999999.9";
    QTest::newRow("eighteen digits, exact") << "123456789012345670"
                                            << "12345678901234567";
}

void TestDecimal::divide_by_ten()
{
    QFETCH(QString, chips);
    QFETCH(QString, expected);
    QCOMPARE(text(dec(chips) / 10), expected);
}

void TestDecimal::divide_near_limits_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<qlonglong>("divisor");
    QTest::addColumn<QString>("expected");
    // No nonzero value lies below 1E-100000 in size. A smaller quotient goes to zero or to that
    // value, whichever is nearer: 0.1 of it goes to zero, 0.9 of it goes up.
    QTest::newRow("below the smallest value: zero") << "1E-100000" << 10LL << "0E-100000";
    QTest::newRow("nearer the smallest value than zero") << "9E-100000" << 10LL << "1E-100000";
    // Exactly half is a tie and goes to the even neighbour, which is zero.
    QTest::newRow("half the smallest value rounds to even zero") << "5E-100000" << 10LL << "0E-100000";
    QTest::newRow("inexact below half") << "1E-100000" << 3LL << "0E-100000";
    QTest::newRow("inexact above half") << "2E-100000" << 3LL << "1E-100000";
    QTest::newRow("negative keeps its sign") << "-9E-100000" << 10LL << "-1E-100000";
    QTest::newRow("negative divisor") << "2E-100000" << -3LL << "-1E-100000";
    // A zero dividend keeps its sign, and its exponent is already the lowest one a zero can have.
    QTest::newRow("negative zero stays") << "-0E-100000" << 7LL << "-0E-100000";
    QTest::newRow("smallest value itself is kept") << "1.0E-99999" << 10LL << "1E-100000";
    // The last digit sits far below 1E-100000, yet the value itself does not, so the trailing
    // zeros are kept: 18 digits become 17.
    QTest::newRow("eighteen digits at the smallest exponent")
        << "1.00000000000000000E-99999" << 10LL << "1.0000000000000000E-100000";
    // The quotient is first rounded onto the half; the exact value decides.
    QTest::newRow("rounded down onto the half")
        << "1.50000000000000001E-99983" << 300000000000000000LL << "1E-100000";
    QTest::newRow("rounded up onto the half")
        << "1.49999999999999999E-99983" << 300000000000000000LL << "0E-100000";
    QTest::newRow("largest exponent by three") << "1E+100000" << 3LL << "3.33333333333333333E+99999";
    // Divisors of 19 digits: the quotient still gets all 18 digits, correctly rounded.
    QTest::newRow("largest divisor") << "1" << std::numeric_limits<qlonglong>::max()
                                     << "1.08420217248550443E-19";
    // The size of this divisor, 2^63, does not fit a qlonglong, so simply negating it would
    // overflow.
    QTest::newRow("smallest divisor")
        << "1" << std::numeric_limits<qlonglong>::min() << "-1.08420217248550443E-19";
    QTest::newRow("eighteen digits by a 19-digit divisor")
        << "999999999999999999" << std::numeric_limits<qlonglong>::max() << "0.108420217248550443";
    QTest::newRow("19-digit divisor near 2^62") << "20" << 4611686018427387905LL << "4.33680868994201774E-18";
    // Correct rounding of a repeating quotient: the 19th digit decides, not a second rounding.
    QTest::newRow("eighteen digits by seven") << "123456789012345678" << 7LL << "17636684144620811.1";
    // Division by zero gives a NaN to test for; it does not throw, and a zero dividend is no
    // exception.
    QTest::newRow("by zero is refused") << "20" << 0LL << "NaN";
    QTest::newRow("zero by zero is refused") << "0" << 0LL << "NaN";
}

void TestDecimal::divide_near_limits()
{
    QFETCH(QString, value);
    QFETCH(qlonglong, divisor);
    QFETCH(QString, expected);
    const Decimal quotient = dec(value) / divisor;
    QCOMPARE(text(quotient), expected);
    // Text and state have to agree: "NaN" is printed exactly when is_nan() holds.
    QCOMPARE(quotient.is_nan(), expected == QLatin1String("NaN"));
    // A NaN cannot be read back from its text, so the round trip below is for numbers only.
    if (quotient.is_nan())
        return;
    const auto again = Decimal::from_string(quotient.to_string());
    QVERIFY(again.has_value());
    // The printed text must bring back the same digits and exponent. Comparing values would not be
    // enough, since 2.0 and 2 compare as equal.
    QVERIFY(again->same_representation(quotient));
}

void TestDecimal::format_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << "7"
                             << "7";
    QTest::newRow("leading zeros dropped") << "007.50"
                                           << "7.50";
    QTest::newRow("plus sign") << "+2.5"
                               << "2.5";
    QTest::newRow("point first") << ".5"
                                 << "0.5";
    QTest::newRow("point last") << "5."
                                << "5";
    QTest::newRow("zeros after point") << "0.00"
                                       << "0.00";
    QTest::newRow("negative zero") << "-0"
                                   << "-0";
    // Plain notation holds while the first digit is at most six places after the point; one place
    // further, 0.0000001 becomes 1E-7.
    QTest::newRow("six places stays plain") << "0.000001"
                                            << "0.000001";
    QTest::newRow("seven places goes scientific") << "0.0000001"
                                                  << "1E-7";
    // A positive exponent is not written out as 10, since that would claim one more known digit.
    QTest::newRow("positive exponent") << "1E+1"
                                       << "1E+1";
    QTest::newRow("exponent folded in") << "25e-1"
                                        << "2.5";
    // Blanks and line ends around the number are dropped; a blank inside it is refused, as
    // rejects_data() shows.
    QTest::newRow("blanks around") << "  3.25\n"
                                   << "3.25";
}

void TestDecimal::format()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(text(dec(input)), expected);
}

void TestDecimal::add_subtract_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    // Both results take the smaller of the two exponents: 2.50 has two places, so 3.00 and 2.00
    // have two as well.
    QTest::newRow("finer exponent wins") << "2.50"
                                         << "0.5"
                                         << "3.00"
                                         << "2.00";
    // Also holds for zero: 3 - 3.0 is 0.0, with the one place of the right side.
    QTest::newRow("equal values give zero with the finer exponent") << "3"
                                                                    << "3.0"
                                                                    << "6.0"
                                                                    << "0.0";
    QTest::newRow("crossing zero") << "1.5"
                                   << "4"
                                   << "5.5"
                                   << "-2.5";
    QTest::newRow("negatives") << "-1.25"
                               << "-0.75"
                               << "-2.00"
                               << "-0.50";
    QTest::newRow("bet minus earlier bet") << "8"
                                           << "3"
                                           << "11"
                                           << "5";
}

void TestDecimal::add_subtract()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    QCOMPARE(text(dec(left) + dec(right)), sum);
    QCOMPARE(text(dec(left) - dec(right)), difference);
}

void TestDecimal::add_subtract_near_limits_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    // The sum would need exponent 100001, so it is refused, not held at the largest value. The
    // difference is a zero with the exponent of the last digit, 100000 - 17 = 99983.
    QTest::newRow("above the largest value is refused") << "9.99999999999999999E+100000"
                                                        << "9.99999999999999999E+100000"
                                                        << "NaN"
                                                        << "0E+99983";
    // 5E+99982 is half a unit of the last digit. The tie goes to the even neighbour, which for the
    // sum is 1E+100001 and out of range; the difference ends in the even 8.
    QTest::newRow("rounded up past the largest value is refused") << "9.99999999999999999E+100000"
                                                                  << "5E+99982"
                                                                  << "NaN"
                                                                  << "9.99999999999999998E+100000";
    // The exact sum is 1E-100017, far nearer to zero than to 1E-100000.
    QTest::newRow("below the smallest value: zero or that value") << "1.00000000000000001E-100000"
                                                                  << "-1E-100000"
                                                                  << "0E-100000"
                                                                  << "2.00000000000000001E-100000";
    // 1.9 - 1 leaves 0.9 of the smallest value, which is rounded up to it.
    QTest::newRow("difference nearer the smallest value than zero") << "1.9E-100000"
                                                                    << "1E-100000"
                                                                    << "2.9E-100000"
                                                                    << "1E-100000";
    // The smaller exponent would make this 0E-100017, which could not be read back, so the zero is
    // raised to the lowest exponent allowed.
    QTest::newRow("zero keeps an exponent that prints") << "-1.00000000000000000E-100000"
                                                        << "1.00000000000000000E-100000"
                                                        << "0E-100000"
                                                        << "-2.00000000000000000E-100000";
    // One rounding of the exact sum, never a rounded addend rounded again.
    QTest::newRow("half a unit carries to a new digit") << "999999999999999999"
                                                        << "0.5"
                                                        << "1.00000000000000000E+18"
                                                        << "999999999999999998";
    // Rounding the addend first would turn 1.49 into 1.5, and the tie would then end in 2. The
    // exact sum ends in 1.49 and gives 1.
    QTest::newRow("addend rounded once") << "100000000000000000"
                                         << "1.49"
                                         << "100000000000000001"
                                         << "99999999999999998.5";
    // The sum needs exactly 18 digits, one power of ten lower, so it is exact. The difference lies
    // half a unit above 1E+30 and goes back to the even value.
    QTest::newRow("far smaller addend still counts") << "1E+30"
                                                     << "-5E+12"
                                                     << "9.99999999999999995E+29"
                                                     << "1.00000000000000000E+30";
    // The addend is too small to change a digit, but the result still fills all 18 digits because
    // it is no longer exact.
    QTest::newRow("far smaller addend below the last place") << "1E+30"
                                                             << "1E-10"
                                                             << "1.00000000000000000E+30"
                                                             << "1.00000000000000000E+30";
}

void TestDecimal::add_subtract_near_limits()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    const Decimal a = dec(left);
    const Decimal b = dec(right);
    for (const auto& [result, expected] : { std::pair { a + b, sum }, std::pair { a - b, difference } }) {
        QCOMPARE(text(result), expected);
        QCOMPARE(result.is_nan(), expected == QLatin1String("NaN"));
        // Goes on to the next pair instead of returning, so the difference is still checked when
        // the sum is refused.
        if (result.is_nan())
            continue;
        const auto again = Decimal::from_string(result.to_string());
        QVERIFY(again.has_value());
        QVERIFY(again->same_representation(result));
    }
}

void TestDecimal::refused_stays_refused_data()
{
    // Holds the value itself and not its text, because from_string() does not accept "NaN".
    QTest::addColumn<Decimal>("result");
    const Decimal refused = dec("1") / 0;
    QTest::newRow("refused") << refused;
    QTest::newRow("plus a number") << refused + dec("1");
    QTest::newRow("a number minus it") << dec("1") - refused;
    QTest::newRow("divided") << refused / 10;
    QTest::newRow("negated") << -refused;
    QTest::newRow("absolute") << refused.abs();
    // Overflow has to give the same kind of NaN as division by zero: the sum would be 1.8E+100001.
    QTest::newRow("overflowed sum") << dec("9E+100000") + dec("9E+100000");
}

void TestDecimal::refused_stays_refused()
{
    QFETCH(Decimal, result);
    QVERIFY(result.is_nan());
    QCOMPARE(text(result), QStringLiteral("NaN"));
    QVERIFY(!result.is_zero());
    // Negating or taking abs() must not leave a sign on the NaN.
    QVERIFY(!result.is_negative());
    QVERIFY(std::isnan(result.to_double()));
    // Unordered: no comparison may let it pass for a number.
    for (const Decimal& other : { dec("0"), dec("-5"), result }) {
        QVERIFY(!(result == other));
        QVERIFY(result != other);
        QVERIFY(!(result < other) && !(result <= other) && !(result > other) && !(result >= other));
        QVERIFY(!(other < result) && !(other <= result) && !(other > result) && !(other >= result));
    }
    QVERIFY(!Decimal::from_string(result.to_string()).has_value());
}

void TestDecimal::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("expected");
    QTest::newRow("same value, other exponent") << "2.0"
                                                << "2" << 0;
    // The sign and the places of a zero do not matter for order, although both show in its text.
    QTest::newRow("zero and negative zero") << "0.00"
                                            << "-0" << 0;
    QTest::newRow("smaller") << "2.5"
                             << "10" << -1;
    // The digits alone, 1901 and 19, do not decide; both sides must first be brought to the same
    // exponent.
    QTest::newRow("larger by a hundredth") << "19.01"
                                           << "19" << 1;
    QTest::newRow("negative below positive") << "-3"
                                             << "0.1" << -1;
    QTest::newRow("more negative") << "-3"
                                   << "-2.99" << -1;
    // 125 is more than 13 as a whole number, but 0.125 is less than 0.13.
    QTest::newRow("same leading place") << "0.125"
                                        << "0.13" << -1;
}

void TestDecimal::compare()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, expected);
    QCOMPARE(dec(left).compare(dec(right)), expected);
    // Swapping the sides must turn the sign around; equal values give 0 both ways.
    QCOMPARE(dec(right).compare(dec(left)), -expected);
}

void TestDecimal::rejects_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "abc";
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("trailing text") << "12bb";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("blank inside") << "1 2";
    // This is 2E-100001 once normalised. Arithmetic rounds such a value to the limit, but reading
    // refuses it.
    QTest::newRow("exponent that would print out of range") << "0.2e-100000";
    // The exponent as written is within range, but the value is 1E+100001.
    QTest::newRow("exponent too large") << "10e100000";
    // More than 18 digits are refused, not rounded, so reading never changes a number unnoticed.
    QTest::newRow("nineteen digits") << "1234567890123456789";
}

void TestDecimal::rejects()
{
    QFETCH(QString, input);
    QVERIFY(!Decimal::from_string(input.toStdString()).has_value());
}

void TestDecimal::to_double_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "2.5" << 2.5;
    // Decimal reaches much further than double, so a large value becomes an infinity with its sign
    // kept and a tiny one becomes zero.
    QTest::newRow("above the double range") << "1e400" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative above the range") << "-1e400" << -std::numeric_limits<double>::infinity();
    QTest::newRow("below the range") << "1e-400" << 0.0;
    // Doubles of this size are 128 apart, so the nearest one is 1e18 itself.
    QTest::newRow("eighteen digits") << "999999999999999999" << 1e18;
}

void TestDecimal::to_double()
{
    QFETCH(QString, input);
    QFETCH(double, expected);
    QCOMPARE(dec(input).to_double(), expected);
}

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
