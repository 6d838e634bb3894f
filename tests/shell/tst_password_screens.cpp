/*
 * Drives the screens for a changed and a forgotten password with keys and clicks, and checks what
 * they show, what they send and what the server then holds. Local checks must stop a bad entry
 * before a request goes out; the server tests wait for the overlay with the answer and then log in
 * directly through the controller to learn which password is valid. All tests use one environment
 * and one demo account, so each test that changes the password must put the first one back.
 * Otherwise the tests after it would start from a wrong password.
 */
#include "account_screens_env.h"
#include "foundation/palette.h"
#include "shell/password_screens.h"

#include <QtTest>

using namespace tv;
using namespace tv::test;

class TestPasswordScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void change_local_checks_data();
    void change_local_checks();
    void change_on_server_data();
    void change_on_server();
    void change_twice_through_the_screen();
    void forgotten_confirm_stays_enabled();
    void forgotten_on_server_data();
    void forgotten_on_server();

private:
    // Makes the server answer requests of this type with status 200 and the given body, so that a
    // reply can be tested which the account itself would not produce. The result tells whether the
    // server took the rule.
    bool answer_with(const std::string& request_type, const std::string& body);
    AccountScreensEnv m_env;
};

namespace {

// The order matters: fill() takes its texts in it, and the Tab check expects the focus to go from
// each field to the next one here.
enum Field { USERNAME, OLD_PASSWORD, NEW_PASSWORD, REPETITION };

TextEdit* field_of(PasswordChangeScreen* screen, int which)
{
    switch (which) {
    case USERNAME: return screen->username_field();
    case OLD_PASSWORD: return screen->old_password_field();
    case NEW_PASSWORD: return screen->new_password_field();
    default: return screen->repetition_field();
    }
}

// An empty text skips its field, which is then never edited, unlike a field that was typed in and
// cleared. The last field filled keeps the focus, and callers rely on that when they press Tab
// next.
void fill(LoginView& view, PasswordChangeScreen* screen, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts[i].isEmpty())
            type_into(view, field_of(screen, i), texts[i]);
    }
}

} // namespace

void TestPasswordScreens::initTestCase()
{
    // The reason is kept in a variable so that the failed check can print it.
    const std::string failure = m_env.start();
    QVERIFY2(failure.empty(), failure.c_str());
}

bool TestPasswordScreens::answer_with(const std::string& request_type, const std::string& body)
{
    const nlohmann::json rule { { "request_type", request_type }, { "status", 200 }, { "body", body } };
    return m_env.server->set_faults(
        QByteArray::fromStdString(nlohmann::json { { "faults", nlohmann::json::array({ rule }) } }.dump()));
}

// In "leave" and "marked", -1 stands for no field. The message is looked for beside the marked
// field, or in the screen's own error line when Confirm can be clicked.
void TestPasswordScreens::change_local_checks_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("append_to_new");
    QTest::addColumn<int>("leave");
    QTest::addColumn<bool>("confirm_enabled");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("message");
    const QString good = "Changed-pass-2";
    // Confirm is already enabled although the old password was skipped, so the empty field is only
    // reported by the click.
    QTest::newRow("old password never edited")
        << QStringList { "demo", "", good, good } << "" << -1 << true << -1 << "One or more fields are empty";
    // The "3" is typed after the repetition, when the two passwords still agreed. Confirm stays
    // enabled and the click has to compare them again.
    QTest::newRow("new password changed after its repetition")
        << QStringList { "demo", "x", good, good } << "3" << -1 << true << -1 << "Passwords do not match";
    QTest::newRow("leaving an empty user name") << QStringList { "", "", "", "" } << "" << int(USERNAME)
                                                << false << int(USERNAME) << "Username is empty";
    QTest::newRow("leaving an empty old password")
        << QStringList { "demo", "", "", "" } << "" << int(OLD_PASSWORD) << false << int(OLD_PASSWORD)
        << "Password is empty";
    // This is the good password with a small first letter, so the uppercase rule is the one it
    // breaks.
    QTest::newRow("leaving a weak new password")
        << QStringList { "demo", "x", "changed-pass-2", "" } << "" << int(NEW_PASSWORD) << false
        << int(NEW_PASSWORD) << "Password needs a minimum of 1 uppercase characters";
    QTest::newRow("leaving a repetition that differs")
        << QStringList { "demo", "x", good, "Changed-pass-3" } << "" << int(REPETITION) << false
        << int(REPETITION) << "Passwords do not match";
    // Leaving the repetition can send the change by itself, as change_on_server() shows. Without a
    // user name it must do nothing: no request, no mark and no message.
    QTest::newRow("leaving a good repetition without a user name")
        << QStringList { "", "x", good, good } << "" << int(REPETITION) << false << -1 << "";
}

