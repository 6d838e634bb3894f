#pragma once

#include "server_source.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "support/devserver_fixture.h"

#include <memory>
#include <string>

namespace tv::test {

// The stand-in server with a logged-in remote solver behind a solver controller, for the tests
// that walk trees through the server source.
struct ServerSolverSetup {
    std::unique_ptr<DevServerFixture> server;
    std::unique_ptr<ServerSource> source;
    std::unique_ptr<SolverController> solver;

    // False with `error` when the server or the connection cannot be set up.
    bool start(SolverModel& model, std::string& error)
    {
        server = std::make_unique<DevServerFixture>();
        if (!server->start()) {
            error = server->error().toStdString();
            return false;
        }
        source = std::make_unique<ServerSource>();
        if (!source->set_up(*server, error))
            return false;
        model.set_solver(source->take_solver(), SolverType::SERVER_SOLVER);
        solver = std::make_unique<SolverController>(&model);
        return true;
    }

    void stop()
    {
        if (solver)
            solver->exit_solver();
        source.reset();
        if (server)
            server->stop();
    }
};

} // namespace tv::test
