/*
 * Arranges a hand grid, an overview bar, bet information, a weighted-mode checkbox and a detail
 * card on one panel. An update goes to the grid first; the bar and the bet information are then
 * derived from the same tables. The detail card is made when a cell first announces its details,
 * and is hidden and reused after that. Draw-mode requests, from the grid or the checkbox, are
 * emitted to the owner, who applies them through change_cell_draw_mode. The size follows the width
 * of the scene, and the children are placed from the resulting width and height.
 */
#include "viewer/view/matrix/matrix_container.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "solver/solver_controller.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tv {

MatrixContainer::MatrixContainer(
    qreal aspect_ratio, QObject* table_model, QGraphicsItem* parent, GridCells cells)
    : QCustomGraphicsWidget(1.0, parent)
    , m_table_model(table_model)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_aspect_ration(aspect_ratio);
    set_fill_color(COLOR_WHITE);
    // Without this neither hoverMoveEvent nor hoverLeaveEvent would be called, and the detail card
    // would not be hidden by them.
    setAcceptHoverEvents(true);

    m_checkbox_label = new QGraphicsTextItem(Localizable::text("matrixWeightedModeTitle"), this);
    // Presses on the label fall through to the panel beneath it.
    m_checkbox_label->setAcceptedMouseButtons(Qt::NoButton);

    m_grid = new MatrixCellContainer(GRID_WIDTH_FACTOR, this);
    // Otherwise the cells wait until the grid first needs them.
    if (cells == GridCells::WITH_PANEL)
        m_grid->add_cells();
    connect(m_grid, &MatrixCellContainer::show_strategy_details_signal, this,
        &MatrixContainer::show_strategy_details_signal);
    connect(m_grid, &MatrixCellContainer::show_range_details_signal, this,
        &MatrixContainer::show_range_details_signal);
    connect(m_grid, &MatrixCellContainer::show_equity_details_signal, this,
        &MatrixContainer::show_equity_details_signal);
    connect(
        m_grid, &MatrixCellContainer::show_ev_details_signal, this, &MatrixContainer::show_ev_details_signal);
    connect(m_grid, &MatrixCellContainer::should_lock_detail_cells_signal, this,
        &MatrixContainer::lock_detail_cells);
    connect(
        m_grid, &MatrixCellContainer::draw_mode_changed_signal, this, &MatrixContainer::on_draw_mode_changed);
    connect(m_grid, &MatrixCellContainer::show_details_signal, this,
        &MatrixContainer::show_detail_matrix_view_container);

    m_bar = new ActionFrequencyOverviewContainer(
        GRID_WIDTH_FACTOR * 0.98, ActionFrequencyMode::STRATEGY, {}, this);
    m_bet_informations = new BetInformationContainer(GRID_WIDTH_FACTOR * 0.98, this);
}

void MatrixContainer::update_matrix(const std::optional<HandDict>& hand_dict,
    const std::optional<HandTypeDict>& hand_type_dict, MatrixCellMode mode,
    const std::optional<CombinationValues>& h_range)
{
    SharedCellInput input;
    if (hand_dict)
        input.hand_dict = std::make_shared<const HandDict>(*hand_dict);
    if (hand_type_dict)
        input.hand_type_dict = std::make_shared<const HandTypeDict>(*hand_type_dict);
    // An empty range still becomes a non-null table here; the grid treats it as unweighted on its
    // own.
    if (h_range)
        input.hand_weights = std::make_shared<const CombinationValues>(*h_range);
    update_matrix(input, mode);
}

