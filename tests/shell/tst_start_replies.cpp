/*
 * Runs the main window's start against a test server that sends malformed, oversized or late
 * answers, and checks which screen, log lines and requests result. The data-driven test turns each
 * row into a fault rule, installs it before the window exists and then lets the window start. The
 * other test starts its window with the server stopped, brings the server back with a delay and
 * presses Reconnect twice. Server, settings environment and reporter are shared, so each case
 * restarts the server and lends the reporter its own window's controller while the window is at
 * work.
 */
#include "forwarding_controller.h"
#include "foundation/constants.h"
#include "foundation/error.h"
#include "foundation/json.h"
#include "foundation/settings.h"
#include "server/credential_store.h"
#include "server/user_client.h"
#include "shell/login_view.h"
#include "shell/maintenance_screens.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/updater.h"
#include "shell_test_env.h"
#include "support/recording_controller.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// The body travels as a JSON string inside the rule, so its content is only escaped here and never
// parsed. That is why a body of any shape can be sent, while status 200 leaves the body as the
// only thing wrong with the answer.
QByteArray rule(const char* request_type, const std::string& body)
{
    const nlohmann::ordered_json one
        = { { "request_type", request_type }, { "status", 200 }, { "body", body } };
    return QByteArray::fromStdString(nlohmann::ordered_json { { "faults", { one } } }.dump());
}

// The reply is dumped twice, once to text here and once more as a string in rule(): {"success":1}
// ends up as "body":"{\"success\":1}".
QByteArray version_reply(const nlohmann::ordered_json& reply)
{
    return rule("version_num", reply.dump());
}

// Logs the demo account in once with keep-me-logged-in, which leaves its refresh token in the store.
bool store_refresh_token(CredentialStore& store)
{
    // Model, controller and connection end with this helper; only the caller's store carries the
    // result on to the window built later.
    MyAppModel model(store);
    MyAppController controller(&model);
    model.client()->set_app_controller(&controller);
    model.client()->init_connection();
    controller.login_user(
        DevServerFixture::demo_user().toStdString(), DevServerFixture::demo_password().toStdString(), true);
    model.client()->disconnect();
    // Reading the entry back lets the caller stop at once if nothing was stored. A missing token
    // would also end logged out, which is what the renewal row expects.
    return store.read(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER).ok();
}

} // namespace

// The start road of the real main window against a server whose answers no server should give.
class TestStartReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostile_answers_data();
    void hostile_answers();
    void second_reconnect_while_the_first_waits();

private:
    // Reads the whole file again on each call. Positions in the result count QString characters,
    // not bytes, so a mark must come from this method too.
    QString error_log() const
    {
        return QString::fromUtf8(read_file(QString::fromStdString(basedir()) + "/Resources/Logs/errors.txt"));
    }

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Outlives the windows of the cases, so its target has to be set for each window and reset to
    // null afterwards.
    ForwardingController m_reporter;
};

void TestStartReplies::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
}

// Each row pairs one fault rule with what may be observed after the start. Rows with keep set to
// true need a login beforehand, because the window must find a refresh token to renew.
void TestStartReplies::hostile_answers_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("keep"); // keep-me-logged-in with a stored refresh token
    QTest::addColumn<bool>("card"); // the unexpected-response card is shown
    QTest::addColumn<QString>("logged"); // the error log gains a line with this text
    // Counts the updater's answers of either kind, not the requests sent.
    QTest::addColumn<int>("update_checks");
    QTest::addColumn<int>("solver_starts");

    // Written out as text and passed straight to rule(): 10 characters of opening, 40,000 brackets
    // and a closing brace make 40,011 characters of well-formed JSON, so only the depth is
    // unusual.
    const std::string deep = "{\"error\": " + std::string(20000, '[') + std::string(20000, ']') + "}";
    QTest::newRow("50 KB error text") << version_reply({ { "error", std::string(50 * 1024, 'e') } }) << false
                                      << false << "[USER-CLIENT] error: eeeeeeeeee" << 0 << 0;
    QTest::newRow("20,000-deep error value")
        << rule("version_num", deep) << false << true << "nested deeper than 64" << 0 << 0;
    // 40,000 entries of about 128 bytes: the size of the largest solver answers.
    nlohmann::ordered_json many = nlohmann::ordered_json::object();
    // ordered_json keeps the order of insertion, so "child 0" comes first in the reply, as the
    // expected log text needs.
    for (int i = 0; i < 40000; ++i)
        many["child " + std::to_string(i)] = std::string(112, 'x');
    QTest::newRow("5 MB reply") << version_reply({ { "error", many } }) << false << false
                                << "[USER-CLIENT] error: {\"child 0\"" << 0 << 0;
    // Only a true "success" counts: these name another version and still start no update check.
    QTest::newRow("success as the text true")
        << version_reply({ { "success", "true" }, { "software_version", "1.7.0" } }) << false << false << ""
        << 0 << 0;
    QTest::newRow("success as the text false")
        << version_reply({ { "success", "false" }, { "software_version", "1.7.0" } }) << false << false << ""
        << 0 << 0;
    QTest::newRow("success as 1") << version_reply({ { "success", 1 }, { "software_version", "1.7.0" } })
                                  << false << false << "" << 0 << 0;
    // A real boolean true lets the check run. The test also demands zero update_running_signal, so
    // the one answer counted here has to be no_update_needed_signal.
    QTest::newRow("success true with another version")
        << version_reply({ { "success", true }, { "software_version", "1.7.0" } }) << false << false << ""
        << 1 << 0;
    // A renewal without a usable access token leaves the run logged out, with no solver started.
    QTest::newRow("renewed access token empty") << rule("get_access_token",
        nlohmann::ordered_json({ { "success", true }, { "token", { { "access-token", "" } } } }).dump())
                                                << true << false << "access-token" << 0 << 0;
}

