#pragma once

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "widgets/custom_size_grip.h"
#include "widgets/loading_indicator.h"
#include "widgets/tab_bar_item.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <optional>

namespace tv {

// The trainer's frameless windows share one frame: grey border, light body, blue headline band.
inline void paint_dialog_frame(QWidget* window, qreal headline_band_factor)
{
    QPainter painter(window);
    const qreal w = window->width();
    const qreal h = window->height();
    const qreal inset = w / 400;
    painter.fillRect(QRectF(0, 0, w, h), COLOR_UI_GRAY_3);
    painter.fillRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset), COLOR_UI_GRAY_0);
    painter.fillRect(QRectF(0, 0, w, h * headline_band_factor), COLOR_UI_BLUE_3);
}

// Minimise, maximise and exit, right-aligned in the headline band.
struct WindowHandles {
    static constexpr qreal SIZE_FACTOR = 0.025;
    static constexpr qreal ICON_SCALE = 0.8;

    TabBarItem* minimize = nullptr;
    TabBarItem* maximize = nullptr;
    TabBarItem* exit = nullptr;

    // Places handle i of n at w - 1.5 x handle width x (n - i), centred in the band.
    void place(qreal window_width, qreal headline_band) const
    {
        TabBarItem* const handles[] = { minimize, maximize, exit };
        constexpr int count = 3;
        for (int i = 0; i < count; ++i) {
            TabBarItem* item = handles[i];
            item->update_geometry();
            item->move(int(window_width - 1.5 * item->width() * (count - i)),
                int((headline_band - item->height()) / 2));
        }
    }
};

// The handles of a window with the slots minimize, maximize and exit and a geometry_changed_signal
// that the handles follow. The maximise handle keeps the minimise identifier, as the tab bar expects.
template <typename Window> WindowHandles make_window_handles(Window* window)
{
    const auto H = TabBarItemOrientation::HORIZONTAL;
    const qreal size = WindowHandles::SIZE_FACTOR;
    WindowHandles handles;
    handles.minimize = new TabBarItem(size, size, TabBarItemId::MINIMIZE, H,
        { "minimize", "minimize_highlight", "minimize" }, WindowHandles::ICON_SCALE, window);
    handles.maximize = new TabBarItem(size, size, TabBarItemId::MINIMIZE, H,
        { "maximize", "maximize_highlight", "maximize" }, WindowHandles::ICON_SCALE, window);
    handles.exit = new TabBarItem(size, size, TabBarItemId::POWER_OFF_TAB, H,
        { "exit", "exit_highlight", "exit" }, WindowHandles::ICON_SCALE, window);
    for (TabBarItem* item : { handles.minimize, handles.maximize, handles.exit }) {
        item->set_background_color(Qt::transparent);
        item->set_is_selectable(false);
        QObject::connect(window, &Window::geometry_changed_signal, item, &TabBarItem::update_geometry);
    }
    QObject::connect(handles.minimize, &TabBarItem::clicked, window, &Window::minimize);
    QObject::connect(handles.maximize, &TabBarItem::clicked, window, &Window::maximize);
    QObject::connect(handles.exit, &TabBarItem::clicked, window, &Window::exit);
    return handles;
}

// A hidden, see-through view over the whole window that shows the busy indicator.
inline QGraphicsView* make_busy_overlay(QWidget* window, LoadingIndicator* indicator)
{
    auto* view = new QGraphicsView(window);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setScene(new QGraphicsScene(view));
    view->scene()->addItem(indicator);
    view->hide();
    return view;
}

// The overlay covers the window below its headline band, so the band's handles and drag stay usable
// while it is shown; the grip is a square of side w/40 in the bottom right corner, on top.
inline void place_overlay_and_grip(QWidget* window, QGraphicsView* overlay, LoadingIndicator* indicator,
    CustomSizeGrip* grip, qreal headline_band)
{
    const qreal w = window->width();
    const qreal h = window->height() - int(headline_band);
    overlay->setGeometry(0, int(headline_band), int(w), int(h));
    overlay->scene()->setSceneRect(0, 0, w, h);
    indicator->update_geometry(QRectF(0, 0, w, h));
    const int side = int(w / 40);
    grip->setGeometry(int(w) - side, window->height() - side, side, side);
    grip->raise();
}

// Maximise toggles between the opening rectangle and the full screen height at the opening ratio,
// centred at the top of the screen.
inline QRect toggled_full_screen(const QRect& opening, bool& full_screen)
{
    full_screen = !full_screen;
    if (!full_screen)
        return opening;
    const int h = SCREEN_HEIGHT();
    const qreal w = qreal(h) * opening.width() / opening.height();
    return QRect(int((SCREEN_WIDTH() - w) / 2), 0, int(w), h);
}

// The size a grip drag to the given point asks for, at the window's ratio: a request wider than the
// ratio takes the requested height, otherwise the requested width. None for a point left of or above
// the corner.
inline std::optional<QSize> grip_size_at_ratio(const QWidget* window, QPoint requested)
{
    if (requested.x() <= 0 || requested.y() <= 0 || window->height() <= 0)
        return std::nullopt;
    const qreal ratio = qreal(window->width()) / qreal(window->height());
    const qreal wanted_width = requested.x();
    const qreal wanted_height = requested.y();
    if (wanted_width / wanted_height > ratio)
        return QSize(int(wanted_height * ratio), int(wanted_height));
    return QSize(int(wanted_width), int(wanted_width / ratio));
}

// Dragging a frameless window by its headline band; each handler says whether it took the event.
class HeadlineDrag {
public:
    bool press(QWidget* window, QMouseEvent* event, qreal headline_band_factor)
    {
        if (event->button() != Qt::LeftButton || event->pos().y() >= window->height() * headline_band_factor)
            return false;
        m_pressed = true;
        m_press_point = event->pos();
        event->accept();
        return true;
    }
    bool move(QWidget* window, QMouseEvent* event)
    {
        if (!m_pressed)
            return false;
        window->move(window->pos() + event->pos() - m_press_point);
        event->accept();
        return true;
    }
    void release() { m_pressed = false; }

private:
    bool m_pressed = false;
    QPoint m_press_point;
};

} // namespace tv
