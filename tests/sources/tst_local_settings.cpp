/*
 * Writes small key=value settings files into a temporary folder and checks what the solver
 * settings make of them. In each test set_config_file names the file first,
 * init_constants_from_config then reads it, and the getters are compared with the expected values.
 * The settings are reached through free functions and not through an object of the test, so what
 * one data row loaded stays in force until the next one loads its own file. A later start is
 * played by rewriting the file and calling init_solver_path_and_tree.
 */
#include "sources/solver_settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tv;

class TestLocalSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void later_start_reads_folder_and_trees_again();
};

void TestLocalSettings::keys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("trees");
    QTest::addColumn<int>("timeout");
    QTest::newRow("nothing set") << "language=en\n"
                                 << ""
                                 << ""
                                 << "" << 120;
    // Quotation marks are part of the value: a folder written as "/t r/" comes back with both
    // marks, and code that uses the path has to reckon with them.
    QTest::newRow("quotes kept as written")
        << "solver_local_path=\"C:/Pio Solver\"\npio_version=3-pro\ntest_tree_local_path=\"/t r/\"\n"
        << "\"C:/Pio Solver\""
        << "3-pro"
        << "\"/t r/\"" << 120;
    QTest::newRow("last line wins") << "pio_version=1\npio_version=2\n"
                                    << ""
                                    << "2"
                                    << "" << 120;
    QTest::newRow("time-out set") << "solver_answer_timeout=30\n"
                                  << ""
                                  << ""
                                  << "" << 30;
    // Text that is no number gives the default of 120 seconds, the same as a missing key.
    QTest::newRow("time-out not a number") << "solver_answer_timeout=soon\n"
                                           << ""
                                           << ""
                                           << "" << 120;
    // Zero counts as not set, so it also ends at 120 and not at a wait of no length.
    QTest::newRow("time-out zero") << "solver_answer_timeout=0\n"
                                   << ""
                                   << ""
                                   << "" << 120;
}

void TestLocalSettings::keys()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, version);
    QFETCH(QString, trees);
    QFETCH(int, timeout);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/config.txt").toStdString();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the settings read it.
    std::ofstream(path) << file.toStdString();
    set_config_file(path);
    init_constants_from_config();
    QCOMPARE(QString::fromStdString(solver_path()), folder);
    QCOMPARE(QString::fromStdString(pio_version()), version);
    QCOMPARE(QString::fromStdString(test_tree_path()), trees);
    QCOMPARE(solver_answer_timeout_seconds(), timeout);
}

void TestLocalSettings::later_start_reads_folder_and_trees_again()
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/config.txt").toStdString();
    std::ofstream(path) << "solver_local_path=/a\npio_version=1\ntest_tree_local_path=/t1/\n";
    set_config_file(path);
    init_constants_from_config();
    // Opening the stream again truncates the file, so the old lines are gone. The path was set
    // above and still holds.
    std::ofstream(path) << "solver_local_path=/b\npio_version=2\ntest_tree_local_path=/t2/\n";
    // The server source reads none of them.
    init_solver_path_and_tree(true);
    QCOMPARE(QString::fromStdString(solver_path()), QString("/a"));
    // With false the folder and the trees are read from the file once more, so /a gives way to /b.
    init_solver_path_and_tree(false);
    QCOMPARE(QString::fromStdString(solver_path()), QString("/b"));
    QCOMPARE(QString::fromStdString(test_tree_path()), QString("/t2/"));
    // The version is read once, at start.
    QCOMPARE(QString::fromStdString(pio_version()), QString("1"));
}

QTEST_GUILESS_MAIN(TestLocalSettings)
#include "tst_local_settings.moc"
