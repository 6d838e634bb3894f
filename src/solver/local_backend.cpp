/*
 * Builds the local solver and hands it over as a SolverBackend.
 */
#include "solver/solver_backends.h"

#include "sources/local_solver.h"

namespace tv {

std::unique_ptr<SolverBackend> make_local_solver(const std::string& name)
{
    return std::make_unique<local::Solver>(name);
}

} // namespace tv
