/*
 * Tests the input controls of the trainer's settings page: a box of on/off switches with an "All"
 * entry, a spin label with a typed field, a segmented switch and a selectable cell of board cards.
 * Most tests put a control on a Page, lay it out, send it mouse or key events through the view or
 * scene, and then compare the selection, the emitted signals and the painted pixels. The signal
 * spies are mostly created after the set-up, so they count what the tested step causes. The
 * controls take their sizes as shares of the page, which is why a layout has to come before any
 * click or geometry check.
 */
#include "support/near.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "trainer/view/settings/board_cell.h"
#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "viewer/view/table/card.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace tv;
using tv::test::near;

namespace {

// Chosen widths given as a twelfth of the page come to 100 units, which keeps the expected sizes
// easy to follow.
constexpr QSize PAGE_SIZE(1200, 700);
// "All" comes first and the labels follow in the order in which a selection lists them; the
// expected lists below rely on that order.
const QStringList SITUATIONS { "All", "HU", "BBvsSB", "BTNvsSB", "BTNvsBB" };

// Both ends are included and numbers are padded to two digits: stacks(1, 3) gives "01", "02",
// "03". The padding matters, since entries are compared as text.
QStringList stacks(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i).rightJustified(2, '0');
    return list;
}

// A page-sized root in a shown view, as on the settings page.
struct Page {
    // Declared before the view, so the view is destroyed first and does not outlive the scene it
    // shows.
    QGraphicsScene scene;
    QGraphicsView view;
    // Owned by the scene once added. Controls created with it as parent are deleted along with it.
    test::SizedRoot* root;

    Page()
    {
        // The scene is as large as the view, and frame and scroll bars are switched off below, so
        // nothing scrolls and one scene unit is one pixel.
        scene.setSceneRect(0, 0, PAGE_SIZE.width(), PAGE_SIZE.height());
        root = new test::SizedRoot(QSizeF(PAGE_SIZE));
        scene.addItem(root);
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(PAGE_SIZE);
        view.show();
    }
    // Resizes the root to the size it already has, to make the controls on it lay themselves out.
    // Call it after a control has been added and set up, and before reading sizes or clicking.
    void layout() { root->resize_to(QSizeF(PAGE_SIZE)); }
    void click(const QGraphicsItem* item, QPointF local)
    {
        // The press goes to the viewport, so it takes the same way as a user's click, including
        // the view's search for the item under the pointer.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(item->mapToScene(local)));
    }
    // Uses the bounding rectangle, which for a switch is a square of its width and so higher than
    // its image; the centre still falls on the image.
    void click_centre(const QGraphicsItem* item) { click(item, item->boundingRect().center()); }
    QImage drawn()
    {
        // Pending updates are handled first, so the image shows the state after the last click or
        // change.
        QCoreApplication::processEvents();
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QColor pixel(const QImage& image, const QGraphicsItem* item, QPointF local) const
    {
        // The position is not clipped, so the point has to lie on the visible page.
        return image.pixelColor(view.mapFromScene(item->mapToScene(local)));
    }
};

QString describe(QColor color)
{
    return color.name();
}

int count_pixels(const QImage& image, QRect area, QColor wanted)
{
    // The tolerance of 20 is wider than the 8 used for single pixels, because the smoothed edges
    // of thin text mix its colour with the ground. An area wholly outside the image becomes empty
    // and counts 0.
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), wanted, 20))
                ++n;
    return n;
}

int dark_pixels(const QImage& image, QRect area)
{
    // Counts by brightness instead of an exact colour, with 150 of 255 as the limit, so the partly
    // covered pixels at the edges of dark text count too.
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 150)
                ++n;
    return n;
}

SettingsContainer* situation_box(Page& page)
{
    auto* box = new SettingsContainer(1.0 / 12, page.root);
    box->set_headline("Situation");
    box->add_settings(SITUATIONS);
    // Five entries per column: the five situations fill exactly one column, and a sixth entry
    // would open a second.
    box->set_layout(5);
    box->setPos(50, 50);
    // Comes last, so that headline, entries and column count are all known when the box is laid
    // out.
    page.layout();
    return box;
}

