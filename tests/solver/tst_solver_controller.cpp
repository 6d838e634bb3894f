/*
 * Checks SolverController and the SolverModel behind it by feeding canned answers through a
 * FakeBackend and reading back what was returned, stored, signalled and logged. Setup wires the
 * three together; a test then sets the reply, calls the controller and inspects the model's tables
 * or the recorded calls. Answers come in two shapes: bare from a local solver, wrapped in
 * "response" from a server. Two tests hold a call on a second thread with the latch to see what
 * the controller does while busy.
 */
#include "fake_backend.h"
#include "foundation/logger.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "sources/error_handler.h"
#include "support/recording_controller.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using namespace tv;
using tv::testing::combination_table;
using tv::testing::FakeBackend;
using tv::testing::node_json;
using json = nlohmann::ordered_json;

namespace {

// The controller keeps a pointer to the model, so the model is declared first and destroyed last.
// The model owns the backend; `backend` is a plain pointer for setting replies and reading calls,
// valid as long as the model keeps that solver.
struct Setup {
    SolverModel model;
    SolverController controller { &model };
    FakeBackend* backend = nullptr;

    explicit Setup(SolverType type = SolverType::LOCAL_SOLVER)
    {
        auto fake = std::make_unique<FakeBackend>();
        backend = fake.get();
        // Installing the solver already makes one "start" call, so the list of calls is not empty
        // when a test begins.
        model.set_solver(std::move(fake), type);
    }
};

// Builds a bare strategy answer for the root node in which each action has the same frequency for
// all combinations. "Position" and "Ev" are left out; tests that need them add them, and server
// tests wrap the result in "response".
json strategy_payload(const std::vector<std::pair<std::string, double>>& actions)
{
    json strategy = json::object();
    for (const auto& [label, frequency] : actions)
        strategy[label] = combination_table(frequency);
    return { { "Range", combination_table(1.0) }, { "Strategy", strategy },
        { "Node", node_json("r:0", "OOP_DEC", { "0", "0", "5" }, int(actions.size())) } };
}

// Runs one operation by name, as a caller would.
json call(SolverController& controller, const QString& operation)
{
    if (operation == "load_tree")
        return controller.load_tree("HU_20bb_OPEN_AhKd5c");
    if (operation == "show_strategy")
        return controller.show_strategy("r:0");
    if (operation == "show_range")
        return controller.show_range("IP", "r:0");
    if (operation == "exit_solver")
        return controller.exit_solver();
    // The line end makes this node id one that the input check refuses when the controller is
    // idle.
    if (operation == "bad_node")
        return controller.show_strategy("r:0\nexit");
    if (operation == "start_solver")
        return controller.start_solver(SolverType::LOCAL_SOLVER);
    // Serves "solver_time" and also any name not listed above.
    return controller.solver_time();
}

} // namespace

// Qt Test calls the function ending in _data first and then runs its partner once for each row.
// The slots run in the order of declaration, after initTestCase().
class TestSolverController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void solver_failure_is_reported_data();
    void solver_failure_is_reported();
    void new_connection_loads_the_last_tree_data();
    void new_connection_loads_the_last_tree();
    void busy_rule_data();
    void busy_rule();
    void reset_statistics_while_busy();
    void refused_input_data();
    void refused_input();
    void local_tree_path();
    void validity_data();
    void validity();
    void strategy_labels_below_one_big_blind_merge();
    void strategy_keeps_action_values_data();
    void strategy_keeps_action_values();
    void server_strategy_sets_action_values();
    void strategy_read_for_the_caller_data();
    void strategy_read_for_the_caller();
    void ev_is_shifted_by_the_put_in_amount();
    void range_and_equity_tables();
    void children_keep_the_solver_order();
    void missing_strategy_stores_empty_tables();

private:
    // Both members last as long as the test object, since the log paths point into this folder and
    // the error handler keeps the address of the reporter.
    QTemporaryDir m_logs;
    tv::test::RecordingController m_reporter;
};

