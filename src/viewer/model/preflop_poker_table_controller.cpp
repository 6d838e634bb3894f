#include "viewer/model/preflop_poker_table_controller.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "sources/error_handler.h"

#include <QVariant>

#include <algorithm>
#include <vector>

namespace tv {

PreflopPokerTableController::PreflopPokerTableController(PreflopPokerTableModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

void PreflopPokerTableController::change_situation(int situation)
{
    if (m_model->set_situation(situation))
        Q_EMIT spot_cleared_signal();
}

void PreflopPokerTableController::change_effective_stack_size(int stack)
{
    m_model->set_effective_stack_size(stack);
}

namespace {

// Writes a slot's amount as an exact decimal; a value that is not a finite number is dropped.
template <typename Setter>
void write_amount(PreflopPokerTableModel* model, Setter setter, Player player, double value)
{
    if (const auto amount = Decimal::from_string(repr_double(value)))
        (model->*setter)(player, *amount);
}

// No decision is left after the step: one seat is left, or an all-in has been called by every other
// seat still in the hand.
bool hand_is_over(const GameStatePreflop& state)
{
    std::vector<const PlayerTH*> in_hand;
    for (const auto& [name, seat] : state.th_players) {
        (void)name;
        if (seat.is_active())
            in_hand.push_back(&seat);
    }
    if (in_hand.size() <= 1)
        return true;
    Decimal largest(0);
    bool all_in = false;
    for (const PlayerTH* seat : in_hand) {
        largest = std::max(largest, seat->bet_size());
        all_in = all_in || seat->stack_size().is_zero();
    }
    if (!all_in)
        return false;
    for (const PlayerTH* seat : in_hand)
        if (seat->bet_size() != largest && !seat->stack_size().is_zero())
            return false;
    return true;
}

} // namespace

void PreflopPokerTableController::change_bet_size(Player player, double value)
{
    write_amount(m_model, &PreflopPokerTableModel::set_bet_size, player, value);
}
void PreflopPokerTableController::change_stack_size(Player player, double value)
{
    write_amount(m_model, &PreflopPokerTableModel::set_stack_size, player, value);
}

void PreflopPokerTableController::present_3h_opening_strategy()
{
    // Stack 0 stands for "no stack chosen yet": there is no spot and no file to look for.
    if (m_model->effective_stack_size() <= 0)
        return;
    const auto path = get_3h_file(&m_model->game_state());
    if (!path)
        return;
    PreflopHistory history = m_model->historical_game_states();
    history[0] = { *path, Localizable::string("bettingActionOpenRaise"), m_model->game_state() };
    m_model->set_historical_game_states(history);
    m_model->set_active_game_state_index(0);
    Q_EMIT present_strategy_signal(QString::fromStdString(*path), false);
}

void PreflopPokerTableController::apply_action(const std::string& label)
{
    GameStatePreflop state = m_model->game_state();
    state.open_strategy = false;
    const auto path = traverse_3h_tree(state, label).first;
    if (!path) {
        // Not an option of the seat: the table stays at the step on display.
        Q_EMIT present_strategy_signal(QString(), false);
        return;
    }
    const PostflopSwitch outcome = analyze_postflop_switch(*path);
    if (!outcome.spot.situation.empty()) {
        m_model->set_game_state(state);
        Q_EMIT switch_to_postflop_signal(QString::fromStdString(outcome.spot.situation),
            QString::fromStdString(outcome.spot.stack), QString::fromStdString(outcome.spot.action));
        return;
    }
    if (!outcome.go_on) {
        // No run file follows: the hand is over, or no solution of this line was stored. The live state
        // is left as it is, so the step on display and its buttons stay as they were; the user is told why.
        report_line_without_solution(label, hand_is_over(state));
        return;
    }
    m_model->set_game_state(state);
    PreflopHistory history = m_model->historical_game_states();
    if (const auto index = m_model->active_game_state_index())
        history.erase(history.upper_bound(*index), history.end());
    const int next = int(history.size());
    history[next] = { *path, label, m_model->game_state() };
    m_model->set_historical_game_states(history);
    m_model->set_active_game_state_index(next);
    Q_EMIT present_strategy_signal(QString::fromStdString(*path), false);
}

std::string PreflopPokerTableController::line_text(const std::string& last_label) const
{
    // Each recorded step was taken by the seat that had the turn in the step before it.
    std::string text;
    const auto add = [&text](const PlayerTH* seat, const std::string& label) {
        if (!text.empty())
            text += ", ";
        text += (seat ? seat->name() + " " : std::string()) + label;
    };
    const PreflopHistory& history = m_model->historical_game_states();
    const std::optional<int> active = m_model->active_game_state_index();
    const PreflopHistoryEntry* before = nullptr;
    for (const auto& [index, entry] : history) {
        if (active && index > *active)
            break;
        if (before) {
            GameStatePreflop state = before->state;
            add(state.get_current_active_player(), entry.label);
        }
        before = &entry;
    }
    if (before) {
        GameStatePreflop state = before->state;
        add(state.get_current_active_player(), last_label);
    } else {
        add(nullptr, last_label);
    }
    return text;
}

void PreflopPokerTableController::report_line_without_solution(const std::string& label, bool hand_over)
{
    const std::string line = line_text(label);
    const std::string stack = " (" + std::to_string(m_model->effective_stack_size()) + " bb)";
    cprint("[PokerTable(Controller)] Line without a further decision:", line);
    if (hand_over)
        show_error_message("HAND OVER",
            "This line ends the hand: " + line + stack + ". There is nothing left to decide.",
            ActionDict::button(Localizable::string("buttonOkTitle")));
    else
        show_error_message("NO SOLUTION",
            "There is no stored solution for this line: " + line + stack
                + ". The table stays at the last step that has one.",
            ActionDict::button(Localizable::string("buttonOkTitle")));
}

void PreflopPokerTableController::present_preflop_strategy()
{
    if (QObject* button = sender())
        apply_action(button->property("text").toString().toStdString());
}

bool PreflopPokerTableController::present_step(
    int index, const std::string& linked_file, const std::string& title)
{
    m_model->set_active_game_state_index(index);
    if (!m_model->historical_game_states().count(index))
        return false;
    GameStatePreflop state = m_model->historical_game_states().at(index).state;
    m_model->set_game_state(state);
    if (title.find(Localizable::string("bettingActionOpenRaise")) != std::string::npos)
        m_model->game_state().open_strategy = true;
    // A stored file that cannot be read is not presented again: the page's fallback would come back here.
    if (!convert_file_to_matrix_input(linked_file).ok()) {
        eprint("[PokerTable(Controller)] Stored step file cannot be read: " + linked_file);
        return false;
    }
    Q_EMIT present_strategy_signal(QString::fromStdString(linked_file), true);
    return true;
}

void PreflopPokerTableController::present_previous_preflop_strategy()
{
    QObject* entry = sender();
    if (entry == nullptr)
        return;
    present_step(entry->property("index").toInt(), entry->property("linked_file").toString().toStdString(),
        entry->property("text").toString().toStdString());
}

void PreflopPokerTableController::highlight_matrix_cells(const QString& title)
{
    Q_EMIT highlight_cells_signal(title);
}

} // namespace tv
