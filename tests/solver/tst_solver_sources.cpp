#include "server_source.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "sources/local_solver.h"
#include "sources/solver_settings.h"
#include "support/devserver_fixture.h"
#include "support/near.h"

#include <QtTest>

#include <cmath>
#include <fstream>

using namespace tv;
using namespace tv::test;
using json = nlohmann::ordered_json;

namespace {

// Value-by-value comparison; the first difference is described in `where`. Maps keyed by combination or
// hand type are compared by key (their order follows the solver's suits); action and child maps in order.
bool same_value(double a, double b, const std::string& at, std::string& where)
{
    if (near(a, b))
        return true;
    where = at + ": " + std::to_string(a) + " vs " + std::to_string(b);
    return false;
}

bool is_hand_key(const std::string& key)
{
    return key.size() <= 4 && (key.size() < 4 || combination_index(key) >= 0);
}

template <typename V>
bool same_value(const OrderedMap<V>& a, const OrderedMap<V>& b, const std::string& at, std::string& where);

template <typename V>
bool same_value(
    const CombinationMap<V>& a, const CombinationMap<V>& b, const std::string& at, std::string& where)
{
    if (a.size() != b.size()) {
        where = at + ": " + std::to_string(a.size()) + " entries vs " + std::to_string(b.size());
        return false;
    }
    for (const auto& [key, value] : a) {
        const std::string name(key);
        const V* other = b.get(name);
        if (!other) {
            where = at + ": " + name + " missing";
            return false;
        }
        if (!same_value(value, *other, at + "/" + name, where))
            return false;
    }
    return true;
}

template <typename V>
bool same_value(const OrderedMap<V>& a, const OrderedMap<V>& b, const std::string& at, std::string& where)
{
    if (a.size() != b.size()) {
        where = at + ": " + std::to_string(a.size()) + " entries vs " + std::to_string(b.size());
        return false;
    }
    std::size_t i = 0;
    auto ib = b.begin();
    for (const auto& [key, value] : a) {
        const V* other = nullptr;
        if (is_hand_key(key)) {
            other = b.get(key);
        } else if (ib->first == key) {
            other = &ib->second;
        }
        if (!other) {
            where = at + ": key " + key + " at " + std::to_string(i) + " vs " + ib->first;
            return false;
        }
        if (!same_value(value, *other, at + "/" + key, where))
            return false;
        ++ib;
        ++i;
    }
    return true;
}

template <typename Map>
bool same_values(const Map& a, const Map& b, const std::string& at, std::string& where)
{
    return same_value(a, b, at, where);
}

bool same_table(const MatrixTable& a, const MatrixTable& b, std::string& where)
{
    if (a.empty() || b.empty()) {
        where = "a table is empty";
        return false;
    }
    if (a.hand_dict.has_value() != b.hand_dict.has_value() || a.hand_dict->index() != b.hand_dict->index()
        || a.hand_type_dict->index() != b.hand_type_dict->index()
        || a.range.has_value() != b.range.has_value() || a.overall.has_value() != b.overall.has_value()
        || a.total_ev.has_value() != b.total_ev.has_value()) {
        where = "different entries";
        return false;
    }
    bool same = std::visit(
        [&](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            return same_values(left, std::get<T>(*b.hand_dict), "hand_dict", where);
        },
        *a.hand_dict);
    same = same
        && std::visit(
            [&](const auto& left) {
                using T = std::decay_t<decltype(left)>;
                return same_values(left, std::get<T>(*b.hand_type_dict), "hand_type_dict", where);
            },
            *a.hand_type_dict);
    if (same && a.range)
        same = same_values(*a.range, *b.range, "range", where);
    if (same && a.overall)
        same = same_value(*a.overall, *b.overall, "overall", where);
    if (same && a.total_ev)
        same = same_value(*a.total_ev, *b.total_ev, "total-ev", where);
    return same;
}

} // namespace

// The same sample tree through both sources: the local bridge on the stand-in console and the server
// client on the stand-in server must give the same display tables.
class TestSolverSources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void same_tables_data();
    void same_tables();

private:
    std::unique_ptr<DevServerFixture> m_server;
    std::unique_ptr<ServerSource> m_source;
    SolverModel m_local_model;
    SolverModel m_server_model;
    std::unique_ptr<SolverController> m_local;
    std::unique_ptr<SolverController> m_remote;
    QString m_loaded;
};

