/*
 * Checks the drop-down list, its arrow and entries, the checkbox and the painted bar of the
 * navigation area, by geometry and by the pixels they leave. Interactive cases put a section into
 * a NavigationScene, send mouse events to its viewport and read colours from a grab of the view.
 * Entries appear and vanish over time, so those cases poll with QTRY_VERIFY before they grab. Pure
 * size rules are tested without a window, on a root item of known size.
 */
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/checkbox_button.h"
#include "viewer/view/navigation/checkbox_section.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tv;

namespace {

// A shown view over a dark scene, so white entries and blue outlines stand out when grabbed.
struct NavigationScene {
    QGraphicsScene scene;
    QGraphicsView view;
    // Belongs to the scene once it is added, so it is not deleted here. The view is declared after
    // the scene and is therefore destroyed before it.
    test::SizedRoot* root = new test::SizedRoot();

    explicit NavigationScene(QSizeF root_size = QSizeF(400, 60))
    {
        scene.setSceneRect(0, 0, 400, 200);
        scene.setBackgroundBrush(Qt::black);
        scene.addItem(root);
        root->resize_to(root_size);
        view.setScene(&scene);
        // Larger than the scene of 400 by 200, which the view therefore centres. Scene and view
        // coordinates differ for that reason, and points have to pass through at().
        view.setFixedSize(420, 220);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
    void click(QPointF scene_point)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(scene_point));
    }
    QImage image() { return view.grab().toImage(); }
    // Reads the grab at view coordinates, so one image pixel must correspond to one view pixel, as
    // it does at a device pixel ratio of 1.
    QColor pixel(const QImage& image, QPointF scene_point) const { return image.pixelColor(at(scene_point)); }
};

// How many pixels of the scene rectangle come close to the colour.
int count_near(const NavigationScene& s, const QImage& image, const QRectF& scene_rect, const QColor& color)
{
    // A QRect made from two corner points includes both, hence the <= in the loops. The rectangle
    // must lie within the view.
    const QRect area(s.at(scene_rect.topLeft()), s.at(scene_rect.bottomRight()));
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added: 10 + 15 + 14 = 39 still counts, 40
            // does not. This lets smoothed edges in without mixing up the palette colours compared
            // here.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < 40)
                ++n;
        }
    }
    return n;
}

DropDownSection* make_drop_down(QGraphicsItem* root, const QString& text, int entry_count)
{
    auto* section = new DropDownSection(QRectF(0, 0, 200, 60), 0.5, {}, root);
    section->set_alignment(TextAlignment::LEFT);
    section->set_default_selection_text(text);
    // Entries are called E0, E1 and so on, which the cases rely on when they check the chosen
    // text. The last one is marked because it is drawn with round bottom corners and without a
    // bottom line.
    for (int i = 0; i < entry_count; ++i) {
        auto* cell = new NavigationCell(QRectF(), QStringLiteral("E%1").arg(i), i, section);
        cell->set_last_cell(i == entry_count - 1);
        section->add_section_entry(cell);
    }
    section->update_geometry();
    return section;
}

bool all_entries(DropDownSection* section, bool visible)
{
    // A visible entry must also have reached full opacity, so polling with this waits for the list
    // to finish appearing and a later grab finds plain white. For hidden entries the opacity does
    // not matter, and an empty list passes.
    for (NavigationCell* cell : section->get_entries()) {
        if (cell->isVisible() != visible || (visible && cell->opacity() < 1.0))
            return false;
    }
    return true;
}

} // namespace

class TestNavigationControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void sizes_follow_section_height();
    void bar_draws_as_its_shapes_data();
    void bar_draws_as_its_shapes();
    void padding_sets_box_data();
    void padding_sets_box();
    void entry_width_and_alignment_data();
    void entry_width_and_alignment();
    void arrow_opens_closes_and_selection_closes();
    void entry_hover_and_drawing();
    void checkbox_click_toggles_and_draws();
    void remove_all_entries_deletes_them();
};

