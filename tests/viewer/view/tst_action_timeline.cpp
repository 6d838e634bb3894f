/*
 * Fills a timeline of steps in a bare graphics scene and checks where its circles lie, which state
 * and colour they have, what hangs below them and which clicks they report. TimelineScene does the
 * setup: fill() sorts labels into previous, active and future steps and then lays them out, and
 * picture() renders the result for pixel checks. Geometry is compared with numbers worked out from
 * the scene size. The last test compares a timeline reused for another step with one freshly
 * filled for it.
 */
#include "view_test_support.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/card.h"

#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QTest>

using namespace tv;

namespace {

// Magenta stands wherever the timeline painted nothing, so a pixel equal to it proves that the
// spot was left free.
const QColor BACKGROUND = QColor(255, 0, 255);

// A timeline 900 wide and 150 high (1/7 of 1050): entries 18.75 across, the active one 22.5.
struct TimelineScene {
    // The scene owns the timeline once it is added and deletes it with its entries, so the raw
    // pointer below needs no delete.
    QGraphicsScene scene;
    PreviousActionsContainer* timeline = nullptr;
    TimelineScene()
    {
        // 1050 / 7 = 150 is also exactly 900 / 6, the limit set by the width, so both rules give
        // the same height here.
        timeline = new PreviousActionsContainer(QRectF(0, 0, 900, 1050), 1.0 / 7);
        scene.addItem(timeline);
    }
    // Steps before the active one as previous, after it as future, as the views fill it.
    void fill(const QStringList& labels, int active, int from = 0)
    {
        // With `from` above 0 the timeline must already hold the first `from` entries, because
        // only the labels after them are added. For five labels and active 2, steps 0 and 1 become
        // previous, 2 active, 3 and 4 future.
        for (int i = from; i < labels.size(); ++i) {
            if (i == active)
                timeline->add_active_action(labels[i]);
            else if (i > active)
                timeline->add_future_action(labels[i]);
            else
                timeline->add_previous_action(labels[i]);
        }
        // The spacing depends on how many entries there are, so the layout comes after the last
        // one is added. It also runs when the loop added nothing, which a timeline that keeps all
        // its entries relies on.
        timeline->update_entry_positions();
    }
    // at() throws for an index that is not there, a negative one included, since the cast turns it
    // into a huge number.
    TimelineEntry* entry(int i) const { return timeline->get_timeline_entries().at(std::size_t(i)); }
    // Entry geometry is in the timeline's coordinates. They serve as scene coordinates for clicks
    // and pixels because the timeline sits at the scene's origin.
    QPointF centre(int i) const { return entry(i)->geometry().center(); }
    // The picture is 100 higher than the timeline, which leaves room for titles and cards below
    // the line.
    QImage picture() { return test::render_scene(scene, QRectF(0, 0, 900, 250), BACKGROUND); }
};

} // namespace

// QTest runs the private slots as tests. A slot ending in _data supplies the rows for the test of
// the same name, which then runs once for each row.
class TestActionTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void container_size_data();
    void container_size();
    void single_start_step();
    void entries_spread_and_coloured();
    void every_entry_answers_clicks();
    void card_and_action_titles();
    void follows_scene_rect();
    void kept_entries_draw_as_new_data();
    void kept_entries_draw_as_new();
};

void TestActionTimeline::container_size_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("relative");
    QTest::addColumn<QSizeF>("expected");

    QTest::newRow("viewer share") << QRectF(0, 0, 900, 1050) << 1.0 / 7 << QSizeF(900, 150);
    // The share alone would give 1050 / 7 = 150, but 600 / 6 = 100 is less and wins.
    QTest::newRow("capped at a sixth of the width") << QRectF(0, 0, 600, 1050) << 1.0 / 7 << QSizeF(600, 100);
    QTest::newRow("trainer share") << QRectF(0, 0, 900, 600) << 1.0 / 6 << QSizeF(900, 100);
}

void TestActionTimeline::container_size()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, relative);
    QFETCH(QSizeF, expected);

    QGraphicsScene scene;
    auto* timeline = new PreviousActionsContainer(rect, relative);
    scene.addItem(timeline);
    QCOMPARE(timeline->geometry().size(), expected);
    TimelineEntry* entry = timeline->add_previous_action("CHECK");
    // An entry that is not active measures an eighth of the timeline's height as soon as it is
    // added, before any layout: 150 / 8 = 18.75, or 12.5 for a height of 100.
    QCOMPARE(entry->geometry().size(), QSizeF(expected.height() / 8, expected.height() / 8));

    // Only the line is drawn: from a fifteenth of the width in, a thirtieth of the height thick.
    delete entry;
    const QImage image = test::render_item(timeline, BACKGROUND);
    const int mid = int(expected.height() / 2);
    const int left = int(expected.width() / 15);
    // The probes stand two pixels inside and outside the line's end, so rounding at the end itself
    // does not matter. For a width of 900 the end is at 60, and the probes are at 62 and 58.
    QCOMPARE(image.pixelColor(left + 2, mid), QColor(COLOR_UI_BLUE_3));
    QCOMPARE(image.pixelColor(int(expected.width()) - left - 2, mid), QColor(COLOR_UI_BLUE_3));
    QCOMPARE(image.pixelColor(left - 2, mid), BACKGROUND);
    QCOMPARE(image.pixelColor(int(expected.width()) / 2, mid - int(expected.height() / 30) - 1), BACKGROUND);
}

