#include "server/remote_solver.h"
#include "server/server_settings.h"
#include "server/token_check.h"
#include "server/user_client.h"

#include "client_test_env.h"
#include "request_rows.h"
#include "support/devserver_fixture.h"
#include "support/hostile_server.h"

#include <QtTest>

#include <QDateTime>
#include <QTemporaryFile>

#include <functional>

#include <unistd.h>

using namespace tv;
using namespace tv::test;

namespace {

// Keeps the exact text of every request it sends.
class RecordingClient : public UserClient {
public:
    using UserClient::UserClient;
    // Stores the text before handing it on, so a request that then fails is recorded too. The
    // solver's requests also pass through here once solver_on() has given it this client.
    RequestResult send_request(const std::string& request) override
    {
        sent.push_back(request);
        return UserClient::send_request(request);
    }
    std::vector<std::string> sent;
};

// One account operation as the outcome table needs it. The solver argument is there only to fit
// the Operation signature; none of these calls uses it.
struct Call {
    // Has to equal the method's name, since the expected end of the overlay message, "(f:name)",
    // is built from it.
    const char* name;
    Operation run;
    // Covers error replies from a server that answered. With no server to reach, each operation
    // shows an overlay whatever this says.
    bool overlay_on_server_error;
};

// Built on the first call and the same from then on, so an index stored by the data function still
// finds the same operation when the test body runs.
const std::vector<Call>& account_operations()
{
    static const std::vector<Call> calls = {
        { "request_current_version",
            [](UserClient& c, remote::Solver&) { return c.request_current_version(); }, false },
        { "check_if_user_exists",
            [](UserClient& c, remote::Solver&) { return c.check_if_user_exists("a@example.com", "anna"); },
            false },
        { "request_activation_code",
            [](UserClient& c, remote::Solver&) { return c.request_activation_code("a@example.com"); }, true },
        { "resend_activation_code",
            [](UserClient& c, remote::Solver&) { return c.resend_activation_code("a@example.com"); }, true },
        { "register_user",
            [](UserClient& c, remote::Solver&) {
                return c.register_user("anna", "Secret-pw-1", "a@example.com", "123456");
            },
            false },
        { "login_user_with_userdata",
            [](UserClient& c, remote::Solver&) {
                return c.login_user_with_userdata("demo", "Tarnvale-demo-1");
            },
            false },
        { "login_user_with_token",
            [](UserClient& c, remote::Solver&) {
                // The token is read when the operation runs, not when the table is built, so it is
                // the one init() has just set.
                return c.login_user_with_token(c.app_controller()->access_token());
            },
            false },
        { "get_new_access_token",
            [](UserClient& c, remote::Solver&) {
                return c.get_new_access_token(c.app_controller()->refresh_token());
            },
            true },
        { "forgot_password",
            [](UserClient& c, remote::Solver&) { return c.forgot_password("a@example.com"); }, false },
        { "change_password",
            [](UserClient& c, remote::Solver&) {
                return c.change_password("demo", "Tarnvale-demo-1", "New-pw-2");
            },
            false },
        { "fetch_feature_models",
            [](UserClient& c, remote::Solver&) { return c.fetch_feature_models("demo"); }, true },
        { "vote_for_feature", [](UserClient& c, remote::Solver&) { return c.vote_for_feature("demo", "-1"); },
            true },
    };
    return calls;
}

} // namespace

// Qt Test calls initTestCase() once, then init() before each row of each test. The data functions
// run after initTestCase(), so they can already mint tokens through m_server.
class TestUserClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void request_bytes_data();
    void request_bytes();
    void account_operation_outcomes_data();
    void account_operation_outcomes();
    void token_checks_data();
    void token_checks();
    void renewal_with_server_up();
    void renewal_with_server_down();
    void remote_solver_outcomes_data();
    void remote_solver_outcomes();
    void no_secret_in_logs();
    void bad_received_token_data();
    void bad_received_token();
    void hostile_replies_data();
    void hostile_replies();
    void huge_and_trickled_replies_data();
    void huge_and_trickled_replies();

private:
    std::unique_ptr<RecordingClient> connected_client();
    std::unique_ptr<RecordingClient> unreachable_client();
    std::unique_ptr<remote::Solver> solver_on(UserClient& client);

    ClientTestEnv m_env;
    std::unique_ptr<DevServerFixture> m_server;
    // Valid for 600 seconds from initTestCase(); the tests that count on a live token have to run
    // within that time.
    std::string m_access_token;
    std::string m_refresh_token;
};

void TestUserClient::initTestCase()
{
    m_server = std::make_unique<DevServerFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // The environment gets the public key of the very server that mints the tokens, so the tokens
    // of the "valid" rows pass the client's local check.
    QVERIFY(m_env.set_up(m_server->public_key_file()));
    m_access_token = m_server->token_for("demo", 600, "access");
    m_refresh_token = m_server->token_for("demo", 3600, "refresh");
}

