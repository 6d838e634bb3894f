/*
 * Draws one page of a poker strategy viewer as four rows in a single graphics scene: the chooser
 * bar, the table, the betting buttons and the timeline of steps in the hand. The rows are made
 * once, on the first show or the first access, and later calls refill or move them. New strategy
 * data arrives through present_preflop_situation or on_table_info_changed, which turn it into
 * actions with their shares, refill the buttons and the timeline, then call update_scene to place
 * the rows. Clicks go the other way, to the preflop or postflop controller, or through the chooser
 * for a postflop action. Which side is served depends on which of the model and controller casts
 * succeeded.
 */
#include "viewer/view/navigation/table_navigation_view.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "solver/matrix_table.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/card_selector_container.h"
#include "viewer/view/table/table_container.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace tv {

namespace {

constexpr qreal CHOOSER_HEIGHT = 1.0 / 15;
constexpr qreal TABLE_HEIGHT = 0.5;
constexpr qreal BUTTONS_HEIGHT = 1.0 / 18;
constexpr int FIRST_LAYER_BUTTONS = 4;
constexpr qreal BUTTONS_MARGIN = 0.04;
constexpr qreal TIMELINE_HEIGHT = 1.0 / 7;
const char* const HAND_OVER_TEXT = "The hand is over";

// Share of the range as a percentage, half up at the second decimal; the nudge keeps 0.12345 at 12.35
// although its double lies a hair below.
double percentage_of(double share)
{
    // For example, two thirds gives 6666.67 + 0.5, floored to 6667, so 66.67.
    return std::floor(share * 10000 + 0.5 + 1e-7) / 100;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool is_bet_or_raise(const std::string& action)
{
    // An all-in is kept out even when its text also holds BET or RAISE, so it gets a column and
    // colour of its own instead of joining the stack of bet sizes.
    return (contains(action, "BET") || contains(action, "RAISE")) && !contains(action, "ALLIN");
}

QColor plain_action_color(const std::string& action)
{
    // Reached only for actions that is_bet_or_raise turned down. What is neither a fold nor an
    // all-in takes the check/call colour, so an unknown action still gets a button fill.
    if (contains(action, "FOLD"))
        return get_fold_color();
    if (contains(action, "ALLIN"))
        return get_all_in_color();
    return get_check_call_color();
}

// A key with no entry counts as 0, so an action without a frequency shows 0 percent.
double share_of(const OrderedMap<double>& frequencies, const std::string& key)
{
    const double* share = frequencies.get(key);
    return share ? *share : 0.0;
}

} // namespace

// The casts sort the generic objects into a preflop or a postflop pair and leave the other pair
// null; the rest of the class picks its branch by testing these pointers. No row is made here,
// because the view does not have its final size yet.
TableNavigationView::TableNavigationView(
    QWidget* parent, QObject* table_model, QObject* table_controller, TableType type)
    : QGraphicsView(parent)
    , m_type(type)
    , m_preflop_model(qobject_cast<PreflopPokerTableModel*>(table_model))
    , m_preflop_controller(qobject_cast<PreflopPokerTableController*>(table_controller))
    , m_postflop_model(qobject_cast<PostflopPokerTableModel*>(table_model))
    , m_postflop_controller(qobject_cast<PostflopPokerTableController*>(table_controller))
    , m_model(table_model)
    , m_controller(table_controller)
    , m_worker(get_solver_worker())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    // Moves are wanted with no mouse button held as well: mouseMoveEvent uses them to fold the bet
    // sizes away when the pointer leaves them.
    setMouseTracking(true);
    m_scene = new QGraphicsScene(QRectF(QPointF(0, 0), QSizeF(size())), this);
    setScene(m_scene);
    if (type == TableType::POSTFLOP_T && m_postflop_controller)
        connect(m_postflop_controller, &PostflopPokerTableController::table_information_changed_signal, this,
            &TableNavigationView::on_table_info_changed);
    // A cleared spot takes the same path as a changed one: the strategy is then read afresh from
    // the controller, and the flag passed here is ignored by the slot.
    if (type == TableType::POSTFLOP_T && m_postflop_controller)
        connect(m_postflop_controller, &PostflopPokerTableController::spot_cleared_signal, this,
            [this] { on_table_info_changed(false); });
    if (type == TableType::PREFLOP_T && m_preflop_controller)
        connect(m_preflop_controller, &PreflopPokerTableController::spot_cleared_signal, this,
            &TableNavigationView::on_preflop_spot_cleared);
}

