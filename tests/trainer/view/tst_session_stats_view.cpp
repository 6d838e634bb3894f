/*
 * Tests the session statistics panel of the trainer window: running time, hand count, shares of
 * graded decisions, loss figures, layout and painted colours. A ManualClock replaces the system
 * time and a Panel builds the view on it inside a shown frame, so a test sets the time, calls
 * update_duration itself and reads back texts, geometry or pixels. The init slot makes a new
 * controller for every test row, and the view writes the session's begin and duration into that
 * controller's model. Clock and controller are handed in from outside and have to outlive the
 * panel.
 */
#include "support/near.h"
#include "support/sample_hands.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "server/server_settings.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/view/window/ev_loss_cell.h"
#include "trainer/view/window/gto_trainer_session_stats_view.h"
#include "trainer/view/window/ranking_cell.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace tv;
using tv::test::counts;
using tv::test::near;

namespace {

// At this width a card is 0.42 * 700 = 294 wide, and the ranking card 0.8 * 294 = 235.2 high.
constexpr QSize PANEL_SIZE(700, 520);
// Hour, minute and second have one digit, so the expected "07:05:09" also proves the zero padding.
const QDateTime OPENED(QDate(2026, 12, 15), QTime(7, 5, 9));

// A clock the test moves by hand.
struct ManualClock {
    QDateTime now = OPENED;
    // The returned function reads now through this, so a later change of now reaches the view. The
    // clock must therefore stay in place and outlive the panel; the tests declare it before the
    // Panel, which is then destroyed first.
    GTOTrainerSessionStatsView::Clock function()
    {
        return [this] { return now; };
    }
};

// The panel in a window over a white frame, as in the trainer window's bottom row.
struct Panel {
    QWidget frame;
    // A child of frame, which deletes it; the pointer is valid as long as the Panel lives.
    GTOTrainerSessionStatsView* view;

