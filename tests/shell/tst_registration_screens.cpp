/*
 * Drives the registration, verification and success screens of a LoginView with simulated clicks
 * and keys, and checks what they show and what reaches a test server. The form is tested first
 * while typing and on leaving a field, then in one full run from empty form to a working login,
 * then with refusals on Next, and at last the verification screen on its own. A new view is made
 * for every data row, but the server and its accounts, mails and counters live on in the shared
 * environment, so tests compare counts with a value taken beforehand and use different names and
 * addresses.
 */
#include "account_screens_env.h"
#include "foundation/palette.h"
#include "shell/registration_screens.h"
#include "support/console_capture.h"

#include <QtTest>

using namespace tv;
using namespace tv::test;

// Qt Test calls the private slots as tests in the order they are declared, with initTestCase
// before the others. A slot with the _data suffix is not a test itself: it fills the table whose
// rows are then passed one by one to the slot of the same name without the suffix.
class TestRegistrationScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void typing_checks_data();
    void typing_checks();
    void leaving_fields_data();
    void leaving_fields();
    void register_new_account();
    void next_errors_data();
    void next_errors();
    void code_checks_data();
    void code_checks();
    void resend_link();
    void verification_with_nothing_held();

private:
    // One environment for the whole run. What one test leaves on the server or in the overlay is
    // still there for the next, which is why several tests end with clear_overlay.
    AccountScreensEnv m_env;
};

namespace {

// The values double as positions: they index the text lists given to fill, bound the loops from
// USERNAME to REPETITION, and are stored as int in the data tables, where -1 stands for no field.
// Reordering them would silently send texts to other fields.
enum Field { USERNAME, EMAIL, PASSWORD, REPETITION };

TextEdit* field_of(RegistrationScreen* screen, int which)
{
    switch (which) {
    case USERNAME: return screen->username_field();
    case EMAIL: return screen->email_field();
    case PASSWORD: return screen->password_field();
    // Takes any other number too, -1 included, so callers must test marked >= 0 before passing it
    // here.
    default: return screen->repetition_field();
    }
}

// Types each non-empty text into its field, clicking from field to field.
void fill(LoginView& view, RegistrationScreen* screen, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        // A skipped field is not even clicked, so it stays as the new view made it.
        if (!texts[i].isEmpty())
            type_into(view, field_of(screen, i), texts[i]);
    }
}

} // namespace

void TestRegistrationScreens::initTestCase()
{
    // The string is empty on success. When QVERIFY2 fails in initTestCase, Qt Test skips the
    // remaining tests, so none of them runs against an environment that did not start.
    const std::string failure = m_env.start();
    QVERIFY2(failure.empty(), failure.c_str());
}

void TestRegistrationScreens::typing_checks_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("next_enabled");
    // Holds the Field expected to carry the error mark, or -1 for none. Qt Test requires a
    // streamed value to have the column's type, so the rows cast the enumerators to int.
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("message");
    const QString good = "Abcdef1!";
    QTest::newRow("all good") << QStringList { "newbie", "new@example.com", good, good } << true << -1 << "";
    // An e-mail address that does not pass keeps Next disabled but sets no mark here, although the
    // field was left by a click. The mark for it comes with Tab, as the leaving_fields rows show.
    QTest::newRow("four letters after the last dot")
        << QStringList { "newbie", "new@example.info", good, good } << false << -1 << "";
    QTest::newRow("dot before the at sign")
        << QStringList { "newbie", "new.@example.com", good, good } << false << -1 << "";
    QTest::newRow("no user name") << QStringList { "", "new@example.com", good, good } << false << -1 << "";
    // This text lacks a digit as well as an upper-case letter, yet one message is expected, so the
    // order in which the policy reports its rules matters. The mark belongs to the password alone,
    // though the repetition is just as weak.
    QTest::newRow("eight lower-case letters") << QStringList { "newbie", "new@example.com", "abcdefgh",
        "abcdefgh" } << false << int(PASSWORD) << "Password needs a minimum of 1 uppercase characters";
    // "Abcde1!" has upper case, lower case, a digit and a symbol, so with 7 characters it can fail
    // on length alone.
    QTest::newRow("seven characters of all kinds") << QStringList { "newbie", "new@example.com", "Abcde1!",
        "Abcde1!" } << false << int(PASSWORD) << "Password needs a minimum of 8 characters";
    QTest::newRow("repetition differs and fails the policy") << QStringList { "newbie", "new@example.com",
        good, "Abc" } << false << int(REPETITION) << "Password needs a minimum of 8 characters";
    // "Abcdef1?" satisfies the policy by itself. The mismatch disables Next without marking the
    // field, since the user may still be typing; leaving the field with Tab is what marks it.
    QTest::newRow("repetition differs and passes the policy")
        << QStringList { "newbie", "new@example.com", good, "Abcdef1?" } << false << -1 << "";
}

