/*
 * Passes requests to the model's current backend one at a time, checks the answers and turns them
 * into the display tables kept in the model. A backend request goes through run, which holds the
 * busy flag around the call. The raw reply is then checked by validate, and the parsed payload of
 * a range, equity, value or strategy request goes on to a store function. The caller gets the raw
 * reply back even when it fails the check, so such failures are announced by signal, log or dialog
 * instead. Values arrive in chips and are stored divided by CHIP_VALUE_FACTOR.
 */
#include "solver/solver_controller.h"

#include "foundation/error.h"
#include "foundation/hand_tables.h"
#include "foundation/localizable.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "sources/error_handler.h"
#include "sources/solver_settings.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

namespace tv {
namespace {

using json = nlohmann::ordered_json;

// Clears the busy flag on every way out.
struct BusyGuard {
    // A reference, so the flag must outlive the guard. Create the guard only after exchange has
    // returned false; otherwise it would release a call that is still running.
    std::atomic<bool>& flag;
    ~BusyGuard() { flag = false; }
};

bool is_position(const std::string& position)
{
    return position_from_text(position).has_value();
}

// The in-tree amount of the player, in chips.
double put_in_chips(Position position, const NodeInfo& node)
{
    // Entry 1 belongs to IP and entry 0 to OOP.
    return node.betpotsizes[position == Position::IP ? 1 : 0].to_double() * CHIP_VALUE_FACTOR;
}

// The same keys in the same places: a copy in one block, then each value moved in place.
CombinationValues shifted(const CombinationValues& values, double chips)
{
    CombinationValues out = values;
    // Both terms are in chips, so the sum comes before the division: were the factor 100, a value
    // of -50 with 250 put in would become 2.
    for (auto& entry : out)
        entry.second = (entry.second + chips) / CHIP_VALUE_FACTOR;
    return out;
}

// The offset is the same for each combination, so a type's mean can be shifted directly.
OrderedMap<double> shifted(const OrderedMap<double>& type_means, double chips)
{
    OrderedMap<double> out = type_means;
    for (auto& entry : out)
        entry.second = (entry.second + chips) / CHIP_VALUE_FACTOR;
    return out;
}

// The lines of a solver's "Error" entry ({code: [lines]}) as one text; anything else as JSON.
std::string solver_error_text(const json& error)
{
    // A plain string leaves here at full length; the cut further down applies only to joined lines
    // and dumped JSON.
    if (error.is_string())
        return error.get<std::string>();
    std::string text;
    if (error.is_object()) {
        // {"a": ["x", "y"], "b": "z"} gives "x; y": codes are dropped, and an entry that is not a
        // list is skipped.
        for (const auto& [code, lines] : error.items()) {
            (void)code;
            if (!lines.is_array())
                continue;
            for (const auto& line : lines)
                if (line.is_string())
                    text += (text.empty() ? "" : "; ") + line.get<std::string>();
        }
    }
    constexpr std::size_t kLongest = 300;
    // An object without usable lines, an array or a number would otherwise leave the message
    // blank.
    if (text.empty())
        text = error.dump();
    if (text.size() > kLongest) {
        // text[end] is the first byte to be dropped. If a three-byte character fills bytes 299 to
        // 301, byte 300 is a continuation byte, so end moves to 299 and the whole character goes.
        std::size_t end = kLongest;
        // Cut between characters, never inside one.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text = text.substr(0, end) + "...";
    }
    return text;
}

} // namespace

SolverController::SolverController(SolverModel* model, SolverWorker* queue, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_queue(queue)
{
}

SolverType SolverController::current_solver_type() const
{
    // An unset type counts as local. The answer decides how replies are unwrapped and which form a
    // refusal takes.
    const auto type = m_model->solver_type();
    return type && *type == SolverType::SERVER_SOLVER ? SolverType::SERVER_SOLVER : SolverType::LOCAL_SOLVER;
}

template <typename Call> json SolverController::run(Call&& call, const char* refusal)
{
    // exchange sets the flag and returns its old value in one atomic step, so of two simultaneous
    // calls only one gets through; the other returns at once instead of waiting.
    if (m_busy.exchange(true))
        return json::object();
    // The flag stays set while call runs, including any directly connected slot of a signal
    // emitted there. A request made from such a slot gets an empty object.
    BusyGuard guard { m_busy };
    // While busy every call answers {}, bad input too; only then is input refused.
    if (refusal)
        return refuse(refusal);
    SolverBackend* backend = m_model->solver();
    // Having no solver gives the same empty object as being busy, so the caller cannot tell the
    // two apart.
    if (!backend)
        return json::object();
    return call(*backend);
}

json SolverController::refuse(const std::string& text)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
        "[SOLVER-CONTROLLER] " + text);
    Q_EMIT solver_error_signal(QString::fromStdString(text));
    // The server form has no "response" entry, which is also how a failed server request looks to
    // validate; the local form is a serialised SolverResponse carrying only the error.
    if (current_solver_type() == SolverType::SERVER_SOLVER)
        return json { { "error", text } };
    SolverResponse response;
    response.error = ResponseErrorItem { ResponseError::INVALID_VALUE, { text } };
    return json(response);
}

