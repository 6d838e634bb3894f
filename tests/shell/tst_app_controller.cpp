#include "server/credential_store.h"
#include "server/server_protocol.h"
#include "server/user_client.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell_test_env.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// Counts the reads the model makes of it.
class CountingStore : public MemoryCredentialStore {
public:
    // The base class still does the lookup, so the model gets the same results as from a plain
    // store.
    CredentialResult read(const std::string& service, const std::string& user) override
    {
        ++reads;
        return MemoryCredentialStore::read(service, user);
    }
    int reads = 0;
};

} // namespace

// Qt Test runs initTestCase first, then the slots in declared order; a slot named with _data fills
// the rows its partner runs through, one call per row.
class TestAppController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void password_login_data();
    void password_login();
    void missing_arguments_ask_no_server();
    void setters_emit_on_every_set();
    void refresh_token_read_when_first_asked_data();
    void refresh_token_read_when_first_asked();
    void message_sets_model_in_order();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
};

void TestAppController::initTestCase()
{
    m_server = std::make_unique<DevServerFixture>();
    // The server has to be up before set_up, which copies its public key file and takes over its
    // host, port and CA file.
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY(m_env.set_up(*m_server));
}

void TestAppController::password_login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("logged_in");
    QTest::addColumn<QByteArray>("keep_setting");

    QTest::newRow("right password, keep")
        << DevServerFixture::demo_password() << true << true << QByteArray("keep_me_logged_in=True");
    QTest::newRow("right password, no keep")
        << DevServerFixture::demo_password() << false << true << QByteArray("keep_me_logged_in=False");
    // Keep is true here on purpose: the setting must stay at the Unset written before the login,
    // which shows that a refused login does not save the choice.
    QTest::newRow("wrong password") << QString("Wrong-pass-9") << true << false
                                    << QByteArray("keep_me_logged_in=Unset");
}

void TestAppController::password_login()
{
    QFETCH(QString, password);
    QFETCH(bool, keep);
    QFETCH(bool, logged_in);
    QFETCH(QByteArray, keep_setting);

    // Written anew for each row, since the file is shared and would otherwise still hold the
    // previous row's True or False.
    m_env.write_settings("language=en\nkeep_me_logged_in=Unset\n");
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    model.client()->set_app_controller(&controller);
    model.client()->init_connection();
    QSignalSpy login_spy(&model, &MyAppModel::user_logged_in_changed);
    QSignalSpy token_spy(&model, &MyAppModel::access_token_updated);
    // The log grows across rows, so its length now marks where this login's lines begin: with 300
    // bytes here, the later check looks from byte 300 on.
    const QByteArray log_before = read_file(m_env.log_file());

    const auto reply
        = controller.login_user(DevServerFixture::demo_user().toStdString(), password.toStdString(), keep);

    QCOMPARE(reply_has_success(reply), logged_in);
    QCOMPARE(model.user_logged_in().value_or(false), logged_in);
    // The setters signal even when the value stays the same, so a count of 0 after a refused login
    // means they were not called at all.
    QCOMPARE(login_spy.count(), logged_in ? 1 : 0);
    QCOMPARE(token_spy.count(), logged_in ? 1 : 0);
    QCOMPARE(model.access_token().empty(), !logged_in);
    const CredentialResult stored = store.read(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER);
    // The refresh token is expected in the store after either successful row, also with keep
    // false; that choice shows only in the settings file.
    QCOMPARE(stored.ok(), logged_in);
    if (logged_in) {
        QCOMPARE(stored.secret, model.refresh_token());
        QCOMPARE(model.username(), DevServerFixture::demo_user().toStdString());
    }
    QVERIFY2(m_env.settings_text().contains(keep_setting), m_env.settings_text().constData());

    const QByteArray logged = read_file(m_env.log_file()).mid(log_before.size());
    // Shows that the reply was logged at all; without it, the absence checks below would also pass
    // on an empty log.
    QVERIFY(logged.contains("[MyAppController] received response for login:"));
    QVERIFY(!logged.contains(password.toUtf8()));
    // Only after a login: otherwise the token is empty, and every byte array contains the empty
    // one.
    if (logged_in)
        QVERIFY(!logged.contains(QByteArray::fromStdString(model.access_token())));
}

