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

QString account_text(const char* key)
{
    return QString::fromStdString(Localizable::string(key));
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
    apply_font(item, screen_height / 28.0, QFont::DemiBold, alignment, COLOR_UI_GRAY_1);
}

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

std::optional<std::string> field_value(const TextEdit* field)
{
    const std::optional<QString> text = field->get_text();
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

bool check_typed_password(TextEdit* field, const QString& text, bool text_valid)
{
    if (!text_valid)
        return false;
    if (const auto message = policy_message(text)) {
        field->set_error(*message);
        return false;
    }
    field->set_no_error();
    return true;
}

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

void check_left_filled(TextEdit* field, const QString& text, const char* empty_key)
{
    if (text.isEmpty())
        field->set_error(account_text(empty_key));
    else
        field->set_no_error();
}

void check_left_password(TextEdit* field, const QString& text)
{
    if (text.isEmpty()) {
        field->set_error(account_text("registerPasswordEmpty"));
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
        repetition->set_error(account_text("registerPasswordEmpty"));
        return false;
    }
    if (text != field_text(password)) {
        repetition->set_error(account_text("registerPasswordMissmatch"));
        return false;
    }
    if (const auto message = policy_message(text)) {
        password->set_error(*message);
        return false;
    }
    repetition->set_no_error();
    return true;
}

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