// Sends the log and the error log to the temporary folder and the user messages to the recorder,
// before a test can cause an error.
void TestSolverController::initTestCase()
{
    init_path(m_logs.filePath("log.txt").toStdString());
    init_error_path(m_logs.filePath("errors.txt").toStdString());
    init_error_handler(&m_reporter);
}

void TestSolverController::solver_failure_is_reported_data()
{
    // The enum travels as an int, which QFETCH can read without registering a type of its own.
    QTest::addColumn<int>("type");
    // The name does two jobs: call() picks the operation by it, and the message and the log line
    // have to contain it.
    QTest::addColumn<QString>("operation");
    const int local = int(SolverType::LOCAL_SOLVER), server = int(SolverType::SERVER_SOLVER);
    QTest::newRow("server strategy") << server << "show_strategy";
    QTest::newRow("server tree load") << server << "load_tree";
    QTest::newRow("server range") << server << "show_range";
    QTest::newRow("server time") << server << "solver_time";
    QTest::newRow("local strategy") << local << "show_strategy";
    QTest::newRow("local tree load") << local << "load_tree";
}

// A failure inside a solver's answer reaches the error log and the user, naming the operation.
void TestSolverController::solver_failure_is_reported()
{
    QFETCH(int, type);
    QFETCH(QString, operation);
    // The same failure is sent in both shapes, so the report must not depend on whether the answer
    // came in a "response".
    const json failure = { { "Error", { { "-2", { "ERROR: no tree loaded" } } } } };
    Setup setup { SolverType(type) };
    setup.backend->reply
        = SolverType(type) == SolverType::SERVER_SOLVER ? json { { "response", failure } } : failure;
    QFile errors(m_logs.filePath("errors.txt"));
    // Earlier rows and tests write to the same error log, so its size is kept and the check
    // further down reads just what this row added.
    const qint64 errors_before = errors.size();
    QCoreApplication::processEvents(); // what the start reported
    // Drops the messages of the setup, so that the count of one below belongs to this operation.
    m_reporter.messages.clear();

    call(setup.controller, operation);
    // Runs the event loop until the message has arrived, as it need not be there when the call
    // returns.
    QTRY_COMPARE(m_reporter.messages.size(), std::size_t(1));
    const QString message = QString::fromStdString(m_reporter.messages.front().message);
    QVERIFY2(message.contains("ERROR: no tree loaded"), qPrintable(message));
    QVERIFY2(message.contains("(f:" + operation + ")"), qPrintable(message));
    QVERIFY(m_reporter.messages.front().first.is_button());
    QVERIFY(errors.open(QIODevice::ReadOnly));
    errors.seek(errors_before);
    const QByteArray added = errors.readAll();
    QVERIFY2(added.contains("[SOLVER-CONTROLLER] The solver answered " + operation.toUtf8()
                 + " with an error: ERROR: no tree loaded"),
        added.constData());
    // One line, with no terminal codes in it.
    QCOMPARE(added.count('\n'), 1);
    QVERIFY(!added.contains('\x1b'));
}

void TestSolverController::new_connection_loads_the_last_tree_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("load_status");
    QTest::addColumn<QStringList>("calls");
    const int local = int(SolverType::LOCAL_SOLVER), server = int(SolverType::SERVER_SOLVER);
    // Status "0" means the tree was loaded, so the restore starts the solver and loads it again.
    QTest::newRow("server tree loaded")
        << server << "0" << QStringList { "start", "load_tree HU_20bb_OPEN_AhKd5c" };
    // With status "2" no tree was loaded, so there is nothing to repeat after the start.
    QTest::newRow("server tree not present") << server << "2" << QStringList { "start" };
    // A local solver has no server state: no calls are made and restore_server_state() returns
    // false.
    QTest::newRow("local source") << local << "0" << QStringList {};
}

