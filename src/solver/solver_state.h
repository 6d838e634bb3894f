#pragma once

#include "solver/matrix_table.h"

#include <QMetaType>

#include <memory>

namespace tv {

// A display table that is only read once stored: copies share it instead of copying its maps.
using SharedMatrixTable = std::shared_ptr<const MatrixTable>;

// The eight display tables of the node on display. A value: a stored table is never changed, only
// replaced, so a copy kept in a history step never changes with the model, and copying one costs eight
// shared pointers.
class SolverState {
public:
    const MatrixTable& strategy() const { return get(m_strategy); }
    const MatrixTable& evs_for_action() const { return get(m_evs_for_action); }
    const MatrixTable& range_ip() const { return get(m_range_ip); }
    const MatrixTable& range_oop() const { return get(m_range_oop); }
    const MatrixTable& equity_ip() const { return get(m_equity_ip); }
    const MatrixTable& equity_oop() const { return get(m_equity_oop); }
    const MatrixTable& ev_ip() const { return get(m_ev_ip); }
    const MatrixTable& ev_oop() const { return get(m_ev_oop); }

    // The stored tables themselves (never null), for readers that keep them.
    SharedMatrixTable shared_strategy() const { return shared(m_strategy); }
    SharedMatrixTable shared_evs_for_action() const { return shared(m_evs_for_action); }
    SharedMatrixTable shared_range_ip() const { return shared(m_range_ip); }
    SharedMatrixTable shared_range_oop() const { return shared(m_range_oop); }
    SharedMatrixTable shared_equity_ip() const { return shared(m_equity_ip); }
    SharedMatrixTable shared_equity_oop() const { return shared(m_equity_oop); }
    SharedMatrixTable shared_ev_ip() const { return shared(m_ev_ip); }
    SharedMatrixTable shared_ev_oop() const { return shared(m_ev_oop); }

    // Store without any signal.
    void set_strategy(MatrixTable table) { m_strategy = make(std::move(table)); }
    void set_evs_for_action(MatrixTable table) { m_evs_for_action = make(std::move(table)); }
    void set_range_ip(MatrixTable table) { m_range_ip = make(std::move(table)); }
    void set_range_oop(MatrixTable table) { m_range_oop = make(std::move(table)); }
    void set_equity_ip(MatrixTable table) { m_equity_ip = make(std::move(table)); }
    void set_equity_oop(MatrixTable table) { m_equity_oop = make(std::move(table)); }
    void set_ev_ip(MatrixTable table) { m_ev_ip = make(std::move(table)); }
    void set_ev_oop(MatrixTable table) { m_ev_oop = make(std::move(table)); }

    bool operator==(const SolverState& other) const
    {
        return same(m_strategy, other.m_strategy) && same(m_evs_for_action, other.m_evs_for_action)
            && same(m_range_ip, other.m_range_ip) && same(m_range_oop, other.m_range_oop)
            && same(m_equity_ip, other.m_equity_ip) && same(m_equity_oop, other.m_equity_oop)
            && same(m_ev_ip, other.m_ev_ip) && same(m_ev_oop, other.m_ev_oop);
    }
    bool operator!=(const SolverState& other) const { return !(*this == other); }

    // Equal content; a table shared by both is equal without a look at its maps.
    static bool same(const SharedMatrixTable& a, const SharedMatrixTable& b)
    {
        return a == b || get(a) == get(b);
    }

private:
    static const SharedMatrixTable& empty_table()
    {
        static const SharedMatrixTable empty = std::make_shared<const MatrixTable>();
        return empty;
    }
    static const MatrixTable& get(const SharedMatrixTable& table) { return table ? *table : *empty_table(); }
    static SharedMatrixTable shared(const SharedMatrixTable& table) { return table ? table : empty_table(); }
    static SharedMatrixTable make(MatrixTable table)
    {
        return table.empty() ? nullptr : std::make_shared<const MatrixTable>(std::move(table));
    }

    SharedMatrixTable m_strategy;
    SharedMatrixTable m_evs_for_action;
    SharedMatrixTable m_range_ip;
    SharedMatrixTable m_range_oop;
    SharedMatrixTable m_equity_ip;
    SharedMatrixTable m_equity_oop;
    SharedMatrixTable m_ev_ip;
    SharedMatrixTable m_ev_oop;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::SolverState)
Q_DECLARE_METATYPE(tv::SharedMatrixTable)
