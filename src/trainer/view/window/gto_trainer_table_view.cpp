/*
 * Shows the table of one trainer hand with a row of action buttons, and in training mode also a
 * timeline, icons, switches and end-of-hand buttons. Signals from the model and the controller
 * drive it: changed hero values rebuild the row and the timeline, and the end of a hand hides both
 * and brings up the showdown and next-hand buttons. With results shown, a press on an action first
 * reveals the details and the confirm button. populate_scene has to run first, since the layout
 * does nothing while the table or the row is missing. Some parts are scene items and others child
 * widgets lying over the view, and update_layout keeps the two kinds aligned.
 */
#include "trainer/view/window/gto_trainer_table_view.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "trainer/model/grading.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/window/panel_view.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/table_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QResizeEvent>

#include <cmath>

namespace tv {

namespace {

constexpr qreal TABLE_RELATIVE_HEIGHT = 0.5;
constexpr qreal ROW_RELATIVE_HEIGHT = 1.0 / 12;
constexpr qreal ROW_MARGIN_FACTOR = 0.025;
constexpr int ROW_FIRST_LAYER_BUTTONS = 4;
constexpr qreal TIMELINE_RELATIVE_HEIGHT = 1.0 / 6;
constexpr qreal ICON_WIDTH = 1.0 / 30;
constexpr qreal RANDOMIZER_WIDTH = 1.0 / 21;
constexpr qreal CONFIRM_WIDTH = 1.0 / 14;
constexpr qreal WIDE_ICON_ASPECT = 0.7;
constexpr qreal SWITCH_RELATIVE_HEIGHT = 1.0 / 15;
constexpr qreal END_BUTTON_WIDTH = 1.0 / 7;
constexpr qreal END_BUTTON_HEIGHT = 1.0 / 6;
const QString ICON_FOLDER = QStringLiteral("GTOTrainerTable/");

// Half up to two decimals: 0.12345 gives 12.35.
double percent_of(double frequency)
{
    // The cast cuts toward zero, so rounding half up holds only for frequencies of zero or more.
    return int(frequency * 10000 + 0.5) / 100.0;
}

bool contains(const std::string& action, const char* word)
{
    return action.find(word) != std::string::npos;
}

} // namespace

GTOTrainerTableView::GTOTrainerTableView(QWidget* parent, PostflopPokerTableModel* table_model,
    GTOTrainerController* controller, TableType table_type, GTOTrainerModes mode)
    : QGraphicsView(parent)
    , m_table_model(table_model)
    , m_controller(controller)
    , m_table_controller(controller ? controller->table_controller() : nullptr)
    , m_table_type(table_type)
    , m_mode(mode)
    , m_scene(new QGraphicsScene(this))
{
    set_up_panel_view(this);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size())));
    setScene(m_scene);

    // Without a controller no model signals reach the view; the methods that use m_controller
    // later test it first.
    if (!controller)
        return;
    GTOTrainerModel* model = controller->model();
    connect(model, &GTOTrainerModel::current_situation_properties_changed_signal, this,
        &GTOTrainerTableView::on_current_situation_properties_changed);
    // The other modes follow the situation's properties only; streak, hand count, end of hand and
    // messages belong to training.
    if (m_mode != GTOTrainerModes::TRAIN)
        return;
    connect(model, &GTOTrainerModel::session_stats_changed_signal, this, &GTOTrainerTableView::update_streak);
    connect(
        model, &GTOTrainerModel::hands_played_changed_signal, this, &GTOTrainerTableView::update_hand_count);
    connect(controller, &GTOTrainerController::situation_changed_signal, this,
        &GTOTrainerTableView::on_situation_changed);
    connect(controller, &GTOTrainerController::end_of_hand_reached_signal, this,
        &GTOTrainerTableView::on_end_of_hand_reached);
    // Passing this as the context object ends the connection together with the view, so the lambda
    // cannot run on a destroyed one. The message goes under the situation line if there is one,
    // otherwise it stands alone.
    connect(controller, &GTOTrainerController::hand_message_signal, this, [this](const QString& message) {
        if (m_table)
            m_table->set_text(
                m_situation_text.isEmpty() ? message : m_situation_text + QLatin1Char('\n') + message);
        // Nothing on the row can be pressed any more.
        if (m_betting_row)
            m_betting_row->hide();
        if (m_confirm_button)
            m_confirm_button->hide();
    });
}

