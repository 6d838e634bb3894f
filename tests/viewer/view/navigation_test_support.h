#pragma once

// Choosing an entry of a drawn drop-down list the way a user does: once it is shown, by a click.
#include "view_test_support.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"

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

} // namespace tv::test
