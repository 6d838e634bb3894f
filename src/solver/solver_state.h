#pragma once

#include "solver/matrix_table.h"

#include <QMetaType>

namespace tv {

// The eight display tables of the node on display. A plain value: a copy holds its own tables, so a copy
// kept in a history step never changes with the model.
class SolverState {
public:
    const MatrixTable& strategy() const { return m_strategy; }
    const MatrixTable& evs_for_action() const { return m_evs_for_action; }
    const MatrixTable& range_ip() const { return m_range_ip; }
    const MatrixTable& range_oop() const { return m_range_oop; }
    const MatrixTable& equity_ip() const { return m_equity_ip; }
    const MatrixTable& equity_oop() const { return m_equity_oop; }
    const MatrixTable& ev_ip() const { return m_ev_ip; }
    const MatrixTable& ev_oop() const { return m_ev_oop; }

    // Store without any signal.
    void set_strategy(MatrixTable table) { m_strategy = std::move(table); }
    void set_evs_for_action(MatrixTable table) { m_evs_for_action = std::move(table); }
    void set_range_ip(MatrixTable table) { m_range_ip = std::move(table); }
    void set_range_oop(MatrixTable table) { m_range_oop = std::move(table); }
    void set_equity_ip(MatrixTable table) { m_equity_ip = std::move(table); }
    void set_equity_oop(MatrixTable table) { m_equity_oop = std::move(table); }
    void set_ev_ip(MatrixTable table) { m_ev_ip = std::move(table); }
    void set_ev_oop(MatrixTable table) { m_ev_oop = std::move(table); }

    bool operator==(const SolverState& other) const
    {
        return m_strategy == other.m_strategy && m_evs_for_action == other.m_evs_for_action
            && m_range_ip == other.m_range_ip && m_range_oop == other.m_range_oop
            && m_equity_ip == other.m_equity_ip && m_equity_oop == other.m_equity_oop && m_ev_ip == other.m_ev_ip
            && m_ev_oop == other.m_ev_oop;
    }
    bool operator!=(const SolverState& other) const { return !(*this == other); }

private:
    MatrixTable m_strategy;
    MatrixTable m_evs_for_action;
    MatrixTable m_range_ip;
    MatrixTable m_range_oop;
    MatrixTable m_equity_ip;
    MatrixTable m_equity_oop;
    MatrixTable m_ev_ip;
    MatrixTable m_ev_oop;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::SolverState)
