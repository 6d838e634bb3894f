#pragma once

// What the viewer tests that reach the stand-in server share: the application-wide job queue, the
// server solver, and the program's own run files read again after the server set-up moved the folders.
#include "server/renewing_controller.h"
#include "solver/server_solver_setup.h"

#include "foundation/constants.h"
#include "solver/solver_model.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"

#include <memory>
#include <string>

namespace tv::test {

struct ViewerServerEnv {
    RenewingController app;
    std::unique_ptr<SolverWorker> worker;
    SolverModel solver_model;
    ServerSolverSetup setup;

    // Empty on success, else what failed.
    std::string start()
    {
        const std::string catalogues = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
        if (!get_selector_dict(catalogues) || !get_selector_dict_preflop(catalogues))
            return "the preflop catalogues could not be read";
        worker.reset(create_solver_worker(&app));
        if (!worker)
            return "no job queue";
        worker->start_worker();
        std::string error;
        if (!setup.start(solver_model, error))
            return error;
        init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
        return {};
    }
    void stop()
    {
        worker.reset();
        setup.stop();
    }
};

} // namespace tv::test