void TableNavigationView::on_preflop_spot_cleared()
{
    // The old spot's buttons and steps would act on a state that is gone.
    populate_betting_buttons_container({}, {});
    // Reads the model's history again, so the model has to be cleared before the signal reaches
    // this slot.
    populate_previous_actions_container();
    update_scene();
    viewport()->update();
}

QRectF TableNavigationView::view_rect() const
{
    return m_scene->sceneRect();
}

void TableNavigationView::populate_scene()
{
    // The chooser is made first: the rows made below come back here and must find it.
    if (m_chooser)
        return;
    const QRectF rect = view_rect();
    m_chooser = new TableNavigationContainer(rect, CHOOSER_HEIGHT, m_model, m_controller);
    // The button row and the timeline are taken off the scene and added again on refills, which
    // puts them later in the stacking order. The high Z value keeps the chooser above them, as
    // this view gives those rows no Z value of their own.
    m_chooser->setZValue(100);
    m_chooser->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    m_table = new TableContainer(rect, TABLE_HEIGHT, m_model);
    m_table->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    connect(
        m_table, &TableContainer::flop_clicked_signal, m_chooser, &TableNavigationContainer::on_flop_clicked);
    connect(
        m_table, &TableContainer::turn_clicked_signal, m_chooser, &TableNavigationContainer::on_turn_clicked);
    connect(m_table, &TableContainer::river_clicked_signal, m_chooser,
        &TableNavigationContainer::on_river_clicked);

    // Empty rows are made now so that m_buttons and m_timeline exist before the chooser is set up
    // and before update_scene, which does nothing until all four rows are there.
    populate_betting_buttons_container({}, {});
    populate_previous_actions_container();

    if (m_type == TableType::PREFLOP_T)
        m_chooser->setup_for_preflop();
    else
        m_chooser->setup_for_postflop();

    m_scene->addItem(m_table);
    m_scene->addItem(m_chooser);
    m_table->adjust_rect(rect);
    m_chooser->update_geometry(rect);
    update_scene();
}

void TableNavigationView::update_scene()
{
    // A resize can come before the first show, and a refill can come while the scene is still
    // being made; there is nothing to place until all four rows exist.
    if (!m_chooser || !m_table || !m_buttons || !m_timeline)
        return;
    const qreal h = view_rect().height();
    const qreal off = h * SCENE_MARGIN_FACTOR;
    m_chooser->setPos(off, off);
    m_timeline->setPos(off, h - off - m_timeline->height());
    // Places run from the bottom up, as the buttons hang on the timeline and the table on the gap
    // that is left. Say h is 1000 and off is 10: a timeline 140 high sits at 850, and buttons 55
    // high at 850 - 60 - 55 = 735.
    m_buttons->setPos(off, m_timeline->y() - (h / 20 + off) - m_buttons->size().height());
    const qreal top = m_chooser->y() + m_chooser->height() + h / 50;
    const qreal bottom = m_buttons->y() - h / 50;
    // Centres the table between chooser and buttons. Going on with those numbers, a chooser 67
    // high gives top 97, bottom is 715, and a table 500 high lands at 97 + 59 = 156. A table
    // taller than the gap runs over both ends equally.
    m_table->setPos(off, top + (bottom - top - m_table->height()) / 2);
    Q_EMIT scene_updated_signal();
}

void TableNavigationView::paintEvent(QPaintEvent* event)
{
    // One look at the settings file for the colours of every item drawn in this pass.
    const ConfigLookupPass settings_pass;
    QGraphicsView::paintEvent(event);
}

void TableNavigationView::resizeEvent(QResizeEvent* event)
{
    // Before the first show only the scene rectangle changes here; populate_scene later reads it
    // through view_rect, so the rows start at the right size.
    QGraphicsView::resizeEvent(event);
    // The items follow the scene rectangle themselves; only their places are set here.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
    update_scene();
}

void TableNavigationView::showEvent(QShowEvent* event)
{
    // Shown after its pending resize: the scene is made at the view's own size.
    populate_scene();
    QGraphicsView::showEvent(event);
}

// This and the three getters below make the scene on demand, so a caller may use them before the
// view was ever shown. The rows are then built at the current scene rectangle and follow later
// resizes.
TableNavigationContainer* TableNavigationView::chooser()
{
    populate_scene();
    return m_chooser;
}

