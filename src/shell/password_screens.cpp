#include "shell/password_screens.h"

#include "foundation/email_rule.h"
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
    show_error_message("Error", error ? error->entry_text : reply.dump(), ok_button());
}

} // namespace

PasswordChangeScreen::PasswordChangeScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(
        relative_height_factor, aspect_ratio, controller, "changePasswordTitle", false, parent)
    , m_username(new TextEdit(
          account_text("loginUsernameTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_username", "" }, this))
    , m_old_password(new TextEdit(account_text("changePasswordOldPassword"), 1.0 / 9.0, 7.0 / 9.0,
          { "login_lock", "login_eye" }, this))
    , m_new_password(new TextEdit(
          account_text("loginPasswordTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_lock", "login_eye" }, this))
    , m_repetition(new TextEdit(account_text("registerPasswordRepetitionTitle"), 1.0 / 9.0, 7.0 / 9.0,
          { "login_lock", "login_eye" }, this))
    , m_confirm(new CustomButton(account_text("buttonConfirmTitle"), 1.0 / 9.0, 0.25, this))
    , m_back(new CustomButton(account_text("buttonBackTitle"), 1.0 / 9.0, 1.0 / 6.0, this))
{
    setObjectName("ChangePasswordScreen");
    m_old_password->hide_text(true);
    m_new_password->hide_text(true);
    m_repetition->hide_text(true);
    m_confirm->set_disabled(true);
    make_outline_button(m_back);
    m_back->setZValue(-1);

    connect(m_username, &TextEdit::valid_user_input_changed_signal, this, [this] {
        m_username_valid = true;
        m_username->set_no_error();
        update_confirm_button();
    });
    connect(m_username, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_username_valid = false;
        update_confirm_button();
    });
    connect(m_new_password, &TextEdit::valid_user_input_changed_signal, this, [this](const QString& text) {
        m_new_password_valid = check_typed_password(m_new_password, text, true);
        update_confirm_button();
    });
    connect(m_new_password, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_new_password_valid = false;
        update_confirm_button();
    });
    connect(m_repetition, &TextEdit::valid_user_input_changed_signal, this, [this](const QString& text) {
        m_repetition_valid = check_typed_repetition(m_repetition, text, true, m_new_password);
        update_confirm_button();
    });
    connect(m_repetition, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_repetition_valid = false;
        update_confirm_button();
    });

    connect(m_username, &TextEdit::changed_focus_input_signal, this, [this](const QString& text) {
        m_old_password->focus();
        check_left_filled(m_username, text, "registerUsernameEmpty");
    });
    connect(m_old_password, &TextEdit::changed_focus_input_signal, this, [this](const QString& text) {
        m_new_password->focus();
        check_left_filled(m_old_password, text, "registerPasswordEmpty");
    });
    connect(m_new_password, &TextEdit::changed_focus_input_signal, this, [this](const QString& text) {
        m_repetition->focus();
        check_left_password(m_new_password, text);
    });
    connect(
        m_repetition, &TextEdit::changed_focus_input_signal, this, &PasswordChangeScreen::on_repetition_left);

    for (TextEdit* field : { m_username, m_old_password, m_new_password, m_repetition })
        connect(field, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_confirm, &CustomButton::clicked, this, &PasswordChangeScreen::change_password);
    connect(m_back, &CustomButton::clicked, this, &PasswordChangeScreen::show_login_screen);
}

// The old password takes no part: the server judges it.
void PasswordChangeScreen::update_confirm_button()
{
    m_confirm->set_disabled(!(m_username_valid && m_new_password_valid && m_repetition_valid));
}

void PasswordChangeScreen::on_repetition_left(const QString& text)
{
    if (check_left_repetition(m_repetition, text, m_new_password) && m_confirm->is_enabled())
        change_password();
}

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
        message = account_text("registerEmptyFields");
    if (new_password != repetition)
        message = account_text("registerPasswordMissmatch");
    if (!message.isEmpty()) {
        error_message_changed(message);
        return;
    }

    QPointer<PasswordChangeScreen> self(this);
    WaitingFlag waiting(this, m_waiting);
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
    show_error_message(account_text("changePasswordTitle").toStdString(),
        account_text("changePasswordSuccessMessage").toStdString(), ok_button());
    Q_EMIT show_login_screen();
}

void PasswordChangeScreen::layout_elements()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    const qreal field_x = (w - m_username->width()) / 2.0;
    const qreal step = 1.2 * m_username->height();
    m_username->setPos(field_x, 0.25 * h);
    m_old_password->setPos(field_x, m_username->pos().y() + step);
    m_new_password->setPos(field_x, m_old_password->pos().y() + step);
    m_repetition->setPos(field_x, m_new_password->pos().y() + step);
    place_main_and_back(m_confirm, m_back, field_x + m_repetition->width(), h);
    update();
}

PasswordForgottenScreen::PasswordForgottenScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountFormScreen(
        relative_height_factor, aspect_ratio, controller, "passwordForgottenTitle", true, parent)
    , m_subtext(new QGraphicsTextItem(this))
    , m_email(new TextEdit(account_text("loginEmailTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_mail", "" }, this))
    , m_confirm(new CustomButton(account_text("buttonConfirmTitle"), 1.0 / 9.0, 0.25, this))
    , m_back(new CustomButton(account_text("buttonBackTitle"), 1.0 / 9.0, 1.0 / 6.0, this))
{
    setObjectName("PasswordForgottenScreen");
    m_confirm->set_disabled(true);
    make_outline_button(m_back);
    m_back->setZValue(-1);

    // Once a good address was seen Confirm stays on; the server judges what is sent.
    connect(m_email, &TextEdit::valid_user_input_changed_signal, this, [this](const QString& text) {
        if (!is_valid_email_address(text.toStdString()))
            return;
        m_email->set_no_error();
        m_confirm->set_disabled(false);
    });
    connect(m_email, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_confirm, &CustomButton::clicked, this, &PasswordForgottenScreen::request_new_password);
    connect(m_back, &CustomButton::clicked, this, &PasswordForgottenScreen::show_login_screen);
}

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
    show_error_message(account_text("passwordForgottenTitle").toStdString(),
        account_text("passwordForgottenSuccessMessage").toStdString(), ok_button());
    Q_EMIT show_login_screen();
}

void PasswordForgottenScreen::layout_elements()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    style_subtext(m_subtext, account_text("passwordForgottenMessage"), w, h, Qt::AlignLeft);
    const qreal subtext_top = m_title->pos().y() + 2.0 * m_title->boundingRect().height();
    m_subtext->setPos((w - m_subtext->boundingRect().width()) / 2.0, subtext_top);
    const qreal field_x = (w - m_email->width()) / 2.0;
    m_email->setPos(field_x, subtext_top + 1.5 * m_subtext->boundingRect().height());
    place_main_and_back(m_confirm, m_back, field_x + m_email->width(), h);
    update();
}

} // namespace tv
