/*
 * Builds the main window, joins model, controller, solver worker and updater, and decides what is
 * on show. start() shows the window, opens the connection and asks for the server's version; a
 * different version goes to the updater, other outcomes to init_login_status. From there the login
 * state leads: the model's signal reaches on_user_login_changed, which swaps the login area for
 * the pages or back. Slow requests run as jobs on the worker while a JobWait waits, and job
 * callbacks return to this thread through queued signals. The solver and the connection are shut
 * down once, guarded by m_closed.
 */
#include "shell/my_app_view.h"

#include "foundation/constants.h"
#include "foundation/json.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "server/credential_store.h"
#include "server/server_protocol.h"
#include "server/user_client.h"
#include "shell/feature_development_tab.h"
#include "shell/job_wait.h"
#include "shell/login_view.h"
#include "shell/maintenance_screens.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/overlays.h"
#include "shell/solver_glue.h"
#include "shell/updater.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "trainer/model/session_files.h"
#include "trainer/view/charts/gto_trainer_chart_view.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/pages/preflop_tab.h"
#include "widgets/custom_button.h"
#include "widgets/custom_size_grip.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tv {

namespace {

// Shares of the window's height and width. In a window of 1400 by 900 the title bar is 60 high and
// the side bar 50 wide.
constexpr qreal TITLE_BAR_FACTOR = 1.0 / 15.0;
constexpr qreal SIDE_BAR_FACTOR = 1.0 / 28.0;

// Gives an empty string when the reply is no object, the key is absent or its value is no string,
// so callers need only one test.
std::string text_of(const nlohmann::ordered_json& reply, const char* key)
{
    if (!reply.is_object() || !reply.contains(key) || !reply[key].is_string())
        return {};
    return reply[key].get<std::string>();
}

// Set by the start-up benchmark: the first paint of the login screen writes a line to the error
// stream and ends the run.
constexpr const char* EXIT_WHEN_LOGIN_DRAWN_VARIABLE = "TARNVALE_EXIT_WHEN_LOGIN_DRAWN";

// Runs `then` once, queued after the first paint of the login area with `screen` on it (any screen
// when SCREEN_COUNT).
class AfterFirstLoginPaint : public QObject {
public:
    // A child of the view, so it is deleted with it and the caller need not keep the pointer. The
    // filter sits on the viewport because a scroll area's content is painted there and not on the
    // view itself.
    AfterFirstLoginPaint(LoginView* view, LoginView::Screen screen, std::function<void()> then)
        : QObject(view)
        , m_view(view)
        , m_screen(screen)
        , m_then(std::move(then))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done && m_view->isVisible()
            && (m_screen == LoginView::SCREEN_COUNT ? m_view->visible_screen() != LoginView::SCREEN_COUNT
                                                    : m_view->visible_screen() == m_screen)) {
            // Set before the call is queued, so that further paints do not queue it again.
            m_done = true;
            // Queued, so this paint finishes first.
            QMetaObject::invokeMethod(qApp, m_then, Qt::QueuedConnection);
        }
        // The base returns false, so the paint event still reaches the viewport.
        return QObject::eventFilter(watched, event);
    }

private:
    LoginView* m_view;
    LoginView::Screen m_screen;
    std::function<void()> m_then;
    bool m_done = false;
};

} // namespace

QRect MyAppView::compute_start_geometry(int screen_width, int screen_height)
{
    return compute_start_geometry(QRect(0, 0, screen_width, screen_height));
}

namespace {

// The largest window of the window's ratio inside `area`, centred horizontally, at the area's top.
QRect fit_window(const QRect& area)
{
    // Starts from the full height and turns to the full width only when that window would be too
    // wide. With a ratio of 1.5, an area of 1200 by 1000 first gives 1500 by 1000 and then 1200 by
    // 800.
    int height = area.height();
    int width = static_cast<int>(height * GUI_APP_RATIO);
    if (width > area.width()) {
        width = area.width();
        height = static_cast<int>(width / GUI_APP_RATIO);
    }
    return QRect(area.x() + (area.width() - width) / 2, area.y(), width, height);
}

} // namespace

QRect MyAppView::compute_start_geometry(const QRect& available)
{
    // A tenth of the height kept free above and below, and as much on either side.
    const int margin = available.height() / 10;
    QRect window = fit_window(available.adjusted(margin, margin, -margin, -margin));
    // fit_window puts the window at the top of its area. When the width was the limit some height
    // is left over, and this centres the window in it.
    window.moveTop(available.y() + (available.height() - window.height()) / 2);
    return window;
}

