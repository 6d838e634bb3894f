/*
 * Builds the column of cells that retells one hand, street by street and decision by decision.
 * Each data record is turned into a board item or an action item, which is then numbered, given
 * its stored step and wired to the view's signal. Positions taken by the select and click calls
 * are indexes into m_cells. Adding, clearing, a new gap factor and a resize each end in a restack
 * of the whole column.
 */
#include "trainer/view/window/gto_trainer_hand_info_view.h"

#include "trainer/view/window/gto_trainer_board_cell.h"

#include "trainer/view/window/panel_view.h"

#include <QResizeEvent>

namespace tv {

namespace {

// Returns a new item for the caller to take over, or null when the type names one kind and the
// record holds the other. Any type but STREET is read as a decision; HERO only changes the flag
// passed to the headline.
HandInfoCellFrame* make_cell(const HandInfoCell& cell)
{
    if (cell.type == HandInfoCellType::STREET) {
        const StreetCell* street = cell.street_cell();
        if (!street)
            return nullptr;
        auto* board = new hand_info::BoardCell;
        QStringList cards;
        for (const std::string& card : street->cards)
            cards << QString::fromStdString(card);
        board->add_content(
            QString::fromStdString(street->street), hand_info::street_pot_text(*street), cards);
        return board;
    }
    const DecisionCell* decision = cell.decision();
    if (!decision)
        return nullptr;
    auto* action = new ActionCell;
    action->set_headline(decision_headline(*decision, cell.type == HandInfoCellType::HERO));
    // The first flag marks the action that was used and the second the title row, so the titles
    // pass false and true.
    action->add_row(
        { QString(), QStringLiteral("Freq(%)"), QStringLiteral("EV(bb)"), QStringLiteral("Ranking") }, false,
        true);
    const std::vector<QStringList> rows = decision_rows(*decision);
    const QString used = QString::fromStdString(decision->used_action);
    // A row is marked when its first column equals the used action exactly; value(0) gives an
    // empty string for an empty row instead of failing.
    for (const QStringList& row : rows)
        action->add_row(row, row.value(0) == used, false);
    return action;
}

} // namespace

GTOTrainerHandInfoView::GTOTrainerHandInfoView(QWidget* parent)
    : QGraphicsView(parent)
{
    set_up_panel_view(this);
    // A short list starts at the top instead of floating in the middle.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setScene(new QGraphicsScene(this));
}

void GTOTrainerHandInfoView::add_cell(const HandInfoCell& cell, const StoredStep& step)
{
    HandInfoCellFrame* item = make_cell(cell);
    if (!item)
        return;
    // The number comes from the cells really added, so a record skipped above leaves no gap and
    // cell_at finds the item under this position.
    item->set_position(static_cast<int>(m_cells.size()));
    item->set_stored_step(step);
    item->set_is_selectable(step.has_value());
    // Signal to signal: the cell's position and step pass unchanged to whoever listens to the
    // view.
    connect(
        item, &HandInfoCellFrame::clicked_signal, this, &GTOTrainerHandInfoView::present_game_state_signal);
    m_cells.push_back(item);
    scene()->addItem(item);
    update_layout();
}

void GTOTrainerHandInfoView::clear_cells()
{
    remove_cells(scene(), m_cells);
    update_layout();
}

void GTOTrainerHandInfoView::unselect_cells()
{
    for (HandInfoCellFrame* cell : m_cells)
        cell->set_is_selected(false);
}

// Null outside the list, which makes select_cell and click_cell do nothing there. The sign is
// tested before the cast, since -1 as a size_t would be a huge index.
HandInfoCellFrame* GTOTrainerHandInfoView::cell_at(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_cells.size()))
        return nullptr;
    return m_cells[static_cast<std::size_t>(position)];
}

// The other cells are left as they are, so a caller that wants a single selection has to call
// unselect_cells first.
void GTOTrainerHandInfoView::select_cell(int position)
{
    if (HandInfoCellFrame* cell = cell_at(position))
        cell->set_is_selected(true);
}

void GTOTrainerHandInfoView::click_cell(int position)
{
    if (HandInfoCellFrame* cell = cell_at(position))
        cell->click();
}

void GTOTrainerHandInfoView::set_spacer_factor(qreal factor)
{
    m_spacer_factor = factor;
    update_layout();
}

void GTOTrainerHandInfoView::update_layout()
{
    stack_cells(this, m_cells, m_spacer_factor);
}

void GTOTrainerHandInfoView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit_scene_to_viewport(this);
    update_layout();
}

} // namespace tv
