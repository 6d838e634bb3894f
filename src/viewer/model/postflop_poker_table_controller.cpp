/*
 * Moves one table through a solved postflop tree: loads the root, steps to a child node by action
 * or card, and returns to stored steps. A label is resolved to a node id, the solver controller is
 * asked about that node, and its answer is written into the table model and appended to the
 * history. The solver is asked without the model's operation lock, and answers are applied under
 * it, so the table can change during the wait. A pending step therefore remembers where it
 * started, and its answer is recorded only if that step is still displayed. Listeners learn of
 * changes through signals.
 */
#include "viewer/model/postflop_poker_table_controller.h"

#include "foundation/error.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/poker_notation.h"
#include "foundation/text_format.h"
#include "sources/error_handler.h"
#include "sources/solver_response.h"

#include <QVariant>

namespace tv {

namespace {

// The node's child for an action key. A key whose amount is written with other zeros ("BET 5" where
// this side wrote "BET 5.0") names the same action: the strategy's keys come from the solver's side.
const std::string* action_of(const BettingActions& actions, const std::string& label)
{
    // An exact key wins, so the numeric comparison below runs only for labels that are spelled
    // differently.
    if (const std::string* child = actions.get(label))
        return child;
    const auto space = label.find(' ');
    // A label without an amount has nothing to compare by value, so failing the exact lookup is
    // final.
    if (space == std::string::npos)
        return nullptr;
    const auto amount = Decimal::from_string(std::string_view(label).substr(space + 1));
    if (!amount)
        return nullptr;
    // The prefix compared includes the space, so the action words must match exactly. For "BET 5"
    // the space is at 3 and the first four characters, "BET ", must agree; then 5 equals the 5
    // read from "BET 5.0". "RAISE 5.0" fails on the prefix.
    for (const auto& [key, child] : actions) {
        if (key.size() <= space || key.compare(0, space + 1, label, 0, space + 1) != 0)
            continue;
        const auto other = Decimal::from_string(std::string_view(key).substr(space + 1));
        if (other && *other == *amount)
            return &child;
    }
    return nullptr;
}

// Logs the problem and shows it in a dialog. Both callers return right after it, leaving the model
// field they were about to write as it was.
void report_invalid(const std::string& description, const std::string& function_info)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL, description);
    const auto [title, base]
        = get_localized_string_for_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM);
    (void)base;
    show_error_message(title, standard_error_message(description, function_info), ActionDict::button("Ok"));
}

} // namespace

PostflopPokerTableController::PostflopPokerTableController(
    PostflopPokerTableModel* model, SolverController* solver_controller, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_solver_controller(solver_controller)
{
}

DecisionSeats PostflopPokerTableController::ip_oop_players(Situation situation)
{
    // Unlisted situations give an empty map, so callers must test for that before using at(),
    // which throws on a missing key.
    switch (situation) {
    case Situation::SB_VS_BB: return { { NodeType::OOP_DEC, Player::SB }, { NodeType::IP_DEC, Player::BB } };
    case Situation::HU: return { { NodeType::OOP_DEC, Player::BB }, { NodeType::IP_DEC, Player::SB } };
    case Situation::BTN_VS_SB:
        return { { NodeType::OOP_DEC, Player::SB }, { NodeType::IP_DEC, Player::BTN } };
    case Situation::BTN_VS_BB:
        return { { NodeType::OOP_DEC, Player::BB }, { NodeType::IP_DEC, Player::BTN } };
    default: return {};
    }
}

DecisionSeats PostflopPokerTableController::get_ip_oop_players() const
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    return ip_oop_players(m_model->game_state().situation());
}

MatrixTable PostflopPokerTableController::get_current_strategy() const
{
    return solver_model()->strategy();
}

SharedMatrixTable PostflopPokerTableController::shared_current_strategy() const
{
    return solver_model()->solver_state().shared_strategy();
}

MatrixTable PostflopPokerTableController::get_evs_for_actions() const
{
    return solver_model()->evs_for_action();
}

