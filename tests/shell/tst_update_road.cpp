/*
 * Drives the main window through its start against a local server and checks on which screen the
 * user ends up. A single data-driven test takes every row through the same steps: start a server
 * that names a version, write the settings, publish an offer in the store folder, then build and
 * start the window. From there a row either reaches the updater screen and a counted restart, or
 * ends on the login screen. The store folder and environment are shared, so road() first replaces
 * or removes what an earlier row left behind.
 */
#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/maintenance_screens.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/updater.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "support/recording_controller.h"
#include "update_store_helper.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QtTest>

using namespace tv;
using namespace tv::test;

// The start road of the main window when the server names another version: update check, update
// screen with the download, Restart, or back to the login screen.
class TestUpdateRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void road_data();
    void road();

private:
    UpdateStoreFolder m_store;
    ShellTestEnv m_env;
    RecordingController m_reporter;
};

void TestUpdateRoad::initTestCase()
{
    QVERIFY(m_store.key().ok());
    // Serves only to set up the environment and goes out of scope with this function; road()
    // starts a server of its own for each row, because the version it names differs.
    DevServerFixture first;
    QVERIFY2(first.start(), qPrintable(first.error()));
    QVERIFY(m_env.set_up(first));
    QVERIFY(load_fonts() > 0);
    init_device_constants(1920, 1080, 1.0, REF_DPI);
    init_error_handler(&m_reporter);
}

void TestUpdateRoad::road_data()
{
    QTest::addColumn<QString>("server_version");
    QTest::addColumn<QString>("offered_version");
    QTest::addColumn<bool>("publish_package");
    // What the settings file says of the signing key: "same" names the program's own key, "none"
    // names nothing, "foreign" names a key of its own that also signed the offered package.
    QTest::addColumn<QString>("settings_key");
    QTest::addColumn<QString>("outcome"); // login, failed or restart
    QTest::addColumn<int>("store_requests");

    // The store does hold a newer package here, which proves that the version named by the server
    // alone decides whether the store is asked.
    QTest::newRow("equal version never asks the store") << APP_VERSION << "1.7.0" << true << "same"
                                                        << "login" << 0;
    // Two requests fit the manifest and its signature; the offered version is not newer, so the
    // package itself is not fetched.
    QTest::newRow("no newer package") << "1.7.0" << APP_VERSION << true << "same"
                                      << "login" << 2;
    QTest::newRow("newer package") << "1.7.0"
                                   << "1.7.0" << true << "same"
                                   << "restart" << 3;
    QTest::newRow("newer package, no key in the settings") << "1.7.0"
                                                           << "1.7.0" << true << "none"
                                                           << "restart" << 3;
    // The manifest names a package that the store lacks, which costs 5 requests instead of the 3
    // of a successful download.
    QTest::newRow("failed download") << "1.7.0"
                                     << "1.7.0" << false << "same"
                                     << "failed" << 5;
    // A settings key that differs from the program's own is not adopted, so a package signed with
    // it gets no chance: no store request, straight to the login screen.
    QTest::newRow("package signed with the settings' key only") << "1.7.0"
                                                                << "1.7.0" << true << "foreign"
                                                                << "login" << 0;
}