TableContainer* TableNavigationView::table()
{
    populate_scene();
    return m_table;
}

BettingButtonContainer* TableNavigationView::betting_buttons()
{
    populate_scene();
    return m_buttons;
}

PreviousActionsContainer* TableNavigationView::timeline()
{
    populate_scene();
    return m_timeline;
}

void TableNavigationView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_buttons) {
        // The rectangle is in the container's coordinates and the pointer in the viewport's, so
        // both are mapped to the scene before they are compared.
        const QRectF stack = m_buttons->mapRectToScene(m_buttons->betting_buttons_max_bounding_rect());
        if (!stack.contains(mapToScene(event->pos())))
            m_buttons->hide_betting_buttons();
    }
    QGraphicsView::mouseMoveEvent(event);
}

std::vector<TimelineEntry*> TableNavigationView::get_previous_action_entries()
{
    // The vector is a copy but the entries are not: a later populate_previous_actions_container
    // may replace them, so the pointers should not be kept across a refill.
    populate_scene();
    return m_timeline->get_timeline_entries();
}

void TableNavigationView::populate_betting_buttons_container(
    const std::vector<std::string>& actions, const OrderedMap<double>& frequencies)
{
    populate_scene();
    // Without a preflop model, that is postflop, a fold can always be selected; preflop it depends
    // on the situation.
    const bool fold_allowed = !m_preflop_model || m_preflop_model->situation() == Situation::TH_ROUTING;
    // The fold flag is part of the comparison because it changes whether a button can be selected
    // while actions and shares stay the same. An equal row returns early and leaves the buttons
    // untouched, but the first call must go on even when empty, since it makes the container.
    ButtonRow row { actions, frequencies, fold_allowed };
    if (m_buttons && m_button_row == row)
        return;
    m_button_row = std::move(row);
    const QRectF rect = view_rect();
    if (m_buttons) {
        // The row's buttons are handed out again: making them anew costs far more than resetting them.
        // Off the scene and back, so the scene forgets which of them the pointer was over, as with
        // new ones.
        m_scene->removeItem(m_buttons);
        m_buttons->clear_buttons();
    } else {
        m_buttons = new BettingButtonContainer(rect, BUTTONS_HEIGHT, FIRST_LAYER_BUTTONS);
        m_buttons->set_margin_factor(BUTTONS_MARGIN);
        m_buttons->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    }
    m_scene->addItem(m_buttons);

    const std::vector<QColor> bet_colors = get_betting_colors(actions, 4);
    const OrderedMap<double> combined = get_combined_frequencies(frequencies);
    // The first bet button stands for all bet sizes together and shows their combined share,
    // looked up under BET and, failing that, under RAISE.
    const double* combined_bets = combined.get("BET");
    if (!combined_bets)
        combined_bets = combined.get("RAISE");

    // All bets and raises share one column and differ by layer; other actions take a column each.
    // For FOLD, CALL, two RAISE sizes and ALLIN, the columns are 0, 1, 2, 2 and 3, the raises have
    // layers 0 and 1, and next_column ends at 4.
    int next_column = 0;
    int bet_column = -1;
    int bet_layer = 0;
    for (const std::string& action : actions) {
        std::string display = get_localized_string_for_betting_action(action);
        if (display.empty())
            display = action;
        const QString title = QString::fromStdString(display);
        const bool bet = is_bet_or_raise(action);
        const std::size_t colour_at = std::size_t(bet_layer);
        // Bet colours go by layer; sizes beyond the colours supplied fall back to the default one.
        const QColor fill = !bet            ? plain_action_color(action)
            : colour_at < bet_colors.size() ? bet_colors[colour_at]
                                            : QColor(COLOR_BET_DEFAULT);
        BettingButton* button = m_buttons->add_button(title, fill);
        // The controllers read the clicked button's text.
        button->setProperty("text", title);
        if (bet) {
            if (bet_column < 0) {
                bet_column = next_column++;
                button->set_is_focusable(true);
                button->set_percentage(combined_bets ? percentage_of(*combined_bets) : 0.0);
            } else {
                button->set_detail_view_enabled(false);
                button->set_percentage(percentage_of(share_of(frequencies, action)));
            }
            button->set_index(bet_column, bet_layer);
            // Lower layers lie on top: in column 2, layer 0 gets 1 / 2.5 = 0.4 and layer 1 gets 1
            // / 2.6, about 0.385. The added 0.5 keeps the divisor above zero for column 0.
            button->setZValue(1.0 / (bet_column + 0.1 * bet_layer + 0.5));
            m_buttons->add_betting_button(button);
            ++bet_layer;
        } else {
            button->set_index(next_column++);
            button->set_percentage(percentage_of(share_of(frequencies, action)));
        }

        // A button handed out again is connected already.
        if (m_preflop_controller) {
            // Qt::UniqueConnection recognises a repeat only for member function slots. With a
            // lambda, each reuse of a button would add another call per click.
            connect(button, &BettingButton::right_clicked_signal, m_preflop_controller,
                &PreflopPokerTableController::highlight_matrix_cells, Qt::UniqueConnection);
            connect(button, &BettingButton::clicked, m_preflop_controller,
                &PreflopPokerTableController::present_preflop_strategy, Qt::UniqueConnection);
            // The two-player spots follow no fold line.
            if (contains(action, "FOLD") && !fold_allowed)
                button->set_is_selectable(false);
        } else if (m_postflop_controller) {
            connect(button, &BettingButton::right_clicked_signal, m_postflop_controller,
                &PostflopPokerTableController::highlight_matrix_cells, Qt::UniqueConnection);
            // Postflop clicks pass through this view's own slot, which hands the action to the
            // chooser, while preflop clicks go straight to the controller.
            connect(button, &BettingButton::clicked, this, &TableNavigationView::fetch_data,
                Qt::UniqueConnection);
        }
    }
    // An empty row still counts as one column, so the layout is not asked to split the width by
    // zero.
    m_buttons->lay_out_row(std::max(next_column, 1), rect);
}