QRect MyAppView::compute_full_screen_geometry(const QRect& available)
{
    return fit_window(available);
}

QRect MyAppView::available_screen_area()
{
    const QRect screen_size(0, 0, SCREEN_WIDTH(), SCREEN_HEIGHT());
    // The screen the device constants were taken from, less its panels.
    if (QScreen* screen = QGuiApplication::primaryScreen();
        screen && screen->geometry().size() == screen_size.size())
        return screen->availableGeometry();
    // Used when there is no primary screen, or when its size is no longer the one the constants
    // were taken from.
    return screen_size;
}

// Raises the request to the minimum and then shrinks the side that is too long for the ratio. With
// a ratio of 1.5 and a minimum of 600 by 400, a request of 1000 by 500 becomes 750 by 500. The
// minimum is applied again at the end and wins over the ratio, since the shrinking may have gone
// below it.
QSize MyAppView::aspect_size(QSize requested, QSize minimum)
{
    qreal width = std::max(requested.width(), minimum.width());
    qreal height = std::max(requested.height(), minimum.height());
    if (width / height > GUI_APP_RATIO)
        width = height * GUI_APP_RATIO;
    else
        height = width / GUI_APP_RATIO;
    return QSize(std::max(static_cast<int>(width), minimum.width()),
        std::max(static_cast<int>(height), minimum.height()));
}

MyAppView::MyAppView(CredentialStore& store, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(Localizable::text("mainWindowTitle"));
    m_start_geometry = compute_start_geometry(available_screen_area());

    // The order follows the dependencies: the controller takes the model, the client and the error
    // handler take the controller, and the worker is made from the controller last.
    m_model = std::make_unique<MyAppModel>(store);
    m_controller = std::make_unique<MyAppController>(m_model.get());
    m_model->client()->set_app_controller(m_controller.get());
    attach_solver_model(m_model->solver_model(), m_controller.get(), m_model->client());
    init_error_handler(m_controller.get());
    m_model->set_worker(create_solver_worker(m_controller.get(), m_controller.get()));

    connect(m_model.get(), &MyAppModel::user_logged_in_changed, this, &MyAppView::on_user_login_changed);
    // A token set by a login or a renewal reaches init_worker this way, so the code that sets it
    // need not start the server's solver itself.
    connect(m_model.get(), &MyAppModel::access_token_updated, this, &MyAppView::init_worker);
    connect(m_model.get(), &MyAppModel::loading_indicator_status_changed, this,
        &MyAppView::on_loading_indicator_status_changed);
    connect(m_model.get(), &MyAppModel::error_message_active_changed, this,
        &MyAppView::on_error_message_active_changed);
    log_solver_model_signals(m_model->solver_model(), this);
    // Job callbacks run on the job thread; these signals bring the replies back to this one.
    connect(this, &MyAppView::response_for_login_with_token, this, &MyAppView::on_login_with_token_response,
        Qt::QueuedConnection);
    connect(this, &MyAppView::error_for_login_with_token, this, &MyAppView::on_login_with_token_error,
        Qt::QueuedConnection);

    // The client only reads its settings here; the store is asked when the versions differ.
    MyAppController* controller = m_controller.get();
    // The callback holds the controller's pointer. This is sound because the destructor deletes
    // the updater while the controller still exists.
    m_updater = new Updater(
        read_client_config(), [controller] { controller->restart_application(); }, this);
    connect(m_updater, &Updater::status_info_changed_signal, this, &MyAppView::update_info_status_changed);
    // Only brings up the login area; show_login does not choose which of its screens is on it.
    connect(m_updater, &Updater::update_running_signal, this, &MyAppView::show_login);
    connect(m_updater, &Updater::no_update_needed_signal, this, &MyAppView::init_login_status);
    connect(m_updater, &Updater::restart_needed_signal, this, &MyAppView::prompt_restart);
    connect(m_updater, &Updater::update_failed_signal, this, &MyAppView::on_update_failed);

    // Frame.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Never larger than the screen can hold.
    const QRect available = available_screen_area();
    setMinimumSize(std::min(static_cast<int>(MIN_MAIN_WINDOW_WIDTH()), available.width()),
        std::min(MIN_MAIN_WINDOW_HEIGHT(), available.height()));
    setGeometry(m_start_geometry);
    if (m_model->style_sheet_loaded() && qApp)
        qApp->setStyleSheet(m_model->style_sheet());

    // Stacking order is creation order: title bar, login view, side bar, pages, overlays, grip.
    build_title_bar();

    m_login_view = new LoginView(m_model.get(), m_controller.get(), this);
    connect(m_login_view, &LoginView::exit_app_signal, this, &MyAppView::exit);
    connect(m_login_view, &LoginView::reconnect_signal, this, &MyAppView::reconnect);
    m_login_view->populate_scene();
    m_login_view->hide();

    build_side_bar();
    m_page_stack = new QStackedWidget(this);
    const QRect& g = m_start_geometry;
    m_preflop_tab = new PreflopTab(g.x(), g.y(), g.width(), g.height(), m_page_stack);
    m_postflop_tab
        = new PostflopTab(g.x(), g.y(), g.width(), g.height(), m_model->solver_controller(), m_page_stack);
    connect(m_preflop_tab, &PreflopTab::postflop_switch_signal, this, &MyAppView::on_postflop_switch_needed);
    // The order in which pages are added fixes their indices: preflop 0, postflop 1, trainer 2,
    // development 3. The show_..._tab methods and widget(3) in on_user_login_changed depend on it.
    m_page_stack->addWidget(m_preflop_tab);
    m_page_stack->addWidget(m_postflop_tab);
    m_trainer_tab = new GtoTrainerTab(m_page_stack);
    connect(
        m_trainer_tab, &GtoTrainerTab::open_gto_trainer_signal, this, &MyAppView::on_open_gto_trainer_signal);
    connect(
        m_trainer_tab, &GtoTrainerTab::open_session_signal, this, &MyAppView::on_open_review_trainer_signal);
    m_page_stack->addWidget(m_trainer_tab);
    m_page_stack->addWidget(
        new DevelopmentTab(m_start_geometry.x(), m_start_geometry.y(), m_start_geometry.width(),
            m_start_geometry.height(), m_controller.get(), m_model.get(), m_page_stack));
    m_side_bar->hide();
    m_page_stack->hide();

    m_message_view = new ErrorMessageView(m_model.get(), m_controller.get(), this);
    m_message_view->populate_scene();
    m_message_view->hide();
    m_loading_view = new LoadingIndicatorView(this);
    m_loading_view->populate_scene();
    m_loading_view->hide();

    m_version_label = new QLabel(QStringLiteral("v") + QString::fromLatin1(APP_VERSION), m_title_bar);
    m_version_label->hide();
    m_size_grip = new CustomSizeGrip(1.0 / 30.0, this);
    connect(m_size_grip, &CustomSizeGrip::user_resized, this, &MyAppView::custom_resize_event);
    m_size_grip->raise();

    update_positions();
}

