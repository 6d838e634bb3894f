/*
 * Gives the shell plain functions over the solver model and controller, so a caller needs only
 * forward declarations. The model is made first because the controller takes it; after that each
 * function works on the object it is handed and keeps no state.
 */
#include "shell/solver_glue.h"

#include "foundation/logger.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"

namespace tv {

SolverModel* make_solver_model(QObject* parent)
{
    return new SolverModel(parent);
}

SolverController* make_solver_controller(SolverModel* model, QObject* parent)
{
    return new SolverController(model, nullptr, parent);
}

void attach_solver_model(SolverModel* model, AppController* controller, BaseClient* client)
{
    model->set_app_controller(controller);
    model->set_client(client);
}

void start_server_solver(SolverController* controller)
{
    controller->start_solver(SolverType::SERVER_SOLVER);
}

void exit_solver(SolverController* controller)
{
    controller->exit_solver();
}

bool restore_server_solver(SolverController* controller)
{
    SolverModel* model = controller->model();
    // A missing solver, or one of another type, is left untouched, and false tells the caller that
    // nothing was restored.
    if (model->solver() == nullptr || model->solver_type() != SolverType::SERVER_SOLVER)
        return false;
    model->restore_server_state();
    return true;
}

void log_solver_model_signals(SolverModel* model, QObject* context)
{
    // The context bounds both connections: Qt drops them when it or the model is destroyed.
    QObject::connect(model, &SolverModel::local_solver_error, context,
        [](const QString& text) { cprint("Solver - Error", text.toStdString()); });
    QObject::connect(model, &SolverModel::solver_changed, context,
        [](SolverType type) { cprint("Solver type changed to: ", static_cast<int>(type)); });
}

} // namespace tv
