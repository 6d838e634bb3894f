#pragma once

#include <QGraphicsView>
#include <QSet>
#include <QStringList>

#include <map>

class QGraphicsScene;
class QTimer;

namespace tv {

class BoardCell;

// The scrolling grid of the canonical flops. Its cells are built in timed batches on the interface
// thread; changing the shown flops only hides, moves and shows existing cells.
class GraphicsTableView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int CELLS_PER_TICK = 100;
    static constexpr int TICK_MS = 100;

    explicit GraphicsTableView(QWidget* parent = nullptr);

    void set_columns(int columns);
    int columns() const { return m_columns; }
    // Six-character flops, in the order they are to stand.
    void add_boards(const QStringList& flops);
    // The selected shown flops, in the order of all canonical flops.
    QStringList get_selected_boards() const;

    bool is_ready() const { return m_ready; }
    int cell_count() const { return int(m_cells.size()); }
    BoardCell* cell(const QString& flop) const;
    QTimer* build_timer() const { return m_build_timer; }
    int scene_height_multiple() const { return m_scene_height_multiple; }
    // How many layouts have run; a refresh with an unchanged list adds none.
    int layout_count() const { return m_layout_count; }

public Q_SLOTS:
    void update_scene();
    // One batch of cells; the timer calls it.
    void build_next_cells();

Q_SIGNALS:
    void is_ready_signal(bool ready);
    void selection_changed_signal(const QStringList& flops);

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void run_pending_layout();

private:
    void apply_style();
    void layout_cells();
    void report_selection();

    QGraphicsScene* m_scene;
    std::map<QString, BoardCell*> m_cells;
    QStringList m_shown;
    QSet<QString> m_shown_set;
    QStringList m_laid_out;
    int m_columns = 6;
    bool m_ready = false;
    int m_scene_height_multiple = 1;
    QTimer* m_build_timer;
    bool m_layout_pending = false;
    bool m_laid_out_incomplete = false;
    int m_layout_count = 0;
    QString m_style;
};

} // namespace tv
