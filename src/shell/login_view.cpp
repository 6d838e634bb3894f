/*
 * Builds the login area: a graphics view whose scene holds the account cards, with the login form
 * itself defined here. A card never opens another card directly: its links emit signals,
 * make_screen() ties those to the view's show_ methods, and these end in show_screen(), which
 * swaps the visible card and clears what the old one must not keep. A login runs as a job on the
 * worker while login() waits in a local event loop, and a failure comes back as JSON text through
 * a queued signal to the card's red line. Sizes flow from the view: a resize changes the scene
 * rectangle, the cards resize from that, and update_scene() centres them afterwards.
 */
#include "shell/login_view.h"

#include "foundation/json.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "server/server_protocol.h"
#include "shell/job_wait.h"
#include "shell/maintenance_screens.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/password_screens.h"
#include "shell/registration_screens.h"
#include "sources/solver_worker.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>

namespace tv {

void style_text(
    QGraphicsTextItem* item, const QString& text, qreal pixel_size, int weight, const QColor& color)
{
    item->setPlainText(text);
    apply_font(item, pixel_size, weight, {}, color);
}

namespace {

// The fill is the card's own white, so the button blends into the card and reads as underlined
// blue text.
void make_link(CustomButton* button)
{
    button->set_fill_color(COLOR_WHITE);
    button->set_default_text_color(COLOR_UI_BLUE_3);
    button->set_underlined(true);
}

} // namespace

// The ratio is height per width, so a value below 1 gives a card wider than it is high. The title
// is looked up once here and kept, because each layout pass sets it again.
AccountScreen::AccountScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
    const char* title_key, bool low_title, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_controller(controller)
    , m_title(new QGraphicsTextItem(this))
    , m_error(new QGraphicsTextItem(this))
    , m_title_text(Localizable::text(title_key))
    , m_low_title(low_title)
{
    set_aspect_ration(aspect_ratio);
    set_fill_color(COLOR_WHITE);
}

QVariant AccountScreen::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The card is built without a scene and can't be sized until it has one, so it starts
    // following the scene's rectangle here. The value is null when the item leaves a scene, hence
    // the check.
    if (change == ItemSceneHasChanged) {
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(
                new_scene, &QGraphicsScene::sceneRectChanged, this, [this] { update_geometry(); },
                Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> AccountScreen::size_from_parent() const
{
    // Without a scene there is no height to take a share of, so no size is reported.
    if (!scene())
        return std::nullopt;
    const qreal h = scene()->sceneRect().height() * m_relative_height_factor;
    // With a scene 1000 high, a factor of 0.42 and a ratio of 100/121, the card is 420 high and
    // 420 / (100/121) = 508.2 wide. A ratio of 0 gives width 0 instead of a division by zero.
    return QSizeF(m_aspect_ration > 0 ? h / m_aspect_ration : 0, h);
}

// Fonts and positions are shares of the card's height: at 420 high the title is about 32 pixels
// and starts at 60 when low, at about 25 otherwise. Each text is styled before its bounding
// rectangle is read, since centring needs the width in the final font.
void AccountScreen::place_title_and_error()
{
    const qreal w = width();
    const qreal h = height();
    style_text(m_title, m_title_text, h / 13.0, QFont::Bold, COLOR_UI_GRAY_3);
    const qreal title_top = m_low_title ? h / 7.0 : h / 17.0;
    m_title->setPos((w - m_title->boundingRect().width()) / 2.0, title_top);
    style_text(m_error, m_error_text, h / 32.0, QFont::Normal, COLOR_UI_RED_ERROR);
    m_error->setPos(
        (w - m_error->boundingRect().width()) / 2.0, title_top + 1.5 * m_title->boundingRect().height());
}

void AccountScreen::place_children()
{
    place_title_and_error();
}

void AccountScreen::error_message_changed(const QString& text)
{
    // The text is stored as well as shown, because the next layout pass writes the error line
    // again from this member. Placing it again also recentres it for its new width.
    m_error_text = text;
    place_title_and_error();
}

void AccountScreen::on_server_connected()
{
    // The line goes only when it is exactly the not-connected code. Any other error, such as a
    // rejected login, has nothing to do with the connection and stays.
    if (m_error_text == QLatin1String(server::ResponseError::NOT_CONNECTED))
        error_message_changed(QString());
}

void AccountScreen::clear_inputs()
{
    // Setting an error text costs a layout of title and error line, so an empty line is left
    // alone.
    if (!m_error_text.isEmpty())
        error_message_changed(QString());
}

void AccountScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    // The corner radius grows with the card: about 8.5 for a width of 508.
    const qreal radius = width() / 60.0;
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
}

LoginScreen::LoginScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountScreen(relative_height_factor, aspect_ratio, controller, "loginTitle", true, parent)
    , m_username(new TextEdit(
          Localizable::text("loginUsernameTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_mail", "" }, this))
    , m_password(new TextEdit(
          Localizable::text("loginPasswordTitle"), 1.0 / 9.0, 7.0 / 9.0, { "login_lock", "login_eye" }, this))
    , m_forgot(new CustomButton(Localizable::text("loginPasswordForgottenTitle"), 0.1, 0.25, this))
    , m_change(new CustomButton(Localizable::text("changePasswordTitle"), 0.1, 0.25, this))
    , m_login_button(new CustomButton(Localizable::text("loginButtonTitle"), 1.0 / 9.0, 0.25, this))
    , m_register(new CustomButton(Localizable::text("registerRegisterButtonTitle"), 1.0 / 9.0, 0.25, this))
    , m_box_label(new QGraphicsTextItem(this))
{
    setObjectName("LoginScreen");
    m_password->hide_text(true);
    m_password->set_confirm_on_return(true);
    make_link(m_forgot);
    make_link(m_change);
    make_link(m_register);
    // Puts the link below its siblings, so where their rectangles overlap the others are drawn
    // over it and get the mouse first.
    m_register->setZValue(-1);
    m_login_button->set_disabled(true);

    // The two validity flags follow these four signals, and each change recomputes the button.
    // Both start false, which matches the button being disabled above.
    connect(m_username, &TextEdit::valid_user_input_changed_signal, this, [this] {
        m_username_valid = true;
        update_login_button();
    });
    connect(m_username, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_username_valid = false;
        update_login_button();
    });
    connect(m_password, &TextEdit::valid_user_input_changed_signal, this, [this] {
        m_password_valid = true;
        update_login_button();
    });
    connect(m_password, &TextEdit::invalid_user_input_changed_signal, this, [this] {
        m_password_valid = false;
        update_login_button();
    });
    // The two fields pass the focus to each other, so moving on from the password leads back to
    // the user name.
    connect(m_username, &TextEdit::changed_focus_input_signal, this, [this] { m_password->focus(); });
    connect(m_password, &TextEdit::changed_focus_input_signal, this, [this] { m_username->focus(); });
    // Confirming in the password field and clicking the button both run login(). That is why
    // login() tests m_waiting itself and doesn't leave it to the button's state.
    connect(m_password, &TextEdit::confirmed_input_signal, this, [this] { login(); });
    connect(m_username, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_password, &TextEdit::error_present_signal, this, &AccountScreen::on_error_present_signal);
    connect(m_login_button, &CustomButton::clicked, this, [this] { login(); });
    connect(m_register, &CustomButton::clicked, this, &LoginScreen::show_registration_screen);
    connect(m_forgot, &CustomButton::clicked, this, &LoginScreen::password_forgotten_clicked);
    connect(m_change, &CustomButton::clicked, this, &LoginScreen::change_password_clicked);
    // Queued, so the slot runs from the event loop of the thread this screen lives in, whichever
    // thread emits. The slot changes graphics items, which must happen on the interface thread.
    connect(
        this, &LoginScreen::error_for_login, this, &LoginScreen::on_error_for_login, Qt::QueuedConnection);
}

void LoginScreen::forget_passwords()
{
    m_password->clear();
    // The flag is reset by hand so that the button's state doesn't depend on whether clear()
    // reports the field as invalid.
    m_password_valid = false;
    update_login_button();
}

void LoginScreen::update_login_button()
{
    // Enabled needs both fields valid and no login under way: valid, valid and waiting still gives
    // a disabled button.
    m_login_button->set_disabled(!(m_username_valid && m_password_valid) || m_waiting);
}

void LoginScreen::login()
{
    // The trigger stays off while a login is waited for, so no second wait can start.
    if (m_waiting)
        return;
    SolverWorker* worker = m_controller->model()->worker();
    if (!worker)
        return;
    worker->start_worker();
    const std::optional<QString> user = m_username->get_text();
    const std::optional<QString> password = m_password->get_text();
    // A field that yields no text leaves its argument default-constructed, so login_user() can
    // tell it from an empty string.
    MyAppController::Arg user_arg, password_arg;
    if (user)
        user_arg = user->toStdString();
    if (password)
        password_arg = password->toStdString();
    // The job captures copies of the flag, the controller pointer and the two arguments. Ticking
    // the box or typing during the wait therefore doesn't alter the login already queued.
    const bool keep = m_keep;
    MyAppController* controller = m_controller;
    JobWait wait;
    // Set before the job is queued and before the loop below starts, as that loop delivers clicks
    // and key presses that can call login() again.
    m_waiting = true;
    update_login_button();
    worker->add_work([controller, user_arg, password_arg,
                         keep]() -> JobReply { return controller->login_user(user_arg, password_arg, keep); },
        "login_user", wait.done_callback(), {},
        [this](const nlohmann::ordered_json& reply) {
            // The reply travels as text so it fits a queued signal; on_error_for_login() parses it
            // back.
            Q_EMIT error_for_login(QString::fromStdString(reply.dump()));
        });
    // Runs a local event loop until the job's done callback fires. Painting, input and other slots
    // go on meanwhile, so the screen's state may have changed when this returns.
    wait.wait();
    m_waiting = false;
    update_login_button();
}

void LoginScreen::on_error_for_login(const QString& reply_json)
{
    // With exceptions turned off, malformed text gives a discarded value. That is not an object,
    // so the next test drops it.
    const auto reply = nlohmann::ordered_json::parse(reply_json.toStdString(), nullptr, false);
    if (!reply.is_object() || !reply.contains("error"))
        return;
    const auto& entry = reply["error"];
    std::string code, message;
    if (entry.is_object()) {
        // The code may be a string or a number. dump() would put quotes around a string, so
        // strings are read directly and only other types are dumped: 5 becomes "5".
        if (entry.contains("ReturnCode"))
            code = entry["ReturnCode"].is_string() ? entry["ReturnCode"].get<std::string>()
                                                   : entry["ReturnCode"].dump();
        if (entry.contains("ReturnMessage") && entry["ReturnMessage"].is_string())
            message = entry["ReturnMessage"].get<std::string>();
    }
    // A plain string is taken without quotes, which also lets on_server_connected() recognise the
    // not-connected code by comparing the line with it.
    const std::string entry_text = entry.is_string() ? entry.get<std::string>() : entry.dump();
    cprint("Error:", entry_text, "Return Code:", code, "Return Message:", message);
    // An error object with a ReturnMessage shows that message. One without it shows its JSON text,
    // and an error that is a plain string shows that string.
    error_message_changed(QString::fromStdString(message.empty() ? entry_text : message));
}

// The order matters, as items are placed from those set before them: the password from the user
// name, the box from the password, the label from the box, the links from the label and the
// register link from the login button.
void LoginScreen::place_children()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    const qreal field_x = (w - m_username->width()) / 2.0;
    m_username->setPos(field_x, h / 3.0);
    m_password->setPos(field_x, h / 3.0 + 1.4 * m_username->height());
    const qreal side = w / 35.0;
    // The box is not an item but a rectangle in the card's own coordinates, shared by paint() for
    // drawing and mouseReleaseEvent() for hit testing.
    m_box_rect = QRectF(field_x, m_password->pos().y() + m_password->height() + w / 35.0, side, side);
    style_text(
        m_box_label, Localizable::text("loginRememberTitle"), h / 32.0, QFont::DemiBold, COLOR_UI_GRAY_3);
    const qreal label_top = m_box_rect.center().y() - m_box_label->boundingRect().height() / 2.0;
    m_box_label->setPos(m_box_rect.x() + 1.2 * side, label_top);
    const qreal right = field_x + m_password->width();
    m_forgot->setPos(right - m_forgot->width(), label_top - m_forgot->height() / 3.0);
    m_change->setPos(
        right - m_change->width(), m_forgot->pos().y() + m_forgot->height() - m_change->height() / 4.0);
    // Placing the top 1.6 button heights above the card's bottom leaves 0.6 of a height free below
    // the button.
    m_login_button->setPos(right - m_login_button->width(), h - 1.6 * m_login_button->height());
    m_register->setPos(right - m_login_button->width() - m_register->width(), m_login_button->pos().y());
    // The child items repaint themselves when moved, but the painted box doesn't, so a repaint is
    // asked for.
    update();
}

void LoginScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // The card goes first, since its filled background would cover the box.
    AccountScreen::paint(painter, option, widget);
    const qreal side = m_box_rect.width();
    QPen pen(COLOR_UI_GRAY_3);
    pen.setWidthF(width() / 400.0);
    painter->setPen(pen);
    painter->setBrush(m_keep ? COLOR_UI_BLUE_3 : m_fill_color);
    painter->drawRoundedRect(m_box_rect, side / 6.0, side / 6.0);
}

void LoginScreen::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt sends the release to the item that accepted the press. Left to the default handling, the
    // press would be ignored and the box could not be toggled.
    event->accept();
}

void LoginScreen::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Only the square itself toggles the flag, not the label beside it. The repaint shows the new
    // fill.
    if (m_box_rect.contains(event->pos())) {
        m_keep = !m_keep;
        update();
    }
    event->accept();
}

LoginView::LoginView(MyAppModel* model, MyAppController* controller, QWidget* parent)
    : QGraphicsView(parent)
    , m_model(model)
    , m_controller(controller)
    , m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The scene rectangle equals the view's size, so one scene unit is one pixel. With no frame
    // and no scroll bars, nothing takes space away from it.
    m_scene->setSceneRect(0, 0, width(), height());
}

void LoginView::populate_scene()
{
    if (m_populated)
        return;
    m_populated = true;
    // One of these is the first thing the window shows; the others are made when first needed.
    make_screen(LOGIN);
    make_screen(MAINTENANCE);
    // make_screen() leaves a new screen hidden, so this makes the update screen the one visible at
    // the start.
    make_screen(UPDATER)->setVisible(true);
    update_scene();
}