void TestStartReplies::hostile_answers()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, keep);
    QFETCH(bool, card);
    QFETCH(QString, logged);
    QFETCH(int, update_checks);
    QFETCH(int, solver_starts);

    // The helper below logs in against this server, so it has to be up before the store is filled.
    QVERIFY(m_server->restart());
    MemoryCredentialStore store;
    if (keep)
        QVERIFY(store_refresh_token(store));
    m_env.write_settings(
        QByteArray("language=en\n") + CONFIG_KEY_KEEP_ME_LOGGED_IN + "=" + (keep ? "True" : "False") + "\n");
    constants::init_constants_from_config();
    // Installed after the helper's login, which therefore meets ordinary answers.
    QVERIFY(m_server->set_faults(faults));
    // Both marks are taken after the helper's login and before the window exists, so neither its
    // log lines nor its solver requests count against the window.
    const int log_mark = error_log().size();
    const int solver_before = m_server->request_count("start_solver");

    MyAppView window(store);
    m_reporter.target = window.controller();
    // The spies must be connected before start(), or a signal sent during it would be missed.
    QSignalSpy no_update(window.updater(), &Updater::no_update_needed_signal);
    QSignalSpy update(window.updater(), &Updater::update_running_signal);
    window.show();
    window.start();
    // The optional stays empty until the start has decided, so this waits for either outcome. The
    // large replies get 30 seconds instead of the macro's default five.
    QTRY_VERIFY_WITH_TIMEOUT(window.model()->user_logged_in().has_value(), 30000);
    QTRY_COMPARE(no_update.count() + update.count(), update_checks);
    QCoreApplication::processEvents();
    // The window is local to this case and the reporter is not, so the pointer must not outlast
    // it.
    m_reporter.target = nullptr;

    QVERIFY(!window.model()->user_logged_in().value_or(false));
    QVERIFY(window.login_view()->isVisible());
    QCOMPARE(window.login_view()->visible_screen(), LoginView::LOGIN);
    QCOMPARE(update.count(), 0);
    QCOMPARE(m_server->request_count("start_solver") - solver_before, solver_starts);
    QVERIFY(window.model()->access_token().empty());

    // The title is looked up instead of spelled out, so the comparison follows the wording in use.
    // An active message with another title does not count as this card.
    const auto [title, description]
        = get_localized_string_for_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE);
    QCOMPARE(window.model()->error_message_active()
            && window.model()->error_model()->error_title() == QString::fromStdString(title),
        card);
    // Only the text gained since the mark is examined. An empty expected text makes no claim about
    // the log, but the limit on line length holds for every row: the 51,200 letters of the first
    // row must be cut below 4096.
    const QString added = error_log().mid(log_mark);
    if (!logged.isEmpty())
        QVERIFY2(added.contains(logged), qPrintable(added.left(300)));
    // The log keeps a readable excerpt, never the whole hostile text.
    for (const QString& line : added.split('\n'))
        QVERIFY2(line.size() < 4096, qPrintable(line.left(200)));
    // The window still draws.
    QVERIFY(!window.grab().toImage().isNull());
}

// A second Reconnect while the first waits for the server sends nothing and nests no second wait.
void TestStartReplies::second_reconnect_while_the_first_waits()
{
    QVERIFY(m_server->restart());
    m_env.write_settings("language=en\n");
    constants::init_constants_from_config();
    // With no server to reach, the start ends on the maintenance screen, which holds the Reconnect
    // button.
    QVERIFY(m_server->stop());
    MemoryCredentialStore store;
    MyAppView window(store);
    m_reporter.target = window.controller();
    window.show();
    window.start();
    QTRY_VERIFY(window.model()->user_logged_in().has_value());
    QCOMPARE(window.login_view()->visible_screen(), LoginView::MAINTENANCE);

    QVERIFY(m_server->restart());
    // The delay keeps the first Reconnect waiting for 1500 ms; the timer below fires after 400 ms,
    // well inside that wait.
    QVERIFY(m_server->set_faults(R"({"faults": [{"request_type": "liveness", "delay_ms": 1500}]})"));
    const int before = m_server->request_count("liveness");
    CustomButton* button = window.login_view()->maintenance_screen()->reconnect_button();
    // Stays -1 if the timer never fires, so the later comparison with 0 fails for a missed timer
    // as well as for an enabled button.
    int enabled_while_waiting = -1;
    QTimer later;
    later.setSingleShot(true);
    // Runs while the first emit is still on the stack, so the captured locals are alive. Emitting
    // the signal directly bypasses the disabled button and so tests the receiver's own guard.
    connect(&later, &QTimer::timeout, this, [&] {
        enabled_while_waiting = button->is_enabled() ? 1 : 0;
        Q_EMIT window.login_view()->maintenance_screen()->reconnect_signal();
    });
    later.start(400);
    // Returns when the first Reconnect's wait has ended; the timer fires inside that wait.
    Q_EMIT window.login_view()->maintenance_screen()->reconnect_signal();
    m_reporter.target = nullptr;
    QCOMPARE(enabled_while_waiting, 0);
    QCOMPARE(window.login_view()->visible_screen(), LoginView::LOGIN);
    // Gives a wrongly sent second request time to reach the server before the count is read.
    QTest::qWait(200);
    QCOMPARE(m_server->request_count("liveness") - before, 1);
    QVERIFY(m_server->clear_faults());
}

// The class with Q_OBJECT is defined in this .cpp file, so its generated moc code has to be
// included here for the program to link.
QTEST_MAIN(TestStartReplies)
#include "tst_start_replies.moc"