// Types into a spin label's field by sending events straight to its editor, so the window needs no
// real keyboard focus. With confirm the input ends with Return, otherwise with a loss of focus;
// the control treats the two differently for two-digit input.
void type_into(QGraphicsScene& scene, TextEdit* field, const QString& text, bool confirm)
{
    LineEdit* editor = field->editor();
    QFocusEvent in(QEvent::FocusIn);
    scene.sendEvent(editor, &in);
    // The field shows the selected entry: clear it first, as a user would.
    for (int i = 0; i < 2; ++i) {
        // Sent twice because an entry has two characters, such as "05".
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
        scene.sendEvent(editor, &key);
    }
    for (const QChar ch : text) {
        // The text carries the character to insert. The key code equals Qt's own for digits but
        // not for small letters, so the text is what counts.
        QKeyEvent key(QEvent::KeyPress, int(ch.unicode()), Qt::NoModifier, QString(ch));
        scene.sendEvent(editor, &key);
    }
    if (confirm) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        scene.sendEvent(editor, &key);
    } else {
        QFocusEvent out(QEvent::FocusOut);
        scene.sendEvent(editor, &out);
    }
}

} // namespace

// Holds no state of its own: each test builds its scene, view and controls as locals, so the tests
// do not depend on their order.
class TestSettingsControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void all_rule_data();
    void all_rule();
    void default_selection_data();
    void default_selection();
    void rebuilt_box_starts_off_and_sizes_by_columns();
    void box_and_switches_drawn();
    void switch_keeps_image_aspect();

    void spin_label_input_data();
    void spin_label_input();
    void spin_entries_replaced_data();
    void spin_entries_replaced();
    void spin_label_drawn();

    void segmented_switch_data();
    void segmented_switch();
    void segmented_switch_drawn();

    void flop_cell_click_data();
    void flop_cell_click();
    void flop_cell_drawn();
};

void TestSettingsControls::all_rule_data()
{
    // The labels are clicked in the listed order, starting from a box with everything off; the
    // selection is the state after the last click.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selection");

    QTest::newRow("All on selects every label, All first") << QStringList { "All" } << SITUATIONS;
    // The second click takes HU out and "All" with it, which leaves three of the five entries.
    QTest::newRow("one label off drops it and All")
        << QStringList { "All", "HU" } << QStringList { "BBvsSB", "BTNvsSB", "BTNvsBB" };
    QTest::newRow("the label on again leaves All off")
        << QStringList { "All", "HU", "HU" } << QStringList { "HU", "BBvsSB", "BTNvsSB", "BTNvsBB" };
    QTest::newRow("All off clears the box") << QStringList { "All", "All" } << QStringList {};
    // Reaching the full set label by label does not switch "All" on; that takes a click on "All"
    // itself.
    QTest::newRow("every label on by hand leaves All off") << QStringList { "HU", "BBvsSB", "BTNvsSB",
        "BTNvsBB" } << QStringList { "HU", "BBvsSB", "BTNvsSB", "BTNvsBB" };
    QTest::newRow("All on after some labels") << QStringList { "BBvsSB", "All" } << SITUATIONS;
}

void TestSettingsControls::all_rule()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selection);

    Page page;
    SettingsContainer* box = situation_box(page);
    // Although a click on "All" changes several switches, it has to give one signal: "All" then
    // "HU" makes two signals, not one for every switch changed.
    QSignalSpy changed(box, &SettingsContainer::selection_changed_signal);
    for (const QString& label : clicks)
        page.click_centre(box->switch_for(label));

    QCOMPARE(changed.count(), clicks.size());
    // The signal carries the box's headline first, by which a receiver can tell several boxes
    // apart, and then the whole selection, not just the change.
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("Situation"));
    QCOMPARE(changed.last().at(1).toStringList(), selection);
    QCOMPARE(box->get_selection(), selection);
    // The switches themselves must agree with the reported selection, as both could drift apart
    // when "All" changes the others.
    for (const auto& entry : box->entries())
        QCOMPARE(entry.toggle->is_activated(), selection.contains(entry.toggle->index()));
}

void TestSettingsControls::default_selection_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("signals");
    QTest::addColumn<QStringList>("selection");

    // A default that is already on must not be clicked, since a click would switch it off again.
    QTest::newRow("All already on: nothing") << QStringList { "All" } << "All" << 0 << SITUATIONS;
    QTest::newRow("All off: clicked with its rule") << QStringList { "HU" } << "All" << 1 << SITUATIONS;
    QTest::newRow("label on: nothing") << QStringList { "HU" } << "HU" << 0 << QStringList { "HU" };
    // A label that is not in the box is ignored without a signal.
    QTest::newRow("unknown label: nothing") << QStringList {} << "3H" << 0 << QStringList {};
}