json SolverController::start_solver(SolverType type)
{
    // Does not use run, which would give up when no solver has been set yet. The flag is still
    // needed: it keeps the solver from being exchanged while run works with the raw pointer it
    // fetched.
    if (m_busy.exchange(true))
        return json::object();
    BusyGuard guard { m_busy };
    // Another type changes nothing, and the reply is the same empty object, so success has to be
    // read from the model.
    if (type == SolverType::LOCAL_SOLVER || type == SolverType::SERVER_SOLVER)
        m_model->set_solver(type);
    return json::object();
}

json SolverController::exit_solver()
{
    return run([this](SolverBackend& backend) {
        auto reply = backend.exit();
        // No operation name is passed on this way, so an error answer emits the signal but opens
        // no dialog.
        check_solver_response_valid(reply);
        return reply;
    });
}

json SolverController::set_threads(int thread_count)
{
    // Zero and negative counts are refused; no upper limit is applied here.
    const char* refusal = thread_count < 1 ? "Invalid thread count" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.set_threads(thread_count);
            checked(reply, "set_threads");
            return reply;
        },
        refusal);
}

json SolverController::load_tree(const std::string& tree_name)
{
    const char* refusal = !is_valid_tree_name(tree_name) ? "Invalid tree name" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            // The server is given the bare name, while the local solver needs the path of the tree
            // file.
            const std::string tree = current_solver_type() == SolverType::SERVER_SOLVER
                ? tree_name
                : local_tree_path(test_tree_path(), tree_name);
            auto reply = backend.load_tree(tree);
            // The bare name is remembered only on a definite OK; an answer with an error or
            // without a status leaves the earlier name in place.
            const auto payload = checked(reply, "load_tree");
            // What a new connection to the server has to load again.
            if (current_solver_type() == SolverType::SERVER_SOLVER && payload && payload->status
                && *payload->status == SolverResponseStatus::OK)
                m_model->set_loaded_tree(tree_name);
            return reply;
        },
        refusal);
}

json SolverController::show_node(const std::string& node)
{
    const char* refusal = !is_valid_node_id(node) ? "Invalid node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_node(node);
            // Checked only so that errors are reported; nothing goes into the model, and the
            // caller reads the node from the raw reply.
            checked(reply, "show_node");
            return reply;
        },
        refusal);
}

json SolverController::show_children(const std::string& node)
{
    const char* refusal = !is_valid_node_id(node) ? "Invalid node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_children(node);
            checked(reply, "show_children");
            return reply;
        },
        refusal);
}

json SolverController::solver_time()
{
    return run([&](SolverBackend& backend) {
        auto reply = backend.solver_time();
        checked(reply, "solver_time");
        return reply;
    });
}

json SolverController::show_effective_stack()
{
    return run([&](SolverBackend& backend) {
        auto reply = backend.show_effective_stack();
        checked(reply, "show_effective_stack");
        return reply;
    });
}

