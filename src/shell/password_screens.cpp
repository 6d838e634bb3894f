/*
 * Runs two account forms, one that changes a known password and one that requests a new one by
 * email address. Both follow the same path: Confirm starts a controller call through
 * run_account_call, m_waiting keeps a second request out meanwhile, and the reply ends in a
 * message overlay. Success also emits show_login_screen, the signal the back button uses; a
 * failure leaves the user on the form. The change form checks its fields before sending, while the
 * other sends its address as typed.
 */
#include "shell/password_screens.h"

#include "foundation/email_rule.h"
#include "foundation/localizable.h"
#include "server/server_protocol.h"
#include "shell/account_form.h"
#include "shell/my_app_controller.h"
#include "sources/error_handler.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QGraphicsTextItem>
#include <QPointer>

namespace tv {

namespace {

ActionDict ok_button()
{
    return ActionDict::button("Ok");
}

// The overlay for an answer that is not a success: its error entry, or the whole answer when it has none.
void show_failure(const nlohmann::ordered_json& reply)
{
    const std::optional<ReplyError> error = reply_error(reply);
    // The server's own message, as the login screen shows it; the entry itself when it has none.
    show_error_message("Error", error ? error->line_text().toStdString() : reply.dump(), ok_button());
}

} // namespace

PasswordChangeScreen::PasswordChangeScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(
        relative_height_factor, aspect_ratio, controller, "changePasswordTitle", false, parent)
    , m_username(make_username_field(this))
    , m_old_password(make_password_field("changePasswordOldPassword", this))
    , m_new_password(make_password_field("loginPasswordTitle", this))
    , m_repetition(make_password_field("registerPasswordRepetitionTitle", this))
    , m_confirm(make_main_button("buttonConfirmTitle", this))
    , m_back(make_back_button(this))
{
    setObjectName("ChangePasswordScreen");
    m_confirm->set_disabled(true);

    // The watchers get the three flags that inputs_changed() combines. The old password has no
    // flag, only the check made through chain_focus.
    watch_input(m_username, m_username_valid, [this](const QString&) { return accept_typed(m_username); });
    watch_new_password(m_new_password, m_repetition, m_new_password_valid, m_repetition_valid);
    chain_focus(m_username, m_old_password,
        [this](const QString& text) { check_left_filled(m_username, text, "registerUsernameEmpty"); });
    chain_focus(m_old_password, m_new_password,
        [this](const QString& text) { check_left_filled(m_old_password, text, "registerPasswordEmpty"); });
    // The last field of the form has a slot of its own because it can also submit.
    connect(
        m_repetition, &TextEdit::changed_focus_input_signal, this, &PasswordChangeScreen::on_repetition_left);

    show_field_errors({ m_username, m_old_password, m_new_password, m_repetition });
    connect(m_confirm, &CustomButton::clicked, this, &PasswordChangeScreen::change_password);
    connect(m_back, &CustomButton::clicked, this, &PasswordChangeScreen::show_login_screen);
}

// Keeps the username and its flag, so only the passwords have to be typed again. The flags are
// reset after the fields are cleared, so Confirm ends up off whatever the clearing signalled.
void PasswordChangeScreen::forget_passwords()
{
    for (TextEdit* field : { m_old_password, m_new_password, m_repetition })
        field->clear();
    m_new_password_valid = false;
    m_repetition_valid = false;
    inputs_changed();
}

void PasswordChangeScreen::clear_inputs()
{
    AccountFormScreen::clear_inputs();
    m_username->clear();
    // This flag alone is enough to switch Confirm off, whatever state the password flags are in.
    m_username_valid = false;
    inputs_changed();
}

// The old password takes no part: the server judges it.
void PasswordChangeScreen::inputs_changed()
{
    // Confirm can therefore be on while the old password is still empty; change_password() catches
    // that case.
    m_confirm->set_disabled(!(m_username_valid && m_new_password_valid && m_repetition_valid));
}

void PasswordChangeScreen::on_repetition_left(const QString& text)
{
    // The check stands first so that it runs even while Confirm is off. When both hold, the form
    // is sent without a click.
    if (check_left_repetition(m_repetition, text, m_new_password) && m_confirm->is_enabled())
        change_password();
}

// Reached from the Confirm button and from on_repetition_left(), so the same input can ask for it
// twice; the m_waiting test drops a request made while one is running.
void PasswordChangeScreen::change_password()
{
    if (m_waiting)
        return;
    const std::optional<std::string> old_password = field_value(m_old_password);
    const std::optional<std::string> username = field_value(m_username);
    const std::optional<std::string> new_password = field_value(m_new_password);
    const std::optional<std::string> repetition = field_value(m_repetition);
    QString message;
    if (!old_password || !username || !new_password || !repetition)
        message = Localizable::text("registerEmptyFields");
    // A mismatch replaces the message about empty fields. With "abc" as new password and no
    // repetition, both tests hold and the mismatch is shown; with both missing, the two optionals
    // are equal and the first message stays.
    if (new_password != repetition)
        message = Localizable::text("registerPasswordMissmatch");
    // The message doubles as the stop flag, so both texts must be non-empty: the call below
    // dereferences the optionals without another test.
    if (!message.isEmpty()) {
        error_message_changed(message);
        return;
    }

    // Turns null if the screen is destroyed during the call. Members may be used again only after
    // the test of self that follows it.
    QPointer<PasswordChangeScreen> self(this);
    WaitingFlag waiting(this, m_waiting);
    // The lambda captures this copy and the strings by value, not the screen, so it does not
    // depend on the screen staying alive.
    MyAppController* controller = m_controller;
    const auto reply = run_account_call(
        controller,
        [controller, username, old_password, new_password] {
            return controller->change_password(*username, *old_password, *new_password);
        },
        "change_password");
    if (!self || !reply)
        return;
    if (!reply_has_success(*reply)) {
        show_failure(*reply);
        return;
    }
    show_error_message(Localizable::text("changePasswordTitle").toStdString(),
        Localizable::text("changePasswordSuccessMessage").toStdString(), ok_button());
    Q_EMIT show_login_screen();
}

void PasswordChangeScreen::place_children()
{
    place_title_and_error();
    // The column returns its right edge, which the button row needs, so the fields are placed
    // first.
    const qreal fields_right
        = place_field_column({ m_username, m_old_password, m_new_password, m_repetition });
    place_main_and_back(m_confirm, m_back, fields_right, height());
    update();
}

PasswordForgottenScreen::PasswordForgottenScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(
        relative_height_factor, aspect_ratio, controller, "passwordForgottenTitle", true, parent)
    , m_subtext(new QGraphicsTextItem(this))
    , m_email(make_email_field(this))
    , m_confirm(make_main_button("buttonConfirmTitle", this))
    , m_back(make_back_button(this))
{
    setObjectName("PasswordForgottenScreen");
    m_confirm->set_disabled(true);

    // Once a good address was seen Confirm stays on; the server judges what is sent.
    connect(m_email, &TextEdit::valid_user_input_changed_signal, this, [this](const QString& text) {
        if (!is_valid_email_address(text.toStdString()))
            return;
        // Reached for a valid address only; an invalid one leaves both the shown error and Confirm
        // as they were.
        m_email->set_no_error();
        m_confirm->set_disabled(false);
    });
    connect(m_email, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_confirm, &CustomButton::clicked, this, &PasswordForgottenScreen::request_new_password);
    connect(m_back, &CustomButton::clicked, this, &PasswordForgottenScreen::show_login_screen);
}

void PasswordForgottenScreen::clear_inputs()
{
    AccountFormScreen::clear_inputs();
    m_email->clear();
    // Needed here because the handler for typed input only ever switches Confirm on.
    m_confirm->set_disabled(true);
}

// Works like change_password() but without a local check: the address may have been edited into an
// invalid one since Confirm came on, and it is sent all the same.
void PasswordForgottenScreen::request_new_password()
{
    if (m_waiting)
        return;
    QPointer<PasswordForgottenScreen> self(this);
    WaitingFlag waiting(this, m_waiting);
    MyAppController* controller = m_controller;
    const std::string email = field_text(m_email).toStdString();
    const auto reply = run_account_call(
        controller, [controller, email] { return controller->forgot_password(email); }, "forgot_password");
    if (!self || !reply)
        return;
    if (!reply_has_success(*reply)) {
        show_failure(*reply);
        return;
    }
    show_error_message(Localizable::text("passwordForgottenTitle").toStdString(),
        Localizable::text("passwordForgottenSuccessMessage").toStdString(), ok_button());
    Q_EMIT show_login_screen();
}

void PasswordForgottenScreen::place_children()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    // Sets the text before the lines below measure its bounding rectangle.
    style_subtext(m_subtext, Localizable::text("passwordForgottenMessage"), w, h, Qt::AlignLeft);
    // Each item hangs from the one above. With the title at y 40 and 30 high, the subtext starts
    // at 40 + 2 * 30 = 100; if that is 40 high, the email field starts at 100 + 1.5 * 40 = 160.
    const qreal subtext_top = m_title->pos().y() + 2.0 * m_title->boundingRect().height();
    m_subtext->setPos((w - m_subtext->boundingRect().width()) / 2.0, subtext_top);
    const qreal field_x = (w - m_email->width()) / 2.0;
    m_email->setPos(field_x, subtext_top + 1.5 * m_subtext->boundingRect().height());
    // The third argument is the field's right edge: in a form 600 wide, a field of 400 starts at
    // 100 and ends at 500.
    place_main_and_back(m_confirm, m_back, field_x + m_email->width(), h);
    update();
}

} // namespace tv
