#include "foundation/json.h"
#include "sources/solver_response.h"
#include "support/devserver_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <curl/curl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using tv::test::DevServerFixture;
using tv::test::DevServerOptions;
using tv::test::ServerCertificate;
using tv::test::TokenKey;

// Lets a certificate kind stand in a QTest data column, whose cells are held by meta type.
Q_DECLARE_METATYPE(ServerCertificate)

namespace {

// What one request gave. A transfer that breaks off before any answer leaves status 0 and an empty
// body, so code is what tells a broken connection from an HTTP refusal.
struct Answer {
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray status_line;
    QByteArray body;
    // Parsed from body; a discarded value when the body is not JSON, as with the "OK" of the
    // liveness check.
    nlohmann::json json;
    // New connections curl had to open for this request: 1 for the first on a handle, 0 when the
    // kept one was used again.
    long connects = 0;
};

// One curl handle is one keep-alive connection, as the program's client holds it.
class Https {
public:
    // An empty ca means the fixture's own CA file. The server is held by reference, so the fixture
    // must outlive this object.
    explicit Https(const DevServerFixture& server, const QString& ca = {})
        : m_server(server)
        , m_ca((ca.isEmpty() ? server.ca_file() : ca).toStdString())
        , m_handle(curl_easy_init())
    {
    }
    // Also closes the kept connection, and with it goes what the server remembers for that
    // connection, such as a loaded tree.
    ~Https() { curl_easy_cleanup(m_handle); }

    Answer get(const char* path = "/") { return perform(path, nullptr); }
    Answer post(const QByteArray& body) { return perform("/markdown", &body); }
    // Takes ordered_json so that the members leave in the order the test set them.
    Answer post(const nlohmann::ordered_json& request)
    {
        return post(QByteArray::fromStdString(request.dump()));
    }

private:
    // curl hands the body over in pieces of its own choosing, so each call appends. Returning any
    // other count than the one received would make curl abort the transfer.
    static size_t on_body(char* data, size_t size, size_t count, void* user)
    {
        static_cast<Answer*>(user)->body.append(data, static_cast<int>(size * count));
        return size * count;
    }
    static size_t on_header(char* data, size_t size, size_t count, void* user)
    {
        auto* answer = static_cast<Answer*>(user);
        const QByteArray line(data, static_cast<int>(size * count));
        // curl calls this once per header line, line end included. Only status lines begin with
        // HTTP/, and if several arrive the last one stays.
        if (line.startsWith("HTTP/"))
            answer->status_line = line.trimmed();
        return size * count;
    }

    // Sends one request on the handle: a null body makes a GET, any other a POST of exactly those
    // bytes. The handle keeps its options between calls, so whatever differs from call to call,
    // above all the address of the local answer, is set again each time.
    Answer perform(const char* path, const QByteArray* body)
    {
        Answer a;
        const std::string url = m_server.base_url().toStdString() + path;
        curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_handle, CURLOPT_CAINFO, m_ca.c_str());
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Https::on_body);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &a);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &Https::on_header);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &a);
        // Turns a server that hangs into a failed request after 60 seconds. The L is needed
        // because curl_easy_setopt is variadic and reads this option as a long.
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, 60L);
        curl_slist* headers = nullptr;
        if (body) {
            headers = curl_slist_append(headers, "Content-type: application/json");
            curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, headers);
            // Must come before COPYPOSTFIELDS, which copies as many bytes as are set here; without
            // a size curl would measure the body as a C string.
            curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
            curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, body->constData());
        } else {
            // A handle that has just sent a POST would stay with that method, so GET is asked for
            // explicitly and the header list is dropped.
            curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, nullptr);
        }
        a.code = curl_easy_perform(m_handle);
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &a.status);
        curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &a.connects);
        // curl keeps only a pointer to the list, so it is detached before it is freed; otherwise
        // the handle would point at freed memory. For a GET the list is null, which the free call
        // accepts.
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);
        // The last argument turns exceptions off: text that is not JSON gives a discarded value,
        // on which is_object() and contains() are simply false.
        a.json = nlohmann::json::parse(a.body.toStdString(), nullptr, false);
        return a;
    }

    const DevServerFixture& m_server;
    std::string m_ca;
    // Owned here; it carries the open connection from one request to the next.
    CURL* m_handle;
};

// Starts a body as {"request_type": type}, to which the tests add further members. A list whose
// items are all pairs led by a string becomes a JSON object, hence the double braces.
nlohmann::ordered_json request(const char* type)
{
    return { { "request_type", type } };
}

// Folds the two shapes of an error reply into one string to compare: {"error": "Token is invalid"}
// gives that text, {"error": {"ReturnCode": "201"}} gives "code 201", and a reply without an error
// gives "none".
std::string error_code(const nlohmann::json& reply)
{
    if (!reply.is_object() || !reply.contains("error"))
        return "none";
    const auto& e = reply["error"];
    if (e.is_string())
        return e.get<std::string>();
    if (e.is_object() && e.contains("ReturnCode"))
        return "code " + e["ReturnCode"].get<std::string>();
    // Any other shape comes back as JSON text, so a failed comparison shows what the server really
    // sent.
    return e.dump();
}

} // namespace

// A slot ending in _data fills the table for the slot of the same stem, which then runs once per
// row. initTestCase() and cleanupTestCase() run once each, around all the others.
class TestDevServer : public QObject {
    Q_OBJECT

private:
    // Shared by most tests, so a test that sets faults has to clear them before it ends.
    std::unique_ptr<DevServerFixture> m_server;
    // The demo account's tokens from initTestCase(). A password change ends the tokens issued
    // before it, so no test here changes the demo password; registration_and_passwords() works on
    // an account of its own.
    std::string m_access;
    std::string m_refresh;
    // Every secret the tests handed to or got from the server; none may reach a log.
    QStringList m_secrets;

    // Returns the whole reply, refusals included: callers look for "token" or pass the reply to
    // error_code().
    nlohmann::json login(Https& https, const QString& user, const QString& password)
    {
        auto r = request("login_userdata");
        r["username"] = user.toStdString();
        r["pw"] = password.toStdString();
        r["software_version"] = "1.6.5";
        return https.post(r).json;
    }