std::optional<NodeType> PostflopPokerTableController::get_current_node_type() const
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    return m_model->game_state().current_node_type();
}

void PostflopPokerTableController::reset_historical_game_states()
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    m_model->reset_game_state();
}

// Takes the situation from the model, so the situation must be set before this runs. An
// unsupported one is reported and the previous player to act stays.
void PostflopPokerTableController::write_player_to_act(NodeType node_type)
{
    const Situation situation = m_model->game_state().situation();
    const auto seats = ip_oop_players(situation);
    if (seats.empty()) {
        report_invalid("[PokerTable(Controller)] Not a valid SITUATION: " + situation_member_name(situation),
            "change_player_to_act - i: " + situation_member_name(situation) + "/" + text_of(node_type));
        return;
    }
    // Dealt-card and end nodes keep the out-of-position seat, as every node but an in-position one does.
    m_model->set_player_to_act(
        seats.at(node_type == NodeType::IP_DEC ? NodeType::IP_DEC : NodeType::OOP_DEC));
}

// Bets are derived from the node id and type. One missing side counts as a zero bet; both missing
// means the node could not be read, and the old bets stay.
void PostflopPokerTableController::write_bets(const NodeInfo& node, const char* operation)
{
    const auto [oop, ip] = get_bet_size_from_pio_node(node.node_id, node.node_type);
    if (!oop && !ip) {
        report_invalid("[helper functions] Invalid node: " + node.node_id + " - " + text_of(node.node_type),
            std::string(operation) + " - i: " + node.node_id + "/" + text_of(node.node_type));
        return;
    }
    m_model->set_bet_sizes({ oop.value_or(Decimal(0)), ip.value_or(Decimal(0)) });
}

// Expects the operation lock to be held and answer.node to be present, since it is dereferenced
// unchecked. The effective stack already in the model is the base for the stacks: with 200 and
// betpotsizes 10, 30, 60 the pot becomes 100 and the stacks 190 and 170.
void PostflopPokerTableController::apply_node_data(const SolverResponse& answer, const char* operation)
{
    const NodeInfo& node = *answer.node;
    m_model->set_current_node(node.node_id);
    m_model->set_current_node_type(node.node_type);
    m_solver_controller->set_strategy_manually(answer);
    write_player_to_act(node.node_type);
    m_model->set_board(node.board);
    m_model->set_pot_size(node.betpotsizes[0] + node.betpotsizes[1] + node.betpotsizes[2]);
    const Decimal& eff = m_model->game_state().eff_stack_size();
    m_model->set_stack_sizes({ eff - node.betpotsizes[0], eff - node.betpotsizes[1] });
    write_bets(node, operation);
}

// Keys are rebuilt from each child's node id and the model's effective stack, so that stack must
// be current before the call. Should two children yield the same key, the later one replaces the
// earlier.
BettingActions PostflopPokerTableController::betting_actions_of(const SolverResponse& answer) const
{
    BettingActions actions;
    if (!answer.children)
        return actions;
    const Decimal& eff = m_model->game_state().eff_stack_size();
    for (const auto& [key, child] : *answer.children) {
        (void)key;
        actions.insert_or_assign(get_betting_action_from_pio_node(child.node_id, eff), child.node_id);
    }
    return actions;
}