// What a new server connection has to set up again: the solver started and the tree loaded last.
void TestSolverController::new_connection_loads_the_last_tree()
{
    QFETCH(int, type);
    QFETCH(QString, load_status);
    QFETCH(QStringList, calls);
    Setup setup { SolverType(type) };
    const json status = { { "Status", load_status.toStdString() } };
    setup.backend->reply
        = SolverType(type) == SolverType::SERVER_SOLVER ? json { { "response", status } } : status;
    // Set after the setup has made its own start, so this reply answers the start that the restore
    // makes.
    setup.backend->start_reply
        = SolverType(type) == SolverType::SERVER_SOLVER ? json { { "response", true } } : json(true);
    setup.controller.load_tree("HU_20bb_OPEN_AhKd5c");
    // Counts the calls of the setup and of the load above, so that the loop below collects those
    // of the restore alone.
    const std::size_t before = setup.backend->calls().size();

    QCOMPARE(setup.model.restore_server_state(), !calls.isEmpty());
    QStringList made;
    const auto all = setup.backend->calls();
    for (std::size_t i = before; i < all.size(); ++i)
        made << QString::fromStdString(all[i]);
    QCOMPARE(made, calls);
}

void TestSolverController::busy_rule_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("second load_tree") << "load_tree";
    QTest::newRow("show_strategy") << "show_strategy";
    QTest::newRow("show_range") << "show_range";
    QTest::newRow("exit at close") << "exit_solver";
    QTest::newRow("solver start") << "start_solver";
    // While a call runs, even a bad node id gets the plain busy answer, with no "Error" entry and
    // no signal. The busy check therefore has to come before the input check.
    QTest::newRow("bad input is not refused while busy") << "bad_node";
}

// One thread is held inside load_tree while the test thread asks for a second operation. The
// second has to return an empty object at once, without a signal and without reaching the backend;
// the first still gets its full reply after the latch opens.
void TestSolverController::busy_rule()
{
    QFETCH(QString, second);
    Setup setup;
    setup.backend->reply = { { "Status", "0" } };
    setup.backend->close_latch();
    const std::size_t calls_before = setup.backend->calls().size();
    json first_reply;
    std::thread first([&] { first_reply = setup.controller.load_tree("HU_20bb_OPEN_AhKd5c"); });
    // Without this wait the second operation could overtake the first thread and find the
    // controller idle.
    setup.backend->wait_for_call(calls_before + 1);
    QVERIFY(setup.controller.is_running());
    QSignalSpy errors(&setup.controller, &SolverController::solver_error_signal);
    const json second_reply = call(setup.controller, second);
    QVERIFY(second_reply.is_object() && second_reply.empty());
    QCOMPARE(errors.count(), 0);
    setup.backend->open_latch();
    // The join comes before the checks below, because the other thread writes first_reply and ends
    // the busy state.
    first.join();
    QCOMPARE(QString::fromStdString(first_reply.dump()), QString(R"({"Status":"0"})"));
    // One call more than before: the held load_tree. The second operation left no trace.
    QCOMPARE(setup.backend->calls().size(), calls_before + 1);
    QVERIFY(!setup.controller.is_running());
}

// The reset has to work while a call is held: if it waited for that call it would never return, as
// the latch is opened after it. It clears the range and signals once, but keeps the strategy.
void TestSolverController::reset_statistics_while_busy()
{
    Setup setup;
    MatrixTable table;
    // A dictionary without entries is enough to make the table count as not empty, so the clearing
    // can be seen.
    table.hand_dict = CombinationValues {};
    setup.model.set_range_ip(table);
    setup.model.set_strategy(table);
    setup.backend->close_latch();
    std::thread first([&] { setup.controller.solver_time(); });
    // The two calls are the "start" of the setup and the solver_time of the thread.
    setup.backend->wait_for_call(2);
    QSignalSpy spy(&setup.model, &SolverModel::range_ip_changed);
    setup.controller.reset_statistics();
    setup.backend->open_latch();
    first.join();
    QCOMPARE(spy.count(), 1);
    QVERIFY(setup.model.range_ip().empty());
    QVERIFY(!setup.model.strategy().empty());
}