QRectF GTOTrainerTableView::view_rect() const
{
    return QRectF(0, 0, width(), height());
}

void GTOTrainerTableView::populate_scene()
{
    // An existing table marks the scene as built, so a repeated call changes nothing.
    if (m_table)
        return;
    // The table comes first because the switches and the end-of-hand buttons are created as its
    // children.
    m_table = new TableContainer(view_rect(), TABLE_RELATIVE_HEIGHT, m_table_model);
    m_table->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    m_scene->addItem(m_table);
    m_table->adjust_rect(m_scene->sceneRect());
    // A row without buttons is enough for update_layout, which needs both a table and a row before
    // it places anything.
    set_betting_buttons({}, {}, {}, {});
    if (m_mode == GTOTrainerModes::TRAIN) {
        set_timeline();
        build_icons();
        build_switches();
        build_end_of_hand_buttons();
    }
    update_layout();
}

CustomButtonWidget* GTOTrainerTableView::make_icon(
    qreal width_factor, const QString& icon, const QString& tooltip, const QString& selected_icon)
{
    // An empty selected icon has to stay empty: the folder prefix alone would look like an icon
    // path.
    auto* button = new CustomButtonWidget(width_factor, ICON_FOLDER + icon, this,
        selected_icon.isEmpty() ? QString() : ICON_FOLDER + selected_icon);
    button->set_background_color(COLOR_UI_TRANSPARENT);
    button->set_is_selectable(false);
    if (!tooltip.isEmpty())
        button->set_tooltip(tooltip);
    // A child widget created while its parent is already visible stays hidden until it is shown
    // explicitly.
    button->show();
    return button;
}

QLabel* GTOTrainerTableView::make_label()
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    // The labels lie on top of the view, so they let mouse events through to whatever is below
    // them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
    return label;
}

void GTOTrainerTableView::style_label(QLabel* label) const
{
    // The font follows half the label's height, passed through readable_pixel_size, so the label
    // needs its geometry before this call. A label 30 pixels high asks for 15.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-family: Montserrat; "
                                        "font-size: %2px;")
                             .arg(COLOR_UI_GRAY_4.name())
                             .arg(int(readable_pixel_size(label->height() / 2.0))));
}

void GTOTrainerTableView::build_icons()
{
    m_focus_button = make_icon(ICON_WIDTH, QStringLiteral("expand"), QStringLiteral("Focus Mode"));
    m_focus_button->set_tooltip_alignment_left();
    connect(m_focus_button, &CustomButtonWidget::clicked, this, &GTOTrainerTableView::focus_button_clicked);

    m_range_button = make_icon(ICON_WIDTH, QStringLiteral("blocks"), QStringLiteral("Range / Strategy View"));
    m_range_button->set_tooltip_alignment_left();
    connect(
        m_range_button, &CustomButtonWidget::clicked, this, &GTOTrainerTableView::range_view_button_clicked);

    m_replay_button = make_icon(ICON_WIDTH, QStringLiteral("replay"), QStringLiteral("Replay Hand"));
    connect(m_replay_button, &CustomButtonWidget::clicked, this, &GTOTrainerTableView::on_replay_clicked);

    m_next_hand_icon = make_icon(ICON_WIDTH, QStringLiteral("forward-button"), QStringLiteral("Next Hand"));
    connect(m_next_hand_icon, &CustomButtonWidget::clicked, this, &GTOTrainerTableView::on_next_hand_clicked);

    m_help_button = make_icon(ICON_WIDTH, QStringLiteral("lightbulb"), QStringLiteral("Help"),
        QStringLiteral("lightbulb_selected"));
    // Of the icons built here only this one keeps a selected state. It has to agree with m_help,
    // so the two are changed together, on a press and when a new row is built.
    m_help_button->set_is_selectable(true);
    connect(m_help_button, &CustomButtonWidget::clicked, this, &GTOTrainerTableView::on_help_button_clicked);

    m_hands_icon = make_icon(ICON_WIDTH, QStringLiteral("poker-cards"), QStringLiteral("Hands Played"));
    m_streak_icon = make_icon(
        ICON_WIDTH, QStringLiteral("fire"), QStringLiteral("Hot Streak: # of correct/best actions in a row"));
    m_randomizer_icon = make_icon(RANDOMIZER_WIDTH, QStringLiteral("random"), QStringLiteral("Randomizer"));
    m_randomizer_icon->set_aspect_ratio(WIDE_ICON_ASPECT);

    m_confirm_button = make_icon(CONFIRM_WIDTH, QStringLiteral("next"), {});
    m_confirm_button->set_aspect_ratio(WIDE_ICON_ASPECT);
    // make_icon shows what it builds, so this button is hidden again until a click handler brings
    // it up.
    m_confirm_button->hide();
    connect(m_confirm_button, &CustomButtonWidget::clicked, this,
        &GTOTrainerTableView::on_confirm_button_clicked);

    m_hands_label = make_label();
    m_streak_label = make_label();
    m_randomizer_label = make_label();
}