void TableNavigationView::populate_previous_actions_container()
{
    populate_scene();
    const QRectF rect = view_rect();
    if (m_timeline) {
        // Off the scene and back, as the betting row: the scene forgets what the pointer was over,
        // and the line lies above the items before it, as a new line did.
        m_scene->removeItem(m_timeline);
    } else {
        m_timeline = new PreviousActionsContainer(rect, TIMELINE_HEIGHT);
        m_timeline->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    }
    m_scene->addItem(m_timeline);

    struct Step {
        int index;
        QString label;
        QString file;
        CircleState state;
    };
    std::vector<Step> steps;
    std::optional<int> active;
    if (m_preflop_model) {
        for (const auto& [index, entry] : m_preflop_model->historical_game_states())
            steps.push_back({ index, QString::fromStdString(entry.label), QString::fromStdString(entry.path),
                CircleState::PREVIOUS });
        active = m_preflop_model->active_game_state_index();
    } else if (m_postflop_model) {
        // History and active index come from one snapshot, so they belong to the same moment.
        const PostflopTableSnapshot table = m_postflop_model->snapshot();
        for (const auto& [index, entry] : table.history)
            steps.push_back({ index, QString::fromStdString(entry.label), {}, CircleState::PREVIOUS });
        active = table.active_index;
    }
    // With steps 0 to 3 and step 1 active, step 0 stays PREVIOUS, step 1 becomes ACTIVE, and 2 and
    // 3 become FUTURE. With no active step, all stay PREVIOUS.
    for (Step& step : steps)
        if (active && step.index == *active)
            step.state = CircleState::ACTIVE;
        else if (active && step.index > *active)
            step.state = CircleState::FUTURE;

    // Entries that still show their steps stay, connected already; from the first that differs on,
    // the entries are made anew, so they keep the order they were made in.
    std::size_t kept = 0;
    {
        const std::vector<TimelineEntry*>& entries = m_timeline->get_timeline_entries();
        // State is left out of the comparison, because stepping back and forth changes only that.
        // If the line shows steps 0, 1, 2 and only the label of step 2 is new, kept ends at 2 and
        // one entry is made again.
        while (kept < steps.size() && kept < entries.size() && entries[kept]->index() == steps[kept].index
            && entries[kept]->property("text").toString() == steps[kept].label
            && entries[kept]->linked_file() == steps[kept].file)
            ++kept;
    }
    m_timeline->keep_entries(kept);
    // The active step may have moved among the entries that stayed, so their states are set again.
    for (std::size_t i = 0; i < kept; ++i)
        m_timeline->get_timeline_entries()[i]->set_state(steps[i].state);

    for (std::size_t i = kept; i < steps.size(); ++i) {
        const Step& step = steps[i];
        TimelineEntry* entry = nullptr;
        if (step.state == CircleState::ACTIVE)
            entry = m_timeline->add_active_action(step.label);
        else if (step.state == CircleState::FUTURE)
            entry = m_timeline->add_future_action(step.label);
        else
            entry = m_timeline->add_previous_action(step.label);
        entry->set_index(step.index);
        // The controllers read the clicked entry's step, file and title.
        entry->setProperty("index", step.index);
        entry->setProperty("text", step.label);
        if (m_preflop_controller) {
            entry->set_linked_file(step.file);
            entry->setProperty("linked_file", step.file);
            // A plain connect is enough, since only entries made in this loop get here.
            connect(entry, &TimelineEntry::clicked_signal, m_preflop_controller,
                &PreflopPokerTableController::present_previous_preflop_strategy);
        } else if (m_postflop_controller) {
            connect(entry, &TimelineEntry::clicked_signal, m_postflop_controller,
                &PostflopPokerTableController::fetch_previous_table_information);
        }
    }
    m_timeline->adjust_rect(rect);
    m_timeline->update_entry_positions();
}