void TestRegistrationScreens::typing_checks()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, next_enabled);
    QFETCH(int, marked);
    QFETCH(QString, message);
    auto view = m_env.make_view(LoginView::REGISTRATION);
    QVERIFY(view);
    RegistrationScreen* screen = view->registration_screen();
    QVERIFY(!screen->next_button()->is_enabled());
    fill(*view, screen, texts);

    QCOMPARE(screen->next_button()->is_enabled(), next_enabled);
    // Compares all four fields, so a stray mark on a field other than the expected one fails the
    // row too.
    for (int i = USERNAME; i <= REPETITION; ++i)
        QCOMPARE(field_of(screen, i)->is_error(), i == marked);
    // An enabled Next is drawn blue; a disabled one has no blue at all.
    const QImage image = view->grab().toImage();
    QCOMPARE(pixels_near(image, *view, screen->next_button(), COLOR_UI_BLUE_3) > 0, next_enabled);
    // The image above has to be grabbed before field_error is called, because reading the message
    // clears the mark and its red would be gone.
    if (marked >= 0) {
        QVERIFY(pixels_near(image, *view, field_of(screen, marked), COLOR_UI_RED_ERROR) > 0);
        QCOMPARE(field_error(*view, field_of(screen, marked), screen), message);
        QCoreApplication::processEvents();
        // Needs a second grab: the first image was taken before field_error ran.
        QVERIFY(pixels_near(view->grab().toImage(), *view, screen->error_item(), COLOR_UI_RED_ERROR) > 0);
    }
}

void TestRegistrationScreens::leaving_fields_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QString>("message");
    // The field that must have the focus after the key. It moves on by one even from a field with
    // an error, and stays on REPETITION, the last one.
    QTest::addColumn<int>("focus");
    QTest::newRow("empty user name") << "" << int(USERNAME) << "" << int(Qt::Key_Tab) << int(USERNAME)
                                     << "Username is empty" << int(EMAIL);
    QTest::newRow("user name left with Return")
        << "" << int(USERNAME) << "newbie" << int(Qt::Key_Return) << -1 << "" << int(EMAIL);
    QTest::newRow("empty e-mail") << "" << int(EMAIL) << "" << int(Qt::Key_Tab) << int(EMAIL)
                                  << "Email is empty" << int(PASSWORD);
    QTest::newRow("invalid e-mail") << "" << int(EMAIL) << "new@example" << int(Qt::Key_Tab) << int(EMAIL)
                                    << "Invalid email address" << int(PASSWORD);
    QTest::newRow("good e-mail") << "" << int(EMAIL) << "new@example.com" << int(Qt::Key_Tab) << -1 << ""
                                 << int(PASSWORD);
    QTest::newRow("empty password") << "" << int(PASSWORD) << "" << int(Qt::Key_Tab) << int(PASSWORD)
                                    << "Password is empty" << int(REPETITION);
    // "Abcdefgh" has 8 characters and both cases, so the missing digit is the rule that gets
    // reported.
    QTest::newRow("password failing the policy")
        << "" << int(PASSWORD) << "Abcdefgh" << int(Qt::Key_Tab) << int(PASSWORD)
        << "Password needs a minimum of 1 numeric character" << int(REPETITION);
    QTest::newRow("empty repetition") << "Abcdef1!" << int(REPETITION) << "" << int(Qt::Key_Tab)
                                      << int(REPETITION) << "Password is empty" << int(REPETITION);
    QTest::newRow("repetition differs") << "Abcdef1!" << int(REPETITION) << "Abcdef1?" << int(Qt::Key_Tab)
                                        << int(REPETITION) << "Passwords do not match" << int(REPETITION);
    // Leaving a good repetition submits the form only if the rest is filled in. Here user name and
    // e-mail are empty, so nothing is marked, no request is sent and the focus stays.
    QTest::newRow("good repetition while the other fields are empty")
        << "Abcdef1!" << int(REPETITION) << "Abcdef1!" << int(Qt::Key_Tab) << -1 << "" << int(REPETITION);
    // Both texts are the same, so the repetition has nothing wrong of its own and the mark goes
    // back to the password, while the focus remains on the repetition.
    QTest::newRow("repetition equal but weak")
        << "abcdefg1" << int(REPETITION) << "abcdefg1" << int(Qt::Key_Return) << int(PASSWORD)
        << "Password needs a minimum of 1 uppercase characters" << int(REPETITION);
}