void GTOTrainerTableView::build_switches()
{
    m_show_results_switch = new OnOffSwitch(SWITCH_RELATIVE_HEIGHT, m_table);
    m_show_results_switch->set_index(QStringLiteral("Show Results"));
    m_show_session_stats_switch = new OnOffSwitch(SWITCH_RELATIVE_HEIGHT, m_table);
    m_show_session_stats_switch->set_index(QStringLiteral("Show Session Stats"));
    m_show_results_label = make_label();
    m_show_results_label->setText(m_show_results_switch->index());
    m_show_session_stats_label = make_label();
    m_show_session_stats_label->setText(m_show_session_stats_switch->index());
    connect(m_show_results_switch, &OnOffSwitch::state_changed_signal, this,
        &GTOTrainerTableView::on_show_results_changed);
    connect(m_show_session_stats_switch, &OnOffSwitch::state_changed_signal, this,
        &GTOTrainerTableView::on_show_session_stats_changed);
    // The window follows both states from the start: results hidden, session statistics shown.
    m_show_results_switch->set_is_activated(false);
    // Called directly as well, so that the hidden state is announced whether or not the line above
    // emitted a change.
    on_show_results_changed(m_show_results_switch->index(), false);
    m_show_session_stats_switch->manual_click();
}

void GTOTrainerTableView::build_end_of_hand_buttons()
{
    m_showdown_button = new CustomButton(
        Localizable::text("buttonShowdownTitle"), END_BUTTON_HEIGHT, END_BUTTON_WIDTH, m_table);
    m_next_hand_button = new CustomButton(
        Localizable::text("buttonNextHandTitle"), END_BUTTON_HEIGHT, END_BUTTON_WIDTH, m_table);
    for (CustomButton* button : { m_showdown_button, m_next_hand_button }) {
        follow_geometry_of(m_table, button);
        button->update_geometry();
        button->set_disabled(false);
        // Both stay out of sight until the end of a hand shows them; a new row or the start of a
        // hand hides them again.
        button->hide();
    }
    connect(m_showdown_button, &CustomButton::clicked, this, &GTOTrainerTableView::on_showdown_clicked);
    connect(m_next_hand_button, &CustomButton::clicked, this, &GTOTrainerTableView::on_next_hand_clicked);
}

void GTOTrainerTableView::present_game_state(const GameStatePostflop& state)
{
    // A stored step offers no decision, so an empty row takes the place of the old one. The call
    // also hides the confirm and end-of-hand buttons.
    set_betting_buttons({}, {}, {}, {});
    if (m_mode == GTOTrainerModes::TRAIN && m_timeline)
        m_timeline->hide();
    m_table_model->show_stored_state(state);
    update_layout();
}

void GTOTrainerTableView::set_cards_for_player(const std::map<Player, QStringList>& cards)
{
    if (!m_table)
        return;
    // The three seats are emptied first, so a seat missing from the map shows no cards instead of
    // those from the step before.
    m_table->set_hole_cards({ { Player::BTN, {} }, { Player::SB, {} }, { Player::BB, {} } });
    m_table->set_hole_cards(cards);
}