// Runs in two parts: tree and root are requested without the lock, then the model is filled under
// it. Each early return before the lock leaves the table model untouched.
nlohmann::ordered_json PostflopPokerTableController::load_initial_situation(
    std::optional<Situation> situation, std::optional<int> eff_stack,
    const std::optional<std::string>& preflop_action, const std::optional<std::vector<std::string>>& flop)
{
    if (m_solver_controller->is_running()) {
        Q_EMIT is_busy_signal();
        return {};
    }
    if (!situation)
        return {};
    const auto tree_name = convert_selection_to_naming_convention(
        std::optional<SituationValue>(*situation), eff_stack, preflop_action, flop);
    if (!tree_name)
        return {};

    // Everything is asked first; the table changes only once a usable root answer is at hand.
    const auto load_reply = m_solver_controller->load_tree(*tree_name);
    // An empty reply is treated like a running solver: listeners get the busy signal and the load
    // ends.
    if (load_reply.empty()) {
        Q_EMIT is_busy_signal();
        return {};
    }
    const bool server = current_solver_type() == SolverType::SERVER_SOLVER;
    // With the server solver, a reply lacking "response" carries no answer and goes back to the
    // caller as it came.
    if (server && !load_reply.contains("response"))
        return load_reply;
    const auto reply = m_solver_controller->show_strategy("r:0");
    if (reply.empty()) {
        Q_EMIT is_busy_signal();
        return {};
    }
    if (server && !reply.contains("response"))
        return reply;
    const auto answer = m_solver_controller->check_solver_response_valid(reply);
    if (!answer || !answer->node)
        return {};

    // Locked from here to the end, so other threads that take this lock never see a half-loaded
    // tree.
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    m_solver_controller->reset_statistics();
    const NodeInfo& node = *answer->node;
    m_model->set_current_node(node.node_id);
    m_model->set_current_node_type(node.node_type);
    m_solver_controller->set_strategy_manually(*answer);
    // Must come before write_player_to_act, which looks up the seats by the model's situation.
    m_model->set_situation(*situation);
    write_player_to_act(node.node_type);
    m_model->set_board(node.board);
    // At the root the third entry is the pot without the two seats' bets, kept separately from the
    // full pot set next.
    m_model->set_preflop_pot_size(node.betpotsizes[2]);
    m_model->set_pot_size(node.betpotsizes[0] + node.betpotsizes[1] + node.betpotsizes[2]);
    // The solver's effective stack has to be in place before the stacks, bets and action keys
    // below, because stacks and keys are calculated from it.
    if (answer->eff_stack)
        m_model->set_effective_stack_size(*answer->eff_stack);
    m_model->set_starting_stack(eff_stack ? Decimal(*eff_stack) : Decimal());
    const Decimal& eff = m_model->game_state().eff_stack_size();
    m_model->set_stack_sizes({ eff - node.betpotsizes[0], eff - node.betpotsizes[1] });
    write_bets(node, "load_initial_situation");
    m_model->set_betting_actions(answer->children ? betting_actions_of(*answer) : BettingActions {});

    // The snapshot is taken after the fields are filled, and the tables are attached separately
    // because they live in the solver model. It becomes step 0, replacing the whole earlier
    // history.
    GameStatePostflop step = m_model->game_state();
    step.set_solver_state(solver_model()->solver_state());
    m_model->set_historical_game_states({ { 0, { Localizable::string("bettingActionOpenRaise"), step } } });
    m_model->set_active_game_state_index(0);
    // True tells listeners that a new tree was loaded; moves within a tree send false.
    Q_EMIT table_information_changed_signal(true);
    return {};
}

// Saves the displayed tables under the active index, so it must run under the lock and before that
// index changes.
void PostflopPokerTableController::store_tables_into_active_step()
{
    const auto index = m_model->active_game_state_index();
    if (!index)
        return;
    if (m_pending_step) {
        // The solver model may hold the pending node's tables already; a step other than the one the
        // pending step left was restored from its stored tables and keeps them.
        if (*index == m_pending_step->origin)
            m_model->store_step_solver_state(*index, m_pending_step->tables);
        return;
    }
    m_model->store_step_solver_state(*index, solver_model()->solver_state());
}

// Without an active index, or with one not in the history, the tables are emptied rather than left
// showing another node.
void PostflopPokerTableController::show_tables_of_active_step()
{
    const auto index = m_model->active_game_state_index();
    const auto& history = m_model->historical_game_states();
    const auto entry = index ? history.find(*index) : history.end();
    solver_model()->set_solver_state(
        entry != history.end() ? entry->second.state.solver_state() : SolverState());
}