void MatrixContainer::update_matrix(const SharedCellInput& input, MatrixCellMode mode)
{
    // Every cell asks for the action colours: one look at the settings file for all of them.
    const ConfigLookupPass settings_pass;
    // Hidden first: a locked cell announces itself again from its new content and shows it anew.
    if (m_detail_view)
        m_detail_view->setVisible(false);
    m_grid->update_cell_content(input, mode);

    const HandDict* hand_dict = input.hand_dict.get();
    const auto* actions = hand_dict ? std::get_if<CombinationActions>(hand_dict) : nullptr;
    const auto* values = hand_dict ? std::get_if<CombinationValues>(hand_dict) : nullptr;
    const CombinationValues* range = input.hand_weights.get();
    // Stays empty unless the mode is STRATEGY and there are actions; the bar and the bet
    // information then receive an empty set rather than old shares.
    ActionFrequencies shares;
    if (mode == MatrixCellMode::STRATEGY && actions && !actions->empty())
        shares = get_overall_strategy_for_actions(*actions, range);

    switch (mode) {
    case MatrixCellMode::STRATEGY: m_bar->change_mode(ActionFrequencyMode::STRATEGY, shares); break;
    case MatrixCellMode::RANGE: m_bar->change_mode(ActionFrequencyMode::RANGE, {}); break;
    case MatrixCellMode::EQUITY: m_bar->change_mode(ActionFrequencyMode::EQUITY, {}); break;
    case MatrixCellMode::EV: {
        // Without any value the scale reads 0.0 throughout rather than inventing a range.
        double largest = 0.0;
        // Lets the first finite value replace the 0.0 even if it is smaller; NaN and infinity are
        // passed over.
        bool first = true;
        if (values)
            for (const auto& entry : *values)
                if (std::isfinite(entry.second) && (first || entry.second > largest)) {
                    largest = entry.second;
                    first = false;
                }
        // Both marks are cut to whole numbers, the middle one from the already cut maximum: 7.9
        // gives max 7 and mid 3.
        const double max = std::trunc(largest);
        const double mid = std::trunc(max / 2);
        m_bar->change_mode(ActionFrequencyMode::EV, { { "min", 0.0 }, { "mid", mid }, { "max", max } });
        break;
    }
    // The bar keeps its former mode and shares, while the bet information is hidden below.
    case MatrixCellMode::DEFAULT: break;
    }

    if (mode == MatrixCellMode::STRATEGY) {
        m_bet_informations->setVisible(true);
        m_bet_informations->set_bet_informations(shares);
    } else {
        m_bet_informations->setVisible(false);
    }
    update();
}

void MatrixContainer::highlight_cells(const QString& title)
{
    m_grid->highlight_cells(title);
}

// The detail card receives this pointer when it is made, so it has to be set before a cell first
// announces its details.
void MatrixContainer::set_solver_controller(SolverController* controller)
{
    m_solver_controller = controller;
}

SolverController* MatrixContainer::solver_controller() const
{
    return m_solver_controller;
}

// Kept for a card that is yet to be made, and passed on at once to one that exists.
void MatrixContainer::set_current_selection_mode(PostflopNavigationMode mode)
{
    m_current_selection_mode = mode;
    if (m_detail_view)
        m_detail_view->set_current_selection_mode(mode);
}

std::optional<PostflopNavigationMode> MatrixContainer::current_selection_mode() const
{
    return m_current_selection_mode;
}

// Only stores the factor; it takes effect the next time the panel works out its size.
void MatrixContainer::set_scene_margin_factor(qreal factor)
{
    m_scene_margin_factor = factor;
}

// Brings the checkbox and the cells to the same mode. It emits no signal itself, so the owner can
// answer draw_mode_changed_signal with this call.
void MatrixContainer::change_cell_draw_mode(MatrixCellDrawMode draw_mode)
{
    m_weighted_on = draw_mode == MatrixCellDrawMode::PROPORTIONAL;
    m_grid->change_cell_draw_mode(draw_mode);
    place_checkbox();
    update();
}

QObject* MatrixContainer::table_model() const
{
    return m_table_model;
}

bool MatrixContainer::is_weighted_on() const
{
    return m_weighted_on;
}

// In the panel's own coordinates; the same rectangle is used for painting the box and for testing
// clicks on it.
QRectF MatrixContainer::checkbox_rect() const
{
    return m_checkbox_rect;
}

QGraphicsTextItem* MatrixContainer::checkbox_label() const
{
    return m_checkbox_label;
}

MatrixCellContainer* MatrixContainer::grid() const
{
    return m_grid;
}

ActionFrequencyOverviewContainer* MatrixContainer::bar() const
{
    return m_bar;
}

