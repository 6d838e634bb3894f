/*
 * Shows a session as two lines of text, elapsed time and hand count, above a card with action
 * grades and a card with EV losses. The clock starts during construction; each timer tick works
 * out the elapsed time from the stored start, shows it and, when there is a controller, hands it
 * to the model. Setters store their value in a card, text or member and then call update_scene,
 * which places everything from the scene's width. That width is the panel's, unless the resize
 * handler has narrowed it to make the cards fit a low panel.
 */
#include "trainer/view/window/gto_trainer_session_stats_view.h"

#include "foundation/palette.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/session_files.h"
#include "trainer/view/window/ev_loss_cell.h"
#include "trainer/view/window/panel_view.h"
#include "trainer/view/window/ranking_cell.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

constexpr const char* TIME_TITLE = "Session time:   ";
constexpr const char* HANDS_TITLE = "Hands played:   ";
constexpr long long SECONDS_PER_DAY = 24 * 3600;

QString two_digits(long long value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString format_running_time(long long seconds)
{
    // A system clock set back during the session gives a negative span, which is shown as zero.
    if (seconds < 0)
        seconds = 0;
    // For 93784 seconds this gives 1 day and a rest of 7384: 7384 / 3600 is 2 hours, 7384 / 60 %
    // 60 is 3 minutes and 7384 % 60 is 4 seconds, so the text is "1 day, 2:03:04". Hours are not
    // padded.
    const long long days = seconds / SECONDS_PER_DAY;
    const long long rest = seconds % SECONDS_PER_DAY;
    const QString time = QString::number(rest / 3600) + QLatin1Char(':') + two_digits(rest / 60 % 60)
        + QLatin1Char(':') + two_digits(rest % 60);
    if (days == 0)
        return time;
    return QString::number(days) + (days == 1 ? QStringLiteral(" day, ") : QStringLiteral(" days, ")) + time;
}

GTOTrainerSessionStatsView::GTOTrainerSessionStatsView(
    QWidget* parent, PostflopPokerTableModel* table_model, GTOTrainerController* controller, Clock clock)
    : QGraphicsView(parent)
    , m_table_model(table_model)
    , m_controller(controller)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_time_text(new QGraphicsTextItem(QString::fromLatin1(TIME_TITLE) + format_running_time(0)))
    , m_hands_text(new QGraphicsTextItem(QString::fromLatin1(HANDS_TITLE) + QStringLiteral("0")))
    , m_ranking_cell(new RankingCell)
    , m_ev_loss_cell(new EVLossCell)
{
    set_up_panel_view(this);
    setScene(new QGraphicsScene(this));

    m_clock_timer.setInterval(CLOCK_INTERVAL_MS);
    connect(&m_clock_timer, &QTimer::timeout, this, &GTOTrainerSessionStatsView::update_duration);
    populate_scene();
}

void GTOTrainerSessionStatsView::populate_scene()
{
    // Items already in the scene are skipped, so a repeated call adds nothing, but it does restart
    // the clock through start_timer.
    for (QGraphicsItem* item :
        std::initializer_list<QGraphicsItem*> { m_ranking_cell, m_ev_loss_cell, m_time_text, m_hands_text })
        if (item->scene() != scene())
            scene()->addItem(item);
    start_timer();
    update_scene();
}

void GTOTrainerSessionStatsView::start_timer()
{
    m_start = m_clock();
    m_duration = 0;
    // Starting a QTimer that already runs restarts it, so the first tick comes a full interval
    // after the new begin.
    m_clock_timer.start();
    if (!m_controller)
        return;
    const QDate date = m_start.date();
    const QTime time = m_start.time();
    // The statistics are read, changed in one field and set back, so the counters collected so far
    // survive a clock start.
    SessionStats stats = m_controller->model()->session_stats();
    stats.session_begin = format_session_begin(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
    m_controller->model()->set_session_stats(stats);
}

void GTOTrainerSessionStatsView::stop_timer()
{
    m_clock_timer.stop();
}

void GTOTrainerSessionStatsView::show_stored_duration(const QString& duration)
{
    // A running timer would replace the stored text at its next tick. m_duration is not touched,
    // so duration() keeps the last live value.
    m_clock_timer.stop();
    m_time_text->setPlainText(QString::fromLatin1(TIME_TITLE) + duration);
    update_scene();
}

void GTOTrainerSessionStatsView::clear_current_hand()
{
    // Only the current hand's figure is reset; the averages and the total stay until the next
    // set_session_stats.
    m_ev_loss_cell->set_current_hand_value(0.0);
    update_scene();
}

void GTOTrainerSessionStatsView::update_duration()
{
    // Measured from the start instead of counted per tick, so late or missed ticks do not add up
    // to an error. Part seconds are dropped: 2999 ms gives 2.
    m_duration = m_start.msecsTo(m_clock()) / 1000;
    const QString text = format_running_time(m_duration);
    if (m_controller)
        m_controller->model()->set_session_duration(text.toStdString());
    m_time_text->setPlainText(QString::fromLatin1(TIME_TITLE) + text);
    update_scene();
}

void GTOTrainerSessionStatsView::set_hand_count(int count)
{
    m_hand_count = count;
    update_scene();
}

void GTOTrainerSessionStatsView::set_session_stats(const SessionStats& stats)
{
    m_ranking_cell->set_best_value(stats.best_actions);
    m_ranking_cell->set_correct_value(stats.correct_actions);
    m_ranking_cell->set_mistake_value(stats.mistake_actions);
    m_ranking_cell->set_blunder_value(stats.blunder_actions);
    m_ev_loss_cell->set_current_hand_value(stats.current_hand_ev_loss);
    m_ev_loss_cell->set_avg_action_value(stats.avg_action_ev_loss);
    m_ev_loss_cell->set_avg_hand_value(stats.avg_hand_ev_loss);
    m_ev_loss_cell->set_total_value(stats.total_ev_loss);
    update_scene();
}

void GTOTrainerSessionStatsView::update_scene()
{
    // The width the layout is drawn at: the panel's, or less where the panel is too low for it.
    const qreal w = scene()->sceneRect().width();
    m_hands_text->setPlainText(QString::fromLatin1(HANDS_TITLE) + QString::number(m_hand_count));
    for (QGraphicsTextItem* text : { m_time_text, m_hands_text })
        apply_font(text, w / 28, QFont::Bold, {}, COLOR_UI_GRAY_4);
    // Measured after the fonts are set, because the places below build on the text heights: the
    // hands line starts 1.2 heights under the top of the time line, and the cards 1.5 heights
    // under the top of the hands line.
    const qreal text_height = m_time_text->boundingRect().height();
    m_time_text->setPos(0.05 * w, 0.025 * w);
    m_hands_text->setPos(0.05 * w, m_time_text->y() + 1.2 * text_height);
    const qreal cards_y = m_hands_text->y() + 1.5 * m_hands_text->boundingRect().height();
    m_ranking_cell->setPos(0.05 * w, cards_y);
    m_ev_loss_cell->setPos(0.53 * w, cards_y);
}

void GTOTrainerSessionStatsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The cards follow the scene's rectangle, so it takes the panel's size before the layout.
    const qreal h = event->size().height();
    scene()->setSceneRect(0, 0, event->size().width(), h);
    update_scene();
    // Everything is drawn to the width: a panel too low for its cards gets the layout of a narrower
    // one, centred, so that the cards end above its bottom edge with the margin they have above.
    // Text heights round to whole pixels, so a second narrowing may be needed; never more than a few.
    for (int pass = 0; pass < 3; ++pass) {
        const qreal w = scene()->sceneRect().width();
        const qreal bottom = std::max(m_ranking_cell->pos().y() + m_ranking_cell->size().height(),
                                 m_ev_loss_cell->pos().y() + m_ev_loss_cell->size().height())
            + 0.025 * w;
        // A panel without height would narrow the scene to nothing, so it keeps its full width.
        if (bottom <= h || h <= 0)
            break;
        // Heights shrink roughly in step with the width, so scaling by h / bottom brings the lower
        // edge to about h: 800 wide with its bottom at 500 in a panel 400 high becomes 640 wide.
        scene()->setSceneRect(0, 0, std::floor(w * h / bottom), h);
        update_scene();
    }
}

} // namespace tv