void TestSolverController::refused_input_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::newRow("tree name with a path") << "load_tree"
                                           << "HU_20bb_OPEN_/../../AhKd5c";
    QTest::newRow("tree name with a line end") << "load_tree"
                                               << "HU_20bb_OPEN_AhKd5c\nexit";
    QTest::newRow("tree name of an unknown spot") << "load_tree"
                                                  << "XX_20bb_OPEN_AhKd5c";
    QTest::newRow("tree name without flop") << "load_tree"
                                            << "HU_20bb_OPEN";
    QTest::newRow("node with a second command") << "show_node"
                                                << "r:0\nexit";
    QTest::newRow("node with a blank") << "show_strategy"
                                       << "r:0 r:0";
    QTest::newRow("node of another root") << "show_children"
                                          << "r:1:c";
    QTest::newRow("range of nobody") << "show_range"
                                     << "MID";
    // The id has 3 + 2 * 10000 = 20003 characters and is well formed otherwise, so its length is
    // the reason for the refusal.
    QTest::newRow("20 KB node id") << "show_node"
                                   << "r:0" + QString(":c").repeated(10000);
    // Here 511 steps of ":c" and one ":f" make 512 steps after the root, or 3 + 1022 + 2 = 1027
    // characters.
    QTest::newRow("node id one past the length bound") << "show_strategy"
                                                       << "r:0" + QString(":c").repeated(511) + ":f";
    QTest::newRow("100 KB tree name") << "load_tree"
                                      << "HU_20bb" + QString("_OPEN").repeated(20000) + "_AhKd5c";
}

// A refused input has to give an "Error" reply and one signal, and must not reach the backend. The
// argument is a tree name, a node id or, for show_range, a position with a good node beside it.
void TestSolverController::refused_input()
{
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    Setup setup;
    QSignalSpy errors(&setup.controller, &SolverController::solver_error_signal);
    const std::string text = argument.toStdString();
    json reply;
    if (operation == "load_tree")
        reply = setup.controller.load_tree(text);
    else if (operation == "show_node")
        reply = setup.controller.show_node(text);
    else if (operation == "show_strategy")
        reply = setup.controller.show_strategy(text);
    else if (operation == "show_children")
        reply = setup.controller.show_children(text);
    else
        reply = setup.controller.show_range(text, "r:0");
    QVERIFY(reply.contains("Error"));
    QCOMPARE(errors.count(), 1);
    // Just the "start" of the setup is there, so no part of the refused text was passed on.
    QCOMPARE(setup.backend->calls(), std::vector<std::string> { "start" });
}

// The path has one folder for the part before the first underscore, one for the name without its
// flop, and then the full name with ".cfr". The two cases show that a slash at the end of the base
// folder makes no difference.
void TestSolverController::local_tree_path()
{
    QCOMPARE(QString::fromStdString(SolverController::local_tree_path("/trees/", "HU_20bb_OPEN_2x_AhKd5c")),
        QString("/trees/HU/HU_20bb_OPEN_2x/HU_20bb_OPEN_2x_AhKd5c.cfr"));
    QCOMPARE(QString::fromStdString(SolverController::local_tree_path("/trees", "BBvsSB_05bb_LIMP_7s7h7d")),
        QString("/trees/BBvsSB/BBvsSB_05bb_LIMP/BBvsSB_05bb_LIMP_7s7h7d.cfr"));
}

