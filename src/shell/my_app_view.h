#pragma once

#include "foundation/enums.h"
#include "shell/trainer_windows.h"
#include "trainer/view/window/gto_trainer_window.h"

#include <QMainWindow>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace tv {

class CredentialStore;
class CustomSizeGrip;
class ErrorMessageView;
class HTabBarWidget;
class LoadingIndicatorView;
class LoginView;
class MyAppController;
class MyAppModel;
class GtoTrainerTab;
class PostflopTab;
class PreflopTab;
class TabBarItem;
class Updater;
class VTabBarWidget;

// The frameless main window: title bar, login area, side tab bar with its page stack, and the two
// overlays. It lives for the whole run.
class MyAppView : public QMainWindow {
    Q_OBJECT
public:
    // The store keeps the refresh token; the window does not own it.
    explicit MyAppView(CredentialStore& store, QWidget* parent = nullptr);
    ~MyAppView() override;

    // Starts the job queue and runs the version check and the login road.
    void start();

    MyAppModel* model() const { return m_model.get(); }
    MyAppController* controller() const { return m_controller.get(); }
    LoginView* login_view() const { return m_login_view; }
    Updater* updater() const { return m_updater; }
    HTabBarWidget* title_bar() const { return m_title_bar; }
    VTabBarWidget* side_bar() const { return m_side_bar; }
    QStackedWidget* page_stack() const { return m_page_stack; }
    PreflopTab* preflop_tab() const { return m_preflop_tab; }
    PostflopTab* postflop_tab() const { return m_postflop_tab; }
    GtoTrainerTab* gto_trainer_tab() const { return m_trainer_tab; }
    QLabel* version_label() const { return m_version_label; }
    CustomSizeGrip* size_grip() const { return m_size_grip; }
    ErrorMessageView* message_overlay() const { return m_message_view; }
    LoadingIndicatorView* busy_overlay() const { return m_loading_view; }
    QRect start_geometry() const { return m_start_geometry; }
    bool is_full_screen() const { return m_full_screen; }

    TrainerWindows& trainer_windows() { return m_trainer_windows; }
    // Opens a trainer window under the next index at the trainer-window geometry: `make` builds it
    // for that index and rectangle; its close_signal(int) comes back to on_trainer_close_signal.
    // Returns the index, or 0 when nothing was made.
    int open_trainer_window(const std::function<QWidget*(int index, const QRect& geometry)>& make);
    // Closing this window ends the application's event loop even while trainer windows are open.
    void set_ends_application(bool value) { m_ends_application = value; }
    // What new trainer windows are opened with (a fixed seed, another session folder).
    void set_trainer_window_options(const GTOTrainerWindow::Options& options) { m_trainer_options = options; }

    static QRect compute_start_geometry(int screen_width, int screen_height);
    // Inside the available screen area whatever its ratio.
    static QRect compute_start_geometry(const QRect& available);
    static QRect compute_full_screen_geometry(const QRect& available);
    // The primary screen less its panels; the device constants' screen size when they differ.
    static QRect available_screen_area();
    // The size the grip asks for, kept at the window's aspect ratio and above the minimum size.
    static QSize aspect_size(QSize requested, QSize minimum);

Q_SIGNALS:
    void tab_changed(tv::TabBarItemId identifier);
    void response_for_login_with_token(QString reply_json);
    void error_for_login_with_token(QString reply_json);

public Q_SLOTS:
    void show_preflop_tab();
    void show_postflop_tab();
    void show_gto_trainer_tab();
    void show_development_tab();
    // A preflop line reached a flop: the postflop page takes it over.
    void on_postflop_switch_needed(const QString& situation, const QString& stack, const QString& action);
    void update_positions();
    void custom_resize_event(QPoint position);
    void perform_full_screen_change();
    void minimize();
    void exit();
    void reconnect();
    void init_login_status();
    void show_login();
    void on_user_login_changed(bool value);
    void init_worker();
    void on_loading_indicator_status_changed(bool value);
    void on_error_message_active_changed(bool value);
    void on_login_with_token_response(const QString& reply_json);
    void on_login_with_token_error(const QString& reply_json);
    void on_trainer_close_signal(int index);
    void on_open_gto_trainer_signal(const tv::TrainerSettings& settings);
    void on_open_review_trainer_signal(const tv::SessionReviewInfo& info);
    void update_info_status_changed(const QVariantMap& progress);
    void prompt_restart();
    void on_update_failed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_title_bar();
    void build_side_bar();
    void fetch_updates();
    void open_connection();
    void start_worker_if_needed();
    void show_page(TabBarItemId identifier, int index);

    std::unique_ptr<MyAppModel> m_model;
    std::unique_ptr<MyAppController> m_controller;
    // Declared after the controller: the windows hold it and go first.
    TrainerWindows m_trainer_windows;
    QRect m_start_geometry;
    bool m_worker_initialised = false;
    bool m_full_screen = false;
    bool m_reconnecting = false;
    bool m_closed = false;
    bool m_ends_application = false;

    HTabBarWidget* m_title_bar = nullptr;
    TabBarItem* m_name_item = nullptr;
    LoginView* m_login_view = nullptr;
    Updater* m_updater = nullptr;
    VTabBarWidget* m_side_bar = nullptr;
    QStackedWidget* m_page_stack = nullptr;
    PreflopTab* m_preflop_tab = nullptr;
    PostflopTab* m_postflop_tab = nullptr;
    GtoTrainerTab* m_trainer_tab = nullptr;
    GTOTrainerWindow::Options m_trainer_options;
    ErrorMessageView* m_message_view = nullptr;
    LoadingIndicatorView* m_loading_view = nullptr;
    QLabel* m_version_label = nullptr;
    CustomSizeGrip* m_size_grip = nullptr;
};

// The interface's entry: makes the application and the main window and runs the event loop; returns
// the loop's exit code.
int start_gui(int& argc, char** argv);

} // namespace tv
