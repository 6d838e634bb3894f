/*
 * Tests the bar that switches the postflop view between strategy, range, equity and EV, checking
 * the reported mode, the state of its sections and the pixels drawn. Most tests build a BarScene,
 * which shows a bar in a real view, and drive it with mouse clicks; the table-driven test emits an
 * entry's signal on a bar without a scene. Signal spies count the mode reports, and grabbed images
 * show which section is highlighted in blue. Each test makes its own bar, so none depends on what
 * another left selected.
 */
#include "widgets/widget_test_support.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/checkbox_button.h"
#include "viewer/view/navigation/checkbox_section.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/postflop_navigation_container.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace tv;

Q_DECLARE_METATYPE(QRectF)

namespace {

// The bar over a 600 x 900 view, as the matrix panel builds it.
struct BarScene {
    QGraphicsScene scene;
    QGraphicsView view;
    PostflopNavigationContainer* bar = nullptr;

    BarScene()
    {
        scene.setSceneRect(0, 0, 600, 900);
        // Against black, a white pixel in a grabbed image has to come from the bar itself.
        scene.setBackgroundBrush(Qt::black);
        bar = new PostflopNavigationContainer(scene.sceneRect(), 1.0 / 15);
        // The scene takes ownership of the bar here, so the raw pointer needs no delete.
        scene.addItem(bar);
        view.setScene(&scene);
        // Larger than the 600 x 900 scene, so the whole bar fits without scrolling. The scene is
        // centred in the spare space, which is why scene points have to pass through at() before
        // they are used as view pixels.
        view.setFixedSize(620, 920);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
    void click(QPointF scene_point)
    {
        // A graphics view receives its mouse events on the viewport, and mapFromScene gives
        // viewport coordinates.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(scene_point));
    }
    QImage image() { return view.grab().toImage(); }

    // Opens the section's list with its arrow and clicks the entry, as a user does.
    void choose(DropDownSection* section, int entry)
    {
        ArrowNavigationButton* arrow = section->arrow_button();
        click(arrow->mapToScene(arrow->iconBoundingRect().center()));
        NavigationCell* cell = section->get_entries()[entry];
        // Waits until the entry is fully opaque, so the click is not sent while the list is still
        // appearing.
        QTRY_VERIFY(cell->isVisible() && cell->opacity() == 1.0);
        click(cell->mapToScene(cell->boundingRect().center()));
    }
    void click_strategy()
    {
        CheckboxButton* box = bar->strategy_section()->checkbox();
        click(box->mapToScene(box->iconBoundingRect().center()));
    }
    // Counts pixels that match the highlight colour exactly within the label's rectangle. Blended
    // pixels at the edges of letters don't match, so callers compare with a low minimum for
    // highlighted text and with 0 for plain text. Each call grabs a new image and so sees the
    // current state.
    int blue_pixels_of(QGraphicsTextItem* label)
    {
        const QImage grabbed = image();
        const QRectF rect = label->mapRectToScene(label->boundingRect());
        const QRect area(at(rect.topLeft()), at(rect.bottomRight()));
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (grabbed.pixelColor(x, y) == COLOR_UI_BLUE_3)
                    ++n;
        return n;
    }
};

} // namespace

class TestPostflopNavigationContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        test::use_program_folder();
        // The tests compare with English literals such as "Modes:" and "Range", so the language is
        // fixed before a bar is built.
        Localizable::set_language("en");
    }

    void new_bar_shows_strategy();
    // Qt Test runs this slot first and then calls entry_gives_mode once for each row it adds.
    void entry_gives_mode_data();
    void entry_gives_mode();
    void choices_by_pointer_replace_each_other();
    void strategy_box_resets_drop_downs();
    void clicking_checked_strategy_emits_nothing();
    void follows_scene_rectangle();
};

