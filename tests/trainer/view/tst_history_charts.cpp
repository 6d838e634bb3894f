/*
 * Feeds made-up training results to three chart views and checks both their stored numbers and the
 * pixels they draw. The value tests put a view in a shown white frame, set its data, let the event
 * loop run and grab the frame as an image; chart values are then mapped to pixels through the
 * series' own axes, so colours can be read where a bar or line must be. Redraws are deferred, so
 * anything read from the scene has to come after settle() or drawn(). A last group checks number
 * texts, fonts and that labels stay readable from no hands to a million.
 */
#include "chart_texts.h"
#include "support/near.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace tv;
using tv::test::near;
using namespace QtCharts;

using IntList = std::vector<int>;
using DoubleList = std::vector<double>;
// addColumn and QFETCH work only on types known to Qt's meta-type system. IntList and DoubleList
// are mere aliases, so declaring them also covers the tables that spell out std::vector<int> and
// std::vector<double>.
Q_DECLARE_METATYPE(ActionCounts)
Q_DECLARE_METATYPE(RankingCounts)
Q_DECLARE_METATYPE(IntList)
Q_DECLARE_METATYPE(DoubleList)

namespace {

// The font sizes expected in text_in_program_font belong to this height of 450, so changing it
// changes them too.
constexpr QSize VIEW_SIZE(600, 450);

// Builds a map with all six words present, which the setters insist on; a test that wants an
// incomplete map erases a key afterwards.
ActionCounts action_counts(int fold, int check, int call, int bet, int raise, int allin)
{
    return { { "FOLD", fold }, { "CHECK", check }, { "CALL", call }, { "BET", bet }, { "RAISE", raise },
        { "ALLIN", allin } };
}

RankingCounts ranking_counts(int best, int ok, int mistake, int blunder)
{
    return { { GTOTrainerActionRanking::BEST, best }, { GTOTrainerActionRanking::OK, ok },
        { GTOTrainerActionRanking::MISTAKE, mistake }, { GTOTrainerActionRanking::BLUNDER, blunder } };
}

// Lets the deferred redraw and the chart's own layout run.
void settle()
{
    // Handling one event may post another, as when a redraw leads to a new layout, so a single
    // pass could return with work still queued. The loop doesn't wait for timers that are not yet
    // due.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The charts are see-through: they are drawn over a white frame, as on the history page.
void show(GTOTrainerChartView& view)
{
    // The view lives on the test's stack while its parent is on the heap. When the view dies it
    // leaves the parent's list of children, and its destroyed signal closes the frame, which
    // WA_DeleteOnClose then deletes later from the event loop. A frame deleted while the view was
    // still its child would try to delete a stack object.
    auto* frame = new QWidget;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setStyleSheet(QStringLiteral("background: white;"));
    frame->resize(VIEW_SIZE);
    QObject::connect(&view, &QObject::destroyed, frame, &QWidget::close);
    // Reparenting comes before frame->show(), because showing a parent also shows the children it
    // already has, while a child added to a visible parent stays hidden until shown itself. The
    // view lands at the frame's origin, so view coordinates serve as image coordinates too.
    view.setParent(frame);
    view.resize(VIEW_SIZE);
    frame->show();
    settle();
}

QImage drawn(GTOTrainerChartView& view)
{
    // Without this the grab could catch the chart as it was before the latest data, since a redraw
    // only runs from the event loop.
    settle();
    // It is the frame that is grabbed, not the view, so that the white behind the see-through
    // chart is part of the colours. RGB32 then leaves no alpha to compare.
    return view.parentWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The scene point of a data point of the chart's first series, as drawn in the view.
QPoint at(GTOTrainerChartView& view, QPointF value, int series = 0)
{
    // The series index matters where series hang on different axes: the same value then maps to
    // different heights. The point goes from chart item to scene to viewport, and mapFromScene
    // rounds it to a whole pixel.
    QChart* chart = view.chart();
    const QPointF local = chart->mapToPosition(value, chart->series().at(series));
    return view.mapFromScene(chart->mapToScene(local));
}

// The same, unrounded: where the point falls between pixels.
QPointF at_exact(GTOTrainerChartView& view, QPointF value, int series = 0)
{
    QChart* chart = view.chart();
    const QPointF local = chart->mapToPosition(value, chart->series().at(series));
    return view.viewportTransform().map(chart->mapToScene(local));
}

// The area must lie inside the image, as nothing is clipped here. QRect's bottom() and right() are
// the last row and column inside it, hence the <=: a 7 by 5 area tests 35 pixels.
int pixels_of(const QImage& image, QColor color, QRect area)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), color, 3))
                ++found;
    return found;
}