void TestRegistrationScreens::leaving_fields()
{
    QFETCH(QString, password);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, marked);
    QFETCH(QString, message);
    QFETCH(int, focus);
    auto view = m_env.make_view(LoginView::REGISTRATION);
    QVERIFY(view);
    RegistrationScreen* screen = view->registration_screen();
    // The repetition rows need a password to be compared with. It is typed first, and for the weak
    // "abcdefg1" this already sets a mark.
    if (!password.isEmpty()) {
        type_into(*view, screen->password_field(), password);
        // Reading the mark clears it, so only the leaving check can set it again.
        field_error(*view, screen->password_field(), screen);
        QVERIFY(!screen->password_field()->is_error());
    }
    // Counted after the view exists, so requests made while it was being built do not matter. The
    // same number after the key proves that the leaving checks work without the server.
    const int requests = m_env.server->request_log().size();
    type_into(*view, field_of(screen, field), text);
    // The key is sent to the view and acts on whichever field has the focus, so type_into must
    // come first even when the text is empty.
    QTest::keyClick(view.get(), Qt::Key(key));
    QCOMPARE(m_env.server->request_log().size(), requests);

    for (int i = USERNAME; i <= REPETITION; ++i)
        QCOMPARE(field_of(screen, i)->is_error(), i == marked);
    QVERIFY(field_of(screen, focus)->editor()->hasFocus());
    if (marked >= 0)
        QCOMPARE(field_error(*view, field_of(screen, marked), screen), message);
    QCOMPARE(view->visible_screen(), LoginView::REGISTRATION);
}