void TestActionTimeline::single_start_step()
{
    TimelineScene s;
    s.fill({ "Start" }, 0);
    TimelineEntry* start = s.entry(0);
    QCOMPARE(start->state(), CircleState::ACTIVE);
    QCOMPARE(start->index(), 0);
    // The active circle is 1.2 times the size of the others: 150 / 8 x 1.2 = 22.5.
    QCOMPARE(start->geometry().size(), QSizeF(22.5, 22.5));
    // A lone entry goes to the middle of the line, not to its left end at 60.
    QCOMPARE(s.centre(0), QPointF(450, 75));
    QCOMPARE(start->text(), QStringLiteral("Start"));

    const QImage image = s.picture();
    QCOMPARE(image.pixelColor(450, 75), QColor(COLOR_WHITE));
    // The radius is 11.25, so 11 left of the centre is the circle's outermost pixel. Its edge is
    // smoothed, hence the wide tolerance.
    QVERIFY(test::near(image.pixelColor(450 - 11, 75), COLOR_UI_BLUE_3, 40));
    // The title hangs below the circle in the active blue.
    QVERIFY(test::count_color(image, QRect(400, 108, 100, 30), COLOR_UI_BLUE_3, 20) > 20);
}

void TestActionTimeline::entries_spread_and_coloured()
{
    TimelineScene s;
    s.fill({ "Start", "CHECK", "BET 2.5", "CALL", "Kc" }, 2);
    const auto& entries = s.timeline->get_timeline_entries();
    QCOMPARE(int(entries.size()), 5);
    const QList<CircleState> states { CircleState::PREVIOUS, CircleState::PREVIOUS, CircleState::ACTIVE,
        CircleState::FUTURE, CircleState::FUTURE };
    const QList<QColor> fills { COLOR_UI_GRAY_1, COLOR_UI_GRAY_1, COLOR_WHITE, COLOR_UI_BLUE_2,
        COLOR_UI_BLUE_2 };
    const QImage image = s.picture();
    // First and last on the ends of the line, the rest evenly between; the active one centred too.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(s.entry(i)->index(), i);
        QCOMPARE(s.entry(i)->state(), states[i]);
        // The line runs from 900 / 15 = 60 to 840, and four gaps share the 780 between: 195 each,
        // so the centres are at 60, 255, 450, 645 and 840.
        QCOMPARE(s.centre(i), QPointF(60 + i * 195, 75));
        QCOMPARE(s.entry(i)->width(), i == 2 ? 22.5 : 18.75);
        QCOMPARE(image.pixelColor(s.centre(i).toPoint()), fills[i]);
    }
}

void TestActionTimeline::every_entry_answers_clicks()
{
    TimelineScene s;
    s.fill({ "Start", "CHECK", "BET 2.5", "CALL", "FOLD" }, 2);
    QList<int> clicked;
    for (TimelineEntry* entry : s.timeline->get_timeline_entries())
        connect(
            entry, &TimelineEntry::clicked_signal, this, [&clicked, entry] { clicked << entry->index(); });
    // These cover each state: 4 and 3 are future, 2 is active and 0 is previous.
    for (int i : { 4, 3, 2, 0 })
        test::click_at(s.scene, s.centre(i));
    QCOMPARE(clicked, (QList<int> { 4, 3, 2, 0 }));
    // Beside the circles the line takes no click.
    test::click_at(s.scene, QPointF(160, 75));
    // The first circle ends at about 69 and the second starts at about 246, so x = 160 meets only
    // the line.
    QCOMPARE(clicked.size(), 4);
}