// A failed QVERIFY leaves a test at once, so nothing can be assumed about the state the last one
// left. The server may even be down: renewal_with_server_down() stops it and restarts it only in
// its last line.
void TestUserClient::init()
{
    QVERIFY(m_server->is_running() || m_server->start());
    QVERIFY(m_server->clear_faults());
    m_env.reset_settings();
    m_env.controller.set_access_token(m_access_token);
    m_env.controller.set_refresh_token(m_refresh_token);
    // The tests store a plain pointer to a client they own locally. That client is gone when the
    // test returns, so the pointer must not reach the next row.
    m_env.controller.renewal_client = nullptr;
    // Taking the overlays empties the record, so each test counts from zero.
    m_env.controller.take_shown();
}

void TestUserClient::cleanupTestCase()
{
    m_server.reset();
}

// Whether the connection came about is not checked here; a test notices by its replies and request
// counts. The controller is set before the connection is opened and must outlive the client.
std::unique_ptr<RecordingClient> TestUserClient::connected_client()
{
    auto client = std::make_unique<RecordingClient>(
        m_server->host().toStdString(), m_server->port(), REQUEST_TIMEOUT, m_server->ca_file().toStdString());
    client->set_app_controller(&m_env.controller);
    client->init_connection();
    return client;
}

// init_connection() is still called, so the operations meet a client whose attempt to connect has
// failed, not one that never tried.
std::unique_ptr<RecordingClient> TestUserClient::unreachable_client()
{
    auto client = std::make_unique<RecordingClient>(
        "localhost", closed_port(), REQUEST_TIMEOUT, m_server->ca_file().toStdString());
    client->set_app_controller(&m_env.controller);
    client->init_connection();
    return client;
}

// The solver keeps the address of the client, so the client has to live longer. The tests declare
// the client first and the solver after it, which destroys them in the right order.
std::unique_ptr<remote::Solver> TestUserClient::solver_on(UserClient& client)
{
    // Its own connection is never opened; the account client's carries the requests.
    auto solver
        = std::make_unique<remote::Solver>(m_server->host().toStdString(), m_server->port(), REQUEST_TIMEOUT);
    solver->set_app_controller(&m_env.controller);
    solver->set_base_client(&client);
    return solver;
}

void TestUserClient::request_bytes_data()
{
    QTest::addColumn<int>("row");
    // A request type added without a row in the table fails here. The macro returns on failure, so
    // then no row is added at all.
    QCOMPARE(static_cast<int>(request_rows().size()), POST_TYPE_COUNT);
    for (std::size_t i = 0; i < request_rows().size(); ++i)
        QTest::newRow(request_rows()[i].type) << static_cast<int>(i);
}

// The body goes out byte for byte as framed, and the stand-in takes it as a request of its type.
void TestUserClient::request_bytes()
{
    QFETCH(int, row);
    const Row& r = request_rows()[static_cast<std::size_t>(row)];
    auto client = connected_client();
    auto solver = solver_on(*client);
    // The server's counts run on through all tests, so only the difference tells what this
    // operation did.
    const int before = m_server->request_count(r.type);
    r.run(*client, *solver);
    // One entry also shows that nothing went out beside the operation's own request, a token
    // renewal for example.
    QCOMPARE(static_cast<int>(client->sent.size()), 1);
    QString expected = QString::fromUtf8(r.body);
    // Tokens are minted anew in each run, so the table holds @T and @R in their place. A token
    // consists of base64url characters and dots, so filling in the first cannot produce a false
    // @R.
    expected.replace("@T", QString::fromStdString(m_access_token))
        .replace("@R", QString::fromStdString(m_refresh_token));
    QCOMPARE(QString::fromStdString(client->sent.front()), expected);
    QCOMPARE(m_server->request_count(r.type) - before, 1);
}