json SolverController::show_range(const std::string& position, const std::string& node)
{
    const char* refusal
        = !is_position(position) || !is_valid_node_id(node) ? "Invalid position or node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_range(position, node);
            // The position named in the answer, not the argument, decides which player's table is
            // replaced.
            if (const auto payload = checked(reply, "show_range"))
                store_range(*payload);
            return reply;
        },
        refusal);
}

json SolverController::show_equity(const std::string& position, const std::string& node)
{
    const char* refusal
        = !is_position(position) || !is_valid_node_id(node) ? "Invalid position or node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_equity(position, node);
            if (const auto payload = checked(reply, "show_equity"))
                store_equity(*payload);
            return reply;
        },
        refusal);
}

json SolverController::show_ev(const std::string& position, const std::string& node)
{
    const char* refusal
        = !is_position(position) || !is_valid_node_id(node) ? "Invalid position or node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_ev(position, node);
            if (const auto payload = checked(reply, "show_ev"))
                store_ev(*payload);
            return reply;
        },
        refusal);
}

json SolverController::show_strategy(const std::string& node)
{
    return ask_strategy(node, nullptr);
}

// Hands the parsed answer to the caller instead of storing the strategy; the per-action values are
// stored all the same. When the call is busy, refused or fails the check, read keeps its old
// content, so pass it in empty to recognise that. The answer can be given to set_strategy_manually
// later.
json SolverController::show_strategy(const std::string& node, std::optional<SolverResponse>& read)
{
    return ask_strategy(node, &read);
}

json SolverController::ask_strategy(const std::string& node, std::optional<SolverResponse>* read)
{
    const char* refusal = !is_valid_node_id(node) ? "Invalid node id" : nullptr;
    return run(
        [&](SolverBackend& backend) {
            auto reply = backend.show_strategy(node);
            auto payload = checked(reply, "show_strategy");
            if (payload && read) {
                // Has to come before the move, which leaves the payload's contents unspecified.
                store_action_evs(*payload);
                *read = std::move(payload);
            } else if (payload) {
                store_strategy(*payload);
            }
            return reply;
        },
        refusal);
}

std::optional<SolverResponse> SolverController::check_solver_response_valid(const json& reply)
{
    return validate(reply, nullptr);
}

std::optional<SolverResponse> SolverController::checked(const json& reply, const char* operation)
{
    return validate(reply, operation);
}

void SolverController::report_solver_error(const std::string& operation, const std::string& text)
{
    log_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
        "[SOLVER-CONTROLLER] The solver answered " + operation + " with an error: " + text);
    // The dialog puts the solver's own words below the localized description, since the
    // description is the same for each unexpected response.
    const auto [title, description]
        = get_localized_string_for_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE);
    show_error_message(title, standard_error_message(description, operation) + "\n" + text,
        ActionDict::button(Localizable::string("buttonOkTitle")));
}

std::optional<SolverResponse> SolverController::validate(const json& reply, const char* operation)
{
    // An empty reply holds neither a result nor an error, so it ends quietly, without signal or
    // dialog.
    if (reply.is_null() || (reply.is_object() && reply.empty()))
        return std::nullopt;
    const json* payload = &reply;
    if (current_solver_type() == SolverType::SERVER_SOLVER) {
        // A server or connection failure has been reported by the client already.
        if (!reply.is_object() || !reply.contains("response"))
            return std::nullopt;
        // Points into reply without copying. From here on the answers of both sources are treated
        // alike.
        payload = &reply["response"];
    }
    if (!payload->is_object()) {
        Q_EMIT solver_error_signal(QStringLiteral("Unexpected response type"));
        return std::nullopt;
    }
    // Looked for before parsing, so that an error answer is reported with its own text and not as
    // a malformed one.
    if (const auto error = payload->find(std::string(ResponseKeys::ERROR)); error != payload->end()) {
        Q_EMIT solver_error_signal(
            QString::fromStdString(error->is_string() ? error->get<std::string>() : error->dump()));
        // The signal above carries the entry uncut; the dialog gets the joined and shortened text,
        // and only when the caller named an operation.
        if (operation != nullptr)
            report_solver_error(operation, solver_error_text(*error));
        return std::nullopt;
    }
    std::string problem;
    // The detail of a parse failure goes to the log alone; listeners get a general text, and no
    // dialog opens.
    auto response = solver_response_from_json(*payload, &problem);
    if (!response) {
        log_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
            "[SOLVER-CONTROLLER] Malformed solver answer: " + problem);
        Q_EMIT solver_error_signal(QStringLiteral("Unexpected response type"));
        return std::nullopt;
    }
    return response;
}