void TestRegistrationScreens::register_new_account()
{
    const QString username = "newbie";
    const QString email = "newbie@example.com";
    const QString password = "Newbie-pass-1";
    // Started before the view is made, so that output from the whole registration is captured for
    // the password search at the end.
    ConsoleCapture console(QDir::temp().filePath("tst_registration_console.txt"));
    auto view = m_env.make_view(LoginView::REGISTRATION);
    QVERIFY(view);
    RegistrationScreen* registration = view->registration_screen();
    VerificationScreen* verification = view->verification_screen();

    // Tab all the way; leaving the good repetition goes on by itself.
    registration->username_field()->focus();
    // The password appears twice, for its own field and for the repetition. The fourth Tab
    // therefore leaves the repetition with a complete form, which has the same effect as pressing
    // Next.
    for (const QString& text : { username, email, password, password }) {
        QTest::keyClicks(view.get(), text);
        QTest::keyClick(view.get(), Qt::Key_Tab);
    }
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION);
    QCOMPARE(registration->error_text(), QString());
    const QString first_mail = m_env.server->latest_mail_to(email);
    QVERIFY(!DevServerFixture::activation_code_in(first_mail).isEmpty());

    // Back keeps the form but not its passwords, which are typed again; Next again finds the code
    // already sent and still goes on.
    QVERIFY(click(*view, verification->back_button()));
    QCOMPARE(view->visible_screen(), LoginView::REGISTRATION);
    QCOMPARE(registration->username_field()->get_text().value_or(QString()), username);
    QCOMPARE(registration->email_field()->get_text().value_or(QString()), email);
    for (TextEdit* field : { registration->password_field(), registration->repetition_field() }) {
        // An empty field has no value, while its editor shows the placeholder as its plain text.
        // Both are checked, so the old password is neither returned nor displayed.
        QVERIFY(!field->get_text().has_value());
        QCOMPARE(field->editor()->toPlainText(), field->editor()->placeholder());
    }
    QVERIFY(!registration->next_button()->is_enabled());
    type_into(*view, registration->password_field(), password);
    type_into(*view, registration->repetition_field(), password);
    QVERIFY(registration->next_button()->is_enabled());
    const int code_requests = m_env.server->request_count("create_activation_code");
    QVERIFY(click(*view, registration->next_button()));
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION);
    QCOMPARE(m_env.server->request_count("create_activation_code"), code_requests + 1);
    // The overlay may appear a little later, so this polls instead of checking once.
    QTRY_VERIFY(!m_env.overlay_title().isEmpty());
    m_env.clear_overlay();

    // Uses the code from the first mail on purpose: the second request must not have made it
    // invalid.
    type_into(*view, verification->code_field(), DevServerFixture::activation_code_in(first_mail));
    QVERIFY(verification->register_button()->is_enabled());
    QVERIFY(click(*view, verification->register_button()));
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION_SUCCESS);
    VerificationSuccessScreen* notice = view->verification_success_screen();
    const QImage image = view->grab().toImage();
    QVERIFY(pixels_near(image, *view, notice->ok_button(), COLOR_UI_BLUE_3) > 0);
    QVERIFY(pixels_near(image, *view, notice->title_item(), COLOR_UI_GRAY_3) > 0);
    QVERIFY(click(*view, notice->ok_button()));
    QCOMPARE(view->visible_screen(), LoginView::LOGIN);
    // A new registration starts from an empty form.
    QVERIFY(click(*view, view->login_screen()->register_link()));
    QCOMPARE(view->visible_screen(), LoginView::REGISTRATION);
    for (int i = USERNAME; i <= REPETITION; ++i)
        QVERIFY(!field_of(registration, i)->get_text().has_value());
    QVERIFY(click(*view, registration->back_button()));

    // Goes through the controller and not the login screen, to prove that the server holds the
    // account with exactly this password.
    const auto login = m_env.controller->login_user(username.toStdString(), password.toStdString());
    QVERIFY2(login.value("success", false), login.dump().c_str());

    // The password went to the server and nowhere else.
    const QStringList lines = console.finish();
    // Without this check an empty capture would let the loop below pass without having looked at a
    // single line.
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines)
        QVERIFY2(!line.contains(password), qPrintable(line));
    QVERIFY(!read_file(m_env.env.log_file()).contains(password.toUtf8()));
}

void TestRegistrationScreens::next_errors_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("retype_password");
    QTest::addColumn<QByteArray>("code_reply");
    QTest::addColumn<QString>("error_line");
    QTest::addColumn<int>("existence_checks");
    QTest::newRow("user name taken") << "demo"
                                     << "fresh1@example.com" << false << QByteArray()
                                     << "This user name or e-mail address is already registered" << 1;
    QTest::newRow("e-mail taken") << "fresh2" << DevServerFixture::demo_email() << false << QByteArray()
                                  << "This user name or e-mail address is already registered" << 1;
    // The form is first completed with a matching pair, which enables Next, and then the password
    // changes. Next stays enabled, so the comparison has to be made again on the click, before any
    // existence check is sent; hence the 0.
    QTest::newRow("password changed after its repetition")
        << "fresh3"
        << "fresh3@example.com" << true << QByteArray() << "Passwords do not match" << 0;
    QTest::newRow("code request refused")
        << "fresh4"
        << "fresh4@example.com" << false
        << QByteArray(R"({"error": {"ReturnCode": "107", "ReturnMessage": "Mail is down"}})")
        << "Mail is down" << 1;
    // With an empty ReturnMessage the error line falls back to the whole error object as compact
    // JSON, without the spaces of the reply.
    QTest::newRow("code request refused without a message")
        << "fresh5"
        << "fresh5@example.com" << false
        << QByteArray(R"({"error": {"ReturnCode": "108", "ReturnMessage": ""}})")
        << R"({"ReturnCode":"108","ReturnMessage":""})" << 1;
}

