#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "foundation/palette.h"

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
