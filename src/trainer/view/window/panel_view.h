#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMetaObject>
#include <QRectF>

#include <vector>

namespace tv {

// The look every drawn panel of the trainer shares: no scroll bars, no frame, see-through, smooth
// edges, hover reaching the items.
void set_up_panel_view(QGraphicsView* view);

// Stacks the cells top to bottom, centred, a gap of the view's width times spacer_factor between
// them, and fits the scene's height to them.
template <typename Cell>
void stack_cells(QGraphicsView* view, const std::vector<Cell*>& cells, qreal spacer_factor)
{
    const qreal w = view->viewport()->width();
    const QRectF width_rect(0, 0, w, view->height());
    const qreal gap = w * spacer_factor;
    qreal y = 0;
    for (Cell* cell : cells) {
        if (cell != cells.front())
            y += gap;
        cell->update_geometry(width_rect);
        cell->setPos((w - cell->size().width()) / 2, y);
        y += cell->size().height();
    }
    view->scene()->setSceneRect(0, 0, w, y);
}

template <typename Cell> void remove_cells(QGraphicsScene* scene, std::vector<Cell*>& cells)
{
    for (Cell* cell : cells) {
        scene->removeItem(cell);
        // The clear may answer a cell's own click.
        cell->deleteLater();
    }
    cells.clear();
}

// For an item's itemChange on ItemSceneHasChanged: the item sizes itself from its new scene's rectangle,
// now and on every change of it, and no longer follows the old one.
inline void size_from_scene_rect(QCustomGraphicsWidget* item, QMetaObject::Connection& connection)
{
    QObject::disconnect(connection);
    if (QGraphicsScene* now = item->scene()) {
        connection = QObject::connect(now, &QGraphicsScene::sceneRectChanged, item,
            qOverload<const QRectF&>(&QCustomGraphicsWidget::update_geometry));
        item->update_geometry(now->sceneRect());
    }
}

// The cells follow the scene's rectangle, so it takes the viewport's size before the layout.
inline void fit_scene_to_viewport(QGraphicsView* view)
{
    view->scene()->setSceneRect(0, 0, view->viewport()->width(), view->viewport()->height());
}

} // namespace tv