void GTOTrainerTableView::update_streak(const SessionStats& stats)
{
    // The streak comes from comparing the new counters with the previous ones, so those may be
    // replaced only after this call.
    m_streak = next_hot_streak(m_last_session_stats, stats, m_streak);
    m_last_session_stats = stats;
    update_layout();
}

void GTOTrainerTableView::update_hand_count(const HandSummaries& hands, const HandRecords&)
{
    m_hand_count = int(hands.size());
    update_layout();
}

std::vector<Player> GTOTrainerTableView::hand_players() const
{
    std::vector<Player> players;
    if (!m_controller)
        return players;
    const auto seats = m_controller->get_ip_oop_players();
    // The IP seat comes before the OOP seat, and a role without a seat is left out, so the list
    // can hold fewer than two players.
    for (const NodeType node : { NodeType::IP_DEC, NodeType::OOP_DEC }) {
        const auto found = seats.find(node);
        if (found != seats.end())
            players.push_back(found->second);
    }
    return players;
}

void GTOTrainerTableView::on_current_situation_properties_changed(
    const CurrentSituationProperties& properties)
{
    if (!m_table)
        return;
    const auto seats = m_controller ? m_controller->get_ip_oop_players() : DecisionSeats {};
    // An update may leave out the hero's position; the one from the update before it is used then.
    // If neither has one, the comparisons below treat the hero as OOP.
    const std::optional<Position> hero_pos
        = properties.hero_pos ? properties.hero_pos : m_last_properties.hero_pos;
    const auto seat_of = [&seats](NodeType node) -> std::optional<Player> {
        const auto found = seats.find(node);
        return found == seats.end() ? std::nullopt : std::optional<Player>(found->second);
    };
    const auto hero_seat = seat_of(hero_pos == Position::IP ? NodeType::IP_DEC : NodeType::OOP_DEC);
    const auto villain_seat = seat_of(hero_pos == Position::IP ? NodeType::OOP_DEC : NodeType::IP_DEC);

    // This handler runs for a change in any of the properties, so a hand equal to the last one is
    // not dealt again.
    if (properties.hero_hand && properties.hero_hand != m_last_properties.hero_hand && hero_seat) {
        QStringList cards;
        for (const auto& card : *properties.hero_hand)
            cards << QString::fromStdString(card);
        m_table->set_hole_cards({ { *hero_seat, cards } });
    }
    // The villain's cards are hidden as soon as they are dealt. Without the comparison, a later
    // change of some other property would hide them again after a showdown had revealed them.
    if (properties.villain_hand && properties.villain_hand != m_last_properties.villain_hand
        && villain_seat) {
        QStringList cards;
        for (const auto& card : *properties.villain_hand)
            cards << QString::fromStdString(card);
        m_table->set_hole_cards({ { *villain_seat, cards } });
        m_table->hide_hole_cards({ *villain_seat });
    }

    // The row is rebuilt only when EVs and frequencies change in the same update and neither is
    // empty. Sent one after the other, each update would see just one of them as changed, and the
    // row would stay with the old decision.
    const bool evs_changed = properties.hero_evs != m_last_properties.hero_evs;
    const bool freq_changed = properties.hero_freq != m_last_properties.hero_freq;
    if (m_mode == GTOTrainerModes::TRAIN && evs_changed && freq_changed && properties.hero_evs
        && properties.hero_freq && !properties.hero_evs->empty() && !properties.hero_freq->empty()) {
        const ActionValues ev_diffs = get_ev_diffs_from_evs(*properties.hero_evs);
        const ActionRankings rankings = get_ranking_for_frequencies(*properties.hero_freq);
        // bounded excludes its upper limit, so the number runs from 0 to 100 inclusive.
        m_randomizer_number = QString::number(QRandomGenerator::global()->bounded(101));
        // The buttons take their order from iterating hero_freq; frequencies, EV differences and
        // rankings are then looked up by action name.
        std::vector<std::string> actions;
        for (const auto& [action, frequency] : *properties.hero_freq)
            actions.push_back(action);
        set_betting_buttons(actions, *properties.hero_freq, ev_diffs, rankings);
        set_timeline();
    }
    // Replaced only now, because the comparisons above need the values of the previous update.
    m_last_properties = properties;
    update_layout();
    viewport()->update();
}