// Makes a screen at most once and returns the stored one afterwards, so its signals are connected
// a single time. A new screen comes back hidden; showing it is left to the caller.
AccountScreen* LoginView::make_screen(Screen which)
{
    if (m_screens[which])
        return m_screens[which];
    const qreal factor = 0.42;
    const qreal ratio = 100.0 / 121.0;
    AccountScreen* made = nullptr;
    switch (which) {
    case LOGIN: {
        auto* login = new LoginScreen(factor, ratio, m_controller);
        connect(login, &LoginScreen::show_registration_screen, this, &LoginView::show_registration_screen);
        connect(login, &LoginScreen::password_forgotten_clicked, this,
            &LoginView::show_password_forgotten_screen);
        connect(login, &LoginScreen::change_password_clicked, this, &LoginView::show_password_change_screen);
        made = login;
        break;
    }
    case REGISTRATION: {
        auto* registration = new RegistrationScreen(factor, ratio, m_controller);
        connect(registration, &RegistrationScreen::show_login_screen, this, &LoginView::show_login_screen);
        connect(registration, &RegistrationScreen::show_verification_screen, this,
            &LoginView::show_verification_screen);
        made = registration;
        break;
    }
    case VERIFICATION: {
        auto* verification = new VerificationScreen(factor, ratio, m_controller);
        connect(verification, &VerificationScreen::show_registration_screen, this,
            &LoginView::show_registration_screen);
        connect(verification, &VerificationScreen::show_verfication_success_screen, this,
            &LoginView::show_verification_success_screen);
        made = verification;
        break;
    }
    case VERIFICATION_SUCCESS: {
        auto* verification_success = new VerificationSuccessScreen(factor, ratio, m_controller);
        connect(verification_success, &VerificationSuccessScreen::show_login_screen, this,
            &LoginView::show_login_screen);
        made = verification_success;
        break;
    }
    case MAINTENANCE: {
        auto* maintenance = new ServerMaintenanceScreen(factor, ratio, m_controller);
        connect(maintenance, &ServerMaintenanceScreen::reconnect_signal, this, &LoginView::reconnect_signal);
        connect(maintenance, &ServerMaintenanceScreen::close_application_signal, this,
            &LoginView::exit_app_signal);
        made = maintenance;
        break;
    }
    case PASSWORD_CHANGE: {
        auto* password_change = new PasswordChangeScreen(factor, ratio, m_controller);
        connect(
            password_change, &PasswordChangeScreen::show_login_screen, this, &LoginView::show_login_screen);
        made = password_change;
        break;
    }
    case PASSWORD_FORGOTTEN: {
        auto* password_forgotten = new PasswordForgottenScreen(factor, ratio, m_controller);
        connect(password_forgotten, &PasswordForgottenScreen::show_login_screen, this,
            &LoginView::show_login_screen);
        made = password_forgotten;
        break;
    }
    case UPDATER: made = new UpdaterScreen(factor, ratio, m_controller); break;
    case SCREEN_COUNT: return nullptr;
    }
    m_screens[which] = made;
    // Connected for every screen made, visible or not, so a stale not-connected line is also
    // cleared on a hidden one. Without a model no screen hears of the server's return.
    if (m_model)
        connect(m_model, &MyAppModel::server_connected, made, &AccountScreen::on_server_connected);
    // Hidden before it joins the scene, so it can't show up on top of the current screen.
    made->setVisible(false);
    // The scene takes ownership here, and the card gets the scene its size is derived from. The
    // geometry update must follow this, and the centring must follow the geometry, as it uses the
    // card's width and height.
    m_scene->addItem(made);
    made->update_geometry();
    made->setPos((width() - made->width()) / 2.0, (height() - made->height()) / 2.0);
    return made;
}