QStringList category_labels(QAbstractAxis* axis)
{
    // A null axis, or one of another kind, gives an empty list, so a missing axis shows up as a
    // failed comparison and not as a crash.
    auto* categories = qobject_cast<QCategoryAxis*>(axis);
    return categories ? categories->categoriesLabels() : QStringList();
}

QStringList numbers(std::initializer_list<int> values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts;
}

QStringList visible_legend(QChart* chart)
{
    QStringList labels;
    // Markers of hidden entries still exist in the legend, so they are filtered by visibility; the
    // EV loss chart has more series than legend entries.
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            labels << marker->label();
    return labels;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase. A slot ending
// in _data fills the table for the slot of the same name, which then runs once for each row.
class TestHistoryCharts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void count_ticks_data();
    void count_ticks();

    void action_counts_need_all_six_words_data();
    void action_counts_need_all_six_words();
    void action_bars_drawn_data();
    void action_bars_drawn();

    void rankings_need_all_four_grades();
    void rankings_drawn_data();
    void rankings_drawn();

    void ev_loss_series_data();
    void ev_loss_series();
    void ev_loss_drawn();

    void labels_fit_any_amount_of_hands_data();
    void labels_fit_any_amount_of_hands();
    void number_texts_data();
    void number_texts();

    void redraw_waits_for_the_event_loop();
    void text_in_program_font();
};

// If a QVERIFY fails here, Qt Test runs none of the test functions, so missing fonts are reported
// once and not as a string of wrong text sizes.
void TestHistoryCharts::initTestCase()
{
    test::use_program_folder();
    QVERIFY(register_chart_fonts());
}

// In each row the last tick is at least largest plus headroom, and a largest count of 0 still
// gives an axis up to 1, so the range is never empty. The last step may be shorter than the
// others: 20 without headroom goes by threes to 21 and ends at 23.
void TestHistoryCharts::count_ticks_data()
{
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("headroom");
    QTest::addColumn<std::vector<int>>("ticks");
    QTest::newRow("distribution, all 0") << 0 << 1 << std::vector<int> { 0, 1 };
    QTest::newRow("distribution, 5") << 5 << 1 << std::vector<int> { 0, 1, 2, 3, 4, 5, 6 };
    QTest::newRow("distribution, 20") << 20 << 1 << std::vector<int> { 0, 4, 8, 12, 16, 20, 24 };
    QTest::newRow("rankings, all 0") << 0 << 0 << std::vector<int> { 0, 1 };
    QTest::newRow("rankings, 1") << 1 << 0 << std::vector<int> { 0, 1 };
    QTest::newRow("rankings, 5") << 5 << 0 << std::vector<int> { 0, 1, 2, 3, 4, 5 };
    QTest::newRow("rankings, 20") << 20 << 0 << std::vector<int> { 0, 3, 6, 9, 12, 15, 18, 21, 23 };
}

void TestHistoryCharts::count_ticks()
{
    QFETCH(int, largest);
    QFETCH(int, headroom);
    QFETCH(std::vector<int>, ticks);
    QCOMPARE(count_axis_ticks(largest, headroom), ticks);
}

void TestHistoryCharts::action_counts_need_all_six_words_data()
{
    QTest::addColumn<bool>("hero");
    QTest::addColumn<bool>("complete");
    QTest::newRow("hero, complete") << true << true;
    QTest::newRow("hero, ALLIN missing") << true << false;
    QTest::newRow("gto, complete") << false << true;
    QTest::newRow("gto, ALLIN missing") << false << false;
}