void TestPasswordScreens::change_local_checks()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, append_to_new);
    QFETCH(int, leave);
    QFETCH(bool, confirm_enabled);
    QFETCH(int, marked);
    QFETCH(QString, message);
    auto view = m_env.make_view(LoginView::PASSWORD_CHANGE);
    QVERIFY(view);
    PasswordChangeScreen* screen = view->password_change_screen();
    QVERIFY(!screen->confirm_button()->is_enabled());
    // The server counts across all rows, so only the difference from this number tells whether
    // this row sent something.
    const int requests = m_env.server->request_count("change_password");
    fill(*view, screen, texts);
    if (!append_to_new.isEmpty())
        type_into(*view, screen->new_password_field(), append_to_new);
    if (leave >= 0) {
        field_of(screen, leave)->focus();
        QTest::keyClick(view.get(), Qt::Key_Tab);
        // The repetition is the last field and keeps the focus: for it, min(3 + 1, 3) is 3 again.
        QVERIFY(field_of(screen, std::min(leave + 1, int(REPETITION)))->editor()->hasFocus());
    }
    QCOMPARE(screen->confirm_button()->is_enabled(), confirm_enabled);
    // The enabled state must be visible too: this blue is found in the button when it is enabled,
    // and not one pixel of it otherwise.
    QCOMPARE(pixels_near(view->grab().toImage(), *view, screen->confirm_button(), COLOR_UI_BLUE_3) > 0,
        confirm_enabled);
    // Every field is checked, so a mark on a wrong field fails as well. With marked at -1 no index
    // matches and all four must be unmarked.
    for (int i = USERNAME; i <= REPETITION; ++i)
        QCOMPARE(field_of(screen, i)->is_error(), i == marked);
    if (marked >= 0)
        QCOMPARE(field_error(*view, field_of(screen, marked), screen), message);
    if (confirm_enabled) {
        QVERIFY(click(*view, screen->confirm_button()));
        QCOMPARE(screen->error_text(), message);
        QVERIFY(pixels_near(view->grab().toImage(), *view, screen->error_item(), COLOR_UI_RED_ERROR) > 0);
    }
    // Whether the fault was found on leaving a field or on the click, nothing may reach the server
    // and no overlay may open.
    QCOMPARE(m_env.server->request_count("change_password"), requests);
    QCOMPARE(view->visible_screen(), LoginView::PASSWORD_CHANGE);
    QCOMPARE(m_env.overlay_title(), QString());
}

