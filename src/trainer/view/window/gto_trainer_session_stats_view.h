#pragma once

#include "trainer/model/trainer_records.h"

#include <QDateTime>
#include <QGraphicsView>
#include <QString>
#include <QTimer>

#include <functional>

class QGraphicsTextItem;

namespace tv {

class EVLossCell;
class GTOTrainerController;
class PostflopPokerTableModel;
class RankingCell;

// A running time as hours, minutes and seconds, "0:00:05" and "1:02:05"; from one day on the day
// count comes first, "1 day, 0:00:05" and "2 days, 0:00:05".
QString format_running_time(long long seconds);

// The left part of a trainer window's bottom row: the session clock, the hand count and the Ranking
// and EV Loss cards. The clock is the source of the session's begin and duration.
class GTOTrainerSessionStatsView : public QGraphicsView {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int CLOCK_INTERVAL_MS = 1000;

    // Builds the panel and starts the session clock. `clock` gives the local time (the system's when
    // none is given); the controller may be absent, then begin and duration go nowhere.
    GTOTrainerSessionStatsView(QWidget* parent, PostflopPokerTableModel* table_model,
        GTOTrainerController* controller, Clock clock = {});

    void populate_scene();
    void start_timer();
    void stop_timer();
    // A review: the clock stops and the time text shows how long the stored session ran.
    void show_stored_duration(const QString& duration);
    // A new hand has started: its EV loss so far is none, whatever the last hand lost.
    void clear_current_hand();
    void set_hand_count(int count);
    void set_session_stats(const tv::SessionStats& stats);

    RankingCell* ranking_cell() const { return m_ranking_cell; }
    EVLossCell* ev_loss_cell() const { return m_ev_loss_cell; }
    QGraphicsTextItem* time_text() const { return m_time_text; }
    bool clock_running() const { return m_clock_timer.isActive(); }
    QGraphicsTextItem* hands_text() const { return m_hands_text; }
    const QTimer& session_clock() const { return m_clock_timer; }
    long long duration() const { return m_duration; }

public Q_SLOTS:
    // One tick of the session clock.
    void update_duration();
    void update_scene();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PostflopPokerTableModel* m_table_model;
    GTOTrainerController* m_controller;
    Clock m_clock;
    QTimer m_clock_timer;
    QDateTime m_start;
    long long m_duration = 0;
    int m_hand_count = 0;
    QGraphicsTextItem* m_time_text;
    QGraphicsTextItem* m_hands_text;
    RankingCell* m_ranking_cell;
    EVLossCell* m_ev_loss_cell;
};

} // namespace tv