void TestNavigationControls::sizes_follow_section_height()
{
    NavigationScene s;
    DropDownSection* section = make_drop_down(s.root, QStringLiteral("Range"), 2);
    const auto entries = section->get_entries();
    QCOMPARE(section->size(), QSizeF(200, 60));
    // All sizes derive from the section's height of 60: entries are half of it and stack below the
    // section at 60 and 90, and the icon is a quarter, 15. The arrow's box is five icons wide, 75.
    QCOMPARE(entries[0]->height(), 30.0);
    QCOMPARE(entries[0]->pos().y(), 60.0);
    QCOMPARE(entries[1]->pos().y(), 90.0);
    QCOMPARE(section->arrow_button()->icon_width(), 15.0);
    QCOMPARE(section->arrow_button()->width(), 75.0);
    QCOMPARE(section->label()->font().pixelSize(), 15);
    // Left aligned: circle starts at the margin (half the height), label one circle and a sixth further.
    const QRectF circle
        = section->arrow_button()->mapRectToParent(section->arrow_button()->iconBoundingRect());
    QCOMPARE(circle.left(), 30.0);
    QCOMPARE(section->label()->pos().x(), 30.0 + 15 + 10);

    // A new parent height re-lays everything out.
    s.root->resize_to(QSizeF(400, 80));
    // At height 80 an entry is 40 high, so the second one starts at 80 + 40 = 120, and the icon
    // grows to 20.
    QCOMPARE(entries[1]->pos().y(), 80.0 + 40);
    QCOMPARE(section->arrow_button()->icon_width(), 20.0);

    // Drawn: the idle outline circle in blue; the closed list draws nothing below the section.
    const QImage image = s.image();
    const QRectF drawn = section->arrow_button()->mapRectToScene(section->arrow_button()->iconBoundingRect());
    QVERIFY(count_near(s, image, drawn, COLOR_UI_BLUE_3) > 10);
    // Starts two pixels below the section's bottom edge at 80, so a smoothed edge cannot count as
    // part of the list.
    QCOMPARE(count_near(s, image, QRectF(0, 82, 190, 70), COLOR_WHITE), 0);
}

void TestNavigationControls::padding_sets_box_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<qreal>("box_per_circle");
    // The padding is the percentage of the box left free around the circle, so the box is 100 /
    // (100 - padding) circles wide: 100 / 20 = 5 and 100 / 50 = 2. At 100 this would divide by
    // zero, so that value falls back to 0 like the negative ones.
    QTest::newRow("80 gives five circles") << 80 << 5.0;
    QTest::newRow("50 gives two") << 50 << 2.0;
    QTest::newRow("0 gives the circle") << 0 << 1.0;
    QTest::newRow("negative counts as 0") << -5 << 1.0;
    QTest::newRow("100 counts as 0") << 100 << 1.0;
}

void TestNavigationControls::padding_sets_box()
{
    QFETCH(int, padding);
    QFETCH(qreal, box_per_circle);
    // Declared before the buttons and so destroyed after them: they leave the root's children
    // first, and the root does not delete objects that live on the stack.
    test::SizedRoot root(QSizeF(100, 40));
    ArrowNavigationButton arrow(QRectF(0, 0, 10, 10), {}, &root, padding);
    QCOMPARE(arrow.width(), 10 * box_per_circle);
    CheckboxButton box(0.25, &root, padding);
    // A quarter of the root's height of 40 gives the same circle of 10 as the arrow above, so both
    // share the expected values. With padding 80 the box is 50 wide and the circle's centre lies
    // at 25.
    QCOMPARE(box.icon_width(), 10.0);
    QCOMPARE(box.size().width(), 10 * box_per_circle);
    QCOMPARE(box.iconBoundingRect().center(), QPointF(5 * box_per_circle, 5 * box_per_circle));
}