// A pending step is not reset here. With the active index empty, the waiting fetch sees that its
// origin is gone, drops its answer and shows empty tables.
void PostflopPokerTableController::clear_spot(Situation situation)
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    // A pending step of the old tree finds no step to come back to and records nothing.
    m_model->set_game_state(GameStatePostflop(situation));
    m_model->set_historical_game_states({});
    m_model->set_active_game_state_index(std::nullopt);
    m_solver_controller->reset_statistics();
    solver_model()->set_solver_state(SolverState());
    Q_EMIT spot_cleared_signal();
}

// Works in three phases: resolve the label under the lock, ask the solver without it, then lock
// again to record or drop the answer. Both spellings of all-in are first mapped to the key text
// used for actions.
nlohmann::ordered_json PostflopPokerTableController::fetch_table_information(const std::string& given_label)
{
    std::string node_id;
    std::string label = given_label == Localizable::string("bettingActionAllin") || given_label == "ALL-IN"
        ? std::string(text_of(BettingAction::ALLIN))
        : given_label;
    SolverState before;
    int origin = 0;
    std::string origin_node;
    {
        // This scope ends before the solver is asked, so returning to a stored step is possible
        // during the wait.
        std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
        if (m_model->historical_game_states().empty() || !m_model->active_game_state_index())
            return {};
        const GameStatePostflop& state = m_model->game_state();
        // Actions are tried before cards. A card extends the current node id: at "r:0:c:c" the
        // label "2h" gives "r:0:c:c:2h".
        if (const std::string* child = action_of(state.betting_actions(), label))
            node_id = *child;
        else if (is_card(label))
            node_id = state.current_node() + ":" + label;
        else {
            cprint("[PostflopTable] Step ignored:", label, "is neither an action of", state.current_node(),
                "nor a card.");
            return {};
        }
        // Copied before the request, because the request may replace the solver model's tables
        // with those of the new node.
        before = solver_model()->solver_state();
        origin = *m_model->active_game_state_index();
        origin_node = state.current_node();
        m_pending_step = PendingStep { origin, origin_node, before };
    }
    // From here the answer may meet a return to a stored step or another spot: it is recorded only
    // when the step it left is still the one on display.
    auto still_on_display = [&] {
        // Index and node must both match. Reads the model, so the lock must be held by whoever
        // calls it.
        return m_model->active_game_state_index() == std::optional<int>(origin)
            && m_model->game_state().current_node() == origin_node;
    };
    // Ends the pending step and repairs the tables. The saved ones belong to the step that was
    // left, so they return only if it is still displayed; otherwise the step now active shows its
    // own.
    auto drop_answer = [&] {
        std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
        m_pending_step.reset();
        if (still_on_display())
            solver_model()->set_solver_state(before);
        else
            show_tables_of_active_step();
    };

    // Every way out below replaces the strategy table: it is built once, by apply_node_data.
    std::optional<SolverResponse> read;
    auto reply = m_solver_controller->show_strategy(node_id, read);
    if (reply.empty()) {
        drop_answer();
        return {};
    }
    const bool server = current_solver_type() == SolverType::SERVER_SOLVER;
    if (server && !reply.contains("response")) {
        drop_answer();
        return reply;
    }
    // Only a reply that did not read as valid goes through the check again, which signals it as before.
    const auto answer = read ? std::move(read) : m_solver_controller->check_solver_response_valid(reply);
    // The answer is read: the document goes now, out of the lock below.
    release_document(reply);
    // A status normally means no usable answer, except that split and end nodes have no strategy
    // yet still carry node data worth showing. An answer with a node and no status is a decision;
    // everything else stays NOTHING and is dropped.
    enum class Kind { NOTHING, DECISION, SPLIT, END } kind = Kind::NOTHING;
    if (answer && answer->status) {
        if (*answer->status == SolverResponseStatus::INVALID_NODE_TYPE_FOR_STRATEGY && answer->node) {
            if (answer->node->node_type == NodeType::SPLIT_NODE)
                kind = Kind::SPLIT;
            else if (answer->node->node_type == NodeType::END_NODE)
                kind = Kind::END;
        }
    } else if (answer && answer->node) {
        kind = Kind::DECISION;
    }
    if (kind == Kind::NOTHING) {
        // Nothing applied: no step, and the tables of the node on display come back.
        drop_answer();
        return {};
    }

    // Held to the end, so the check, the table fields, the history and the active index change as
    // one.
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    m_pending_step.reset();
    // The user moved on during the wait: the answer is discarded and the tables match the step now
    // active.
    if (!still_on_display()) {
        show_tables_of_active_step();
        return {};
    }
    // The origin gets the tables saved before the request, as the solver model may already hold
    // the new node's.
    m_model->store_step_solver_state(origin, before);
    m_solver_controller->reset_statistics();
    apply_node_data(*answer, "apply_node_data");
    // Split and end nodes offer no actions; from a split the next label has to be a card.
    m_model->set_betting_actions(kind == Kind::DECISION ? betting_actions_of(*answer) : BettingActions {});

    // Called while the origin is still the active step; the index it returns then becomes the
    // active one.
    const int next = m_model->branch_from_active_step(label);
    m_model->set_active_game_state_index(next);
    if (kind == Kind::SPLIT)
        Q_EMIT split_node_signal();
    Q_EMIT table_information_changed_signal(false);
    return {};
}

