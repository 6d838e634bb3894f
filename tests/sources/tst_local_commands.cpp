/*
 * Checks the text rules for talking to the solver console, without starting one. They cover the
 * line and key each command builder returns, the break condition chosen for a line about to be
 * sent, and whether a received line ends the answer to a given command. The three belong together:
 * the first word of a line selects the condition, and that condition decides how long an answer is
 * read. The answer rows run a second time under a locale with a decimal comma.
 */
#include "sources/solver_commands.h"

#include <QtTest>

#include <clocale>
#include <string>

using namespace tv;

namespace {

// Puts single spaces between the values and none after the last: a count of 2 gives "0.25 0.25\n".
std::string values_line(int count)
{
    std::string line;
    for (int i = 0; i < count; ++i)
        line += (i ? " " : "") + std::string("0.25");
    return line + "\n";
}

} // namespace

class TestLocalCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void command_lines_data();
    void command_lines();
    void chosen_condition_data();
    void chosen_condition();
    void answer_end_data();
    void answer_end();
    void answer_end_in_a_comma_locale_data();
    void answer_end_in_a_comma_locale();
};

// The builders already run while the rows are made, so the test itself only compares strings. In
// each row the key is the first word of the line.
void TestLocalCommands::command_lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedLine");
    QTest::addColumn<QString>("expectedKey");
    auto row = [](const char* name, const SolverCommand& command, const char* line, const char* key) {
        QTest::newRow(name) << QString::fromStdString(command.first) << QString::fromStdString(command.second)
                            << line << key;
    };
    row("is_ready", is_solver_ready(), "is_ready", "is_ready");
    row("solver_time", solver_time(), "solver_time", "solver_time");
    row("is_tree_present", is_tree_present(), "is_tree_present", "is_tree_present");
    row("set_threads", set_threads(6), "set_threads 6", "set_threads");
    row("load_tree", load_tree("/t/a.cfr"), "load_tree /t/a.cfr", "load_tree");
    row("show_node", show_node("r:0:c"), "show_node r:0:c", "show_node");
    row("show_children", show_children("r:0"), "show_children r:0", "show_children");
    row("show_range", show_range("IP", "r:0"), "show_range IP r:0", "show_range");
    // The key follows the word sent to the console, not the name of the C++ function: show_equity
    // sends calc_eq_node, and show_ev below sends calc_ev.
    row("show_equity", show_equity("OOP", "r:0"), "calc_eq_node OOP r:0", "calc_eq_node");
    row("show_ev", show_ev("IP", "r:0:b30"), "calc_ev IP r:0:b30", "calc_ev");
    row("show_strategy", show_strategy("r:0"), "show_strategy r:0", "show_strategy");
    row("show_effective_stack", show_effective_stack(), "show_effective_stack", "show_effective_stack");
    row("exit", exit_console(), "exit", "exit");
}

void TestLocalCommands::command_lines()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, expectedLine);
    QFETCH(QString, expectedKey);
    QCOMPARE(line, expectedLine);
    QCOMPARE(key, expectedKey);
}

// Only the first word of the line may decide. The two load_tree rows have another command's name
// inside the path, which a search through the whole line could pick up instead. An empty "command"
// column means that no condition is expected.
void TestLocalCommands::chosen_condition_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("command");
    QTest::newRow("load_tree naming show_node") << "load_tree /trees/show_node/x.cfr\n"
                                                << "load_tree";
    QTest::newRow("load_tree naming is_ready") << "load_tree /trees/is_ready/x.cfr\n"
                                               << "load_tree";
    QTest::newRow("calc_eq_node") << "calc_eq_node IP r:0\n"
                                  << "calc_eq_node";
    QTest::newRow("show_range") << "show_range OOP r:0:c\n"
                                << "show_range";
    QTest::newRow("exit") << "exit\n"
                          << "exit";
    QTest::newRow("no console command") << "rm -rf /\n"
                                        << "";
    // The text contains show_node, but the first word as a whole is a different one, so nothing
    // may be chosen.
    QTest::newRow("command word inside another word") << "xshow_node r:0\n"
                                                      << "";
}

void TestLocalCommands::chosen_condition()
{
    QFETCH(QString, line);
    QFETCH(QString, command);
    const auto conditions = construct_break_conditions_for_cmd(line.toStdString());
    QCOMPARE(conditions.has_value(), !command.isEmpty());
    // Guards the access for the rows where no condition is the right result.
    if (conditions)
        QCOMPARE(QString::fromStdString(conditions->command), command);
}

