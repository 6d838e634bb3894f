/*
 * Builds the hand-type card: decides which actions it lists, then lays out a ring and one row per
 * action. Setters store the mode, title, table model and selection, and set_action_frequency_dict
 * then reads the solver and table state, picks frequencies and values, resizes the card and
 * rebuilds its children. Frequencies and values share action keys, which is how a row finds its
 * colour and its value. Ring and rows are thrown away on each rebuild, also after a resize, while
 * the shadow stays.
 */
#include "viewer/view/matrix/detail_matrix_view_container.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "solver/solver_controller.h"
#include "viewer/model/postflop_poker_table_model.h"

#include <algorithm>

namespace tv {

namespace {

// True when the selected view belongs to the player whose decision the node is. STRATEGY and
// DEFAULT give false here, and so does an unset node type, since an empty optional equals neither
// side.
bool is_side_to_act(
    MatrixCellMode mode, std::optional<PostflopNavigationMode> selection, std::optional<NodeType> node_type)
{
    if (!selection)
        return false;
    using M = PostflopNavigationMode;
    M oop, ip;
    switch (mode) {
    case MatrixCellMode::RANGE: oop = M::RANGE_OOP, ip = M::RANGE_IP; break;
    case MatrixCellMode::EQUITY: oop = M::EQUITY_OOP, ip = M::EQUITY_IP; break;
    case MatrixCellMode::EV: oop = M::EV_OOP, ip = M::EV_IP; break;
    default: return false;
    }
    return (node_type == NodeType::OOP_DEC && *selection == oop)
        || (node_type == NodeType::IP_DEC && *selection == ip);
}

// Rounds half up to two decimals for shares of zero or more: 0.66667 becomes 6667.2, is cut to
// 6667 and gives 66.67.
double rounded_percent(double share)
{
    return int(share * 10000 + 0.5) / 100.0;
}

} // namespace

// The last call already decides the rows, so the members it reads must be set by then. No
// selection or table model exists yet, so a card made in any mode but STRATEGY starts hidden.
DetailMatrixViewContainer::DetailMatrixViewContainer(qreal relative_width_factor,
    const ActionFrequencies& frequencies, MatrixCellMode mode, const QString& title,
    SolverController* solver_controller, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
    , m_title(title)
    , m_mode(mode)
    , m_solver_controller(solver_controller)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_fill_color(COLOR_WHITE);
    setAcceptedMouseButtons(Qt::NoButton);
    // Below the panel's other children.
    setZValue(-1);
    m_shadow = CustomDropShadowWidget::ground_of(this);
    m_shadow->set_only_left_rounded(true);
    m_shadow->set_corner_radius(1.0 / 30.0);
    m_shadow->set_blur_radius(40);
    m_shadow->set_offset(-1.0 / 60.0, 1.0 / 60.0);
    follow_geometry_of(parentWidget(), this);
    set_action_frequency_dict(frequencies);
}

// Only stored: the rows follow at the next set_action_frequency_dict. The same holds for the
// title, model and selection, so set them all first; a resize in between would rebuild the old
// rows.
void DetailMatrixViewContainer::set_mode(MatrixCellMode mode)
{
    m_mode = mode;
}

void DetailMatrixViewContainer::set_title(const QString& title)
{
    m_title = title;
}

void DetailMatrixViewContainer::set_model(QObject* table_model)
{
    m_table_model = table_model;
}

void DetailMatrixViewContainer::set_current_selection_mode(std::optional<PostflopNavigationMode> mode)
{
    m_selection_mode = mode;
}

void DetailMatrixViewContainer::get_model_infos()
{
    // Cleared first, so that a solver or table model that has gone away leaves no tables or node
    // type of an earlier read.
    m_strategy.reset();
    m_evs_for_action.reset();
    m_node_type.reset();
    if (m_solver_controller && m_solver_controller->model()) {
        // Copies taken under the solver model's lock: a job may be replacing them right now.
        const SolverState state = m_solver_controller->model()->solver_state();
        if (!state.strategy().empty()) {
            m_strategy = state.strategy();
            m_evs_for_action = state.evs_for_action();
        }
    }
    if (auto* model = qobject_cast<PostflopPokerTableModel*>(m_table_model.data()))
        m_node_type = model->snapshot().state.current_node_type();
}

// Fills m_frequencies and, in EV mode, m_evs. On false m_frequencies may still hold the previous
// hand's actions; the caller empties it.
bool DetailMatrixViewContainer::decide_rows(const ActionFrequencies& announced)
{
    m_evs.reset();
    if (m_mode == MatrixCellMode::STRATEGY) {
        m_frequencies = announced;
        return true;
    }
    if (!m_strategy || !is_side_to_act(m_mode, m_selection_mode, m_node_type))
        return false;

    // The title may name a hand type or a single combination; the hand types are tried first.
    const std::string title = m_title.toStdString();
    const ActionFrequencies* entry = nullptr;
    if (const auto* types = m_strategy->hand_type_dict_as<KeyedHandTypeValues>())
        entry = types->get(title);
    if (!entry)
        if (const auto* combos = m_strategy->hand_dict_as<CombinationActions>())
            entry = combos->get(title);
    if (!entry)
        return false;
    m_frequencies = get_ordered_action_frequency_dict(*entry, true);

    if (m_mode == MatrixCellMode::EV && m_evs_for_action) {
        Decimal eff_stack(-1);
        if (auto* model = qobject_cast<PostflopPokerTableModel*>(m_table_model.data()))
            eff_stack = model->snapshot().state.eff_stack_size();
        const auto* type_evs = m_evs_for_action->hand_type_dict_as<KeyedHandTypeValues>();
        const auto* combo_evs = m_evs_for_action->hand_dict_as<KeyedCombinationValues>();
        // The value tables are nested the other way round from the strategy: child node outside,
        // hand inside. The first child's table decides whether the title counts as a type or a
        // combination.
        bool by_type = type_evs && !type_evs->empty() && type_evs->front().second.contains(title);
        bool by_combo
            = !by_type && combo_evs && !combo_evs->empty() && combo_evs->front().second.contains(title);
        ActionFrequencies evs;
        if (by_type) {
            // Turns the table round for one hand: each child node becomes its betting action, the
            // key under which update_container looks up the row's value.
            for (const auto& [child, values] : *type_evs)
                if (const double* value = values.get(title))
                    evs.insert_or_assign(get_betting_action_from_pio_node(child, eff_stack), *value);
        } else if (by_combo) {
            for (const auto& [child, values] : *combo_evs)
                if (const double* value = values.get(title))
                    evs.insert_or_assign(get_betting_action_from_pio_node(child, eff_stack), *value);
        }
        m_evs = std::move(evs);
    }
    return true;
}

void DetailMatrixViewContainer::set_action_frequency_dict(const ActionFrequencies& frequencies)
{
    // The order matters: decide_rows needs the fresh tables, and size_from_parent counts the
    // frequencies, so they must be final before update_geometry.
    get_model_infos();
    const bool shown = decide_rows(frequencies);
    if (!shown) {
        m_frequencies = ActionFrequencies();
        m_evs.reset();
    }
    m_colors = get_action_colors(m_frequencies);
    setVisible(shown);
    update_geometry();
    // A hand with as many actions as the last leaves the size unchanged, and then the geometry
    // pass alone does not rebuild the rows.
    update_container();
}

void DetailMatrixViewContainer::clear_content()
{
    delete m_ring;
    m_ring = nullptr;
    for (DetailMatrixViewCell* row : m_rows)
        delete row;
    m_rows.clear();
}

void DetailMatrixViewContainer::update_container()
{
    clear_content();
    const qreal w = width();
    const qreal h = height();
    // The height is a divisor below. A card without a size stays empty until place_children runs
    // with a real one.
    if (w <= 0 || h <= 0)
        return;

    if (!m_frequencies.empty()) {
        const qreal side = RING_FACTOR * w;
        m_ring = new AnimatedCircle(side / h, m_title, this);
        std::vector<qreal> spans;
        std::vector<QString> actions;
        std::vector<QColor> colors;
        for (const auto& [key, share] : m_frequencies) {
            // Shares are fractions of one and spans are degrees: 0.25 becomes 90.
            spans.push_back(share * 360);
            actions.push_back(QString::fromStdString(key));
            const QColor* color = m_colors.get(key);
            colors.push_back(color ? *color : matrix_default_color());
        }
        m_ring->set_sections(spans);
        m_ring->set_actions(actions, colors);
        m_ring->update_geometry();
        m_ring->setPos(
            (w - m_ring->width()) / 2, std::max<qreal>(0, (TOP_REGION_FACTOR * w - m_ring->height()) / 2));
    }

    // EV rows are lower but keep the same pitch, so their gaps grow. At width 300, if the minimum
    // height does not apply, a row is 30 high, or 25.5 with values, and tops lie at 225, 265, 305.
    const qreal row_height = std::max((m_evs ? EV_ROW_SCALE : 1.0) * ROW_FACTOR * w, MIN_ROW_HEIGHT);
    qreal y = TOP_REGION_FACTOR * w;
    for (const auto& [key, share] : m_frequencies) {
        const QColor* color = m_colors.get(key);
        auto* row = new DetailMatrixViewCell(rounded_percent(share), QString::fromStdString(key),
            row_height / h, 1.0, color ? std::optional<QColor>(*color) : std::nullopt, this);
        row->update_geometry();
        if (m_evs) {
            const double* ev = m_evs->get(key);
            // An action without an entry in the value table shows 0.
            row->set_additional_information(ev ? *ev : 0.0);
        }
        row->setPos(0, y);
        m_rows.push_back(row);
        y += row_pitch(w);
    }
    update();
}

// Shared by the layout and size_from_parent, so that the card's height always fits its rows.
qreal DetailMatrixViewContainer::row_pitch(qreal w)
{
    return std::max(ROW_FACTOR * w, MIN_ROW_HEIGHT) + ROW_GAP_FACTOR * w;
}

// The height comes from the width and the number of rows, not from the panel's height: at width
// 300 with a pitch of 40, three rows give 262.5 + 120 = 382.5.
std::optional<QSizeF> DetailMatrixViewContainer::size_from_parent() const
{
    const auto* panel = parentWidget();
    if (!panel)
        return std::nullopt;
    const qreal w = panel->size().width() * m_relative_width_factor;
    return QSizeF(w, w * (TOP_REGION_FACTOR + BOTTOM_FACTOR) + qreal(m_frequencies.size()) * row_pitch(w));
}

// The ground and the ring have followed through the signal; the rows are made for the new size.
void DetailMatrixViewContainer::place_children()
{
    update_container();
}

MatrixCellMode DetailMatrixViewContainer::mode() const
{
    return m_mode;
}

QString DetailMatrixViewContainer::title() const
{
    return m_title;
}

const ActionFrequencies& DetailMatrixViewContainer::frequencies() const
{
    return m_frequencies;
}

const std::optional<ActionFrequencies>& DetailMatrixViewContainer::action_evs() const
{
    return m_evs;
}

CustomDropShadowWidget* DetailMatrixViewContainer::shadow() const
{
    return m_shadow;
}

// Null while there are no frequencies or the card has no size. Do not keep the pointer, nor those
// from rows(): the next rebuild deletes the objects.
AnimatedCircle* DetailMatrixViewContainer::ring() const
{
    return m_ring;
}

const std::vector<DetailMatrixViewCell*>& DetailMatrixViewContainer::rows() const
{
    return m_rows;
}

} // namespace tv