void TestSolverController::validity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    // An empty text means that no signal is expected; a reply can be invalid without one.
    QTest::addColumn<QString>("signal");
    const int local = int(SolverType::LOCAL_SOLVER), server = int(SolverType::SERVER_SOLVER);
    QTest::newRow("local status") << local << R"({"Status": "0"})" << true << "";
    // An "Error" entry that is an object is signalled as compact JSON, so the blanks of the reply
    // are gone.
    QTest::newRow("local error entry")
        << local << R"({"Error": {"-2": ["ERROR: no tree"]}})" << false << R"({"-2":["ERROR: no tree"]})";
    QTest::newRow("no reply") << local << "null" << false << "";
    QTest::newRow("local not a dictionary") << local << "[1, 2]" << false << "Unexpected response type";
    QTest::newRow("server payload") << server << R"({"response": {"Status": "0"}})" << true << "";
    // A lower-case "error" in place of "response" marks a failed connection: the reply is invalid,
    // but this check emits no solver error.
    QTest::newRow("server connection failure")
        << server << R"({"error": "Connection couldn't be established"})" << false << "";
    QTest::newRow("server payload not a dictionary")
        << server << R"({"response": "0"})" << false << "Unexpected response type";
    // An "Error" entry that is a string is signalled as its bare text, without quotes.
    QTest::newRow("server solver failure")
        << server << R"({"response": {"Error": "solver down"}})" << false << "solver down";
}

// check_solver_response_valid() is called directly here; it returns a parsed payload for a valid
// reply and an empty optional otherwise.
void TestSolverController::validity()
{
    QFETCH(int, type);
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    QFETCH(QString, signal);
    Setup setup { SolverType(type) };
    QSignalSpy errors(&setup.controller, &SolverController::solver_error_signal);
    const auto payload = setup.controller.check_solver_response_valid(json::parse(reply.toStdString()));
    QCOMPARE(payload.has_value(), valid);
    QCOMPARE(errors.count(), signal.isEmpty() ? 0 : 1);
    if (!signal.isEmpty())
        QCOMPARE(errors.at(0).at(0).toString(), signal);
}

// Bets below one big blind share the label "BET 1.0" and their frequencies add up: 0.25 for "BET
// 0.5" and 0.25 for "BET 0.8" give 0.5. The merged label keeps the place of the first of them,
// ahead of "CHECK".
void TestSolverController::strategy_labels_below_one_big_blind_merge()
{
    Setup setup;
    setup.backend->reply = strategy_payload({ { "BET 0.5", 0.25 }, { "CHECK", 0.5 }, { "BET 0.8", 0.25 } });
    setup.controller.show_strategy("r:0");
    const MatrixTable table = setup.model.strategy();
    const auto* hands = table.hand_dict_as<CombinationActions>();
    QVERIFY(hands);
    const auto* cell = hands->get("AhKd");
    QVERIFY(cell);
    QCOMPARE(cell->keys(), (std::vector<std::string> { "BET 1.0", "CHECK" }));
    QCOMPARE(*cell->get("BET 1.0"), 0.5);
    QCOMPARE(*cell->get("CHECK"), 0.5);
    const auto* types = table.hand_type_dict_as<KeyedHandTypeValues>();
    QVERIFY(types);
    // There are 13 * 13 = 169 hand types: pairs, suited and offsuit hands.
    QCOMPARE(int(types->size()), 169);
    QCOMPARE(*types->get("AKo")->get("BET 1.0"), 0.5);
}

void TestSolverController::strategy_keeps_action_values_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("local answer without Position and Ev") << false;
    QTest::newRow("server answer with an empty Ev") << true;
}

// An answer with no action values, or with an empty set of them, must leave the stored ones alone
// while the strategy itself is replaced.
void TestSolverController::strategy_keeps_action_values()
{
    QFETCH(bool, server);
    Setup setup { server ? SolverType::SERVER_SOLVER : SolverType::LOCAL_SOLVER };
    MatrixTable kept;
    // One field set is enough to tell the kept table from a default one if it were overwritten.
    kept.total_ev = 1.0;
    setup.model.set_evs_for_action(kept);
    json payload = strategy_payload({ { "CHECK", 1.0 } });
    if (server) {
        payload["Position"] = "IP";
        payload["Ev"] = json::object();
        // The payload is copied into the new object before the assignment replaces it.
        payload = { { "response", payload } };
    }
    setup.backend->reply = payload;
    setup.controller.show_strategy("r:0");
    QVERIFY(setup.model.evs_for_action() == kept);
    QVERIFY(!setup.model.strategy().empty());
}

