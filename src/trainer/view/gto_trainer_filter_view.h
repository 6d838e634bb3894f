/*
 * Declares two graphics views that make up the lower half of the history page: a list with one
 * cell per stored session, and a page holding a switch, a filter, that list and its column titles.
 * The list offers a clicked row's hands and a double-clicked row's session as signals, and the
 * page declares signals with the same names and arguments for its own listeners.
 */
#pragma once

#include "trainer/view/history_helpers.h"

#include <QGraphicsView>
#include <QList>

#include <vector>

class QLabel;

namespace tv {

class CustomButton;
class GTOTrainerHistoryFilterContainer;
class GTOTrainerSwitchButton;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class QCustomGraphicsWidget;
class SessionHistoryCell;

// The list of stored sessions, one row per session file; a longer list scrolls by the wheel.
class GTOTrainerSessionHistoryView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GTOTrainerSessionHistoryView(QWidget* parent);

    void populate_scene() {}
    void add_cell(const SessionSummary& summary);
    void clear_cells();
    // Returns the member itself, not a copy: iterators taken from it may dangle once rows are
    // added or cleared.
    const std::vector<SessionHistoryCell*>& get_cells() const { return m_cells; }
    void update_scene();

public Q_SLOTS:
    // The tv:: prefix matters although the class is inside tv: moc records argument types as
    // spelled, and a connection made by text has to match that spelling.
    void on_cell_clicked(int index, const tv::HandSet& hands);
    void on_cell_double_clicked(int index, const tv::SessionReviewInfo& info);

Q_SIGNALS:
    void selected_hands_changed_signal(const tv::HandSet& hands);
    void open_session_signal(const tv::SessionReviewInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The vector does not own the cells, so emptying it alone frees none of them.
    std::vector<SessionHistoryCell*> m_cells;
};

// The lower half of the history page: the Filters/Sessions switch over the history filter or the
// session list, and the Trainer Settings button.
class GTOTrainerFilterView : public QGraphicsView {
    Q_OBJECT
public:
    GTOTrainerFilterView(PostflopPokerTableModel* model, PostflopPokerTableController* controller, QWidget* parent);

    void add_session_entries();
    void update_scene();

    GTOTrainerSwitchButton* switch_button() const { return m_switch; }
    GTOTrainerHistoryFilterContainer* history_filter() const { return m_filter; }
    GTOTrainerSessionHistoryView* session_list() const { return m_sessions; }
    const QList<QLabel*>& column_titles() const { return m_titles; }
    CustomButton* trainer_button() const { return m_trainer_button; }

public Q_SLOTS:
    void on_filter_selection_changed(const QString& title);
    void on_selection_confirmed_signal(const QStringList& situations, const QStringList& boards);
    void on_trainer_clicked();
    void on_open_session_signal(const tv::SessionReviewInfo& info);

Q_SIGNALS:
    void selected_hands_changed_signal(const tv::HandSet& hands);
    void show_trainer_settings_signal();
    void open_session_signal(const tv::SessionReviewInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // These pointers have no initial value, so the constructor must set them before a resize event
    // or an accessor reads them.
    QCustomGraphicsWidget* m_root;
    GTOTrainerSwitchButton* m_switch;
    GTOTrainerHistoryFilterContainer* m_filter;
    GTOTrainerSessionHistoryView* m_sessions;
    QList<QLabel*> m_titles;
    CustomButton* m_trainer_button;
};

} // namespace tv
