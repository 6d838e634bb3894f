/*
 * Runs local::Solver against the console program in CONSOLE_DIR and compares its replies with the
 * sample trees read directly. A test first builds ConsoleSettings, then starts the solver, loads a
 * tree, asks for nodes, ranges or strategies and exits, in that order. Replies have to be in the
 * suits of the flop that was asked for, although the tree behind them is that of the canonical
 * flop. The failure cases run the same calls as jobs of a SolverWorker queue, with an environment
 * variable that selects how the console behaves. After every test function and data row, cleanup
 * checks that no child process is left.
 */
#include "foundation/settings.h"
#include "sampledata/sample_answers.h"
#include "sampledata/sample_tree.h"
#include "sources/local_solver.h"
#include "sources/solver_settings.h"
#include "sources/solver_worker.h"
#include "support/near.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <fstream>

#include <unistd.h>

using namespace tv;
using tv::test::near;
using json = nlohmann::ordered_json;

namespace {

// Adjacent string literals are joined by the compiler, so TARNVALE_TOOLS_DIR has to be defined as
// a quoted literal.
const char* const CONSOLE_DIR = TARNVALE_TOOLS_DIR "/console";
const std::string TREE_ROOT = "/trees/HU/HU_20bb_OPEN_2x/";

// Processes whose parent is this test.
int child_process_count()
{
    // Folders in /proc that have no readable stat file leave the content empty and drop out at the
    // check for the bracket. A child that has ended but was not waited for still has its entry, so
    // it counts as well.
    int count = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string content;
        std::getline(stat, content);
        // The process name stands in brackets and may itself hold spaces or brackets, so the
        // fields are read after the last one: "42 (a) b) S 7" gives state S and parent 7.
        const auto close = content.rfind(')');
        char state = 0;
        int parent = 0;
        if (close != std::string::npos
            && std::sscanf(content.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            ++count;
    }
    return count;
}

// A settings file that points the bridge at the stand-in console.
struct ConsoleSettings {
    // The folder is deleted together with this object. Tests declare the settings before the
    // solver, so the file outlives the solver that was set up from it.
    QTemporaryDir dir;
    ConsoleSettings()
    {
        const QString path = dir.path() + "/config.txt";
        std::ofstream file(path.toStdString());
        file << "solver_local_path=\"" << CONSOLE_DIR << "\"\n"
             << "pio_version=standin\n"
             << "test_tree_local_path=/trees/\n";
        // The stream is still in scope here; without the close, the text could sit in its buffer
        // while the settings read an empty file.
        file.close();
        set_config_file_path(path.toStdString());
        init_constants_from_config();
    }
};

// Only the time-out varies; the 200 ms for stuck_after are the same in every failure case.
SolverWaitLimits short_limits(int timeout_ms)
{
    SolverWaitLimits limits;
    limits.stuck_after = std::chrono::milliseconds(200);
    limits.timeout = std::chrono::milliseconds(timeout_ms);
    return limits;
}

// Characters 1 and 3 of a combination are its suits: with s sent to d, "KsQs" becomes "KdQd". The
// ranks keep their places, and a suit that the map lacks makes at() throw.
std::string solver_combination(const std::string& real, const SuitMap& map)
{
    std::string out = real;
    out[1] = map.at(real[1]);
    out[3] = map.at(real[3]);
    return out;
}

} // namespace

class TestLocalSolver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void answers_in_real_suits_data();
    void answers_in_real_suits();
    void strategy_of_a_decision_and_a_dealt_card_node();
    void failure_cases_data();
    void failure_cases();
};

void TestLocalSolver::initTestCase()
{
    // A mode inherited from the shell that runs the tests would otherwise reach the console in the
    // tests that expect plain answers.
    qunsetenv("TARNVALE_CONSOLE_MODE");
}

// Qt calls this after each test function and each data row, also after a failed one. By then the
// test's local solver and queue are destroyed, so a child that is still there has been left
// behind.
void TestLocalSolver::cleanup()
{
    qunsetenv("TARNVALE_CONSOLE_MODE");
    QCOMPARE(child_process_count(), 0);
}