void TestSolverController::server_strategy_sets_action_values()
{
    Setup setup { SolverType::SERVER_SOLVER };
    json payload = strategy_payload({ { "CHECK", 0.5 }, { "BET 3", 0.5 } });
    // IP has put in 1.5, the second size, which is 15 chips at 10 chips to the unit. That amount
    // is added to the values of the children below.
    payload["Node"] = node_json("r:0:c", "IP_DEC", { "0", "1.5", "5" }, 2);
    payload["Position"] = "IP";
    payload["Ev"] = { { "r:0:c:c", combination_table(5.0) }, { "r:0:c:b30", combination_table(-15.0) } };
    setup.backend->reply = { { "response", payload } };
    setup.controller.show_strategy("r:0:c");
    const MatrixTable table = setup.model.evs_for_action();
    const auto* hands = table.hand_dict_as<KeyedCombinationValues>();
    QVERIFY(hands);
    // The values are keyed by the id of the child node, in the order in which the answer lists
    // them.
    QCOMPARE(hands->keys(), (std::vector<std::string> { "r:0:c:c", "r:0:c:b30" }));
    // (chips + 15 put in) / 10
    QCOMPARE(*hands->get("r:0:c:c")->get("AhKd"), 2.0);
    // The raw value is -15, so (-15 + 15) / 10 = 0.
    QCOMPARE(*hands->get("r:0:c:b30")->get("AhKd"), 0.0);
    const auto* types = table.hand_type_dict_as<KeyedHandTypeValues>();
    QVERIFY(types);
    QCOMPARE(*types->get("r:0:c:c")->get("AKo"), 2.0);
}

void TestSolverController::strategy_read_for_the_caller_data()
{
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid answer") << true;
    QTest::newRow("answer with a solver error") << false;
}

// The caller that builds the strategy table itself gets the answer as read; the per-action values are
// stored as show_strategy stores them, the strategy table is not.
void TestSolverController::strategy_read_for_the_caller()
{
    QFETCH(bool, valid);
    Setup setup { SolverType::SERVER_SOLVER };
    json payload = strategy_payload({ { "CHECK", 0.5 }, { "BET 3", 0.5 } });
    payload["Node"] = node_json("r:0:c", "IP_DEC", { "0", "1.5", "5" }, 2);
    payload["Position"] = "IP";
    payload["Ev"] = { { "r:0:c:c", combination_table(5.0) }, { "r:0:c:b30", combination_table(-15.0) } };
    // The payload stays complete apart from the added error, so the test shows that the error
    // alone keeps the action values from being stored.
    if (!valid)
        payload["Error"] = { { "-2", { "ERROR: no tree loaded" } } };
    setup.backend->reply = { { "response", payload } };
    std::optional<SolverResponse> read;
    const json reply = setup.controller.show_strategy("r:0:c", read);
    // The returned reply is the backend's answer with its wrapper, for a failed answer too; `read`
    // is filled just for a valid one.
    QVERIFY(reply.contains("response"));
    QCOMPARE(read.has_value(), valid);
    QVERIFY(setup.model.strategy().empty());
    QCOMPARE(setup.model.evs_for_action().empty(), !valid);
    if (valid) {
        QVERIFY(read->strategy && read->range && read->node);
        QCOMPARE(read->node->node_id, std::string("r:0:c"));
    }
}

