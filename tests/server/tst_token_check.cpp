#include "server/token_check.h"

#include "token_minting.h"

#include <QtTest>

using namespace tv;
using namespace tv::test;

Q_DECLARE_METATYPE(tv::TokenStatus)

class TestTokenCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void statuses_data();
    void statuses();
    void unusable_key_fails_the_check();

private:
    RsaKey m_key;
    RsaKey m_other_key;
};

void TestTokenCheck::initTestCase()
{
    m_key = RsaKey::generate();
    m_other_key = RsaKey::generate();
}

void TestTokenCheck::statuses_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<TokenStatus>("expected");
    const auto now = static_cast<long>(std::time(nullptr));
    const auto row = [](const char* name, const std::string& token, TokenStatus status) {
        QTest::newRow(name) << QString::fromStdString(token) << status;
    };
    const std::string valid = rs256_token(m_key, claims_expiring_in(600));

    row("valid", valid, TokenStatus::VALID);
    row("empty", "", TokenStatus::MISSING);
    row("expired", rs256_token(m_key, claims_expiring_in(-5)), TokenStatus::EXPIRED);
    row("expiring this second", rs256_token(m_key, { { "exp", now } }), TokenStatus::EXPIRED);
    row("signed by another key", rs256_token(m_other_key, claims_expiring_in(600)), TokenStatus::INVALID);
    row("expired and signed by another key", rs256_token(m_other_key, claims_expiring_in(-5)), TokenStatus::INVALID);
    row("alg none", unsigned_token(claims_expiring_in(600)), TokenStatus::INVALID);
    row("alg none with the valid signature",
        unsigned_token(claims_expiring_in(600)) + valid.substr(valid.rfind('.') + 1), TokenStatus::INVALID);
    row("HS256 keyed with the public key", hs256_token(m_key.public_pem, claims_expiring_in(600)),
        TokenStatus::INVALID);
    row("two segments", valid.substr(0, valid.rfind('.')), TokenStatus::INVALID);
    row("four segments", valid + ".x", TokenStatus::INVALID);
    row("no exp", rs256_token(m_key, { { "sub", "tester" } }), TokenStatus::INVALID);
    row("exp as text", rs256_token(m_key, { { "exp", std::to_string(now + 600) } }), TokenStatus::INVALID);
    row("nbf in the future", rs256_token(m_key, { { "exp", now + 600 }, { "nbf", now + 300 } }), TokenStatus::INVALID);
    row("nbf passed", rs256_token(m_key, { { "exp", now + 600 }, { "nbf", now - 1 } }), TokenStatus::VALID);
    row("payload changed after signing",
        signing_input({ { "alg", "RS256" } }, claims_expiring_in(9999)) + valid.substr(valid.rfind('.')),
        TokenStatus::INVALID);
    row("not base64url", "a*b.c.d", TokenStatus::INVALID);
    row("header not JSON", base64url("{alg") + "." + base64url("{}") + ".AAAA", TokenStatus::INVALID);
}

void TestTokenCheck::statuses()
{
    QFETCH(QString, token);
    QFETCH(TokenStatus, expected);
    const std::string text = token.toStdString();
    const TokenCheckResult result = check_token(text, m_key.public_pem);
    QCOMPARE(result.status, expected);
    // The failure text is logged: no segment of the token may appear in it.
    for (const auto& segment : QString::fromStdString(text).split('.', Qt::SkipEmptyParts))
        if (segment.size() > 6)
            QVERIFY(!QString::fromStdString(result.failure_text).contains(segment));
}

void TestTokenCheck::unusable_key_fails_the_check()
{
    const std::string token = rs256_token(m_key, claims_expiring_in(600));
    QCOMPARE(check_token(token, "not a key").status, TokenStatus::CHECK_FAILED);
    QCOMPARE(check_token(token, "").status, TokenStatus::CHECK_FAILED);
}

QTEST_APPLESS_MAIN(TestTokenCheck)
#include "tst_token_check.moc"