MyAppView::~MyAppView()
{
    // A window destroyed without a close event still has to end the solver and the connection;
    // after closeEvent this is skipped.
    if (!m_closed) {
        m_closed = true;
        exit_solver(m_model->solver_controller());
        m_model->client()->disconnect();
    }
    // Its check and download threads end here, before the views and the model go.
    delete m_updater;
    m_updater = nullptr;
    // The views read the model; they go before it. The job queue's thread is joined when the queue
    // goes with the controller.
    for (QWidget* child : { static_cast<QWidget*>(m_size_grip), static_cast<QWidget*>(m_loading_view),
             static_cast<QWidget*>(m_message_view), static_cast<QWidget*>(m_page_stack),
             static_cast<QWidget*>(m_side_bar), static_cast<QWidget*>(m_login_view),
             static_cast<QWidget*>(m_title_bar) })
        delete child;
}

void MyAppView::build_title_bar()
{
    m_title_bar = new HTabBarWidget(this, TITLE_BAR_FACTOR);
    const auto H = TabBarItemOrientation::HORIZONTAL;
    m_name_item
        = new TabBarItem(3, 1, TabBarItemId::SETTINGS_TAB, H, { "logoname", "logoname", "logoname" }, 0.55);
    // The logo takes no clicks. It carries the identifier of the settings tab but is not connected
    // to tab_changed, so a change of page does not reach it.
    m_name_item->set_user_interaction_allowed(false);
    m_title_bar->add_left_bar_item(m_name_item);

    auto* power
        = new TabBarItem(0.33, 1, TabBarItemId::POWER_OFF_TAB, H, { "exit", "exit_highlight", "exit" }, 0.28);
    auto* maximize = new TabBarItem(
        0.33, 1, TabBarItemId::MINIMIZE, H, { "maximize", "maximize_highlight", "maximize" }, 0.28);
    auto* minimize = new TabBarItem(
        0.33, 1, TabBarItemId::MINIMIZE, H, { "minimize", "minimize_highlight", "minimize" }, 0.28);
    auto* settings = new TabBarItem(1, 1, TabBarItemId::SETTINGS_TAB, H,
        { "settings_default", "settings_highlighted", "settings_selected" }, 0.6);
    // These three act on the window at once and stand for no page, so they cannot be selected.
    for (TabBarItem* item : { power, maximize, minimize })
        item->set_is_selectable(false);
    minimize->set_background_color(Qt::transparent);
    connect(minimize, &TabBarItem::clicked, this, &MyAppView::minimize);
    connect(maximize, &TabBarItem::clicked, this, &MyAppView::perform_full_screen_change);
    connect(power, &TabBarItem::clicked, this, &MyAppView::exit);
    for (TabBarItem* item : { power, maximize, minimize, settings }) {
        m_title_bar->add_right_bar_item(item);
        connect(this, &MyAppView::tab_changed, item, &TabBarItem::update_status);
    }
    settings->hide();
    // Items take their size from the bar; the first pass adopts them, the second sizes them.
    for (TabBarItem* item : { m_name_item, power, maximize, minimize, settings })
        connect(m_title_bar, &HTabBarWidget::geometry_changed_signal, item, &TabBarItem::update_geometry);
    m_title_bar->redraw();
}