void TestSolverSources::initTestCase()
{
    m_server = std::make_unique<DevServerFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_source = std::make_unique<ServerSource>();
    std::string error;
    QVERIFY2(m_source->set_up(*m_server, error), error.c_str());
    {
        std::ofstream settings(m_source->settings_file(), std::ios::app);
        settings << "solver_local_path=\"" << TARNVALE_TOOLS_DIR << "/console\"\n"
                 << "pio_version=standin\n"
                 << "test_tree_local_path=/trees/\n";
    }
    init_constants_from_config();

    m_local_model.set_solver(std::make_unique<local::Solver>("Doruri"), SolverType::LOCAL_SOLVER);
    m_local = std::make_unique<SolverController>(&m_local_model);

    auto remote = m_source->take_solver();
    m_server_model.set_solver(std::move(remote), SolverType::SERVER_SOLVER);
    m_remote = std::make_unique<SolverController>(&m_server_model);
    QCOMPARE(m_remote->current_solver_type(), SolverType::SERVER_SOLVER);
    QCOMPARE(m_local->current_solver_type(), SolverType::LOCAL_SOLVER);
}

void TestSolverSources::cleanupTestCase()
{
    if (m_local)
        m_local->exit_solver();
    if (m_remote)
        m_remote->exit_solver();
    m_source.reset();
    if (m_server)
        m_server->stop();
}

void TestSolverSources::same_tables_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("node");
    const QString rainbow = "HU_20bb_OPEN_2x_AhKd5c";
    QTest::newRow("flop root") << rainbow << "r:0";
    QTest::newRow("after a check") << rainbow << "r:0:c";
    QTest::newRow("facing the first bet") << rainbow << "first bet";
    QTest::newRow("turn after two checks") << rainbow << "r:0:c:c:Ts";
    // The sample values are drawn from the tree name and node id, so only flops that are their own
    // canonical form (every suit kept) name the same tree on both sides.
    QTest::newRow("other rainbow flop") << "HU_20bb_OPEN_2x_QhTd2c"
                                        << "r:0";
    QTest::newRow("monotone flop, river") << "HU_20bb_OPEN_2x_9c6c2c"
                                          << "r:0:c:c:Ah:c:c:3d";
}

void TestSolverSources::same_tables()
{
    QFETCH(QString, tree);
    QFETCH(QString, node);
    if (tree != m_loaded) {
        const json local = m_local->load_tree(tree.toStdString());
        const json remote = m_remote->load_tree(tree.toStdString());
        QCOMPARE(QString::fromStdString(local.dump()), QString(R"({"Status":"0"})"));
        QCOMPARE(QString::fromStdString(remote["response"].dump()), QString(R"({"Status":"0"})"));
        m_loaded = tree;
    }
    std::string id = node.toStdString();
    if (node == "first bet") {
        const auto children = m_local->check_solver_response_valid(m_local->show_children("r:0"));
        QVERIFY(children && children->children);
        for (const auto& [key, child] : *children->children)
            if (id == "first bet" && child.node_id.find(":b") != std::string::npos)
                id = child.node_id;
        QVERIFY(id != "first bet");
    }

    // Nothing carried over from the row before: each side must fill every table itself.
    for (SolverModel* model : { &m_local_model, &m_server_model })
        model->set_solver_state(SolverState {});
    std::string where;
    m_local->show_strategy(id);
    m_remote->show_strategy(id);
    QVERIFY2(same_table(m_local_model.strategy(), m_server_model.strategy(), where), where.c_str());
    for (const std::string position : { "IP", "OOP" }) {
        m_local->show_range(position, id);
        m_remote->show_range(position, id);
        m_local->show_equity(position, id);
        m_remote->show_equity(position, id);
        m_local->show_ev(position, id);
        m_remote->show_ev(position, id);
    }
    const std::pair<const char*, MatrixTable (SolverModel::*)() const> tables[] = {
        { "range_ip", &SolverModel::range_ip },
        { "range_oop", &SolverModel::range_oop },
        { "equity_ip", &SolverModel::equity_ip },
        { "equity_oop", &SolverModel::equity_oop },
        { "ev_ip", &SolverModel::ev_ip },
        { "ev_oop", &SolverModel::ev_oop },
    };
    for (const auto& [name, get] : tables) {
        const bool same = same_table((m_local_model.*get)(), (m_server_model.*get)(), where);
        QVERIFY2(same, (std::string(name) + " " + where).c_str());
    }
}

QTEST_GUILESS_MAIN(TestSolverSources)
#include "tst_solver_sources.moc"