void TestActionTimeline::card_and_action_titles()
{
    TimelineScene s;
    s.fill({ "Start", "ALLIN", "Kc" }, 2);
    TimelineEntry* action = s.entry(1);
    TimelineEntry* dealt = s.entry(2);
    QCOMPARE(action->text(), QStringLiteral("ALLIN"));
    QCOMPARE(action->text_label()->toPlainText(), QStringLiteral("ALLIN"));
    QVERIFY(!action->card());

    QVERIFY(dealt->card());
    // A label that names a card is shown as a Card item, and both the entry's text and its title
    // label stay empty.
    QCOMPARE(dealt->text(), QString());
    QCOMPARE(dealt->text_label()->toPlainText(), QString());
    Card* card = dealt->card();
    QCOMPARE(card->id(), QStringLiteral("Kc"));
    QVERIFY(!card->redraw());
    QCOMPARE(card->height(), 22.5 * 1.8);
    // In the entry's coordinates the card is centred across the circle, and its top lies at 45 -
    // 40.5 / 3 = 31.5, which is 9 below the circle's lower edge at 22.5.
    QCOMPARE(card->pos(), QPointF((22.5 - card->width()) / 2, 45 - card->height() / 3));

    // Drawn under its circle: the club's green, no title text.
    const QImage image = s.picture();
    // The card's geometry is relative to its entry, so the entry maps it to the scene.
    // toAlignedRect rounds outwards and keeps the border pixels.
    const QRect under_card = dealt->mapRectToScene(card->geometry()).toAlignedRect();
    QVERIFY(test::count_color(image, under_card, QColor("#33b054"), 20) > 20);
    QVERIFY(test::count_color(image, QRect(400, 105, 100, 30), COLOR_UI_GRAY_3, 20) > 20); // "ALLIN"

    QSignalSpy spy(dealt, &TimelineEntry::clicked_signal);
    // The mouse lands on the card, a child of the entry, and the entry must still report the click
    // once.
    test::click_item(card);
    QCOMPARE(spy.count(), 1);
}

void TestActionTimeline::follows_scene_rect()
{
    QGraphicsScene scene;
    auto* timeline = new PreviousActionsContainer(QRectF(0, 0, 100, 100), 1.0 / 7);
    timeline->set_scene_margin_factor(0.005);
    scene.addItem(timeline);
    timeline->add_active_action("Start");
    timeline->update_entry_positions();
    scene.setSceneRect(0, 0, 1000, 1400);
    // 10 off each side; 1390 / 7 is more than a sixth of 990.
    QCOMPARE(timeline->scene_rect(), QRectF(0, 0, 990, 1390));
    // The container hears of the new scene rectangle by itself: neither the size here nor the
    // entry's place below is asked for by another update_entry_positions().
    QCOMPARE(timeline->geometry().size(), QSizeF(990, 165));
    TimelineEntry* start = timeline->get_timeline_entries().front();
    QCOMPARE(start->width(), 165.0 / 8 * 1.2);
    QCOMPARE(start->geometry().center(), QPointF(495, 82.5));
}

// A timeline filled for one step and then brought to another, keeping its first entries and adding
// the rest, draws exactly as one filled for that step from the start.
void TestActionTimeline::kept_entries_draw_as_new_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("active_before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("active_after");
    QTest::addColumn<int>("kept");

    const QStringList two { "Start", "CHECK" };
    const QStringList three { "Start", "CHECK", "Kc" };
    QTest::newRow("a step forward") << QStringList { "Start" } << 0 << two << 1 << 1;
    QTest::newRow("back to the start") << two << 1 << two << 0 << 2;
    QTest::newRow("forward again") << two << 0 << two << 1 << 2;
    QTest::newRow("back past a card") << three << 2 << three << 0 << 3;
    QTest::newRow("another branch") << three << 0 << QStringList { "Start", "BET 2.5" } << 1 << 1;
    QTest::newRow("shorter history") << three << 2 << two << 1 << 2;
    // Keeping 0 entries empties the timeline, so even the unchanged "Start" is added anew.
    QTest::newRow("nothing kept") << two << 1 << QStringList { "Start", "Ad" } << 0 << 0;
}

void TestActionTimeline::kept_entries_draw_as_new()
{
    QFETCH(QStringList, before);
    QFETCH(int, active_before);
    QFETCH(QStringList, after);
    QFETCH(int, active_after);
    QFETCH(int, kept);

    TimelineScene fresh;
    fresh.fill(after, active_after);

    TimelineScene reused;
    reused.fill(before, active_before);
    // Painting once in the old state makes sure that anything an entry keeps from an earlier
    // drawing exists before its state changes. The picture itself is not needed.
    reused.picture();
    reused.timeline->keep_entries(std::size_t(kept));
    QCOMPARE(int(reused.timeline->get_timeline_entries().size()), kept);
    // Kept entries still carry the state of the old step, and fill() only sets states on those it
    // adds. In "a step forward", "Start" turns from active to previous here.
    for (int i = 0; i < kept; ++i)
        reused.entry(i)->set_state(i == active_after ? CircleState::ACTIVE
                : i > active_after                   ? CircleState::FUTURE
                                                     : CircleState::PREVIOUS);
    reused.fill(after, active_after, kept);
    // Objects given to deleteLater() go only when this event is delivered, and the test does not
    // return to the event loop before drawing. A dropped entry still waiting would show up in the
    // picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(reused.entry(i)->index(), i);
        QCOMPARE(reused.entry(i)->state(), fresh.entry(i)->state());
        QCOMPARE(reused.entry(i)->geometry(), fresh.entry(i)->geometry());
    }
    // The pictures must match pixel for pixel, which also covers titles, cards and colours that
    // the comparisons above do not look at.
    QCOMPARE(reused.picture(), fresh.picture());
}

QTEST_MAIN(TestActionTimeline)
#include "tst_action_timeline.moc"