// Crosses 12 operations with 5 server behaviours, which makes 60 rows. An operation added to
// account_operations() gets all five without further work here.
void TestUserClient::account_operation_outcomes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("faults"); // empty: the server is down
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("logged_code"); // empty: nothing logged
    QTest::addColumn<bool>("overlay");
    struct Behaviour {
        const char* name;
        QByteArray faults;
        QByteArray reply;
        const char* code;
        int overlay; // 0 never, 1 for the operations with an overlay on a server error, 2 always
    };
    // The star lets one rule serve whichever operation the row runs. An error entry counts as a
    // server error even with status 200, and so does status 500 without such an entry. The reply
    // itself is expected back unchanged in each case; only the unreachable server gets a reply
    // made by the client.
    const std::vector<Behaviour> behaviours = {
        { "success", answer_with("*", 200, R"({"success": true})"), R"({"success": true})", "", 0 },
        { "error text", answer_with("*", 200, R"({"error": "Refused"})"), R"({"error": "Refused"})",
            "0x030503", 1 },
        { "error object",
            answer_with("*", 400, R"({"error": {"ReturnCode": "102", "ReturnMessage": "Code sent"}})"),
            R"({"error": {"ReturnCode": "102", "ReturnMessage": "Code sent"}})", "0x030503", 1 },
        { "500 without error", answer_with("*", 500, R"({"detail": "x"})"), R"({"detail": "x"})", "0x030503",
            1 },
        { "server down", QByteArray(), R"({"error": "Connection couldn't be established"})", "0x030403", 2 },
    };
    const auto& operations = account_operations();
    for (std::size_t i = 0; i < operations.size(); ++i)
        for (const Behaviour& b : behaviours) {
            // For "error text" (1), request_current_version shows nothing and vote_for_feature
            // shows an overlay, as their flags say. For "server down" (2) both show one.
            const bool overlay = b.overlay == 2 || (b.overlay == 1 && operations[i].overlay_on_server_error);
            QTest::addRow("%s, %s", operations[i].name, b.name)
                << static_cast<int>(i) << b.faults << b.reply << QString(b.code) << overlay;
        }
}

// Checks three traces of one call: the reply handed to the caller, the code written to the error
// file and the overlay shown to the user. They vary independently, since an error can be logged
// without an overlay.
void TestUserClient::account_operation_outcomes()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, faults);
    QFETCH(QByteArray, reply);
    QFETCH(QString, logged_code);
    QFETCH(bool, overlay);
    const Call& call = account_operations()[static_cast<std::size_t>(operation)];
    auto client = faults.isEmpty() ? unreachable_client() : connected_client();
    if (!faults.isEmpty())
        QVERIFY(m_server->set_faults(faults));
    auto solver = solver_on(*client);
    // Has to be taken before the call: added() gives what the file gained after the mark, and the
    // file already holds the errors of earlier rows.
    const FileMark errors(m_env.error_file());

    const ServerReply result = call.run(*client, *solver);

    // Parsing and dumping the expected text evens out its spacing, while ordered_json keeps the
    // keys as written, so their order is compared as well.
    QCOMPARE(QString::fromStdString(result.dump()),
        QString::fromStdString(nlohmann::ordered_json::parse(reply).dump()));
    const QByteArray logged = errors.added();
    if (logged_code.isEmpty())
        QVERIFY2(!logged.contains("Error Code"), logged.constData());
    else
        QVERIFY2(logged.contains("Error Code: " + logged_code.toUtf8()), logged.constData());
    const auto shown = m_env.controller.take_shown();
    QCOMPARE(static_cast<int>(shown.size()), overlay ? 1 : 0);
    if (overlay) {
        const std::string ending = std::string("(f:") + call.name + ")";
        // The length is tested first because the subtraction is unsigned: with a message shorter
        // than the ending it would wrap to a huge position, and compare() would throw.
        QVERIFY2(shown.front().message.size() >= ending.size()
                && shown.front().message.compare(
                       shown.front().message.size() - ending.size(), ending.size(), ending)
                    == 0,
            shown.front().message.c_str());
        QCOMPARE(shown.front().first_button, std::string("OK"));
        QCOMPARE(shown.front().second_button, std::string());
    }
}

// Each token is tried in two ways with separate expectations. A login with it either sends it or
// fails with login_error; an operation that needs it as the access token sends it, renews it or
// asks for a restart. Only the expired token is renewed, since its signature still holds.
void TestUserClient::token_checks_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("login_error"); // empty: the token goes out
    QTest::addColumn<QString>("access_road"); // "sent", "renewed", "restart"
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const nlohmann::json live
        = { { "sub", "demo" }, { "type", "access" }, { "iat", now }, { "exp", now + 600 } };
    const std::string valid = m_server->token_for("demo", 600);
    const auto row
        = [](const char* name, const std::string& token, const char* login_error, const char* road) {
              QTest::newRow(name) << QString::fromStdString(token) << QString(login_error) << QString(road);
          };
    row("valid", valid, "", "sent");
    row("expired", m_server->token_for("demo", -60), server::ResponseError::ACCESS_TOKEN_EXPIRED, "renewed");
    row("signed by another key", m_server->token_for("demo", 600, "access", TokenKey::Foreign),
        server::ResponseError::ACCESS_TOKEN_INVALID, "restart");
    row("alg none", m_server->mint_token(live, "none"), server::ResponseError::ACCESS_TOKEN_INVALID,
        "restart");
    row("HS256 keyed with the public key", m_server->mint_token(live, "HS256"),
        server::ResponseError::ACCESS_TOKEN_INVALID, "restart");
    row("two segments", valid.substr(0, valid.rfind('.')), server::ResponseError::ACCESS_TOKEN_INVALID,
        "restart");
    row("no exp", m_server->mint_token({ { "sub", "demo" }, { "type", "access" }, { "iat", now } }),
        server::ResponseError::ACCESS_TOKEN_INVALID, "restart");
    // The two ways name this case differently: the login reports a missing parameter, the
    // operation an invalid token.
    row("none at all", "", server::ResponseError::MISSING_PARAMETER, "restart");
}