void SolverController::store_range(const SolverResponse& payload)
{
    if (!payload.range || !payload.position)
        return;
    MatrixTable table;
    // The table's own range entry stays unset, because hand_dict already is the range.
    table.hand_dict = *payload.range;
    table.hand_type_dict = convert_hands_to_hand_types(*payload.range);
    if (*payload.position == Position::IP)
        m_model->set_range_ip(std::move(table));
    else
        m_model->set_range_oop(std::move(table));
}

void SolverController::store_equity(const SolverResponse& payload)
{
    // An incomplete answer leaves the earlier table in the model instead of clearing it.
    if (!payload.equity || !payload.position || !payload.range)
        return;
    MatrixTable table;
    table.hand_dict = payload.equity->eqs;
    table.hand_type_dict = get_overall_eqs(payload.equity->eqs, *payload.range);
    table.overall = payload.equity->overall;
    table.range = *payload.range;
    if (*payload.position == Position::IP)
        m_model->set_equity_ip(std::move(table));
    else
        m_model->set_equity_oop(std::move(table));
}

void SolverController::store_ev(const SolverResponse& payload)
{
    if (!payload.ev || !payload.position || !payload.range || !payload.node)
        return;
    // One offset serves the combinations, the hand types and the total, which keeps the three
    // comparable.
    const double chips = put_in_chips(*payload.position, *payload.node);
    MatrixTable table;
    // Hand-type means of the raw values, so combinations worth exactly 0 chips count in none.
    table.hand_type_dict = shifted(get_overall_evs(payload.ev->evs, *payload.range), chips);
    // Shifted separately from the means: with 250 chips put in, a raw 0 turns into 250 before the
    // division and could no longer be recognised as 0.
    table.hand_dict = shifted(payload.ev->evs, chips);
    table.range = *payload.range;
    table.total_ev = (payload.ev->total_ev + chips) / CHIP_VALUE_FACTOR;
    if (*payload.position == Position::IP)
        m_model->set_ev_ip(std::move(table));
    else
        m_model->set_ev_oop(std::move(table));
}

void SolverController::store_strategy(const SolverResponse& payload)
{
    // Without this check an incomplete answer would reach set_strategy_manually, which then
    // replaces the stored strategy with empty maps.
    if (!payload.strategy || !payload.range)
        return;
    store_action_evs(payload);
    set_strategy_manually(payload);
}

void SolverController::store_action_evs(const SolverResponse& payload)
{
    if (!payload.strategy || !payload.range)
        return;
    // An empty "Ev" leaves the stored per-action values as they are.
    if (payload.position && payload.node && payload.child_evs && !payload.child_evs->empty()) {
        const double chips = put_in_chips(*payload.position, *payload.node);
        KeyedCombinationValues hands;
        KeyedHandTypeValues types;
        for (const auto& [child, values] : *payload.child_evs) {
            // The means again come from the raw values. Both maps get the same child keys in the
            // same order, so a child found in one is found in the other.
            types.insert_or_assign(child, shifted(get_overall_evs(values, *payload.range), chips));
            hands.insert_or_assign(child, shifted(values, chips));
        }
        MatrixTable table;
        table.hand_dict = std::move(hands);
        table.hand_type_dict = std::move(types);
        table.range = *payload.range;
        // The table is built from this answer alone, so no child of an earlier node lingers in it.
        m_model->set_evs_for_action(std::move(table));
    }
}

