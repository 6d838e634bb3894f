#pragma once

#include "shell/login_view.h"
#include "shell/my_app_view.h"
#include "support/devserver_fixture.h"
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

} // namespace tv::test
