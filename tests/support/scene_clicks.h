#pragma once

// Clicks as the user gives them: through the view's viewport, at a point of an item.
#include "widgets/custom_button.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QTest>

namespace tv::test {

// The pointer moves there first, as a real pointer does, so that hover state is what a user would see.
inline void click(QGraphicsView* view, const QGraphicsItem* item, QPointF local)
{
    QTest::mouseMove(view->viewport(), view->mapFromScene(item->mapToScene(local)));
    // The move runs pending events, which may lay the scene out anew: press where the item is now.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(item->mapToScene(local)));
    QCoreApplication::processEvents();
}

inline void click_centre(QGraphicsView* view, const QGraphicsItem* item)
{
    click(view, item, item->boundingRect().center());
}

// A click on a button as a user makes it; the button reports it when its press pulse ends, so this
// waits for that (false when it does not end within `wait_ms`).
inline bool click(QGraphicsView& view, CustomButton* button, int wait_ms = 5000)
{
    const QPoint at = view.mapFromScene(button->mapToScene(button->boundingRect().center()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([button] { return !button->is_pulsing(); }, wait_ms);
}

} // namespace tv::test