void GTOTrainerTableView::set_betting_buttons(const std::vector<std::string>& actions,
    const ActionValues& frequencies, const ActionValues& ev_diffs, const ActionRankings& rankings)
{
    // A new row starts with help off and without the confirm, showdown and next-hand buttons,
    // whatever the last one had on show.
    m_help = false;
    if (m_help_button)
        m_help_button->set_selected(false);
    for (CustomButton* button : { m_showdown_button, m_next_hand_button })
        if (button)
            button->hide();
    if (m_confirm_button)
        m_confirm_button->hide();

    // The old row may be going in answer to one of its own clicks.
    if (m_betting_row) {
        m_betting_row->hide();
        // removeItem passes ownership from the scene to the caller, so the row would leak without
        // the deletion. deleteLater puts it off until control is back in the event loop.
        m_scene->removeItem(m_betting_row);
        m_betting_row->deleteLater();
    }
    m_betting_row = new BettingButtonContainer(view_rect(), ROW_RELATIVE_HEIGHT, ROW_FIRST_LAYER_BUTTONS);
    m_betting_row->set_margin_factor(ROW_MARGIN_FACTOR);
    m_betting_row->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    m_scene->addItem(m_betting_row);

    const std::vector<QColor> bet_colors = get_betting_colors(actions);
    // slot counts the places in the first layer, bets numbers the bet sizes, and bet_slot is the
    // one place that all sizes share. For a fold, a call, two raises and an all-in, in that order,
    // the fold gets place 0, the call 1, both raises 2 with bet numbers 0 and 1, and the all-in 3,
    // so the first layer counts four places.
    int slot = 0;
    int bets = 0;
    int bet_slot = 0;
    for (const auto& action : actions) {
        BettingButton* button = m_betting_row->add_button(
            QString::fromStdString(get_localized_string_for_betting_action(action)));
        button->set_detail_view_enabled(false);
        // Grade, frequency and EV are optional: get returns a null pointer for an action it does
        // not hold, and the button goes without that detail.
        if (const auto* grade = rankings.get(action))
            button->set_gto_trainer_ranking(QString::fromLatin1(text_of(*grade)));
        const double* frequency = frequencies.get(action);
        const double percent = frequency ? percent_of(*frequency) : 0.0;
        if (frequency)
            button->set_frequency(percent);
        if (const auto* ev = ev_diffs.get(action))
            button->set_ev(*ev);

        const bool fold = contains(action, "FOLD");
        const bool check_call = contains(action, "CHECK") || contains(action, "CALL");
        const bool all_in = contains(action, "ALLIN");
        if (fold || check_call || all_in) {
            // The order of the tests matters for names that contain several words: an action with
            // both CALL and ALLIN in it gets the check/call colour.
            button->set_fill_color(fold ? get_fold_color()
                    : check_call        ? get_check_call_color()
                                        : get_all_in_color());
            button->set_index(slot++);
        } else {
            // Sizes beyond the number of colours fall back to the first colour. The list must hold
            // at least one here, since at(0) throws on an empty vector.
            button->set_fill_color(bet_colors.at(std::size_t(bets) < bet_colors.size() ? bets : 0));
            // The first size claims the next free place for the whole group and is the one that
            // can take the focus; later sizes reuse bet_slot and leave slot alone.
            if (bets == 0) {
                button->set_is_focusable(true);
                bet_slot = slot++;
            }
            button->set_index(bet_slot, bets);
            // Later sizes get a lower z value, so the first one lies on top of its group: in place
            // 2 it gets 1 / 2.5 = 0.4 and the second size 1 / 2.6, about 0.385. The added 0.5
            // keeps the divisor above zero for the first size in place 0.
            button->setZValue(1.0 / (bet_slot + 0.1 * bets + 0.5));
            m_betting_row->add_betting_button(button);
            ++bets;
        }
        button->set_percentage(percent);
        connect(button, &BettingButton::clicked, this, &GTOTrainerTableView::on_betting_button_clicked);
    }
    // The number of places is known only after the loop, because all the bet sizes together count
    // as one.
    m_betting_row->set_num_first_layer_buttons(slot);
    m_betting_row->adjust_rect(m_scene->sceneRect());
    m_betting_row->show();
}