void TableNavigationView::present_preflop_situation(const std::optional<HandDict>& hand_dict,
    const std::optional<HandTypeDict>&, const std::optional<CombinationValues>&, const QString& error_text)
{
    populate_scene();
    // A file that could not be read leaves everything as it was.
    const auto* hand_table = hand_dict ? std::get_if<CombinationActions>(&*hand_dict) : nullptr;
    if (!error_text.isEmpty() || !hand_table || hand_table->empty())
        return;
    std::vector<std::string> actions;
    // The first hand's actions stand for the whole table and set the order of the buttons.
    for (const auto& entry : hand_table->begin()->second)
        actions.push_back(entry.first);
    const OrderedMap<double> shares = get_overall_strategy_for_actions(*hand_table);
    populate_betting_buttons_container(actions, shares);
    populate_previous_actions_container();
    update_scene();
    viewport()->update();
}

void TableNavigationView::on_table_info_changed(bool)
{
    const ConfigLookupPass settings_pass;
    if (!m_postflop_controller)
        return;
    populate_scene();
    // Holds on to the table while the pointers below look into it, so it must live as long as they
    // are used.
    const SharedMatrixTable shared = m_postflop_controller->shared_current_strategy();
    const MatrixTable& strategy = *shared;
    const auto* by_combination = strategy.hand_dict_as<CombinationActions>();
    const auto* by_hand_type = strategy.hand_type_dict_as<KeyedHandTypeValues>();
    // All three parts are needed: the combinations and the range feed the overall shares, and a
    // table without hand types counts as not ready. Anything less empties the buttons and leaves
    // the chooser alone.
    const bool complete = by_combination && !by_combination->empty() && by_hand_type && !by_hand_type->empty()
        && strategy.range && !strategy.range->empty();
    if (complete) {
        m_chooser->on_situation_changed();
        // The range goes into the overall shares here, unlike preflop, and the ordered result sets
        // the button order.
        const OrderedMap<double> ordered = get_ordered_action_frequency_dict(
            get_overall_strategy_for_actions(*by_combination, &*strategy.range));
        std::vector<std::string> actions;
        for (const auto& entry : ordered)
            actions.push_back(entry.first);
        populate_betting_buttons_container(actions, ordered);
    } else {
        populate_betting_buttons_container({}, {});
    }
    // The end of the hand has no buttons: the table says why, and no seat is left to act.
    const bool hand_over = m_postflop_controller->get_current_node_type() == NodeType::END_NODE;
    if (hand_over) {
        m_table->set_text(QString::fromLatin1(HAND_OVER_TEXT));
        m_table->clear_player_to_act();
    } else {
        // Clears the end-of-hand text, which would otherwise stay after a step back to an earlier
        // node.
        m_table->set_text(QString());
        if (m_postflop_model)
            m_table->on_player_to_act_changed(m_postflop_model->snapshot().state.player_to_act());
    }
    populate_previous_actions_container();
    // Every item that changed asks for its own repaint: the chooser and the table around the seats stay
    // as they are drawn.
    update_scene();
}

void TableNavigationView::fetch_data()
{
    // sender() is set only while a signal is being delivered, so a direct call finds no button and
    // does nothing.
    auto* button = qobject_cast<BettingButton*>(sender());
    if (button)
        chooser()->fetch_data(button->text());
}

} // namespace tv
