/*
 * Holds what the account forms have in common: building, styling and placing fields and buttons,
 * validating input, and running a server call. Signals of the text fields drive the checks, whose
 * results go into validity flags, and inputs_changed then lets the form react. The check_typed
 * functions judge text while it is being entered and return its validity; the check_left functions
 * are the stricter ones for a field being left, and also report empty input. A call's reply goes
 * through reply_error, which turns its error entry into text for the log and the form.
 */
#include "shell/account_form.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/password_policy.h"
#include "shell/job_wait.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "sources/solver_worker.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QFont>
#include <QGraphicsTextItem>

#include <memory>

namespace tv {

AccountFormScreen::~AccountFormScreen() = default;

// `valid` is captured by reference and written long after this call returns, so it must live as
// long as the connections do; a member of the screen fits, a local variable does not. The flag is
// set before inputs_changed(), which therefore sees the new state.
void AccountFormScreen::watch_input(TextEdit* field, bool& valid, std::function<bool(const QString&)> check)
{
    connect(field, &TextEdit::valid_user_input_changed_signal, this,
        [this, &valid, check = std::move(check)](const QString& text) {
            valid = check(text);
            inputs_changed();
        });
    connect(field, &TextEdit::invalid_user_input_changed_signal, this, [this, &valid] {
        valid = false;
        inputs_changed();
    });
}

// Focus moves on before `check` runs, so a failed check marks the field that was left but does not
// hold the user there.
void AccountFormScreen::chain_focus(
    TextEdit* field, TextEdit* next, std::function<void(const QString&)> check)
{
    connect(field, &TextEdit::changed_focus_input_signal, this,
        [next, check = std::move(check)](const QString& text) {
            next->focus();
            check(text);
        });
}

// The repetition's check reads the password field at the time of each keystroke, not a copy taken
// here. Only the step from password to repetition is chained; where the focus goes after the
// repetition is left to the form.
void AccountFormScreen::watch_new_password(
    TextEdit* password, TextEdit* repetition, bool& password_valid, bool& repetition_valid)
{
    watch_input(password, password_valid,
        [password](const QString& text) { return check_typed_password(password, text, true); });
    watch_input(repetition, repetition_valid, [repetition, password](const QString& text) {
        return check_typed_repetition(repetition, text, true, password);
    });
    chain_focus(
        password, repetition, [password](const QString& text) { check_left_password(password, text); });
}

void AccountFormScreen::show_field_errors(std::initializer_list<TextEdit*> fields)
{
    for (TextEdit* field : fields)
        connect(field, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
}

// Needs at least one field. The first sets the left edge and the step for all: on a 600 by 400
// screen with fields of 400 by 50 the column starts at x 100, with y at 100, 160 and 220. The
// result is the right edge of the last field, here 500, to which place_main_and_back can align the
// buttons.
qreal AccountFormScreen::place_field_column(std::initializer_list<TextEdit*> fields)
{
    TextEdit* const first = *fields.begin();
    const qreal field_x = (width() - first->width()) / 2.0;
    const qreal step = 1.2 * first->height();
    qreal y = 0.25 * height();
    for (TextEdit* field : fields) {
        field->setPos(field_x, y);
        y += step;
    }
    const TextEdit* const last = *(fields.end() - 1);
    return field_x + last->width();
}

// True means the reply held an error that is now logged and shown, so the caller should not go on
// to use it as an answer.
bool AccountFormScreen::report_reply_error(const nlohmann::ordered_json& reply)
{
    const std::optional<ReplyError> error = reply_error(reply);
    if (!error)
        return false;
    error->print();
    error_message_changed(error->line_text());
    return true;
}

TextEdit* make_username_field(QGraphicsItem* parent)
{
    return new TextEdit(
        Localizable::text("loginUsernameTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_username", "" }, parent);
}

TextEdit* make_email_field(QGraphicsItem* parent)
{
    return new TextEdit(
        Localizable::text("loginEmailTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_mail", "" }, parent);
}

TextEdit* make_password_field(const char* title_key, QGraphicsItem* parent)
{
    auto* field = new TextEdit(
        Localizable::text(title_key), 1.0 / 9.0, 7.0 / 9.0, { "login_lock", "login_eye" }, parent);
    field->hide_text(true);
    return field;
}

CustomButton* make_main_button(const char* title_key, QGraphicsItem* parent)
{
    return new CustomButton(Localizable::text(title_key), 1.0 / 9.0, 0.25, parent);
}

CustomButton* make_back_button(QGraphicsItem* parent)
{
    auto* button = new CustomButton(Localizable::text("buttonBackTitle"), 1.0 / 9.0, 1.0 / 6.0, parent);
    make_outline_button(button);
    // Puts the button behind sibling items, which have the Z value 0 unless they set another.
    button->setZValue(-1);
    return button;
}

void make_outline_button(CustomButton* button)
{
    button->set_fill_color(COLOR_WHITE);
    button->set_border_color(COLOR_UI_BLUE_3);
    button->set_border_size(1.5);
    button->set_border_enabled(true);
    button->set_underlined(false);
}

void make_link_button(CustomButton* button)
{
    button->set_fill_color(COLOR_WHITE);
    button->set_default_text_color(COLOR_UI_BLUE_3);
    button->set_underlined(true);
}

void style_subtext(QGraphicsTextItem* item, const QString& text, qreal screen_width, qreal screen_height,
    Qt::Alignment alignment)
{
    item->setPlainText(text);
    item->setTextWidth(0.7 * screen_width);
    apply_font(item, screen_height / 28.0, QFont::DemiBold, alignment, COLOR_UI_GRAY_2);
}

// Aligns the main button with the fields' right edge and puts the back button to its left, a tenth
// of its own width away. With fields_right 500 and widths of 100 and 60, main starts at 400 and
// back at 500 - 100 - 66 = 334, leaving a gap of 6.
void place_main_and_back(CustomButton* main, CustomButton* back, qreal fields_right, qreal screen_height)
{
    const qreal top = screen_height - 1.6 * main->height();
    main->setPos(fields_right - main->width(), top);
    back->setPos(fields_right - main->width() - 1.1 * back->width(), top);
}

QString ReplyError::line_text() const
{
    return QString::fromStdString(message.empty() ? entry_text : message);
}

void ReplyError::print() const
{
    cprint("Error:", entry_text, "Return Code:", code, "Return Message:", message);
}

// The mere presence of "error" counts. A string entry is taken as it is, since dump() would put
// quotes around it; an object is kept whole as JSON text, and its code and message are read out
// where present. A numeric ReturnCode of 5 becomes "5", but a ReturnMessage that is no string is
// skipped, and line_text() then falls back to the entry.
std::optional<ReplyError> reply_error(const nlohmann::ordered_json& reply)
{
    if (!reply.is_object() || !reply.contains("error"))
        return std::nullopt;
    const auto& entry = reply["error"];
    ReplyError error;
    error.entry_text = entry.is_string() ? entry.get<std::string>() : entry.dump();
    if (entry.is_object()) {
        if (entry.contains("ReturnCode")) {
            const auto& code = entry["ReturnCode"];
            error.code = code.is_string() ? code.get<std::string>() : code.dump();
        }
        if (entry.contains("ReturnMessage") && entry["ReturnMessage"].is_string())
            error.message = entry["ReturnMessage"].get<std::string>();
    }
    return error;
}

std::optional<QString> policy_message(const QString& text)
{
    const std::optional<std::string> message = password_policy_message(text.toStdString());
    if (!message)
        return std::nullopt;
    return QString::fromStdString(*message);
}

QString field_text(const TextEdit* field)
{
    return field->get_text().value_or(QString());
}

// Keeps a field without text apart from one with an empty string, a difference that field_text()
// removes.
std::optional<std::string> field_value(const TextEdit* field)
{
    const std::optional<QString> text = field->get_text();
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

bool check_typed_password(TextEdit* field, const QString& text, bool text_valid)
{
    // Returns without touching the field's mark, so an error already shown for the invalid input
    // stays.
    if (!text_valid)
        return false;
    if (const auto message = policy_message(text)) {
        field->set_error(*message);
        return false;
    }
    field->set_no_error();
    return true;
}

// While the user is still typing, a mismatch makes the result false but is not marked: with "abc"
// as the password, "ab" is merely unfinished. Only a policy fault is shown; the mismatch message
// is left to check_left_repetition.
bool check_typed_repetition(
    TextEdit* repetition, const QString& text, bool text_valid, const TextEdit* password)
{
    if (!text_valid)
        return false;
    if (text == field_text(password)) {
        repetition->set_no_error();
        return true;
    }
    // A mark from an earlier keystroke would name a fault this text no longer has.
    if (const auto message = policy_message(text))
        repetition->set_error(*message);
    else
        repetition->set_no_error();
    return false;
}

// For fields with no rule of their own while typing: whatever arrives counts as valid and clears
// an earlier mark.
bool accept_typed(TextEdit* field)
{
    field->set_no_error();
    return true;
}

void check_left_filled(TextEdit* field, const QString& text, const char* empty_key)
{
    if (text.isEmpty())
        field->set_error(Localizable::text(empty_key));
    else
        field->set_no_error();
}

void check_left_password(TextEdit* field, const QString& text)
{
    if (text.isEmpty()) {
        field->set_error(Localizable::text("registerPasswordEmpty"));
        return;
    }
    if (const auto message = policy_message(text)) {
        field->set_error(*message);
        return;
    }
    field->set_no_error();
}

bool check_left_repetition(TextEdit* repetition, const QString& text, TextEdit* password)
{
    if (text.isEmpty()) {
        repetition->set_error(Localizable::text("registerPasswordEmpty"));
        return false;
    }
    if (text != field_text(password)) {
        repetition->set_error(Localizable::text("registerPasswordMissmatch"));
        return false;
    }
    // Both fields hold the same text from here on, so a policy fault is the password's as well and
    // is marked there.
    if (const auto message = policy_message(text)) {
        password->set_error(*message);
        return false;
    }
    repetition->set_no_error();
    return true;
}

// Queues `call` on the solver's worker and returns only after the wait has ended. Since `call`
// runs on another thread, it must not touch widgets, and what it captures must be usable there.
// The result is nullopt when there is no worker or when no answer was delivered.
std::optional<nlohmann::ordered_json> run_account_call(
    MyAppController* controller, std::function<nlohmann::ordered_json()> call, const std::string& description)
{
    SolverWorker* worker = controller->model()->worker();
    if (!worker)
        return std::nullopt;
    worker->start_worker();
    // Written on the queue's thread before the done callback, read here after the wait has ended.
    auto reply = std::make_shared<std::optional<nlohmann::ordered_json>>();
    JobWait wait;
    worker->add_work([call]() -> JobReply { return call(); }, description, wait.done_callback(),
        [reply](const nlohmann::ordered_json& answer) { *reply = answer; });
    wait.wait();
    return *reply;
}

} // namespace tv