void MyAppView::build_side_bar()
{
    m_side_bar = new VTabBarWidget(this, SIDE_BAR_FACTOR);
    struct Row {
        TabBarItemId identifier;
        TabBarItemIcons icons;
        qreal scale;
        const char* label;
        void (MyAppView::*click)();
    };
    // Each row joins a page's identifier, icons and caption to the method that shows it. A new
    // page needs a row here, its place in the page stack and a show method with the matching
    // index.
    const Row rows[] = {
        { TabBarItemId::PREFLOP_TAB, { "preflop", "preflop_h", "preflop_s" }, 1.0, "Preflop",
            &MyAppView::show_preflop_tab },
        { TabBarItemId::POSTFLOP_TAB, { "postflop", "postflop_h", "postflop_s" }, 0.8, "Postflop",
            &MyAppView::show_postflop_tab },
        { TabBarItemId::GTO_TRAINER, { "gto_trainer", "gto_trainer_h", "gto_trainer_s" }, 0.6, "Trainer",
            &MyAppView::show_gto_trainer_tab },
        { TabBarItemId::DEVELOPMENT_TAB, { "dev", "dev_h", "dev_s" }, 0.65, "Dev",
            &MyAppView::show_development_tab },
    };
    const auto V = TabBarItemOrientation::VERTICAL;
    for (const Row& row : rows) {
        auto* item = new TabBarItem(1, 1, row.identifier, V, row.icons, row.scale);
        // row.click is a pointer to a member function, so each item is connected straight to its
        // own show method.
        connect(item, &TabBarItem::clicked, this, row.click);
        connect(this, &MyAppView::tab_changed, item, &TabBarItem::update_status);
        m_side_bar->add_top_bar_item(item);
        // Each icon is followed by its caption, an item of its own that takes no clicks.
        auto* label = new TabBarItem(1, 0.32, TabBarItemId::LABEL, V, {}, 1.0);
        label->set_description(QString::fromLatin1(row.label));
        label->set_user_interaction_allowed(false);
        m_side_bar->add_top_bar_item(label);
    }
    // Runs over the bar's own list, which by now holds icons and captions alike. As in the title
    // bar, redraw() follows the connections so that the items do not miss their size.
    for (TabBarItem* item : m_side_bar->top_items())
        connect(m_side_bar, &VTabBarWidget::geometry_changed_signal, item, &TabBarItem::update_geometry);
    m_side_bar->redraw();
    m_side_bar->enable_tabs();
}

// Shows the page at `index` and tells the bar items which identifier is current. The two must
// belong together, as nothing here checks them against each other.
void MyAppView::show_page(TabBarItemId identifier, int index)
{
    Q_EMIT tab_changed(identifier);
    m_page_stack->setCurrentIndex(index);
}

void MyAppView::on_postflop_switch_needed(
    const QString& situation, const QString& stack, const QString& action)
{
    // The page gets its spot before it comes to the front, so it does not appear with the former
    // one.
    m_postflop_tab->initialize_postflop_switch(situation, stack, action);
    show_postflop_tab();
}

void MyAppView::show_preflop_tab()
{
    show_page(TabBarItemId::PREFLOP_TAB, 0);
}
void MyAppView::show_postflop_tab()
{
    show_page(TabBarItemId::POSTFLOP_TAB, 1);
}
void MyAppView::show_gto_trainer_tab()
{
    show_page(TabBarItemId::GTO_TRAINER, 2);
}
void MyAppView::show_development_tab()
{
    show_page(TabBarItemId::DEVELOPMENT_TAB, 3);
}