void LoginView::update_scene()
{
    // Screens not made yet are null and skipped. A card 508 wide in a view 1000 wide lands at x =
    // 246; the card must already have its new size when this runs.
    for (AccountScreen* item : m_screens) {
        if (item)
            item->setPos((width() - item->width()) / 2.0, (height() - item->height()) / 2.0);
    }
    cprint("Login Scene item count", static_cast<int>(m_scene->items().size()));
}

void LoginView::show_screen(Screen which)
{
    make_screen(which);
    // Read before anything is hidden, as this is the sole record of which screen is being left.
    // SCREEN_COUNT means none was visible, and the steps for leaving a screen are then skipped.
    const Screen left = visible_screen();
    // A screen shown again gives the focus back to the field that last had it, even when a click
    // elsewhere has taken it off since. Focused while its screen is hidden, that field is forgotten.
    if (left != SCREEN_COUNT && left != which) {
        QGraphicsItem* remembered = m_screens[left]->focusItem();
        // This has to come before the hiding loop, because Qt gives immediate focus only to a
        // visible item.
        if (remembered && !remembered->hasFocus())
            remembered->setFocus(Qt::OtherFocusReason);
    }
    // The others are hidden before the new one is shown, so two are never visible at once.
    // visible_screen() relies on that, as it returns the first visible one it finds.
    for (int i = 0; i < SCREEN_COUNT; ++i) {
        if (m_screens[i] && i != which)
            m_screens[i]->setVisible(false);
    }
    m_screens[which]->setVisible(true);
    // Nobody has typed into a screen that was hidden: a focus it takes back is left over.
    QGraphicsItem* focused = m_scene->focusItem();
    // Showing the current screen again leaves its focus alone, so typing isn't interrupted. A
    // focus outside the new screen is not touched either.
    if (left != which && focused && m_screens[which]->isAncestorOf(focused))
        focused->clearFocus();
    if (left != SCREEN_COUNT && left != which) {
        AccountScreen* screen = m_screens[left];
        // Passwords go on every change of screen, even from the form to the code step, where the
        // other inputs stay.
        screen->forget_passwords();
        // Back from the code step returns to the form as it was filled, less its passwords; once
        // the code step is left any other way, the form's turn is over too.
        if (!(left == REGISTRATION && which == VERIFICATION))
            screen->clear_inputs();
        // Going from the code step to the login screen empties the form; going back to the form
        // keeps it. The form may never have been made, hence the null check.
        if (left == VERIFICATION && which != REGISTRATION && m_screens[REGISTRATION])
            m_screens[REGISTRATION]->clear_inputs();
    }
    update_scene();
}