void TestSettingsControls::default_selection()
{
    QFETCH(QStringList, before);
    QFETCH(QString, label);
    QFETCH(int, signals);
    QFETCH(QStringList, selection);

    Page page;
    SettingsContainer* box = situation_box(page);
    // These clicks prepare the state and emit signals of their own, so the spy is created after
    // them.
    for (const QString& on : before)
        box->switch_for(on)->manual_click();
    QSignalSpy changed(box, &SettingsContainer::selection_changed_signal);
    box->set_default_selection(label);
    QCOMPARE(changed.count(), signals);
    QCOMPARE(box->get_selection(), selection);
}

void TestSettingsControls::rebuilt_box_starts_off_and_sizes_by_columns()
{
    Page page;
    SettingsContainer* box = situation_box(page);
    const qreal one_column_width = box->size().width();
    // 1200 / 12 * 0.9 = 90 wide for one column.
    QCOMPARE(one_column_width, PAGE_SIZE.width() / 12.0 * 0.9);
    // 90 / 0.81 = 111.1 high; the same height has to come out again for three columns below.
    QCOMPARE(box->size().height(), one_column_width / (0.9 * 0.9));

    // Everything is switched on before the rebuild, so an empty selection afterwards proves that
    // the state was dropped and not that it was empty before.
    box->set_default_selection("All");
    // The QPointer turns null when the switch is deleted, which lets the test follow the object
    // past its removal.
    QPointer<OnOffSwitch> old_switch = box->switch_for("HU");
    QSignalSpy changed(box, &SettingsContainer::selection_changed_signal);
    // "All" and ten ranks make eleven entries; at five per column they need three columns, filled
    // 5, 5 and 1.
    QStringList cards { "All" };
    for (const char* rank : { "A", "K", "Q", "J", "T", "9", "8", "7", "6", "5" })
        cards << QString(rank) + "xx";
    box->add_settings(cards);
    box->set_column_width_factor(0.7);
    page.layout();

    // Replacing the entries clears the selection without a signal, so whoever rebuilds a box has
    // to take the empty selection into account itself.
    QCOMPARE(changed.count(), 0);
    QVERIFY(box->get_selection().isEmpty());
    QCOMPARE(int(box->entries().size()), 11);
    QCOMPARE(box->columns(), 3);
    // Right after the rebuild the old switch may still exist, but it must no longer be in the
    // scene, where it could be seen or clicked.
    QVERIFY(old_switch.isNull() || !old_switch->scene());
    QCoreApplication::processEvents();
    // processEvents does not carry out deletions requested with deleteLater, so those events are
    // sent explicitly before the final check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old_switch.isNull());

    // Three columns of 0.7: the box widens by that share, its height stays the one-column height.
    const qreal width = PAGE_SIZE.width() / 12.0 * 3 * 0.7;
    // 100 * 3 * 0.7 = 210. The factor 0.7 has taken the place of the 0.9 used for one column.
    QCOMPARE(box->size().width(), width);
    // 210 / (0.9 * 2.1) = 111.1, the height the box had with one column.
    QCOMPARE(box->size().height(), width / (0.9 * 3 * 0.7));
    // Entries fill columns top to bottom: entry 5 opens the second column beside entry 0.
    const auto& entries = box->entries();
    QCOMPARE(entries[5].toggle->pos().y(), entries[0].toggle->pos().y());
    // The second column has to start to the right of where the labels of the first one begin.
    QVERIFY(entries[5].toggle->pos().x()
        > entries[4].label->mapRectToParent(entries[4].label->boundingRect()).left());
    QVERIFY(entries[10].toggle->pos().x() > entries[5].toggle->pos().x());
    // Every switch and label stays inside the box.
    const QRectF inside(0, 0, box->size().width(), box->size().height());
    for (const auto& entry : entries) {
        // Width and height are used instead of the bounding rectangle, which is a square of the
        // switch's width and reaches below the image.
        QVERIFY(inside.contains(
            entry.toggle->mapRectToParent(QRectF(0, 0, entry.toggle->width(), entry.toggle->height()))));
        QVERIFY2(inside.contains(entry.label->mapRectToParent(entry.label->boundingRect())),
            qPrintable(entry.label->toPlainText()));
    }
}