// The local check before a token is sent, and the road of an access token that an operation needs.
void TestUserClient::token_checks()
{
    QFETCH(QString, token);
    QFETCH(QString, login_error);
    QFETCH(QString, access_road);
    auto client = connected_client();
    // The "renewed" row needs a client that can fetch the new token; init() leaves none set.
    m_env.controller.renewal_client = client.get();

    const int logins = m_server->request_count("login_token");
    // The token is passed in directly, while the controller still holds the valid one from init().
    // The login result therefore depends on the argument alone.
    const ServerReply login = client->login_user_with_token(token.toStdString());
    if (login_error.isEmpty()) {
        QCOMPARE(m_server->request_count("login_token") - logins, 1);
        QVERIFY(reply_has_success(login));
    } else {
        // An unchanged count proves that the refusal was made locally and the token never left the
        // client.
        QCOMPARE(m_server->request_count("login_token") - logins, 0);
        QCOMPARE(login.dump(), error_reply(login_error.toStdString()).dump());
    }
    // A token login reports its refusal through the reply alone, with no overlay, unlike the
    // operation below.
    QVERIFY(m_env.controller.take_shown().empty());

    m_env.controller.set_access_token(token.toStdString());
    const int fetches = m_server->request_count("get_feature_models");
    const ServerReply features = client->fetch_feature_models("demo");
    const auto shown = m_env.controller.take_shown();
    if (access_road == "restart") {
        // The same error for each refused token, the missing one included, whatever the login said
        // about it above.
        QCOMPARE(features.dump(), error_reply(server::ResponseError::ACCESS_TOKEN_INVALID).dump());
        QCOMPARE(m_server->request_count("get_feature_models") - fetches, 0);
        // A refused token also ends the remembered login. The renewed and the sent token leave the
        // setting at True.
        QVERIFY(m_env.settings_text().contains("keep_me_logged_in=False"));
        QCOMPARE(static_cast<int>(shown.size()), 1);
        QVERIFY(QString::fromStdString(shown.front().message).endsWith("(f:get_access_token)"));
        QCOMPARE(shown.front().first_button, std::string("Restart"));
        const int restarts = m_env.controller.restarts;
        // Runs what the button would run. The overlay by itself must not restart anything, so the
        // count rises by exactly one, and only now.
        shown.front().first_action.action();
        QCOMPARE(m_env.controller.restarts, restarts + 1);
    } else {
        QVERIFY2(features.contains("feature_models"), features.dump().c_str());
        QCOMPARE(m_server->request_count("get_feature_models") - fetches, 1);
        QVERIFY(m_env.settings_text().contains("keep_me_logged_in=True"));
        QVERIFY(shown.empty());
        // Compares two truth values. For "sent" the controller still holds the same token, so both
        // are false; for "renewed" it holds another, so both are true.
        QCOMPARE(m_env.controller.access_token() != token.toStdString(), access_road == "renewed");
    }
}

// The renewal happens inside start(): the expired token is exchanged first, then the start request
// goes out with the new one, and the caller sees only the successful start.
void TestUserClient::renewal_with_server_up()
{
    auto client = connected_client();
    m_env.controller.renewal_client = client.get();
    const std::string expired = m_server->token_for("demo", -60);
    m_env.controller.set_access_token(expired);
    auto solver = solver_on(*client);
    const int renewals = m_server->request_count("get_access_token");

    const ServerReply started = solver->start();

    QVERIFY2(started.contains("response"), started.dump().c_str());
    QCOMPARE(m_server->request_count("get_access_token") - renewals, 1);
    const std::string renewed = m_env.controller.access_token();
    QVERIFY(renewed != expired);
    // The new token has to be stored in the controller and pass the same local check as one from a
    // login.
    QCOMPARE(check_token(renewed, PUBLIC_RSA_TOKEN_KEY()).status, TokenStatus::VALID);
    QVERIFY(m_env.settings_text().contains("keep_me_logged_in=True"));
    QVERIFY(m_env.controller.take_shown().empty());
    // Ends the run on the server, which later tests share.
    solver->exit();
}