void GTOTrainerTableView::set_timeline()
{
    // The timeline is built anew each time instead of being updated, so the entries match the
    // snapshot taken below.
    if (m_timeline) {
        m_timeline->hide();
        m_scene->removeItem(m_timeline);
        m_timeline->deleteLater();
    }
    m_timeline = new PreviousActionsContainer(view_rect(), TIMELINE_RELATIVE_HEIGHT);
    m_timeline->set_scene_margin_factor(SCENE_MARGIN_FACTOR);
    m_scene->addItem(m_timeline);
    m_timeline->adjust_rect(m_scene->sceneRect());

    const PostflopTableSnapshot table = m_table_model->snapshot();
    // With active index 2, entries 0 and 1 count as previous, 2 as active and 3 as future. Without
    // an active index all entries count as previous.
    const std::optional<int> active = table.active_index;
    for (const auto& [index, entry] : table.history) {
        const QString label = QString::fromStdString(entry.label);
        TimelineEntry* item = nullptr;
        if (active && index == *active)
            item = m_timeline->add_active_action(label);
        else if (active && index > *active)
            item = m_timeline->add_future_action(label);
        else
            item = m_timeline->add_previous_action(label);
        // The table controller reads the step to restore from the sender. Queued: the restored step
        // rebuilds this timeline, which must not happen inside the entry's own press.
        item->setProperty("index", index);
        // Without a table controller the entries are still shown, but a click on them leads
        // nowhere.
        if (m_table_controller)
            connect(item, &TimelineEntry::clicked_signal, m_table_controller,
                &PostflopPokerTableController::fetch_previous_table_information, Qt::QueuedConnection);
    }
    // Called once after the loop, when all entries are in the container.
    m_timeline->update_entry_positions();
    m_timeline->show();
}

void GTOTrainerTableView::on_betting_button_clicked()
{
    // sender() gives the pressed button only while a signal is being delivered; a direct call
    // yields null and is ignored.
    auto* button = qobject_cast<BettingButton*>(sender());
    if (!button || !m_betting_row)
        return;
    // One action per decision: presses wait for the step's answer.
    if (m_controller && !m_controller->can_take_hero_action())
        return;
    m_selected_action = button->text();
    if (!m_show_results) {
        take_action(*m_selected_action);
        return;
    }
    // The details appear on all buttons of the row, not just on the pressed one, so the choice can
    // be compared with the alternatives before it is confirmed.
    for (BettingButton* item : m_betting_row->buttons()) {
        item->set_should_show_details(true);
        item->set_is_selectable(false);
    }
    m_betting_row->update_betting_buttons();
    if (m_confirm_button)
        m_confirm_button->show();
    update_layout();
}

void GTOTrainerTableView::on_confirm_button_clicked()
{
    // Without a chosen action the press is ignored.
    if (m_selected_action)
        take_action(*m_selected_action);
}

void GTOTrainerTableView::take_action(const QString& action)
{
    // Tested again because time passes between choosing and confirming when results are shown, and
    // the controller may no longer accept an action by then.
    if (m_controller && !m_controller->can_take_hero_action())
        return;
    cprint("On confirm action button clicked", action.toStdString());
    m_selected_action.reset();
    if (m_controller)
        m_controller->execute_action(action);
}

void GTOTrainerTableView::on_help_button_clicked()
{
    m_help = !m_help;
    if (m_help_button)
        m_help_button->set_selected(m_help);
    if (m_betting_row) {
        // The details are switched on the buttons of the current row only; a row built later
        // starts without help.
        for (BettingButton* item : m_betting_row->buttons())
            item->set_should_show_details(m_help);
        m_betting_row->update_betting_buttons();
    }
    if (m_confirm_button)
        m_confirm_button->show();
    update_layout();
}

void GTOTrainerTableView::on_situation_changed(
    const QString& label, const QString& eff_stack, const QString& preflop_action)
{
    // For a label A, a preflop action B and a stack of 97 the text reads "A:   B  97bb". It is
    // kept in a member because hand messages are put below it and the start of a hand shows it
    // again.
    m_situation_text = label + QStringLiteral(":   ") + preflop_action + QStringLiteral("  ") + eff_stack
        + QStringLiteral("bb");
    if (m_table)
        m_table->set_text(m_situation_text);
}

