/*
 * Keeps a vertical list of hand rows in a graphics scene, with m_cells holding the rows in display
 * order. New content comes in either as one appended row or as a refresh of the whole list, and
 * both end in a layout pass that starts at the first row whose place can have changed. A row's
 * position number equals its index in m_cells, and selection relies on this to tell rows apart. A
 * click on one row clears the selection of the others, while a double click is passed on as a
 * signal carrying the hand's data.
 */
#include "trainer/view/window/gto_trainer_hand_history_view.h"

#include "trainer/view/window/panel_view.h"

#include <QResizeEvent>

#include <algorithm>

namespace tv {

GTOTrainerHandHistoryView::GTOTrainerHandHistoryView(QWidget* parent)
    : QGraphicsView(parent)
{
    set_up_panel_view(this);
    // A short list starts under the column titles instead of floating in the middle.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setScene(new QGraphicsScene(this));
}

void GTOTrainerHandHistoryView::add_cell(const HandSummary& summary, const HandRecord& record)
{
    append_cell(summary, record);
    // Only the new last row needs placing: with five rows already there the pass starts at index 5
    // and takes its top from row 4.
    layout_from(m_cells.size() - 1);
}

HandHistoryCell* GTOTrainerHandHistoryView::append_cell(const HandSummary& summary, const HandRecord& record)
{
    auto* cell = new HandHistoryCell;
    cell->set_content(summary);
    cell->set_hand_record(record);
    // Read before the push, so the first row gets 0 and the number matches its index in m_cells.
    cell->set_position(static_cast<int>(m_cells.size()));
    connect(cell, &HandHistoryCell::clicked_signal, this, &GTOTrainerHandHistoryView::on_cell_clicked);
    connect(cell, &HandHistoryCell::double_clicked_signal, this,
        [this](int, const HandRecord& hand, const SeatCards& seats, const SituationList& situation) {
            Q_EMIT present_hand_signal(hand, seats, situation);
        });
    m_cells.push_back(cell);
    scene()->addItem(cell);
    return cell;
}

void GTOTrainerHandHistoryView::show_hands(const HandSummaries& summaries, const HandRecords& records)
{
    // The loop may append rows, so the old count is what decides between reusing a row and making
    // one.
    const std::size_t kept = m_cells.size();
    // The list is shown afresh: no row stays selected, as after a clear and refill.
    for (HandHistoryCell* cell : m_cells)
        if (cell->is_selected())
            cell->set_is_selected(false);
    std::size_t position = 0;
    for (const auto& [index, summary] : summaries) {
        const auto record = records.find(index);
        // A summary without a record does not advance position, so the rows stay contiguous:
        // summaries 0, 1 and 2 with no record for 1 fill rows 0 and 1.
        if (record == records.end())
            continue;
        if (position < kept) {
            HandHistoryCell* cell = m_cells[position];
            if (!(cell->content() == summary) || !(cell->hand_record() == record->second)) {
                cell->set_content(summary);
                cell->set_hand_record(record->second);
            }
        } else {
            append_cell(summary, record->second);
        }
        ++position;
    }
    // The surplus pointers are copied out before the vector shrinks. With five rows and three
    // hands, rows 3 and 4 go.
    if (position < kept) {
        std::vector<HandHistoryCell*> gone(m_cells.begin() + std::ptrdiff_t(position), m_cells.end());
        m_cells.resize(position);
        remove_cells(scene(), gone);
    }
    // Rows keep their height when their hand changes, so only rows from the first new one move.
    layout_from(std::min(kept, position));
}

void GTOTrainerHandHistoryView::clear_cells()
{
    remove_cells(scene(), m_cells);
    update_layout();
}

void GTOTrainerHandHistoryView::on_cell_clicked(int position)
{
    for (HandHistoryCell* cell : m_cells)
        if (cell->position() != position)
            cell->set_is_selected(false);
}

void GTOTrainerHandHistoryView::set_spacer_factor(qreal factor)
{
    m_spacer_factor = factor;
    // A new gap shifts the rows below the first even at an unchanged width, so the whole list is
    // laid out again.
    update_layout();
}

void GTOTrainerHandHistoryView::update_layout()
{
    m_laid_out_width = -1;
    layout_from(0);
}

void GTOTrainerHandHistoryView::layout_from(std::size_t first)
{
    const qreal w = viewport()->width();
    // The gap is a share of the width and the rows are sized against it, so after a width change
    // the rows above are out of date too and cannot serve as a starting point.
    if (w != m_laid_out_width)
        first = 0;
    m_laid_out_width = w;
    const QRectF width_rect(0, 0, w, height());
    const qreal gap = w * m_spacer_factor;
    qreal y = 0;
    // Continues from the bottom of the row above, which must already be laid out: a row at 40 that
    // is 20 high puts the next one at 60 plus the gap. When first equals the row count nothing
    // moves, but y still ends at the last row's bottom for the scene rectangle.
    if (first > 0 && first <= m_cells.size()) {
        const HandHistoryCell* above = m_cells[first - 1];
        y = above->y() + above->size().height();
    }
    for (std::size_t i = first; i < m_cells.size(); ++i) {
        HandHistoryCell* cell = m_cells[i];
        if (i > 0)
            y += gap;
        cell->update_geometry(width_rect);
        cell->setPos((w - cell->size().width()) / 2, y);
        y += cell->size().height();
    }
    scene()->setSceneRect(0, 0, w, y);
}

void GTOTrainerHandHistoryView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit_scene_to_viewport(this);
    update_layout();
}

} // namespace tv
