#pragma once

#include "foundation/enums.h"
#include "solver/solver_state.h"
#include "sources/solver_backend.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tv {

class AppController;
class BaseClient;

// What one solver access layer works with: the active backend and the display tables of the node on
// display, with one change signal per table.
class SolverModel : public QObject {
    Q_OBJECT
public:
    explicit SolverModel(QObject* parent = nullptr);
    ~SolverModel() override;

    // Copies taken under the model's lock.
    MatrixTable strategy() const;
    MatrixTable evs_for_action() const;
    MatrixTable range_ip() const;
    MatrixTable range_oop() const;
    MatrixTable equity_ip() const;
    MatrixTable equity_oop() const;
    MatrixTable ev_ip() const;
    MatrixTable ev_oop() const;

    // Each setter stores and emits the table's signal, also when the table is unchanged.
    void set_strategy(MatrixTable table);
    void set_evs_for_action(MatrixTable table);
    void set_range_ip(MatrixTable table);
    void set_range_oop(MatrixTable table);
    void set_equity_ip(MatrixTable table);
    void set_equity_oop(MatrixTable table);
    void set_ev_ip(MatrixTable table);
    void set_ev_oop(MatrixTable table);

    // Cheap: the copy shares the stored tables.
    SolverState solver_state() const;
    // Emits the signal of every table that differs from the current one, then solver_state_changed.
    void set_solver_state(const SolverState& state);

    // The active backend (none before the first start).
    SolverBackend* solver() const { return m_solver.get(); }
    // The type of the active backend; none before the first start.
    std::optional<SolverType> solver_type() const { return m_solver ? m_solver_type : std::nullopt; }
    // Ends the active backend and starts one of the type.
    void set_solver(SolverType type);
    // The same with a backend made elsewhere; it becomes the active one whether it runs or not.
    void set_solver(std::unique_ptr<SolverBackend> backend, SolverType type);

    void set_app_controller(AppController* controller) { m_app_controller = controller; }
    // The client whose connection carries the server source's requests. A connection it has to open
    // again gets this model's server state back first (restore_server_state).
    void set_client(BaseClient* client);
    AppController* app_controller() const { return m_app_controller; }
    BaseClient* client() const { return m_client; }

    // The tree the server source has loaded last (empty: none); a new connection loads it again.
    void set_loaded_tree(const std::string& tree_name);
    std::string loaded_tree() const;
    // The server keeps its solver per connection: on a new one, starts the server's solver again and
    // loads the tree it had. True when the server source runs again; false without a server source
    // or when its start failed (reported as at every start).
    bool restore_server_state();

Q_SIGNALS:
    // The stored table itself: a queued receiver gets a pointer, not a copy of the maps.
    void strategy_changed(const tv::SharedMatrixTable& table);
    void evs_for_action_changed(const tv::SharedMatrixTable& table);
    void range_ip_changed(const tv::SharedMatrixTable& table);
    void range_oop_changed(const tv::SharedMatrixTable& table);
    void equity_ip_changed(const tv::SharedMatrixTable& table);
    void equity_oop_changed(const tv::SharedMatrixTable& table);
    void ev_ip_changed(const tv::SharedMatrixTable& table);
    void ev_oop_changed(const tv::SharedMatrixTable& table);
    void solver_changed(tv::SolverType type);
    void local_solver_error(QString text);
    void solver_state_changed();

private:
    bool start_backend(SolverBackend& backend, SolverType type);
    void stop_active();

    mutable std::mutex m_state_mutex;
    SolverState m_state;
    std::unique_ptr<SolverBackend> m_solver;
    std::optional<SolverType> m_solver_type;
    AppController* m_app_controller = nullptr;
    BaseClient* m_client = nullptr;
    std::string m_loaded_tree; // under m_state_mutex
};

} // namespace tv