// An unreachable server is no reason to end the session: the job's retry and Reconnect follow.
void TestUserClient::renewal_with_server_down()
{
    auto client = connected_client();
    m_env.controller.renewal_client = client.get();
    m_env.controller.set_access_token(m_server->token_for("demo", -60));
    auto solver = solver_on(*client);
    // The client connected while the server was up and loses it only now, so the renewal fails on
    // a connection that once worked, not on one that was never made.
    QVERIFY(m_server->stop());
    const int restarts = m_env.controller.restarts;

    const ServerReply reply = solver->show_node("r:0");

    // The reply names the lost connection, not an invalid token. That difference keeps the setting
    // below at True and avoids the restart overlay.
    QCOMPARE(reply.dump(), error_reply(server::ResponseError::NOT_CONNECTED).dump());
    QVERIFY(m_env.settings_text().contains("keep_me_logged_in=True"));
    const auto shown = m_env.controller.take_shown();
    QCOMPARE(static_cast<int>(shown.size()), 1);
    // The single overlay comes from the renewal; show_node, which needed the token, adds none of
    // its own.
    QVERIFY(QString::fromStdString(shown.front().message).endsWith("(f:get_new_access_token)"));
    QCOMPARE(m_env.controller.restarts, restarts);
    // Later rows need the server again. If a check above fails, init() starts it in place of this
    // line.
    QVERIFY(m_server->start());
}

// The rows fix how the solver reduces a server's answer: a usable one keeps its "response",
// anything else becomes a reply with nothing but "error". The codes differ from those of the
// account operations, 0x020403 against 0x030403 for an unreachable server.
void TestUserClient::remote_solver_outcomes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("faults"); // empty: the stand-in answers; "down": nothing listens
    QTest::addColumn<bool>("has_token");
    QTest::addColumn<QByteArray>("reply"); // empty: a success reply with "response"
    QTest::addColumn<QString>("logged_code");
    QTest::addColumn<QString>("overlay_ending"); // empty: no overlay
    QTest::newRow("start") << "start" << QByteArray() << true << QByteArray() << ""
                           << "";
    QTest::newRow("exit answered 201") << "exit" << QByteArray() << true << QByteArray() << ""
                                       << "";
    // For exit the status matters: a 200 is an error even though its body carries a response. It
    // is logged but not shown, while the unreachable server further down does bring an overlay for
    // exit.
    QTest::newRow("exit answered 200") << "exit" << answer_with("exit", 200, R"({"response": true})") << true
                                       << QByteArray(R"({"error": ""})") << "0x030503"
                                       << "";
    // A null response counts as none. There is no error text to pass on, so the reply holds an
    // empty one.
    QTest::newRow("response null") << "show_node" << answer_with("show_node", 200, R"({"response": null})")
                                   << true << QByteArray(R"({"error": ""})") << "0x030503"
                                   << "(f:show_node)";
    // The error entry wins over a response in the same reply, and neither that response nor the
    // unknown key reaches the caller.
    QTest::newRow("error entry, other keys dropped")
        << "show_node" << answer_with("show_node", 200, R"({"error": "busy", "response": {}, "x": 1})")
        << true << QByteArray(R"({"error": "busy"})") << "0x030503"
        << "(f:show_node)";
    QTest::newRow("dealt-card node is a success")
        << "show_strategy"
        << answer_with("show_strategy", 200, R"({"response": {"Status": "1", "Node": "r:0:c:c"}})") << true
        << QByteArray() << ""
        << "";
    QTest::newRow("server down") << "show_node" << QByteArray("down") << true
                                 << QByteArray(R"({"error": "Connection couldn't be established"})")
                                 << "0x020403"
                                 << "(f:show_node)";
    QTest::newRow("exit with server down")
        << "exit" << QByteArray("down") << true
        << QByteArray(R"({"error": "Connection couldn't be established"})") << "0x020403"
        << "(f:exit)";
    // The overlay comes from fetching the token, not from start, because the operation stops
    // before it builds a request.
    QTest::newRow("no access token") << "start" << QByteArray() << false
                                     << QByteArray(R"({"error": "Token is invalid"})") << "0x010303"
                                     << "(f:get_access_token)";
}

void TestUserClient::remote_solver_outcomes()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, faults);
    QFETCH(bool, has_token);
    QFETCH(QByteArray, reply);
    QFETCH(QString, logged_code);
    QFETCH(QString, overlay_ending);
    auto client = faults == "down" ? unreachable_client() : connected_client();
    auto solver = solver_on(*client);
    // Operations other than start need a running solver. It is started before the faults are set
    // and before the token is cleared, so that this preparation gets the normal answers.
    if (faults != "down" && operation != "start")
        QVERIFY(reply_has_success(ServerReply { { "success", solver->start().contains("response") } }));
    if (!faults.isEmpty() && faults != "down")
        QVERIFY(m_server->set_faults(faults));
    if (!has_token)
        m_env.controller.set_access_token("");
    // The preparation ends here. Overlays, log text and sent requests are counted from this point,
    // so those of the start above do not mix with the result.
    m_env.controller.take_shown();
    const FileMark errors(m_env.error_file());
    const int sent_before = static_cast<int>(client->sent.size());

    ServerReply result;
    if (operation == "start")
        result = solver->start();
    else if (operation == "exit")
        result = solver->exit();
    else if (operation == "show_node")
        result = solver->show_node("r:0");
    else
        result = solver->show_strategy("r:0:c:c");

    if (reply.isEmpty()) {
        QVERIFY2(result.contains("response") && !result.contains("error"), result.dump().c_str());
    } else {
        QCOMPARE(QString::fromStdString(result.dump()),
            QString::fromStdString(nlohmann::ordered_json::parse(reply).dump()));
    }
    // Nothing may go out without a token; the recorded texts show this even for a request that
    // would have failed on the way.
    if (!has_token)
        QCOMPARE(static_cast<int>(client->sent.size()), sent_before);
    const QByteArray logged = errors.added();
    if (logged_code.isEmpty())
        QVERIFY2(!logged.contains("Error Code"), logged.constData());
    else
        QVERIFY2(logged.contains("Error Code: " + logged_code.toUtf8()), logged.constData());
    const auto shown = m_env.controller.take_shown();
    QCOMPARE(static_cast<int>(shown.size()), overlay_ending.isEmpty() ? 0 : 1);
    if (!overlay_ending.isEmpty())
        QVERIFY2(QString::fromStdString(shown.front().message).endsWith(overlay_ending),
            shown.front().message.c_str());
    // Leaves the shared server without a run. The faults name only the operation under test, so
    // this exit gets the normal answer. In the row without a token it fails, and init() drops the
    // overlay that brings.
    if (faults != "down" && operation != "exit")
        solver->exit();
}