// A map without one of the six words leaves the old counts; neither setter draws.
void TestHistoryCharts::action_counts_need_all_six_words()
{
    QFETCH(bool, hero);
    QFETCH(bool, complete);
    GTOTrainerActionErrorView view;
    show(view);
    // Taken after show(), so drawing caused by showing the view is already counted and only later
    // plots can change the number.
    const int plots = view.plot_count();
    // The same steps serve both groups: hero decides which setter is called here and which stored
    // counts are read below.
    auto set
        = [&](const ActionCounts& counts) { hero ? view.set_hero_data(counts) : view.set_gto_data(counts); };
    auto counts = [&] { return hero ? view.hero_counts() : view.gto_counts(); };

    set(action_counts(1, 2, 3, 4, 5, 6));
    // The value 7 does not occur in the first map, so even one word taken over from a rejected map
    // would make the comparison fail.
    ActionCounts next = action_counts(7, 7, 7, 7, 7, 7);
    if (!complete)
        next.erase("ALLIN");
    set(next);
    const GTOTrainerActionErrorView::Counts expected = complete
        ? GTOTrainerActionErrorView::Counts { 7, 7, 7, 7, 7, 7 }
        : GTOTrainerActionErrorView::Counts { 1, 2, 3, 4, 5, 6 };
    QCOMPARE(counts(), expected);
    // A redraw asked for by a setter would still be waiting in the event queue; only after it has
    // had its chance to run does an unchanged plot count prove anything.
    settle();
    QCOMPARE(view.plot_count(), plots);
}

// The ticks follow the largest count of both groups together, with the headroom of 1 seen in
// count_ticks_data. The boxes are the non-zero counts of both: in the last row 20, 3 and 1 for the
// hero and 2, 12 and 9 for the other group make 6.
void TestHistoryCharts::action_bars_drawn_data()
{
    QTest::addColumn<ActionCounts>("hero");
    QTest::addColumn<ActionCounts>("gto");
    QTest::addColumn<QStringList>("y_ticks");
    QTest::addColumn<int>("boxes");
    QTest::newRow("all 0") << action_counts(0, 0, 0, 0, 0, 0) << action_counts(0, 0, 0, 0, 0, 0)
                           << numbers({ 0, 1 }) << 0;
    QTest::newRow("hero FOLD 5") << action_counts(5, 0, 0, 0, 0, 0) << action_counts(0, 0, 0, 0, 0, 0)
                                 << numbers({ 0, 1, 2, 3, 4, 5, 6 }) << 1;
    QTest::newRow("largest 20") << action_counts(20, 3, 0, 1, 0, 0) << action_counts(2, 12, 0, 0, 9, 0)
                                << numbers({ 0, 4, 8, 12, 16, 20, 24 }) << 6;
}