void TestSettingsControls::box_and_switches_drawn()
{
    Page page;
    SettingsContainer* box = situation_box(page);
    // One switch on and four off, so both track colours appear in the same image.
    page.click_centre(box->switch_for("HU"));
    const QImage image = page.drawn();

    // The headline stands on no background; the grey box begins under it.
    const qreal headline_h = box->headline_item()->boundingRect().height();
    // Taken close to the right edge at the headline's lower border, where the grey ground must not
    // have begun yet.
    QVERIFY(!near(page.pixel(image, box, QPointF(box->size().width() - 2, headline_h)), COLOR_UI_GRAY_0, 8));
    QVERIFY(near(page.pixel(image, box, QPointF(box->size().width() - 2, box->size().height() - 4)),
        COLOR_UI_GRAY_0, 8));
    QVERIFY(
        count_pixels(image,
            page.view.mapFromScene(box->mapRectToScene(box->headline_item()->boundingRect())).boundingRect(),
            COLOR_UI_BLUE_3)
        > 10);

    // The track of an "on" switch is blue, of an "off" switch light grey.
    for (const auto& entry : box->entries()) {
        OnOffSwitch* toggle = entry.toggle;
        // At 0.15 of the height the point lies near the upper edge of the switch, half way along
        // it, where its track is painted.
        const QColor track
            = page.pixel(image, toggle, QPointF(toggle->width() * 0.5, toggle->height() * 0.15));
        const QColor wanted = toggle->is_activated() ? COLOR_UI_BLUE_3 : COLOR_UI_GRAY_DISABLED;
        QVERIFY2(near(track, wanted, 8), qPrintable(toggle->index() + " " + describe(track)));
        // Each label is drawn in dark grey to the right of its switch.
        const QRect label
            = page.view.mapFromScene(entry.label->mapRectToScene(entry.label->boundingRect())).boundingRect();
        QVERIFY2(dark_pixels(image, label) > 5, qPrintable(toggle->index()));
        // Compared in viewport pixels: the label has to start beyond the right edge of the switch.
        QVERIFY(label.left() > page.view.mapFromScene(toggle->mapToScene(QPointF(toggle->width(), 0))).x());
    }
}

void TestSettingsControls::switch_keeps_image_aspect()
{
    Page page;
    auto* toggle = new OnOffSwitch(0.1, page.root);
    page.layout();
    // The factor is a share of the page's height here: 700 * 0.1 = 70.
    QCOMPARE(toggle->height(), PAGE_SIZE.height() * 0.1);
    // The off image is 48 by 26.
    QCOMPARE(toggle->width(), toggle->height() * 48 / 26);
    // A square of 129.2 around an image 70 high. Its centre lies 64.6 down, still on the image, so
    // a click there hits the switch.
    QCOMPARE(toggle->boundingRect(), QRectF(0, 0, toggle->width(), toggle->width()));

    QSignalSpy changed(toggle, &OnOffSwitch::state_changed_signal);
    toggle->set_index("HU");
    // Setting the state in code is silent, while manual_click flips it and emits. A container can
    // thus set its switches without causing signals.
    toggle->set_is_activated(true);
    QCOMPARE(changed.count(), 0);
    toggle->manual_click();
    QCOMPARE(changed.count(), 1);
    // The signal carries the index and the new state: the switch was on, so the click reports
    // false.
    QCOMPARE(changed.last(), (QList<QVariant> { "HU", false }));
}