// After a password login and a token renewal, no password and no token text appears in the log
// files or on the console.
void TestUserClient::no_secret_in_logs()
{
    const FileMark log(m_env.log_file());
    const FileMark errors(m_env.error_file());
    QTemporaryFile console;
    QVERIFY(console.open());
    // Text still in the buffer belongs to the real console; unflushed, it would end up in the
    // file.
    std::fflush(stdout);
    // Keeps a second descriptor for the console, the only way back once dup2() has pointed
    // standard output at the file.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(console.handle(), STDOUT_FILENO);

    // No check may stand between here and the restoring of standard output: a failed QVERIFY
    // returns at once, and everything printed later would go to the temporary file. The results
    // are therefore collected first and checked at the end.
    auto client = connected_client();
    m_env.controller.renewal_client = client.get();
    const std::string password = DevServerFixture::demo_password().toStdString();
    // The wrong password contains the right one, so the single search at the end finds either of
    // them.
    const ServerReply wrong = client->login_user_with_userdata("demo", password + "-wrong");
    const ServerReply login = client->login_user_with_userdata("demo", password);
    // A reply without the token gives an empty string here, and the check further down reports it.
    const std::string access = login.value("/token/access-token"_json_pointer, "");
    const std::string refresh = login.value("/token/refresh-token"_json_pointer, "");
    m_env.controller.set_refresh_token(refresh);
    // An expired access token makes fetch_feature_models() renew it, with the refresh token stored
    // just before.
    m_env.controller.set_access_token(m_server->token_for("demo", -60));
    const ServerReply features = client->fetch_feature_models("demo");
    const std::string renewed = m_env.controller.access_token();
    client->get_new_access_token(refresh + "x"); // a damaged token is refused, not echoed

    // Moves the last buffered output into the file before standard output is switched back.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    QVERIFY(reply_has_error(wrong));
    QVERIFY(!access.empty() && !refresh.empty());
    QVERIFY(features.contains("feature_models"));
    QVERIFY(renewed != access);
    const QByteArray written = log.added() + errors.added() + read_file(console.fileName());
    // Shows that the capture worked and the renewal was written about. Without it, an empty
    // capture would pass the searches for secrets as well.
    QVERIFY(written.contains("[SolverClient] Refreshing access token..."));
    // Searching by segment also finds a token that was written in part. split() keeps empty parts,
    // and an empty text is found in anything, so the loop relies on tokens with three filled
    // segments.
    for (const std::string& token : { access, refresh, renewed })
        for (const QString& segment : QString::fromStdString(token).split('.'))
            QVERIFY2(!written.contains(segment.toUtf8()), "a token segment was written");
    QVERIFY(!written.contains(QByteArray::fromStdString(password)));
}

