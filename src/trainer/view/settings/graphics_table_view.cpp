#include "trainer/view/settings/graphics_table_view.h"

#include "foundation/palette.h"
#include "trainer/model/canonical_flops.h"
#include "trainer/view/settings/board_cell.h"

#include <QGraphicsScene>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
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

// All canonical flops as texts, converted once for every grid.
const QStringList& all_flop_texts()
{
    static const QStringList texts = [] {
        QStringList list;
        list.reserve(int(all_boards().size()));
        for (const std::string& flop : all_boards())
            list << QString::fromStdString(flop);
        return list;
    }();
    return texts;
}

const QSet<QString>& all_flop_set()
{
    static const QSet<QString> set(all_flop_texts().begin(), all_flop_texts().end());
    return set;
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
    m_build_timer->setInterval(0);
    connect(m_build_timer, &QTimer::timeout, this, &GraphicsTableView::build_next_cells);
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
    // In the order of all canonical flops; a text that is no canonical flop is never reported.
    for (const QString& flop : all_flop_texts())
        if (m_shown_set.contains(flop) && !m_switched_off.contains(flop))
            selected.append(flop);
    return selected;
}

BoardCell* GraphicsTableView::cell(const QString& flop) const
{
    const auto found = m_cells.find(flop);
    return found == m_cells.end() ? nullptr : found->second;
}

void GraphicsTableView::make_cell(const QString& flop)
{
    auto* cell = new BoardCell(1.0 / (m_columns * CELL_WIDTH_SPACING));
    connect(cell, &BoardCell::clicked_signal, this, [this, cell] { on_cell_clicked(cell); });
    cell->hide();
    // In the scene first: the cell has its size when the cards are made, so they are laid out once.
    m_scene->addItem(cell);
    cell->add_cards(cards_of(flop));
    m_cells.emplace(flop, cell);
}

void GraphicsTableView::make_cells(int count)
{
    if (m_build_order.isEmpty() && !m_ready)
        m_build_order = all_flop_texts();
    int made = 0;
    while (made < count && m_build_next < m_build_order.size()) {
        const QString& flop = m_build_order[m_build_next++];
        if (m_cells.count(flop))
            continue;
        make_cell(flop);
        ++made;
    }
    if (int(m_cells.size()) >= all_flop_texts().size() && !m_ready) {
        m_ready = true;
        m_build_timer->stop();
        m_build_order.clear();
        Q_EMIT is_ready_signal(true);
    }
}

void GraphicsTableView::build_next_cells()
{
    make_cells(CELLS_PER_BATCH);
    // The shown flops come first after the first show: place them once the last of them has its cell.
    if (!m_ready && m_laid_out_incomplete && !m_layout_pending) {
        for (const QString& flop : m_shown)
            if (!m_cells.count(flop) && all_flop_set().contains(flop))
                return;
        layout_cells();
    }
}

void GraphicsTableView::build_all_cells()
{
    while (!m_ready)
        build_next_cells();
}

int GraphicsTableView::visible_cell_count() const
{
    const qreal cell_w = SCENE_WIDTH_SHARE * width() / (m_columns * CELL_WIDTH_SPACING);
    const qreal row_h = ROW_SPACING * cell_w / BoardCell::ASPECT;
    if (row_h <= 0)
        return CELLS_PER_BATCH;
    // A row more than fits, for the one cut at the bottom.
    return m_columns * (int(std::ceil(height() / row_h)) + 1);
}

void GraphicsTableView::start_building()
{
    // The shown flops first, then the rest in the order of all flops.
    QStringList order;
    order.reserve(all_flop_texts().size() + m_shown.size());
    for (const QString& flop : m_shown)
        if (all_flop_set().contains(flop))
            order << flop;
    order << all_flop_texts();
    m_build_order = order;
    m_build_next = 0;
    // What the view shows at once is there for the first paint; the rest follows batch by batch
    // between other events.
    make_cells(visible_cell_count());
    layout_cells();
    if (!m_ready)
        m_build_timer->start();
}

void GraphicsTableView::on_cell_clicked(BoardCell* cell)
{
    if (cell->is_selected())
        m_switched_off.remove(cell->board());
    else
        m_switched_off.insert(cell->board());
    report_selection();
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
    // Already done by the first show.
    if (!m_layout_pending)
        return;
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

void GraphicsTableView::showEvent(QShowEvent* event)
{
    if (!m_ready && !m_build_timer->isActive()) {
        m_layout_pending = false;
        start_building();
    }
    QGraphicsView::showEvent(event);
}

} // namespace tv
