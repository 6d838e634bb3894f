#pragma once

#include "trainer/view/window/dialog_chrome.h"

#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/trainer_records.h"
#include "trainer/view/history/history_helpers.h"
#include "trainer/view/window/action_cell.h"
#include "trainer/view/window/hand_history_cell.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QFrame;
class QGraphicsView;
class QLabel;
class QSplitter;

namespace tv {

class AppController;
class CustomSizeGrip;
class GTORangeStratWindow;
class GTOTrainerController;
class GTOTrainerHandHistoryView;
class GTOTrainerHandInfoView;
class GTOTrainerSessionStatsView;
class GTOTrainerTableView;
class LoadingIndicator;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class SolverController;
class SolverModel;
class TabBarItem;

// The frameless window of one training session, or of the review of a stored one. It owns the
// session's engine, its own connection, solver, table and job queue, and the four panels.
class GTOTrainerWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr qreal HEADLINE_BAND_FACTOR = 1.0 / 24.0;
    // How long a window that is deleted waits, from its exit on, for its goodbye to the server: an
    // answer already on its way, then the exit. After that its queue cuts the connection (which ends
    // the server's solver as well), so deleting a window holds the interface thread at most this and
    // the queue's stop wait.
    static constexpr std::chrono::milliseconds EXIT_WAIT { 3000 };

    struct Options {
        // The session's random source; drawn from the system when absent.
        std::optional<std::uint64_t> seed;
        // Where the session file goes; the program's session folder when empty.
        std::string session_folder;
    };

    GTOTrainerWindow(int left, int top, int width, int height, int index, AppController* app_controller,
        GTOTrainerModes mode = GTOTrainerModes::TRAIN, Options options = {}, QWidget* parent = nullptr);
    ~GTOTrainerWindow() override;

    void set_settings(const TrainerSettings& settings);
    void prepare_for_review(const SessionReviewInfo& info);
    void load_initial_hand();

    int index() const { return m_index; }
    GTOTrainerModes mode() const { return m_mode; }
    bool is_full_screen() const { return m_full_screen; }
    bool is_focus_mode() const { return m_focus_mode; }
    // False when the window's server solver could not be started (and has not been since).
    bool solver_running() const { return m_solver_running; }
    QRect opening_geometry() const { return m_opening_geometry; }
    QString headline() const;

    GTOTrainerController* trainer_controller() const { return m_trainer_controller.get(); }
    SolverController* solver_controller() const { return m_solver_controller; }
    SolverModel* solver_model() const { return m_solver_model; }
    PostflopPokerTableModel* table_model() const { return m_table_model.get(); }
    PostflopPokerTableController* table_controller() const { return m_table_controller.get(); }
    GTOTrainerTableView* table_view() const { return m_table_view; }
    GTOTrainerHandInfoView* hand_info_view() const { return m_hand_info_view; }
    GTOTrainerHandHistoryView* hand_history_view() const { return m_hand_history_view; }
    GTOTrainerSessionStatsView* session_stats_view() const { return m_session_stats_view; }
    GTORangeStratWindow* range_strat_window() const { return m_range_strat_window; }
    QSplitter* rows_splitter() const { return m_rows; }
    QSplitter* top_splitter() const { return m_top_row; }
    QSplitter* bottom_splitter() const { return m_bottom_row; }
    QGraphicsView* busy_overlay() const { return m_busy_view; }
    CustomSizeGrip* size_grip() const { return m_grip; }
    TabBarItem* minimize_item() const { return m_handles.minimize; }
    TabBarItem* maximize_item() const { return m_handles.maximize; }
    TabBarItem* exit_item() const { return m_handles.exit; }
    const QList<QLabel*>& column_titles() const { return m_column_titles; }
    // Whether the stored hand's tree has been loaded (false while its load waits in the queue).
    bool stored_hand_pending() const { return m_stored_load_pending; }

public Q_SLOTS:
    void minimize();
    void maximize();
    void exit();
    void open_range_strat();
    void custom_resize_event(QPoint size);
    void update_layout();
    void on_focus_button_clicked();
    void on_show_session_stats_changed(bool on);
    void on_show_results_stats_changed(bool on);
    void on_hands_played_changed(const tv::HandSummaries& hands, const tv::HandRecords& records);
    void on_current_hand_info_changed(const tv::HandInfo& hand_info);
    void on_session_stats_changed(const tv::SessionStats& stats);
    void on_present_hand_signal(
        const tv::HandRecord& record, const tv::SeatCards& seat_cards, const tv::SituationList& situation);
    void on_present_game_state_signal(int position, const tv::StoredStep& step);

Q_SIGNALS:
    void geometry_changed_signal();
    void close_signal(int index);

public Q_SLOTS:
    // Esc and the dialog's own roads close through exit.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct ExitJob {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    };
    void come_to_front();
    void show_busy_overlay();
    void finish_session();
    void build();
    void start_server_solver();
    void show_solver_start_failure();
    void set_default_splits();
    void show_stored_cells(const HandRecord& record);
    void present_first_stored_step();
    void queue_stored_load(const std::string& tree_name, int generation);
    void finish_stored_load(bool loaded, const std::string& tree_name);

    QRect m_opening_geometry;
    int m_index;
    GTOTrainerModes m_mode;
    AppController* m_app_controller;
    QString m_headline_text = QStringLiteral("GTO Trainer");

    SolverModel* m_solver_model = nullptr;
    std::unique_ptr<GTOTrainerController> m_trainer_controller;
    SolverController* m_solver_controller = nullptr;
    std::unique_ptr<PostflopPokerTableModel> m_table_model;
    std::unique_ptr<PostflopPokerTableController> m_table_controller;
    bool m_solver_running = false;
    bool m_start_waits_for_solver = false;
    bool m_stored_load_pending = false;
    // Counts stored-hand presentations, so that a load's answer for an older one is dropped.
    int m_stored_generation = 0;
    std::map<Player, QStringList> m_stored_cards;
    // The presented hand's stack before the preflop action (zero when not known).
    Decimal m_stored_starting_stack;

    QFrame* m_main_frame = nullptr;
    QSplitter* m_rows = nullptr;
    QSplitter* m_top_row = nullptr;
    QSplitter* m_bottom_row = nullptr;
    QLabel* m_hand_info_frame = nullptr;
    QLabel* m_stats_frame = nullptr;
    QLabel* m_history_frame = nullptr;
    QGraphicsView* m_busy_view = nullptr;
    LoadingIndicator* m_busy_indicator = nullptr;
    WindowHandles m_handles;
    QLabel* m_headline = nullptr;
    CustomSizeGrip* m_grip = nullptr;
    GTOTrainerHandInfoView* m_hand_info_view = nullptr;
    GTOTrainerTableView* m_table_view = nullptr;
    GTOTrainerSessionStatsView* m_session_stats_view = nullptr;
    GTOTrainerHandHistoryView* m_hand_history_view = nullptr;
    QList<QLabel*> m_column_titles;
    GTORangeStratWindow* m_range_strat_window = nullptr;

    bool m_built = false;
    bool m_exited = false;
    std::shared_ptr<ExitJob> m_exit_job;
    bool m_full_screen = false;
    bool m_focus_mode = false;
    HeadlineDrag m_drag;
};

} // namespace tv