void MyAppView::update_positions()
{
    // The grip is the last child the constructor makes. Until it exists, a resize event could meet
    // children that are not there yet; the constructor calls this itself once all are built.
    if (!m_size_grip)
        return;
    const int W = width();
    const int H = height();
    const qreal th = H * TITLE_BAR_FACTOR;
    const qreal lw = W * SIDE_BAR_FACTOR;
    m_title_bar->setGeometry(0, 0, W, int(th));
    m_title_bar->redraw();
    const QRect content(0, int(th), W, H - int(th));
    // Only the half on show is sized: side bar and pages after a login, the login area before it.
    // The other half keeps its old size, so whoever changes the login state's view has to call
    // this again.
    if (m_model->user_logged_in().value_or(false)) {
        m_page_stack->setGeometry(int(lw), int(th), W - int(lw), H - int(th));
        m_side_bar->setGeometry(0, int(th), int(lw), H - int(th));
        m_side_bar->redraw();
    } else {
        m_login_view->setGeometry(content);
    }
    // The overlays span everything below the title bar, side bar included, so the title bar's
    // buttons stay within reach.
    m_message_view->setGeometry(content);
    m_loading_view->setGeometry(content);

    // The label is a quarter of the title bar high and begins 2.27 label heights above the bar's
    // bottom: a bar of 60 gives a height of 15 and a top of 25.95, cut to 25.
    const qreal label_height = th / 4;
    const qreal label_left = m_name_item->x() + 1.02 * m_name_item->width();
    m_version_label->setGeometry(
        int(label_left), int(th - 2.27 * label_height), int(1.5 * th), std::max(1, int(label_height)));
    QFont font = m_version_label->font();
    // QFont takes only pixel sizes above zero, which a very low title bar would not give.
    font.setPixelSize(std::max(1, int(label_height)));
    m_version_label->setFont(font);
    m_version_label->setStyleSheet(
        QStringLiteral("background: transparent; color: %1;").arg(QColor(COLOR_UI_GRAY_3).name()));

    const int grip = W / 60;
    m_size_grip->setGeometry(W - grip, H - grip, grip, grip);
    m_size_grip->raise();
}

void MyAppView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    update_positions();
}

void MyAppView::custom_resize_event(QPoint position)
{
    // The window grows no further than the screen's right and bottom edges.
    const QRect available = available_screen_area();
    // QRect::right() is the last column inside, so 1 is added to get the edge. On a screen 1920
    // wide that starts at 0, a window at x 100 can become 1820 wide. The height works the same
    // way.
    const QSize requested(std::min(position.x(), available.right() + 1 - x()),
        std::min(position.y(), available.bottom() + 1 - y()));
    resize(aspect_size(requested, minimumSize()));
}

// Switches between the largest window of the fixed ratio and the start geometry; Qt's own
// full-screen state is not used. A size the user dragged in between is not restored.
void MyAppView::perform_full_screen_change()
{
    if (!m_full_screen) {
        setGeometry(compute_full_screen_geometry(available_screen_area()));
    } else {
        setGeometry(m_start_geometry);
    }
    m_full_screen = !m_full_screen;
}

void MyAppView::minimize()
{
    showMinimized();
}

void MyAppView::exit()
{
    // The trainer windows go before the main window closes. closeEvent does the same again for a
    // window that is closed some other way.
    m_trainer_windows.exit_all();
    close();
}

// Has `make` build a trainer window for the next index, shows it and records it. The result is
// that index, or 0 when no window was made, so 0 must not be used as a window's index.
int MyAppView::open_trainer_window(const std::function<QWidget*(int index, const QRect& geometry)>& make)
{
    const int index = m_trainer_windows.next_index();
    // There is no screen here when the window's centre lies outside all of them; the primary
    // screen then serves.
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, SCREEN_WIDTH(), SCREEN_HEIGHT());
    QWidget* window = make(index, TrainerWindows::window_geometry(geometry(), area));
    if (!window)
        return 0;
    // The window is known only as a QWidget, so the signal is looked up and connected by name.
    // Without the check, a window that lacks it would make connect fail with a warning.
    if (window->metaObject()->indexOfSignal("close_signal(int)") >= 0)
        connect(window, SIGNAL(close_signal(int)), this, SLOT(on_trainer_close_signal(int)));
    window->show();
    m_trainer_windows.insert(index, window);
    return index;
}

void MyAppView::on_trainer_close_signal(int index)
{
    m_trainer_windows.close(index);
}