void TestPostflopNavigationContainer::new_bar_shows_strategy()
{
    BarScene s;
    PostflopNavigationContainer* bar = s.bar;
    QCOMPARE(bar->selected_mode(), PostflopNavigationMode::STRATEGY);
    QVERIFY(bar->strategy_section()->is_activated());
    // The height is the scene height times the factor: 900 / 15 = 60. Five equal parts of 600 / 5
    // = 120 follow, with the label first, then strategy at 120, range at 240, equity at 360 and EV
    // at 480.
    QCOMPARE(bar->size(), QSizeF(600, 60));
    QCOMPARE(bar->label()->toPlainText(), QStringLiteral("Modes:"));
    QCOMPARE(bar->label()->font().pixelSize(), 15);
    QCOMPARE(bar->label()->font().weight(), int(QFont::Bold));
    // Centred within the first fifth.
    const QRectF label = bar->label()->mapRectToParent(bar->label()->boundingRect());
    QVERIFY(qAbs(label.center().x() - 60) < 0.5);
    QVERIFY(qAbs(label.center().y() - 30) < 0.5);

    const struct {
        DropDownSection* section;
        const char* text;
        qreal left;
    } rows[] = { { bar->range_section(), "Range", 240 }, { bar->equity_section(), "Equity", 360 },
        { bar->ev_section(), "EV", 480 } };
    for (const auto& row : rows) {
        QVERIFY(!row.section->is_activated());
        QCOMPARE(row.section->selection_text(), QString::fromLatin1(row.text));
        QCOMPARE(row.section->geometry(), QRectF(row.left, 0, 120, 60));
        QCOMPARE(row.section->get_entries().size(), 2);
        // Comparing the width with the larger of 60 and itself passes only when it is at least 60;
        // a failure prints both numbers.
        QCOMPARE(row.section->get_entries()[0]->width(), qMax(60.0, row.section->get_entries()[0]->width()));
        QVERIFY(row.section->get_entries()[1]->is_last_cell());
        // The property's key is the section's default text, so the second range entry holds "OOP"
        // under "Range".
        QCOMPARE(row.section->get_entries()[1]->get_property(QString::fromLatin1(row.text)),
            QStringLiteral("OOP"));
    }
    QCOMPARE(bar->strategy_section()->geometry(), QRectF(120, 0, 120, 60));

    // Drawn: a white bar, the checked strategy box with its dot, only the strategy text in blue.
    const QImage image = s.image();
    QCOMPARE(image.pixelColor(s.at(QPointF(300, 5))), COLOR_WHITE);
    CheckboxButton* box = bar->strategy_section()->checkbox();
    QCOMPARE(image.pixelColor(s.at(box->mapToScene(box->iconBoundingRect().center()))), COLOR_UI_BLUE_3);
    QVERIFY(s.blue_pixels_of(bar->strategy_section()->label()) > 20);
    QCOMPARE(s.blue_pixels_of(bar->range_section()->label()), 0);
}

void TestPostflopNavigationContainer::entry_gives_mode_data()
{
    // The section number indexes the array in entry_gives_mode: 0 is range, 1 equity and 2 EV.
    // Entry 0 is IP and entry 1 is OOP.
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PostflopNavigationMode>("mode");
    QTest::newRow("range IP") << 0 << 0 << "Range(IP)" << PostflopNavigationMode::RANGE_IP;
    QTest::newRow("range OOP") << 0 << 1 << "Range(OOP)" << PostflopNavigationMode::RANGE_OOP;
    QTest::newRow("equity IP") << 1 << 0 << "Equity(IP)" << PostflopNavigationMode::EQUITY_IP;
    QTest::newRow("equity OOP") << 1 << 1 << "Equity(OOP)" << PostflopNavigationMode::EQUITY_OOP;
    QTest::newRow("EV IP") << 2 << 0 << "EV(IP)" << PostflopNavigationMode::EV_IP;
    QTest::newRow("EV OOP") << 2 << 1 << "EV(OOP)" << PostflopNavigationMode::EV_OOP;
}

void TestPostflopNavigationContainer::entry_gives_mode()
{
    QFETCH(int, section);
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(PostflopNavigationMode, mode);
    PostflopNavigationContainer bar(QRectF(0, 0, 600, 900), 1.0 / 15);
    DropDownSection* sections[] = { bar.range_section(), bar.equity_section(), bar.ev_section() };
    QSignalSpy modes(&bar, &PostflopNavigationContainer::mode_changed_signal);
    NavigationCell* cell = sections[section]->get_entries()[entry];
    // Sends what the entry itself holds, without opening the list. The checks follow without any
    // waiting, so the bar must have changed its mode by the time the emit returns.
    Q_EMIT cell->selected_signal(cell->title(), cell->properties());
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes[0][0].value<PostflopNavigationMode>(), mode);
    QCOMPARE(bar.selected_mode(), mode);
    QVERIFY(!bar.strategy_section()->is_activated());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sections[i]->is_activated(), i == section);
        // Checks both directions: for "equity OOP" only section 1 may read "Equity(OOP)", and
        // sections 0 and 2 must read something else.
        QCOMPARE(sections[i]->selection_text() == text, i == section);
    }
}

