#pragma once

#include <QGraphicsView>
#include <QSet>
#include <QStringList>

#include <map>

class QGraphicsScene;
class QShowEvent;
class QTimer;

namespace tv {

class BoardCell;

// The flop grid of the trainer settings page and the history filter: a scrolling grid of the canonical flops.
// Its cells are made when it is first shown, so a page that is never opened costs none: the cells in sight at
// once, the rest in batches on the interface thread, the shown flops first. The selection is kept apart from
// the cells and is right before they exist. Changing the shown flops only hides, moves and shows existing
// cells.
class GraphicsTableView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int CELLS_PER_BATCH = 100;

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
    int scene_height_multiple() const { return m_scene_height_multiple; }
    // How many layouts have run; a refresh with an unchanged list adds none.
    int layout_count() const { return m_layout_count; }
    // Runs from the first show until every cell is made.
    QTimer* build_timer() const { return m_build_timer; }

public Q_SLOTS:
    void update_scene();
    // One batch of cells: before the first show in the order of all canonical flops, after it the
    // shown flops first.
    void build_next_cells();
    void build_all_cells();

Q_SIGNALS:
    void is_ready_signal(bool ready);
    void selection_changed_signal(const QStringList& flops);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void run_pending_layout();

private:
    void apply_style();
    void layout_cells();
    void report_selection();
    void on_cell_clicked(BoardCell* cell);
    void make_cell(const QString& flop);
    void make_cells(int count);
    int visible_cell_count() const;
    void start_building();

    QGraphicsScene* m_scene;
    std::map<QString, BoardCell*> m_cells;
    QStringList m_shown;
    QSet<QString> m_shown_set;
    // Flops the user switched off; every other flop is selected, with or without a cell.
    QSet<QString> m_switched_off;
    QStringList m_laid_out;
    int m_columns = 6;
    bool m_ready = false;
    int m_scene_height_multiple = 1;
    bool m_layout_pending = false;
    bool m_laid_out_incomplete = false;
    int m_layout_count = 0;
    QTimer* m_build_timer;
    QStringList m_build_order;
    int m_build_next = 0;
    QString m_style;
};

} // namespace tv
