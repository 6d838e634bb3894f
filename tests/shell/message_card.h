#pragma once

// The main window's message card as the tests read it.
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"

#include <QTest>

namespace tv::test {

// The card's button with that text; null while the card shows none.
inline CustomButton* card_button(MyAppView& window, const QString& text)
{
    ErrorMessageWidget* card = window.message_overlay()->card();
    for (CustomButton* button : { card->first_button(), card->second_button() })
        if (button && button->text() == text)
            return button;
    return nullptr;
}

// Waits until the card is on screen and offers Reconnect.
inline bool reconnect_card_shown(MyAppView& window, int wait_ms)
{
    return QTest::qWaitFor(
        [&window] {
            return window.message_overlay()->isVisible() && card_button(window, QStringLiteral("Reconnect"));
        },
        wait_ms);
}

} // namespace tv::test
