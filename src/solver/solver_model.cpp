/*
 * Holds the active solver backend and the display tables, and tells the rest of the program about
 * changes through Qt signals. The tables and the loaded tree's name share one mutex, which is
 * released before a table signal goes out; the backend pointer and its type are not covered by it.
 * A change of source ends the old backend, then makes, stores and starts the new one, and
 * announces it last. The callback handed to the client restarts the backend already in place and
 * loads the stored tree name again.
 */
#include "solver/solver_model.h"

#include "foundation/error.h"
#include "foundation/logger.h"
#include "server/base_client.h"
#include "solver/solver_backends.h"
#include "sources/error_handler.h"
#include "sources/solver_settings.h"

#include <QPointer>

namespace tv {
namespace {

// The instance name of the local source, as the console lines show it.
constexpr const char* LOCAL_SOLVER_NAME = "Doruri";

} // namespace

SolverModel::SolverModel(QObject* parent)
    : QObject(parent)
{
    // Queued connections and QVariant need these types known to Qt at run time, under the
    // qualified names the signals use.
    qRegisterMetaType<tv::MatrixTable>("tv::MatrixTable");
    qRegisterMetaType<tv::SharedMatrixTable>("tv::SharedMatrixTable");
    qRegisterMetaType<tv::SolverState>("tv::SolverState");
    qRegisterMetaType<tv::SolverType>("tv::SolverType");
}

SolverModel::~SolverModel() = default;

// Each setter takes the shared pointer while still locked, so the signal carries the table just
// stored even if another thread replaces it meanwhile. The signal goes out after the inner block:
// std::mutex is not recursive, so a directly connected slot that reads the model would otherwise
// deadlock. An emptied table arrives as the shared empty table, not as null.
#define TV_TABLE_ACCESS(name)                                                                                \
    MatrixTable SolverModel::name() const                                                                    \
    {                                                                                                        \
        std::lock_guard<std::mutex> lock(m_state_mutex);                                                     \
        return m_state.name();                                                                               \
    }                                                                                                        \
    void SolverModel::set_##name(MatrixTable table)                                                          \
    {                                                                                                        \
        SharedMatrixTable stored;                                                                            \
        {                                                                                                    \
            std::lock_guard<std::mutex> lock(m_state_mutex);                                                 \
            m_state.set_##name(std::move(table));                                                            \
            stored = m_state.shared_##name();                                                                \
        }                                                                                                    \
        Q_EMIT name##_changed(stored);                                                                       \
    }

TV_TABLE_ACCESS(strategy)
TV_TABLE_ACCESS(evs_for_action)
TV_TABLE_ACCESS(range_ip)
TV_TABLE_ACCESS(range_oop)
TV_TABLE_ACCESS(equity_ip)
TV_TABLE_ACCESS(equity_oop)
TV_TABLE_ACCESS(ev_ip)
TV_TABLE_ACCESS(ev_oop)

#undef TV_TABLE_ACCESS

SolverState SolverModel::solver_state() const
{
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_state;
}

void SolverModel::set_solver_state(const SolverState& state)
{
    // The old state is kept so that the comparisons, which may walk whole maps, run without the
    // lock. All eight tables are replaced before the first signal, so a slot that reads the model
    // never meets a mix of two nodes.
    SolverState old;
    {
        std::lock_guard<std::mutex> lock(m_state_mutex);
        old = m_state;
        m_state = state;
    }
#define TV_EMIT_IF_CHANGED(name)                                                                             \
    if (!SolverState::same(old.shared_##name(), state.shared_##name()))                                      \
        Q_EMIT name##_changed(state.shared_##name());
    TV_EMIT_IF_CHANGED(strategy)
    TV_EMIT_IF_CHANGED(evs_for_action)
    TV_EMIT_IF_CHANGED(range_ip)
    TV_EMIT_IF_CHANGED(range_oop)
    TV_EMIT_IF_CHANGED(equity_ip)
    TV_EMIT_IF_CHANGED(equity_oop)
    TV_EMIT_IF_CHANGED(ev_ip)
    TV_EMIT_IF_CHANGED(ev_oop)
#undef TV_EMIT_IF_CHANGED
    Q_EMIT solver_state_changed();
}

void SolverModel::stop_active()
{
    // Only ends the backend; the pointer stays set, and the caller has to reset or replace it.
    if (!m_solver)
        return;
    cprint("Stopping solver.");
    m_solver->exit();
}

void SolverModel::set_client(BaseClient* client)
{
    // The previous client drops its callback, or its reconnections would still restart this
    // model's backend.
    if (m_client != nullptr && m_client != client)
        m_client->set_connection_restorer({});
    m_client = client;
    if (m_client == nullptr)
        return;
    // The callback may outlive the model; the QPointer turns null when the model is destroyed, and
    // the call then does nothing.
    QPointer<SolverModel> model(this);
    m_client->set_connection_restorer([model] {
        if (model)
            model->restore_server_state();
    });
}

void SolverModel::set_loaded_tree(const std::string& tree_name)
{
    std::lock_guard<std::mutex> lock(m_state_mutex);
    m_loaded_tree = tree_name;
}

std::string SolverModel::loaded_tree() const
{
    std::lock_guard<std::mutex> lock(m_state_mutex);
    return m_loaded_tree;
}

bool SolverModel::restore_server_state()
{
    SolverBackend* backend = m_solver.get();
    // An empty type compares unequal to SERVER_SOLVER, so this covers that case too.
    if (backend == nullptr || m_solver_type != SolverType::SERVER_SOLVER)
        return false;
    // A copy, so the lock is not held during the backend calls below.
    const std::string tree = loaded_tree();
    cprint("[SOLVER(Model)] New connection: starting the server's solver again"
        + (tree.empty() ? std::string() : " and loading " + tree));
    if (!start_backend(*backend, SolverType::SERVER_SOLVER))
        return false;
    if (tree.empty())
        return true;
    const auto reply = backend->load_tree(tree);
    // Loaded means an object such as {"response": {"Status": "0"}}. A numeric 0, a missing status
    // or an "Error" key counts as failure.
    const auto response = reply.is_object() ? reply.find("response") : reply.end();
    bool loaded = response != reply.end() && response->is_object() && !response->contains("Error");
    if (loaded) {
        const auto status = response->find("Status");
        loaded = status != response->end() && status->is_string() && status->get<std::string>() == "0";
    }
    // A failed load is only logged: the solver itself runs, so the result stays true, and the
    // stored name is kept for the next new connection.
    if (!loaded)
        log_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
            "[SOLVER(Model)] The tree could not be loaded again on the new connection: " + tree);
    return true;
}

void SolverModel::set_solver(SolverType type)
{
    std::unique_ptr<SolverBackend> backend;
    if (type == SolverType::LOCAL_SOLVER) {
        // The local source forgets the server's tree; the server branch leaves the name stored.
        set_loaded_tree({});
        stop_active();
        // Reset at once, so that stop_active in the overload below finds no backend and doesn't
        // end the old one twice.
        m_solver.reset();
        init_solver_path_and_tree(false);
        backend = make_local_solver(LOCAL_SOLVER_NAME);
    } else {
        stop_active();
        m_solver.reset();
        init_solver_path_and_tree(true);
        // The backend gets the client and controller as they are now, so both must be set before
        // this call.
        backend = make_server_solver(m_client, m_app_controller);
    }
    set_solver(std::move(backend), type);
}

void SolverModel::set_solver(std::unique_ptr<SolverBackend> backend, SolverType type)
{
    stop_active();
    m_solver = std::move(backend);
    m_solver_type = type;
    // A null backend leaves the model without a source, yet solver_changed is still emitted. On a
    // failed start, local_solver_error comes before it.
    if (m_solver)
        start_backend(*m_solver, type);
    Q_EMIT solver_changed(type);
}

bool SolverModel::start_backend(SolverBackend& backend, SolverType type)
{
    const auto reply = backend.start();
    if (type == SolverType::LOCAL_SOLVER) {
        // The local backend answers with a bare true, the server with an object such as
        // {"response": true}.
        if (!(reply.is_boolean() && reply.get<bool>())) {
            log_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, ErrorProperties::FATAL,
                "[SOLVER(Model)] Couldn't start solver thread (local)");
            Q_EMIT local_solver_error(QStringLiteral("Couldn't start solver thread (local)"));
            return false;
        }
        cprint(std::string(RED_COLOR) + "[LOCAL] Solver is running" + END_COLOR);
        return true;
    }
    // The order matters: reading a missing key of a const object is undefined, and get<bool>
    // throws on another type. An "error" key fails the start even beside a true response.
    const bool runs = reply.is_object() && !reply.contains("error") && reply.contains("response")
        && reply["response"].is_boolean() && reply["response"].get<bool>();
    if (!runs) {
        log_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, ErrorProperties::FATAL,
            "[SOLVER(Model)] Couldn't start solver thread (server)");
        const auto [title, description]
            = get_localized_string_for_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE);
        show_error_message(title, standard_error_message(description, "solver"), ActionDict::button("Ok"));
        Q_EMIT local_solver_error(QStringLiteral("Couldn't start solver thread (server)"));
        return false;
    }
    cprint(std::string(RED_COLOR) + "[SERVER] Solver is running" + END_COLOR);
    return true;
}

} // namespace tv