void GTOTrainerTableView::on_end_of_hand_reached()
{
    // Hidden and not removed: update_layout still uses the sizes of the row and the timeline to
    // find the height at which the end-of-hand buttons go.
    if (m_betting_row)
        m_betting_row->hide();
    if (m_timeline)
        m_timeline->hide();
    if (m_confirm_button)
        m_confirm_button->hide();
    for (CustomButton* button : { m_showdown_button, m_next_hand_button })
        if (button)
            button->show();
    update_layout();
}

void GTOTrainerTableView::on_showdown_clicked()
{
    // Reveals the cards of both hand players; the villain's were hidden when they were dealt.
    if (m_table)
        m_table->show_hole_cards(hand_players());
}

void GTOTrainerTableView::on_next_hand_clicked()
{
    start_hand(false);
}

void GTOTrainerTableView::on_replay_clicked()
{
    start_hand(true);
}

void GTOTrainerTableView::start_hand(bool replay)
{
    // The ended hand's buttons go with it: a second press while the next hand loads would skip that hand.
    if (m_showdown_button)
        m_showdown_button->hide();
    if (m_next_hand_button)
        m_next_hand_button->hide();
    if (m_table) {
        // Puts the plain situation line back, which removes a message left from the last hand.
        m_table->set_text(m_situation_text);
        // The hiding is lifted before the cards are cleared, so it does not carry over; the
        // villain's next cards are hidden again when they arrive.
        m_table->show_hole_cards(hand_players());
        m_table->set_hole_cards({ { Player::BTN, {} }, { Player::SB, {} }, { Player::BB, {} } });
    }
    if (m_controller)
        m_controller->start_hand(replay, m_mode == GTOTrainerModes::TRAIN);
}

void GTOTrainerTableView::on_show_results_changed(const QString&, bool state)
{
    // Read at the next press on an action, so switching it does not change details that are
    // already on show.
    m_show_results = state;
    Q_EMIT show_results_stats_signal(state);
}

void GTOTrainerTableView::on_show_session_stats_changed(const QString&, bool state)
{
    Q_EMIT show_session_stats_signal(state);
}

void GTOTrainerTableView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The scene takes the view's size and the view is aligned to the top left, so scene and widget
    // coordinates agree. The child widgets placed with move() rely on this to line up with the
    // scene items.
    m_scene->setSceneRect(view_rect());
    update_layout();
}

void GTOTrainerTableView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (!m_betting_row)
        return;
    // The pointer goes from view to scene to row coordinates, because the rectangle is in the
    // row's own. Once it is outside the area the bet buttons can cover, they are folded away.
    const QPointF in_row = m_betting_row->mapFromScene(mapToScene(event->pos()));
    if (!m_betting_row->betting_buttons_max_bounding_rect().contains(in_row))
        m_betting_row->hide_betting_buttons();
}

