/*
 * Sets up a graphics view for the drawn panels; with mouse tracking on, moves arrive without a
 * pressed button, which hover needs.
 */
#include "trainer/view/window/panel_view.h"

namespace tv {

void set_up_panel_view(QGraphicsView* view)
{
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMouseTracking(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
}

} // namespace tv