void TestRegistrationScreens::next_errors()
{
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(bool, retype_password);
    QFETCH(QByteArray, code_reply);
    QFETCH(QString, error_line);
    QFETCH(int, existence_checks);
    if (!code_reply.isEmpty()) {
        // Makes the server answer the code request with status 400 and the row's body. The
        // existence check is not affected and still counts once.
        const nlohmann::json rule { { "request_type", "create_activation_code" }, { "status", 400 },
            { "body", code_reply.toStdString() } };
        QVERIFY(m_env.server->set_faults(QByteArray::fromStdString(
            nlohmann::json { { "faults", nlohmann::json::array({ rule }) } }.dump())));
    }
    const int checks_before = m_env.server->request_count("check_user_existence");
    auto view = m_env.make_view(LoginView::REGISTRATION);
    QVERIFY(view);
    RegistrationScreen* screen = view->registration_screen();
    fill(*view, screen, { username, email, "Abcdef1!", "Abcdef1!" });
    if (retype_password)
        type_into(*view, screen->password_field(), "x");
    QVERIFY(screen->next_button()->is_enabled());
    QVERIFY(click(*view, screen->next_button()));
    // Done before the comparisons, since a failing QCOMPARE returns at once and would leave the
    // rule active for later rows.
    QVERIFY(m_env.server->clear_faults());

    QCOMPARE(screen->error_text(), error_line);
    QCOMPARE(view->visible_screen(), LoginView::REGISTRATION);
    QCOMPARE(m_env.server->request_count("check_user_existence") - checks_before, existence_checks);
    QVERIFY(pixels_near(view->grab().toImage(), *view, screen->error_item(), COLOR_UI_RED_ERROR) > 0);
    m_env.clear_overlay();
}

void TestRegistrationScreens::code_checks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("register_enabled");
    QTest::addColumn<QString>("field_message");
    QTest::addColumn<QString>("error_line");
    QTest::newRow("five characters") << "12345" << int(Qt::Key_Tab) << false << "Invalid activation code"
                                     << "";
    QTest::newRow("seven characters")
        << "1234567" << int(Qt::Key_Return) << false << "Invalid activation code"
        << "";
    QTest::newRow("nothing typed") << "" << int(Qt::Key_Tab) << false << "Activation code missing"
                                   << "";
    // Six characters are enough to enable Register, and Return submits them. That the code is
    // wrong shows up in the screen's error line and not at the field.
    QTest::newRow("six characters, wrong") << "ZZZZZZ" << int(Qt::Key_Return) << true << ""
                                           << "Wrong activation code";
}

void TestRegistrationScreens::code_checks()
{
    QFETCH(QString, code);
    QFETCH(int, key);
    QFETCH(bool, register_enabled);
    QFETCH(QString, field_message);
    QFETCH(QString, error_line);
    const QString email = "coder@example.com";
    // Gives the address a pending code on the server, so "ZZZZZZ" is compared with a real one.
    m_env.controller->request_activation_code(email.toStdString());
    auto view = m_env.make_view(LoginView::LOGIN);
    QVERIFY(view);
    // Hands over the address, user name and password directly, which spares the test the
    // registration form.
    view->show_verification_screen(email, "coder", "Abcdef1!");
    VerificationScreen* screen = view->verification_screen();
    QVERIFY(!screen->register_button()->is_enabled());
    type_into(*view, screen->code_field(), code);
    QCOMPARE(screen->register_button()->is_enabled(), register_enabled);
    QTest::keyClick(view.get(), Qt::Key(key));

    QCOMPARE(field_error(*view, screen->code_field(), screen), field_message);
    if (!error_line.isEmpty())
        QCOMPARE(screen->error_text(), error_line);
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION);
    m_env.clear_overlay();
}