// OOP has put in 2.5, the first size, which is 25 chips. A raw 15 becomes (15 + 25) / 10 = 4.0,
// and the total is shifted in the same way.
void TestSolverController::ev_is_shifted_by_the_put_in_amount()
{
    Setup setup;
    json evs = combination_table(15.0, { { "AhKd", 0.0 } });
    setup.backend->reply
        = { { "Ev", { { "evs", evs }, { "total-ev", 15.0 } } }, { "Range", combination_table(1.0) },
              { "Node", node_json("r:0:b25", "IP_DEC", { "2.5", "0", "5" }, 2) }, { "Position", "OOP" } };
    setup.controller.show_ev("OOP", "r:0:b25");
    const MatrixTable table = setup.model.ev_oop();
    QVERIFY(setup.model.ev_ip().empty());
    const auto* hands = table.hand_dict_as<CombinationValues>();
    QVERIFY(hands);
    QCOMPARE(*hands->get("AsKs"), 4.0);
    // A raw 0 counts in no hand-type mean, although its shifted value is not 0.
    QCOMPARE(*hands->get("AhKd"), 2.5);
    // Eleven combinations at 4.0 give a mean of 4.0. With the 2.5 of AhKd counted as the twelfth
    // it would be 46.5 / 12 = 3.875.
    QCOMPARE(*table.hand_type_dict_as<HandTypeValues>()->get("AKo"), 4.0);
    QCOMPARE(*table.total_ev, 4.0);
    QVERIFY(table.range.has_value());
}

void TestSolverController::range_and_equity_tables()
{
    Setup setup;
    setup.backend->reply = { { "Range", combination_table(0.5, { { "AhAd", 0.0 } }) }, { "Position", "IP" } };
    setup.controller.show_range("IP", "r:0");
    const MatrixTable range = setup.model.range_ip();
    QVERIFY(!range.range.has_value());
    // AhAd has the value 0 and is left out of the mean. Counted among the six aces it would pull
    // the result down to 2.5 / 6, about 0.42.
    QCOMPARE(*range.hand_type_dict_as<HandTypeValues>()->get("AA"), 0.5);
    // The reply is read anew at each call, so it can be exchanged between two operations.
    setup.backend->reply = { { "Equity", { { "eqs", combination_table(40.0) }, { "overall", 0.4 } } },
        { "Range", combination_table(1.0) }, { "Position", "OOP" } };
    setup.controller.show_equity("OOP", "r:0");
    const MatrixTable equity = setup.model.equity_oop();
    QCOMPARE(*equity.overall, 0.4);
    // Equities are stored as they come: 40 stays 40, without the shift and the division that the
    // ev values get.
    QCOMPARE(*equity.hand_type_dict_as<HandTypeValues>()->get("72o"), 40.0);
    QVERIFY(setup.model.equity_ip().empty());
}

// Twelve children are needed to tell the solver's order from an order by text, which would put
// "child 10" at index 2, right after "child 1".
void TestSolverController::children_keep_the_solver_order()
{
    Setup setup;
    json children = json::object();
    for (int i = 0; i < 12; ++i)
        children["child " + std::to_string(i)]
            = node_json("r:0:b" + std::to_string(10 * (i + 1)), "IP_DEC", { "0", "1", "5" }, 2);
    setup.backend->reply = { { "Children", children } };
    const json reply = setup.controller.show_children("r:0");
    const auto payload = setup.controller.check_solver_response_valid(reply);
    QVERIFY(payload && payload->children);
    const auto keys = payload->children->keys();
    QCOMPARE(QString::fromStdString(keys[2]), QString("child 2"));
    QCOMPARE(QString::fromStdString(keys[10]), QString("child 10"));
    QCOMPARE(QString::fromStdString(reply["Children"].items().begin().key()), QString("child 0"));
}

// A response without any parts still stores a table whose dictionaries and range are present but
// have no entries. That differs from a table that was not set, for which empty() is true.
void TestSolverController::missing_strategy_stores_empty_tables()
{
    Setup setup;
    setup.controller.set_strategy_manually(SolverResponse {});
    const MatrixTable table = setup.model.strategy();
    QVERIFY(!table.empty());
    QVERIFY(table.hand_dict_as<CombinationActions>()->empty());
    QVERIFY(table.hand_type_dict_as<KeyedHandTypeValues>()->empty());
    QVERIFY(table.range->empty());
}

// Runs the tests with a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestSolverController)
#include "tst_solver_controller.moc"
