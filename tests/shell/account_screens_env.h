#pragma once

// What the account-screen tests share: a login area over the stand-in server, typing and clicking as a
// user does, and looks at what was drawn.
#include "server/credential_store.h"
#include "server/user_client.h"
#include "shell/login_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell_test_env.h"
#include "sources/solver_worker.h"
#include "support/scene_clicks.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

#include <memory>

namespace tv::test {

class AccountScreensEnv {
public:
    // Empty on success, else what failed.
    std::string start()
    {
        if (std::string failure = start_server_and_env(server, env); !failure.empty())
            return failure;
        model = std::make_unique<MyAppModel>(store);
        controller = std::make_unique<MyAppController>(model.get());
        model->client()->set_app_controller(controller.get());
        init_error_handler(controller.get());
        model->set_worker(create_solver_worker(controller.get(), controller.get()));
        model->client()->init_connection();
        return {};
    }

    // A login area as the main window shows it, with `which` on screen.
    std::unique_ptr<LoginView> make_view(LoginView::Screen which)
    {
        auto view = std::make_unique<LoginView>(model.get(), controller.get(), nullptr);
        view->resize(1600, 900);
        view->populate_scene();
        view->show_screen(which);
        view->show();
        QApplication::setActiveWindow(view.get());
        if (!QTest::qWaitForWindowActive(view.get()))
            return nullptr;
        return view;
    }

    // The overlay's title and message once the queued report has arrived; empty when none came.
    QString overlay_title() const
    {
        QCoreApplication::processEvents();
        return model->error_message_active() ? model->error_model()->error_title() : QString();
    }
    QString overlay_message() const { return model->error_model()->error_message(); }
    void clear_overlay() { controller->hide_error_message(); }

    std::unique_ptr<DevServerFixture> server;
    ShellTestEnv env;
    MemoryCredentialStore store;
    std::unique_ptr<MyAppModel> model;
    std::unique_ptr<MyAppController> controller;
};

inline void type_into(LoginView& view, TextEdit* field, const QString& text)
{
    field->focus();
    QTest::keyClicks(&view, text);
}

inline QPoint view_point(const LoginView& view, const QGraphicsItem* item, QPointF local)
{
    return view.mapFromScene(item->mapToScene(local));
}

// Clicking a marked field's error icon puts its message into the screen's error line.
inline void click_error_icon(LoginView& view, TextEdit* field)
{
    if (const auto rect = field->right_icon_rect())
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view_point(view, field, rect->center()));
}

// What a marked field says: its icon's message, read from the error line.
inline QString field_error(LoginView& view, TextEdit* field, AccountScreen* screen)
{
    if (!field->is_error())
        return QString();
    click_error_icon(view, field);
    return screen->error_text();
}

// How many pixels of an item's drawn area are close to a colour.
inline int pixels_near(const QImage& image, const LoginView& view, const QGraphicsItem* item,
    const QColor& colour, QRectF local = QRectF())
{
    if (local.isNull())
        local = item->boundingRect();
    const QRect area = view.mapFromScene(item->mapToScene(local)).boundingRect().intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                    + qAbs(c.blue() - colour.blue())
                < 45)
                ++count;
        }
    }
    return count;
}

} // namespace tv::test
