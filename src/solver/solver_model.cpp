#include "solver/solver_model.h"

#include "foundation/error.h"
#include "foundation/logger.h"
#include "solver/solver_backends.h"
#include "sources/error_handler.h"
#include "server/base_client.h"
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
    qRegisterMetaType<tv::MatrixTable>("tv::MatrixTable");
    qRegisterMetaType<tv::SolverState>("tv::SolverState");
    qRegisterMetaType<tv::SolverType>("tv::SolverType");
}

SolverModel::~SolverModel() = default;

#define TV_TABLE_ACCESS(name)                                                                                   \
    MatrixTable SolverModel::name() const                                                                       \
    {                                                                                                           \
        std::lock_guard<std::mutex> lock(m_state_mutex);                                                        \
        return m_state.name();                                                                                  \
    }                                                                                                           \
    void SolverModel::set_##name(const MatrixTable& table)                                                      \
    {                                                                                                           \
        {                                                                                                       \
            std::lock_guard<std::mutex> lock(m_state_mutex);                                                    \
            m_state.set_##name(table);                                                                          \
        }                                                                                                       \
        Q_EMIT name##_changed(table);                                                                           \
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
    SolverState old;
    {
        std::lock_guard<std::mutex> lock(m_state_mutex);
        old = m_state;
        m_state = state;
    }
    if (old.strategy() != state.strategy())
        Q_EMIT strategy_changed(state.strategy());
    if (old.evs_for_action() != state.evs_for_action())
        Q_EMIT evs_for_action_changed(state.evs_for_action());
    if (old.range_ip() != state.range_ip())
        Q_EMIT range_ip_changed(state.range_ip());
    if (old.range_oop() != state.range_oop())
        Q_EMIT range_oop_changed(state.range_oop());
    if (old.equity_ip() != state.equity_ip())
        Q_EMIT equity_ip_changed(state.equity_ip());
    if (old.equity_oop() != state.equity_oop())
        Q_EMIT equity_oop_changed(state.equity_oop());
    if (old.ev_ip() != state.ev_ip())
        Q_EMIT ev_ip_changed(state.ev_ip());
    if (old.ev_oop() != state.ev_oop())
        Q_EMIT ev_oop_changed(state.ev_oop());
    Q_EMIT solver_state_changed();
}

void SolverModel::stop_active()
{
    if (!m_solver)
        return;
    cprint("Stopping solver.");
    m_solver->exit();
}

void SolverModel::set_client(BaseClient* client)
{
    if (m_client != nullptr && m_client != client)
        m_client->set_connection_restorer({});
    m_client = client;
    if (m_client == nullptr)
        return;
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
    if (backend == nullptr || m_solver_type != SolverType::SERVER_SOLVER)
        return false;
    const std::string tree = loaded_tree();
    cprint("[SOLVER(Model)] New connection: starting the server's solver again"
        + (tree.empty() ? std::string() : " and loading " + tree));
    if (!start_backend(*backend, SolverType::SERVER_SOLVER))
        return false;
    if (tree.empty())
        return true;
    const auto reply = backend->load_tree(tree);
    const auto response = reply.is_object() ? reply.find("response") : reply.end();
    bool loaded = response != reply.end() && response->is_object() && !response->contains("Error");
    if (loaded) {
        const auto status = response->find("Status");
        loaded = status != response->end() && status->is_string() && status->get<std::string>() == "0";
    }
    if (!loaded)
        log_error(ErrorDomain::SOLVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
            "[SOLVER(Model)] The tree could not be loaded again on the new connection: " + tree);
    return true;
}

void SolverModel::set_solver(SolverType type)
{
    std::unique_ptr<SolverBackend> backend;
    if (type == SolverType::LOCAL_SOLVER) {
        set_loaded_tree({});
        stop_active();
        m_solver.reset();
        init_solver_path_and_tree(false);
        backend = make_local_solver(LOCAL_SOLVER_NAME);
    } else {
        stop_active();
        m_solver.reset();
        init_solver_path_and_tree(true);
        backend = make_server_solver(m_client, m_app_controller);
    }
    set_solver(std::move(backend), type);
}

void SolverModel::set_solver(std::unique_ptr<SolverBackend> backend, SolverType type)
{
    stop_active();
    m_solver = std::move(backend);
    m_solver_type = type;
    if (m_solver)
        start_backend(*m_solver, type);
    Q_EMIT solver_changed(type);
}

bool SolverModel::start_backend(SolverBackend& backend, SolverType type)
{
    const auto reply = backend.start();
    if (type == SolverType::LOCAL_SOLVER) {
        if (!(reply.is_boolean() && reply.get<bool>())) {
            log_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, ErrorProperties::FATAL,
                      "[SOLVER(Model)] Couldn't start solver thread (local)");
            Q_EMIT local_solver_error(QStringLiteral("Couldn't start solver thread (local)"));
            return false;
        }
        cprint(std::string(RED_COLOR) + "[LOCAL] Solver is running" + END_COLOR);
        return true;
    }
    const bool runs = reply.is_object() && !reply.contains("error") && reply.contains("response")
        && reply["response"].is_boolean() && reply["response"].get<bool>();
    if (!runs) {
        log_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE, ErrorProperties::FATAL,
                  "[SOLVER(Model)] Couldn't start solver thread (server)");
        const auto [title, description] = get_localized_string_for_error(ErrorDomain::SOLVER, ErrorCases::UNREACHABLE);
        show_error_message(title, standard_error_message(description, "solver"), ActionDict::button("Ok"));
        Q_EMIT local_solver_error(QStringLiteral("Couldn't start solver thread (server)"));
        return false;
    }
    cprint(std::string(RED_COLOR) + "[SERVER] Solver is running" + END_COLOR);
    return true;
}

} // namespace tv
