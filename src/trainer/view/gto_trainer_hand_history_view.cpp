/*
 * Keeps a column of cells, one per recorded hand, and stacks it again after a change of rows,
 * spacing or viewport size. A click on a cell comes back here to deselect the other rows, while a
 * double click is passed on as present_hand_signal with the hand, its seats and its situation.
 */
#include "trainer/view/gto_trainer_hand_history_view.h"

#include "trainer/view/panel_view.h"

#include <QResizeEvent>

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
    auto* cell = new HandHistoryCell;
    cell->set_content(summary);
    cell->set_hand_record(record);
    // Taken before the push, so the first cell gets 0; on_cell_clicked() tells the rows apart by
    // this number.
    cell->set_position(static_cast<int>(m_cells.size()));
    connect(cell, &HandHistoryCell::clicked_signal, this, &GTOTrainerHandHistoryView::on_cell_clicked);
    connect(cell, &HandHistoryCell::double_clicked_signal, this,
        [this](int, const HandRecord& hand, const SeatCards& seats, const SituationList& situation) {
            Q_EMIT present_hand_signal(hand, seats, situation);
        });
    m_cells.push_back(cell);
    scene()->addItem(cell);
    update_layout();
}

void GTOTrainerHandHistoryView::clear_cells()
{
    remove_cells(scene(), m_cells);
    update_layout();
}

// Clears the other rows only; the clicked cell's own selection is left as it is.
void GTOTrainerHandHistoryView::on_cell_clicked(int position)
{
    for (HandHistoryCell* cell : m_cells)
        if (cell->position() != position)
            cell->set_is_selected(false);
}

void GTOTrainerHandHistoryView::set_spacer_factor(qreal factor)
{
    m_spacer_factor = factor;
    update_layout();
}

void GTOTrainerHandHistoryView::update_layout()
{
    stack_cells(this, m_cells, m_spacer_factor);
}

void GTOTrainerHandHistoryView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit_scene_to_viewport(this);
    update_layout();
}

} // namespace tv