void GTOTrainerTableView::update_layout()
{
    // Calls that come before the scene is populated return here, without emitting
    // scene_updated_signal.
    if (!m_table || !m_betting_row)
        return;
    const qreal W = width();
    const qreal H = height();
    const qreal off = SCENE_MARGIN_FACTOR * H;
    const bool train = m_mode == GTOTrainerModes::TRAIN;

    // Worked out from the bottom up: in training the timeline sits on the lower margin and the row
    // above it, otherwise the row takes the bottom itself. With a height of 600, a margin of 10, a
    // timeline of 100 and a row of 50, the timeline goes to 490 and the row to 430.
    qreal row_y = H - m_betting_row->size().height() - off;
    if (train && m_timeline) {
        const qreal timeline_y = H - m_timeline->height() - off;
        m_timeline->setPos(off, timeline_y);
        row_y = timeline_y - m_betting_row->size().height() - off;
    }
    m_betting_row->setPos(off, row_y);
    // Centres the table in the space above the row, less a strip of a fiftieth of the height. With
    // a height of 600, the row at 430 and a table 300 high, it starts at (430 - 12 - 300) / 2 =
    // 59.
    m_table->setPos(off, ((row_y - H / 50) - m_table->height()) / 2);

    if (train && m_focus_button) {
        // The icons take their new size first, because the places below are multiples of the
        // replay button's width and height and of the sizes of other icons.
        for (CustomButtonWidget* icon : { m_focus_button, m_range_button, m_replay_button, m_next_hand_icon,
                 m_help_button, m_hands_icon, m_streak_icon, m_randomizer_icon, m_confirm_button })
            icon->update_geometry();
        const qreal b = m_replay_button->width();
        const qreal ih = m_replay_button->height();
        m_focus_button->move(int(W - 1.5 * b), int(0.5 * b));
        m_range_button->move(int(W - 3 * b), int(0.5 * b));
        m_replay_button->move(int(0.5 * b), int(0.5 * b));
        m_next_hand_icon->move(int(2 * b), int(0.5 * b));
        m_hands_icon->move(int(0.5 * b), int(0.5 * b + 1.5 * ih));
        m_streak_icon->move(int(0.5 * b), int(m_hands_icon->y() + 1.5 * ih));
        const int label_x = int(0.5 * b + 1.5 * b);
        m_hands_label->setGeometry(label_x, m_hands_icon->y(), int(4 * b), int(ih));
        m_streak_label->setGeometry(label_x, m_streak_icon->y(), int(4 * b), int(ih));
        m_randomizer_icon->move(int(0.5 * b), int(0.58 * H));
        m_randomizer_label->setGeometry(
            label_x, m_randomizer_icon->y(), int(1.5 * b), m_randomizer_icon->height());
        // Reads the width just given to the randomizer label, so it has to follow that setGeometry
        // call.
        m_help_button->move(int(label_x + 1.2 * m_randomizer_label->width()), m_randomizer_icon->y());
        m_confirm_button->move(int(W - 1.5 * m_confirm_button->width()), int(0.75 * H));

        m_hands_label->setText(QString::number(m_hand_count) + QStringLiteral(" / ∞"));
        m_streak_label->setText(QString::number(m_streak));
        m_randomizer_label->setText(m_randomizer_number);
        for (QLabel* label : { m_hands_label, m_streak_label, m_randomizer_label })
            style_label(label);
    }

    // Both switches are created together, so testing the first covers the second. They hang below
    // the randomizer icon, which must have its place and size by now.
    if (train && m_show_results_switch && m_randomizer_icon) {
        OnOffSwitch* first = m_show_results_switch;
        OnOffSwitch* second = m_show_session_stats_switch;
        const qreal x = m_randomizer_icon->x();
        const qreal first_y = m_randomizer_icon->y() + 1.4 * m_randomizer_icon->height();
        const qreal second_y = first_y + 1.4 * first->height();
        // The switches are children of the table while x and y are view coordinates, so the point
        // is mapped into the table's system. The table's own position has to be set before this.
        first->setPos(m_table->mapFromScene(QPointF(x, first_y)));
        second->setPos(m_table->mapFromScene(QPointF(x, second_y)));
        const int label_x = int(x + 1.3 * first->width());
        m_show_results_label->setGeometry(
            label_x, int(first_y), int(3 * first->width()), int(first->height()));
        m_show_session_stats_label->setGeometry(
            label_x, int(second_y), int(3 * second->width()), int(second->height()));
        // The titles keep a readable size: at small windows the label grows to hold its text.
        for (QLabel* label : { m_show_results_label, m_show_session_stats_label }) {
            style_label(label);
            // Applies the style sheet's font now; otherwise font() could still return the earlier
            // one and the text would be measured too narrow or too wide.
            label->ensurePolished();
            const int text_width
                = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
            if (text_width > label->width())
                label->resize(text_width + 1, label->height());
        }
    }

    if (train && m_showdown_button) {
        // Two buttons with a gap of 0.2 widths take 2.2 widths, and this centres the pair at the
        // row's height. In a view 1000 wide with buttons of 100 they start at 390 and 510.
        const qreal bw = m_showdown_button->width();
        const QPointF at = m_table->mapFromScene(QPointF((W - 2.2 * bw) / 2, row_y));
        m_showdown_button->setPos(at);
        m_next_hand_button->setPos(at.x() + 1.2 * bw, at.y());
    }
    Q_EMIT scene_updated_signal();
}

} // namespace tv
