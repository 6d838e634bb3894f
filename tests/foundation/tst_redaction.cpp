#include "foundation/redaction.h"

#include <QtTest>

using namespace tv;
using nlohmann::ordered_json;

namespace {
// Shaped like a signed token (three base64url parts), not a real one.
const std::string kToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl";
} // namespace

class TestRedaction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
    void document();
    void hostile_text_data();
    void hostile_text();
    void deep_document();
};

void TestRedaction::text_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString token = QString::fromStdString(kToken);

    QTest::newRow("json password") << R"({"username": "ann", "password": "hunter2"})"
                                   << R"({"username": "ann", "password": "<redacted>"})";
    QTest::newRow("json new and old password")
        << R"({"old_password":"a\"b","new_password":"c"})"
        << R"({"old_password":"<redacted>","new_password":"<redacted>"})";
    QTest::newRow("json refresh token key in capitals") << R"({"Refresh_Token": "abc.def"})"
                                                        << R"({"Refresh_Token": "<redacted>"})";
    QTest::newRow("key=value") << "login user=ann password=hunter2 ok"
                               << "login user=ann password=<redacted> ok";
    QTest::newRow("key: value") << "[TOKEN] refresh_token: abc123"
                                << "[TOKEN] refresh_token: <redacted>";
    QTest::newRow("query string") << "?user=ann&password=x1&next=2"
                                  << "?user=ann&password=<redacted>&next=2";
    QTest::newRow("bearer header") << "Authorization: Bearer " + token << "Authorization: <redacted>";
    QTest::newRow("bare signed token in prose") << "got " + token + " back"
                                                << "got <redacted> back";
    QTest::newRow("nothing secret stays") << "ROOT_DIR: /opt/tarnvale user=ann"
                                          << "ROOT_DIR: /opt/tarnvale user=ann";
    QTest::newRow("token word without a value stays") << "[TOKEN] Access token renewed"
                                                      << "[TOKEN] Access token renewed";
}

void TestRedaction::text()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const std::string once = redact_secrets(input.toStdString());
    QCOMPARE(QString::fromStdString(once), expected);
    QCOMPARE(redact_secrets(once), once);
}

void TestRedaction::document()
{
    const ordered_json request = {
        { "type", "LOGIN" },
        { "data", { { "username", "ann" }, { "password", "hunter2" }, { "version", "1.6.5" } } },
        { "tokens",
            ordered_json::array({ { { "access_token", kToken } }, { { "note", "sent " + kToken } } }) },
        { "refresh_token", nullptr },
    };
    const ordered_json redacted = redact_secrets(request);
    QCOMPARE(QString::fromStdString(redacted.dump()),
        QString(R"({"type":"LOGIN","data":{"username":"ann","password":"<redacted>","version":"1.6.5"},)"
                R"("tokens":"<redacted>","refresh_token":null})"));

    const ordered_json nested
        = { { "list", { { { "access_token", kToken } }, { { "note", "sent " + kToken } } } } };
    QCOMPARE(QString::fromStdString(redact_secrets(nested).dump()),
        QString(R"({"list":[{"access_token":"<redacted>"},{"note":"sent <redacted>"}]})"));
    QVERIFY(redact_secrets(request).dump().find("hunter2") == std::string::npos);
}

// Texts that made the old pattern matcher use stack and time growing with their length. Each row
// gives the text and what must (and must not) be left of it.
void TestRedaction::hostile_text_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QByteArray>("gone");

    const QByteArray error_text = "{\"error\": \"" + QByteArray(50 * 1024, 'x') + "\"}";
    QTest::newRow("50 KB server error text") << error_text << error_text << QByteArray();
    const QByteArray long_token = QByteArray(100000, 'a');
    QTest::newRow("100,000-character token value")
        << "{\"token\": \"" + long_token + "\"}" << QByteArray("{\"token\": \"<redacted>\"}") << long_token;
    QTest::newRow("4,000 plain letters") << QByteArray(4000, 'q') << QByteArray(4000, 'q') << QByteArray();
    QTest::newRow("16,000 plain letters") << QByteArray(16000, 'q') << QByteArray(16000, 'q') << QByteArray();
    QTest::newRow("1 MB of token words")
        << QByteArray("token").repeated(200000) << QByteArray("token").repeated(200000) << QByteArray();
    QTest::newRow("1 MB of token starts") << QByteArray("eyJ").repeated(350000) + "."
                                          << QByteArray("eyJ").repeated(350000) + "." << QByteArray();
    QTest::newRow("1 MB of quoted secret keys")
        << QByteArray("\"password\"").repeated(100000) << QByteArray("\"password\"").repeated(100000)
        << QByteArray();
    QTest::newRow("1 MB unterminated secret value")
        << "\"password\": \"" + QByteArray("\\\"").repeated(300000)
        << "\"password\": \"" + QByteArray("\\\"").repeated(300000) << QByteArray();
    QTest::newRow("1 MB of bearer words")
        << QByteArray("Bearer ").repeated(150000) + "x" << QByteArray("<redacted>") << QByteArray();
    QTest::newRow("1 MB of key=value pairs")
        << QByteArray("token=abc ").repeated(100000) << QByteArray("token=<redacted> ").repeated(100000)
        << QByteArray("abc");
}

void TestRedaction::hostile_text()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, gone);
    const std::string once = redact_secrets(input.toStdString());
    QVERIFY(once.find(kept.toStdString()) != std::string::npos);
    if (!gone.isEmpty())
        QVERIFY(once.find(gone.toStdString()) == std::string::npos);
    QCOMPARE(redact_secrets(once), once);
}

void TestRedaction::deep_document()
{
    // 20,000 levels: a recursive copy overflows the stack long before that.
    ordered_json document = { { "password", "hunter2" } };
    for (int level = 0; level < 20000; ++level)
        document = ordered_json::array({ std::move(document) });
    const ordered_json redacted = redact_secrets(document);
    const ordered_json* inner = &redacted;
    for (int level = 0; level < 20000; ++level) {
        QVERIFY(inner->is_array() && inner->size() == 1);
        inner = &(*inner)[0];
    }
    QCOMPARE(QString::fromStdString(inner->at("password").get<std::string>()), QString("<redacted>"));
}

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_redaction.moc"
