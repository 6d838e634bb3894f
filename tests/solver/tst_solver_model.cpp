#include "fake_backend.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace tv;
using tv::testing::FakeBackend;

namespace {

const char* const TABLES[]
    = { "strategy", "evs_for_action", "range_ip", "range_oop", "equity_ip", "equity_oop", "ev_ip", "ev_oop" };

MatrixTable table_of(double value)
{
    MatrixTable table;
    CombinationValues values;
    values.insert_or_assign("AhKd", value);
    table.hand_dict = values;
    table.hand_type_dict = HandTypeValues { { "AKo", value } };
    return table;
}

void set_table(SolverState& state, const QString& name, const MatrixTable& table)
{
    const std::map<QString, std::function<void()>> setters = {
        { "strategy", [&] { state.set_strategy(table); } },
        { "evs_for_action", [&] { state.set_evs_for_action(table); } },
        { "range_ip", [&] { state.set_range_ip(table); } },
        { "range_oop", [&] { state.set_range_oop(table); } },
        { "equity_ip", [&] { state.set_equity_ip(table); } },
        { "equity_oop", [&] { state.set_equity_oop(table); } },
        { "ev_ip", [&] { state.set_ev_ip(table); } },
        { "ev_oop", [&] { state.set_ev_oop(table); } },
    };
    setters.at(name)();
}

// Records the model's signals by name, in emission order.
QStringList* record_signals(SolverModel& model, QObject* context)
{
    auto* names = new QStringList;
    QObject::connect(context, &QObject::destroyed, [names] { delete names; });
    auto add = [names](const char* name) { return [names, name] { names->append(name); }; };
    QObject::connect(&model, &SolverModel::strategy_changed, context, add("strategy"));
    QObject::connect(&model, &SolverModel::evs_for_action_changed, context, add("evs_for_action"));
    QObject::connect(&model, &SolverModel::range_ip_changed, context, add("range_ip"));
    QObject::connect(&model, &SolverModel::range_oop_changed, context, add("range_oop"));
    QObject::connect(&model, &SolverModel::equity_ip_changed, context, add("equity_ip"));
    QObject::connect(&model, &SolverModel::equity_oop_changed, context, add("equity_oop"));
    QObject::connect(&model, &SolverModel::ev_ip_changed, context, add("ev_ip"));
    QObject::connect(&model, &SolverModel::ev_oop_changed, context, add("ev_oop"));
    QObject::connect(&model, &SolverModel::solver_state_changed, context, add("solver_state_changed"));
    return names;
}

} // namespace

class TestSolverModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void set_solver_state_signals_data();
    void set_solver_state_signals();
    void setter_emits_every_time();
    void copies_are_deep();
    void start_results_data();
    void start_results();
    void new_start_exits_the_old_backend();
};

void TestSolverModel::set_solver_state_signals_data()
{
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("nothing changed") << QStringList {};
    QTest::newRow("one table") << QStringList { "equity_oop" };
    QTest::newRow("two tables") << QStringList { "range_ip", "ev_oop" };
    QStringList all;
    for (const char* name : TABLES)
        all << name;
    QTest::newRow("every table") << all;
}

void TestSolverModel::set_solver_state_signals()
{
    QFETCH(QStringList, changed);
    SolverModel model;
    SolverState start;
    for (const char* name : TABLES)
        set_table(start, name, table_of(1.0));
    model.set_solver_state(start);
    QObject context;
    QStringList* names = record_signals(model, &context);
    SolverState next = start;
    // Filled in reverse so that the emission order comes from the model, not from the test.
    for (int i = changed.size() - 1; i >= 0; --i)
        set_table(next, changed[i], table_of(2.0));
    model.set_solver_state(next);
    QCOMPARE(*names, changed + QStringList { "solver_state_changed" });
    QVERIFY(model.solver_state() == next);
}

void TestSolverModel::setter_emits_every_time()
{
    SolverModel model;
    QSignalSpy spy(&model, &SolverModel::strategy_changed);
    model.set_strategy(table_of(0.5));
    model.set_strategy(table_of(0.5));
    QCOMPARE(spy.count(), 2);
    QVERIFY(*spy.at(1).at(0).value<SharedMatrixTable>() == table_of(0.5));
}

void TestSolverModel::copies_are_deep()
{
    SolverModel model;
    SolverController controller(&model);
    for (const char* name : TABLES) {
        SolverState state = model.solver_state();
        set_table(state, name, table_of(3.0));
        model.set_solver_state(state);
    }
    const SolverState kept = model.solver_state();
    controller.reset_statistics();
    QVERIFY(model.range_ip().empty() && model.ev_oop().empty());
    QVERIFY(!model.strategy().empty() && !model.evs_for_action().empty());
    QVERIFY(kept.range_ip() == table_of(3.0));
    QVERIFY(kept.equity_oop() == table_of(3.0));
    QVERIFY(kept.ev_ip() == table_of(3.0));
}

void TestSolverModel::start_results_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("startReply");
    QTest::addColumn<QString>("error");
    QTest::newRow("local runs") << int(SolverType::LOCAL_SOLVER) << "true"
                                << "";
    QTest::newRow("local fails") << int(SolverType::LOCAL_SOLVER) << "false"
                                 << "Couldn't start solver thread (local)";
    QTest::newRow("server runs") << int(SolverType::SERVER_SOLVER) << R"({"response": true})"
                                 << "";
    QTest::newRow("server error") << int(SolverType::SERVER_SOLVER)
                                  << R"({"error": "Connection couldn't be established"})"
                                  << "Couldn't start solver thread (server)";
    QTest::newRow("server false response") << int(SolverType::SERVER_SOLVER) << R"({"response": false})"
                                           << "Couldn't start solver thread (server)";
}

void TestSolverModel::start_results()
{
    QFETCH(int, type);
    QFETCH(QString, startReply);
    QFETCH(QString, error);
    SolverModel model;
    QSignalSpy changed(&model, &SolverModel::solver_changed);
    QSignalSpy errors(&model, &SolverModel::local_solver_error);
    auto backend = std::make_unique<FakeBackend>();
    backend->start_reply = nlohmann::ordered_json::parse(startReply.toStdString());
    FakeBackend* raw = backend.get();
    model.set_solver(std::move(backend), SolverType(type));
    // A backend that failed to start stays the active one.
    QCOMPARE(model.solver(), static_cast<SolverBackend*>(raw));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<SolverType>(), SolverType(type));
    QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QCOMPARE(errors.at(0).at(0).toString(), error);
}

void TestSolverModel::new_start_exits_the_old_backend()
{
    // The old backend is destroyed on replacement; it leaves what it saw behind.
    struct Watched : FakeBackend {
        std::vector<std::string>* seen = nullptr;
        ~Watched() override { *seen = calls(); }
    };
    std::vector<std::string> seen;
    auto first = std::make_unique<Watched>();
    first->seen = &seen;
    SolverModel model;
    model.set_solver(std::move(first), SolverType::SERVER_SOLVER);
    model.set_solver(std::make_unique<FakeBackend>(), SolverType::LOCAL_SOLVER);
    QCOMPARE(seen, (std::vector<std::string> { "start", "exit" }));
}

QTEST_GUILESS_MAIN(TestSolverModel)
#include "tst_solver_model.moc"