void TestSettingsControls::spin_label_input_data()
{
    QTest::addColumn<QString>("start");
    // "minus", "plus" and "middle" are presses at a place on the control. "type:" enters the rest
    // and confirms it with Return, "leave:" enters the rest and takes the focus away.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("signals");

    QTest::newRow("minus at the first wraps to the last") << "01"
                                                          << "minus"
                                                          << "36" << 1;
    QTest::newRow("plus at the last wraps to the first") << "36"
                                                         << "plus"
                                                         << "01" << 1;
    QTest::newRow("minus steps back") << "10"
                                      << "minus"
                                      << "09" << 1;
    QTest::newRow("plus steps on") << "10"
                                   << "plus"
                                   << "11" << 1;
    QTest::newRow("press between the buttons does nothing") << "10"
                                                            << "middle"
                                                            << "10" << 0;
    // The padding makes "7" match the entry "07"; the text typed is not compared as it stands.
    QTest::newRow("one digit confirmed gets a zero") << "01"
                                                     << "type:7"
                                                     << "07" << 1;
    // At the two-character limit Return is ignored: two digits count when editing stops.
    QTest::newRow("two digits taken when editing stops") << "01"
                                                         << "leave:25"
                                                         << "25" << 1;
    // The list ends at "36", so "40" is dropped and the field goes back to "05" without a signal.
    QTest::newRow("entry outside the list undone") << "05"
                                                   << "leave:40"
                                                   << "05" << 0;
    QTest::newRow("zero is no entry") << "05"
                                      << "type:0"
                                      << "05" << 0;
    // Of "1a23" the editor takes 1, refuses the letter, takes 2 and is then full, which leaves
    // "12".
    QTest::newRow("letters and a third digit are refused") << "05"
                                                           << "leave:1a23"
                                                           << "12" << 1;
    QTest::newRow("typed entry taken when editing stops") << "05"
                                                          << "leave:9"
                                                          << "09" << 1;
    // Only the two Backspaces reach the field, so this row leaves it empty and expects the old
    // entry back.
    QTest::newRow("empty input undone") << "05"
                                        << "leave:"
                                        << "05" << 0;
}

void TestSettingsControls::spin_label_input()
{
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, selected);
    QFETCH(int, signals);

    Page page;
    auto* spin = new GTOTrainerSpinLabel(1.0 / 12, page.root);
    spin->set_headline("Eff. BB (from)");
    spin->set_spin_entries(stacks(1, 36));
    // The entries have to be set first, because an entry that is not in the list is ignored.
    spin->set_selected_entry(start);
    spin->setPos(100, 100);
    page.layout();
    QSignalSpy changed(spin, &GTOTrainerSpinLabel::selection_changed_signal);

    const qreal w = spin->size().width();
    // Three units above the lower edge, which is inside the box with the buttons and clear of the
    // headline.
    const qreal y = spin->size().height() - 3;
    // The minus button covers the left 0.18 of the width and the plus button starts at 0.82, so
    // 0.1 and 0.9 hit them while 0.2 falls between.
    if (action == "minus")
        page.click(spin, QPointF(0.1 * w, y));
    else if (action == "plus")
        page.click(spin, QPointF(0.9 * w, y));
    else if (action == "middle")
        page.click(spin, QPointF(0.2 * w, y));
    else
        type_into(page.scene, spin->text_field(), action.section(':', 1), action.startsWith("type"));

    QCOMPARE(spin->selected_entry(), selected);
    QCOMPARE(spin->get_selection(), QStringList { selected });
    QCOMPARE(changed.count(), signals);
    // The last signal is read only if one is expected, since an empty spy has no last element.
    if (signals > 0)
        QCOMPARE(changed.last(), (QList<QVariant> { "Eff. BB (from)", QStringList { selected } }));
    // The field has to show the selection as well, which proves that refused input is replaced and
    // short input is rewritten with its zero.
    QCOMPARE(spin->text_field()->editor()->toPlainText(), selected);
}

void TestSettingsControls::spin_entries_replaced_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");

    QTest::newRow("entry kept when the list has it") << "12" << stacks(1, 25) << "12";
    QTest::newRow("entry missing: the first one") << "30" << stacks(1, 25) << "01";
    // "12" lies below the new range, so the first entry is taken and not the nearest one by
    // search.
    QTest::newRow("upper list from the lower bound") << "12" << stacks(20, 36) << "20";
    // An empty list has no first entry to fall back on, so the old selection stays.
    QTest::newRow("empty list keeps the entry") << "12" << QStringList {} << "12";
}