// Bars of non-zero count are drawn as rounded boxes in the group's colour, zero bars not at all.
void TestHistoryCharts::action_bars_drawn()
{
    QFETCH(ActionCounts, hero);
    QFETCH(ActionCounts, gto);
    QFETCH(QStringList, y_ticks);
    QFETCH(int, boxes);
    GTOTrainerActionErrorView view;
    show(view);
    view.set_hero_data(hero);
    view.set_gto_data(gto);
    // The two setters don't draw, as the test above demands, so the redraw has to be asked for
    // once both groups are in. It is still deferred; drawn() lets it run before taking the
    // picture.
    view.update_scene();
    const QImage image = drawn(view);

    QChart* chart = view.chart();
    QCOMPARE(category_labels(chart->axes(Qt::Vertical).value(0)), y_ticks);
    QCOMPARE(category_labels(chart->axes(Qt::Horizontal).value(0)),
        QStringList({ "FOLD", "CHECK", "CALL", "BET", "RAISE", "ALLIN" }));
    QCOMPARE(view.rounded_box_count(), boxes);
    QCOMPARE(chart->title(), QStringLiteral("Action Distribution"));
    // Every category name is drawn whole under its pair of bars, however narrow the chart.
    QStringList texts;
    // The names are sought among the chart's own child items, not in the axis, whose label list
    // was compared above and would be complete even if a name were drawn cut short. The cast must
    // be dynamic_cast, since simple text items are not QObjects.
    for (QGraphicsItem* item : chart->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
            texts << text->text();
    for (const char* word : { "FOLD", "CHECK", "CALL", "BET", "RAISE", "ALLIN" })
        QVERIFY2(texts.contains(word), word);
    QCOMPARE(visible_legend(chart), QStringList({ "Hero", "GTO" }));

    const char* words[] = { "FOLD", "CHECK", "CALL", "BET", "RAISE", "ALLIN" };
    // Collected in the order the view must report them: the six words of the hero, then the six of
    // the other group, with "0" for a bar that isn't drawn.
    QStringList labels;
    for (int group = 0; group < 2; ++group) {
        const ActionCounts& counts = group == 0 ? hero : gto;
        const QColor color = group == 0 ? COLOR_UI_BLUE_2 : COLOR_UI_BLUE_3;
        for (int i = 0; i < 6; ++i) {
            const int count = counts.at(words[i]);
            labels << QString::number(count);
            // The hero's bar is centred on the category's index and the other one 0.4 to its
            // right. For RAISE, index 4, that gives 4.0 and 4.4; a count of 9 is then probed at
            // (4.4, 4.5), the middle of its box. The group number is also the series index.
            const double centre = i + 0.4 * group;
            const QPoint middle = at(view, { centre, count / 2.0 }, group);
            if (count > 0) {
                QVERIFY2(near(image.pixelColor(middle), color, 12),
                    qPrintable(QStringLiteral("%1 %2").arg(words[i]).arg(image.pixelColor(middle).name())));
                // The corner of the box is cut away: the first pixel wholly inside the box's upper left
                // corner is not filled.
                const QPointF exact = at_exact(view, { centre - 0.2, double(count) }, group);
                // Rounding up matters: if the exact corner is at (100.3, 50.6), pixel (101, 51) is
                // the first one wholly inside. The nearest pixel, (100, 51), lies partly outside
                // and could look unfilled even with a square corner.
                const QPoint corner(int(std::ceil(exact.x())), int(std::ceil(exact.y())));
                QVERIFY2(!near(image.pixelColor(corner), color, 12), words[i]);
            } else {
                // With a count of 0 the search covers seven columns and the rows from 6 to 2
                // pixels above the base, where even a low bar would show. The rows next to the
                // axis line are left out.
                const QPoint base = at(view, { centre, 0.0 }, group);
                QCOMPARE(pixels_of(image, color, QRect(base.x() - 3, base.y() - 6, 7, 5)), 0);
            }
        }
    }
    QCOMPARE(view.value_label_texts(), labels);
}

// A map missing a grade does nothing, not even a redraw.
void TestHistoryCharts::rankings_need_all_four_grades()
{
    // Unlike the setters of the action chart, set_rankings asks for a redraw itself. The first,
    // complete map is therefore settled before the plots are counted, or its own redraw would be
    // taken for one caused by the partial map.
    GTOTrainerRankingsView view;
    show(view);
    view.set_rankings(ranking_counts(2, 1, 1, 0));
    settle();
    const int plots = view.plot_count();
    RankingCounts partial = ranking_counts(9, 9, 9, 9);
    partial.erase(GTOTrainerActionRanking::MISTAKE);
    view.set_rankings(partial);
    settle();
    QCOMPARE(view.plot_count(), plots);
    QCOMPARE(view.counts(), (GTOTrainerRankingsView::Counts { 2, 1, 1, 0 }));
}

// The ticks are the headroom 0 rows of count_ticks_data, since here the axis may end at the
// largest count itself. Boxes again number the non-zero counts: 5, 0, 2, 1 gives 3.
void TestHistoryCharts::rankings_drawn_data()
{
    QTest::addColumn<RankingCounts>("counts");
    QTest::addColumn<QStringList>("x_ticks");
    QTest::addColumn<int>("boxes");
    QTest::newRow("all 0") << ranking_counts(0, 0, 0, 0) << numbers({ 0, 1 }) << 0;
    QTest::newRow("largest 5") << ranking_counts(5, 0, 2, 1) << numbers({ 0, 1, 2, 3, 4, 5 }) << 3;
    QTest::newRow("largest 20") << ranking_counts(3, 20, 7, 1) << numbers({ 0, 3, 6, 9, 12, 15, 18, 21, 23 })
                                << 4;
}

// Horizontal bars in the grade colours, Best on top, with the count beside each bar.
void TestHistoryCharts::rankings_drawn()
{
    QFETCH(RankingCounts, counts);
    QFETCH(QStringList, x_ticks);
    QFETCH(int, boxes);
    GTOTrainerRankingsView view;
    show(view);
    view.set_rankings(counts);
    const QImage image = drawn(view);

    QChart* chart = view.chart();
    QCOMPARE(category_labels(chart->axes(Qt::Horizontal).value(0)), x_ticks);
    QCOMPARE(category_labels(chart->axes(Qt::Vertical).value(0)),
        QStringList({ "Best", "Correct", "Mistake", "Blunder" }));
    QCOMPARE(view.rounded_box_count(), boxes);
    QVERIFY(!chart->legend()->isVisible());

    const QColor colors[]
        = { COLOR_UI_RANKING_BEST, COLOR_UI_RANKING_OK, COLOR_UI_RANKING_MISTAKE, COLOR_UI_RANKING_BLUNDER };
    const GTOTrainerActionRanking grades[] = { GTOTrainerActionRanking::BEST, GTOTrainerActionRanking::OK,
        GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER };
    QStringList labels;
    // Starting at -1 lets the first row pass at any height inside the image; after that each row
    // has to lie strictly lower than the one before.
    int previous_row = -1;
    for (int i = 0; i < 4; ++i) {
        const int count = counts.at(grades[i]);
        labels << QString::number(count);
        // Here the count runs along x and the grade's index along y, the reverse of the action
        // chart. A count of 5 in row 0 is probed at (2.5, 0).
        const QPoint middle = at(view, { count / 2.0, double(i) });
        QVERIFY2(middle.y() > previous_row, "rows run from Best at the top down to Blunder");
        previous_row = middle.y();
        if (count > 0) {
            QVERIFY2(
                near(image.pixelColor(middle), colors[i], 12), qPrintable(image.pixelColor(middle).name()));
            // Row indexes grow downwards, so i - 0.35 is the upper edge of the bar and the count
            // its right end. One pixel left and one down steps into the box, where a square corner
            // would be filled and a rounded one is not.
            const QPoint corner = at(view, { double(count), i - 0.35 }) + QPoint(-1, 1);
            QVERIFY(!near(image.pixelColor(corner), colors[i], 12));
        } else {
            // For a count of 0 the middle lies on the axis itself, so the strip of 6 by 7 pixels
            // starting there is where a bar would begin.
            QCOMPARE(pixels_of(image, colors[i], QRect(middle.x(), middle.y() - 3, 6, 7)), 0);
        }
    }
    QCOMPARE(view.value_label_texts(), labels);
}

void TestHistoryCharts::ev_loss_series_data()
{
    QTest::addColumn<std::vector<double>>("losses");
    QTest::addColumn<std::vector<double>>("series");
    QTest::addColumn<double>("average");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<double>("y_min");
    QTest::addColumn<double>("average_axis_min");
    QTest::newRow("no hands") << std::vector<double> {} << std::vector<double> { 0.0 } << 0.0
                              << "Avg. Hand EV Loss: 0.00" << -1.0 << -3.0;
    QTest::newRow("two hands") << std::vector<double> { -1.0, -0.5 }
                               << std::vector<double> { 0.0, -1.0, -1.5 } << -0.75
                               << "Avg. Hand EV Loss: -0.75" << -1.5 << -3.0;
    QTest::newRow("no loss") << std::vector<double> { 0.0, 0.0 } << std::vector<double> { 0.0, 0.0, 0.0 }
                             << 0.0 << "Avg. Hand EV Loss: 0.00" << -1.0 << -3.0;
    QTest::newRow("average below -3")
        << std::vector<double> { -4.0, -6.0 } << std::vector<double> { 0.0, -4.0, -10.0 } << -5.0
        << "Avg. Hand EV Loss: -5.00" << -10.0 << -6.0;
}

// The running sum from 0, the mean, and the ranges of both axes that follow from them.
void TestHistoryCharts::ev_loss_series()
{
    QFETCH(std::vector<double>, losses);
    QFETCH(std::vector<double>, series);
    QFETCH(double, average);
    QFETCH(QString, legend);
    QFETCH(double, y_min);
    QFETCH(double, average_axis_min);
    GTOTrainerEVLossView view;
    show(view);
    view.set_ev_loss_data(losses);
    // Called only to let the deferred redraw run; the image is not needed here.
    drawn(view);

    QCOMPARE(view.series(), series);
    QCOMPARE(view.average_hand_ev_loss(), average);
    QChart* chart = view.chart();
    QCOMPARE(visible_legend(chart), QStringList({ "EV Loss (BB)", legend }));
    auto* x_axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(x_axis);
    QCOMPARE(x_axis->min(), 0.0);
    // With no hands the series is the single point 0 and the axis would have no length, so it ends
    // at 1. Two hands give three points and an end at 2.
    QCOMPARE(x_axis->max(), series.size() > 1 ? double(series.size() - 1) : 1.0);
    const auto vertical = chart->axes(Qt::Vertical);
    // The axes are told apart by position: first the left one for the running sum, then the right
    // one for the mean.
    QCOMPARE(vertical.size(), 2);
    auto* y_axis = qobject_cast<QValueAxis*>(vertical.at(0));
    auto* average_axis = qobject_cast<QValueAxis*>(vertical.at(1));
    QCOMPARE(y_axis->alignment(), Qt::AlignLeft);
    QCOMPARE(y_axis->max(), 0.0);
    QCOMPARE(y_axis->min(), y_min);
    QCOMPARE(average_axis->alignment(), Qt::AlignRight);
    QCOMPARE(average_axis->titleText(), QStringLiteral("Ø EV Loss (BB)"));
    QCOMPARE(average_axis->max(), 0.0);
    QCOMPARE(average_axis->min(), average_axis_min);
}

// The line runs through the running sum; below it, down to 0, the two veils tint the plot area.
void TestHistoryCharts::ev_loss_drawn()
{
    GTOTrainerEVLossView view;
    show(view);
    // The running sum is 0, -1.0, -1.5, -3.5, -3.0 and the mean -3.0 / 4 = -0.75. The gain in the
    // last hand makes the line rise again, so its lowest point is not its end.
    view.set_ev_loss_data({ -1.0, -0.5, -2.0, 0.5 });
    const QImage image = drawn(view);
    QChart* chart = view.chart();
    // The series of the line and the area: the veils come first, the line after them.
    const int line = 2;
    const QPoint point = at(view, { 2.0, -1.5 }, line);
    // One pixel of the line's colour within two pixels of the point is enough, which leaves room
    // for rounding and smoothed edges.
    QCOMPARE(pixels_of(image, COLOR_UI_BLUE_3, QRect(point - QPoint(2, 2), QSize(5, 5))) > 0, true);
    // Between the line and 0 the background is tinted; below the line (at 3.5 it is at -3.25, clear
    // of the legend) it is the plain plot colour.
    const QColor inside = image.pixelColor(at(view, { 3.5, -1.0 }, line));
    // Halfway between -3.5 and -3.0 the line is at -3.25, so -3.4 is just below it, while the
    // other probe at -1.0 is well inside the tinted part.
    const QColor outside = image.pixelColor(at(view, { 3.5, -3.4 }, line));
    QVERIFY2(near(outside, COLOR_UI_GRAY_0, 2), qPrintable(outside.name()));
    QVERIFY2(!near(inside, COLOR_UI_GRAY_0, 2), qPrintable(inside.name()));
    QVERIFY2(inside.blue() > inside.red(), qPrintable(inside.name()));
    // The dashed average at -0.75 on the right-hand axis, which runs to -3.
    const QPoint average = at(view, { 1.5, -0.75 }, 3);
    // Series 3 is the average, and it was passed to at() because it hangs on the right-hand axis:
    // there -0.75 is a quarter of the way down to -3, which is not where the left axis would put
    // it.
    QCOMPARE(chart->series().at(3)->name(), QStringLiteral("Avg. Hand EV Loss: -0.75"));
    // The line is two pixels wide about a point that may fall between pixel rows: the row above the
    // rounded point may be the one it covers fully.
    int dashed = 0;
    // Each row is counted on its own and the best one kept. Adding the three rows up would let
    // scattered pixels pass for a line; the bound of 10 is low because the dashes leave gaps.
    for (int y = average.y() - 1; y <= average.y() + 1; ++y) {
        int in_row = 0;
        for (int x = at(view, { 0.0, -0.75 }, 3).x(); x < at(view, { 4.0, -0.75 }, 3).x(); ++x)
            in_row += near(image.pixelColor(x, y), COLOR_UI_BLUE_1, 6) ? 1 : 0;
        dashed = std::max(dashed, in_row);
    }
    QVERIFY2(dashed > 10, "the average line is drawn");
}

void TestHistoryCharts::labels_fit_any_amount_of_hands_data()
{
    // How many hands, and the largest count of an action and of a grade they give.
    QTest::addColumn<int>("hands");
    // Not derived from hands, since one hand can bring several actions: the row with a million
    // hands has a largest count of two million.
    QTest::addColumn<int>("largest");
    QTest::addColumn<double>("loss_per_hand");
    QTest::addColumn<QSize>("size");
    const QSize page(600, 450); // a chart of the history page in a large window
    const QSize small(420, 300); // and in a small one
    // The size becomes part of the row's name, so a failure tells which of the two charts it was.
    for (const QSize& size : { page, small }) {
        const QString in = size == page ? QStringLiteral(", large chart") : QStringLiteral(", small chart");
        QTest::newRow(qPrintable("nothing" + in)) << 0 << 0 << 0.0 << size;
        QTest::newRow(qPrintable("one hand" + in)) << 1 << 1 << -0.25 << size;
        QTest::newRow(qPrintable("two hands" + in)) << 2 << 2 << -0.2 << size;
        QTest::newRow(qPrintable("a few hands" + in)) << 7 << 7 << -0.4 << size;
        QTest::newRow(qPrintable("hundreds" + in)) << 999 << 999 << -0.05 << size;
        QTest::newRow(qPrintable("ten thousands" + in)) << 12345 << 12345 << -0.42 << size;
        QTest::newRow(qPrintable("50,023 hands" + in)) << 50023 << 33943 << -0.42 << size;
        QTest::newRow(qPrintable("a million hands" + in)) << 1000000 << 2000000 << -1.7 << size;
        QTest::newRow(qPrintable("tiny losses" + in)) << 40 << 40 << -0.001 << size;
    }
    // The history page's charts in a 1600 x 1000 window.
    QTest::newRow("25,000 hands, page chart") << 25000 << 15225 << -0.18 << QSize(484, 415);
}

// Whatever the amount of data, every text of every chart is drawn whole (an axis's labels are its
// own texts, none cut short), inside its chart, and no two texts run into each other.
void TestHistoryCharts::labels_fit_any_amount_of_hands()
{
    QFETCH(int, hands);
    QFETCH(int, largest);
    QFETCH(double, loss_per_hand);
    QFETCH(QSize, size);
    GTOTrainerActionErrorView action;
    GTOTrainerRankingsView rankings;
    GTOTrainerEVLossView ev_loss;
    // Counts of every length next to each other, as real data gives them.
    const auto part = [largest](int share) { return int(std::llround(double(largest) * share / 100.0)); };
    // part() takes a percentage of the largest count and rounds it: with 12345, part(12) is 1481
    // and part(1) is 123. With 7, part(1) is 0, so small rows also have bars that are missing.
    action.set_hero_data(action_counts(part(12), largest, part(65), part(30), part(8), part(1)));
    action.set_gto_data(action_counts(part(10), part(93), part(48), part(40), part(12), part(3)));
    rankings.set_rankings(ranking_counts(largest, part(64), part(13), part(1)));
    // Round brackets are needed: they mean so many copies of one value, where braces would list
    // two elements. Every seventh loss, from the first on, is then tripled so that the line isn't
    // straight; with no hands the loop doesn't run.
    std::vector<double> losses(std::size_t(hands), loss_per_hand);
    for (std::size_t i = 0; i < losses.size(); i += 7)
        losses[i] = 3 * loss_per_hand;
    ev_loss.set_ev_loss_data(losses);

    for (GTOTrainerChartView* view :
        std::initializer_list<GTOTrainerChartView*> { &action, &rankings, &ev_loss }) {
        // Each view gets its own frame of the row's size, as show() would force VIEW_SIZE on it.
        // The frame's lifetime is handled as in show(). No white background is set because no
        // colours are compared here.
        auto* frame = new QWidget;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->resize(size);
        QObject::connect(view, &QObject::destroyed, frame, &QWidget::close);
        view->setParent(frame);
        view->resize(size);
        frame->show();
        view->update_scene();
        drawn(*view);
        // The part of the scene that the viewport shows, in scene coordinates, so that it can be
        // compared with the places of the texts.
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        const QAbstractAxis* names = view == &action ? view->chart()->axes(Qt::Horizontal).value(0) : nullptr;
        const QString fault = test::text_fault(*view, shown, names);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // No count is drawn over a bar; on the larger charts every count is shown, on the small one more
        // than half of them.
        if (view == &ev_loss)
            continue;
        // The EV loss chart has no bars and was skipped just above, so a view other than the
        // action chart can only be the rankings here.
        const QString counts
            = view == &action ? test::action_count_fault(action) : test::ranking_count_fault(rankings);
        QVERIFY2(counts.isEmpty(), qPrintable(counts));
        int shown_counts = 0;
        for (const QGraphicsSimpleTextItem* count : view->count_label_items())
            shown_counts += count->isVisible() ? 1 : 0;
        // Heights of 450 and 415 take the strict branch, 300 the other one. The halving is a
        // whole-number division: of four labels at least three must be visible, of twelve at least
        // seven.
        if (size.height() >= 400)
            QCOMPARE(shown_counts, view->count_label_items().size());
        else
            QVERIFY2(shown_counts > view->count_label_items().size() / 2, qPrintable(view->chart()->title()));
    }
}

// The columns three and two hold the shortened forms with that many significant digits. Shortening
// starts at a thousand, so 999 reads the same in each form, and zeros at the end are dropped:
// 50000 becomes "50k", not "50.0k".
void TestHistoryCharts::number_texts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QString>("three");
    QTest::addColumn<QString>("two");
    QTest::newRow("zero") << 0.0 << 0 << "0"
                          << "0"
                          << "0";
    QTest::newRow("below a thousand") << 999.0 << 0 << "999"
                                      << "999"
                                      << "999";
    // The exact form puts in separators only from five digits on, so 4229 has none while 33943
    // becomes "33,943".
    QTest::newRow("four digits stay together") << 4229.0 << 0 << "4229"
                                               << "4.23k"
                                               << "4.2k";
    QTest::newRow("five digits grouped") << 33943.0 << 0 << "33,943"
                                         << "33.9k"
                                         << "34k";
    QTest::newRow("round thousands") << 50000.0 << 0 << "50,000"
                                     << "50k"
                                     << "50k";
    // 999.999k rounded to three digits would be 1000k, so the unit has to be chosen after
    // rounding.
    QTest::newRow("rounding up to the next unit") << 999999.0 << 0 << "999,999"
                                                  << "1M"
                                                  << "1M";
    QTest::newRow("millions") << 2345678.0 << 0 << "2,345,678"
                              << "2.35M"
                              << "2.3M";
    QTest::newRow("negative") << -21000.0 << 0 << "-21,000"
                              << "-21k"
                              << "-21k";
    QTest::newRow("decimals") << -1.5 << 2 << "-1.50"
                              << "-1.50"
                              << "-1.50";
    // Rounded to two decimals this is zero, and the sign has to go with the lost digits, or the
    // chart would show "-0.00".
    QTest::newRow("no minus zero") << -0.001 << 2 << "0.00"
                                   << "0.00"
                                   << "0.00";
}