// Each row gives the flop in the path, the canonical flop whose sample holds the expected values,
// and the board in real suits. The board follows the canonical order: KdKh5c read back with d to
// d, h to s and c to h is Kd, Ks, 5h.
void TestLocalSolver::answers_in_real_suits_data()
{
    QTest::addColumn<QString>("flop");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QStringList>("board");
    QTest::newRow("canonical already") << "AhKd5c"
                                       << "AhKd5c" << QStringList { "Ah", "Kd", "5c" };
    QTest::newRow("pair with two suits") << "KsKd5h"
                                         << "KdKh5c" << QStringList { "Kd", "Ks", "5h" };
    QTest::newRow("monotone") << "9h6h2h"
                              << "9c6c2c" << QStringList { "9h", "6h", "2h" };
}

void TestLocalSolver::answers_in_real_suits()
{
    QFETCH(QString, flop);
    QFETCH(QString, canonical);
    QFETCH(QStringList, board);
    ConsoleSettings settings;
    local::Solver solver("Doruri");
    QCOMPARE(solver.start(), json(true));
    const auto loaded
        = solver.load_tree_response(TREE_ROOT + "HU_20bb_OPEN_2x_" + flop.toStdString() + ".cfr");
    QVERIFY(loaded.status == SolverResponseStatus::OK);
    // The map depends on the flop of the loaded tree, so it is taken only after the load has
    // succeeded.
    const auto map = solver.logic()->suit_map();

    const auto node = solver.show_node_response("r:0");
    QVERIFY(node.node);
    QStringList got;
    for (const auto& card : node.node->board)
        got << QString::fromStdString(card);
    QCOMPARE(got, board);

    // Values come from the canonical flop's tree, each combination under its solver suits.
    const auto tree = sample::SampleTree::open("HU_20bb_OPEN_2x_" + canonical.toStdString());
    QVERIFY(tree);
    const auto range = solver.show_range_response("OOP", "r:0:c");
    QVERIFY(range.range && range.position == Position::OOP);
    const auto expected = tree->range(sample::Position::OOP, "r:0:c");
    QVERIFY(expected.ok());
    for (const std::string real : { "AsAh", "KsQs", "7d2c", "5h5d" }) {
        // The reply is keyed by the real combination, the sample's range by the index of the
        // solver's one. With h sent to c and s left alone, the value for AsAh is the one the
        // sample holds for AsAc.
        const int index = combination_index(solver_combination(real, map));
        QVERIFY(range.range->get(real));
        QVERIFY2(near(*range.range->get(real), (*expected.value)[std::size_t(index)]), real.c_str());
    }

    const auto equity = solver.show_equity_response("IP", "r:0");
    QVERIFY(equity.equity && equity.range);
    QVERIFY(near(equity.equity->overall, tree->equity(sample::Position::IP, "r:0").value->overall));
    const auto ev = solver.show_ev_response("OOP", "r:0");
    QVERIFY(ev.ev && ev.range && ev.node);
    const auto stack = solver.show_effective_stack_response();
    QVERIFY(stack.eff_stack);
    // The sample counts in chips and the reply in units of ten chips, so 200 chips have to come
    // back as 20.
    QCOMPARE(stack.eff_stack->to_double(), tree->effective_stack_chips() / 10.0);
    QVERIFY(solver.exit_response().status == SolverResponseStatus::OK);
    QVERIFY(!solver.is_running());
}

void TestLocalSolver::strategy_of_a_decision_and_a_dealt_card_node()
{
    ConsoleSettings settings;
    local::Solver solver("Doruri");
    QCOMPARE(solver.start(), json(true));
    QVERIFY(solver.load_tree_response(TREE_ROOT + "HU_20bb_OPEN_2x_AhKd5c.cfr").status
        == SolverResponseStatus::OK);
    const auto strategy = solver.show_strategy_response("r:0");
    QVERIFY(strategy.strategy && strategy.range && strategy.node && strategy.children && strategy.eff_stack);
    // Children and strategy rows belong together one to one, so their numbers have to agree.
    QCOMPARE(strategy.strategy->size(), strategy.children->size());
    const auto tree = sample::SampleTree::open("HU_20bb_OPEN_2x_AhKd5c");
    const auto expected = tree->strategy("r:0");
    QVERIFY(expected.ok());
    std::vector<std::string> labels;
    for (const auto& label : expected.value->labels)
        labels.push_back(label);
    // Both sides are ordered lists, so this checks the order of the actions as well as their
    // names.
    QCOMPARE(strategy.strategy->keys(), labels);
    // After two checks the next step is a dealt card, where nobody acts. The reply then carries
    // its own status and still the node, but no strategy.
    const auto dealt = solver.show_strategy_response("r:0:c:c");
    QVERIFY(dealt.status == SolverResponseStatus::INVALID_NODE_TYPE_FOR_STRATEGY);
    QVERIFY(dealt.node && !dealt.strategy);
    solver.exit_response();
}