// An empty reply lets the server answer for itself; any other is sent in place of its answer.
void TestPasswordScreens::change_on_server_data()
{
    QTest::addColumn<QString>("old_password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("by_tab");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::newRow("changed, confirmed by leaving the repetition")
        << DevServerFixture::demo_password() << QByteArray() << true << "Change password"
        << "Your password was successfully changed. You can now login with your new password." << true;
    QTest::newRow("changed, confirmed by the button")
        << DevServerFixture::demo_password() << QByteArray() << false << "Change password"
        << "Your password was successfully changed. You can now login with your new password." << true;
    QTest::newRow("wrong old password") << "Wrong-pass-9" << QByteArray() << false << "Error"
                                        << "Wrong user name or password" << false;
    // A success entry must be true, not merely present. With no error text to show, the message is
    // the reply written out again as JSON, which is why the space after the colon is gone.
    QTest::newRow("success entry that is false")
        << DevServerFixture::demo_password() << QByteArray(R"({"success": false})") << false << "Error"
        << R"({"success":false})" << false;
}

void TestPasswordScreens::change_on_server()
{
    QFETCH(QString, old_password);
    QFETCH(QByteArray, reply);
    QFETCH(bool, by_tab);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    const QString new_password = "Changed-pass-2";
    if (!reply.isEmpty())
        QVERIFY(answer_with("change_password", reply.toStdString()));
    auto view = m_env.make_view(LoginView::PASSWORD_CHANGE);
    QVERIFY(view);
    PasswordChangeScreen* screen = view->password_change_screen();
    fill(*view, screen, { DevServerFixture::demo_user(), old_password, new_password, new_password });
    // The repetition was filled last and has the focus, so Tab leaves it and must confirm just as
    // the button does.
    if (by_tab)
        QTest::keyClick(view.get(), Qt::Key_Tab);
    else
        QVERIFY(click(*view, screen->confirm_button()));
    QVERIFY(m_env.server->clear_faults());

    // The answer arrives while events are processed, so the title is polled. Once it is there, the
    // checks after it need no waiting.
    QTRY_COMPARE(m_env.overlay_title(), title);
    QCOMPARE(m_env.overlay_message(), message);
    const ActionDict first = m_env.model->error_model()->first_action();
    QVERIFY(first.is_button());
    QCOMPARE(QString::fromStdString(first.title.value_or(std::string())), QStringLiteral("Ok"));
    QVERIFY(!m_env.model->error_model()->second_action().is_button());
    // Only a successful change leads back to the login screen; after a refusal the user stays here
    // to correct the entries.
    QCOMPARE(view->visible_screen(), changed ? LoginView::LOGIN : LoginView::PASSWORD_CHANGE);
    QCOMPARE(screen->error_text(), QString());
    m_env.clear_overlay();

    // The overlay only tells what the program believes. This login asks the server: the new
    // password must work after a change, and the old one after a refusal.
    const auto login = m_env.controller->login_user(DevServerFixture::demo_user().toStdString(),
        (changed ? new_password : DevServerFixture::demo_password()).toStdString());
    QVERIFY2(login.value("success", false), login.dump().c_str());
    // Left and shown again, the screen starts empty.
    view->show_login_screen();
    view->show_password_change_screen();
    QVERIFY(!screen->new_password_field()->get_text().has_value());
    // The next rows expect the demo password again.
    if (changed) {
        const auto back = m_env.controller->change_password(DevServerFixture::demo_user().toStdString(),
            new_password.toStdString(), DevServerFixture::demo_password().toStdString());
        QVERIFY2(back.value("success", false), back.dump().c_str());
    }
}

// The screen is opened twice from the login screen's link and used with the keyboard each time: the
// second opening shows none of the first one's entries, and its change goes through too.
void TestPasswordScreens::change_twice_through_the_screen()
{
    auto view = m_env.make_view(LoginView::LOGIN);
    QVERIFY(view);
    LoginScreen* login = view->login_screen();
    PasswordChangeScreen* screen = view->password_change_screen();
    type_into(*view, login->username_field(), DevServerFixture::demo_user());
    // This password differs from all those used below, so it cannot pass for one of them if it is
    // left behind.
    type_into(*view, login->password_field(), "Typed-on-login-1");
    // Round 0 changes from entry 0 to entry 1 and round 1 from entry 1 to entry 2, which is the
    // first password again. The account therefore ends as it began, without a separate step.
    const QString passwords[]
        = { DevServerFixture::demo_password(), "Changed-pass-2", DevServerFixture::demo_password() };

    for (int round = 0; round < 2; ++round) {
        QVERIFY(click(*view, login->change_password_link()));
        QCOMPARE(view->visible_screen(), LoginView::PASSWORD_CHANGE);
        // The login screen keeps its user name, never a password.
        QCOMPARE(login->username_field()->get_text().value_or(QString()), DevServerFixture::demo_user());
        QCOMPARE(login->password_field()->editor()->text(), QString());
        QVERIFY(!login->login_button()->is_enabled());

        // Every field empty and showing its placeholder, masked again, nothing marked, Confirm off.
        for (int i = USERNAME; i <= REPETITION; ++i) {
            TextEdit* field = field_of(screen, i);
            QVERIFY2(!field->get_text().has_value(), qPrintable(QString::number(i)));
            // The placeholder is real text in the editor while get_text() reports no value, so
            // both are checked. Left in place, it would end up in front of what is typed.
            QCOMPARE(field->editor()->toPlainText(), field->editor()->placeholder());
            QVERIFY(!field->editor()->hasFocus());
            QVERIFY(!field->is_error());
            // A selected eye would show the next password in clear from its first letter.
            QVERIFY(!field->is_right_icon_selected());
        }
        QVERIFY(!screen->confirm_button()->is_enabled());
        QCOMPARE(screen->error_text(), QString());
        QCOMPARE(pixels_near(view->grab().toImage(), *view, screen->confirm_button(), COLOR_UI_BLUE_3), 0);

        const QString old_password = passwords[round];
        const QString new_password = passwords[round + 1];
        fill(*view, screen, { DevServerFixture::demo_user(), old_password, new_password, new_password });
        // The eye shows the old password in clear: exactly what was typed, nothing before it.
        TextEdit* old_field = screen->old_password_field();
        // The rectangle is optional and is dereferenced for the click below.
        QVERIFY(old_field->right_icon_rect());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
            view_point(*view, old_field, old_field->right_icon_rect()->center()));
        QVERIFY(old_field->is_right_icon_selected());
        QCOMPARE(old_field->editor()->toPlainText(), old_password);
        QVERIFY(click(*view, screen->confirm_button()));

        QTRY_COMPARE(m_env.overlay_title(), QStringLiteral("Change password"));
        // Without this the second round would find the title of the first one at once and would
        // not wait for its own answer.
        m_env.clear_overlay();
        QCOMPARE(view->visible_screen(), LoginView::LOGIN);
        // Left behind, the screen holds no password.
        for (TextEdit* field :
            { screen->old_password_field(), screen->new_password_field(), screen->repetition_field() })
            QCOMPARE(field->editor()->text(), QString());
        // Success of the second round also depends on this password, which it uses as its old one.
        const auto logged_in = m_env.controller->login_user(
            DevServerFixture::demo_user().toStdString(), new_password.toStdString());
        QVERIFY2(logged_in.value("success", false), logged_in.dump().c_str());
    }
}

