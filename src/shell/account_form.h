#pragma once

#include "foundation/json.h"
#include "shell/login_view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QGraphicsTextItem;

namespace tv {

class CustomButton;
class MyAppController;
class TextEdit;

// The frame of the screens with input fields.
class AccountFormScreen : public AccountScreen {
    Q_OBJECT
public:
    using AccountScreen::AccountScreen;
    ~AccountFormScreen() override;

protected:
    // A watched field's flag changed: the screen sets its main button.
    virtual void inputs_changed() { }
    // Keeps `valid` to the field's last change: the check's verdict on a good input, false on a bad one.
    void watch_input(TextEdit* field, bool& valid, std::function<bool(const QString&)> check);
    // Leaving `field` hands the focus to `next`, then judges the text left behind.
    void chain_focus(TextEdit* field, TextEdit* next, std::function<void(const QString&)> check);
    // A new password and its repetition, checked while typed; leaving the password goes on to the
    // repetition. Leaving the repetition is the screen's own.
    void watch_new_password(
        TextEdit* password, TextEdit* repetition, bool& password_valid, bool& repetition_valid);
    // The fields' marks show on the screen's error line.
    void show_field_errors(std::initializer_list<TextEdit*> fields);
    // The fields one under the other from a quarter of the height; the right edge of the last one.
    qreal place_field_column(std::initializer_list<TextEdit*> fields);
    // A reply's error entry goes to the console and the error line; true when there was one.
    bool report_reply_error(const nlohmann::ordered_json& reply);
};

// Pieces the registration and password screens share: the looks of their buttons and texts, the
// checks of their password fields, the reading of error replies and the wait for a server call.

// The fields and buttons the screens make alike.
TextEdit* make_username_field(QGraphicsItem* parent);
TextEdit* make_email_field(QGraphicsItem* parent);
// Masked, with the eye to show it.
TextEdit* make_password_field(const char* title_key, QGraphicsItem* parent);
CustomButton* make_main_button(const char* title_key, QGraphicsItem* parent);
// Outlined, behind the main button.
CustomButton* make_back_button(QGraphicsItem* parent);

// Back: white, outlined in blue with a blue title.
void make_outline_button(CustomButton* button);
// A blue underlined title on white.
void make_link_button(CustomButton* button);
// Grey demi-bold text wrapped at 0.7 of the screen width.
void style_subtext(QGraphicsTextItem* item, const QString& text, qreal screen_width, qreal screen_height,
    Qt::Alignment alignment);
// The main button's right edge on the fields' right edge near the bottom, Back just left of it.
void place_main_and_back(CustomButton* main, CustomButton* back, qreal fields_right, qreal screen_height);

// The parts of an "error" entry of a reply.
struct ReplyError {
    std::string entry_text; // a text entry as it is, a record in its JSON form
    std::string code; // "ReturnCode" of a record
    std::string message; // "ReturnMessage" of a record
    // What the error line shows: the message, or the entry when there is no message.
    QString line_text() const;
    // The console line "Error: ... Return Code: ... Return Message: ...".
    void print() const;
};
std::optional<ReplyError> reply_error(const nlohmann::ordered_json& reply);

// The password policy's message for a text; none when it passes.
std::optional<QString> policy_message(const QString& text);
// The text a field holds, empty when it was never edited.
QString field_text(const TextEdit* field);
// A field's own text when it was edited, as the account operations take it.
std::optional<std::string> field_value(const TextEdit* field);

// A change of a new-password field: the field's flag, with the field marked when the policy fails.
bool check_typed_password(TextEdit* field, const QString& text, bool text_valid);
// A change of its repetition: the repetition's flag.
bool check_typed_repetition(
    TextEdit* repetition, const QString& text, bool text_valid, const TextEdit* password);
// Any good input passes and clears the field's mark.
bool accept_typed(TextEdit* field);
// Leaving a field that must not be empty.
void check_left_filled(TextEdit* field, const QString& text, const char* empty_key);
// Leaving a new-password field.
void check_left_password(TextEdit* field, const QString& text);
// Leaving the repetition: true when it is good and its mark was cleared.
bool check_left_repetition(TextEdit* repetition, const QString& text, TextEdit* password);

// Sets a screen's waiting flag for one operation and clears it however the operation ends; a screen
// deleted during the wait is left alone.
class WaitingFlag {
public:
    WaitingFlag(QObject* screen, bool& flag)
        : m_screen(screen)
        , m_flag(flag)
    {
        m_flag = true;
    }
    ~WaitingFlag()
    {
        if (m_screen)
            m_flag = false;
    }
    WaitingFlag(const WaitingFlag&) = delete;
    WaitingFlag& operator=(const WaitingFlag&) = delete;

private:
    QPointer<QObject> m_screen;
    bool& m_flag;
};

// Runs one account operation as a job on the application-wide queue while the caller waits in a local
// event loop, so the interface stays live. No value when the job gave no reply or no queue exists.
std::optional<nlohmann::ordered_json> run_account_call(MyAppController* controller,
    std::function<nlohmann::ordered_json()> call, const std::string& description);

} // namespace tv
