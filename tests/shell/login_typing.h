#pragma once

#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "support/devserver_fixture.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QApplication>
#include <QTest>

namespace tv::test {

// Starts the program's window and brings it to the front, as a user finds it; false when it never
// became the active window.
inline bool start_active(MyAppView& window)
{
    window.start();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Types the demo account's name, Tab and `password` into the login screen with key events.
inline void type_login(LoginView* view, LoginScreen* screen, const QString& password)
{
    screen->username_field()->focus();
    QTest::keyClicks(view, DevServerFixture::demo_user());
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClicks(view, password);
}

// Starts the window and logs the demo account in as a user does: keys into the login screen and a
// click on its button. False when the window never reached the login screen or was not logged in
// within `wait_ms`.
inline bool log_in_demo(MyAppView& window, int wait_ms)
{
    if (!start_active(window))
        return false;
    LoginView* view = window.login_view();
    if (!QTest::qWaitFor([view] { return view->visible_screen() == LoginView::LOGIN; }, wait_ms))
        return false;
    LoginScreen* screen = view->login_screen();
    type_login(view, screen, DevServerFixture::demo_password());
    const QPointF centre
        = screen->login_button()->mapToScene(screen->login_button()->boundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(centre));
    return QTest::qWaitFor([&window] { return window.model()->user_logged_in().value_or(false); }, wait_ms);
}

} // namespace tv::test