    // Registers a fresh account through the mails of the outbox; returns its access token.
    std::string register_account(
        Https& https, const std::string& user, const std::string& email, const std::string& password)
    {
        // The code request has to come first, because the server refuses a registration for an
        // address that never asked for a code. When this or the registration fails, the result is
        // an empty token.
        auto code_request = request("create_activation_code");
        code_request["email"] = email;
        if (https.post(code_request).status != 200)
            return {};
        // The code does not come from the reply but from the mail, read here from the fixture's
        // outbox.
        const QString code
            = DevServerFixture::activation_code_in(m_server->latest_mail_to(QString::fromStdString(email)));
        m_secrets << code;
        auto r = request("register");
        r["username"] = user;
        r["pw"] = password;
        r["email"] = email;
        r["code"] = code.toStdString();
        if (https.post(r).status != 200)
            return {};
        m_secrets << QString::fromStdString(password);
        const auto reply = login(https, QString::fromStdString(user), QString::fromStdString(password));
        // The defaults let a refused login, an object without "token", end in an empty string that
        // callers can check, instead of an exception.
        const std::string token = reply.value("token", nlohmann::json::object()).value("access-token", "");
        m_secrets << QString::fromStdString(token);
        return token;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once before any handle exists. curl_easy_init() would otherwise do it on first use,
        // which is no good when several threads start handles together.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        DevServerOptions options;
        // Differs from the 1.6.5 that the logins send, so a reply with 9.8.7 can only come from
        // this option and not from the client's own number.
        options.software_version = QStringLiteral("9.8.7");
        m_server = std::make_unique<DevServerFixture>(options);
        // A failure in this slot makes QTest skip the tests, so none of them runs against a server
        // that did not start.
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        Https https(*m_server);
        const auto reply = login(https, DevServerFixture::demo_user(), DevServerFixture::demo_password());
        // The reply is const, and operator[] on a const object must not be given a missing key, so
        // the key is checked before it is read.
        QVERIFY2(reply.contains("token"), reply.dump().c_str());
        m_access = reply["token"]["access-token"];
        m_refresh = reply["token"]["refresh-token"];
        m_secrets << DevServerFixture::demo_password() << QString::fromStdString(m_access)
                  << QString::fromStdString(m_refresh);
    }

    void cleanupTestCase()
    {
        QVERIFY(m_server->stop());
        // Comes last, when no handle is left: each test keeps its Https as a local object.
        curl_global_cleanup();
    }

    void liveness_answers_ok()
    {
        Https https(*m_server);
        const Answer a = https.get();
        QCOMPARE(a.code, CURLE_OK);
        // Compares the whole line, so the protocol version and the reason phrase count as well as
        // the number.
        QCOMPARE(a.status_line, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(a.body, QByteArray("OK"));
    }

    // Each row has a body with placeholders for secrets, the expected status, one key of the reply
    // and the value of that key as JSON text. That is why an expected string keeps its quotes, as
    // in "demo", while true has none.
    void operation_succeeds_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("version_num") << QByteArray(R"({"request_type": "version_num"})") << 200
                                     << "software_version" << QByteArray(R"("9.8.7")");
        QTest::newRow("check_user_existence") << QByteArray(
            R"({"request_type": "check_user_existence", "email": "new@example.com", "username": "newbie"})")
                                              << 200 << "success" << QByteArray("true");
        QTest::newRow("login_userdata") << QByteArray(
            R"({"request_type": "login_userdata", "username": "demo", "pw": "@PASSWORD@", "software_version": "1.6.5"})")
                                        << 200 << "success" << QByteArray("true");
        QTest::newRow("login_token") << QByteArray(
            R"({"request_type": "login_token", "token": "@ACCESS@", "software_version": "1.6.5"})")
                                     << 200 << "username" << QByteArray(R"("demo")");
        QTest::newRow("get_access_token")
            << QByteArray(R"({"request_type": "get_access_token", "token": "@REFRESH@"})") << 200 << "success"
            << QByteArray("true");
        // An unknown address gets the same success as the registered one in
        // registration_and_passwords(), so this reply does not tell whether an account exists.
        QTest::newRow("password_forgotten unknown address")
            << QByteArray(R"({"request_type": "password_forgotten", "email": "nobody@example.com"})") << 200
            << "success" << QByteArray("true");
        QTest::newRow("get_feature_models") << QByteArray(
            R"({"request_type": "get_feature_models", "username": "demo", "token": "@ACCESS@"})")
                                            << 200 << "success" << QByteArray("true");
        QTest::newRow("start_solver")
            << QByteArray(R"({"request_type": "start_solver", "token": "@ACCESS@"})") << 200 << "response"
            << QByteArray("true");
        // No start_solver comes before it on this connection and it is accepted all the same.
        // After an exit it is refused, as connections_are_kept_and_parallel() shows.
        QTest::newRow("set_threads") << QByteArray(
            R"({"request_type": "set_threads", "num_threads": 4, "token": "@ACCESS@"})")
                                     << 200 << "response" << QByteArray(R"({"Status":"0"})");
        QTest::newRow("load_tree") << QByteArray(
            R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhKd5c", "token": "@ACCESS@"})")
                                   << 200 << "response" << QByteArray(R"({"Status":"0"})");
        // The one row with 201 in place of 200, and the reason the status is a column.
        QTest::newRow("exit") << QByteArray(R"({"request_type": "exit", "token": "@ACCESS@"})") << 201
                              << "response" << QByteArray(R"({"Status":"0"})");
    }

