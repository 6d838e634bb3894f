#include "viewer/model/preflop_poker_table_controller.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"

#include <QVariant>

namespace tv {

PreflopPokerTableController::PreflopPokerTableController(PreflopPokerTableModel* model, QObject* parent)
    : QObject(parent), m_model(model)
{
}

void PreflopPokerTableController::change_situation(int situation) { m_model->set_situation(situation); }

void PreflopPokerTableController::change_effective_stack_size(int stack) { m_model->set_effective_stack_size(stack); }

void PreflopPokerTableController::present_3h_opening_strategy()
{
    const auto path = get_3h_file(&m_model->game_state());
    if (!path)
        return;
    PreflopHistory history = m_model->historical_game_states();
    history[0] = {*path, Localizable::string("bettingActionOpenRaise"), m_model->game_state()};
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
    m_model->set_game_state(state);
    const PostflopSwitch outcome = analyze_postflop_switch(*path);
    if (!outcome.spot.situation.empty()) {
        Q_EMIT switch_to_postflop_signal(QString::fromStdString(outcome.spot.situation),
            QString::fromStdString(outcome.spot.stack), QString::fromStdString(outcome.spot.action));
        return;
    }
    if (outcome.go_on) {
        PreflopHistory history = m_model->historical_game_states();
        if (const auto index = m_model->active_game_state_index())
            history.erase(history.upper_bound(*index), history.end());
        const int next = int(history.size());
        history[next] = {*path, label, m_model->game_state()};
        m_model->set_historical_game_states(history);
        m_model->set_active_game_state_index(next);
    }
    Q_EMIT present_strategy_signal(QString::fromStdString(*path), false);
}

void PreflopPokerTableController::present_preflop_strategy()
{
    if (QObject* button = sender())
        apply_action(button->property("text").toString().toStdString());
}

bool PreflopPokerTableController::present_step(int index, const std::string& linked_file, const std::string& title)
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

void PreflopPokerTableController::highlight_matrix_cells(const QString& title) { Q_EMIT highlight_cells_signal(title); }

} // namespace tv