LoginScreen* LoginView::login_screen()
{
    // The cast holds because make_screen() puts a LoginScreen, and nothing else, in this slot. The
    // getters below rest on the same pairing, and each makes its screen, still hidden, if needed.
    return static_cast<LoginScreen*>(make_screen(LOGIN));
}

ServerMaintenanceScreen* LoginView::maintenance_screen()
{
    return static_cast<ServerMaintenanceScreen*>(make_screen(MAINTENANCE));
}

void LoginView::show_verification_screen(const QString& email, const QString& username, const QString& pw)
{
    // The data is handed over before show_screen(), which makes the screen being left forget its
    // passwords.
    verification_screen()->set_data(email, username, pw);
    show_screen(VERIFICATION);
}

RegistrationScreen* LoginView::registration_screen()
{
    return static_cast<RegistrationScreen*>(make_screen(REGISTRATION));
}

VerificationScreen* LoginView::verification_screen()
{
    return static_cast<VerificationScreen*>(make_screen(VERIFICATION));
}

VerificationSuccessScreen* LoginView::verification_success_screen()
{
    return static_cast<VerificationSuccessScreen*>(make_screen(VERIFICATION_SUCCESS));
}

PasswordChangeScreen* LoginView::password_change_screen()
{
    return static_cast<PasswordChangeScreen*>(make_screen(PASSWORD_CHANGE));
}

