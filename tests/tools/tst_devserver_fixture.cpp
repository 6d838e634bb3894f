/*
 * Starts a helper process that launches a server, lets the helper end in one of three ways, and
 * checks through /proc that the server is gone about two seconds later at most. The helper prints
 * the server's pid on standard output, and the test polls that pid.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {

// True while `pid` is a live (not zombie) stand-in server.
bool server_alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) state ...": the name may hold spaces and parentheses.
    const int close = line.lastIndexOf(')');
    // The state letter sits two past the last parenthesis: in "12 (a) b) S" that is index 8, so
    // the state is at 10.
    if (close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X')
        return false;
    // A pid can be reused, so the command line must also match before the process counts as the
    // server.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("tarnvale-devserver");
}

} // namespace

class TestDevServerFixture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void server_ends_with_its_parent_data();
    void server_ends_with_its_parent();
};

void TestDevServerFixture::server_ends_with_its_parent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("crash");
    QTest::newRow("abort") << QStringLiteral("abort") << true;
    QTest::newRow("killed") << QStringLiteral("kill") << true;
    QTest::newRow("exit without clean-up") << QStringLiteral("exit") << false;
}

// A test that aborts must not leave its stand-in running, holding a port and a thread pool.
void TestDevServerFixture::server_ends_with_its_parent()
{
    QFETCH(QString, how);
    QFETCH(bool, crash);
    QProcess parent;
    parent.start(QStringLiteral(TARNVALE_FIXTURE_PARENT), { how });
    QVERIFY2(parent.waitForFinished(120000), "the parent did not end");
    const QByteArray output = parent.readAllStandardOutput();
    // QProcess reports death by a signal as CrashExit, whatever the signal.
    QCOMPARE(parent.exitStatus(), crash ? QProcess::CrashExit : QProcess::NormalExit);
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^server (\\d+)$"), QRegularExpression::MultilineOption)
              .match(QString::fromUtf8(output));
    QVERIFY2(match.hasMatch(), (output + parent.readAllStandardError()).constData());
    const qint64 pid = match.captured(1).toLongLong();
    QVERIFY(pid > 0);

    QElapsedTimer since;
    since.start();
    while (server_alive(pid) && since.elapsed() < 2000)
        QThread::msleep(10);
    // Checked afresh because the loop also ends on timeout. The kill comes before QVERIFY2, which
    // returns from the function on failure.
    const bool left = server_alive(pid);
    if (left)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY2(!left, "the server outlived its parent by 2 s");
}

QTEST_GUILESS_MAIN(TestDevServerFixture)
#include "tst_devserver_fixture.moc"