void SolverController::set_strategy_manually(const SolverResponse& payload)
{
    MatrixTable table;
    if (!payload.strategy || !payload.range) {
        // Present but empty maps make MatrixTable::empty() false: the table counts as fetched with
        // nothing to show, unlike the {} that reset_statistics sets.
        table.hand_dict = CombinationActions {};
        table.hand_type_dict = KeyedHandTypeValues {};
        table.range = CombinationValues {};
        m_model->set_strategy(std::move(table));
        return;
    }
    const ActionStrategy actions = raise_labels_to_minimum_bet(*payload.strategy);
    // Works on the relabelled actions, as the next call does, so combinations and hand types carry
    // the same action labels.
    const HandTypeTable by_type = get_hand_type_strategy(actions, *payload.range);
    auto [hands, types] = get_cell_input_from_strategy(actions, by_type);
    table.hand_dict = std::move(hands);
    table.hand_type_dict = std::move(types);
    table.range = *payload.range;
    m_model->set_strategy(std::move(table));
}

void SolverController::reset_statistics()
{
    // {} has no entry at all, which marks a table as not fetched. The strategy and the per-action
    // values are not reset here.
    m_model->set_range_ip({});
    m_model->set_range_oop({});
    m_model->set_equity_ip({});
    m_model->set_equity_oop({});
    m_model->set_ev_ip({});
    m_model->set_ev_oop({});
}

std::string SolverController::local_tree_path(const std::string& tree_root, const std::string& tree_name)
{
    // Expects a name that passed is_valid_tree_name. With root "/trees", "HU_20bb_SRP_AhKd2c"
    // gives "/trees/HU/HU_20bb_SRP/HU_20bb_SRP_AhKd2c" plus the postfix.
    const auto first = tree_name.substr(0, tree_name.find('_'));
    const auto without_last = tree_name.substr(0, tree_name.rfind('_'));
    std::string root = tree_root;
    // An empty root gets no slash, so the path stays relative instead of starting at the top of
    // the file system.
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root + first + "/" + without_last + "/" + tree_name + TREE_POSTFIX;
}

// Both checks read the text once, left to right, with a bound on its length; no pattern engine.
bool SolverController::is_valid_tree_name(const std::string& tree_name)
{
    // Parts of the name become folders in local_tree_path. Single dots may appear in the middle
    // fields, so a double one needs this check of its own; a slash fails the field checks below.
    if (tree_name.empty() || tree_name.size() > MAX_TREE_NAME_LENGTH
        || tree_name.find("..") != std::string::npos)
        return false;
    // The views point into tree_name and are valid only as long as it is unchanged.
    std::vector<std::string_view> fields;
    const std::string_view text(tree_name);
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('_', start);
        // Empty fields are kept: "HU_20bb__AhKd2c" yields an empty third field, which is refused
        // below, and a trailing "_" yields an empty flop.
        fields.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Spot, stack, at least one middle field and the flop; the fixed indexes below rely on this.
    if (fields.size() < 4)
        return false;
    static constexpr std::string_view SPOTS[] = { "HU", "BBvsSB", "BTNvsBB", "BTNvsSB", "3H" };
    if (std::find(std::begin(SPOTS), std::end(SPOTS), fields[0]) == std::end(SPOTS))
        return false;
    const std::string_view stack = fields[1];
    // The size is tested first, so the indexed characters exist. "20bb" and "05bb" pass, "5bb" and
    // "100bb" do not.
    if (stack.size() != 4 || !std::isdigit(static_cast<unsigned char>(stack[0]))
        || !std::isdigit(static_cast<unsigned char>(stack[1])) || stack.substr(2) != "bb")
        return false;
    // Stops before the last field, which is the flop. The cast matters because isalnum is
    // undefined for negative char values.
    for (std::size_t i = 2; i + 1 < fields.size(); ++i) {
        if (fields[i].empty())
            return false;
        for (const char c : fields[i])
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                return false;
    }
    const std::string_view flop = fields.back();
    if (flop.size() != 6)
        return false;
    // Reads rank and suit in pairs, case-sensitively: "AhKd2c" passes, "ahKd2c" fails at its first
    // character, and a ten must be written "T".
    for (std::size_t i = 0; i < 6; i += 2)
        if (std::string_view("23456789TJQKA").find(flop[i]) == std::string_view::npos
            || std::string_view("cdhs").find(flop[i + 1]) == std::string_view::npos)
            return false;
    return true;
}

bool SolverController::is_valid_node_id(const std::string& node)
{
    return is_node_id_text(node);
}

} // namespace tv
