#pragma once

#include "trainer/view/window/dialog_chrome.h"

#include "sources/solver_worker.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

#include <optional>
#include <string>

class QFrame;
class QGraphicsView;
class QLabel;
class QSplitter;

namespace tv {

class CustomSizeGrip;
class GTORangeStratView;
class GTOTrainerController;
class LoadingIndicator;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class SolverController;
class TabBarItem;

// The trainer window's pop-up with both players' matrices for the node on the trainer table: in
// position on the left, out of position on the right. Loads the node's strategy and both ranges on
// the trainer's own job queue while it is shown.
class GTORangeStratWindow : public QDialog {
    Q_OBJECT
public:
    static const QString HEADLINE_TEXT;
    static constexpr qreal HEADLINE_BAND_FACTOR = 1.0 / 24.0;
    static constexpr qreal GRIP_SIZE_FACTOR = 1.0 / 30.0;

    // application_controller: kept for the trainer window; trainer_controller gives table, solver and queue.
    GTORangeStratWindow(int left, int top, int width, int height, int index, QObject* application_controller,
        GTOTrainerController* trainer_controller, QWidget* parent = nullptr);

    void show_window();
    void exit();
    void minimize();
    void maximize();
    void reload_data();
    void execute_cmd(JobTarget target, std::string description, JobDoneCallback on_work_done = {});

    int index() const { return m_index; }
    bool is_window_visible() const { return m_visible; }
    bool is_full_screen() const { return m_full_screen; }
    std::optional<QString> current_node() const { return m_current_node; }
    QRect construction_geometry() const { return m_construction_geometry; }
    GTORangeStratView* ip_view() const { return m_ip_view; }
    GTORangeStratView* oop_view() const { return m_oop_view; }
    CustomSizeGrip* size_grip() const { return m_grip; }
    TabBarItem* minimize_item() const { return m_handles.minimize; }
    TabBarItem* maximize_item() const { return m_handles.maximize; }
    TabBarItem* exit_item() const { return m_handles.exit; }
    QLabel* headline_label() const { return m_headline; }
    QFrame* main_frame() const { return m_main_frame; }
    QSplitter* splitter() const { return m_splitter; }
    QGraphicsView* loading_indicator_view() const { return m_loading_view; }

public Q_SLOTS:
    void on_current_node_changed(const QString& node);
    // position: where the grip was let go, in window coordinates; the window keeps its ratio.
    void on_user_resized(QPoint position);
    void update_content();

Q_SIGNALS:
    void geometry_changed_signal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build();
    void load_current_node();

    QRect m_construction_geometry;
    int m_index;
    QObject* m_application_controller;
    GTOTrainerController* m_trainer_controller;
    PostflopPokerTableController* m_table_controller = nullptr;
    PostflopPokerTableModel* m_table_model = nullptr;
    QPointer<SolverController> m_solver_controller;
    QPointer<SolverWorker> m_job_queue;
    std::optional<QString> m_current_node;
    bool m_visible = false;
    bool m_full_screen = false;

    QGraphicsView* m_loading_view = nullptr;
    LoadingIndicator* m_loading_indicator = nullptr;
    WindowHandles m_handles;
    QLabel* m_headline = nullptr;
    CustomSizeGrip* m_grip = nullptr;
    QFrame* m_main_frame = nullptr;
    QSplitter* m_splitter = nullptr;
    GTORangeStratView* m_ip_view = nullptr;
    GTORangeStratView* m_oop_view = nullptr;

    HeadlineDrag m_drag;
};

} // namespace tv
