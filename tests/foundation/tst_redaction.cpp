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

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_redaction.moc"