void MyAppView::on_open_gto_trainer_signal(const TrainerSettings& settings)
{
    GTOTrainerWindow* window = nullptr;
    // The lambda passes the typed pointer out through `window`, as open_trainer_window knows only
    // QWidget. Capturing by reference is enough, because it is called before that method returns.
    const int index = open_trainer_window([&](int i, const QRect& g) {
        window = new GTOTrainerWindow(g.x(), g.y(), g.width(), g.height(), i, m_controller.get(),
            GTOTrainerModes::TRAIN, m_trainer_options);
        return window;
    });
    if (!index)
        return;
    // The settings go in first, so that the initial hand is loaded with them.
    window->set_settings(settings);
    window->load_initial_hand();
}

void MyAppView::on_open_review_trainer_signal(const SessionReviewInfo& info)
{
    GTOTrainerWindow* window = nullptr;
    const int index = open_trainer_window([&](int i, const QRect& g) {
        window = new GTOTrainerWindow(g.x(), g.y(), g.width(), g.height(), i, m_controller.get(),
            GTOTrainerModes::REVIEW, m_trainer_options);
        return window;
    });
    // Index 0 means that no window was made, and `window` must not be used then.
    if (index)
        window->prepare_for_review(info);
}

void MyAppView::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        m_trainer_windows.exit_all();
        // The solver is ended while the connection is still open; only then is the client
        // disconnected.
        exit_solver(m_model->solver_controller());
        m_model->client()->disconnect();
    }
    QMainWindow::closeEvent(event);
    // Set by start_gui. Without it, closing the window leaves the application running.
    if (m_ends_application)
        QCoreApplication::quit();
}

// Does nothing when the worker already runs, so each path that is about to queue a job can call it
// first.
void MyAppView::start_worker_if_needed()
{
    SolverWorker* worker = m_model->worker();
    if (worker && !worker->is_running())
        worker->start_worker();
}

void MyAppView::start()
{
    // Shown first, so that the window is on screen while the requests below are waited for.
    show();
    start_worker_if_needed();
    fetch_updates();
}

// Opens the connection on the job thread and returns when that job is done. The job has no reply
// to give: whether it worked is asked afterwards with is_connected().
void MyAppView::open_connection()
{
    start_worker_if_needed();
    UserClient* client = m_model->client();
    JobWait wait;
    m_model->worker()->add_work(
        [client]() -> JobReply {
            client->init_connection();
            return std::nullopt;
        },
        "init_connection", wait.done_callback());
    oprint("Is waiting for Loop exit...");
    wait.wait();
}

void MyAppView::fetch_updates()
{
    open_connection();
    // Asked on the job thread: while a slow or huge answer comes in, the window keeps drawing and
    // shows its busy state.
    auto answer = std::make_shared<nlohmann::ordered_json>();
    MyAppController* controller = m_controller.get();
    JobWait wait;
    m_model->worker()->add_work(
        [controller, answer]() -> JobReply {
            *answer = controller->get_current_software_version();
            return std::nullopt;
        },
        "request_current_version", wait.done_callback());
    oprint("Is waiting for Loop exit...");
    wait.wait();
    // Read only after wait(), when the job has finished writing it.
    const nlohmann::ordered_json& reply = *answer;
    const std::string version = text_of(reply, "software_version");
    // Without success or without a version there is nothing to compare, and the run goes on to
    // init_login_status, which picks the screen by the state of the connection.
    if (reply_has_success(reply) && !version.empty()) {
        // Any difference counts, be the server's version higher or lower.
        if (version != APP_VERSION) {
            oprint("[MyAppView] Software update is needed. Check for updates now...");
            // Returns at once; the updater's signals lead on to the update or the login screen.
            m_updater->check_for_updates();
            return;
        }
        oprint("[MyAppView] Software is currently up-to-date. No update check needed.");
    }
    init_login_status();
}

void MyAppView::reconnect()
{
    // A second click while the first one waits would nest another wait.
    if (m_reconnecting)
        return;
    m_reconnecting = true;
    ServerMaintenanceScreen* screen = m_login_view->maintenance_screen();
    CustomButton* button = screen->reconnect_button();
    // Disabled during the try and enabled again after it, whether or not the connection came up.
    button->set_disabled(true);
    // Each try answers for itself: the line of a failed one goes while the next one runs.
    screen->error_message_changed(QString());
    open_connection();
    button->set_disabled(false);
    m_reconnecting = false;
    if (!m_model->client()->is_connected())
        screen->error_message_changed(QString::fromLatin1(server::ResponseError::NOT_CONNECTED));
    // Shows the login screen if the try succeeded and the maintenance screen, with the line just
    // set, if it failed.
    init_login_status();
}

