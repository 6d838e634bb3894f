#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsView>

#include <array>

namespace tv {

class CustomButton;
class MyAppController;
class MyAppModel;
class PasswordChangeScreen;
class PasswordForgottenScreen;
class RegistrationScreen;
class ServerMaintenanceScreen;
class TextEdit;
class UpdaterScreen;
class VerificationScreen;
class VerificationSuccessScreen;

// Sets an account screen's text item: its text, pixel size, weight and colour.
void style_text(
    QGraphicsTextItem* item, const QString& text, qreal pixel_size, int weight, const QColor& color);

// The frame every account screen shares: a white rounded card 0.42 of the view high, a title and a
// red error line. A root item: it takes its size from the scene's rectangle.
class AccountScreen : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    AccountScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        const char* title_key, bool low_title, QGraphicsItem* parent = nullptr);

    QGraphicsTextItem* title_item() const { return m_title; }
    QGraphicsTextItem* error_item() const { return m_error; }
    QString error_text() const { return m_error_text; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void error_message_changed(const QString& text);
    void on_error_present_signal(const QString& message) { error_message_changed(message); }
    // The server can be reached again: a line saying it could not goes.
    void on_server_connected();

public:
    // The screen is no longer shown: no password stays in one of its fields.
    virtual void forget_passwords() { }
    // The screen starts empty when it is shown again; what a screen keeps between visits stays.
    virtual void clear_inputs();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // From the scene rectangle: height a share of it, width from the height per width.
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void place_title_and_error();

    MyAppController* m_controller;
    QGraphicsTextItem* m_title;
    QGraphicsTextItem* m_error;
    QString m_title_text;
    QString m_error_text;
    bool m_low_title;
};

// The form on which the user logs in.
class LoginScreen : public AccountScreen {
    Q_OBJECT
public:
    LoginScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    TextEdit* username_field() const { return m_username; }
    TextEdit* password_field() const { return m_password; }
    CustomButton* login_button() const { return m_login_button; }
    CustomButton* change_password_link() const { return m_change; }
    CustomButton* register_link() const { return m_register; }
    bool keep_flag() const { return m_keep; }
    bool is_waiting() const { return m_waiting; }
    QRectF box_rect() const { return m_box_rect; }
    // The user name and the box stay for the next visit.
    void forget_passwords() override;
    QGraphicsTextItem* box_label() const { return m_box_label; }
    void login();
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void show_registration_screen();
    void password_forgotten_clicked();
    void change_password_clicked();
    void error_for_login(QString reply_json);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void place_children() override;

private:
    void update_login_button();
    void on_error_for_login(const QString& reply_json);

    TextEdit* m_username;
    TextEdit* m_password;
    CustomButton* m_forgot;
    CustomButton* m_change;
    CustomButton* m_login_button;
    CustomButton* m_register;
    QGraphicsTextItem* m_box_label;
    QRectF m_box_rect;
    bool m_username_valid = false;
    bool m_password_valid = false;
    bool m_keep = false;
    bool m_waiting = false;
};

// The login area: eight account screens in one scene, exactly one of them visible. The login,
// maintenance and update screens are made with the scene, the others when first shown or asked for.
class LoginView : public QGraphicsView {
    Q_OBJECT
public:
    enum Screen {
        LOGIN,
        REGISTRATION,
        VERIFICATION,
        VERIFICATION_SUCCESS,
        MAINTENANCE,
        PASSWORD_CHANGE,
        PASSWORD_FORGOTTEN,
        UPDATER,
        SCREEN_COUNT
    };

    LoginView(MyAppModel* model, MyAppController* controller, QWidget* parent);

    void populate_scene();
    void update_scene();
    void show_screen(Screen screen);
    void show_login_screen() { show_screen(LOGIN); }
    void show_server_maintenance_screen() { show_screen(MAINTENANCE); }
    void show_registration_screen() { show_screen(REGISTRATION); }
    void show_verification_screen(const QString& email, const QString& username, const QString& pw);
    void show_verification_success_screen() { show_screen(VERIFICATION_SUCCESS); }
    void show_password_change_screen() { show_screen(PASSWORD_CHANGE); }
    void show_password_forgotten_screen() { show_screen(PASSWORD_FORGOTTEN); }
    void show_updater_screen() { show_screen(UPDATER); }
    // A screen not made yet is made when asked for.
    AccountScreen* screen(Screen which) { return make_screen(which); }
    bool screen_made(Screen which) const { return m_screens[which] != nullptr; }
    LoginScreen* login_screen();
    ServerMaintenanceScreen* maintenance_screen();
    RegistrationScreen* registration_screen();
    VerificationScreen* verification_screen();
    VerificationSuccessScreen* verification_success_screen();
    PasswordChangeScreen* password_change_screen();
    PasswordForgottenScreen* password_forgotten_screen();
    UpdaterScreen* get_updater_screen();
    // Which screen is visible; SCREEN_COUNT before the scene is populated.
    Screen visible_screen() const;

Q_SIGNALS:
    void reconnect_signal();
    void exit_app_signal();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AccountScreen* make_screen(Screen which);

    MyAppModel* m_model;
    MyAppController* m_controller;
    QGraphicsScene* m_scene;
    std::array<AccountScreen*, SCREEN_COUNT> m_screens {};
    bool m_populated = false;
};

} // namespace tv

// The maintenance and update screens, which build on the shared frame above.
#include "shell/maintenance_screens.h"