void TestNavigationControls::entry_width_and_alignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<qreal>("factor"); // 0: none set
    QTest::addColumn<qreal>("section_width_per_title");
    QTest::addColumn<qreal>("expected_width_per_title");
    QTest::addColumn<qreal>("expected_left_per_title");

    // Widths and positions are multiples of the title's width, so the rows hold for any font. An
    // entry is as wide as the larger of factor times section and title: 0.5 * 3 = 1.5 beats 1, but
    // 0.5 * 100 / 70 = 0.71 does not. With a section of 4 and an entry of 2, centring leaves 1 on
    // the left and flush right leaves 2.
    QTest::newRow("no factor: section width, left") << 0 << 0.0 << 2.0 << 2.0 << 0.0;
    QTest::newRow("half a wide section wins") << 0 << 0.5 << 3.0 << 1.5 << 0.0;
    QTest::newRow("title wider than half the section wins") << 0 << 0.5 << (100.0 / 70) << 1.0 << 0.0;
    QTest::newRow("centred") << 1 << 0.5 << 4.0 << 2.0 << 1.0;
    QTest::newRow("flush right") << 2 << 0.5 << 4.0 << 2.0 << 2.0;
}

void TestNavigationControls::entry_width_and_alignment()
{
    QFETCH(int, alignment);
    QFETCH(qreal, factor);
    QFETCH(qreal, section_width_per_title);
    QFETCH(qreal, expected_width_per_title);
    QFETCH(qreal, expected_left_per_title);

    // The title's drawn width at this height is the unit of the row.
    test::SizedRoot probe_root(QSizeF(1000, 60));
    DropDownSection probe(QRectF(0, 0, 1000, 60), 1.0, {}, &probe_root);
    NavigationCell probe_cell(QRectF(), QStringLiteral("Overbet"), 0, &probe);
    // 0.001 of a section 1000 wide is 1, far below any title, so the cell falls back to the width
    // of its title, which is what the probe is after.
    probe_cell.set_entry_width_factor(0.001);
    const qreal title = probe_cell.width();
    QVERIFY(title > 20);

    // Same height as the probe, because the title's drawn width depends on it.
    test::SizedRoot root(QSizeF(section_width_per_title * title, 60));
    DropDownSection section(QRectF(0, 0, root.width(), 60), 1.0, {}, &root);
    section.update_geometry();
    NavigationCell cell(QRectF(), QStringLiteral("Overbet"), 0, &section);
    cell.set_alignment(TextAlignment(alignment));
    // A factor of 0 in the row means that the setter is not called at all, which is a case of its
    // own: the entry then takes the section's full width.
    if (factor > 0)
        cell.set_entry_width_factor(factor);
    QVERIFY(qAbs(cell.width() - expected_width_per_title * title) < 0.01);
    QVERIFY(qAbs(cell.pos().x() - expected_left_per_title * title) < 0.01);
}

void TestNavigationControls::arrow_opens_closes_and_selection_closes()
{
    NavigationScene s;
    DropDownSection* section = make_drop_down(s.root, QStringLiteral("Range"), 2);
    ArrowNavigationButton* arrow = section->arrow_button();
    // The same scene point is clicked again to close the list, so the icon must still lie there
    // after the arrow has turned by 90 degrees.
    const QPointF arrow_centre = arrow->mapToScene(arrow->iconBoundingRect().center());
    QSignalSpy changes(arrow, &ArrowNavigationButton::state_changed_signal);

    s.click(arrow_centre);
    QVERIFY(!arrow->is_idle());
    QCOMPARE(arrow->rotation(), 90.0);
    QTRY_VERIFY(all_entries(section, true));
    // Open: both entries are drawn in white below the section.
    QImage image = s.image();
    // The area holds about 10000 pixels; 3000 leaves ample room for titles and lines and still
    // cannot be reached by a stray edge.
    QVERIFY(count_near(s, image, QRectF(0, 62, 190, 55), COLOR_WHITE) > 3000);

    s.click(arrow_centre);
    QVERIFY(arrow->is_idle());
    QCOMPARE(arrow->rotation(), 0.0);
    QTRY_VERIFY(all_entries(section, false));
    image = s.image();
    QCOMPARE(count_near(s, image, QRectF(0, 62, 190, 55), COLOR_WHITE), 0);
    QCOMPARE(changes.count(), 2);

    // Choosing an entry closes the list and shows the chosen text.
    section->present_entries();
    QTRY_VERIFY(all_entries(section, true));
    NavigationCell* second = section->get_entries()[1];
    // The section from make_drop_down() is wired up here, so that a click on the entry reaches
    // apply_selection().
    connect(second, &NavigationCell::selected_signal, section, &DropDownSection::apply_selection);
    QSignalSpy selected(second, &NavigationCell::selected_signal);
    s.click(second->mapToScene(second->boundingRect().center()));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected[0][0].toString(), QStringLiteral("E1"));
    QVERIFY(arrow->is_idle());
    QCOMPARE(section->selection_text(), QStringLiteral("E1"));
    QTRY_VERIFY(all_entries(section, false));
}