void TestHistoryCharts::number_texts()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, exact);
    QFETCH(QString, three);
    QFETCH(QString, two);
    QCOMPARE(chart_number_text(value, NumberForm::EXACT, decimals), exact);
    QCOMPARE(chart_number_text(value, NumberForm::THREE_DIGITS, decimals), three);
    QCOMPARE(chart_number_text(value, NumberForm::TWO_DIGITS, decimals), two);
}

// Setting data asks for a redraw that runs once the current event is handled; the newest data wins.
void TestHistoryCharts::redraw_waits_for_the_event_loop()
{
    GTOTrainerRankingsView view;
    show(view);
    // Neither of the setters nor the explicit update_scene() may draw at once, so the count must
    // be unchanged until settle(). Afterwards it only has to be larger, which leaves open how many
    // redraws the three requests become.
    const int plots = view.plot_count();
    view.set_rankings(ranking_counts(1, 0, 0, 0));
    view.update_scene();
    view.set_rankings(ranking_counts(4, 3, 2, 1));
    QCOMPARE(view.plot_count(), plots);
    settle();
    QVERIFY(view.plot_count() > plots);
    QCOMPARE(view.value_label_texts(), QStringList({ "4", "3", "2", "1" }));
}

void TestHistoryCharts::text_in_program_font()
{
    QCOMPARE(chart_font_family(), QStringLiteral("Montserrat"));
    GTOTrainerActionErrorView view;
    show(view);
    // No data was set, so this also shows that fonts and colours don't depend on there being any
    // hands.
    view.update_scene();
    settle();
    QChart* chart = view.chart();
    // Sizes follow the view's height of 450: title 16, axis labels 11, tick labels 11.
    QCOMPARE(chart->titleFont().family(), QStringLiteral("Montserrat"));
    QCOMPARE(chart->titleFont().pointSize(), 16);
    QVERIFY(chart->titleFont().bold());
    QCOMPARE(chart->titleBrush().color(), COLOR_UI_BLUE_3);
    QAbstractAxis* axis = chart->axes(Qt::Vertical).value(0);
    QCOMPARE(axis->titleFont().pointSize(), 11);
    QCOMPARE(axis->titleBrush().color(), COLOR_UI_BLUE_2);
    QCOMPARE(axis->labelsFont().pointSize(), 11);
    // QFont::family() only repeats the name that was asked for. QFontInfo tells which font was
    // really found, so this line fails if the font is missing and another one stands in.
    QCOMPARE(QFontInfo(axis->labelsFont()).family(), QStringLiteral("Montserrat"));
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated code
// has to be included here, after the class.
QTEST_MAIN(TestHistoryCharts)
#include "tst_history_charts.moc"
