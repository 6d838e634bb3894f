/*
 * Builds the remote solver from the host and port of the server settings and attaches the
 * controller.
 */
#include "solver/solver_backends.h"

#include "server/remote_solver.h"
#include "server/server_settings.h"

namespace tv {

std::unique_ptr<SolverBackend> make_server_solver(BaseClient* client, AppController* controller)
{
    const auto settings = server_settings();
    auto remote = std::make_unique<remote::Solver>(settings.host, settings.port, REQUEST_TIMEOUT);
    // Without a client the solver keeps its own default.
    if (client)
        remote->set_base_client(client);
    remote->set_app_controller(controller);
    return remote;
}

} // namespace tv