BetInformationContainer* MatrixContainer::bet_informations() const
{
    return m_bet_informations;
}

// Null until a cell has announced its details for the first time.
DetailMatrixViewContainer* MatrixContainer::detail_view() const
{
    return m_detail_view;
}

void MatrixContainer::show_detail_matrix_view_container(
    const ActionFrequencies& frequencies, const QString& title, MatrixCellMode mode)
{
    if (!m_detail_view) {
        // The card reads the node type and the selection mode before it decides its rows, so both
        // are handed over before the announced frequencies.
        m_detail_view = new DetailMatrixViewContainer(0.2, {}, mode, title, m_solver_controller, this);
        m_detail_view->set_model(m_table_model);
        m_detail_view->set_current_selection_mode(m_current_selection_mode);
    } else {
        // The selection mode needs no update here, since set_current_selection_mode already passes
        // each change to an existing card.
        m_detail_view->setVisible(true);
        m_detail_view->set_mode(mode);
        m_detail_view->set_title(title);
    }
    m_detail_view->set_action_frequency_dict(frequencies);
    place_detail_view();
}

// Passes the request on without touching m_weighted_on or the cells; both change when
// change_cell_draw_mode is called.
void MatrixContainer::on_draw_mode_changed(MatrixCellDrawMode draw_mode)
{
    Q_EMIT draw_mode_changed_signal(draw_mode);
}

void MatrixContainer::lock_detail_cells(bool locked)
{
    // Remembered so that hide_detail_view_unless_locked leaves the card of a locked cell on view.
    m_cell_locked = locked;
    Q_EMIT should_lock_detail_cells_signal(locked);
}