void MyAppView::init_login_status()
{
    if (!m_model->client()->is_connected()) {
        m_login_view->show_server_maintenance_screen();
        // The screen says the server cannot be reached; the card of the failed request that brought
        // us here would only cover it. Messages reach the controller queued, so this goes after them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_login_view->visible_screen() == LoginView::MAINTENANCE
                    && m_model->error_message_active())
                    m_controller->hide_error_message();
            },
            Qt::QueuedConnection);
    } else
        m_login_view->show_login_screen();
    // Meant to be sent even if the state is false already: the model emits each time, and
    // on_user_login_changed(false) then tries the kept login or shows the login area.
    m_controller->change_user_logged_in_status(false);
}

void MyAppView::show_login()
{
    m_login_view->update_scene();
    m_login_view->show();
}

// Brings up the pages after a login. Otherwise it hides them and, if the user chose to stay logged
// in, tries to log in with the stored refresh token; when the setting, the token or its renewal is
// lacking, it ends at show_login().
void MyAppView::on_user_login_changed(bool value)
{
    if (value) {
        m_login_view->hide();
        // The feature list is fetched as a job that this waits for.
        if (auto* features = qobject_cast<DevelopmentTab*>(m_page_stack->widget(3)))
            features->populate_scene();
        show_preflop_tab();
        m_version_label->show();
        m_side_bar->show();
        m_page_stack->show();
    } else {
        m_side_bar->hide();
        m_page_stack->hide();
        if (KEEP_ME_LOGGED_IN()) {
            oprint("[MyAppView] KEEP ME LOGGED IN is checked");
            const std::string refresh = m_model->refresh_token();
            if (!refresh.empty()) {
                oprint("[MyAppView] Refresh token exists");
                // Runs on this thread and not as a job. The new token is set inside the call, and
                // its signal runs init_worker directly, so on the first token the server's solver
                // has been started by the time this returns.
                auto reply = m_controller->get_access_token(refresh);
                const std::string access = m_model->access_token();
                if (reply_has_success(reply) && !access.empty()) {
                    oprint("[MyAppView] Successfully received access token");
                    start_worker_if_needed();
                    MyAppController* controller = m_controller.get();
                    JobWait wait;
                    m_model->worker()->add_work(
                        [controller, access]() -> JobReply {
                            return controller->login_user_with_token(access);
                        },
                        "login_user_with_token", wait.done_callback(),
                        [this](const nlohmann::ordered_json& r) {
                            Q_EMIT response_for_login_with_token(QString::fromStdString(r.dump()));
                        },
                        [this](const nlohmann::ordered_json& r) {
                            Q_EMIT error_for_login_with_token(QString::fromStdString(r.dump()));
                        });
                    m_worker_initialised = true;
                    oprint("Is waiting for Loop exit...");
                    wait.wait();
                    // Leaves without showing the login area. On success the model's login signal
                    // comes back here with true; on failure on_login_with_token_error shows it.
                    return;
                }
                // The reply may hold tokens, so that entry is taken out before it is logged.
                if (reply.is_object())
                    reply.erase("token");
                oprint("[MyAppView] Get access token response:", reply.dump());
            }
        }
        show_login();
    }
    // The login state decides which half is laid out, so the half just shown gets its size here.
    update_positions();
    update();
}

void MyAppView::on_login_with_token_response(const QString& reply_json)
{
    // With exceptions turned off, text that cannot be parsed gives a discarded value and does not
    // throw.
    const auto reply = nlohmann::ordered_json::parse(reply_json.toStdString(), nullptr, false);
    if (reply_has_success(reply))
        oprint("[MyAppView] Successfully logged in with access token");
    update_positions();
    update();
}

// The login area was held back while the token login ran, and is needed now that it has failed.
void MyAppView::on_login_with_token_error(const QString&)
{
    show_login();
    update_positions();
    update();
}

// Starts the server's solver on the first access token that is not empty, once for this window.
// Later tokens return at the check.
void MyAppView::init_worker()
{
    // An empty token cannot start the server solver; the next real token does.
    if (m_worker_initialised || m_model->access_token().empty())
        return;
    start_worker_if_needed();
    SolverController* solver = m_model->solver_controller();
    JobWait wait;
    m_model->worker()->add_work(
        [solver]() -> JobReply {
            start_server_solver(solver);
            return std::nullopt;
        },
        "start_solver", wait.done_callback());
    // Set before the wait: a token signal that arrives while it waits would otherwise queue a
    // second start.
    m_worker_initialised = true;
    oprint("Is waiting for Loop exit...");
    wait.wait();
}