// Restores a step from the history without asking the solver. The history keeps its other steps,
// so later ones can still be revisited.
bool PostflopPokerTableController::fetch_table_information_for_index(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    if (!m_model->historical_game_states().count(index))
        return false;
    // Has to precede the index change, or the tables of the step being left would be stored under
    // the target.
    store_tables_into_active_step();
    m_model->set_active_game_state_index(index);
    const GameStatePostflop stored = m_model->historical_game_states().at(index).state;
    m_model->set_game_state(stored);
    solver_model()->set_solver_state(stored.solver_state());
    // Sent again on return, so listeners react to a split node just as on first arrival.
    if (stored.current_node_type() == NodeType::SPLIT_NODE)
        Q_EMIT split_node_signal();
    Q_EMIT table_information_changed_signal(false);
    return true;
}

// Serves as a slot for history entries: the step number is read from the sending object's "index"
// property. Called directly, sender() is null and nothing happens; the same goes for an entry
// without that property.
void PostflopPokerTableController::fetch_previous_table_information()
{
    QObject* entry = sender();
    if (entry == nullptr)
        return;
    const QVariant index = entry->property("index");
    if (index.isValid())
        fetch_table_information_for_index(index.toInt());
}

void PostflopPokerTableController::change_situation(int situation)
{
    // Checked before the cast to the enum; both bounds are accepted, so UNDEFINED can be set.
    if (situation < value_of(Situation::HU) || situation > value_of(Situation::UNDEFINED)) {
        const std::string description
            = "[PokerTable(Controller)] Cannot set given situation: " + std::to_string(situation);
        log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL, description);
        const auto [title, base]
            = get_localized_string_for_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR);
        (void)base;
        show_error_message(title,
            standard_error_message(description, "change_situation - i: " + std::to_string(situation)),
            ActionDict::button("Ok"));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    m_model->set_situation(static_cast<Situation>(situation));
}

void PostflopPokerTableController::change_effective_stack_size(double stack)
{
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    // Converts through the number's text, so the Decimal follows the written digits. Text that
    // does not parse leaves the stack unchanged.
    if (const auto value = Decimal::from_string(repr_double(stack)))
        m_model->set_effective_stack_size(*value);
}

void PostflopPokerTableController::change_board(const QStringList& board)
{
    std::vector<std::string> cards;
    for (const QString& card : board)
        cards.push_back(card.toStdString());
    std::lock_guard<std::recursive_mutex> lock(m_model->operation_lock());
    m_model->set_board(cards);
}

void PostflopPokerTableController::highlight_matrix_cells(const QString& title)
{
    Q_EMIT highlight_cells_signal(title);
}

// Only relays the selection to listeners; loading the tree is a separate call.
void PostflopPokerTableController::switch_from_preflop_to_postflop(
    const QString& situation, const QString& stack, const QString& action)
{
    Q_EMIT switched_to_postflop_signal(situation, stack, action);
}

} // namespace tv