void TestPasswordScreens::forgotten_confirm_stays_enabled()
{
    auto view = m_env.make_view(LoginView::PASSWORD_FORGOTTEN);
    QVERIFY(view);
    PasswordForgottenScreen* screen = view->password_forgotten_screen();
    // A single letter after the last dot is not yet accepted as an address; "om" completes it and
    // enables Confirm.
    type_into(*view, screen->email_field(), "demo@example.c");
    QVERIFY(!screen->confirm_button()->is_enabled());
    QTest::keyClicks(view.get(), "om");
    QVERIFY(screen->confirm_button()->is_enabled());
    // Four steps back remove ".com" and leave "demo@example". Confirm stays enabled all the same,
    // so the address has to be checked again on the click, which forgotten_on_server() covers.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view.get(), Qt::Key_Backspace);
    QCOMPARE(screen->email_field()->get_text().value_or(QString()), QStringLiteral("demo@example"));
    QVERIFY(screen->confirm_button()->is_enabled());
    QVERIFY(pixels_near(view->grab().toImage(), *view, screen->confirm_button(), COLOR_UI_BLUE_3) > 0);
}

void TestPasswordScreens::forgotten_on_server_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("mailed");
    const QString sent
        = "A new password was sent to your email address. It is recommanded to change your password "
          "and not keep using the automatically generated one.";
    QTest::newRow("address of an account")
        << DevServerFixture::demo_email() << 0 << "Password Forgotten" << sent << true;
    // The user sees the same text as for a known address, so the screen does not reveal whether an
    // account exists. Only the count of mails tells the two rows apart.
    QTest::newRow("address without an account")
        << "nobody@example.com" << 0 << "Password Forgotten" << sent << false;
    // Deleting the last four characters happens after Confirm was enabled, so the click is what
    // must refuse the address.
    QTest::newRow("address edited into an invalid one") << DevServerFixture::demo_email() << 4 << "Error"
                                                        << "Invalid e-mail address" << false;
}

void TestPasswordScreens::forgotten_on_server()
{
    QFETCH(QString, email);
    QFETCH(int, backspaces);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, mailed);
    auto view = m_env.make_view(LoginView::PASSWORD_FORGOTTEN);
    QVERIFY(view);
    PasswordForgottenScreen* screen = view->password_forgotten_screen();
    // Mails of earlier rows remain on the server, so the check below compares with this count.
    const int mails = m_env.server->mails().size();
    type_into(*view, screen->email_field(), email);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(view.get(), Qt::Key_Backspace);
    QVERIFY(click(*view, screen->confirm_button()));

    QTRY_COMPARE(m_env.overlay_title(), title);
    QCOMPARE(m_env.overlay_message(), message);
    QCOMPARE(QString::fromStdString(m_env.model->error_model()->first_action().title.value_or(std::string())),
        QStringLiteral("Ok"));
    const bool success = title != "Error";
    QCOMPARE(view->visible_screen(), success ? LoginView::LOGIN : LoginView::PASSWORD_FORGOTTEN);
    // The count is not polled: a mail has to be there by the time the overlay reports it.
    QCOMPARE(m_env.server->mails().size(), mails + (mailed ? 1 : 0));
    m_env.clear_overlay();
    if (mailed) {
        // The mailed password must really log in. It has also replaced the demo password on the
        // server, so it serves as the old password when the account is set back.
        const QString generated = DevServerFixture::new_password_in(m_env.server->latest_mail_to(email));
        const auto login = m_env.controller->login_user(
            DevServerFixture::demo_user().toStdString(), generated.toStdString());
        QVERIFY2(login.value("success", false), login.dump().c_str());
        const auto back = m_env.controller->change_password(DevServerFixture::demo_user().toStdString(),
            generated.toStdString(), DevServerFixture::demo_password().toStdString());
        QVERIFY2(back.value("success", false), back.dump().c_str());
    }
}

QTEST_MAIN(TestPasswordScreens)
#include "tst_password_screens.moc"
