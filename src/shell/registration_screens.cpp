/*
 * Takes a new user through sign-up: a form for username, email and password, then entry of an
 * emailed code, then a closing page. The form asks the server about the account, requests a code
 * and emits the three values in show_verification_screen. The code screen holds such values from
 * set_data until register_user sends them with the code. Server calls go through run_account_call
 * and capture copies, not the screen, and a QPointer is tested before members are used again. The
 * m_waiting flag keeps a second click or focus change from starting another call meanwhile.
 */
#include "shell/registration_screens.h"

#include "foundation/email_rule.h"
#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "server/server_protocol.h"
#include "shell/account_form.h"
#include "shell/my_app_controller.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QGraphicsTextItem>
#include <QPointer>

namespace tv {

namespace {

// The placeholder of the code field shows the same number of dashes, so change the two together.
constexpr int CODE_LENGTH = 6;

// Counts code points, not UTF-16 units: a character outside the basic plane counts as 1 here,
// where QString::size() gives 2.
int character_count(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

RegistrationScreen::RegistrationScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(relative_height_factor, aspect_ratio, controller, "registerTitle", false, parent)
    , m_username(make_username_field(this))
    , m_email(make_email_field(this))
    , m_password(make_password_field("loginPasswordTitle", this))
    , m_repetition(make_password_field("registerPasswordRepetitionTitle", this))
    , m_next(make_main_button("buttonNextTitle", this))
    , m_back(make_back_button(this))
{
    setObjectName("RegistrationScreen");
    // Next opens only through inputs_changed, once all four valid flags are set.
    m_next->set_disabled(true);

    watch_input(m_username, m_username_valid, [this](const QString&) { return accept_typed(m_username); });
    // While the user types, this only takes an error away. A half-typed address is not reported
    // until the field is left, in the handler given to chain_focus.
    watch_input(m_email, m_email_valid, [this](const QString& text) {
        const bool valid = is_valid_email_address(text.toStdString());
        if (valid)
            m_email->set_no_error();
        return valid;
    });
    watch_new_password(m_password, m_repetition, m_password_valid, m_repetition_valid);
    chain_focus(m_username, m_email,
        [this](const QString& text) { check_left_filled(m_username, text, "registerUsernameEmpty"); });
    // The empty case is tested first so that it gets its own message instead of the one for a
    // malformed address.
    chain_focus(m_email, m_password, [this](const QString& text) {
        if (text.isEmpty())
            m_email->set_error(Localizable::text("registerEmailEmpty"));
        else if (!is_valid_email_address(text.toStdString()))
            m_email->set_error(Localizable::text("registerEmailInvalid"));
        else
            m_email->set_no_error();
    });
    // The last field has no next field to pass the focus to; leaving it may submit the form
    // instead.
    connect(
        m_repetition, &TextEdit::changed_focus_input_signal, this, &RegistrationScreen::on_repetition_left);

    show_field_errors({ m_username, m_email, m_password, m_repetition });
    connect(m_next, &CustomButton::clicked, this, &RegistrationScreen::next);
    connect(m_back, &CustomButton::clicked, this, &RegistrationScreen::show_login_screen);
}

// The flags are reset by hand, so Next is disabled whatever the fields signal when cleared.
void RegistrationScreen::forget_passwords()
{
    m_password->clear();
    m_repetition->clear();
    m_password_valid = false;
    m_repetition_valid = false;
    inputs_changed();
}

void RegistrationScreen::clear_inputs()
{
    AccountFormScreen::clear_inputs();
    m_username->clear();
    m_email->clear();
    m_username_valid = false;
    m_email_valid = false;
    inputs_changed();
}

// Must run after any change of a valid flag, because on_repetition_left reads the button's state
// as the verdict on the whole form. Three valid fields and a bad email leave it disabled.
void RegistrationScreen::inputs_changed()
{
    m_next->set_disabled(!(m_username_valid && m_email_valid && m_password_valid && m_repetition_valid));
}

// Leaving a matching repetition acts like a click on Next. The check stands first in the condition
// so that it runs even while another field keeps Next disabled.
void RegistrationScreen::on_repetition_left(const QString& text)
{
    if (check_left_repetition(m_repetition, text, m_password) && m_next->is_enabled())
        next();
}

void RegistrationScreen::next()
{
    if (m_waiting)
        return;
    const std::optional<std::string> email = field_value(m_email);
    const std::optional<std::string> username = field_value(m_username);
    const std::optional<std::string> password = field_value(m_password);
    const std::optional<std::string> repetition = field_value(m_repetition);
    // A later failing check names the fault instead of an earlier one.
    QString message;
    // Example: a malformed email with passwords "abc" and "abd" first sets the email message, then
    // the mismatch replaces it. Two missing passwords compare equal, so they keep the earlier
    // message; one missing and one present count as a mismatch.
    if (!email || !username || !password || !repetition)
        message = Localizable::text("registerEmptyFields");
    if (!is_valid_email_address(email))
        message = Localizable::text("registerEmailInvalid");
    if (password != repetition)
        message = Localizable::text("registerPasswordMissmatch");
    // The dereferences further down rely on this return: a missing value has set a message, so the
    // localized texts must not be empty.
    if (!message.isEmpty()) {
        error_message_changed(message);
        return;
    }

    QPointer<RegistrationScreen> self(this);
    // Stays in scope until next() returns, so it covers request_code too. That is why request_code
    // has no m_waiting test of its own.
    WaitingFlag waiting(this, m_waiting);
    MyAppController* controller = m_controller;
    const auto reply = run_account_call(
        controller,
        [controller, email, username] { return controller->check_if_user_already_exists(email, username); },
        "check_if_user_already_exists");
    // The order matters: self is null if the screen was deleted during the call, and the reply
    // must exist before its type is asked.
    if (!self || !reply || !reply->is_object())
        return;
    if (const auto error = reply_error(*reply)) {
        error_message_changed(error->line_text());
        return;
    }
    if (reply_has_success(*reply))
        request_code(*email, QString::fromStdString(*username), QString::fromStdString(*password));
}

// Runs inside next(). The values come as arguments so that those just checked are used, even if
// the fields change during the calls. Only the email goes to the server here.
void RegistrationScreen::request_code(
    const std::string& email, const QString& username, const QString& password)
{
    QPointer<RegistrationScreen> self(this);
    MyAppController* controller = m_controller;
    const auto reply = run_account_call(
        controller, [controller, email] { return controller->request_activation_code(email); },
        "request_activation_code");
    if (!self || !reply || !reply->is_object())
        return;
    if (const auto error = reply_error(*reply)) {
        error->print();
        // A code sent earlier is still good: the account client has told the user already.
        if (error->code != "102") {
            error_message_changed(error->line_text());
            return;
        }
    }
    // Reached after any object reply without an error, and also after error 102; unlike in next(),
    // no success mark is required.
    Q_EMIT show_verification_screen(QString::fromStdString(email), username, password);
}

void RegistrationScreen::place_children()
{
    place_title_and_error();
    const qreal fields_right = place_field_column({ m_username, m_email, m_password, m_repetition });
    place_main_and_back(m_next, m_back, fields_right, height());
    update();
}

VerificationScreen::VerificationScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(relative_height_factor, aspect_ratio, controller, "verificationTitle", false, parent)
    , m_subtext(new QGraphicsTextItem(this))
    , m_code(new TextEdit(QStringLiteral("------"), 1.0 / 9.0, 7.0 / 9.0, {}, this))
    , m_resend(new CustomButton(Localizable::text("resendButtonTitle"), 1.0 / 12.0, 0.5, this))
    , m_register(make_main_button("registerRegisterButtonTitle", this))
    , m_back(make_back_button(this))
{
    setObjectName("VerificationScreen");
    make_link_button(m_resend);
    m_resend->set_disabled_fill_color(COLOR_WHITE);
    // Puts the link below its siblings of default depth, so they win where the boxes overlap.
    m_resend->setZValue(-1);
    m_register->set_disabled(true);

    // Input the field accepts is still not enough: five characters keep Register disabled, six
    // enable it.
    connect(m_code, &TextEdit::valid_user_input_changed_signal, this, [this](const QString& text) {
        m_code_valid = character_count(text) == CODE_LENGTH;
        if (m_code_valid)
            m_code->set_no_error();
        m_register->set_disabled(!m_code_valid);
    });
    // Without this, the flag and button would keep the state of the last valid text.
    connect(m_code, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_code_valid = false;
        m_register->set_disabled(true);
    });
    connect(m_code, &TextEdit::changed_focus_input_signal, this, &VerificationScreen::on_code_left);
    connect(m_code, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_resend, &CustomButton::clicked, this, &VerificationScreen::resend_code);
    connect(m_register, &CustomButton::clicked, this, &VerificationScreen::register_user);
    connect(m_back, &CustomButton::clicked, this, [this] {
        reset_resend_link();
        Q_EMIT show_registration_screen();
    });
}

// Has to come before resend_code and register_user, which otherwise stop with an error message.
void VerificationScreen::set_data(const QString& email, const QString& username, const QString& pw)
{
    m_email = email;
    m_username = username;
    m_password = pw;
}

// After this, register_user refuses until set_data is called again, while resend_code still works
// because it needs only the email.
void VerificationScreen::forget_passwords()
{
    m_password.reset();
}

void VerificationScreen::clear_inputs()
{
    AccountFormScreen::clear_inputs();
    m_email.reset();
    m_username.reset();
    m_code->clear();
    m_code_valid = false;
    m_register->set_disabled(true);
    reset_resend_link();
}

// Leaving the field with a full code submits it without a click. The button is asked as well,
// since it also reflects input the field itself rejected.
void VerificationScreen::on_code_left(const QString& text)
{
    if (text.isEmpty()) {
        m_code->set_error(Localizable::text("verificationCodeEmptyTitle"));
        return;
    }
    if (character_count(text) != CODE_LENGTH) {
        m_code->set_error(Localizable::text("verificationCodeInvalidTitle"));
        return;
    }
    m_code->set_no_error();
    if (m_register->is_enabled())
        register_user();
}

// Undoes everything a successful resend_code changed, flag and look together. Calling it again
// does no harm.
void VerificationScreen::reset_resend_link()
{
    m_resent = false;
    m_resend->set_disabled(false);
    m_resend->set_title(Localizable::text("resendButtonTitle"));
    m_resend->set_underlined(true);
}

// Allows one successful resend until reset_resend_link runs. A failed try leaves m_resent false,
// so the user can click again.
void VerificationScreen::resend_code()
{
    if (m_resent || m_waiting)
        return;
    if (!m_email) {
        error_message_changed(Localizable::text("verificationResendCodeToEmailErrorTitle"));
        return;
    }
    QPointer<VerificationScreen> self(this);
    WaitingFlag waiting(this, m_waiting);
    MyAppController* controller = m_controller;
    const std::string email = m_email->toStdString();
    const auto reply = run_account_call(
        controller, [controller, email] { return controller->resend_code(email); }, "resend_code");
    if (!self || !reply || !reply->is_object() || report_reply_error(*reply))
        return;
    if (!reply_has_success(*reply))
        return;
    m_resent = true;
    m_resend->set_disabled(true);
    m_resend->set_title(Localizable::text("verificationCodeResendTitle"));
    m_resend->set_underlined(false);
}

void VerificationScreen::register_user()
{
    if (m_waiting)
        return;
    // Comes before the input check, so even a refused attempt makes the link usable again.
    reset_resend_link();
    const std::optional<std::string> code = field_value(m_code);
    if (!m_email || !m_username || !m_password || !code) {
        error_message_changed(Localizable::text("registerInvalidInputTitle"));
        return;
    }
    QPointer<VerificationScreen> self(this);
    WaitingFlag waiting(this, m_waiting);
    MyAppController* controller = m_controller;
    // Copied before the call, so a forget_passwords or set_data during it does not alter what is
    // sent.
    const std::string email = m_email->toStdString();
    const std::string username = m_username->toStdString();
    const std::string password = m_password->toStdString();
    const auto reply = run_account_call(
        controller,
        [controller, email, username, password, code] {
            return controller->register_user(email, username, password, code);
        },
        "register_user");
    if (!self || !reply || !reply->is_object() || report_reply_error(*reply))
        return;
    if (reply_has_success(*reply))
        Q_EMIT show_verfication_success_screen();
}

void VerificationScreen::place_children()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    // Text and style must be set before the sizes below are read, as the code field and link are
    // placed from the subtext's height. With a title at y 20 and 30 high, the subtext starts at 20
    // + 3 * 30 = 110.
    style_subtext(m_subtext, Localizable::text("verificationSubtext"), w, h, Qt::AlignHCenter);
    const qreal subtext_top = m_title->pos().y() + 3.0 * m_title->boundingRect().height();
    m_subtext->setPos((w - m_subtext->boundingRect().width()) / 2.0, subtext_top);
    const qreal field_x = (w - m_code->width()) / 2.0;
    m_code->setPos(field_x, subtext_top + 1.4 * m_subtext->boundingRect().height());
    m_resend->setPos((w - m_resend->width()) / 2.0, m_code->pos().y() + 1.1 * m_code->height());
    place_main_and_back(m_register, m_back, field_x + m_code->width(), h);
    update();
}

// Has no input fields, hence the plain AccountScreen base; OK leads on to the login screen.
VerificationSuccessScreen::VerificationSuccessScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountScreen(
        relative_height_factor, aspect_ratio, controller, "verificationSuccessTitle", false, parent)
    , m_subtext(new QGraphicsTextItem(this))
    , m_ok(make_main_button("registerButtonOkTitle", this))
{
    setObjectName("VerificationSuccessScreen");
    connect(m_ok, &CustomButton::clicked, this, &VerificationSuccessScreen::show_login_screen);
}

void VerificationSuccessScreen::place_children()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    style_subtext(m_subtext, Localizable::text("verificationSuccessSubtext"), w, h, Qt::AlignHCenter);
    m_subtext->setPos((w - m_subtext->boundingRect().width()) / 2.0,
        m_title->pos().y() + 2.0 * m_title->boundingRect().height());
    // Leaves 0.6 of a button height under the button: with h 600 and a height of 50 it spans 520
    // to 570.
    m_ok->setPos((w - m_ok->width()) / 2.0, h - 1.6 * m_ok->height());
    update();
}

} // namespace tv