// "ends" tells whether this line closes the answer to the command. A false row is a line after
// which reading has to go on.
void TestLocalCommands::answer_end_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ends");
    QTest::newRow("is_ready ok") << "is_ready"
                                 << "is_ready ok!\n"
                                 << true;
    // The words are right but the line end is missing, so the line may still be incomplete and
    // does not count yet.
    QTest::newRow("is_ready without line end") << "is_ready"
                                               << "is_ready ok!" << false;
    QTest::newRow("solver_time number") << "solver_time"
                                        << "12.5\n"
                                        << true;
    QTest::newRow("solver_time text") << "solver_time"
                                      << "twelve\n"
                                      << false;
    QTest::newRow("effective stack whole") << "show_effective_stack"
                                           << "1000\n"
                                           << true;
    // show_effective_stack takes whole numbers only, so 100.5 does not end it, while solver_time
    // above accepts 12.5.
    QTest::newRow("effective stack decimal") << "show_effective_stack"
                                             << "100.5\n"
                                             << false;
    QTest::newRow("tree present true") << "is_tree_present"
                                       << "true\n"
                                       << true;
    QTest::newRow("tree present false") << "is_tree_present"
                                        << "false\n"
                                        << true;
    QTest::newRow("set_threads ok") << "set_threads"
                                    << "set_threads ok!\n"
                                    << true;
    QTest::newRow("load_tree ok") << "load_tree"
                                  << "load_tree ok!\n"
                                  << true;
    QTest::newRow("load_tree other") << "load_tree"
                                     << "loading...\n"
                                     << false;
    QTest::newRow("show_node END") << "show_node"
                                   << "END\n"
                                   << true;
    QTest::newRow("show_node path") << "show_node"
                                    << "r:0:c\n"
                                    << false;
    // END has to match as the whole line. A test for lines that merely begin with END would stop
    // at this node type and cut the answer short.
    QTest::newRow("show_node type END_NODE") << "show_node"
                                             << "END_NODE\n"
                                             << false;
    QTest::newRow("show_children type END_NODE") << "show_children"
                                                 << "END_NODE\n"
                                                 << false;
    QTest::newRow("show_children END") << "show_children"
                                       << "END\n"
                                       << true;
    QTest::newRow("show_range 1326 values")
        << "show_range" << QString::fromStdString(values_line(1326)) << true;
    // One value short of the row above, so the count has to be exact enough to tell 1325 from
    // 1326.
    QTest::newRow("show_range 1325 values")
        << "show_range" << QString::fromStdString(values_line(1325)) << false;
    QTest::newRow("calc_eq_node END") << "calc_eq_node"
                                      << "END\n"
                                      << true;
    // The same line that ends show_range is only content here; calc_eq_node goes on until END.
    QTest::newRow("calc_eq_node values")
        << "calc_eq_node" << QString::fromStdString(values_line(1326)) << false;
    QTest::newRow("calc_ev END") << "calc_ev"
                                 << "END\n"
                                 << true;
    QTest::newRow("show_strategy END") << "show_strategy"
                                       << "END\n"
                                       << true;
    QTest::newRow("exit console end") << "exit"
                                      << "Console terminated!\n"
                                      << true;
    // An ERROR line ends an answer whatever the command normally waits for. These three rows take
    // commands with different endings: END, a line of values and a single number.
    QTest::newRow("ERROR ends show_node") << "show_node"
                                          << "ERROR: no such node\n"
                                          << true;
    QTest::newRow("ERROR ends show_range") << "show_range"
                                           << "ERROR: bad position\n"
                                           << true;
    QTest::newRow("ERROR ends solver_time") << "solver_time"
                                            << "ERROR: busy\n"
                                            << true;
}

// The condition is built from the command word alone, so the outcome depends on nothing but that
// word and the line.
void TestLocalCommands::answer_end()
{
    QFETCH(QString, command);
    QFETCH(QString, line);
    QFETCH(bool, ends);
    QCOMPARE(is_condition_met(line.toStdString(), BreakConditions { command.toStdString() }), ends);
}

// Qt Test looks for rows under the test's own name plus "_data", so this forwards to the shared
// table and both tests stay in step.
void TestLocalCommands::answer_end_in_a_comma_locale_data()
{
    answer_end_data();
}

// The program takes on the user's locale at start (Qt sets it); the console's numbers keep their point.
void TestLocalCommands::answer_end_in_a_comma_locale()
{
    // Copied into a string because the next setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // With this locale the C number functions expect "12,5" and stop reading "12.5" at the point,
    // so a locale-bound parser would fail the solver_time row. A null result means the locale is
    // missing and nothing was changed, so skipping here leaves nothing to undo.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("the locale de_DE.UTF-8 is not installed (scripts/install-deps makes it)");
    // The slot runs once per row, so the locale is switched and put back for each of them, also
    // when a comparison fails.
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, before.c_str()); });
    // QFETCH in there reads the current row of the running test, so the call works on this test's
    // own data.
    answer_end();
}

// String checks need no display, so the application is created without a GUI.
QTEST_GUILESS_MAIN(TestLocalCommands)
#include "tst_local_commands.moc"
