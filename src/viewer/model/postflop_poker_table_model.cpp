/*
 * Keeps the live postflop state and the numbered steps of its history, and turns writes into Qt
 * signals. The single-value setters stay silent when the value is unchanged, while set_game_state
 * swaps the whole state and then announces each field that differs. Stack and bet amounts also
 * pass through Announced, which remembers what receivers were last told. Only snapshot() and
 * show_stored_state() take the lock here; the other writers count on their caller to hold it when
 * another thread may read.
 */
#include "viewer/model/postflop_poker_table_model.h"

#include <QMetaMethod>

#include <algorithm>

namespace tv {

QStringList to_string_list(const std::vector<std::string>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << QString::fromStdString(item);
    return out;
}

namespace {

// The size test comes first because std::equal walks b for as many entries as a has and would run
// past a shorter b. Amounts are matched by same_representation rather than by ==, so a change in
// digits alone still counts as a change.
bool same_amounts(const SeatAmounts& a, const SeatAmounts& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second.same_representation(y.second);
           });
}

} // namespace

PostflopPokerTableModel::PostflopPokerTableModel(QObject* parent)
    : QObject(parent)
    , m_state(Situation::UNDEFINED)
{
    // Writes come from a job thread too, and a queued connection can only copy arguments whose
    // types are registered. The names carry the namespace, just as the signal signatures spell
    // them.
    qRegisterMetaType<PostflopHistory>("tv::PostflopHistory");
    qRegisterMetaType<SeatAmounts>("tv::SeatAmounts");
    qRegisterMetaType<BettingActions>("tv::BettingActions");
    register_enum_metatypes();
}

PostflopTableSnapshot PostflopPokerTableModel::snapshot() const
{
    // The lock is recursive, so a slot that runs inside an operation on the same thread can call
    // this without blocking itself. The copy is complete before the lock is released.
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    return { m_state, m_history, m_active_index };
}

void PostflopPokerTableModel::show_stored_state(const GameStatePostflop& state)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    set_game_state(state);
}

void PostflopPokerTableModel::set_historical_game_states(const PostflopHistory& history)
{
    m_history = history;
    Q_EMIT historical_game_states_changed(m_history);
}

void PostflopPokerTableModel::set_active_game_state_index(std::optional<int> index)
{
    // An index that is not in the history becomes "no active step", so a new history has to be
    // stored before the index that points into it. The signal goes out even when nothing changed.
    m_active_index = index && m_history.count(*index) ? index : std::nullopt;
    Q_EMIT active_game_state_changed();
}

void PostflopPokerTableModel::store_step_solver_state(int index, const SolverState& tables)
{
    // An index without a step is ignored, and no signal reports the stored tables.
    const auto it = m_history.find(index);
    if (it != m_history.end())
        it->second.state.set_solver_state(tables);
}

int PostflopPokerTableModel::branch_from_active_step(const std::string& label)
{
    // With steps 0 to 4 and step 2 active, 3 and 4 are erased, three remain and the new step gets
    // index 3. Taking the size as the next key works only while the keys run from 0 without gaps.
    // Without an active step nothing is dropped. The active index itself is not moved; that is
    // left to the caller.
    if (m_active_index)
        m_history.erase(m_history.upper_bound(*m_active_index), m_history.end());
    const int next = int(m_history.size());
    m_history[next] = { label, m_state };
    Q_EMIT historical_game_states_changed(m_history);
    return next;
}

void PostflopPokerTableModel::set_game_state(const GameStatePostflop& state)
{
    // The old state is copied and the new one stored in full before the first signal, so a slot
    // that reads the model during any of them finds the new state, not a mixture.
    const GameStatePostflop old = m_state;
    m_state = state;
    // Node "r:0" is announced even when it was already the current one, the same rule as in
    // set_current_node.
    if (m_state.current_node() != old.current_node() || m_state.current_node() == "r:0")
        Q_EMIT current_node_changed(QString::fromStdString(m_state.current_node()));
    if (m_state.current_node_type() != old.current_node_type())
        Q_EMIT current_node_type_changed(m_state.current_node_type());
    if (m_state.situation() != old.situation())
        Q_EMIT situation_changed(m_state.situation());
    if (m_state.eff_stack_size() != old.eff_stack_size())
        Q_EMIT effective_stack_size_changed(int(m_state.eff_stack_size().to_double()));
    if (m_state.pot_size() != old.pot_size())
        Q_EMIT pot_size_changed(m_state.pot_size().to_double());
    if (m_state.stack_sizes() != old.stack_sizes()) {
        const SeatAmounts amounts = m_state.stack_sizes();
        // Noted before the signal, so a slot that writes the same amounts again in reply, or a
        // later set_stack_sizes with them, does not cause a second announcement.
        m_stacks.sent(amounts);
        Q_EMIT stack_sizes_changed(amounts);
    }
    if (m_state.bet_sizes() != old.bet_sizes()) {
        const SeatAmounts amounts = m_state.bet_sizes();
        m_bets.sent(amounts);
        Q_EMIT bet_sizes_changed(amounts);
    }
    if (m_state.board() != old.board())
        Q_EMIT board_changed(to_string_list(m_state.board()));
    if (m_state.player_to_act() != old.player_to_act())
        Q_EMIT player_to_act_changed(m_state.player_to_act());
    if (m_state.preflop_pot_size() != old.preflop_pot_size())
        Q_EMIT preflop_pot_size_changed(m_state.preflop_pot_size().to_double());
    if (m_state.betting_actions() != old.betting_actions())
        Q_EMIT betting_actions_changed(m_state.betting_actions());
    // Sent without a comparison, so receivers must expect it after every call, even with an equal
    // state.
    Q_EMIT solver_state_changed();
}