PasswordForgottenScreen* LoginView::password_forgotten_screen()
{
    return static_cast<PasswordForgottenScreen*>(make_screen(PASSWORD_FORGOTTEN));
}

UpdaterScreen* LoginView::get_updater_screen()
{
    return static_cast<UpdaterScreen*>(make_screen(UPDATER));
}

LoginView::Screen LoginView::visible_screen() const
{
    for (int i = 0; i < SCREEN_COUNT; ++i) {
        if (m_screens[i] && m_screens[i]->isVisible())
            return static_cast<Screen>(i);
    }
    return SCREEN_COUNT;
}

// Hidden after a login: the password typed there does not stay behind in the field. A minimised
// window hides nothing of its own.
void LoginView::hideEvent(QHideEvent* event)
{
    QGraphicsView::hideEvent(event);
    if (event->spontaneous())
        return;
    // Hiding the view doesn't change the visibility of the items in its scene, so the screen that
    // was on display is still found here.
    const Screen shown = visible_screen();
    if (shown != SCREEN_COUNT)
        m_screens[shown]->forget_passwords();
}

void LoginView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Changing the scene rectangle makes the cards recompute their size through sceneRectChanged,
    // so update_scene() below centres them with the new measurements.
    m_scene->setSceneRect(0, 0, width(), height());
    // The view's own rectangle is set to match, so it shows exactly the scene's area.
    setSceneRect(m_scene->sceneRect());
    update_scene();
}

} // namespace tv
