/*
 * Draws a corner mark and turns a drag on it into one signal with the final pointer position.
 * Moves record the position in window coordinates, a press only marks the drag as running, and the
 * release sends the last recorded position.
 */
#include "widgets/custom_size_grip.h"

#include "foundation/palette.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace tv {

CustomSizeGrip::CustomSizeGrip(qreal height_factor, QWidget* parent_window)
    : QSizeGrip(parent_window)
    , m_window(parent_window)
    , m_height_factor(height_factor)
{
    setMouseTracking(true);
    follow_geometry_of(parent_window, this);
}

std::optional<QSize> CustomSizeGrip::size_from_parent() const
{
    if (!m_window)
        return std::nullopt;
    const int side = int(m_window->height() * m_height_factor);
    return QSize(side, side);
}

void CustomSizeGrip::paintEvent(QPaintEvent* event)
{
    QSizeGrip::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    painter.setPen(QPen(COLOR_UI_BLUE_3, int(w / 9)));
    const QPoint corner[] = { QPoint(int(w / 2), int(0.85 * h)), QPoint(int(0.85 * w), int(0.85 * h)),
        QPoint(int(0.85 * w), int(h / 2)) };
    painter.drawPolyline(corner, 3);
}

void CustomSizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    m_last_position = m_window ? mapTo(m_window, event->pos()) : event->pos();
}

void CustomSizeGrip::mousePressEvent(QMouseEvent* event)
{
    // The platform grip's own resizing is not used.
    event->accept();
    m_resizing = true;
}

void CustomSizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_resizing = false;
    // Nothing is reported if no move was ever recorded.
    if (m_last_position)
        Q_EMIT user_resized(*m_last_position);
}

} // namespace tv
