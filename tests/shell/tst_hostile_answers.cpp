#include "foundation/constants.h"
#include "foundation/settings.h"
#include "server/credential_store.h"
#include "server/server_settings.h"
#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell/overlays.h"
#include "shell_test_env.h"
#include "sources/error_handler.h"
#include "support/hostile_server.h"
#include "support/recording_controller.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

void set_keep_me_logged_in(ShellTestEnv& env, bool value)
{
    env.write_settings(
        QByteArray("language=en\n") + CONFIG_KEY_KEEP_ME_LOGGED_IN + "=" + (value ? "True" : "False") + "\n");
    constants::init_constants_from_config();
}

// Counts the paint events of one window and its children.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && target->isWidgetType()
            && static_cast<QWidget*>(target)->window() == m_window)
            ++paints;
        return false;
    }
    int paints = 0;

private:
    QWidget* m_window;
};

enum class Reply { Deep20000, Deep1000000, Huge50MB, OneBytePerSecond };

} // namespace

Q_DECLARE_METATYPE(Reply)

class TestHostileAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hostile_answers_data();
    void hostile_answers();

private:
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Takes the process-wide reporter first: the windows of the cases come and go.
    RecordingController m_reporter;
};

void TestHostileAnswers::initTestCase()
{
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
}

// A server that answers the version check or the login with a reply no client should take whole.
// The window is drawn and shows its busy state while the reply is still coming in, nothing crashes,
// and the user is told.
void TestHostileAnswers::hostile_answers_data()
{
    QTest::addColumn<bool>("on_login"); // else on the version check
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("error"); // what the login screen's error text starts with
    const QString unreadable = QStringLiteral("The server's reply is no JSON object");
    for (const bool on_login : { false, true }) {
        const char* where = on_login ? "login" : "version check";
        QTest::addRow("%s, 20,000-deep reply", where) << on_login << Reply::Deep20000 << unreadable;
        QTest::addRow("%s, 1,000,000-deep reply", where) << on_login << Reply::Deep1000000 << unreadable;
        QTest::addRow("%s, 50 MB reply", where)
            << on_login << Reply::Huge50MB
            << QStringLiteral("The server's reply is larger than the limit of 16 MiB");
        QTest::addRow("%s, 1 byte a second", where) << on_login << Reply::OneBytePerSecond << unreadable;
    }
}

void TestHostileAnswers::hostile_answers()
{
    QFETCH(bool, on_login);
    QFETCH(Reply, reply);
    QFETCH(QString, error);

    HostileReply hostile;
    switch (reply) {
    case Reply::Deep20000: hostile.body = "{\"error\": " + HostileReply::nested(20000).body + "}"; break;
    case Reply::Deep1000000: hostile = HostileReply::nested(1000000); break;
    case Reply::Huge50MB: hostile = HostileReply::huge(50 * 1024 * 1024); break;
    case Reply::OneBytePerSecond:
        // An answer that is no JSON object, short enough to end within the test and long enough that
        // a loaded machine has drawn its first frames well before the last byte.
        hostile.body = "[1, 2]";
        hostile.bytes_per_second = 1;
        break;
    }
    const bool slow = reply == Reply::OneBytePerSecond;
    HostileServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.set_reply("version_num", on_login ? HostileReply::version(APP_VERSION) : hostile);
    server.set_reply("login_userdata", hostile);
    set_server_settings({ server.host().toStdString(), server.port(), server.ca_file().toStdString() });
    const auto back_to_the_stand_in = qScopeGuard([this] {
        set_server_settings(
            { m_server->host().toStdString(), m_server->port(), m_server->ca_file().toStdString() });
    });
    set_keep_me_logged_in(m_env, false);

    MemoryCredentialStore store;
    MyAppView window(store);
    window.resize(1200, 712);
    PaintCounter counter(&window);
    // Looked at from inside the wait of the start or of the login: half a second in, and on every
    // tick while the server is still sending its answer.
    struct Seen {
        int paints_at_500_ms = -1;
        bool pending = false;
        int paints_while_pending = 0;
        bool busy_while_pending = false;
    } seen;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        const QStringList requests = server.requests();
        if (server.answers_in_progress() == 0 || requests.isEmpty()
            || requests.last() != (on_login ? "login_userdata" : "version_num"))
            return;
        seen.pending = true;
        seen.paints_while_pending = counter.paints;
        // The picture is of the busy state, taken once: a grab holds this thread up, and on a loaded
        // machine one taken before the overlay came could outlast the whole answer.
        if (slow && !seen.busy_while_pending && window.busy_overlay()->isVisible())
            window.grab().save(
                QStringLiteral(TARNVALE_BINARY_DIR "/shell_slow_%1.png").arg(on_login ? "login" : "version"));
        seen.busy_while_pending = seen.busy_while_pending || window.busy_overlay()->isVisible();
    });
    const auto look = [&] {
        QTimer::singleShot(500, &window, [&] { seen.paints_at_500_ms = counter.paints; });
        ticker.start();
    };
    const std::size_t messages_before = m_reporter.messages.size();
    LoginView* view = window.login_view();
    LoginScreen* screen = view->login_screen();

    if (!on_login)
        look();
    window.start();
    if (on_login) {
        QCOMPARE(view->visible_screen(), LoginView::LOGIN);
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        screen->username_field()->focus();
        QTest::keyClicks(view, DevServerFixture::demo_user());
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClicks(view, DevServerFixture::demo_password());
        counter.paints = 0;
        look();
        const QPointF centre
            = screen->login_button()->mapToScene(screen->login_button()->boundingRect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(centre));
        QTRY_VERIFY(!screen->is_waiting());
    }
    QTRY_VERIFY(seen.paints_at_500_ms >= 0);
    QVERIFY(seen.paints_at_500_ms > 0);
    if (slow) {
        QVERIFY(seen.pending);
        QVERIFY(seen.paints_while_pending > 0);
        QVERIFY(seen.busy_while_pending);
    }

    // One message names the operation; the window stays at the login screen, nobody logged in.
    QTRY_COMPARE(
        m_reporter.messages.size(), messages_before + 1); // the report may come a turn after the wait ends
    const QString message = QString::fromStdString(m_reporter.messages.back().message);
    QVERIFY2(message.endsWith(on_login ? "(f:login_user_with_userdata)" : "(f:request_current_version)"),
        qPrintable(message));
    QTRY_VERIFY(!window.busy_overlay()->isVisible());
    QVERIFY(!window.model()->user_logged_in().value_or(false));
    QVERIFY(view->isVisible());
    if (on_login)
        QVERIFY2(screen->error_text().startsWith(error), qPrintable(screen->error_text().left(200)));
    QCOMPARE(server.requests().count(on_login ? "login_userdata" : "version_num"), 1);
}

QTEST_MAIN(TestHostileAnswers)
#include "tst_hostile_answers.moc"