void TestNavigationControls::entry_hover_and_drawing()
{
    NavigationScene s;
    DropDownSection* section = make_drop_down(s.root, QStringLiteral("EV"), 2);
    section->present_entries();
    QTRY_VERIFY(all_entries(section, true));
    NavigationCell* first = section->get_entries()[0];
    NavigationCell* last = section->get_entries()[1];
    first->set_property(QStringLiteral("EV"), QStringLiteral("E0"));
    QCOMPARE(first->get_property(QStringLiteral("EV")), QStringLiteral("E0"));
    // A key that was not set gives an empty string.
    QCOMPARE(first->get_property(QStringLiteral("Range")), QString());

    // Near the left edge and at half the height of a 30 high entry. The colours below are read at
    // x = 3, clear of the title.
    QTest::mouseMove(s.view.viewport(), s.at(first->mapToScene(QPointF(5, 15))));
    QTRY_VERIFY(first->is_focused());
    QVERIFY(!last->is_focused());
    const QImage image = s.image();
    // Focused cell in the hover fill, the strip above it (towards the section) painted white.
    QCOMPARE(s.pixel(image, first->mapToScene(QPointF(3, 8))), COLOR_UI_GRAY_1);
    QCOMPARE(s.pixel(image, first->mapToScene(QPointF(3, -5))), COLOR_WHITE);
    QCOMPARE(s.pixel(image, last->mapToScene(QPointF(3, 8))), COLOR_WHITE);
    // The last cell has round bottom corners only.
    QCOMPARE(s.pixel(image, last->mapToScene(QPointF(0.5, 0.5))), COLOR_WHITE);
    // The same corner at the bottom, half a pixel above the lower edge, is cut away by the
    // rounding and lets the background through.
    QVERIFY(s.pixel(image, last->mapToScene(QPointF(0.5, 29.5))) != COLOR_WHITE);
    // The bottom line of every cell but the last.
    QCOMPARE(s.pixel(image, first->mapToScene(QPointF(50, 29.5))), COLOR_UI_GRAY_0);

    QTest::mouseMove(s.view.viewport(), s.at(last->mapToScene(QPointF(5, 15))));
    QTRY_VERIFY(last->is_focused());
    QVERIFY(!first->is_focused());
}

void TestNavigationControls::checkbox_click_toggles_and_draws()
{
    NavigationScene s;
    auto* section = new CheckboxSection(QRectF(0, 0, 200, 60), 0.5, {}, s.root);
    section->set_alignment(TextAlignment::LEFT);
    section->set_default_selection_text(QStringLiteral("Strategy"));
    section->update_geometry();
    QVERIFY(section->is_activated());
    CheckboxButton* box = section->checkbox();
    QCOMPARE(box->icon_width(), 15.0);
    const QPointF centre = box->mapToScene(box->iconBoundingRect().center());
    const QRectF label = section->label()->mapRectToScene(section->label()->boundingRect());
    QImage image = s.image();
    // Switched on, the centre of the circle is filled. Switched off, the scene's black background
    // shows through it, which is why black is expected further down.
    QCOMPARE(s.pixel(image, centre), COLOR_UI_BLUE_3);
    QVERIFY(count_near(s, image, label, COLOR_UI_BLUE_3) > 20);

    QSignalSpy states(section, &CheckboxSection::state_changed_signal);
    s.click(centre);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states[0][0].toBool(), false);
    QVERIFY(!section->is_activated());
    image = s.image();
    QCOMPARE(s.pixel(image, centre), QColor(Qt::black));
    // The label changes colour with the state: no blue may remain, and the grey must really be
    // there, so a label that had vanished would not pass.
    QCOMPARE(count_near(s, image, label, COLOR_UI_BLUE_3), 0);
    QVERIFY(count_near(s, image, label, COLOR_UI_GRAY_3) > 20);

    // A press on the section beside the checkbox changes nothing.
    s.click(QPointF(190, 30));
    QCOMPARE(states.count(), 1);

    s.click(centre);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states[1][0].toBool(), true);
}

