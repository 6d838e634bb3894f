#pragma once

class QObject;

namespace tv {

class AppController;
class BaseClient;
class SolverController;
class SolverModel;

// The shell's few uses of the solver layer, kept in a file of their own: the solver layer's answer
// header and the server protocol header cannot be included in one file.
SolverModel* make_solver_model(QObject* parent);
SolverController* make_solver_controller(SolverModel* model, QObject* parent);
void attach_solver_model(SolverModel* model, AppController* controller, BaseClient* client);
void start_server_solver(SolverController* controller);
void exit_solver(SolverController* controller);
// On a new connection: the server source's solver started again there, with the tree it had loaded.
// False when there is no server source to restore.
bool restore_server_solver(SolverController* controller);
// The console lines for the solver model's error and type-change signals.
void log_solver_model_signals(SolverModel* model, QObject* context);

} // namespace tv