    void operation_succeeds()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        // QFETCH made a local copy of the body, so filling in the placeholders leaves the table's
        // row as it was.
        body.replace("@ACCESS@", QByteArray::fromStdString(m_access));
        body.replace("@REFRESH@", QByteArray::fromStdString(m_refresh));
        body.replace("@PASSWORD@", DevServerFixture::demo_password().toUtf8());
        Https https(*m_server);
        const Answer a = https.post(body);
        QCOMPARE(a.code, CURLE_OK);
        // QCOMPARE wants the same type on both sides, and curl reports the status as a long.
        QCOMPARE(a.status, long(status));
        QVERIFY2(!a.json.contains("error"), a.body.constData());
        // Must come before the lookup below: operator[] on this non-const object would quietly add
        // a missing key with a null value.
        QVERIFY2(a.json.contains(key.toStdString()), a.body.constData());
        // dump() writes no spaces, so the expected texts have none between their tokens either.
        QCOMPARE(QByteArray::fromStdString(a.json[key.toStdString()].dump()), expected);
    }

    // The fields column is raw JSON members to paste into the body, and may be empty. The keys are
    // listed alphabetically, because the test sorts what it got before it compares.
    void solver_operation_answers_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("show_node") << QByteArray("show_node") << QByteArray(R"("node": "r:0")")
                                   << QStringList { "Node" };
        QTest::newRow("show_children")
            << QByteArray("show_children") << QByteArray(R"("node": "r:0:c")") << QStringList { "Children" };
        QTest::newRow("solver_time") << QByteArray("solver_time") << QByteArray()
                                     << QStringList { "SolverTime" };
        QTest::newRow("effective_stack")
            << QByteArray("effective_stack") << QByteArray() << QStringList { "EffStack" };
        QTest::newRow("show_range") << QByteArray("show_range")
                                    << QByteArray(R"("position": "IP", "node": "r:0")")
                                    << QStringList { "Position", "Range" };
        QTest::newRow("show_equity") << QByteArray("show_equity")
                                     << QByteArray(R"("position": "OOP", "node": "r:0:c")")
                                     << QStringList { "Equity", "Position", "Range" };
        QTest::newRow("show_ev") << QByteArray("show_ev") << QByteArray(R"("position": "OOP", "node": "r:0")")
                                 << QStringList { "Ev", "Node", "Position", "Range" };
        QTest::newRow("show_strategy")
            << QByteArray("show_strategy") << QByteArray(R"("node": "r:0")")
            << QStringList { "Children", "EffStack", "Ev", "Node", "Position", "Range", "Strategy" };
        // The node is there but has no strategy to show: the reply carries a Status in place of
        // the strategy keys.
        QTest::newRow("show_strategy at a dealt card")
            << QByteArray("show_strategy") << QByteArray(R"("node": "r:0:c:c")")
            << QStringList { "Node", "Status" };
        // A well-formed id that leads nowhere still gets HTTP 200, with the error inside
        // "response". Ids that break the grammar get 400, see solver_refusals_data().
        QTest::newRow("node beyond the tree")
            << QByteArray("show_node") << QByteArray(R"("node": "r:0:b999")") << QStringList { "Error" };
        // The ace of hearts is already on the loaded flop AhKd5c, so it cannot be dealt again.
        QTest::newRow("dealt card on the board")
            << QByteArray("show_node") << QByteArray(R"("node": "r:0:c:c:Ah")") << QStringList { "Error" };
    }

    void solver_operation_answers()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, fields);
        QFETCH(QStringList, keys);
        Https https(*m_server);
        // The server keeps the loaded tree per connection, and each row opens a new one, so the
        // tree is loaded here on the same handle that asks about it.
        auto load = request("load_tree");
        load["tree_path"] = "HU_10bb_OPEN_2x_AhKd5c";
        load["token"] = m_access;
        QCOMPARE(QByteArray::fromStdString(https.post(load).json.dump()),
            QByteArray(R"({"response":{"Status":"0"}})"));

        // Pasted together as text because fields is already JSON. For show_node the result is
        // {"request_type": "show_node", "node": "r:0", "token": "..."}.
        QByteArray body = "{\"request_type\": \"" + type + "\", ";
        // Empty fields must not bring their own comma: two commas in a row would make the body
        // malformed.
        if (!fields.isEmpty())
            body += fields + ", ";
        body += "\"token\": \"" + QByteArray::fromStdString(m_access) + "\"}";
        const Answer a = https.post(body);
        // Only the first 200 characters go into a failure message, since a solver reply can be
        // long.
        QVERIFY2(a.status == 200, a.body.left(200).constData());
        QVERIFY2(a.json.contains("response"), a.body.left(200).constData());
        QStringList got;
        for (const auto& item : a.json["response"].items())
            got << QString::fromStdString(item.key());
        got.sort();
        QCOMPARE(got, keys);
        // The client reads the same layout: it must pass the program's own validating reader.
        std::string problem;
        // Read anew from the body, because a.json is the kind that sorts its keys and the reader
        // below is given the ordered kind.
        const auto ordered = tv::read_ordered_json(a.body.toStdString());
        QVERIFY(ordered);
        QVERIFY2(tv::solver_response_from_json((*ordered)["response"], &problem), problem.c_str());
    }

    // Two kinds of refusal meet here. A well-formed request the solver cannot meet gets 200 with a
    // Status or an Error inside "response"; a malformed name, node or position gets 400 with a
    // plain error text. The bodies carry no token, which solver_refusals() adds.
    void solver_refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");

        // The name follows the same pattern as a good one, with 11bb for 10bb, so it is reported
        // as not found and not as invalid.
        QTest::newRow("unknown tree")
            << QByteArray(R"({"request_type": "load_tree", "tree_path": "HU_11bb_OPEN_2x_AhKd5c"})") << 200
            << QByteArray(R"({"response":{"Status":"2"}})");
        QTest::newRow("situation without postflop trees")
            << QByteArray(R"({"request_type": "load_tree", "tree_path": "3H_10bb_OPEN_2x_AhKd5c"})") << 200
            << QByteArray(R"({"response":{"Status":"2"}})");
        QTest::newRow("tree name with a path")
            << QByteArray(R"({"request_type": "load_tree", "tree_path": "../HU_10bb_OPEN_2x_AhKd5c"})") << 400
            << QByteArray(R"({"error":"Invalid tree name"})");
        // The flop AhAh5c names one card twice. The letters fit the pattern, yet the name counts
        // as invalid and not as unknown.
        QTest::newRow("flop with a repeated card")
            << QByteArray(R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN_2x_AhAh5c"})") << 400
            << QByteArray(R"({"error":"Invalid tree name"})");
        // In a raw string literal the backslash and the n stay two characters, so it is the
        // server's JSON parser that turns them into a line break inside the name. The row with a
        // command in the node id works the same way.
        QTest::newRow("tree name with a control character")
            << QByteArray(R"({"request_type": "load_tree", "tree_path": "HU_10bb_OPEN\n_2x_AhKd5c"})") << 400
            << QByteArray(R"({"error":"Invalid tree name"})");
        QTest::newRow("node id out of grammar")
            << QByteArray(R"({"request_type": "show_node", "node": "r:0:x"})") << 400
            << QByteArray(R"({"error":"Invalid node id"})");
        QTest::newRow("node id with a command")
            << QByteArray(R"({"request_type": "show_node", "node": "r:0\nexit"})") << 400
            << QByteArray(R"({"error":"Invalid node id"})");
        QTest::newRow("position out of range")
            << QByteArray(R"({"request_type": "show_range", "position": "BTN", "node": "r:0"})") << 400
            << QByteArray(R"({"error":"position must be IP or OOP"})");
        // Correct in itself; it fails because the test opens a new connection for each row and
        // loads nothing on it.
        QTest::newRow("no tree loaded")
            << QByteArray(R"({"request_type": "show_node", "node": "r:0"})") << 200
            << QByteArray(R"({"response":{"Error":{"-2":["ERROR: no tree loaded"]}}})");
    }

    void solver_refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        // Takes off the closing brace so that the token can follow as the last member; the next
        // line puts the brace back. A body ending in "node": "r:0"} comes to end in "node": "r:0",
        // "token": "..."}.
        body.chop(1);
        body += ", \"token\": \"" + QByteArray::fromStdString(m_access) + "\"}";
        Https https(*m_server);
        const Answer a = https.post(body);
        QCOMPARE(a.status, long(status));
        // The whole reply is compared, so an extra member would fail the row too.
        QCOMPARE(QByteArray::fromStdString(a.json.dump()), reply);
    }

    void solver_state_belongs_to_the_connection()
    {
        // Two handles make two connections. Both send the same token, so a difference between them
        // cannot come from the account.
        Https first(*m_server);
        Https second(*m_server);
        auto load = request("load_tree");
        load["tree_path"] = "HU_10bb_OPEN_2x_AhKd5c";
        load["token"] = m_access;
        auto show = request("show_node");
        show["node"] = "r:0";
        show["token"] = m_access;
        QCOMPARE(first.post(load).status, 200L);
        QVERIFY(first.post(show).json["response"].contains("Node"));
        // This connection never loaded a tree, and the one loaded next door does not show through.
        QVERIFY(second.post(show).json["response"].contains("Error"));
        // A tree that is not there replaces the loaded one, as the console does.
        load["tree_path"] = "HU_11bb_OPEN_2x_AhKd5c";
        // The failed load is answered with Status "2", and the check below shows that the earlier
        // tree is gone as well, not kept as a fallback.
        QCOMPARE(first.post(load).json["response"]["Status"], "2");
        QVERIFY(first.post(show).json["response"].contains("Error"));
    }

    void tokens_from_login_and_renewal()
    {
        Https https(*m_server);
        const auto reply = login(https, DevServerFixture::demo_user(), DevServerFixture::demo_password());
        QVERIFY(reply["token"]["access-token"].is_string());
        QVERIFY(reply["token"]["refresh-token"].is_string());
        auto renew = request("get_access_token");
        renew["token"] = reply["token"]["refresh-token"];
        const Answer a = https.post(renew);
        const std::string renewed = a.json["token"]["access-token"];
        // Renewal must issue a new token, not hand back the one from the login.
        QVERIFY(renewed != reply["token"]["access-token"].get<std::string>());
        // Only the access token is renewed; the reply brings no new refresh token.
        QVERIFY(!a.json["token"].contains("refresh-token"));
        auto use = request("login_token");
        use["token"] = renewed;
        use["software_version"] = "1.6.5";
        // Using the renewed token shows that it is valid and still names the same account.
        QCOMPARE(https.post(use).json.value("username", ""), std::string("demo"));
        m_secrets << QString::fromStdString(renewed);
    }

    // Each row is a complete request body with the status and the error text it must bring, in the
    // form error_code() gives. The rows vary one thing at a time, so that the refusal can be put
    // down to it.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        // Builds a request around a given token. get_feature_models also needs a user name, and
        // "demo" fits the token's subject, so that the token alone is at fault.
        const auto with_token = [this](const char* type, const std::string& token) {
            nlohmann::ordered_json r = request(type);
            if (std::string(type) == "get_feature_models")
                r["username"] = "demo";
            r["token"] = token;
            return QByteArray::fromStdString(r.dump());
        };
        // Taken once, when the table is built and before the rows run. Hence the wide margins: a
        // token with now + 600 stays in date for ten minutes.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Claims of a proper demo access token in which only the expiry varies. now - 10 is
        // already past, while now + 600 leaves the signature or the algorithm as the only thing
        // wrong.
        const auto claims = [now](qint64 exp) {
            return nlohmann::json { { "sub", "demo" }, { "type", "access" }, { "iat", now - 100 },
                { "exp", exp } };
        };

        QTest::newRow("wrong password") << QByteArray(
            R"({"request_type": "login_userdata", "username": "demo", "pw": "Wrong-pass-1", "software_version": "1.6.5"})")
                                        << 401 << "code 201";
        QTest::newRow("unknown user") << QByteArray(
            R"({"request_type": "login_userdata", "username": "ghost", "pw": "Wrong-pass-1", "software_version": "1.6.5"})")
                                      << 401 << "code 201";
        QTest::newRow("change_password with wrong old password") << QByteArray(
            R"({"request_type": "change_password", "username": "demo", "pw": "Wrong-pass-1", "new_pw": "Other-pass-2"})")
                                                                 << 401 << "code 201";
        QTest::newRow("expired token")
            << with_token("get_feature_models", m_server->mint_token(claims(now - 10))) << 401
            << "Token has expired";
        QTest::newRow("expired token on solver")
            << with_token("start_solver", m_server->mint_token(claims(now - 10))) << 401
            << "Token has expired";
        // The claims are in order and in date; only the signing key is not the server's.
        QTest::newRow("signed by another key") << with_token(
            "get_feature_models", m_server->mint_token(claims(now + 600), "RS256", TokenKey::Foreign))
                                               << 401 << "Token is invalid";
        // An unsigned token: the server must not let the token itself declare that no signature is
        // needed.
        QTest::newRow("alg none") << with_token(
            "start_solver", m_server->mint_token(claims(now + 600), "none"))
                                  << 401 << "Token is invalid";
        // The public key serves here as the shared secret of an HMAC. A verifier that took the
        // algorithm from the token's header would find this signature correct, so the accepted
        // algorithm must be fixed on the server's side.
        QTest::newRow("HS256 keyed with the public key")
            << with_token("start_solver", m_server->mint_token(claims(now + 600), "HS256")) << 401
            << "Token is invalid";
        // A token without an expiry is refused, not taken as one that lasts for ever.
        QTest::newRow("no exp") << with_token(
            "start_solver", m_server->mint_token({ { "sub", "demo" }, { "type", "access" } }))
                                << 401 << "Token is invalid";
        // Valid only from 600 seconds ahead until 900, so it is refused for being early and not
        // for being expired.
        QTest::newRow("not yet valid") << with_token("start_solver",
            m_server->mint_token(
                { { "sub", "demo" }, { "type", "access" }, { "nbf", now + 600 }, { "exp", now + 900 } }))
                                       << 401 << "Token is invalid";
        // Cutting at the last dot removes the signature and leaves the header and the claims as
        // they were.
        QTest::newRow("two segments") << with_token("start_solver", m_access.substr(0, m_access.rfind('.')))
                                      << 401 << "Token is invalid";
        // This token and the one in the next row are genuine and come from the demo login. They
        // are refused because each is used for the other's purpose.
        QTest::newRow("refresh token as access token")
            << with_token("start_solver", m_refresh) << 401 << "Token is invalid";
        QTest::newRow("access token as refresh token")
            << with_token("get_access_token", m_access) << 401 << "Token is invalid";
        // The token is made by the fixture for a name that has no account, so a good signature
        // alone is not enough.
        QTest::newRow("token of an unknown account")
            << with_token("start_solver", m_server->token_for("ghost", 600)) << 401 << "Token is invalid";
        // 403 and not 401: the token is valid, but the request speaks for somebody else.
        QTest::newRow("user name not matching the token")
            << QByteArray::fromStdString(nlohmann::ordered_json { { "request_type", "get_feature_models" },
                   { "username", "someone" },
                   { "token", m_access } }.dump())
            << 403 << "User name does not match the token";
        QTest::newRow("vote with a user name not matching the token")
            << QByteArray::fromStdString(nlohmann::ordered_json { { "request_type", "vote_for_feature" },
                   { "username", "someone" }, { "feature_name", "Node Locking" },
                   { "token", m_access } }.dump())
            << 403 << "User name does not match the token";
        QTest::newRow("vote for an unknown feature") << QByteArray::fromStdString(nlohmann::ordered_json {
            { "request_type", "vote_for_feature" }, { "username", "demo" }, { "feature_name", "Teleport" },
            { "token", m_access } }.dump()) << 404 << "Unknown feature";
        QTest::newRow("missing key") << QByteArray(
            R"({"request_type": "login_userdata", "username": "demo"})")
                                     << 400 << "One or more parameters are missing";
        // A missing token gives 401 where another missing parameter, as in the row above, gives
        // 400; the text is the same.
        QTest::newRow("missing token") << QByteArray(R"({"request_type": "show_node", "node": "r:0"})") << 401
                                       << "One or more parameters are missing";
        // with_token() has no room for a further field, so one is slipped in behind the request
        // type. The value is the text "4" and not the number 4, which is enough for a refusal.
        QTest::newRow("num_threads as text")
            << with_token("set_threads", m_access)
                   .replace("\"set_threads\"", "\"set_threads\", \"num_threads\": \"4\"")
            << 400 << "num_threads must be a whole number from 1 to 256";
        QTest::newRow("code request for a registered address")
            << QByteArray(R"({"request_type": "create_activation_code", "email": "demo@example.com"})") << 409
            << "code 101";
        // The account is called demo: user names are compared without regard to case.
        QTest::newRow("existing user") << QByteArray(
            R"({"request_type": "check_user_existence", "email": "x@example.com", "username": "DEMO"})")
                                       << 409 << "code 101";
        // Code 106 says that no code was asked for, unlike the 103 that a wrong code brings in
        // registration_and_passwords().
        QTest::newRow("register without a code request") << QByteArray(
            R"({"request_type": "register", "username": "nocode", "pw": "Good-pass-1", "email": "nocode@example.com", "code": "ABCDEF"})")
                                                         << 400 << "code 106";
        QTest::newRow("unknown request type")
            << QByteArray(R"({"request_type": "format_disk"})") << 400 << "Unknown request_type";
        QTest::newRow("no request type")
            << QByteArray(R"({"username": "demo"})") << 400 << "Missing request_type";
        // The closing brace is missing on purpose.
        QTest::newRow("malformed JSON")
            << QByteArray(R"({"request_type": "version_num",)") << 400 << "Malformed JSON body";
        // Valid JSON, but an array at the top, so it gets an error of its own and not the one for
        // malformed text.
        QTest::newRow("JSON that is no object")
            << QByteArray(R"(["version_num"])") << 400 << "The body must be a JSON object";
    }

    void refused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        Https https(*m_server);
        const Answer a = https.post(body);
        // A refusal is a complete HTTP answer; the connection must not simply be dropped.
        QCOMPARE(a.code, CURLE_OK);
        QCOMPARE(a.status, long(status));
        QCOMPARE(QString::fromStdString(error_code(a.json)), error);
        // The same connection still serves the next request.
        QCOMPARE(https.get().status, 200L);
        QCOMPARE(https.get().connects, 0L);
    }

    // Follows one account through its life: code request, resend, registration, password change
    // and forgotten password. The steps build on each other, each using the codes, passwords or
    // tokens that the ones before it left.
    void registration_and_passwords()
    {
        Https https(*m_server);
        auto code_request = request("create_activation_code");
        code_request["email"] = "reg@example.com";
        QCOMPARE(https.post(code_request).status, 200L);
        // A second request while a code is pending answers the record that leads to code entry.
        QCOMPARE(error_code(https.post(code_request).json), std::string("code 102"));
        // Read before the resend, because afterwards the latest mail to this address is the new
        // one.
        const QString first
            = DevServerFixture::activation_code_in(m_server->latest_mail_to("reg@example.com"));
        auto resend = request("resend_activation_code");
        resend["email"] = "reg@example.com";
        QCOMPARE(https.post(resend).status, 200L);
        const QString code
            = DevServerFixture::activation_code_in(m_server->latest_mail_to("reg@example.com"));
        QCOMPARE(code.size(), 6);
        m_secrets << first << code;

        auto reg = request("register");
        reg["username"] = "reggie";
        reg["pw"] = "Reg-pass-1";
        reg["email"] = "reg@example.com";
        // A wrong code is refused, yet the pending registration survives it: the right code still
        // works further down.
        reg["code"] = "ZZZZZZ";
        QCOMPARE(error_code(https.post(reg).json), std::string("code 103"));
        // The resent code may happen to equal the first. Then the first is no stale code, and the
        // check for a refusal would fail without cause.
        if (first != code) {
            reg["code"] = first.toStdString();
            QCOMPARE(error_code(https.post(reg).json), std::string("code 103"));
        }
        reg["code"] = code.toStdString();
        QCOMPARE(https.post(reg).json.value("success", false), true);
        // The same request again, now that the account exists: the answer is code 101, which
        // existing names and addresses get in refused_data().
        QCOMPARE(error_code(https.post(reg).json), std::string("code 101"));
        m_secrets << "Reg-pass-1";

        const auto first_login = login(https, "reggie", "Reg-pass-1");
        QVERIFY(first_login.contains("token"));
        auto change = request("change_password");
        // The change is authorised by the user name and the old password; no token is sent.
        change["username"] = "reggie";
        change["pw"] = "Reg-pass-1";
        change["new_pw"] = "Reg-pass-2";
        QCOMPARE(https.post(change).json.value("success", false), true);
        m_secrets << "Reg-pass-2";
        QCOMPARE(error_code(login(https, "reggie", "Reg-pass-1")), std::string("code 201"));
        QVERIFY(login(https, "reggie", "Reg-pass-2").contains("token"));
        // Tokens issued before the change no longer count.
        auto renew = request("get_access_token");
        // first_login was made before the change, so its refresh token must have ended with the
        // old password.
        renew["token"] = first_login["token"]["refresh-token"];
        QCOMPARE(error_code(https.post(renew).json), std::string("Token is invalid"));

        auto forgot = request("password_forgotten");
        forgot["email"] = "reg@example.com";
        QCOMPARE(https.post(forgot).json.value("success", false), true);
        // The new password is not in the reply; like the activation codes it is read from the
        // mail.
        const QString generated
            = DevServerFixture::new_password_in(m_server->latest_mail_to("reg@example.com"));
        m_secrets << generated;
        QVERIFY(generated.size() >= 8);
        // The old password stays good until the mailed one is first used; then it and its tokens end.
        const auto before = login(https, "reggie", "Reg-pass-2");
        // These tokens come from the old password after the new one was mailed. They show that
        // asking for a new password, which anyone who knows the address can do, does not lock the
        // owner out.
        QVERIFY(before.contains("token"));
        // This first login with the mailed password makes the switch: from here on the old
        // password and the tokens in before are refused.
        QVERIFY(login(https, "reggie", generated).contains("token"));
        QCOMPARE(error_code(login(https, "reggie", "Reg-pass-2")), std::string("code 201"));
        renew["token"] = before["token"]["refresh-token"];
        QCOMPARE(error_code(https.post(renew).json), std::string("Token is invalid"));
        // A second login shows that the mailed password stays good and is not used up by the
        // first.
        QVERIFY(login(https, "reggie", generated).contains("token"));
    }

    // Two accounts vote in turn, and each reply lists the features as the voter sees them. The
    // sequence shows that a user has one vote, which moves when it is cast again, and that one
    // user's change leaves the other's vote alone.
    void votes_are_kept_per_user()
    {
        Https https(*m_server);
        const std::string other = register_account(https, "voter", "voter@example.com", "Voter-pass-1");
        QVERIFY(!other.empty());
        // Sends a vote and returns the reply. The feature name "-1" takes the user's vote back.
        const auto vote = [&](const std::string& user, const std::string& token, const std::string& feature) {
            nlohmann::ordered_json r = request("vote_for_feature");
            r["username"] = user;
            r["feature_name"] = feature;
            r["token"] = token;
            return https.post(r).json;
        };
        // (votes of "Node Locking", of "Range Import", whether the list shows the voter's vote on each)
        const auto state = [](const nlohmann::json& reply) {
            // Looks at two features only and keeps the first character of votes-required, which is
            // enough while no more than two accounts vote. One vote that is the caller's own gives
            // "1Yes".
            QStringList out;
            for (const auto& item : reply["feature_models"]["feature-models"].items()) {
                const auto& f = item.value();
                if (f["name"] == "Node Locking" || f["name"] == "Range Import")
                    out << QString::fromStdString(
                        f["votes-required"].get<std::string>().substr(0, 1) + f["active"].get<std::string>());
            }
            return out.join(QLatin1Char(' '));
        };
        // Starts by taking back any vote, so that the counts below begin at zero.
        QCOMPARE(state(vote("demo", m_access, "-1")), QStringLiteral("0No 0No"));
        QCOMPARE(state(vote("demo", m_access, "Node Locking")), QStringLiteral("1Yes 0No"));
        QCOMPARE(state(vote("voter", other, "Node Locking")), QStringLiteral("2Yes 0No"));
        // The demo vote moves: Node Locking drops from 2 to 1 and Range Import rises to 1. The No
        // on Node Locking is because the vote left there is the other user's.
        QCOMPARE(state(vote("demo", m_access, "Range Import")), QStringLiteral("1No 1Yes"));
        // The voter's withdrawal empties Node Locking. The vote left on Range Import is demo's, so
        // it counts but shows as No here.
        QCOMPARE(state(vote("voter", other, "-1")), QStringLiteral("0No 1No"));
        QCOMPARE(state(vote("demo", m_access, "-1")), QStringLiteral("0No 0No"));
    }

    // A scenario names the requests it applies to and what to change in their answers. The other
    // columns say whether to send the GET or version_num, and what curl must then see, down to the
    // exact bytes of the body.
    void faults_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("liveness");
        QTest::addColumn<int>("curl_code");
        QTest::addColumn<QByteArray>("status_line");
        QTest::addColumn<QByteArray>("body");

        // A body given as a string goes out as it stands; the row with "*" gives an object, which
        // goes out as JSON text.
        QTest::newRow("status and body")
            << QByteArray(R"({"faults": [{"request_type": "version_num", "status": 500, "body": "{}"}]})")
            << false << int(CURLE_OK) << QByteArray("HTTP/1.1 500 Internal Server Error") << QByteArray("{}");
        // Without a body in the scenario only the status changes, and the usual answer still
        // follows.
        QTest::newRow("status only keeps the answer")
            << QByteArray(R"({"faults": [{"request_type": "version_num", "status": 503}]})") << false
            << int(CURLE_OK) << QByteArray("HTTP/1.1 503 Service Unavailable")
            << QByteArray(R"({"success":true,"software_version":"9.8.7"})");
        QTest::newRow("any operation")
            << QByteArray(R"({"faults": [{"request_type": "*", "body": {"error": "down for repairs"}}]})")
            << false << int(CURLE_OK) << QByteArray("HTTP/1.1 200 OK")
            << QByteArray(R"({"error":"down for repairs"})");
        // "liveness" is the name by which a scenario addresses GET /, which has no request_type of
        // its own.
        QTest::newRow("reason phrase on liveness")
            << QByteArray(R"({"faults": [{"request_type": "liveness", "status": 200, "reason": "Fine"}]})")
            << true << int(CURLE_OK) << QByteArray("HTTP/1.1 200 Fine") << QByteArray("OK");
        QTest::newRow("liveness status")
            << QByteArray(R"({"faults": [{"request_type": "liveness", "status": 404}]})") << true
            << int(CURLE_OK) << QByteArray("HTTP/1.1 404 Not Found") << QByteArray("OK");
        QTest::newRow("delay keeps the answer")
            << QByteArray(R"({"faults": [{"request_type": "version_num", "delay_ms": 50}]})") << false
            << int(CURLE_OK) << QByteArray("HTTP/1.1 200 OK")
            << QByteArray(R"({"success":true,"software_version":"9.8.7"})");
        // The connection ends before a single byte of an answer, which curl reports as
        // CURLE_GOT_NOTHING. The new handle of each row matters: on a connection used before, curl
        // may take this for a stale one and send the request again.
        QTest::newRow("close without answer")
            << QByteArray(R"({"faults": [{"request_type": "version_num", "close": true}]})") << false
            << int(CURLE_GOT_NOTHING) << QByteArray() << QByteArray();
        // The fault is for login_token, so version_num must get its normal answer.
        QTest::newRow("other request types untouched")
            << QByteArray(R"({"faults": [{"request_type": "login_token", "close": true}]})") << false
            << int(CURLE_OK) << QByteArray("HTTP/1.1 200 OK")
            << QByteArray(R"({"success":true,"software_version":"9.8.7"})");
    }

    void faults()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, liveness);
        QFETCH(int, curl_code);
        QFETCH(QByteArray, status_line);
        QFETCH(QByteArray, body);
        QVERIFY(m_server->set_faults(scenario));
        Https https(*m_server);
        const Answer a = liveness ? https.get() : https.post(request("version_num"));
        // Cleared before anything is compared: a failing QCOMPARE leaves the slot at once, and the
        // fault would then spoil the tests that follow.
        QVERIFY(m_server->clear_faults());
        QCOMPARE(int(a.code), curl_code);
        QCOMPARE(a.status_line, status_line);
        QCOMPARE(a.body, body);
        // Without the scenario the server answers normally again, on a new connection if need be.
        QCOMPARE(https.post(request("version_num")).status, 200L);
    }

    void fault_count_limits_matches()
    {
        // With a count of 2 the fault serves two matching requests and is then spent, so four
        // requests give 500, 500, 200, 200.
        QVERIFY(m_server->set_faults(
            R"({"faults": [{"request_type": "version_num", "status": 500, "count": 2}]})"));
        Https https(*m_server);
        QList<long> statuses;
        for (int i = 0; i < 4; ++i)
            statuses << https.post(request("version_num")).status;
        QVERIFY(m_server->clear_faults());
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(statuses, (QList<long> { 500, 500, 200, 200 }));
    }

    // Runs two solvers side by side on two connections to show that stopping one touches neither
    // the other nor the connection it ran on.
    void connections_are_kept_and_parallel()
    {
        Https first(*m_server);
        Https second(*m_server);
        auto start = request("start_solver");
        start["token"] = m_access;
        auto stop = request("exit");
        stop["token"] = m_access;
        auto threads = request("set_threads");
        threads["num_threads"] = 2;
        threads["token"] = m_access;
        // The first request on each handle has to open a connection; the later ones are expected
        // to open none.
        QCOMPARE(first.post(start).connects, 1L);
        QCOMPARE(second.post(start).connects, 1L);
        // Stopping the solver of one connection leaves the other's running.
        QCOMPARE(first.post(stop).status, 201L);
        // After an exit this connection has no running solver, so the setting is refused here
        // while the same request passes on the second.
        QCOMPARE(error_code(first.post(threads).json), std::string("Solver is not running"));
        const Answer other = second.post(threads);
        QCOMPARE(other.status, 200L);
        QCOMPARE(other.connects, 0L);
        // Zero new connections: exit ended the solver but left the connection open, and a solver
        // can be started on it again.
        QCOMPARE(first.post(start).connects, 0L);
        QCOMPARE(first.post(threads).status, 200L);
    }

    void parallel_logins_of_one_account_data()
    {
        QTest::addColumn<int>("clients");
        QTest::newRow("2 at once") << 2;
        // One more than the throttle's limit of checks that may run at once.
        QTest::newRow("6 at once") << 6;
        // Far more than may be checked together, so most of these logins have to wait their turn.
        QTest::newRow("64 at once") << 64;
    }

    // Right passwords arriving together are all let in: running checks hold the others back, they
    // never count as failed ones.
    void parallel_logins_of_one_account()
    {
        QFETCH(int, clients);
        // Each row registers its own account, such as crowd6, since a name that exists already
        // would be refused.
        const std::string user = "crowd" + std::to_string(clients);
        const std::string password = "Crowded-pass-1";
        {
            // In a block of its own, so that this connection is closed before the crowd arrives.
            Https https(*m_server);
            QVERIFY(!register_account(https, user, user + "@example.com", password).empty());
        }
        // Sized before the threads start: each one writes only its own element, so no lock is
        // needed, and the vector must not grow meanwhile.
        std::vector<std::string> answers(static_cast<std::size_t>(clients));
        std::vector<std::thread> threads;
        // The index is captured by value, because the loop has moved on by the time a thread reads
        // it.
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                // One handle per thread, as a curl handle must not be used by two threads at once.
                // login() writes no member of the test, so it can run in parallel.
                Https https(*m_server);
                const auto reply
                    = login(https, QString::fromStdString(user), QString::fromStdString(password));
                // Kept as text and checked after the join: QVERIFY2 would only return from the
                // lambda, not from the test. A refused login keeps its reply for the failure
                // message.
                answers[static_cast<std::size_t>(i)]
                    = reply.is_object() && reply.contains("token") ? std::string("token") : reply.dump();
            });
        // Every thread has to end before the answers are read and before the locals they refer to
        // go away.
        for (std::thread& t : threads)
            t.join();
        for (const std::string& answer : answers)
            QVERIFY2(answer == "token", answer.c_str());
    }

    void log_has_no_secrets()
    {
        const QString log = m_server->request_log().join(QLatin1Char('\n'));
        const QString output = QString::fromUtf8(m_server->server_output());
        // Shows that logins really are logged; without it an empty log would pass the checks
        // below.
        QVERIFY(log.contains(QStringLiteral("type=login_userdata")));
        for (const QString& secret : qAsConst(m_secrets)) {
            // Every string contains the empty one, so an empty entry would fail the test for
            // nothing.
            if (secret.isEmpty())
                continue;
            // The message shows only the first 12 characters, enough to tell which secret leaked
            // without printing a whole token.
            QVERIFY2(!log.contains(secret), qPrintable(secret.left(12)));
            QVERIFY2(!output.contains(secret), qPrintable(secret.left(12)));
        }
        // Tokens of this kind start with a JSON header in base64, which begins with these letters.
        // So this also finds tokens that were never put in m_secrets.
        QVERIFY(!log.contains(QStringLiteral("eyJ")));
    }

    void restart_keeps_port_and_accounts()
    {
        // Read before the restart, since clients that were given the old address must be able to
        // go on using it.
        const quint16 port = m_server->port();
        QVERIFY2(m_server->restart(), qPrintable(m_server->error()));
        QCOMPARE(m_server->port(), port);
        Https https(*m_server);
        QVERIFY(login(https, "reggie", "Reg-pass-1").contains("error"));
        QVERIFY(
            login(https, DevServerFixture::demo_user(), DevServerFixture::demo_password()).contains("token"));
    }

    void stops_cleanly_with_an_idle_connection()
    {
        DevServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Still alive when stop() is called, so its kept connection is open and idle at that
        // moment and must not hold the server up.
        Https https(server);
        QCOMPARE(https.get().status, 200L);
        QVERIFY(server.stop());
        // The word is the server's own output, a sign that it came to its regular end.
        QVERIFY(server.server_output().contains("stopped"));
    }

    // The three bad certificates give the same curl code, so it is the row's name that tells which
    // check failed.
    void certificates_data()
    {
        QTest::addColumn<ServerCertificate>("certificate");
        QTest::addColumn<int>("curl_code");
        QTest::newRow("trusted") << ServerCertificate::Trusted << int(CURLE_OK);
        QTest::newRow("untrusted authority")
            << ServerCertificate::UntrustedAuthority << int(CURLE_PEER_FAILED_VERIFICATION);
        QTest::newRow("other host") << ServerCertificate::OtherHost << int(CURLE_PEER_FAILED_VERIFICATION);
        QTest::newRow("expired") << ServerCertificate::Expired << int(CURLE_PEER_FAILED_VERIFICATION);
    }

    void certificates()
    {
        QFETCH(ServerCertificate, certificate);
        QFETCH(int, curl_code);
        // The certificate is chosen when the server is made, so each row starts one of its own.
        DevServerOptions options;
        options.certificate = certificate;
        DevServerFixture server(options);
        QVERIFY2(server.start(), qPrintable(server.error()));
        Https https(server);
        QCOMPARE(int(https.post(request("version_num")).code), curl_code);
        // A refused handshake leaves no request behind.
        QCOMPARE(server.request_count(QStringLiteral("version_num")), curl_code == CURLE_OK ? 1 : 0);
    }

    // The output column is a fragment that must occur somewhere in what the program prints. The
    // rows with bad arguments all expect exit code 2.
    void command_line_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList { "--help" } << 0 << "--seed-demo";
        QTest::newRow("unknown option")
            << QStringList { "--frobnicate" } << 2 << "unknown option --frobnicate";
        QTest::newRow("missing keys") << QStringList { "--port", "0" } << 2 << "--cert is required";
        QTest::newRow("address beyond loopback") << QStringList { "--host", "0.0.0.0" } << 2 << "loopback";
        QTest::newRow("port out of range")
            << QStringList { "--port", "70000" } << 2 << "--port needs a whole number";
    }

    void command_line()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit_code);
        QFETCH(QString, output);
        QProcess p;
        // Puts both output channels into one, so the search below finds the text whichever of them
        // the program used.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // TARNVALE_TOOLS_DIR is a string literal set by the build, joined to the program's name at
        // compile time.
        p.start(QStringLiteral(TARNVALE_TOOLS_DIR "/tarnvale-devserver"), args);
        // Also catches a bad option that is accepted: the server would then keep running, and the
        // wait would give up after 10 seconds.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), exit_code);
        QVERIFY2(p.readAll().contains(output.toUtf8()), qPrintable(output));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below belongs
// here because the class with Q_OBJECT is declared in a source and not in a header.
QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