void TestNavigationControls::remove_all_entries_deletes_them()
{
    NavigationScene s;
    DropDownSection* section = make_drop_down(s.root, QStringLiteral("Range"), 3);
    // A QPointer turns null when its object is destroyed, so it can tell a detached cell from a
    // deleted one.
    QList<QPointer<NavigationCell>> cells;
    for (NavigationCell* cell : section->get_entries())
        cells.append(cell);
    section->remove_all_section_entries();
    QVERIFY(section->get_entries().isEmpty());
    // Removed cells leave the section at once but are still alive, as their deletion is only
    // posted.
    for (const auto& cell : cells)
        QVERIFY(cell && !cell->parentItem());
    // Posted deletions wait for control to return to the event loop, which does not happen within
    // a case, so they are carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& cell : cells)
        QVERIFY(!cell);
}

namespace {

QImage bar_picture(const QSizeF& size, const QColor& fill, QPointF at, bool shapes)
{
    QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(COLOR_UI_PAGE_GROUND);
    QPainter painter(&image);
    // Straight onto the image, the bar may be copied from pixels kept earlier. This is the path
    // under test; the recording below gives the reference.
    if (!shapes) {
        painter.translate(at);
        paint_navigation_bar(&painter, size, fill);
        return image;
    }
    // Recorded and played back: drawn shape by shape, nothing kept.
    QPicture recording;
    QPainter recorder(&recording);
    recorder.translate(at);
    paint_navigation_bar(&recorder, size, fill);
    // The recording is complete only after its painter has ended, so this must come before it is
    // played.
    recorder.end();
    recording.play(&painter);
    return image;
}

} // namespace

// The bar shows its outline and fill wherever, however large and in whatever colour it is drawn, after
// bars of other kinds were drawn before it. Copied pixels may round the smoothed white outline over
// the fill up to two levels apart.
void TestNavigationControls::bar_draws_as_its_shapes_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QPointF>("at");
    // The first row repeats the size and place of the bar drawn beforehand and differs only in
    // colour. The others also vary position or size, with fractions that do not fall on whole
    // pixels.
    QTest::newRow("whole pixels") << QSizeF(300, 50) << COLOR_UI_BLUE_3 << QPointF(10, 10);
    QTest::newRow("fraction of a pixel") << QSizeF(300, 50) << COLOR_UI_BLUE_3 << QPointF(10.5, 10.25);
    QTest::newRow("other size") << QSizeF(280.5, 40.5) << COLOR_UI_BLUE_3 << QPointF(10, 10);
    QTest::newRow("other fill") << QSizeF(300, 50) << COLOR_UI_GRAY_3 << QPointF(10, 10);
}

void TestNavigationControls::bar_draws_as_its_shapes()
{
    QFETCH(QSizeF, size);
    QFETCH(QColor, fill);
    QFETCH(QPointF, at);
    // Another bar first, so a face kept for it would show.
    bar_picture(QSizeF(300, 50), COLOR_UI_YELLOW, QPointF(10, 10), false);
    const QImage drawn = bar_picture(size, fill, at, false);
    // The second drawing of the same bar must match the first exactly, whether it is painted anew
    // or copied.
    QCOMPARE(bar_picture(size, fill, at, false), drawn);
    QVERIFY(test::largest_difference(drawn, bar_picture(size, fill, at, true)) <= 2);
}

QTEST_MAIN(TestNavigationControls)
#include "tst_navigation_controls.moc"