    // The view is created before frame.show(), because a child added to a parent that is already
    // visible stays hidden until it is shown itself. The events are processed so that the show and
    // resize have been handled before a test reads any geometry.
    Panel(GTOTrainerController* controller, ManualClock& clock)
    {
        frame.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
        frame.resize(PANEL_SIZE);
        view = new GTOTrainerSessionStatsView(&frame, nullptr, controller, clock.function());
        view->resize(PANEL_SIZE);
        frame.show();
        QCoreApplication::processEvents();
    }
    QImage drawn()
    {
        QCoreApplication::processEvents();
        // A fixed format without alpha lets the tests compare plain colours.
        return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Goes from item to scene to viewport coordinates. The view is not moved from the frame's
    // corner, so the tests use the result directly as a pixel position in the image from drawn().
    QPoint in_view(const QGraphicsItem* item, QPointF local) const
    {
        return view->mapFromScene(item->mapToScene(local));
    }
};

// A colour at the given alpha over the card's grey.
QColor over_grey(QColor color, int alpha)
{
    // Integer blending of one channel: at alpha 100 a top value of 0 over 255 gives (0 * 100 + 255
    // * 155) / 255 = 155. The division truncates, which the tolerance in the colour checks
    // absorbs.
    const auto mix = [alpha](int top, int under) { return (top * alpha + under * (255 - alpha)) / 255; };
    return QColor(mix(color.red(), COLOR_UI_GRAY_0.red()), mix(color.green(), COLOR_UI_GRAY_0.green()),
        mix(color.blue(), COLOR_UI_GRAY_0.blue()));
}

// How many pixels of a row of the image hold text-dark colour.
int dark_pixels(const QImage& image, QRect area)
{
    // The area is not clipped, so the caller has to pass one that lies inside the image.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 120)
                ++dark;
    return dark;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, init before each row of each test,
// and a slot ending in _data to fill the table of the test it is named after.
class TestSessionStatsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void running_time_data();
    void running_time();
    void clock_gives_begin_and_duration();
    void review_clock_counts_from_opening();
    void shares_data();
    void shares();
    void ev_values_have_two_decimals();
    void layout_follows_the_panel_width();
    void cards_end_inside_a_low_panel_data();
    void cards_end_inside_a_low_panel();
    void cards_drawn();

private:
    // Declared before the controller, so it is destroyed after it; the folder is deleted from disk
    // together with the test object.
    QTemporaryDir m_folder;
    std::unique_ptr<GTOTrainerController> m_controller;
};

void TestSessionStatsView::initTestCase()
{
    test::use_program_folder();
    register_trainer_metatypes();
    // No server: the trainer's own client stays unconnected.
    set_server_settings(ServerSettings {});
    // A failed check in initTestCase keeps the tests from running, so none of them starts without
    // a folder.
    QVERIFY(m_folder.isValid());
}

void TestSessionStatsView::init()
{
    // A new controller per row keeps figures set by one test out of the next. The panels are
    // locals of the tests, so none is left that still uses the old controller when it is replaced
    // here.
    m_controller = std::make_unique<GTOTrainerController>(7, m_folder.path().toStdString());
}

void TestSessionStatsView::running_time_data()
{
    // The column type has to match the QFETCH type and the streamed values exactly, hence the LL
    // suffix on the numbers below.
    QTest::addColumn<long long>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0LL << "0:00:00";
    QTest::newRow("five seconds") << 5LL << "0:00:05";
    // 3725 = 1 * 3600 + 2 * 60 + 5: minutes and seconds are padded to two digits, the hour is not.
    QTest::newRow("hours unpadded") << 3725LL << "1:02:05";
    QTest::newRow("last second of a day") << 86399LL << "23:59:59";
    // From 86400 seconds on, the days are split off in front: 86405 leaves 5 seconds, and one day
    // takes the singular.
    QTest::newRow("one day") << 86405LL << "1 day, 0:00:05";
    QTest::newRow("two days") << 2 * 86400LL + 5 << "2 days, 0:00:05";
}

void TestSessionStatsView::running_time()
{
    QFETCH(long long, seconds);
    QFETCH(QString, text);
    QCOMPARE(format_running_time(seconds), text);
}

// Building the panel starts the clock and hands the begin over; each tick the whole seconds since.
void TestSessionStatsView::clock_gives_begin_and_duration()
{
    ManualClock clock;
    // The spy has to exist before the Panel, since the one signal expected below is sent while the
    // panel is being built.
    QSignalSpy stats_spy(m_controller->model(), &GTOTrainerModel::session_stats_changed_signal);
    Panel panel(m_controller.get(), clock);
    QVERIFY(panel.view->session_clock().isActive());
    QCOMPARE(panel.view->session_clock().interval(), 1000);
    QCOMPARE(stats_spy.count(), 1);
    QCOMPARE(m_controller->model()->session_stats().session_begin,
        std::optional<std::string>("Dec-15-2026 07:05:09"));

    // The 999 milliseconds must be cut off: rounding would show 1:02:06 instead of 1:02:05.
    clock.now = OPENED.addMSecs(3725 * 1000 + 999);
    // Called directly instead of waiting for the timer, so the test takes no real time and depends
    // on the manual clock alone.
    panel.view->update_duration();
    QCOMPARE(panel.view->time_text()->toPlainText(), QStringLiteral("Session time:   1:02:05"));
    QCOMPARE(m_controller->model()->session_stats().session_duration, std::optional<std::string>("1:02:05"));
    // The duration is stored without a signal.
    QCOMPARE(stats_spy.count(), 1);

    clock.now = OPENED.addSecs(86405);
    panel.view->update_duration();
    QCOMPARE(panel.view->time_text()->toPlainText(), QStringLiteral("Session time:   1 day, 0:00:05"));

    panel.view->stop_timer();
    QVERIFY(!panel.view->session_clock().isActive());
}

// A review panel shows the stored session's figures once; its time counts from its own opening.
void TestSessionStatsView::review_clock_counts_from_opening()
{
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    const QImage before = panel.drawn();
    // The stored duration differs from the panel's own running time, so the check for 0:00:00
    // below fails if the stored value is ever displayed.
    SessionStats stored = counts(30, 12, 5, 2);
    stored.session_duration = "0:45:00";
    panel.view->set_session_stats(stored);
    // The hand count is set apart from the statistics: 40 is neither one of the four counts nor
    // their sum, 49.
    panel.view->set_hand_count(40);
    QCOMPARE(panel.view->hands_text()->toPlainText(), QStringLiteral("Hands played:   40"));
    QCOMPARE(panel.view->time_text()->toPlainText(), QStringLiteral("Session time:   0:00:00"));
    clock.now = OPENED.addSecs(1);
    panel.view->update_duration();
    QCOMPARE(panel.view->time_text()->toPlainText(), QStringLiteral("Session time:   0:00:01"));

    // The hands text grew by a digit where it is drawn.
    const QImage after = panel.drawn();
    const QRectF hands = panel.view->hands_text()->sceneBoundingRect();
    // One rectangle, taken after the change, is used on both images, so the two counts differ by
    // what was painted and not by the area.
    const QRect row = panel.view->mapFromScene(hands).boundingRect();
    QVERIFY(dark_pixels(after, row) > dark_pixels(before, row));
}

void TestSessionStatsView::shares_data()
{
    // The four counts in row order. The first two are the correct side and the last two the wrong
    // side: 2, 1, 1, 0 gives (2 + 1) / 4 = 75.0 % and 1 / 4 = 25.0 %.
    QTest::addColumn<QList<int>>("grades");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("wrong");
    QTest::newRow("2 1 1 0") << QList<int> { 2, 1, 1, 0 } << "75.0%"
                             << "25.0%";
    // No graded decision: no share is shown (even halves would read as a result).
    QTest::newRow("all 0 shows no share")
        << QList<int> { 0, 0, 0, 0 } << QString(RankingCell::NO_SHARE) << QString(RankingCell::NO_SHARE);
    QTest::newRow("only wrongs") << QList<int> { 0, 0, 1, 2 } << "0.0%"
                                 << "100.0%";
    // Thirds show the rounding to one decimal: 33.33 becomes 33.3 and 66.67 becomes 66.7, which
    // still add up to 100.
    QTest::newRow("one in three") << QList<int> { 0, 1, 2, 0 } << "33.3%"
                                  << "66.7%";
}

void TestSessionStatsView::shares()
{
    QFETCH(QList<int>, grades);
    QFETCH(QString, correct);
    QFETCH(QString, wrong);
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    panel.view->set_session_stats(counts(grades[0], grades[1], grades[2], grades[3]));
    RankingCell* cell = panel.view->ranking_cell();
    QCOMPARE(cell->correct_share_text(), correct);
    QCOMPARE(cell->wrong_share_text(), wrong);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(cell->value_text(row), QString::number(grades[row]));
    QCOMPARE(cell->row_title(1), QStringLiteral("Correct:"));
}

void TestSessionStatsView::ev_values_have_two_decimals()
{
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    // Before any statistics are set the rows read a plain "0"; the two decimals come with the
    // first set_session_stats.
    EVLossCell* cell = panel.view->ev_loss_cell();
    for (int row = 0; row < 4; ++row)
        QCOMPARE(cell->value_text(row), QStringLiteral("0"));
    SessionStats stats;
    stats.current_hand_ev_loss = -0.3;
    // The one value that differs from the others, which ties the average per action to row 1, the
    // row titled "Ø Action:".
    stats.avg_action_ev_loss = -0.15;
    stats.avg_hand_ev_loss = -0.3;
    stats.total_ev_loss = -0.3;
    panel.view->set_session_stats(stats);
    QCOMPARE(cell->value_text(0), QStringLiteral("-0.30"));
    QCOMPARE(cell->value_text(1), QStringLiteral("-0.15"));
    QCOMPARE(cell->value_text(2), QStringLiteral("-0.30"));
    QCOMPARE(cell->value_text(3), QStringLiteral("-0.30"));
    QCOMPARE(cell->row_title(1), QStringLiteral("Ø Action:"));
}

// Cards take 0.42 of the panel's width; a resize lays everything out again at the new width.
void TestSessionStatsView::layout_follows_the_panel_width()
{
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    // Two widths in one panel prove that a resize recomputes sizes, positions and font: the cards
    // are 294 wide at 700 and 176.4 at 420.
    for (int width : { 700, 420 }) {
        panel.frame.resize(width, 400);
        panel.view->resize(width, 400);
        QCoreApplication::processEvents();
        const qreal w = width;
        RankingCell* ranking = panel.view->ranking_cell();
        EVLossCell* ev = panel.view->ev_loss_cell();
        QCOMPARE(ranking->size(), QSizeF(0.42 * w, 0.8 * 0.42 * w));
        QCOMPARE(ev->size(), QSizeF(0.42 * w, 0.65 * 0.42 * w));
        QCOMPARE(ranking->pos().x(), 0.05 * w);
        // The first card ends at 0.05 + 0.42 = 0.47 of the width, which leaves a gap of 0.06. The
        // second ends at 0.95, so both outer margins are equal.
        QCOMPARE(ev->pos().x(), 0.53 * w);
        QCOMPARE(ranking->pos().y(), ev->pos().y());
        QGraphicsTextItem* time = panel.view->time_text();
        QGraphicsTextItem* hands = panel.view->hands_text();
        QCOMPARE(time->pos(), QPointF(0.05 * w, 0.025 * w));
        QVERIFY(hands->pos().y() > time->pos().y() + time->boundingRect().height());
        QVERIFY(ranking->pos().y() > hands->pos().y() + hands->boundingRect().height());
        // The font follows the width as well: 700 / 28 = 25 pixels and 420 / 28 = 15.
        QCOMPARE(time->font().pixelSize(), int(w / 28));
        // Every value ends at the card's right spacing, on its title's line.
        for (SessionStatsCell* cell :
            { static_cast<SessionStatsCell*>(ranking), static_cast<SessionStatsCell*>(ev) })
            for (int row = 0; row < cell->rows(); ++row) {
                // The spacing inside a card is a share of the card's width, not the panel's: 0.05
                // * 294 = 14.7 at the larger size.
                const qreal card = cell->size().width();
                QCOMPARE(cell->value_rect(row).right(), card - 0.05 * card);
                QCOMPARE(cell->value_rect(row).top(), cell->title_rect(row).top());
                QCOMPARE(cell->title_rect(row).left(), 0.05 * card);
            }
    }
}

void TestSessionStatsView::cards_end_inside_a_low_panel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("narrowed");
    // The panel of a trainer window 1000x650 large, and lower ones.
    QTest::newRow("1000x650 window") << QSize(325, 155) << true;
    QTest::newRow("a third as high as wide") << QSize(450, 150) << true;
    QTest::newRow("a quarter as high as wide") << QSize(400, 100) << true;
    QTest::newRow("high enough") << QSize(420, 400) << false;
    // Height over width is 0.527 here and 0.477 in the first row, so these two rows enclose the
    // ratio at which the layout starts to shrink.
    QTest::newRow("half as high as wide") << QSize(300, 158) << false;
}

// A panel too low for its cards draws them smaller, centred, so that both cards and their bottom bands
// end above its edge; a panel high enough keeps the layout of its width.
void TestSessionStatsView::cards_end_inside_a_low_panel()
{
    QFETCH(QSize, size);
    QFETCH(bool, narrowed);
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    panel.frame.resize(size);
    panel.view->resize(size);
    QCoreApplication::processEvents();
    const QRect inside = panel.view->viewport()->rect();
    for (SessionStatsCell* cell : { static_cast<SessionStatsCell*>(panel.view->ranking_cell()),
             static_cast<SessionStatsCell*>(panel.view->ev_loss_cell()) }) {
        // The scene rectangle is mapped to whole viewport pixels, so the check covers what can be
        // seen and not just the scene's own coordinates.
        const QRect drawn = panel.view->mapFromScene(cell->sceneBoundingRect()).boundingRect();
        QVERIFY2(inside.contains(drawn),
            qPrintable(QStringLiteral("card at %1,%2 %3x%4 in %5x%6")
                           .arg(drawn.x())
                           .arg(drawn.y())
                           .arg(drawn.width())
                           .arg(drawn.height())
                           .arg(inside.width())
                           .arg(inside.height())));
    }
    // The scene's width is the width the layout was computed for. It equals the panel's width
    // unless the height forces a smaller one.
    const qreal laid_out = panel.view->scene()->sceneRect().width();
    if (narrowed)
        QVERIFY(laid_out < size.width());
    else
        QCOMPARE(laid_out, qreal(size.width()));
    // Shrinking keeps the proportions: the cards still take 0.42, but of the reduced width.
    QCOMPARE(panel.view->ranking_cell()->size().width(), 0.42 * laid_out);
}

// Blue frame and headline band, grey inside, and the green and red halves of the bottom band, equally
// wide whatever the shares.
void TestSessionStatsView::cards_drawn()
{
    ManualClock clock;
    Panel panel(m_controller.get(), clock);
    // Nine to one is far from even, so a band divided by the shares would fail the checks at 0.49
    // and 0.51 of the width.
    panel.view->set_session_stats(counts(9, 0, 1, 0));
    const QImage image = panel.drawn();
    RankingCell* ranking = panel.view->ranking_cell();
    const qreal w = ranking->size().width();
    const qreal h = ranking->size().height();
    const qreal s = 0.05 * w;

    // The middle of the headline band, whose height is w / 11 plus 1.5 spacings: with w = 294 and
    // s = 14.7 the point lies 24.4 below the card's top.
    QVERIFY(near(
        image.pixelColor(panel.in_view(ranking, { 0.5 * w, (w / 11 + 1.5 * s) / 2 })), COLOR_UI_BLUE_3, 6));
    QVERIFY(near(image.pixelColor(panel.in_view(ranking, { w - 1.5, 0.5 * h })), COLOR_UI_BLUE_3, 6));
    QVERIFY(near(image.pixelColor(panel.in_view(ranking, { 0.45 * w, 0.5 * h })), COLOR_UI_GRAY_0, 6));
    // A line inside the bottom band, just above the frame: with w = 294, int(4.9) + 2 = 6 above
    // the card's lower edge.
    const qreal band_y = h - int(w / 60) - 2;
    QVERIFY2(near(image.pixelColor(panel.in_view(ranking, { 0.1 * w, band_y })),
                 over_grey(COLOR_UI_RANKING_BEST, 100), 6),
        qPrintable(image.pixelColor(panel.in_view(ranking, { 0.1 * w, band_y })).name()));
    // This point and the next lie 0.01 of the width to either side of the middle, where green has
    // to change to red.
    QVERIFY(near(image.pixelColor(panel.in_view(ranking, { 0.49 * w, band_y })),
        over_grey(COLOR_UI_RANKING_BEST, 100), 6));
    QVERIFY(near(image.pixelColor(panel.in_view(ranking, { 0.51 * w, band_y })),
        over_grey(COLOR_UI_RANKING_BLUNDER, 100), 6));
    QVERIFY(near(image.pixelColor(panel.in_view(ranking, { 0.9 * w, band_y })),
        over_grey(COLOR_UI_RANKING_BLUNDER, 100), 6));
    QCOMPARE(ranking->correct_share_text(), QStringLiteral("90.0%"));

    EVLossCell* ev = panel.view->ev_loss_cell();
    const qreal ev_w = ev->size().width();
    const qreal ev_h = ev->size().height();
    // The spacing s of the ranking card is reused, as both cards have the same width.
    QVERIFY(near(
        image.pixelColor(panel.in_view(ev, { 0.5 * ev_w, (ev_w / 11 + 1.5 * s) / 2 })), COLOR_UI_BLUE_3, 6));
    // At the height where the ranking card has its coloured band, this card has to be plain grey.
    QVERIFY(near(
        image.pixelColor(panel.in_view(ev, { 0.45 * ev_w, ev_h - int(ev_w / 60) - 2 })), COLOR_UI_GRAY_0, 6));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here
// after the class; without it the program does not link.
QTEST_MAIN(TestSessionStatsView)
#include "tst_session_stats_view.moc"