void TestSettingsControls::spin_entries_replaced()
{
    QFETCH(QString, start);
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);

    Page page;
    auto* spin = new GTOTrainerSpinLabel(1.0 / 12, page.root);
    // Without entries nothing is selected; the first list that is set selects its first entry by
    // itself.
    QVERIFY(spin->selected_entry().isEmpty());
    spin->set_spin_entries(stacks(1, 36));
    QCOMPARE(spin->selected_entry(), QStringLiteral("01"));
    spin->set_selected_entry(start);
    spin->set_selected_entry("99"); // not an entry: ignored
    page.layout();
    QSignalSpy changed(spin, &GTOTrainerSpinLabel::selection_changed_signal);
    spin->set_spin_entries(entries);
    QCOMPARE(spin->selected_entry(), selected);
    // Even when the selection moves, as from "30" to "01", replacing the list emits nothing. A
    // caller that needs the new value has to read it afterwards.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(spin->text_field()->editor()->toPlainText(), selected);

    // A press while the list is empty does nothing.
    if (entries.isEmpty()) {
        // Two units from the left edge is on the minus button, where a step would have to find a
        // neighbour in a list without entries.
        page.click(spin, QPointF(2, spin->size().height() - 3));
        QCOMPARE(changed.count(), 0);
    }
}

void TestSettingsControls::spin_label_drawn()
{
    Page page;
    auto* spin = new GTOTrainerSpinLabel(1.0 / 6, page.root);
    spin->set_headline("Eff. BB (to)");
    spin->set_spin_entries(stacks(1, 36));
    spin->setPos(100, 100);
    page.layout();
    const QImage image = page.drawn();

    const qreal w = spin->size().width();
    const qreal h = spin->size().height();
    // The box starts at box_top, below the headline; the button areas run from there to the lower
    // edge.
    const qreal top = spin->box_top();
    const QRect minus
        = page.view.mapFromScene(spin->mapRectToScene(QRectF(0, top, 0.18 * w, h - top))).boundingRect();
    const QRect plus = page.view.mapFromScene(spin->mapRectToScene(QRectF(0.82 * w, top, 0.18 * w, h - top)))
                           .boundingRect();
    // The button areas are grey with a sign that reads on them (dark: white is 2.6:1 on that grey);
    // the "+" has more of it than the "-".
    QVERIFY(count_pixels(image, minus, COLOR_UI_GRAY_1) > minus.width() * minus.height() / 2);
    const QColor sign = text_color_on(COLOR_UI_GRAY_1);
    QVERIFY(contrast_ratio(sign, COLOR_UI_GRAY_1) >= MIN_TEXT_CONTRAST);
    // Counts pixels in the colour that text_color_on chose for the sign, whichever that is; the
    // same colour is used for both buttons so that the counts can be compared.
    const int minus_white = count_pixels(image, minus, sign);
    const int plus_white = count_pixels(image, plus, sign);
    QVERIFY(minus_white > 5);
    QVERIFY2(plus_white > minus_white, qPrintable(QString("%1 %2").arg(plus_white).arg(minus_white)));
    // Separators at 18 % and 80 %, the box in light grey between them, nothing above the box.
    QVERIFY(near(page.pixel(image, spin, QPointF(0.19 * w, h - 3)), COLOR_UI_GRAY_2, 8));
    QVERIFY(near(page.pixel(image, spin, QPointF(0.81 * w, h - 3)), COLOR_UI_GRAY_2, 8));
    QVERIFY(near(page.pixel(image, spin, QPointF(0.25 * w, h - 3)), COLOR_UI_GRAY_0, 8));
    // Two units above the box, over the minus button, its grey must not show.
    QVERIFY(!near(page.pixel(image, spin, QPointF(0.05 * w, top - 2)), COLOR_UI_GRAY_1, 8));
    // The field shows the selected entry in blue, centred.
    TextEdit* field = spin->text_field();
    QCOMPARE(field->editor()->toPlainText(), QStringLiteral("01"));
    // The field is centred on the whole control, so its middle lies at half the width.
    QCOMPARE(field->pos().x() + field->size().width() / 2, w / 2);
    QCOMPARE(field->pos().y(), top);
    const QRect text = page.view
                           .mapFromScene(field->mapRectToScene(
                               QRectF(0, 0, field->size().width(), field->size().height())))
                           .boundingRect();
    QVERIFY(count_pixels(image, text, COLOR_UI_BLUE_3) > 5);
}

