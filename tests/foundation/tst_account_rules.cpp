/*
 * Tests the e-mail check and the password policy. Tables of named rows cover the single rules; the
 * e-mail check is also compared with a regular expression over a full set of short texts and run
 * on very long ones. The password tests fix the exact message, and that the first failed rule is
 * the one reported.
 */
#include "foundation/email_rule.h"
#include "foundation/password_policy.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tv;

class TestAccountRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void email_rule_data();
    void email_rule();
    void email_rule_agrees_with_expression();
    void email_rule_long_texts();
    void password_policy_data();
    void password_policy();
    void password_policy_reports_every_failure_in_order();
};

void TestAccountRules::email_rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "demo@example.com" << true;
    QTest::newRow("two letters after the dot") << "a@b.de" << true;
    // The last dotted part must have two or three word characters, so "de" passes while "info" and
    // "c" do not.
    QTest::newRow("four letters after the dot") << "a@b.info" << false;
    QTest::newRow("one letter after the dot") << "a@b.c" << false;
    QTest::newRow("dot before the at sign") << "anna.@example.com" << false;
    QTest::newRow("dotted local part") << "anna.lena-b@example.com" << true;
    QTest::newRow("two joiners in a row") << "anna..b@example.com" << false;
    QTest::newRow("leading dot") << ".anna@example.com" << false;
    QTest::newRow("several domain groups") << "x@mail.example.co.uk" << true;
    QTest::newRow("dash before the last part") << "x@example-com" << false;
    QTest::newRow("no domain dot") << "x@localhost" << false;
    QTest::newRow("two at signs") << "x@y@example.com" << false;
    QTest::newRow("empty local part") << "@example.com" << false;
    QTest::newRow("blank inside") << "an na@example.com" << false;
    // Digits and the underscore count as word characters, so "c3" is a valid last part.
    QTest::newRow("underscore and digits") << "a_1@b2.c3" << true;
    QTest::newRow("letters of another script") << QString::fromUtf8("jörg@bücher.de") << true;
    QTest::newRow("empty") << "" << false;
}

void TestAccountRules::email_rule()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(is_valid_email_address(text.toStdString()), valid);
    // The overload taking an optional must give the same verdict when a value is present.
    QCOMPARE(is_valid_email_address(std::optional<std::string>(text.toStdString())), valid);
}

// Every short text over a small alphabet is judged as the expression itself judges it.
void TestAccountRules::email_rule_agrees_with_expression()
{
    // The Unicode option makes \w match letters such as 0xE9; without it the expression would
    // refuse them and disagree with the row "letters of another script".
    const QRegularExpression expression(QStringLiteral(R"(^\w+([\.-]?\w+)*@\w+([\.-]?\w+)*(\.\w{2,3})+$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QVERIFY(expression.isValid());
    // One plain and one non-ASCII letter, both joiners, the at sign, and a character the
    // expression accepts nowhere.
    const QVector<uint> alphabet { 'a', 0xE9, '.', '-', '@', '!' };
    const int base = alphabet.size();
    int checked = 0;
    for (int length = 1; length <= 7; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= base;
        for (int n = 0; n < total; ++n) {
            QVector<uint> points;
            // Reads n as a number in base 6, lowest digit first: n = 8 at length 2 gives digits 2
            // and 1, a dot followed by 0xE9. Each n below total thus gives a different text.
            for (int i = 0, rest = n; i < length; ++i, rest /= base)
                points.push_back(alphabet[rest % base]);
            const QString text = QString::fromUcs4(points.constData(), points.size());
            const bool expected = expression.match(text).hasMatch();
            if (is_valid_email_address(text.toStdString()) != expected)
                QFAIL(qPrintable(QStringLiteral("disagrees on \"%1\"").arg(text)));
            ++checked;
        }
    }
    // The lengths 1 to 7 give 6 + 36 + ... + 279936 = 335922 texts; the bound fails the test if
    // the loops are cut short.
    QVERIFY(checked > 300000);
}

// Texts that make a backtracking matcher run for ages.
void TestAccountRules::email_rule_long_texts()
{
    const std::string run(200000, 'a');
    QVERIFY(!is_valid_email_address(run));
    QVERIFY(!is_valid_email_address(run + "!"));
    QVERIFY(!is_valid_email_address("a@" + run + "!"));
    // Length alone is no reason to refuse: 200000 characters on each side of the at sign still
    // pass.
    QVERIFY(is_valid_email_address(run + "@" + run + ".com"));
}

void TestAccountRules::password_policy_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // This text also lacks a number and a special character, but only the first failed rule is
    // reported.
    QTest::newRow("eight lower-case letters") << "abcdefgh"
                                              << "Password needs a minimum of 1 uppercase characters";
    QTest::newRow("seven characters of all kinds") << "Abcde1!"
                                                   << "Password needs a minimum of 8 characters";
    QTest::newRow("no number") << "Abcdefg!"
                               << "Password needs a minimum of 1 numeric character";
    QTest::newRow("no special character") << "Abcdefg1"
                                          << "Password needs a minimum of 1 special character";
    QTest::newRow("all four") << "Abcdef1!"
                              << "";
    QTest::newRow("blank is not special") << "Abcdef1 x"
                                          << "Password needs a minimum of 1 special character";
    QTest::newRow("upper case of another script") << QString::fromUtf8("Ärger-12x") << "";
    // Seven characters that take twelve bytes in UTF-8; a count of bytes would let it pass.
    QTest::newRow("counted by character, not byte")
        << QString::fromUtf8("Äöü1!ßé") << "Password needs a minimum of 8 characters";
    QTest::newRow("empty") << ""
                           << "Password needs a minimum of 8 characters";
}

void TestAccountRules::password_policy()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    const std::optional<std::string> got = password_policy_message(password.toStdString());
    QCOMPARE(QString::fromStdString(got.value_or(std::string())), message);
    // value_or turns a missing message into an empty one, so has_value() is checked too: a
    // password that passes must give no message at all.
    QCOMPARE(got.has_value(), !message.isEmpty());
}

void TestAccountRules::password_policy_reports_every_failure_in_order()
{
    const auto failed = PasswordPolicy::standard().failed_rules("abc");
    // QCOMPARE leaves the function on failure, so the indexes below are not reached with fewer
    // entries.
    QCOMPARE(int(failed.size()), 4);
    QCOMPARE(int(failed[0].test), int(PasswordPolicy::Test::LENGTH));
    QCOMPARE(int(failed[3].test), int(PasswordPolicy::Test::SPECIAL));
    // The rules are tried in the order given. The password has 13 characters, which meets 12, but
    // one digit, so the number rule is the one reported.
    const PasswordPolicy strict(
        { { PasswordPolicy::Test::NUMBERS, 2 }, { PasswordPolicy::Test::LENGTH, 12 } });
    QCOMPARE(QString::fromStdString(strict.first_failure_message("Abcdefghijk1!").value_or(std::string())),
        QStringLiteral("Password needs a minimum of 2 numeric character"));
}

QTEST_APPLESS_MAIN(TestAccountRules)
#include "tst_account_rules.moc"
