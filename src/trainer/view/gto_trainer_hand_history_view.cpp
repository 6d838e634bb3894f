#include "trainer/view/gto_trainer_hand_history_view.h"

#include <QGraphicsScene>
#include <QResizeEvent>

namespace tv {

GTOTrainerHandHistoryView::GTOTrainerHandHistoryView(QWidget* parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // A short list starts under the column titles instead of floating in the middle.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setScene(new QGraphicsScene(this));
}

void GTOTrainerHandHistoryView::add_cell(const HandSummary& summary, const HandRecord& record)
{
    auto* cell = new HandHistoryCell;
    cell->set_content(summary);
    cell->set_hand_record(record);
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
    for (HandHistoryCell* cell : m_cells) {
        scene()->removeItem(cell);
        // The refill may answer a row's own double click.
        cell->deleteLater();
    }
    m_cells.clear();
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
    update_layout();
}

void GTOTrainerHandHistoryView::update_layout()
{
    const qreal w = viewport()->width();
    const QRectF width_rect(0, 0, w, height());
    const qreal gap = w * m_spacer_factor;
    qreal y = 0;
    for (HandHistoryCell* cell : m_cells) {
        if (cell != m_cells.front())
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
    // The rows follow the scene's rectangle, so it takes the panel's size before the layout.
    scene()->setSceneRect(0, 0, viewport()->width(), viewport()->height());
    update_layout();
}

} // namespace tv
