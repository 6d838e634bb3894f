/*
 * Declares the two password forms, both built on AccountFormScreen, which calls for their layout
 * through place_children(). Each form owns its request from Confirm to reply and reports the way
 * back to the login screen by a signal, so it needs no knowledge of that screen.
 */
#pragma once

#include "shell/account_form.h"

namespace tv {

// Sets a new password for a user who knows the current one.
class PasswordChangeScreen : public AccountFormScreen {
    Q_OBJECT
public:
    PasswordChangeScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    TextEdit* username_field() const { return m_username; }
    TextEdit* old_password_field() const { return m_old_password; }
    TextEdit* new_password_field() const { return m_new_password; }
    TextEdit* repetition_field() const { return m_repetition; }
    CustomButton* confirm_button() const { return m_confirm; }
    CustomButton* back_button() const { return m_back; }
    bool is_waiting() const { return m_waiting; }
    // Does not look at the Confirm button, so a direct call relies on the checks inside.
    void change_password();
    void forget_passwords() override;
    void clear_inputs() override;

Q_SIGNALS:
    // Emitted by the back button as well as after a successful change, so a receiver cannot tell
    // the two apart.
    void show_login_screen();

protected:
    void place_children() override;
    void inputs_changed() override;

private:
    void on_repetition_left(const QString& text);

    TextEdit* m_username;
    TextEdit* m_old_password;
    TextEdit* m_new_password;
    TextEdit* m_repetition;
    CustomButton* m_confirm;
    CustomButton* m_back;
    // Confirm is enabled only while all three are true; after changing one by hand, call
    // inputs_changed().
    bool m_username_valid = false;
    bool m_new_password_valid = false;
    bool m_repetition_valid = false;
    bool m_waiting = false;
};

// Asks the server to mail a new, generated password to the account's address.
class PasswordForgottenScreen : public AccountFormScreen {
    Q_OBJECT
public:
    PasswordForgottenScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    TextEdit* email_field() const { return m_email; }
    CustomButton* confirm_button() const { return m_confirm; }
    CustomButton* back_button() const { return m_back; }
    QGraphicsTextItem* subtext_item() const { return m_subtext; }
    bool is_waiting() const { return m_waiting; }
    void request_new_password();
    void clear_inputs() override;

Q_SIGNALS:
    void show_login_screen();

protected:
    void place_children() override;

private:
    QGraphicsTextItem* m_subtext;
    TextEdit* m_email;
    CustomButton* m_confirm;
    CustomButton* m_back;
    // True while a request runs; request_new_password() then returns at once.
    bool m_waiting = false;
};

} // namespace tv
