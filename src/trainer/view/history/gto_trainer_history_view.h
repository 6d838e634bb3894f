/*
 * Declares the view that ties a filter over stored hands to three charts of their statistics. The
 * filter view drives it through on_selected_hands_changed(), while its requests for settings or a
 * session review leave through this view's own signals.
 */
#pragma once

#include "trainer/view/history/history_helpers.h"

#include <QGraphicsView>

class QFrame;
class QLabel;
class QSplitter;

namespace tv {

class GTOTrainerActionErrorView;
class GTOTrainerEVLossView;
class GTOTrainerFilterView;
class GTOTrainerRankingsView;
class PostflopPokerTableController;
class PostflopPokerTableModel;

// The second face of the trainer page: three charts over the filter frame, which chooses the
// stored hands they evaluate.
class GTOTrainerHistoryView : public QGraphicsView {
    Q_OBJECT
public:
    GTOTrainerHistoryView(
        PostflopPokerTableModel* model, PostflopPokerTableController* controller, QWidget* parent);

    // Fits margins, styles and contents to the current size but leaves the splitter proportions
    // alone, so it can run while a handle is dragged.
    void update_scene();

    GTOTrainerActionErrorView* action_chart() const { return m_action_chart; }
    GTOTrainerRankingsView* rankings_chart() const { return m_rankings_chart; }
    GTOTrainerEVLossView* ev_loss_chart() const { return m_ev_loss_chart; }
    GTOTrainerFilterView* filter_view() const { return m_filter_view; }
    QSplitter* vertical_splitter() const { return m_vertical; }

public Q_SLOTS:
    // Replaces what the charts show with the statistics of exactly these hands; nothing is added
    // to an earlier choice.
    void on_selected_hands_changed(const tv::HandSet& hands);

Q_SIGNALS:
    void show_trainer_settings_signal();
    void open_session_signal(const tv::SessionReviewInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_splitter_sizes();
    // Each chart and the filter view take their frame's size.
    void fit_contents();

    QFrame* m_frame;
    QSplitter* m_vertical;
    QSplitter* m_upper;
    QSplitter* m_lower;
    // Index 0 is the action chart, 1 the rankings, 2 the EV loss and 3 the filter view, each the
    // parent of its content.
    QLabel* m_frames[4];
    GTOTrainerActionErrorView* m_action_chart;
    GTOTrainerRankingsView* m_rankings_chart;
    GTOTrainerEVLossView* m_ev_loss_chart;
    GTOTrainerFilterView* m_filter_view;
};

} // namespace tv