// Every failure ends in the operation's error result or status within the time-out, the job queue goes on
// with the next job, and nothing is left running.
void TestLocalSolver::failure_cases_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    // Only the row that waits for the time-out to pass has a short one: a loaded machine must not make
    // the others time out.
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("probe exit code 1") << "probe_fail"
                                       << "start"
                                       << "false" << 60000;
    // This row and the slow one are not failures: the node has to come through in spite of the
    // disturbance.
    QTest::newRow("banner") << "banner"
                            << "show_node"
                            << "Node" << 60000;
    QTest::newRow("slow answer") << "slow=300"
                                 << "show_node"
                                 << "Node" << 60000;
    QTest::newRow("ERROR answer") << "error=show_node"
                                  << "show_node"
                                  << "Error" << 60000;
    QTest::newRow("tree not present") << "no_tree"
                                      << "load_tree"
                                      << "Status 2" << 60000;
    QTest::newRow("extra strategy row") << "extra_row"
                                        << "show_strategy"
                                        << "Status 3" << 60000;
    QTest::newRow("dies in the middle of an answer") << "die=show_range"
                                                     << "show_range"
                                                     << "Error" << 60000;
    QTest::newRow("never answers") << "hang=show_children"
                                   << "show_children"
                                   << "Error" << 5000;
}

void TestLocalSolver::failure_cases()
{
    QFETCH(QString, mode);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    QFETCH(int, timeoutMs);
    ConsoleSettings settings;
    // A child gets its environment when it is created, so the mode has to be set before the job
    // calls start().
    qputenv("TARNVALE_CONSOLE_MODE", mode.toUtf8());
    SolverWorker::Owner owner;
    owner.show_loading_indicator = [] {};
    owner.hide_loading_indicator = [] {};
    owner.reconnect = [] {};
    SolverWorker queue(owner, true);
    local::Solver solver("Doruri", short_limits(timeoutMs));
    const std::string op = operation.toStdString();
    // The counter is atomic because the callbacks may run on another thread than the one that
    // polls it below.
    std::atomic<int> done { 0 };
    json first, second;
    queue.add_work(
        [&]() -> JobReply {
            json started = solver.start();
            if (op == "start")
                return started;
            // Every operation but "start" needs a loaded tree. The reply to this load is dropped,
            // so that only the reply of the operation under test is judged; for "load_tree" the
            // load itself is that operation.
            if (op != "load_tree")
                solver.load_tree(TREE_ROOT + "HU_20bb_OPEN_2x_AhKd5c.cfr");
            if (op == "load_tree")
                return solver.load_tree(TREE_ROOT + "HU_20bb_OPEN_2x_AhKd5c.cfr");
            if (op == "show_node")
                return solver.show_node("r:0");
            if (op == "show_range")
                return solver.show_range("IP", "r:0");
            if (op == "show_children")
                return solver.show_children("r:0");
            return solver.show_strategy("r:0");
        },
        "failure case", [&] { ++done; }, [&](const json& reply) { first = reply; });
    queue.add_work([&]() -> JobReply { return solver.exit(); }, "exit", [&] { ++done; },
        [&](const json& reply) { second = reply; });
    // The limit lies above two time-outs of 60 seconds, so the solver's own time-out has room to
    // act before the test gives up.
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), 2, 150000);
    QString got;
    // Only "start" answers with a bare boolean. In an object "Error" is looked for before "Status"
    // and "Node", so a reply that has more than one of them counts as the failure. A reply with
    // none leaves the text empty and fails the comparison.
    if (first.is_boolean())
        got = first.get<bool>() ? "true" : "false";
    else if (first.contains("Error"))
        got = "Error";
    else if (first.contains("Status"))
        got = "Status " + QString::fromStdString(first["Status"].get<std::string>());
    else if (first.contains("Node"))
        got = "Node";
    QCOMPARE(got, expected);
    // The queue went on: "exit" ran after the failure, also when the child was gone already.
    QVERIFY(second.is_object());
    QVERIFY(!solver.is_running());
}

QTEST_GUILESS_MAIN(TestLocalSolver)
#include "tst_local_solver.moc"