void TestSettingsControls::segmented_switch_data()
{
    // "press:" is followed by the index of a segment and "activate:" by a title.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("emitted");
    QTest::addColumn<QString>("selection");

    QTest::newRow("press on a segment") << "press:2"
                                        << "OOP"
                                        << "OOP";
    // A press on the active segment does not switch it off, and receivers have to expect a signal
    // without a change.
    QTest::newRow("press on the active segment emits again") << "press:0"
                                                             << "ANY"
                                                             << "ANY";
    QTest::newRow("activate by title") << "activate:IP"
                                       << "IP"
                                       << "IP";
    // The signal carries the title that was asked for even though no segment has it, so signal and
    // selection differ here.
    QTest::newRow("unknown title: none active, still emitted") << "activate:BTN"
                                                               << "BTN"
                                                               << "";
}

void TestSettingsControls::segmented_switch()
{
    QFETCH(QString, action);
    QFETCH(QString, emitted);
    QFETCH(QString, selection);

    Page page;
    auto* segmented = new GTOTrainerSwitchButton(0.25, page.root);
    for (const char* title : { "ANY", "IP", "OOP" })
        segmented->add_switch_button(title, QString(title) == "ANY");
    segmented->setPos(100, 100);
    page.layout();
    // Without set_aspect_ration the height is 0.44 of the width.
    QCOMPARE(segmented->size().height(), segmented->size().width() * 0.44);
    QSignalSpy changed(segmented, &GTOTrainerSwitchButton::selection_changed_signal);

    const QString argument = action.section(':', 1);
    if (action.startsWith("press")) {
        const QRectF area = segmented->segment_rect(argument.toInt());
        page.click(segmented, area.center());
    } else {
        segmented->activate_button(argument);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), emitted);
    // The selection is an optional that is empty when no segment is active; value_or turns this
    // into the empty string used in the table.
    QCOMPARE(segmented->get_selection().value_or(QString()), selection);
    // Counting the active segments proves that the previous one was switched off: one at most may
    // be left.
    int active = 0;
    for (const auto& segment : segmented->segments())
        active += segment.active ? 1 : 0;
    QCOMPARE(active, selection.isEmpty() ? 0 : 1);
}

void TestSettingsControls::segmented_switch_drawn()
{
    Page page;
    auto* segmented = new GTOTrainerSwitchButton(0.3, page.root);
    for (const char* title : { "First Action", "Street End", "Hand End" })
        segmented->add_switch_button(title, false);
    segmented->set_label_height_factor(0.4);
    // As on the settings page: as high as the input fields there.
    segmented->set_aspect_ration(0.11);
    segmented->setPos(100, 100);
    page.layout();
    segmented->activate_button("Hand End");
    const QImage image = page.drawn();

    for (int i = 0; i < 3; ++i) {
        const QRectF area = segmented->segment_rect(i);
        // Sampled three units below the segment's top edge to read the ground colour instead of
        // the title.
        const QColor fill = page.pixel(image, segmented, QPointF(area.center().x(), area.top() + 3));
        QVERIFY2(near(fill, i == 2 ? COLOR_UI_BLUE_3 : COLOR_UI_GRAY_0, 8), qPrintable(describe(fill)));
        // Titles: white on the active segment, dark grey on the others; each inside its segment.
        const auto* title = segmented->segments()[std::size_t(i)].title;
        // The title's rectangle is brought into the control's coordinates, the ones segment_rect
        // uses, before the two are compared.
        const QRectF title_area = title->mapRectToParent(title->boundingRect());
        QVERIFY(area.contains(title_area));
        QCOMPARE(title_area.center().x(), area.center().x());
        const QRect on_screen = page.view.mapFromScene(segmented->mapRectToScene(title_area)).boundingRect();
        QVERIFY(count_pixels(image, on_screen, i == 2 ? COLOR_WHITE : COLOR_UI_GRAY_4) > 10);
    }
}

void TestSettingsControls::flop_cell_click_data()
{
    // An index into the cell's three cards; -1 stands for a point on the cell between the first
    // two cards.
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("selected");

    QTest::newRow("click on a card toggles once") << 1 << 1 << false;
    QTest::newRow("click on the first card") << 0 << 1 << false;
    QTest::newRow("click on the cell between cards") << -1 << 1 << false;
    // A cell starts selected, so an odd number of clicks leaves it off and an even number on.
    QTest::newRow("two clicks select again") << 2 << 2 << true;
}

