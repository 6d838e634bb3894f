#pragma once

#include "sources/solver_backend.h"

#include <memory>
#include <string>

namespace tv {

class AppController;
class BaseClient;

// The two sources, each made in a file of its own.
std::unique_ptr<SolverBackend> make_local_solver(const std::string& name);
std::unique_ptr<SolverBackend> make_server_solver(BaseClient* client, AppController* controller);

} // namespace tv