// The server answers the renewal (and the password login) with a token that must not pass: it is
// neither stored nor sent anywhere, and the user meets the refused-token road.
void TestUserClient::bad_received_token_data()
{
    QTest::addColumn<QString>("token");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const nlohmann::json live
        = { { "sub", "demo" }, { "type", "access" }, { "iat", now }, { "exp", now + 600 } };
    std::string tampered = m_server->token_for("demo", 600);
    // The payload starts one past the first dot, so this is its third character. With the dot at
    // index 20, the payload starts at 21 and index 23 is changed.
    const auto payload_at = tampered.find('.') + 3;
    // Swapping A for B, and anything else for A, guarantees a different character, so the
    // signature no longer fits.
    tampered[payload_at] = tampered[payload_at] == 'A' ? 'B' : 'A';
    const auto row = [](const char* name, const std::string& token) {
        QTest::newRow(name) << QString::fromStdString(token);
    };
    row("none-signed", m_server->mint_token(live, "none"));
    row("HS256 keyed with the public key", m_server->mint_token(live, "HS256"));
    row("expired", m_server->token_for("demo", -60));
    row("no exp", m_server->mint_token({ { "sub", "demo" }, { "type", "access" }, { "iat", now } }));
    row("nbf in the future",
        m_server->mint_token({ { "sub", "demo" }, { "nbf", now + 3600 }, { "exp", now + 7200 } }));
    row("tampered", tampered);
    row("not a JWT", "not-a-token-at-all");
}

void TestUserClient::bad_received_token()
{
    QFETCH(QString, token);
    const std::string bad = token.toStdString();
    // Apart from the access token the answer is a proper success with a good refresh token, so
    // only the client's own check can refuse it.
    const nlohmann::json answer = { { "success", true },
        { "token", { { "access-token", bad }, { "refresh-token", m_refresh_token } } } };
    nlohmann::json rules = nlohmann::json::array();
    for (const char* type : { "get_access_token", "login_userdata" })
        rules.push_back({ { "request_type", type }, { "status", 200 }, { "body", answer.dump() } });
    QVERIFY(m_server->set_faults(QByteArray::fromStdString(nlohmann::json { { "faults", rules } }.dump())));
    auto client = connected_client();
    m_env.controller.renewal_client = client.get();
    // An expired token makes start() ask for a renewal, which the rule above answers with the bad
    // one.
    const std::string expired = m_server->token_for("demo", -60);
    m_env.controller.set_access_token(expired);
    auto solver = solver_on(*client);
    FileMark errors(m_env.error_file());
    FileMark log(m_env.log_file());
    // The request log is cumulative; the count lets the end of the test look only at what this row
    // caused.
    const int requests_before = m_server->request_log().size();

    // Renewal road: an operation that needs the token.
    const ServerReply started = solver->start();
    QCOMPARE(started.dump(), error_reply(server::ResponseError::ACCESS_TOKEN_INVALID).dump());
    // Still the old token: the bad one was dropped before it could replace it.
    QCOMPARE(m_env.controller.access_token(), expired);
    const auto shown = m_env.controller.take_shown();
    QCOMPARE(static_cast<int>(shown.size()), 1);
    QVERIFY(QString::fromStdString(shown.front().message).endsWith("(f:get_access_token)"));
    QCOMPARE(shown.front().first_button, std::string("Restart"));
    QVERIFY(m_env.settings_text().contains("keep_me_logged_in=False"));

    // Login road: the reply's tokens are refused before the caller can store them.
    const ServerReply login = client->login_user_with_userdata("demo", "Tarnvale-demo-1");
    QCOMPARE(login.dump(), error_reply(server::ResponseError::ACCESS_TOKEN_INVALID).dump());

    // Only the renewal and the login reached the server: the token never went back.
    const QStringList lines = m_server->request_log().mid(requests_before);
    // A start request carrying the bad token would be a third line. The order matters too, with
    // the renewal first and the login second.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("type=get_access_token"), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains("type=login_userdata"), qPrintable(lines[1]));
    QVERIFY(m_server->server_output().indexOf(QByteArray::fromStdString(bad)) < 0);
    const QByteArray logged = errors.added() + log.added();
    // One entry for the renewal and one for the login.
    QCOMPARE(errors.added().count("failed the local check"), 2);
    QVERIFY(logged.indexOf(QByteArray::fromStdString(bad)) < 0);
}

// Replies no client should take whole: each fails with a clear error and no crash, on the version
// check and on the login.
void TestUserClient::hostile_replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // what the reply's "error" text starts with
    // The first two rows never get past reading: the client answers with a text of its own, which
    // names the HTTP status and the nesting limit of 64.
    QTest::newRow("20,000-deep error value")
        << "{\"error\": " + QByteArray(20000, '[') + QByteArray(20000, ']') + "}"
        << "The server's reply is no JSON object (HTTP status 200): the JSON text is nested deeper than 64";
    QTest::newRow("1,000,000-deep reply") << QByteArray(1000000, '[')
            + QByteArray(1000000, ']') << "The server's reply is no JSON object (HTTP status 200): the JSON";
    // Large but readable, so the server's text has to come back whole, all 51,200 characters of
    // it.
    QTest::newRow("50 KB error text")
        << "{\"error\": \"" + QByteArray(50 * 1024, 'e') + "\"}" << QString(50 * 1024, 'e');
}

