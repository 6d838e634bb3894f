/*
 * Builds and lays out the cells for the combinations of one hand type. Each successful add_cells
 * discards the previous cells and makes new ones from the shared tables, passing their hover and
 * right-click signals on as the strip's own. The strip's width follows the scene rectangle less a
 * margin, its height follows from the aspect ratio, and place_cells then sizes the cells from the
 * strip. A lock flag can hold the strip's visibility as it is while the pointer moves elsewhere.
 */
#include "viewer/view/matrix/matrix_detail_cell_container.h"

#include "foundation/palette.h"

#include <QGraphicsScene>

#include <cmath>

namespace tv {

namespace {

// The largest finite value of a combination table, when it has one.
std::optional<double> largest_value(const CombinationValues& values)
{
    // Starts empty instead of at zero, so a table of -3 and -1 gives -1. Non-finite values are
    // skipped because a NaN taken first would never be replaced.
    std::optional<double> largest;
    for (const auto& entry : values)
        if (std::isfinite(entry.second) && (!largest || entry.second > *largest))
            largest = entry.second;
    return largest;
}

} // namespace

MatrixDetailCellContainer::MatrixDetailCellContainer(
    qreal relative_width_factor, qreal relative_height_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_relative_width_factor(relative_width_factor)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_aspect_ration(relative_width_factor != 0 ? relative_height_factor / relative_width_factor : 0.0);
    // Rows are measured against the height, so dividing by the aspect ratio makes both gaps equal
    // in size. Factors 0.5 and 0.2 give a ratio of 0.4 and a row margin of 0.025: at 500 by 200
    // both gaps are 5. It must follow the line that sets the ratio.
    m_row_margin_factor = m_aspect_ration != 0 ? COLUMN_MARGIN_FACTOR / m_aspect_ration : 0.0;
    set_fill_color(COLOR_UI_TRANSPARENT);
}

void MatrixDetailCellContainer::add_cells(MatrixCellMode mode, const CellDetailParams& details,
    const QStringList& combinations, const QStringList& board)
{
    const int count = int(combinations.size());
    // A suited hand has 4 combinations, a pair 6 and an offsuit hand 12. Another count returns
    // before anything is removed, so the cells on show stay.
    if (count != 4 && count != 6 && count != 12)
        return;
    // Gives 4 columns in 3 rows for 12, 3 in 2 for 6, and 2 in 2 for 4.
    m_columns = count == 12 ? count / 3 : count / 2;
    remove_cells();

    const qreal width_factor = (1 - (m_columns - 1) * COLUMN_MARGIN_FACTOR) / m_columns;
    // Always divides by three rows, so cells keep one height whether two or three rows are filled.
    const qreal height_factor = (1 - ROWS * m_row_margin_factor) / ROWS;
    const HandDict* table = details.params.get();
    const auto* values = table ? std::get_if<CombinationValues>(table) : nullptr;
    const auto* actions = table ? std::get_if<CombinationActions>(table) : nullptr;
    std::optional<double> largest;
    // Taken over the whole table, not just these combinations, so that EV colours compare between
    // hand types.
    if (values && (mode == MatrixCellMode::EQUITY || mode == MatrixCellMode::EV))
        largest = largest_value(*values);

    for (int i = 0; i < count; ++i) {
        const QString& title = combinations.at(i);
        const std::string key = title.toStdString();
        auto* cell
            = new MatrixDetailCell(width_factor, height_factor, title, i / m_columns, i % m_columns, this);
        cell->set_draw_mode(details.draw_mode);
        // A combination holding a board card cannot be dealt: "AsKh" is out once the board has
        // "Kh". change_mode below cannot undo this.
        if (board.contains(title.left(2)) || board.contains(title.mid(2, 2)))
            cell->set_disabled(true);
        // A combination without a weight keeps the cell's initial 0.
        if (details.range)
            if (const double* weight = details.range->get(key); weight && *weight != 0.0)
                cell->set_weight(*weight);
        if (mode == MatrixCellMode::EQUITY || mode == MatrixCellMode::EV)
            cell->set_max_val_for_entry(largest);
        // Stays empty when the table is missing, lacks this key or does not suit the mode;
        // change_mode then takes the cell out of play.
        DetailEntry entry;
        if (mode == MatrixCellMode::STRATEGY && actions) {
            if (const auto* frequencies = actions->get(key))
                entry = *frequencies;
        } else if (mode != MatrixCellMode::STRATEGY && values) {
            if (const double* value = values->get(key))
                entry = *value;
        }
        cell->change_mode(mode, entry);
        connect(cell, &MatrixDetailCell::show_cell_details_signal, this,
            &MatrixDetailCellContainer::show_details_signal);
        connect(cell, &MatrixDetailCell::right_clicked_signal, this,
            &MatrixDetailCellContainer::draw_mode_changed_signal);
        m_cells.push_back(cell);
    }
    place_cells();
    update();
    // Shows the strip directly, past the lock that set_visible obeys.
    setVisible(true);
}

void MatrixDetailCellContainer::remove_cells()
{
    for (MatrixDetailCell* cell : m_cells) {
        // Cut first, so that nothing an old cell still emits reaches the strip. Clearing the
        // parent leaves the cell in the scene as a top-level item, which is why it is then removed
        // from there as well.
        disconnect(cell, nullptr, this, nullptr);
        cell->hide();
        cell->setParentItem(nullptr);
        if (cell->scene())
            cell->scene()->removeItem(cell);
        // Later: the old cells may still be inside their own event handling.
        cell->deleteLater();
    }
    m_cells.clear();
}

void MatrixDetailCellContainer::place_cells()
{
    const qreal strip_width = width();
    const qreal strip_height = height();
    for (MatrixDetailCell* cell : m_cells) {
        // The position uses the cell's own size, so that has to be brought up to date first. In a
        // strip 400 wide with cells of 97, column 2 starts at 8 + 194 = 202.
        cell->update_geometry();
        const int row = cell->row_ind();
        const int column = cell->column_ind();
        cell->setPos(COLUMN_MARGIN_FACTOR * column * strip_width + column * cell->size().width(),
            m_row_margin_factor * row * strip_height + row * cell->size().height());
    }
}

void MatrixDetailCellContainer::set_should_lock_cells(bool locked)
{
    m_lock = locked;
}

void MatrixDetailCellContainer::set_visible(bool visible)
{
    // A request made under the lock is dropped, not kept for the unlocking.
    if (!m_lock)
        setVisible(visible);
}

void MatrixDetailCellContainer::change_cell_draw_mode(MatrixCellDrawMode draw_mode)
{
    for (MatrixDetailCell* cell : m_cells)
        cell->set_draw_mode(draw_mode);
}

void MatrixDetailCellContainer::set_scene_margin_factor(qreal factor)
{
    // Only stored; it counts from the next size calculation on.
    m_scene_margin_factor = factor;
}

const std::vector<MatrixDetailCell*>& MatrixDetailCellContainer::cells() const
{
    return m_cells;
}

MatrixDetailCell* MatrixDetailCellContainer::cell(const QString& title) const
{
    for (MatrixDetailCell* cell : m_cells)
        if (cell->text() == title)
            return cell;
    return nullptr;
}

QVariant MatrixDetailCellContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        // The value is null when the strip leaves a scene. The unique connection keeps a return to
        // the same scene from resizing the strip twice per change.
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(new_scene, &QGraphicsScene::sceneRectChanged, this,
                &MatrixDetailCellContainer::adjust_rect, Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

void MatrixDetailCellContainer::adjust_rect(const QRectF& rect)
{
    // The margin comes from the width and is cut from the right and the bottom alike: 1000 by 600
    // with factor 0.02 becomes 960 by 560. size_from_parent makes the same cut, and the two must
    // stay in step.
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(rect.adjusted(0, 0, -margin, -margin));
}

std::optional<QSizeF> MatrixDetailCellContainer::size_from_parent() const
{
    if (!scene())
        return std::nullopt;
    const QRectF rect = scene()->sceneRect();
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    return size_in(rect.adjusted(0, 0, -margin, -margin));
}

std::optional<QSizeF> MatrixDetailCellContainer::size_in(const QRectF& rect) const
{
    // Only the width of the rectangle counts; the height follows from the ratio.
    const qreal new_width = rect.width() * m_relative_width_factor;
    return QSizeF(new_width, new_width * m_aspect_ration);
}

} // namespace tv
