#pragma once

// Finding a betting button of the navigation by the text it shows.
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/table_navigation_view.h"

#include <QString>

namespace tv::test {

inline BettingButton* button_titled(TableNavigationView* view, const QString& title)
{
    for (BettingButton* button : view->betting_buttons()->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace tv::test
