#include "trainer/view/graphics_table_view.h"

#include "foundation/palette.h"
#include "trainer/model/canonical_flops.h"
#include "trainer/view/board_cell.h"

#include <QGraphicsScene>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace tv {

namespace {

constexpr qreal SCENE_WIDTH_SHARE = 0.95;
constexpr qreal CELL_WIDTH_SPACING = 1.1;
constexpr qreal COLUMN_SPACING = 1.05;
constexpr qreal ROW_SPACING = 1.2;
constexpr int SCROLL_BAR_WIDTH_DIVISOR = 120;
constexpr int SCROLL_BAR_RADIUS_DIVISOR = 240;
const QPointF PARKED(-200, -200);

QStringList cards_of(const QString& flop)
{
    return { flop.mid(0, 2), flop.mid(2, 2), flop.mid(4, 2) };
}

} // namespace

GraphicsTableView::GraphicsTableView(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
    , m_build_timer(new QTimer(this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
    m_scene->setSceneRect(0, 0, SCENE_WIDTH_SHARE * width(), height());
    setScene(m_scene);
    apply_style();
    m_build_timer->setInterval(TICK_MS);
    connect(m_build_timer, &QTimer::timeout, this, &GraphicsTableView::build_next_cells);
    m_build_timer->start();
}

void GraphicsTableView::set_columns(int columns)
{
    if (columns < 1)
        return;
    m_columns = columns;
    update_scene();
}

void GraphicsTableView::add_boards(const QStringList& flops)
{
    m_shown = flops;
    m_shown_set = QSet<QString>(flops.begin(), flops.end());
    update_scene();
}

QStringList GraphicsTableView::get_selected_boards() const
{
    QStringList selected;
    // The map's key order is the ascending order of all canonical flops.
    for (const auto& [flop, cell] : m_cells)
        if (cell->is_selected() && m_shown_set.contains(flop))
            selected.append(flop);
    return selected;
}

BoardCell* GraphicsTableView::cell(const QString& flop) const
{
    const auto found = m_cells.find(flop);
    return found == m_cells.end() ? nullptr : found->second;
}

void GraphicsTableView::build_next_cells()
{
    const FlopList& boards = all_boards();
    int made = 0;
    // Cells are made in all_boards order, so the next flop without a cell is at the map's size.
    for (std::size_t i = m_cells.size(); i < boards.size() && made < CELLS_PER_TICK; ++i, ++made) {
        const QString flop = QString::fromStdString(boards[i]);
        auto* cell = new BoardCell(1.0 / (m_columns * CELL_WIDTH_SPACING));
        cell->add_cards(cards_of(flop));
        connect(cell, &BoardCell::clicked_signal, this, &GraphicsTableView::report_selection);
        cell->hide();
        m_scene->addItem(cell);
        m_cells.emplace(flop, cell);
    }
    if (m_cells.size() >= boards.size() && !m_ready) {
        m_build_timer->stop();
        m_ready = true;
        Q_EMIT is_ready_signal(true);
    }
}

void GraphicsTableView::apply_style()
{
    const int w = width();
    const QString style = QStringLiteral(
        "QScrollBar:vertical { width: %1px; border: none; background: %3; margin: 0px; border-radius: %2px; }"
        "QScrollBar::handle:vertical { background: %4; border-radius: %2px; min-height: 0px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; "
        "background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                              .arg(w / SCROLL_BAR_WIDTH_DIVISOR)
                              .arg(w / SCROLL_BAR_RADIUS_DIVISOR)
                              .arg(COLOR_UI_GRAY_0.name(), COLOR_UI_BLUE_3.name());
    // Restyling re-polishes the whole view: only when the text changes.
    if (style == m_style)
        return;
    m_style = style;
    // Set on the bar itself: a sheet of the view that changes later does not always reach the bar.
    verticalScrollBar()->setStyleSheet(style);
}

void GraphicsTableView::update_scene()
{
    apply_style();
    // A layout that ran while cells were still being built is repeated, or those flops never show.
    if (m_shown != m_laid_out || m_laid_out_incomplete) {
        for (const auto& [flop, cell] : m_cells) {
            cell->hide();
            cell->setPos(PARKED);
        }
        if (!m_layout_pending) {
            m_layout_pending = true;
            QMetaObject::invokeMethod(this, &GraphicsTableView::run_pending_layout, Qt::QueuedConnection);
        }
    }
    viewport()->update();
    report_selection();
}

void GraphicsTableView::run_pending_layout()
{
    m_layout_pending = false;
    layout_cells();
}

void GraphicsTableView::layout_cells()
{
    const qreal view_w = width();
    const qreal view_h = height() == 0 ? 1.0 : qreal(height());
    const qreal scene_w = SCENE_WIDTH_SHARE * view_w;
    // Cells take their width from the scene: set the width first, so that a resized view counts its
    // rows with the cell height they will have, and no row ends up below the scene.
    if (m_scene->sceneRect().width() != scene_w)
        m_scene->setSceneRect(0, 0, scene_w, m_scene->sceneRect().height());
    const BoardCell* first = m_shown.isEmpty() ? nullptr : cell(m_shown.first());
    const qreal cell_h = first ? first->size().height() : 0.0;
    // Rows rounded up: a last, partial row needs its room too.
    const int rows = (int(m_shown.size()) + m_columns - 1) / m_columns;
    m_scene_height_multiple = int(std::floor(rows * ROW_SPACING * cell_h / view_h)) + 1;
    m_scene->setSceneRect(0, 0, scene_w, view_h * m_scene_height_multiple);

    const qreal row_h = ROW_SPACING * cell_h;
    const qreal column_w = view_w / (m_columns * COLUMN_SPACING);
    int placed = 0;
    m_laid_out_incomplete = false;
    for (const QString& flop : m_shown) {
        BoardCell* found = cell(flop);
        if (!found) {
            // Only a flop still to be built counts; a text that is no canonical flop never shows.
            m_laid_out_incomplete = m_laid_out_incomplete || !m_ready;
            continue;
        }
        found->setPos((placed % m_columns) * column_w, (placed / m_columns) * row_h);
        found->show();
        ++placed;
    }
    m_scene->update();
    m_laid_out = m_shown;
    ++m_layout_count;
}

void GraphicsTableView::report_selection()
{
    Q_EMIT selection_changed_signal(get_selected_boards());
}

void GraphicsTableView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    layout_cells();
}

} // namespace tv
