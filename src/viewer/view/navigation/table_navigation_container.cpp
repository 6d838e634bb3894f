/*
 * Guides the choice of a situation, a stack size and, for postflop, an action; each choice fills
 * the next drop-down from the solution catalogues. On preflop the choices go straight to the table
 * controller. On postflop the action opens the card selector, and confirmed cards queue a load or
 * a step on the solver worker. The m_selected members carry the choices between these handlers.
 * setup_for_preflop or setup_for_postflop has to run before any of them, because it makes the
 * sections they look up.
 */
#include "viewer/view/navigation/table_navigation_container.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/scene_rect_follow.h"
#include "viewer/view/table/card_selector_container.h"

#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>

namespace tv {

namespace {

// The roles are the keys under which the sections are kept in m_sections.
const QString SITUATION_ROLE = QStringLiteral("situation");
const QString STACK_ROLE = QStringLiteral("eff_stack_size");
const QString ACTION_ROLE = QStringLiteral("action_hist");
// Carried by the entries: the catalogue key, the catalogue value and an action key.
const QString KEY_PROPERTY = QStringLiteral("key");
const QString STACKS_PROPERTY = QStringLiteral("bbs");
const QString ACTIONS_PROPERTY = QStringLiteral("actions");
const QString ACTION_PROPERTY = QStringLiteral("action");
// Stacks and actions are joined with this into one property text, and the actions are split at it
// again, so no catalogue text may contain it.
const QChar LIST_SEPARATOR = QLatin1Char(',');
const char* const INVALID_KEY_TEXT = "[TableNavigationContainer] Given situation key is invalid.";

// Turns a null or empty reply into nullopt, so the receiver can tell that there is nothing to
// show.
JobReply as_job_reply(const nlohmann::ordered_json& reply)
{
    if (reply.is_null() || reply.empty())
        return std::nullopt;
    return reply;
}

QStringList to_qt(const std::vector<std::string>& items)
{
    QStringList out;
    for (const std::string& item : items)
        out << QString::fromStdString(item);
    return out;
}

} // namespace

// Serves both kinds of table: a cast to the other kind gives null, and the null checks in the
// handlers then turn off what does not apply. The worker can be null as well, and is tested before
// each job.
TableNavigationContainer::TableNavigationContainer(const QRectF& rect, qreal relative_height,
    QObject* table_model, QObject* table_controller, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_preflop_model(qobject_cast<PreflopPokerTableModel*>(table_model))
    , m_preflop_controller(qobject_cast<PreflopPokerTableController*>(table_controller))
    , m_postflop_model(qobject_cast<PostflopPokerTableModel*>(table_model))
    , m_postflop_controller(qobject_cast<PostflopPokerTableController*>(table_controller))
    , m_worker(get_solver_worker())
    , m_built_rect(rect)
{
    setObjectName(QStringLiteral("TableNavigationContainer"));
    m_fill_color = COLOR_WHITE;
    // add_section takes its rectangles from width() and height(), so the bar gets a size here
    // already.
    setGeometry(rect.x(), rect.y(), rect.width(), rect.height() * relative_height);

    if (m_preflop_model) {
        connect(m_preflop_model, &PreflopPokerTableModel::situation_changed, this,
            &TableNavigationContainer::on_situation_changed);
        connect(m_preflop_model, &PreflopPokerTableModel::effective_stack_size_changed, this,
            &TableNavigationContainer::on_effective_stack_size_changed);
    }
    if (m_postflop_model) {
        connect(m_postflop_model, &PostflopPokerTableModel::situation_changed, this,
            &TableNavigationContainer::on_situation_changed);
        connect(m_postflop_model, &PostflopPokerTableModel::effective_stack_size_changed, this,
            &TableNavigationContainer::on_effective_stack_size_changed);
    }
    if (m_postflop_controller) {
        connect(m_postflop_controller, &PostflopPokerTableController::split_node_signal, this,
            &TableNavigationContainer::on_split_node_signal);
        connect(m_postflop_controller, &PostflopPokerTableController::switched_to_postflop_signal, this,
            &TableNavigationContainer::setup_for_preflop_to_postflop_switch);
        // The turn and river steps of an earlier tree mean nothing in a new one.
        connect(m_postflop_controller, &PostflopPokerTableController::table_information_changed_signal, this,
            [this](bool new_tree) {
                if (new_tree) {
                    m_turn_index.reset();
                    m_river_index.reset();
                }
            });
    }

    // Each situation has two texts: the label shown to the user and the one that must equal its
    // catalogue key. Together the two maps lead from a catalogue key to the label and from the
    // label to the situation. The labels must differ from each other, since the situation is found
    // by comparing them.
    const struct {
        Situation situation;
        const char* label_key;
        const char* catalogue_key;
    } labels[] = {
        { Situation::HU, "PokerTableWidgetChooseSituationBoxHuLabelText",
            "postflopSituationSelectorPreflopSituationHU" },
        { Situation::SB_VS_BB, "PokerTableWidgetChooseSituationBoxBBvsSBLabelText",
            "postflopSituationSelectorPreflopSituationBBvsSB" },
        { Situation::BTN_VS_SB, "PokerTableWidgetChooseSituationBoxBTNvsSBLabelText",
            "postflopSituationSelectorPreflopSituationBTNvsSB" },
        { Situation::BTN_VS_BB, "PokerTableWidgetChooseSituationBoxBTNvsBBLabelText",
            "postflopSituationSelectorPreflopSituationBTNvsBB" },
        { Situation::TH_ROUTING, "PokerTableWidgetChooseSituationBoxTHRoutingLabelText",
            "postflopSituationSelectorPreflopSituationTH" },
    };
    for (const auto& entry : labels) {
        m_situation_labels.insert(entry.situation, Localizable::text(entry.label_key));
        m_key_labels.insert(Localizable::text(entry.catalogue_key), Localizable::text(entry.label_key));
    }
}

// Makes the selector on first use and returns the same one afterwards. Code that just hides or
// resets it tests m_card_selector instead, so as not to create it for nothing.
CardSelectorContainer* TableNavigationContainer::card_selector()
{
    if (m_card_selector)
        return m_card_selector;
    // Only a postflop model's board is followed.
    m_card_selector = new CardSelectorContainer(
        1, 6, m_postflop_model, Localizable::text("navigationSelectCardsDefaultTitle"), this);
    // Drawn above the sections, which are its siblings and share the same area.
    m_card_selector->setZValue(100);
    m_card_selector->setPos(0, 0);
    m_card_selector->hide();
    connect(m_card_selector, &CardSelectorContainer::selection_confirmed_signal, this,
        &TableNavigationContainer::on_selection_confirmed);
    connect(m_card_selector, &CardSelectorContainer::selection_cancelled_signal, this,
        &TableNavigationContainer::on_selection_cancelled);
    // It follows the board from now on; a board dealt before is taken over as it would have been.
    if (m_postflop_model) {
        const QStringList board = to_string_list(m_postflop_model->snapshot().state.board());
        if (!board.isEmpty())
            m_card_selector->on_board_changed(board);
    }
    return m_card_selector;
}

DropDownSection* TableNavigationContainer::add_section(const QString& role, const QString& default_text,
    qreal width_factor, qreal left_margin, TextAlignment alignment)
{
    auto* section
        = new DropDownSection(QRectF(0, 0, width() * width_factor, height()), width_factor, {}, this);
    section->set_margin_factor(left_margin);
    section->set_alignment(alignment);
    section->set_default_selection_text(default_text);
    // set_margin_factor only stores its value, so the section takes its place with this call,
    // after the factor is set.
    section->update_geometry();
    m_sections.insert(role, section);
    return section;
}

// Works once: when sections exist already, from this or the postflop setup, the call does nothing.
// m_postflop is set before the entries are built, as it decides which catalogue they come from.
void TableNavigationContainer::setup_for_preflop()
{
    if (!m_sections.isEmpty())
        return;
    m_postflop = false;
    add_section(SITUATION_ROLE, QStringLiteral("Situation"), 1.0 / 3, 0, TextAlignment::LEFT);
    // The stack section fills the right half: on a bar 900 wide the situation takes 0 to 300 and
    // the stack 450 to 900.
    add_section(STACK_ROLE, QStringLiteral("Stack Size"), 1.0 / 2, 1.0 / 2, TextAlignment::RIGHT);
    build_situation_entries();
}

void TableNavigationContainer::setup_for_postflop()
{
    if (!m_sections.isEmpty())
        return;
    m_postflop = true;
    // Three equal columns: on a bar 900 wide they start at 0, 300 and 600.
    add_section(SITUATION_ROLE, QStringLiteral("Situation"), 1.0 / 3, 0, TextAlignment::LEFT);
    add_section(STACK_ROLE, QStringLiteral("Stack Size"), 1.0 / 3, 1.0 / 3, TextAlignment::LEFT);
    add_section(ACTION_ROLE, QStringLiteral("Action"), 1.0 / 3, 2.0 / 3, TextAlignment::LEFT);
    build_situation_entries();
}

// Fills the situation drop-down from the catalogue of the current mode. Each cell carries its
// catalogue key, because the label it shows is localized and cannot be used to look up stacks. A
// click leads to prepare_effective_stack_sizes.
void TableNavigationContainer::build_situation_entries()
{
    DropDownSection* situations = section(SITUATION_ROLE);
    // Catalogue keys with the texts of their values, in catalogue order.
    std::vector<std::pair<QString, QString>> keys;
    if (m_postflop) {
        for (const auto& [key, stacks] : MONKER_SOLUTIONS_DICT) {
            if (key == "3H")
                continue;
            QStringList texts;
            for (const auto& stack : stacks)
                texts << QString::fromStdString(stack.first);
            keys.emplace_back(QString::fromStdString(key), texts.join(LIST_SEPARATOR));
        }
    } else {
        for (const auto& [key, stacks] : MONKER_SOLUTIONS_DICT_PREFLOP)
            keys.emplace_back(QString::fromStdString(key), to_qt(stacks).join(LIST_SEPARATOR));
    }
    std::vector<NavigationCell*> cells;
    for (const auto& [key, stacks] : keys) {
        if (!m_key_labels.contains(key)) {
            // The catalogues come with the program: a key out of place means a damaged install.
            m_build_error = QString::fromLatin1(INVALID_KEY_TEXT);
            eprint(INVALID_KEY_TEXT);
            break;
        }
        auto* cell = new NavigationCell(QRectF(), m_key_labels.value(key), int(cells.size()), situations);
        cell->set_alignment(TextAlignment::LEFT);
        cell->set_property(KEY_PROPERTY, key);
        cell->set_property(STACKS_PROPERTY, stacks);
        // True for the first cell alone, as cells is still empty then.
        cell->set_separator_line(cells.empty());
        situations->add_section_entry(cell);
        connect(cell, &NavigationCell::selected_signal, this,
            &TableNavigationContainer::prepare_effective_stack_sizes);
        cells.push_back(cell);
    }
    // Marked after the loop, because a bad key can end it early. The cells made up to that point
    // are still finished and presented.
    if (!cells.empty())
        cells.back()->set_last_cell(true);
    situations->present_entries();
}

// Returns an empty list for an unknown situation or stack. The stack must be the bare catalogue
// text, without the \" bb\" that the section shows.
QStringList TableNavigationContainer::actions_of(
    const QString& situation_key, const QString& stack_text) const
{
    const auto* stacks = MONKER_SOLUTIONS_DICT.get(situation_key.toStdString());
    if (!stacks)
        return {};
    const auto* actions = stacks->get(stack_text.toStdString());
    return actions ? to_qt(*actions) : QStringList();
}

// Appends one cell per stack, so the caller has to empty the section first. In the postflop
// catalogue the stacks are the keys of a map that leads to actions; the preflop one holds a plain
// list. An unknown situation key adds nothing.
void TableNavigationContainer::build_stack_entries(const QString& situation_key)
{
    DropDownSection* stacks_section = section(STACK_ROLE);
    QStringList stacks;
    if (m_postflop) {
        if (const auto* entries = MONKER_SOLUTIONS_DICT.get(situation_key.toStdString()))
            for (const auto& entry : *entries)
                stacks << QString::fromStdString(entry.first);
    } else if (const auto* entries = MONKER_SOLUTIONS_DICT_PREFLOP.get(situation_key.toStdString())) {
        stacks = to_qt(*entries);
    }
    for (int i = 0; i < stacks.size(); ++i) {
        auto* cell = new NavigationCell(QRectF(), stacks[i], i, stacks_section);
        cell->set_entry_width_factor(1.0 / 3);
        cell->set_alignment(stacks_section->alignment());
        cell->set_last_cell(i == stacks.size() - 1);
        if (m_postflop) {
            cell->set_property(KEY_PROPERTY, situation_key);
            // The actions travel with the cell, so prepare_actions can build the next section
            // without going back to the catalogue.
            cell->set_property(ACTIONS_PROPERTY, actions_of(situation_key, stacks[i]).join(LIST_SEPARATOR));
            connect(cell, &NavigationCell::selected_signal, this, &TableNavigationContainer::prepare_actions);
        } else {
            // A preflop stack is the last choice, so its cell goes directly to the controller; the
            // title of the cell is the stack text itself.
            connect(cell, &NavigationCell::selected_signal, this,
                [this](const QString& title, const NavigationProperties&) {
                    change_effective_stack_size(title);
                });
        }
        stacks_section->add_section_entry(cell);
    }
}

// The cell shows the display text but keeps the raw key as a property, since the key is what a
// load needs and it cannot be recovered reliably from the display text. The section must be empty
// beforehand.
void TableNavigationContainer::build_action_entries(const QStringList& action_keys)
{
    DropDownSection* actions_section = section(ACTION_ROLE);
    const QStringList sorted = sorted_actions(action_keys);
    for (int i = 0; i < sorted.size(); ++i) {
        auto* cell = new NavigationCell(QRectF(), action_display_text(sorted[i]), i, actions_section);
        cell->set_entry_width_factor(0.6);
        cell->set_alignment(TextAlignment::LEFT);
        cell->set_property(ACTION_PROPERTY, sorted[i]);
        cell->set_last_cell(i == sorted.size() - 1);
        connect(cell, &NavigationCell::selected_signal, this, &TableNavigationContainer::on_action_clicked);
        actions_section->add_section_entry(cell);
    }
}

void TableNavigationContainer::empty_section(const QString& role)
{
    DropDownSection* target = section(role);
    // A role that was not set up, such as the action on preflop, is passed over.
    if (!target)
        return;
    target->remove_all_section_entries();
    target->apply_selection(QString());
}

// Makes a catalogue key readable: \"Open-2.5x\" becomes \"Raised 2.5bb\". The result is for
// display; lookups and loads take the key.
QString TableNavigationContainer::action_display_text(const QString& action_key)
{
    QString text = action_key;
    text.replace(QStringLiteral("Open"), QStringLiteral("Raised"));
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    text.replace(QLatin1Char('x'), QStringLiteral("bb"));
    return text;
}

// Orders the actions by the part before the first dash. \"Limp\", \"3bet-9x\", \"Open-2x\" have
// the ranks 2, 1 and 0 and come out as \"Open-2x\", \"3bet-9x\", \"Limp\". The sort is stable, so
// actions of one kind keep their catalogue order.
QStringList TableNavigationContainer::sorted_actions(const QStringList& action_keys)
{
    static const QStringList kinds
        = { QStringLiteral("Open"), QStringLiteral("3bet"), QStringLiteral("Limp"), QStringLiteral("Iso") };
    auto rank = [](const QString& key) {
        const int at = kinds.indexOf(key.section(QLatin1Char('-'), 0, 0));
        // Kinds the tree names do not know go last, in catalogue order.
        return at < 0 ? kinds.size() : at;
    };
    QStringList out = action_keys;
    std::stable_sort(
        out.begin(), out.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return out;
}

// Handles a click on a situation. Everything chosen further along depends on it, so the stack and,
// on postflop, the action, the board and the table are cleared before the new stacks are offered.
void TableNavigationContainer::prepare_effective_stack_sizes(
    const QString& label, const NavigationProperties& properties)
{
    // Starts from UNDEFINED, so a label without a match is later reported by missing_choices
    // instead of leaving the previous situation in force.
    m_selected_situation = Situation::UNDEFINED;
    for (auto it = m_situation_labels.cbegin(); it != m_situation_labels.cend(); ++it)
        if (it.value() == label)
            m_selected_situation = it.key();
    QString key;
    for (const auto& entry : properties)
        if (entry.first == KEY_PROPERTY)
            key = entry.second;
    m_selected_situation_key = key;

    empty_section(STACK_ROLE);
    m_selected_stack.reset();
    if (m_postflop) {
        empty_section(ACTION_ROLE);
        m_selected_action.clear();
        reset_card_selector_for_flop();
        // Has to follow the search above, because clear_table hands m_selected_situation to the
        // controller.
        clear_table();
    }
    build_stack_entries(key);
    // On preflop the label is applied inside change_situation, which also tells the controller.
    if (m_postflop)
        section(SITUATION_ROLE)->apply_selection(label);
    else
        change_situation(label);
    section(STACK_ROLE)->present_entries();
}

// Passes a new preflop situation to the controller, found by its label. Without a preflop
// controller nothing happens, not even to the section texts.
void TableNavigationContainer::change_situation(const QString& label)
{
    if (!m_preflop_controller)
        return;
    // Stack 0 first: the new spot shows no stale opening until a stack is chosen.
    m_preflop_controller->change_effective_stack_size(0);
    section(STACK_ROLE)->apply_selection(QString());
    section(SITUATION_ROLE)->apply_selection(label);
    for (auto it = m_situation_labels.cbegin(); it != m_situation_labels.cend(); ++it)
        if (it.value() == label)
            m_preflop_controller->change_situation(int(it.key()));
}

void TableNavigationContainer::change_effective_stack_size(const QString& stack_text)
{
    section(STACK_ROLE)->apply_selection(stack_text + QStringLiteral(" bb"));
    // The bare text is converted, so \"100\" is shown as \"100 bb\" and passed on as 100. A text
    // that is not a whole number gives 0.
    m_selected_stack = stack_text.toInt();
    if (m_preflop_controller)
        m_preflop_controller->change_effective_stack_size(*m_selected_stack);
}

void TableNavigationContainer::on_effective_stack_size_changed(int)
{
    // Both kinds of model are connected to this slot; the test limits it to preflop.
    if (!m_postflop && m_preflop_controller)
        m_preflop_controller->present_3h_opening_strategy();
}

// Handles a click on a postflop stack. The situation stays, while the action, the board and the
// table are cleared, as they belonged to the earlier stack. The click leads on to the list of
// actions.
void TableNavigationContainer::prepare_actions(
    const QString& stack_text, const NavigationProperties& properties)
{
    m_selected_stack = stack_text.toInt();
    section(STACK_ROLE)->apply_selection(stack_text + QStringLiteral(" bb"));
    empty_section(ACTION_ROLE);
    m_selected_action.clear();
    reset_card_selector_for_flop();
    clear_table();
    QStringList actions;
    // Splitting an empty text would give a list with one empty string, and so a blank action cell;
    // the check leaves the list empty instead.
    for (const auto& entry : properties)
        if (entry.first == ACTIONS_PROPERTY && !entry.second.isEmpty())
            actions = entry.second.split(LIST_SEPARATOR);
    build_action_entries(actions);
    section(ACTION_ROLE)->present_entries();
}

// Ends the chain of postflop choices. The raw key is kept for the load while the title is shown,
// and the card selector opens for a flop.
void TableNavigationContainer::on_action_clicked(const QString& title, const NavigationProperties& properties)
{
    for (const auto& entry : properties)
        if (entry.first == ACTION_PROPERTY)
            m_selected_action = entry.second;
    section(ACTION_ROLE)->apply_selection(title);
    // Must come before show_card_selector, because the reset hides the selector.
    reset_card_selector_for_flop();
    clear_table();
    show_card_selector();
}

void TableNavigationContainer::reset_card_selector_for_flop()
{
    // The table keeps its tree: a new flop replaces it only once its load has succeeded. A selector
    // not made yet is in that state already.
    if (m_card_selector) {
        m_card_selector->hide();
        m_card_selector->reset_selection();
        m_card_selector->reset_selector();
    }
    m_selected_board.clear();
}

// Forgets the remembered turn and river nodes along with the spot, so that their buttons cannot
// lead into a tree the new choices have left. m_selected_situation must already hold the new
// value.
void TableNavigationContainer::clear_table()
{
    m_turn_index.reset();
    m_river_index.reset();
    if (m_postflop_controller)
        m_postflop_controller->clear_spot(m_selected_situation);
}

// Lists what is still to be chosen, in the order of the sections. A stack of 0 counts as chosen,
// because the optional is tested and not its value.
QStringList TableNavigationContainer::missing_choices() const
{
    QStringList missing;
    if (m_selected_situation == Situation::UNDEFINED)
        missing << QStringLiteral("Situation");
    if (!m_selected_stack)
        missing << QStringLiteral("Stack Size");
    if (m_selected_action.isEmpty())
        missing << QStringLiteral("Action");
    return missing;
}

void TableNavigationContainer::show_card_selector()
{
    CardSelectorContainer* selector = card_selector();
    // A title that named missing choices gives way to the street's own title.
    selector->set_mode(selector->mode());
    selector->update_geometry();
    selector->show();
}

// The number of cards decides what happens: three are a flop and load a whole new tree, while more
// cards are a step in the tree already loaded. An empty confirmation just closes the selector.
void TableNavigationContainer::on_selection_confirmed(const QStringList& cards)
{
    CardSelectorContainer* selector = card_selector();
    if (cards.size() == 3) {
        // Checked for the flop alone, as a later card does not use the three choices.
        const QStringList missing = missing_choices();
        if (!missing.isEmpty()) {
            // Nothing could be loaded: the selector stays open with the flop and says what to choose.
            QString named = missing.back();
            // Joins the names into a sentence: with all three missing the title reads \"Choose
            // Situation, Stack Size and Action first\", with one missing \"Choose Action first\".
            if (missing.size() > 1)
                named = missing.mid(0, missing.size() - 1).join(QStringLiteral(", "))
                    + QStringLiteral(" and ") + named;
            selector->set_title(QStringLiteral("Choose %1 first").arg(named));
            selector->update_geometry();
            return;
        }
    }
    selector->hide();
    selector->reset_selection();
    if (cards.isEmpty())
        return;
    // The board, the history and the tables change only when the load or the step has an answer to
    // show, so a refused or failed one leaves the table as it was.
    m_selected_board = cards;
    // A flop sends the full board with all choices; for the turn and river the newest card, the
    // last in the list, is enough.
    if (cards.size() == 3)
        execute_selection();
    else
        fetch_data(cards.back());
}

void TableNavigationContainer::on_selection_cancelled()
{
    if (m_card_selector) {
        m_card_selector->hide();
        m_card_selector->reset_selection();
    }
    // Sent even when no selector was ever made. The chosen situation, stack and action are kept.
    Q_EMIT selection_cancelled_signal();
}

void TableNavigationContainer::execute_selection()
{
    PostflopPokerTableController* controller = m_postflop_controller;
    if (!controller || !m_worker)
        return;
    // The job works on copies, so clicks made while it waits in the queue cannot change what it
    // loads. It holds the controller by plain pointer, which therefore has to stay alive until the
    // job is done.
    const Situation situation = m_selected_situation;
    const std::optional<int> stack = m_selected_stack;
    const std::string action = m_selected_action.toStdString();
    std::vector<std::string> board;
    for (const QString& card : m_selected_board)
        board.push_back(card.toStdString());
    m_worker->add_work(
        [controller, situation, stack, action, board]() {
            return as_job_reply(controller->load_initial_situation(situation, stack, action, board));
        },
        "load_initial_situation " + action);
}

// Queues one step in the tree, named by an action or a card. Like the initial load, it copies its
// text into the job and does nothing without a postflop controller or a worker.
void TableNavigationContainer::fetch_data(const QString& action_or_card)
{
    PostflopPokerTableController* controller = m_postflop_controller;
    if (!controller || !m_worker)
        return;
    const std::string label = action_or_card.toStdString();
    m_worker->add_work(
        [controller, label]() { return as_job_reply(controller->fetch_table_information(label)); },
        "fetch_table_information " + label);
}

void TableNavigationContainer::on_situation_changed()
{
    if (!m_card_selector)
        return;
    m_card_selector->hide();
    m_card_selector->reset_selection();
}

// Called when the tree reaches a node where a card has to be dealt. It remembers that node, so the
// turn or river button can return to it, and opens the selector for the next card.
void TableNavigationContainer::on_split_node_signal()
{
    if (!m_postflop_model)
        return;
    // One snapshot serves both values, so the board and the index belong to the same state.
    const PostflopTableSnapshot table = m_postflop_model->snapshot();
    const QStringList board = to_string_list(table.state.board());
    const std::optional<int> index = table.active_index;
    // The selector follows the node's board even after a flop click reset it for a new flop.
    card_selector()->on_board_changed(board);
    // Three cards on the board mean the turn is dealt next, four the river; with any other count
    // neither index changes.
    if (board.size() == 3)
        m_turn_index = index;
    else if (board.size() == 4)
        m_river_index = index;
    // The pointer can be used directly, because card_selector() has made the selector above.
    m_card_selector->reset_selection();
    show_card_selector();
}

// Takes over the choices made on preflop as if they had been clicked here, then asks for the flop.
// The stack is the bare catalogue text and the action the raw key.
void TableNavigationContainer::setup_for_preflop_to_postflop_switch(
    const QString& situation_key, const QString& stack_text, const QString& action_key)
{
    // All checks come before the first change, so an unknown situation or stack, or a bar not set
    // up with its three postflop sections, leaves everything as it was.
    const auto* stacks = MONKER_SOLUTIONS_DICT.get(situation_key.toStdString());
    if (!stacks || !stacks->contains(stack_text.toStdString()) || !m_key_labels.contains(situation_key)
        || m_sections.size() < 3)
        return;
    empty_section(STACK_ROLE);
    empty_section(ACTION_ROLE);
    reset_card_selector_for_flop();

    const QString label = m_key_labels.value(situation_key);
    m_selected_situation = Situation::UNDEFINED;
    for (auto it = m_situation_labels.cbegin(); it != m_situation_labels.cend(); ++it)
        if (it.value() == label)
            m_selected_situation = it.key();
    m_selected_situation_key = situation_key;
    m_selected_stack = stack_text.toInt();
    m_selected_action = action_key;
    // Runs once the new situation is stored, since the controller is given that one.
    clear_table();

    build_stack_entries(situation_key);
    build_action_entries(actions_of(situation_key, stack_text));
    section(SITUATION_ROLE)->apply_selection(label);
    section(STACK_ROLE)->apply_selection(stack_text + QStringLiteral(" bb"));
    section(ACTION_ROLE)->apply_selection(action_key);
    show_card_selector();
}

// Opens the selector for another flop with the same choices. The remembered turn and river nodes
// stay, as the current tree is still in place.
void TableNavigationContainer::on_flop_clicked()
{
    reset_card_selector_for_flop();
    show_card_selector();
}

void TableNavigationContainer::on_turn_clicked()
{
    // Without a remembered node the click does nothing. The index is the one on_split_node_signal
    // stored when the board had three cards.
    if (m_turn_index && m_postflop_controller)
        m_postflop_controller->fetch_table_information_for_index(*m_turn_index);
}

void TableNavigationContainer::on_river_clicked()
{
    // The same for the node stored with four cards on the board.
    if (m_river_index && m_postflop_controller)
        m_postflop_controller->fetch_table_information_for_index(*m_river_index);
}

void TableNavigationContainer::set_fill_color(const QColor& color)
{
    QCustomGraphicsWidget::set_fill_color(color);
    // paint reads the fill colour, so a repaint has to be requested.
    update();
}

void TableNavigationContainer::adjust_rect(const QRectF& rect)
{
    update_geometry(rect);
}

std::optional<QSizeF> TableNavigationContainer::size_from_parent() const
{
    return size_in(given_rect().value_or(m_built_rect));
}

std::optional<QSizeF> TableNavigationContainer::size_in(const QRectF& rect) const
{
    // The margin comes from the width in both directions. For 1200 x 900, a margin factor of 0.05
    // and a relative height of 0.1, the cut is 120 and the bar measures 1080 x 78.
    const qreal cut = 2 * rect.width() * m_scene_margin_factor;
    return QSizeF(rect.width() - cut, (rect.height() - cut) * m_relative_height_factor);
}

QVariant TableNavigationContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Needed both before and after a scene change, so that the old scene is disconnected and the
    // new one connected to adjust_rect.
    follow_scene_rect(this, change);
    return QCustomGraphicsWidget::itemChange(change, value);
}

void TableNavigationContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paint_navigation_bar(painter, QSizeF(width(), height()), m_fill_color);
}

} // namespace tv