// Follows the scene's size from the moment the panel is in a scene. The value is null when the
// panel has been taken out of one. The unique connection keeps a return to the same scene from
// calling adjust_rect twice per change.
QVariant MatrixContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(new_scene, &QGraphicsScene::sceneRectChanged, this, &MatrixContainer::adjust_rect,
                Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

// Both margins come from the width: a scene of 1000 by 800 with a factor of 0.02 loses 40 each way
// and leaves 960 by 760. The sum has to match the one in size_from_parent, or the two paths would
// give different sizes.
void MatrixContainer::adjust_rect(const QRectF& rect)
{
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(rect.adjusted(0, 0, -margin, -margin));
}

std::optional<QSizeF> MatrixContainer::size_from_parent() const
{
    // Outside a scene there is no rectangle to measure, so no size is given.
    if (!scene())
        return std::nullopt;
    const QRectF rect = scene()->sceneRect();
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    return size_in(rect.adjusted(0, 0, -margin, -margin));
}

// The height of the rectangle is ignored: 960 wide with an aspect ratio of 0.75 gives 720 high,
// whatever room there is.
std::optional<QSizeF> MatrixContainer::size_in(const QRectF& rect) const
{
    const qreal new_width = rect.width();
    return QSizeF(new_width, new_width * m_aspect_ration);
}

// The order matters: the bet information is placed below the bar's new position, and the checkbox
// and the card read the grid's.
void MatrixContainer::place_children()
{
    const qreal w = width();
    const qreal h = height();
    const qreal s = SIDE_MARGIN_FACTOR * w;
    m_grid->setPos(w - m_grid->width() - s, h - m_grid->height() - s);
    // Left edge of the strip the grid takes up; the bar and the bet information are each centred
    // within that strip.
    const qreal span_left = w - w * GRID_WIDTH_FACTOR - s;
    m_bar->setPos(span_left + (w * GRID_WIDTH_FACTOR - m_bar->width()) / 2, s);
    m_bet_informations->setPos(span_left + (w * GRID_WIDTH_FACTOR - m_bet_informations->width()) / 2,
        m_bar->pos().y() + m_bar->height() + 0.7 * s);
    place_checkbox();
    place_detail_view();
}

// The card's right edge meets the grid's left edge, a tenth of the grid's height below its top.
// Does nothing while there is no card.
void MatrixContainer::place_detail_view()
{
    if (m_detail_view)
        m_detail_view->setPos(
            m_grid->pos().x() - m_detail_view->width(), m_grid->pos().y() + m_grid->height() / 10);
}

void MatrixContainer::place_checkbox()
{
    const qreal w = width();
    const qreal h = height();
    const qreal s = SIDE_MARGIN_FACTOR * w;
    const qreal size = readable_pixel_size(h / 40);
    apply_font(m_checkbox_label, size, QFont::Bold, {}, TextColor(COLOR_UI_GRAY_3), std::nullopt, false);
    // Measured after the font is set, because the width depends on it.
    QRectF label = m_checkbox_label->boundingRect();
    const qreal side = h / 36;
    // Box and label share the room left of the grid; in the smallest windows the letters move closer
    // rather than reach under the grid or past the panel's edge.
    const qreal room = w - w * GRID_WIDTH_FACTOR - s - 2 * side - s / 2;
    // With no room at all the spacing is left alone, as no tightening could make the label fit.
    if (label.width() > room && room > 0) {
        // At least 1, so an empty label cannot cause a division by zero.
        const int letters = std::max(1, int(m_checkbox_label->toPlainText().size()));
        // The excess width is spread over the letters, but by no more than a sixth of the font
        // size each. At size 12, a label of 100 in a room of 80 gets -1 with 20 letters; with 5
        // letters it would need -4 and stops at -2.
        const qreal spacing = std::max(-size / 6, (room - label.width()) / letters);
        apply_font(m_checkbox_label, size, QFont::Bold, {}, TextColor(COLOR_UI_GRAY_3), spacing, false);
        // Measured again, since the position below depends on the tightened width.
        label = m_checkbox_label->boundingRect();
    }
    // Centres box and label together in the space left of the grid. The box starts 2 * side before
    // the label, so the lower bound keeps it at least s / 4 inside the panel's left edge.
    const qreal x = std::max(2 * side + s / 4, (w - w * GRID_WIDTH_FACTOR - s - label.width()) / 2 + side);
    const qreal y = m_grid->pos().y() + m_grid->height() - 1.4 * label.height();
    m_checkbox_label->setPos(x, y);
    m_checkbox_rect = QRectF(x - 2 * side, y, side, side);
}

void MatrixContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    // Nothing is drawn before the panel has a width.
    if (w <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(QPointF(), size()), w / 80, w / 80);

    QPen pen(COLOR_UI_GRAY_3);
    pen.setWidthF(w / 400);
    painter->setPen(pen);
    // The fill alone shows the state: blue when weighted mode is on, white when it is off.
    painter->setBrush(m_weighted_on ? COLOR_UI_BLUE_3 : COLOR_WHITE);
    const qreal radius = m_checkbox_rect.width() / 6;
    painter->drawRoundedRect(m_checkbox_rect, radius, radius);
    painter->restore();
}

void MatrixContainer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepted so that the release comes here too.
    event->accept();
}

void MatrixContainer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // Only the place of the release counts, not where the press began.
    if (!m_checkbox_rect.contains(event->pos()))
        return;
    // Flipped before the signal goes out, so a receiver asking is_weighted_on already gets the new
    // state. The cells themselves are not changed here.
    m_weighted_on = !m_weighted_on;
    Q_EMIT draw_mode_changed_signal(
        m_weighted_on ? MatrixCellDrawMode::PROPORTIONAL : MatrixCellDrawMode::DEFAULT);
    update();
}

void MatrixContainer::hide_detail_view_unless_locked()
{
    if (m_detail_view && !m_cell_locked)
        m_detail_view->setVisible(false);
}

// The grid is a child of the panel, so its geometry and the event position are in the same
// coordinates and can be compared directly.
void MatrixContainer::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The panel itself is under the pointer only off the cells; the gaps between cells are the grid's.
    if (!m_grid->geometry().contains(event->pos()))
        hide_detail_view_unless_locked();
    QCustomGraphicsWidget::hoverMoveEvent(event);
}

// A locked cell keeps its card, but the signal goes out in either case.
void MatrixContainer::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hide_detail_view_unless_locked();
    Q_EMIT is_out_of_focus_signal();
}

} // namespace tv