void TestRegistrationScreens::resend_link()
{
    const QString email = "resend@example.com";
    m_env.controller->request_activation_code(email.toStdString());
    auto view = m_env.make_view(LoginView::LOGIN);
    QVERIFY(view);
    view->show_verification_screen(email, "resender", "Abcdef1!");
    VerificationScreen* screen = view->verification_screen();
    CustomButton* link = screen->resend_button();
    QVERIFY(pixels_near(view->grab().toImage(), *view, link, COLOR_UI_BLUE_3) > 0);
    // Taken after the first code was mailed, so the difference counts resent mails alone.
    const int mails = m_env.server->mails().size();

    QVERIFY(click(*view, link));
    QCOMPARE(m_env.server->mails().size(), mails + 1);
    QCOMPARE(link->text(), QStringLiteral("Activation code sent"));
    QVERIFY(!link->is_enabled());
    const QImage sent = view->grab().toImage();
    QCOMPARE(pixels_near(sent, *view, link, COLOR_UI_BLUE_3), 0);
    QVERIFY(pixels_near(sent, *view, link, COLOR_UI_GRAY_2) > 0);
    // A disabled link takes no clicks, and a direct call is ignored too.
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, {}, view_point(*view, link, link->boundingRect().center()));
    screen->resend_code();
    QCOMPARE(m_env.server->mails().size(), mails + 1);

    // The newest code is the one that registers.
    type_into(*view, screen->code_field(),
        DevServerFixture::activation_code_in(m_env.server->latest_mail_to(email)));
    // Leaves with a code typed but not submitted, so the empty field found on the next visit was
    // really cleared.
    QVERIFY(click(*view, screen->back_button()));
    QCOMPARE(view->visible_screen(), LoginView::REGISTRATION);
    view->show_verification_screen(email, "resender", "Abcdef1!");
    QCOMPARE(link->text(), QStringLiteral("Send again"));
    QVERIFY(link->is_enabled());
    QVERIFY(pixels_near(view->grab().toImage(), *view, link, COLOR_UI_BLUE_3) > 0);
    // The new visit starts with an empty code field.
    QVERIFY(!screen->code_field()->get_text().has_value());
    QVERIFY(!screen->register_button()->is_enabled());
    type_into(*view, screen->code_field(),
        DevServerFixture::activation_code_in(m_env.server->latest_mail_to(email)));
    QVERIFY(click(*view, screen->register_button()));
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION_SUCCESS);
    m_env.clear_overlay();
}

void TestRegistrationScreens::verification_with_nothing_held()
{
    // Opens the screen directly, without show_verification_screen, so it has no address, user name
    // or password to work with.
    auto view = m_env.make_view(LoginView::VERIFICATION);
    QVERIFY(view);
    VerificationScreen* screen = view->verification_screen();
    const int requests = m_env.server->request_log().size();
    QVERIFY(click(*view, screen->resend_button()));
    QCOMPARE(screen->error_text(), QStringLiteral("Unable to send activation code to this email address"));
    // Any six characters will do; they enable Register so that the click gets through to the check
    // for missing data.
    type_into(*view, screen->code_field(), "123456");
    QVERIFY(click(*view, screen->register_button()));
    QCOMPARE(screen->error_text(), QStringLiteral("Unable to register user with the given information"));
    // Both errors come from the client itself: neither button sent a request.
    QCOMPARE(m_env.server->request_log().size(), requests);
    QCOMPARE(view->visible_screen(), LoginView::VERIFICATION);
}

// Supplies main, which sets up the application object and runs the slots. The moc include below is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRegistrationScreens)
#include "tst_registration_screens.moc"
