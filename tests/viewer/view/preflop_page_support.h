#pragma once

// The preflop page as the viewer tests drive it: its chooser's sections, its betting buttons by title,
// and a shown page that counts what it hands to its panels.
#include "navigation_test_support.h"
#include "support/betting_button_lookup.h"

#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/pages/preflop_tab.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

namespace tv::test {

inline DropDownSection* section(TableNavigationView* view, const char* role)
{
    return view->chooser()->section(QString::fromLatin1(role));
}

inline QStringList button_titles(TableNavigationView* view)
{
    QStringList out;
    for (BettingButton* button : view->betting_buttons()->buttons())
        out << button->text();
    return out;
}

// What the page last handed to its panels.
struct Opened {
    int count = 0;
    std::optional<CombinationValues> weights;
};

// A preflop page of a page's size, shown, recording what it opens.
struct PreflopPage {
    std::unique_ptr<PreflopTab> page = std::make_unique<PreflopTab>(0, 0, 1440, 900);
    Opened opened;

    PreflopPage()
    {
        page->resize(1440, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QObject::connect(page.get(), &PreflopTab::preflop_file_opened_signal, page.get(),
            [this](const std::optional<HandDict>&, const std::optional<HandTypeDict>&,
                const std::optional<CombinationValues>& weights, const QString&) {
                ++opened.count;
                opened.weights = weights;
            });
    }
    TableNavigationView* table() const { return page->table_view(); }
    // Clicks the first-layer button of that title; false when there is none or nothing was opened.
    bool act(const QString& title)
    {
        BettingButton* button = button_titled(table(), title);
        if (!button)
            return false;
        const int before = opened.count;
        click_item(button);
        return QTest::qWaitFor([&] { return opened.count > before; }, 5000);
    }
};

} // namespace tv::test
