#pragma once

#include "trainer/view/history/history_helpers.h"

#include <QGraphicsView>
#include <QList>

#include <memory>
#include <mutex>
#include <optional>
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
class SessionLoader;

// The history page's session list: one row per stored session file; a longer list scrolls by the wheel.
class GTOTrainerSessionHistoryView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GTOTrainerSessionHistoryView(QWidget* parent);

    void populate_scene() { }
    void add_cell(const SessionSummary& summary);
    void clear_cells();
    // The rows for these summaries, in their order. A row whose session is unchanged (the same loaded
    // session, so the same file content) is kept with its selection; the others are built anew.
    // False when every row was kept as it was.
    bool set_rows(std::vector<SessionSummary> summaries);
    // The sessions of rows removed since the last call, for the caller to let go of elsewhere.
    std::vector<std::shared_ptr<const void>> take_released();
    const std::vector<SessionHistoryCell*>& get_cells() const { return m_cells; }
    void update_scene();

public Q_SLOTS:
    void on_cell_clicked(int index, const tv::HandSet& hands);
    void on_cell_double_clicked(int index, const tv::SessionReviewInfo& info);

Q_SIGNALS:
    void selected_hands_changed_signal(const tv::HandSet& hands);
    void open_session_signal(const tv::SessionReviewInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SessionHistoryCell* make_cell(SessionSummary summary, int index);

    std::vector<SessionHistoryCell*> m_cells;
    std::vector<std::shared_ptr<const void>> m_released;
};

// The lower half of the history page: the Filters/Sessions switch over the history filter or the
// session list, and the Trainer Settings button.
class GTOTrainerFilterView : public QGraphicsView {
    Q_OBJECT
public:
    GTOTrainerFilterView(
        PostflopPokerTableModel* model, PostflopPokerTableController* controller, QWidget* parent);

    void add_session_entries();
    void update_scene();

    GTOTrainerSwitchButton* switch_button() const { return m_switch; }
    GTOTrainerHistoryFilterContainer* history_filter() const { return m_filter; }
    GTOTrainerSessionHistoryView* session_list() const { return m_sessions; }
    const QList<QLabel*>& column_titles() const { return m_titles; }
    CustomButton* trainer_button() const { return m_trainer_button; }
    // Shown under the list while the session files are being read.
    QLabel* loading_label() const { return m_loading_label; }
    bool is_loading_sessions() const;
    // The sessions of rows that went away are still being freed, off this thread.
    bool is_releasing_sessions() const;
    // Says how many session files the last read left out and that the log has the reasons.
    QLabel* unread_files_label() const { return m_unread_label; }

public Q_SLOTS:
    void on_filter_selection_changed(const QString& title);
    void on_selection_confirmed_signal(const QStringList& situations, const QStringList& boards);
    void on_trainer_clicked();
    void on_open_session_signal(const tv::SessionReviewInfo& info);

Q_SIGNALS:
    void selected_hands_changed_signal(const tv::HandSet& hands);
    void show_trainer_settings_signal();
    void open_session_signal(const tv::SessionReviewInfo& info);
    // The files asked for last have been read and the list shows them.
    void sessions_loaded_signal();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void on_sessions_loaded();
    void show_rows(std::vector<SessionSummary> summaries);
    void on_load_progress(int done, int total);
    void show_notes();
    void show_unread_files(std::size_t count);

    // The rows of the last read, summed up on the loader's thread: a pass over every stored hand.
    struct PreparedRows {
        std::mutex mutex;
        std::optional<std::vector<SessionSummary>> summaries;
    };
    std::shared_ptr<PreparedRows> m_prepared = std::make_shared<PreparedRows>();
    SessionLoader* m_loader;
    QLabel* m_loading_label;
    QLabel* m_unread_label = nullptr;
    std::size_t m_unread_count = 0;
    QCustomGraphicsWidget* m_root;
    GTOTrainerSwitchButton* m_switch;
    GTOTrainerHistoryFilterContainer* m_filter;
    GTOTrainerSessionHistoryView* m_sessions;
    QList<QLabel*> m_titles;
    CustomButton* m_trainer_button;
};

} // namespace tv
