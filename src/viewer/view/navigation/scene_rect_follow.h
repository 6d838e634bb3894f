#pragma once

#include <QGraphicsItem>
#include <QGraphicsScene>

namespace tv {

// Keeps item->adjust_rect on the sceneRectChanged of whatever scene holds the item; called from
// the item's itemChange, so a move between scenes drops the old connection.
template <class Item> void follow_scene_rect(Item* item, QGraphicsItem::GraphicsItemChange change)
{
    if (change == QGraphicsItem::ItemSceneChange && item->scene())
        QObject::disconnect(item->scene(), &QGraphicsScene::sceneRectChanged, item, &Item::adjust_rect);
    if (change == QGraphicsItem::ItemSceneHasChanged && item->scene())
        QObject::connect(item->scene(), &QGraphicsScene::sceneRectChanged, item, &Item::adjust_rect);
}

} // namespace tv