void TestSettingsControls::flop_cell_click()
{
    QFETCH(int, card);
    QFETCH(int, clicks);
    QFETCH(bool, selected);

    QGraphicsScene scene(0, 0, 880, 400);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(900, 420);
    view.show();
    // The factor is a share of the scene's width: 880 / 8.8 = 100, with a height of 40.
    auto* cell = new BoardCell(1 / 8.8);
    cell->add_cards({ "Ac", "Kc", "Kd" });
    scene.addItem(cell);
    cell->setPos(20, 20);
    QVERIFY(cell->is_selected());
    QCOMPARE(cell->board(), QStringLiteral("AcKcKd"));
    QCOMPARE(cell->size(), QSizeF(100, 40));
    QSignalSpy clicked(cell, &BoardCell::clicked_signal);

    for (int i = 0; i < clicks; ++i) {
        QPointF local;
        if (card >= 0) {
            const Card* target = cell->cards()[std::size_t(card)];
            local = target->mapToParent(target->boundingRect().center());
        } else {
            const Card* first = cell->cards()[0];
            // The gap between two cards runs from 1.0 to 1.4 card widths after the first card's
            // left edge, so 1.2 is its middle.
            local = QPointF(first->pos().x() + first->size().width() * 1.2, cell->size().height() / 2);
        }
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(cell->mapToScene(local)));
    }
    // A press on a card has to reach the cell exactly once; counted twice, the cell would flip
    // back and seem untouched.
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(cell->is_selected(), selected);
    // The cards pass the click on to the cell and do not take up a selected state of their own.
    for (const Card* c : cell->cards())
        QVERIFY(!c->is_selected());
}

void TestSettingsControls::flop_cell_drawn()
{
    QGraphicsScene scene(0, 0, 880, 400);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(880, 400);
    view.show();
    auto* on = new BoardCell(1 / 8.8);
    auto* off = new BoardCell(1 / 8.8);
    on->add_cards({ "Ts", "9h", "2d" });
    off->add_cards({ "Ts", "9h", "2d" });
    scene.addItem(on);
    scene.addItem(off);
    on->setPos(20, 20);
    off->setPos(20, 100);
    // Three units from the left edge is in the margin beside the cards, so this click lands on the
    // cell itself.
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {}, view.mapFromScene(off->mapToScene(QPointF(3, 20))));
    QVERIFY(!off->is_selected());

    // Cards at 0.7 of the cell's height, in one centred row with gaps of 0.4 card widths.
    const auto& cards = on->cards();
    const qreal card_w = cards[0]->size().width();
    // 0.7 * 40 = 28.
    QCOMPARE(cards[0]->size().height(), 0.7 * 40);
    QCOMPARE(cards[1]->pos().x() - cards[0]->pos().x(), 1.4 * card_w);
    // The free space left of the first card equals that right of the last one in the cell's width
    // of 100. The small tolerance allows for rounding in the sums.
    QVERIFY(qAbs(cards[0]->pos().x() - (100 - cards[2]->pos().x() - card_w)) < 1e-9);
    QCOMPARE(cards[0]->pos().y() + cards[0]->size().height() / 2, 20.0);
    QCOMPARE(cards[2]->id(), QStringLiteral("2d"));

    QCoreApplication::processEvents();
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto at = [&](const QGraphicsItem* item, QPointF local) {
        return image.pixelColor(view.mapFromScene(item->mapToScene(local)));
    };
    // Selected: grey fill up to the edge; not selected: white inside a grey outline.
    QVERIFY(near(at(on, QPointF(4, 20)), COLOR_UI_GRAY_0, 3));
    // 1.5 units above the lower edge of the 40 high cell, which is on the outline.
    QVERIFY(near(at(off, QPointF(50, 38.5)), COLOR_UI_GRAY_0, 3));
    QVERIFY(near(at(off, QPointF(5, 20)), COLOR_WHITE, 3));
    // The cards are white with their rank drawn on both cells.
    for (const BoardCell* cell : { on, off }) {
        // The rank is looked for in the upper half of the first card, and it has to be visible
        // whether the cell is selected or not.
        const Card* first = cell->cards()[0];
        const QRect rank
            = view.mapFromScene(
                      first->mapRectToScene(QRectF(0, 0, first->size().width(), first->size().height() / 2)))
                  .boundingRect();
        QVERIFY(count_pixels(image, rank, COLOR_UI_GRAY_3) > 3);
    }
}

// Creates the application object before the test object, as widgets and views cannot exist without
// one.
QTEST_MAIN(TestSettingsControls)
#include "tst_settings_controls.moc"