void PostflopPokerTableModel::set_current_node(const std::string& node)
{
    // Decided before the write, which would otherwise make the node equal to the current one every
    // time.
    const bool announce = node != m_state.current_node() || node == "r:0";
    m_state.set_current_node(node);
    if (announce)
        Q_EMIT current_node_changed(QString::fromStdString(node));
}

void PostflopPokerTableModel::set_current_node_type(std::optional<NodeType> type)
{
    if (type == m_state.current_node_type())
        return;
    m_state.set_current_node_type(type);
    Q_EMIT current_node_type_changed(type);
}

void PostflopPokerTableModel::set_situation(Situation situation)
{
    // The reset stands before the comparison on purpose of order: choosing the same situation
    // again still empties the history and the active index, though no signal follows.
    reset_game_state();
    if (situation == m_state.situation())
        return;
    m_state.set_situation(situation);
    Q_EMIT situation_changed(situation);
}

void PostflopPokerTableModel::set_effective_stack_size(const Decimal& stack)
{
    reset_game_state();
    if (stack == m_state.eff_stack_size())
        return;
    m_state.set_eff_stack_size(stack);
    // The signal carries whole numbers only: a stack of 97.5 is stored exactly but goes out as 97.
    Q_EMIT effective_stack_size_changed(int(stack.to_double()));
}

void PostflopPokerTableModel::set_pot_size(const Decimal& pot)
{
    // Unlike the situation and the effective stack, the pot and the setters below it leave the
    // history alone.
    if (pot == m_state.pot_size())
        return;
    m_state.set_pot_size(pot);
    Q_EMIT pot_size_changed(pot.to_double());
}

void PostflopPokerTableModel::set_board(const std::vector<std::string>& board)
{
    if (board == m_state.board())
        return;
    m_state.set_board(board);
    Q_EMIT board_changed(to_string_list(board));
}

void PostflopPokerTableModel::set_player_to_act(Player player)
{
    if (player == m_state.player_to_act())
        return;
    m_state.set_player_to_act(player);
    Q_EMIT player_to_act_changed(player);
}

void PostflopPokerTableModel::set_preflop_pot_size(const Decimal& pot)
{
    if (pot == m_state.preflop_pot_size())
        return;
    m_state.set_preflop_pot_size(pot);
    Q_EMIT preflop_pot_size_changed(pot.to_double());
}

void PostflopPokerTableModel::set_betting_actions(const BettingActions& actions)
{
    if (actions == m_state.betting_actions())
        return;
    m_state.set_betting_actions(actions);
    Q_EMIT betting_actions_changed(actions);
}

bool PostflopPokerTableModel::set_stack_sizes(const std::vector<Decimal>& oop_ip)
{
    const bool stored = m_state.set_stack_sizes(oop_ip);
    // The amounts are read back from the state, since the argument is a plain list and the signal
    // needs them by seat. The result of the write does not decide the signal; due() does, so a
    // receiver that has just connected is served even by unchanged amounts.
    const SeatAmounts amounts = m_state.stack_sizes();
    if (m_stacks.due(amounts))
        Q_EMIT stack_sizes_changed(amounts);
    return stored;
}

bool PostflopPokerTableModel::set_bet_sizes(const std::vector<Decimal>& oop_ip)
{
    const bool stored = m_state.set_bet_sizes(oop_ip);
    const SeatAmounts amounts = m_state.bet_sizes();
    if (m_bets.due(amounts))
        Q_EMIT bet_sizes_changed(amounts);
    return stored;
}

void PostflopPokerTableModel::connectNotify(const QMetaMethod& signal)
{
    // Only a flag: a step may hold the operation lock while it writes, and connecting must not wait.
    if (signal == QMetaMethod::fromSignal(&PostflopPokerTableModel::stack_sizes_changed))
        m_stacks.again = true;
    else if (signal == QMetaMethod::fromSignal(&PostflopPokerTableModel::bet_sizes_changed))
        m_bets.again = true;
    QObject::connectNotify(signal);
}

bool PostflopPokerTableModel::Announced::due(const SeatAmounts& amounts)
{
    // The exchange comes first so that each call uses up the flag; behind the other tests it could
    // be skipped and stay set. Equal amounts therefore go out once more after a connection and are
    // then held back again. A connection made after the exchange sets the flag for the next call.
    // With no last amounts the answer is true.
    if (!again.exchange(false) && last && same_amounts(*last, amounts))
        return false;
    last = amounts;
    return true;
}

void PostflopPokerTableModel::Announced::sent(const SeatAmounts& amounts)
{
    // For announcements that do not ask due() first: they satisfy a waiting receiver as well, so
    // the flag is cleared.
    last = amounts;
    again = false;
}

void PostflopPokerTableModel::reset_game_state()
{
    m_history.clear();
    m_active_index.reset();
}

} // namespace tv