void TestUpdateRoad::road()
{
    QFETCH(QString, server_version);
    QFETCH(QString, offered_version);
    QFETCH(bool, publish_package);
    QFETCH(QString, settings_key);
    QFETCH(QString, outcome);
    QFETCH(int, store_requests);

    // Must outlive the publish() call below, since the offer keeps only a pointer to its signer.
    SigningKey foreign;
    DevServerOptions options;
    options.software_version = server_version;
    options.update_store = m_store.root();
    DevServerFixture server(options);
    QVERIFY2(server.start(), qPrintable(server.error()));
    set_server_settings({ server.host().toStdString(), server.port(), server.ca_file().toStdString() });
    // Built after the server has started, because the store address contains the server's own base
    // URL.
    QByteArray settings = "language=en\nupdate_store_url=" + server.base_url().toUtf8() + "/updates\n";
    // For "none" the line is left out altogether, which is not the same case as a line with an
    // empty value.
    if (settings_key != "none")
        settings
            += "update_public_key=" + (settings_key == "same" ? m_store.key() : foreign).public_key() + "\n";
    m_env.write_settings(settings);

    UpdateStoreFolder::Offer offer;
    offer.version = offered_version;
    offer.entries = { { QStringLiteral("bin/tarnvale"), QByteArray("new program") },
        { QStringLiteral("data/blob.bin"), noise(400 * 1024) } };
    offer.publish_package = publish_package;
    offer.signer = settings_key == "foreign" ? &foreign : nullptr;
    QVERIFY(m_store.publish(QString::fromLatin1(APP_NAME), offer));
    const QString installed = QString::fromStdString(root_dir()) + "/bin/tarnvale";
    // A restart row installs this file into the shared program folder. Left there, it would break
    // the check of a later login or failed row that nothing was installed.
    QFile::remove(installed);

    MemoryCredentialStore store;
    MyAppView window(store);
    int restarts = 0;
    // Counts restarts instead of performing one, which would disturb the test process. It has to
    // be in place before the restart button is clicked.
    window.updater()->client().set_restart([&restarts] { ++restarts; });
    UpdaterScreen* screen = window.login_view()->get_updater_screen();
    // Connected after the window's own slots: each report finds the screen already updated.
    struct Seen {
        double progress;
        bool restart_enabled;
    };
    std::vector<Seen> seen;
    connect(window.updater(), &Updater::status_info_changed_signal, this, [&] {
        seen.push_back({ screen->progress_value(), screen->restart_button()->is_enabled() });
    });
    // Both spies are attached before start(), so a signal sent early in the check is still
    // counted.
    QSignalSpy running(window.updater(), &Updater::update_running_signal);
    QSignalSpy ready(window.updater(), &Updater::restart_needed_signal);

    window.start();
    if (outcome == "restart") {
        QTRY_COMPARE_WITH_TIMEOUT(running.count(), 1, 20000);
        QVERIFY(window.login_view()->isVisible());
        QCOMPARE(window.login_view()->visible_screen(), LoginView::UPDATER);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
        // Lets events still queued behind the signal run before the screen is examined.
        QCoreApplication::processEvents();
        QVERIFY(!seen.empty());
        // The button must stay disabled during every progress report, the one at 100% included;
        // only the finished check enables it.
        for (const Seen& s : seen)
            QVERIFY(!s.restart_enabled);
        QCOMPARE(seen.back().progress, 100.0);
        QVERIFY(screen->restart_button()->is_enabled());
        QCOMPARE(screen->message(), QStringLiteral("To install update pls restart program"));
        QCOMPARE(screen->percentage_text(), QStringLiteral("(100.0%)"));
        // A finished download alone must not restart anything; the user's click does.
        QCOMPARE(restarts, 0);
        Q_EMIT screen->restart_button()->clicked();
        QTRY_COMPARE(restarts, 1);
        QCOMPARE(read_file(installed), QByteArray("new program"));
        QCOMPARE(window.login_view()->visible_screen(), LoginView::UPDATER);
    } else {
        // Waits until the login question has an answer, whichever it is; an empty value means that
        // the start is still under way.
        QTRY_VERIFY_WITH_TIMEOUT(window.model()->user_logged_in().has_value(), 20000);
        // A failed download did begin, so the running signal came once; in the other rows it must
        // not come at all.
        QCOMPARE(running.count(), outcome == "failed" ? 1 : 0);
        QCoreApplication::processEvents();
        QCOMPARE(window.login_view()->visible_screen(), LoginView::LOGIN);
        QVERIFY(window.login_view()->isVisible());
        QVERIFY(!screen->restart_button()->is_enabled());
        const QString error = window.login_view()->login_screen()->error_text();
        // Compares two truth values, so the message must appear after a failed download and must
        // be absent in the plain login rows.
        QCOMPARE(error.startsWith("The update could not be installed: "), outcome == "failed");
        QCOMPARE(restarts, 0);
        QVERIFY(!QFile::exists(installed));
    }
    // The server is new for each row, so its count starts at zero and needs no earlier value
    // subtracted.
    QCOMPARE(server.request_count("update_store"), store_requests);
}

QTEST_MAIN(TestUpdateRoad)
#include "tst_update_road.moc"