void TestUserClient::hostile_replies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    nlohmann::json rules = nlohmann::json::array();
    for (const char* type : { "version_num", "login_userdata" })
        rules.push_back({ { "request_type", type }, { "status", 200 }, { "body", body.toStdString() } });
    QVERIFY(m_server->set_faults(QByteArray::fromStdString(nlohmann::json { { "faults", rules } }.dump())));
    auto client = connected_client();
    // Both rounds use one client, so the login also shows that the client still works after the
    // first hostile reply.
    for (int round = 0; round < 2; ++round) {
        const ServerReply reply = round == 0 ? client->request_current_version()
                                             : client->login_user_with_userdata("demo", "Tarnvale-demo-1");
        QVERIFY(reply_has_error(reply));
        // Only the start is compared, since the full text of an unreadable reply goes on with
        // details. The failure output is cut to 200 characters because the error can be 50 KB
        // long.
        QVERIFY2(QString::fromStdString(reply_error_text(reply)).startsWith(error),
            reply_error_text(reply).substr(0, 200).c_str());
        // A reply the client could not read is shown even by the operations that show no server error.
        if (!error.startsWith("eee")) {
            // The row whose error starts with "eee" is left out: its reply can be read, and
            // neither of these two operations shows an overlay for a server error.
            const auto shown = m_env.controller.take_shown();
            QCOMPARE(static_cast<int>(shown.size()), 1);
        }
        // Empties the record for the second round, which expects exactly one overlay again.
        m_env.controller.take_shown();
    }
}

// Replies only a server of the tests' own sends: one far over the size limit, and one that trickles
// in for longer than the client waits. Each ends the request with a clear error and no crash; the
// client gives up on the trickle at its time-out.
void TestUserClient::huge_and_trickled_replies_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<QString>("error"); // the reply's error text
    QTest::addColumn<QByteArray>("logged"); // what errors.txt says of it
    QTest::newRow("50 MB reply") << false << "The server's reply is larger than the limit of 16 MiB"
                                 << QByteArray("larger than the limit of 16 MiB");
    // The user gets the general text for a lost connection; only the error file says that the wait
    // timed out.
    QTest::newRow("1 byte a second") << true << QString::fromLatin1(server::ResponseError::NOT_CONNECTED)
                                     << QByteArray("timed out");
}

void TestUserClient::huge_and_trickled_replies()
{
    QFETCH(bool, trickle);
    QFETCH(QString, error);
    QFETCH(QByteArray, logged);
    HostileServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The huge reply has 52,428,800 bytes against a limit of 16,777,216. The trickled one has
    // 4,096 bytes at one a second, over an hour, so the client's wait of 2 seconds ends long
    // before it.
    HostileReply reply = HostileReply::huge(trickle ? 4096 : 50 * 1024 * 1024);
    if (trickle)
        reply.bytes_per_second = 1;
    server.set_reply("", reply);
    // The trickle must outlast the client's wait; the huge reply must not, or a loaded machine that
    // reads it slowly would see a time-out before the size limit.
    const int time_out = trickle ? 2 : 60;
    for (const char* operation : { "request_current_version", "login_user_with_userdata" }) {
        // Each operation gets a client of its own, so the second does not inherit a connection the
        // first one gave up.
        RecordingClient client(
            server.host().toStdString(), server.port(), time_out, server.ca_file().toStdString());
        client.set_app_controller(&m_env.controller);
        client.init_connection();
        // NOT_CONNECTED is also what a failed connection would give, so this shows that the error
        // below comes from the reply.
        QVERIFY(client.is_connected());
        const FileMark errors(m_env.error_file());
        const ServerReply answer = std::string(operation) == "request_current_version"
            ? client.request_current_version()
            : client.login_user_with_userdata("demo", "Tarnvale-demo-1");
        QVERIFY2(reply_has_error(answer), answer.dump().substr(0, 200).c_str());
        QCOMPARE(QString::fromStdString(reply_error_text(answer)), error);
        QVERIFY2(errors.added().contains(logged), errors.added().constData());
        // The user is told, on the version check as on the login.
        const auto shown = m_env.controller.take_shown();
        QCOMPARE(static_cast<int>(shown.size()), 1);
        QVERIFY2(
            QString::fromStdString(shown.front().message).endsWith(QStringLiteral("(f:%1)").arg(operation)),
            shown.front().message.c_str());
    }
    // Exactly one request for each operation: a client that tried again after the limit or the
    // time-out would bring the count to 2.
    QCOMPARE(server.requests().count("version_num"), 1);
    QCOMPARE(server.requests().count("login_userdata"), 1);
}

QTEST_GUILESS_MAIN(TestUserClient)
#include "tst_user_client.moc"