void TestPostflopNavigationContainer::choices_by_pointer_replace_each_other()
{
    BarScene s;
    PostflopNavigationContainer* bar = s.bar;
    QSignalSpy modes(bar, &PostflopNavigationContainer::mode_changed_signal);

    s.choose(bar->range_section(), 1);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.last()[0].value<PostflopNavigationMode>(), PostflopNavigationMode::RANGE_OOP);
    QVERIFY(!bar->strategy_section()->is_activated());
    QCOMPARE(bar->range_section()->selection_text(), QStringLiteral("Range(OOP)"));
    QVERIFY(bar->range_section()->arrow_button()->is_idle());
    QVERIFY(s.blue_pixels_of(bar->range_section()->label()) > 20);
    QCOMPARE(s.blue_pixels_of(bar->strategy_section()->label()), 0);
    CheckboxButton* box = bar->strategy_section()->checkbox();
    QCOMPARE(s.image().pixelColor(s.at(box->mapToScene(box->iconBoundingRect().center()))), COLOR_WHITE);

    s.choose(bar->ev_section(), 0);
    // Replacing a choice adds a single report; resetting the range section must not send one of
    // its own.
    QCOMPARE(modes.count(), 2);
    QCOMPARE(modes.last()[0].value<PostflopNavigationMode>(), PostflopNavigationMode::EV_IP);
    QCOMPARE(bar->range_section()->selection_text(), QStringLiteral("Range"));
    QVERIFY(!bar->range_section()->is_activated());
    QCOMPARE(bar->ev_section()->selection_text(), QStringLiteral("EV(IP)"));
    QCOMPARE(s.blue_pixels_of(bar->range_section()->label()), 0);
    // "EV(IP)" has fewer letters than "Range(OOP)", so a lower minimum is used.
    QVERIFY(s.blue_pixels_of(bar->ev_section()->label()) > 10);
}

void TestPostflopNavigationContainer::strategy_box_resets_drop_downs()
{
    BarScene s;
    PostflopNavigationContainer* bar = s.bar;
    s.choose(bar->equity_section(), 0);
    QCOMPARE(bar->selected_mode(), PostflopNavigationMode::EQUITY_IP);
    // Created after the equity choice, so it counts only what the strategy click reports.
    QSignalSpy modes(bar, &PostflopNavigationContainer::mode_changed_signal);
    s.click_strategy();
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes[0][0].value<PostflopNavigationMode>(), PostflopNavigationMode::STRATEGY);
    QVERIFY(bar->strategy_section()->is_activated());
    for (DropDownSection* section : { bar->range_section(), bar->equity_section(), bar->ev_section() }) {
        QVERIFY(!section->is_activated());
        QCOMPARE(section->selection_text(), section->default_selection_text());
    }
    QCOMPARE(s.blue_pixels_of(bar->equity_section()->label()), 0);
}

void TestPostflopNavigationContainer::clicking_checked_strategy_emits_nothing()
{
    BarScene s;
    PostflopNavigationContainer* bar = s.bar;
    QSignalSpy modes(bar, &PostflopNavigationContainer::mode_changed_signal);
    // A new bar starts with strategy checked, so this click unchecks it.
    s.click_strategy();
    QCOMPARE(modes.count(), 0);
    QVERIFY(!bar->strategy_section()->is_activated());
    // The mode stays STRATEGY although no section is active, so selected_mode() alone doesn't tell
    // whether the strategy is switched on.
    QCOMPARE(bar->selected_mode(), PostflopNavigationMode::STRATEGY);
    QCOMPARE(s.blue_pixels_of(bar->strategy_section()->label()), 0);
    // Nothing is active now; checking again brings the strategy back with a report.
    s.click_strategy();
    // The report comes although the mode was already STRATEGY, so a repeated value must not be
    // filtered out.
    QCOMPARE(modes.count(), 1);
    QVERIFY(bar->strategy_section()->is_activated());
}

void TestPostflopNavigationContainer::follows_scene_rectangle()
{
    BarScene s;
    s.bar->set_scene_margin_factor(0.005);
    // Only the scene is resized; the bar has to pick up the new rectangle from it.
    s.scene.setSceneRect(0, 0, 1000, 1500);
    // 2 x 1000 x 0.005 = 10 pixels off the width and the height.
    QCOMPARE(s.bar->size(), QSizeF(990, 1490.0 / 15));
    // One part is now 990 / 5 = 198 wide, and range is the third, so it starts at 2 x 198 = 396.
    QCOMPARE(s.bar->range_section()->geometry(), QRectF(396, 0, 198, 1490.0 / 15));
    // The second entry sits one and a half bar heights down: 1490 / 15 x 1.5 = 149.
    QCOMPARE(s.bar->range_section()->get_entries()[1]->pos().y(), 1490.0 / 15 * 1.5);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a source file rather
// than a header.
QTEST_MAIN(TestPostflopNavigationContainer)
#include "tst_postflop_navigation_container.moc"