void MyAppView::update_info_status_changed(const QVariantMap& progress)
{
    oprint("Downloaded:", progress.value("downloaded").toLongLong(), "/",
        progress.value("total").toLongLong(), "(%", progress.value("percent_complete").toDouble(),
        ") time left:", progress.value("time").toDouble(),
        "status:", progress.value("status").toString().toStdString());
    // A key that is absent from the map reads as 0, here and in the log above.
    m_login_view->get_updater_screen()->set_progress_value(progress.value("percent_complete").toDouble());
}

void MyAppView::prompt_restart()
{
    UpdaterScreen* screen = m_login_view->get_updater_screen();
    // The connection is unique, so a second prompt does not add another one and a click asks for
    // one restart.
    connect(
        screen, &UpdaterScreen::restart_signal, m_updater, &Updater::restart_program, Qt::UniqueConnection);
    // Fills the bar, whatever the last progress report said.
    screen->set_progress_value(100.0);
    screen->message_changed(QStringLiteral("To install update pls restart program"));
    screen->set_restart_button_active(true);
}

void MyAppView::on_update_failed(const QString& message)
{
    // Nothing was installed: the run goes on with this version, on the login road.
    m_login_view->get_updater_screen()->set_restart_button_active(false);
    // Picks by the same test as init_login_status below, so the message stands on the screen that
    // is about to appear. The casts give both branches the common type that the conditional needs.
    AccountScreen* target = m_model->client()->is_connected()
        ? static_cast<AccountScreen*>(m_login_view->login_screen())
        : static_cast<AccountScreen*>(m_login_view->maintenance_screen());
    target->error_message_changed(QStringLiteral("The update could not be installed: ") + message);
    init_login_status();
}

void MyAppView::on_loading_indicator_status_changed(bool value)
{
    if (value) {
        m_loading_view->start_spinner();
        m_loading_view->show();
        m_loading_view->update_scene();
    } else {
        // Stopped as well as hidden, so that the spinner does not go on turning unseen.
        m_loading_view->stop_spinner();
        m_loading_view->hide();
    }
}

void MyAppView::on_error_message_active_changed(bool value)
{
    if (value) {
        m_message_view->show();
        m_message_view->update_scene();
        // A trainer window's failure comes here too: the card is not left behind that window.
        if (isVisible() && !isActiveWindow()) {
            raise();
            activateWindow();
        }
    } else {
        m_message_view->hide();
    }
}

int start_gui(int& argc, char** argv)
{
    // QApplication keeps references to argc and argv, so both must stay valid for as long as it
    // exists.
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 1200 by 700 at a pixel ratio of 1 stands in, so the constants still get
    // usable values.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1200, 700);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const double dpi = screen ? screen->logicalDotsPerInch() : REF_DPI;
    // Comes before the window is made, because its start geometry and minimum size are worked out
    // from these constants.
    init_device_constants(geometry.width(), geometry.height(), ratio, dpi);
    cprint("h: ", SCREEN_HEIGHT(), "w: ", SCREEN_WIDTH(), "px-r: ", DEVICE_PIXEL_RATIO(),
        "dpi: ", DEVICE_DPI(), "(factor: ", DPI_SCALE_FACTOR(), ")");
    // No text asks for an italic face: those wait until the first screen is drawn. Each registration
    // makes Qt read every application font again at its next look-up, so they come in one go.
    load_fonts(FontFaces::UPRIGHT);
    register_chart_fonts();
    // The trainer sessions are read by the history page's loader, which the main window starts, off
    // the interface thread: a large history never delays the first paint.

    KeychainCredentialStore store;
    // Declared after the store and therefore destroyed before it: the model inside keeps a
    // reference to the store.
    MyAppView window(store);
    window.set_ends_application(true);
    new AfterFirstLoginPaint(
        window.login_view(), LoginView::SCREEN_COUNT, [] { load_fonts(FontFaces::ITALIC); });
    if (qEnvironmentVariableIsSet(EXIT_WHEN_LOGIN_DRAWN_VARIABLE)) {
        // Waits for the login screen itself; the maintenance screen does not end the run.
        new AfterFirstLoginPaint(window.login_view(), LoginView::LOGIN, [] {
            std::fputs("[MAIN] Login screen drawn\n", stderr);
            std::fflush(stderr);
            QCoreApplication::quit();
        });
    }
    window.start();
    return app.exec();
}

} // namespace tv