void TestAppController::missing_arguments_ask_no_server()
{
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    // A baseline rather than zero, because password_login has already sent logins to this same
    // server.
    const int before = m_server->request_count("login_user");
    const auto expected = MyAppController::missing_parameters_reply();
    QCOMPARE(controller.login_user(std::nullopt, std::string("x")), expected);
    QCOMPARE(controller.login_user(std::string("demo"), std::nullopt), expected);
    QCOMPARE(controller.login_user_with_token(std::nullopt), expected);
    QCOMPARE(controller.get_access_token(MyAppController::Arg()), expected);
    QCOMPARE(controller.register_user(std::string("a@b.c"), std::string("u"), std::string("p"), std::nullopt),
        expected);
    QCOMPARE(m_server->request_count("login_user"), before);
    // The login state is optional: a rejected call must leave it unset, which is different from a
    // false set by the model.
    QVERIFY(!model.user_logged_in().has_value());
}

void TestAppController::setters_emit_on_every_set()
{
    MemoryCredentialStore store;
    MyAppModel model(store);
    QVERIFY(model.refresh_token().empty());
    QSignalSpy active(&model, &MyAppModel::error_message_active_changed);
    QSignalSpy login(&model, &MyAppModel::user_logged_in_changed);
    model.set_error_message_active(true);
    // The second set changes nothing but must still signal; a setter that returned early on an
    // equal value would give a count of 1 instead of 2.
    model.set_error_message_active(true);
    model.set_user_logged_in(false);
    model.set_user_logged_in(false);
    QCOMPARE(active.count(), 2);
    QCOMPARE(login.count(), 2);
    QCOMPARE(login.at(1).at(0).toBool(), false);
}

void TestAppController::refresh_token_read_when_first_asked_data()
{
    QTest::addColumn<QString>("stored"); // empty: no entry
    QTest::addColumn<QString>("set"); // set by a login before the first ask; empty: none
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("reads");
    QTest::newRow("stored token") << "stored-1"
                                  << ""
                                  << "stored-1" << 1;
    // One read for two asks: finding nothing is remembered as well, so an empty token does not
    // send the model back to the store.
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "" << 1;
    QTest::newRow("a login's token wins unread") << "stored-1"
                                                 << "login-2"
                                                 << "login-2" << 0;
}

void TestAppController::refresh_token_read_when_first_asked()
{
    QFETCH(QString, stored);
    QFETCH(QString, set);
    QFETCH(QString, expected);
    QFETCH(int, reads);
    CountingStore store;
    // Goes straight into the store before the model exists, and only reads are counted, so the
    // count still starts at 0.
    if (!stored.isEmpty())
        QVERIFY(store.write(PRODUCT_NAME, PRODUCT_USER_IDENTIFIER, stored.toStdString()).ok());
    MyAppModel model(store);
    // Made without asking the store: the keyring may be slow, and most starts never need it.
    QCOMPARE(store.reads, 0);
    if (!set.isEmpty())
        model.set_refresh_token(set.toStdString());
    QCOMPARE(QString::fromStdString(model.refresh_token()), expected);
    // Asked again to show that the answer is kept: a model that went to the store each time would
    // reach 2 reads in the first row.
    QCOMPARE(QString::fromStdString(model.refresh_token()), expected);
    QCOMPARE(store.reads, reads);
}

void TestAppController::message_sets_model_in_order()
{
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    QStringList order;
    ErrorMessageModel* messages = model.error_model();
    // The lambdas run directly as each signal is emitted, so the list records the order of
    // emission.
    connect(messages, &ErrorMessageModel::error_title_changed, this, [&] { order << "title"; });
    connect(messages, &ErrorMessageModel::error_message_changed, this, [&] { order << "message"; });
    connect(messages, &ErrorMessageModel::first_action_changed, this, [&] { order << "first"; });
    connect(messages, &ErrorMessageModel::second_action_changed, this, [&] { order << "second"; });
    connect(&model, &MyAppModel::error_message_active_changed, this,
        [&](bool v) { order << (v ? "on" : "off"); });
    controller.show_error_message("T", "M", ActionDict::button("OK"), {});
    controller.hide_error_message();
    // The texts and both actions come before "on", so whoever reacts to the card becoming active
    // finds the message complete. Hiding adds only "off" and signals no change of text or action.
    QCOMPARE(order, QStringList({ "title", "message", "first", "second", "on", "off" }));
    // The empty dictionary still produced the "second" signal above, but it must not count as a
    // button.
    QVERIFY(!messages->second_action().is_button());
}

QTEST_MAIN(TestAppController)
#include "tst_app_controller.moc"
