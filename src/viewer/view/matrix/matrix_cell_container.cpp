/*
 * Fills and drives a 13 by 13 grid of hand types. An update sorts its tables once into arrays
 * indexed by cell, then walks the cells and gives each its own entry plus shared pointers to the
 * whole tables. The index is row * 13 + column throughout, the order of HAND_MATRIX_SEQUENCE.
 * Cells are made on first need, so operations that change or look up cells go through add_cells
 * first. Detail and draw-mode signals from the cells pass straight on, while a lock request is
 * handled here because it changes the other cells too.
 */
#include "viewer/view/matrix/matrix_cell_container.h"

#include "foundation/hand_tables.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/settings.h"

#include <QPainter>

#include <array>
#include <memory>

namespace tv {

MatrixCellContainer::MatrixCellContainer(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_fill_color(COLOR_WHITE);
    set_aspect_ration(ASPECT_RATIO);
    update_geometry();
}

void MatrixCellContainer::add_cells()
{
    // Later calls stop here; without this a second call would add another 169 cells and connect
    // their signals as well.
    if (!m_cells.empty())
        return;
    // Thirteen cells sit between fourteen margins. Column margins take 14 / 350 = 0.04 of the
    // width, which leaves 0.96 / 13, about 0.0738, per cell. A row margin is 0.004 of the height,
    // so a cell gets 0.944 / 13, about 0.0726.
    const qreal width_factor = (1 - 14 * COLUMN_MARGIN_FACTOR) / 13;
    const qreal height_factor = (1 - 14 * ROW_MARGIN_FACTOR) / 13;
    m_cells.reserve(NUM_HAND_TYPES);
    for (int row = 0; row < 13; ++row) {
        for (int column = 0; column < 13; ++column) {
            // The length is passed along, so the conversion does not depend on a terminating zero.
            const auto title = QString::fromUtf8(HAND_MATRIX_SEQUENCE[std::size_t(row * 13 + column)].data(),
                int(HAND_MATRIX_SEQUENCE[std::size_t(row * 13 + column)].size()));
            auto* cell = new MatrixCell(width_factor, height_factor, title, row, column, this);
            connect(
                cell, &MatrixCell::show_cell_details_signal, this, &MatrixCellContainer::show_details_signal);
            connect(cell, &MatrixCell::show_strategy_details_signal, this,
                &MatrixCellContainer::show_strategy_details_signal);
            connect(cell, &MatrixCell::show_range_details_signal, this,
                &MatrixCellContainer::show_range_details_signal);
            connect(cell, &MatrixCell::show_equity_details_signal, this,
                &MatrixCellContainer::show_equity_details_signal);
            connect(cell, &MatrixCell::show_ev_details_signal, this,
                &MatrixCellContainer::show_ev_details_signal);
            connect(cell, &MatrixCell::cell_locked_signal, this, &MatrixCellContainer::lock_cell);
            connect(cell, &MatrixCell::right_clicked_signal, this,
                &MatrixCellContainer::draw_mode_changed_signal);
            cell->update_geometry();
            m_cells.push_back(cell);
        }
    }
    update_cell_positions();
}

void MatrixCellContainer::update_cell_content(const std::optional<HandDict>& hand_dict,
    const std::optional<HandTypeDict>& hand_type_dict, const std::optional<CombinationValues>& hand_weights,
    MatrixCellMode mode)
{
    // One shared copy per table: the cells read them while painting, whatever the caller does next.
    SharedCellInput input;
    if (hand_dict)
        input.hand_dict = std::make_shared<const HandDict>(*hand_dict);
    if (hand_type_dict)
        input.hand_type_dict = std::make_shared<const HandTypeDict>(*hand_type_dict);
    // Empty weights are left null, the same as absent ones.
    if (hand_weights && !hand_weights->empty())
        input.hand_weights = std::make_shared<const CombinationValues>(*hand_weights);
    update_cell_content(input, mode);
}

// The strategy pointers in the entries point into the table, so the shared table travels to the
// cell together with its entry. The type weights live only for this call, which is why a cell gets
// its weight as a plain number.
void MatrixCellContainer::update_cell_content(const SharedCellInput& input, MatrixCellMode mode)
{
    add_cells();
    const auto& details = input.hand_dict;
    const auto& table = input.hand_type_dict;
    // A table without entries counts as no weights at all, rather than as weight 0 for every hand.
    const bool weighted = input.hand_weights && !input.hand_weights->empty();
    const auto weights = weighted ? input.hand_weights : nullptr;
    const CombinationValues* hand_weights = weights.get();
    // Cells read their tables while painting: shared, never copied per cell.
    const OrderedMap<double> type_weights
        = weighted ? convert_hands_to_hand_types(*hand_weights) : OrderedMap<double>();

    // The table holds one alternative at a time, so at most one of these is non-null. Without a
    // table both are null and every cell ends up in DEFAULT mode.
    const auto* values = table ? std::get_if<HandTypeValues>(table.get()) : nullptr;
    const auto* strategy = table ? std::get_if<KeyedHandTypeValues>(table.get()) : nullptr;

    // One pass over each table puts its entries at their cells: no search per cell.
    std::array<MatrixCell::TableEntry, NUM_HAND_TYPES> entries {};
    std::array<bool, NUM_HAND_TYPES> found {};
    // These point into type_weights, which has to stay unchanged until the loop over the cells is
    // done.
    std::array<const double*, NUM_HAND_TYPES> cell_weights {};
    // The cell a key names exactly, as a lookup by the cell's title would find it; -1 for none.
    const auto cell_of = [](const std::string& key) {
        const int at = matrix_cell_index(key);
        return at >= 0 && HAND_MATRIX_SEQUENCE[std::size_t(at)] == key ? at : -1;
    };
    if (strategy) {
        for (const auto& [key, entry] : *strategy) {
            const int at = cell_of(key);
            // The first entry for a cell wins; a repeated key changes nothing.
            if (at >= 0 && !found[std::size_t(at)]) {
                entries[std::size_t(at)].strategy = &entry;
                found[std::size_t(at)] = true;
            }
        }
    } else if (values) {
        double largest = 0.0;
        // Lets the first finite value replace the starting 0.0 even when it is negative: -3 and -1
        // give -1, not 0. The 0.0 remains only when no value is finite.
        bool first = true;
        for (const auto& [key, value] : *values) {
            // NaN and infinity are kept out of the maximum, though such a value is still stored
            // for its cell below. Keys that match no cell do count towards the maximum.
            if (std::isfinite(value) && (first || value > largest)) {
                largest = value;
                first = false;
            }
            const int at = cell_of(key);
            if (at >= 0 && !found[std::size_t(at)]) {
                entries[std::size_t(at)].value = value;
                found[std::size_t(at)] = true;
            }
        }
        // Every entry gets the same maximum, so all cells share one scale.
        for (auto& entry : entries)
            entry.max_value = largest;
    }
    for (const auto& [key, weight] : type_weights) {
        const int at = cell_of(key);
        // A null pointer doubles as the mark for "no weight yet", so no separate found array is
        // needed here.
        if (at >= 0 && !cell_weights[std::size_t(at)])
            cell_weights[std::size_t(at)] = &weight;
    }

    for (MatrixCell* cell : m_cells) {
        // Taken from the cell's own row and column, so the order of m_cells does not matter.
        const std::size_t at = std::size_t(cell->row_ind() * 13 + cell->column_ind());
        bool shown = false;
        // For these modes a matching key is enough, so a value of 0 is still shown. A strategy
        // needs more: frequencies of 0 and 0 add up to nothing and leave the cell in DEFAULT mode.
        if (mode == MatrixCellMode::RANGE || mode == MatrixCellMode::EQUITY || mode == MatrixCellMode::EV) {
            shown = values && found[at];
        } else if (mode == MatrixCellMode::STRATEGY && strategy) {
            if (const auto* entry = entries[at].strategy) {
                double sum = 0.0;
                for (const auto& action : *entry)
                    sum += action.second;
                shown = sum != 0.0;
            }
        }
        if (!shown) {
            cell->set_mode(MatrixCellMode::DEFAULT);
        } else {
            // With weights, a hand type missing from them gets 0. Without weights a strategy cell
            // counts in full with 1.0, and the other modes pass 0.
            double weight = 0.0;
            if (weighted) {
                const double* type_weight = cell_weights[at];
                weight = type_weight ? *type_weight : 0.0;
            } else if (mode == MatrixCellMode::STRATEGY) {
                weight = 1.0;
            }
            cell->set_content(mode, table, details, weight, weighted ? weights : nullptr, entries[at]);
        }
        cell->update();
        // Comes after the new content is set, so that a locked cell announces the new details and
        // not the previous ones.
        if (cell->is_cell_locked())
            cell->announce_details();
    }
}

// Works as a toggle: the same title twice in a row highlights all cells again and is forgotten, so
// a third call applies it afresh. "NONE" also highlights everything but never toggles.
void MatrixCellContainer::highlight_cells(const QString& title)
{
    add_cells();
    const bool none = title == QLatin1String("NONE");
    if (!none && m_last_highlight_title == title) {
        for (MatrixCell* cell : m_cells)
            cell->set_highlight(true);
        m_last_highlight_title.reset();
        return;
    }
    m_last_highlight_title = title;
    if (none) {
        for (MatrixCell* cell : m_cells)
            cell->set_highlight(true);
        return;
    }
    const std::string wanted = title.toStdString();
    for (MatrixCell* cell : m_cells) {
        const ActionFrequencies* entry = cell->params() ? cell->strategy_entry() : nullptr;
        // A cell without a strategy entry keeps the highlight it had.
        if (!entry)
            continue;
        bool takes = false;
        // The title is compared with the localized action text, not with the key. A frequency
        // below 0.01 does not count, so an action taken at 0.005 leaves the cell unlit.
        for (const auto& [key, frequency] : *entry)
            takes = takes || (frequency >= 0.01 && get_localized_string_for_betting_action(key) == wanted);
        cell->set_highlight(takes);
    }
}

void MatrixCellContainer::change_cell_draw_mode(MatrixCellDrawMode draw_mode)
{
    add_cells();
    for (MatrixCell* cell : m_cells)
        cell->set_draw_mode(draw_mode);
}

// Returns the container's own vector, not a copy. The first call may create the cells, so it can
// change the object although it is const.
const std::vector<MatrixCell*>& MatrixCellContainer::cells() const
{
    // Asking for the cells is a use of them.
    const_cast<MatrixCellContainer*>(this)->add_cells();
    return m_cells;
}

// Compares the exact text of each cell and returns null when none matches.
MatrixCell* MatrixCellContainer::cell(const QString& title) const
{
    for (MatrixCell* cell : cells())
        if (cell->text() == title)
            return cell;
    return nullptr;
}

std::optional<QString> MatrixCellContainer::last_highlight_title() const
{
    return m_last_highlight_title;
}

// Toggles the lock of the named cell; an unknown title does nothing. Locking dims the other cells
// and turns off their interaction, and unlocking gives both back, whatever highlight they had
// before. The signal goes out last, when all cells are already in their new state.
void MatrixCellContainer::lock_cell(const QString& title)
{
    MatrixCell* named = cell(title);
    if (!named)
        return;
    if (!named->is_cell_locked()) {
        for (MatrixCell* other : m_cells) {
            if (other == named)
                continue;
            other->set_highlight(false);
            other->set_is_user_interaction_allowed(false);
        }
        named->set_is_cell_locked(true);
        named->set_is_user_interaction_allowed(true);
        Q_EMIT should_lock_detail_cells_signal(true);
    } else {
        for (MatrixCell* other : m_cells) {
            if (other == named)
                continue;
            other->set_is_user_interaction_allowed(true);
            other->set_highlight(true);
        }
        named->set_is_user_interaction_allowed(true);
        named->set_is_cell_locked(false);
        Q_EMIT should_lock_detail_cells_signal(false);
    }
}

// Only the parent's width counts: at 1000 with a factor of 0.7 the grid becomes 700 by 500.
std::optional<QSizeF> MatrixCellContainer::size_from_parent() const
{
    const qreal new_width = parent_size().width() * m_relative_width_factor;
    return QSizeF(new_width, new_width * ASPECT_RATIO);
}

void MatrixCellContainer::place_children()
{
    update_cell_positions();
}

void MatrixCellContainer::update_cell_positions()
{
    const qreal grid_width = width();
    const qreal grid_height = height();
    for (MatrixCell* cell : m_cells) {
        // Positions build on the unscaled size, so a cell's current scaling does not shift the
        // grid.
        const QSizeF unscaled = cell->get_unscaled_size();
        cell->reset_cell_geometry();
        const int row = cell->row_ind();
        const int column = cell->column_ind();
        // One margin precedes each column, the first included. In a grid 700 wide a margin is 2,
        // so column 3 starts at 8 plus three cell widths.
        cell->setPos(COLUMN_MARGIN_FACTOR * (1 + column) * grid_width + column * unscaled.width(),
            ROW_MARGIN_FACTOR * (1 + row) * grid_height + row * unscaled.height());
    }
}

// The serial rises with each paint, so two passes can be told apart even when they use the same
// painter.
void MatrixCellContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The scene paints the grid before its cells: one look at the settings file serves them all.
    m_paint_pass = PaintPass { m_paint_pass.serial + 1, painter, config_generation() };
    const qreal radius = width() / 80;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(QPointF(), size()), radius, radius);
    painter->restore();
}

} // namespace tv
