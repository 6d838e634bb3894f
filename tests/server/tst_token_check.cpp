/*
 * Runs check_token over tokens minted by a fixture whose server is never started, and compares the
 * status that comes back. initTestCase() reads the fixture's public key into m_public_key, which
 * the later tests pass as the key, so it has to succeed first. One table covers single checks of
 * sound, altered, badly timed and malformed tokens. Another checks the same token twice, the
 * second time at a shifted moment or with other key text.
 */
#include "server/token_check.h"

#include "support/devserver_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

using namespace tv;
using namespace tv::test;

Q_DECLARE_METATYPE(tv::TokenStatus)

namespace {

std::string segment(const std::string& token, int index)
{
    // value() gives an empty string for a segment the token does not have, where an index operator
    // would assert.
    return QString::fromStdString(token).split('.').value(index).toStdString();
}

} // namespace

class TestTokenCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void statuses_data();
    void statuses();
    void unusable_key_fails_the_check();
    void second_check_follows_the_clock_data();
    void second_check_follows_the_clock();

private:
    DevServerFixture m_minter; // mints only; never started
    std::string m_public_key;
};

void TestTokenCheck::initTestCase()
{
    QFile key(m_minter.public_key_file());
    QVERIFY(key.open(QIODevice::ReadOnly));
    m_public_key = key.readAll().toStdString();
}

void TestTokenCheck::statuses_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<TokenStatus>("expected");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The claims are sound, so in the rows that use them the algorithm alone decides.
    const nlohmann::json live = { { "sub", "demo" }, { "exp", now + 600 } };
    const auto row = [](const char* name, const std::string& token, TokenStatus status) {
        QTest::newRow(name) << QString::fromStdString(token) << status;
    };
    const std::string valid = m_minter.token_for("demo", 600);
    // Differs from valid in its exp, which gives the swapped-payload row a genuine payload that
    // another signature covers.
    const std::string longer = m_minter.token_for("demo", 99999);

    row("valid", valid, TokenStatus::VALID);
    row("empty", "", TokenStatus::MISSING);
    row("expired", m_minter.token_for("demo", -5), TokenStatus::EXPIRED);
    // The check runs at now or later, so exp is already reached: a token counts as expired at exp
    // itself, not a second after it.
    row("expiring this second", m_minter.mint_token({ { "exp", now } }), TokenStatus::EXPIRED);
    row("signed by another key", m_minter.token_for("demo", 600, "access", TokenKey::Foreign),
        TokenStatus::INVALID);
    // The signature outranks the time: a past exp does not turn a foreign token into EXPIRED.
    row("expired and signed by another key", m_minter.token_for("demo", -5, "access", TokenKey::Foreign),
        TokenStatus::INVALID);
    row("alg none", m_minter.mint_token(live, "none"), TokenStatus::INVALID);
    row("alg none with a valid signature",
        segment(m_minter.mint_token(live, "none"), 0) + "." + segment(valid, 1) + "." + segment(valid, 2),
        TokenStatus::INVALID);
    row("HS256 keyed with the public key", m_minter.mint_token(live, "HS256"), TokenStatus::INVALID);
    row("RS512", m_minter.mint_token(live, "RS512"), TokenStatus::INVALID);
    // Cuts at the last dot, which leaves header and payload without a signature.
    row("two segments", valid.substr(0, valid.rfind('.')), TokenStatus::INVALID);
    row("four segments", valid + ".x", TokenStatus::INVALID);
    row("no exp", m_minter.mint_token({ { "sub", "demo" } }), TokenStatus::INVALID);
    row("exp as text", m_minter.mint_token({ { "exp", std::to_string(now + 600) } }), TokenStatus::INVALID);
    row("nbf in the future", m_minter.mint_token({ { "exp", now + 600 }, { "nbf", now + 300 } }),
        TokenStatus::INVALID);
    row("nbf passed", m_minter.mint_token({ { "exp", now + 600 }, { "nbf", now - 1 } }), TokenStatus::VALID);
    row("payload swapped after signing",
        segment(valid, 0) + "." + segment(longer, 1) + "." + segment(valid, 2), TokenStatus::INVALID);
    row("not base64url", "a*b.c.d", TokenStatus::INVALID);
    row("header not JSON", "e2FsZw.e30.AAAA", TokenStatus::INVALID);
}

// The search for leaked text skips parts of six characters or fewer, since something like "x" can
// turn up in ordinary wording.
void TestTokenCheck::statuses()
{
    QFETCH(QString, token);
    QFETCH(TokenStatus, expected);
    const std::string text = token.toStdString();
    const TokenCheckResult result = check_token(text, m_public_key);
    QCOMPARE(result.status, expected);
    // The failure text is logged: no segment of the token may appear in it.
    for (const auto& part : token.split('.', Qt::SkipEmptyParts))
        if (part.size() > 6)
            QVERIFY(!QString::fromStdString(result.failure_text).contains(part));
}

// The token is sound, so the status has to tell an unusable key from a bad token.
void TestTokenCheck::unusable_key_fails_the_check()
{
    const std::string token = m_minter.token_for("demo", 600);
    QCOMPARE(check_token(token, "not a key").status, TokenStatus::CHECK_FAILED);
    QCOMPARE(check_token(token, "").status, TokenStatus::CHECK_FAILED);
}

// A token checked once is not verified again, but its times and its key still decide every later check.
void TestTokenCheck::second_check_follows_the_clock_data()
{
    QTest::addColumn<qint64>("shift");
    QTest::addColumn<bool>("same_key");
    QTest::addColumn<TokenStatus>("expected");
    // The token runs from now - 300 to now + 600: a shift of 700 lands 100 seconds past exp, and
    // -400 lands 100 seconds before nbf.
    QTest::newRow("same moment") << qint64(0) << true << TokenStatus::VALID;
    QTest::newRow("past exp") << qint64(700) << true << TokenStatus::EXPIRED;
    QTest::newRow("before nbf") << qint64(-400) << true << TokenStatus::INVALID;
    QTest::newRow("another key") << qint64(0) << false << TokenStatus::CHECK_FAILED;
}

void TestTokenCheck::second_check_follows_the_clock()
{
    QFETCH(qint64, shift);
    QFETCH(bool, same_key);
    QFETCH(TokenStatus, expected);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::string token = m_minter.mint_token({ { "exp", now + 600 }, { "nbf", now - 300 } });
    // Has to pass, or the next call would not be a repeated check. The moment is handed in, so no
    // row has to wait.
    QCOMPARE(check_token(token, m_public_key, std::time_t(now)).status, TokenStatus::VALID);
    QCOMPARE(
        check_token(token, same_key ? m_public_key : "not a key", std::time_t(now + shift)).status, expected);
}

QTEST_GUILESS_MAIN(TestTokenCheck)
#include "tst_token_check.moc"
