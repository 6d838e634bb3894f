#pragma once

#include "shell/account_form.h"

#include <optional>

namespace tv {

// Step one of a new account: user name, e-mail address and password, checked while typed; Next asks
// the server whether the account exists and has an activation code mailed.
class RegistrationScreen : public AccountFormScreen {
    Q_OBJECT
public:
    RegistrationScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    TextEdit* username_field() const { return m_username; }
    TextEdit* email_field() const { return m_email; }
    TextEdit* password_field() const { return m_password; }
    TextEdit* repetition_field() const { return m_repetition; }
    CustomButton* next_button() const { return m_next; }
    CustomButton* back_button() const { return m_back; }
    bool is_waiting() const { return m_waiting; }
    void next();
    void forget_passwords() override;
    void clear_inputs() override;

Q_SIGNALS:
    void show_login_screen();
    void show_verification_screen(QString email, QString username, QString pw);

protected:
    void place_children() override;
    void inputs_changed() override;

private:
    void on_repetition_left(const QString& text);
    void request_code(const std::string& email, const QString& username, const QString& password);

    TextEdit* m_username;
    TextEdit* m_email;
    TextEdit* m_password;
    TextEdit* m_repetition;
    CustomButton* m_next;
    CustomButton* m_back;
    bool m_username_valid = false;
    bool m_email_valid = false;
    bool m_password_valid = false;
    bool m_repetition_valid = false;
    bool m_waiting = false;
};

// Step two: the activation code from the mail completes the registration.
class VerificationScreen : public AccountFormScreen {
    Q_OBJECT
public:
    VerificationScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    void set_data(const QString& email, const QString& username, const QString& pw);
    TextEdit* code_field() const { return m_code; }
    CustomButton* resend_button() const { return m_resend; }
    CustomButton* register_button() const { return m_register; }
    CustomButton* back_button() const { return m_back; }
    bool is_resent() const { return m_resent; }
    bool is_waiting() const { return m_waiting; }
    void register_user();
    void resend_code();
    // The held password goes with the screen.
    void forget_passwords() override;
    void clear_inputs() override;

Q_SIGNALS:
    void show_registration_screen();
    void show_verfication_success_screen();

protected:
    void place_children() override;

private:
    void reset_resend_link();
    void on_code_left(const QString& text);

    QGraphicsTextItem* m_subtext;
    TextEdit* m_code;
    CustomButton* m_resend;
    CustomButton* m_register;
    CustomButton* m_back;
    // Held in memory only, for the registration request.
    std::optional<QString> m_email;
    std::optional<QString> m_username;
    std::optional<QString> m_password;
    bool m_code_valid = false;
    bool m_resent = false;
    bool m_waiting = false;
};

// The notice that the account is verified; OK leads to the login screen.
class VerificationSuccessScreen : public AccountScreen {
    Q_OBJECT
public:
    VerificationSuccessScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);
    CustomButton* ok_button() const { return m_ok; }

Q_SIGNALS:
    void show_login_screen();

protected:
    void place_children() override;

private:
    QGraphicsTextItem* m_subtext;
    CustomButton* m_ok;
};

} // namespace tv
