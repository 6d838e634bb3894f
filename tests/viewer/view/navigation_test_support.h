#pragma once

// Choosing an entry of a drawn drop-down list the way a user does: once it is shown, by a click; and
// whether a list is on screen.
#include "view_test_support.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"

#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QString>
#include <QTest>

namespace tv::test {

inline bool choose(DropDownSection* section, const QString& title)
{
    for (NavigationCell* cell : section->get_entries()) {
        if (cell->title() != title)
            continue;
        if (!QTest::qWaitFor([cell] { return cell->isVisible() && cell->opacity() > 0.99; }))
            return false;
        click_item(cell);
        return true;
    }
    return false;
}

// A click of the user's pointer at an item's centre, through the view.
inline void press_at(QGraphicsView* view, const QGraphicsItem* item)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
        view->mapFromScene(item->mapToScene(item->boundingRect().center())));
}

// Every entry of the section's list is on screen: shown, fully faded in, and its title drawn in the
// grabbed view (nothing covers it).
inline bool list_drawn(QGraphicsView* view, DropDownSection* section)
{
    const QList<NavigationCell*> entries = section->get_entries();
    if (entries.isEmpty())
        return false;
    for (const NavigationCell* entry : entries)
        if (!entry->isVisible() || entry->opacity() < 0.99)
            return false;
    const QImage image = view->viewport()->grab().toImage();
    for (const NavigationCell* entry : entries) {
        const QRect title = view->mapFromScene(entry->label()->sceneBoundingRect()).boundingRect();
        if (count_color(image, title, markup_color(entry->label()), 40) < 4)
            return false;
    }
    return true;
}

inline bool list_gone(DropDownSection* section)
{
    for (const NavigationCell* entry : section->get_entries())
        if (entry->isVisible())
            return false;
    return true;
}

} // namespace tv::test
