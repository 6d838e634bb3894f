/*
 * Drives the feature voting page against a development server and checks the boxes it shows, the
 * requests it sends, the messages it reports and the pixels it draws. Apart from the login and box
 * height cases, a test opens a Session, builds a page on that session's controller and model, and
 * lets populate_scene fetch the list. Server faults are set after the requests a case needs
 * answered normally, and counters and log marks are taken just before the action under test.
 * Server, log and message recorder are shared between cases, so checks compare against those
 * earlier values, and cleanup repairs the server after each row.
 */
#include "foundation/json.h"
#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "server/credential_store.h"
#include "server/server_protocol.h"
#include "server/user_client.h"
#include "shell/feature_development_feature_container.h"
#include "shell/feature_development_tab.h"
#include "shell/feature_development_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "shell_test_env.h"
#include "sources/solver_worker.h"
#include "support/recording_controller.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStackedWidget>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

// In the order the boxes must appear, since the tests compare whole lists and not sets.
const QStringList SERVER_FEATURES
    = { "Multiway Pots", "Node Locking", "Range Import", "Deeper Stacks", "Mobile Companion" };
// Parallel to SERVER_FEATURES: index 1, "0/120", belongs to Node Locking. The text holds votes
// cast before the slash and votes required after it, so one vote there reads "1/120".
const QStringList NO_VOTES = { "0/150", "0/120", "0/80", "0/200", "0/250" };

std::string demo_user()
{
    return DevServerFixture::demo_user().toStdString();
}

// The account side of a main window without the window: model, controller, the application-wide
// queue, and the demo user logged in.
struct Session {
    // Declared first and so destroyed last: the model is constructed with this store and must not
    // outlive it.
    MemoryCredentialStore store;
    std::unique_ptr<MyAppModel> model;
    std::unique_ptr<MyAppController> controller;

    // Builds the chain from model to running worker before the first request is made. Returns
    // false when no worker could be created, when the login fails or when the vote reset fails. A
    // half-built session is still cleaned up by the destructor, so callers need only check the
    // result.
    bool open()
    {
        model = std::make_unique<MyAppModel>(store);
        controller = std::make_unique<MyAppController>(model.get());
        model->client()->set_app_controller(controller.get());
        SolverWorker* worker = create_solver_worker(controller.get(), controller.get());
        if (!worker)
            return false;
        // Set before the worker starts. Cases that stop the server run into failing requests, and
        // a short pause between retries keeps them quick.
        worker->set_retry_pause(std::chrono::milliseconds(10));
        model->set_worker(worker);
        worker->start_worker();
        model->client()->init_connection();
        // The server outlives the session, so a vote cast by an earlier case would still stand for
        // the same user. Sending "-1" withdraws it; the && makes sure this is tried only after a
        // login that succeeded.
        const auto reply
            = controller->login_user(demo_user(), DevServerFixture::demo_password().toStdString());
        // Every case starts with no vote cast.
        return reply_has_success(reply) && reply_has_success(controller->vote_for_feature(demo_user(), "-1"));
    }
    // The model is null if open() was never called, hence the guard. Disconnecting comes first,
    // while controller and model both still exist.
    ~Session()
    {
        if (model)
            model->client()->disconnect();
        // The queue goes with the controller, before the model it reads.
        controller.reset();
        model.reset();
    }
};

QStringList names_of(const DevelopmentView* view)
{
    QStringList names;
    for (const DevelopmentFeatureContainer* box : view->feature_boxes())
        names << box->name();
    return names;
}

// Keeps the box order, so a result can be compared with an expected list directly. More than one
// name in it means that two boxes claim the vote at once.
QStringList active_names(const DevelopmentView* view)
{
    QStringList names;
    for (const DevelopmentFeatureContainer* box : view->feature_boxes())
        if (box->is_active())
            names << box->name();
    return names;
}

QStringList votes_of(const DevelopmentView* view)
{
    QStringList votes;
    for (const DevelopmentFeatureContainer* box : view->feature_boxes())
        votes << box->votes();
    return votes;
}

// Returns the first box with this name, or nullptr if the page shows none.
DevelopmentFeatureContainer* box_named(const DevelopmentView* view, const QString& name)
{
    for (DevelopmentFeatureContainer* box : view->feature_boxes())
        if (box->name() == name)
            return box;
    return nullptr;
}

// Sends a real mouse click through the view instead of calling a handler, so hit testing and the
// button's enabled state take part. The button's centre goes from item to scene to view
// coordinates, and the event goes to the viewport, which is where a QGraphicsView receives its
// mouse input.
void click_vote_button(DevelopmentView* view, DevelopmentFeatureContainer* box)
{
    CustomButton* button = box->vote_button();
    const QPointF centre = button->mapToScene(button->boundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(centre));
}

// Compares channel by channel, to allow for antialiasing and blending. With the default tolerance
// a grey of 230 passes for white (255 - 230 = 25) while 224 does not (31). Only the alpha of a is
// tested, so the drawn pixel must be the first argument and the expected colour the second.
bool close_to(const QColor& a, const QColor& b, int tolerance = 30)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance && a.alpha() > 200;
}

// The colour drawn at a point of an item, in the grabbed view.
QColor drawn_at(const QImage& image, const DevelopmentView* view, const QGraphicsItem* item, QPointF local)
{
    // View coordinates are used directly as pixel positions, so the image must be a grab of this
    // same view at one pixel per unit.
    return image.pixelColor(view->mapFromScene(item->mapToScene(local)));
}

// How many pixels of an item's area come close to the colour.
int drawn_count(const QImage& image, const DevelopmentView* view, const QGraphicsItem* item,
    const QRectF& local, const QColor& color)
{
    // Both corners belong to the rectangle, so even a strip narrower than a pixel covers at least
    // one column. Clipping to the image keeps pixelColor in range; an area wholly outside gives an
    // empty rectangle, no loop passes and a count of 0.
    const QRect area = QRect(view->mapFromScene(item->mapToScene(local.topLeft())),
        view->mapFromScene(item->mapToScene(local.bottomRight())))
                           .intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += close_to(image.pixelColor(x, y), color) ? 1 : 0;
    return count;
}

// The box's look for its state: white body, button in the state's colour, border only when active.
void check_box_drawn(const QImage& image, const DevelopmentView* view, const DevelopmentFeatureContainer* box)
{
    // The QVERIFY macros return from this helper only. A failure is recorded for the running test,
    // but the caller goes on with its next statement.
    const qreal w = box->width();
    const qreal h = box->height();
    const CustomButton* button = box->vote_button();
    // Sampled near the right edge at half height: for a box 812 wide the point lies about 17 units
    // inside (812 / 48).
    QVERIFY2(close_to(drawn_at(image, view, box, QPointF(w - w / 48.0, h / 2.0)), COLOR_WHITE),
        qPrintable(box->name()));
    const QColor fill = box->is_active() ? COLOR_UI_YELLOW : COLOR_UI_BLUE_3;
    // At 8% of the button's width the sample is meant to meet the fill and not the centred title.
    QVERIFY2(close_to(drawn_at(image, view, button, QPointF(button->width() * 0.08, button->height() / 2.0)),
                 fill),
        qPrintable(box->name()));
    QCOMPARE(button->text(),
        QString::fromStdString(
            Localizable::string(box->is_active() ? "buttonUnvoteTitle" : "buttonVoteTitle")));
    // Looks at a thin strip along the left edge, over the middle half of the height so that the
    // corners stay out. For a box 812 wide it is about 2.7 units across. An active box needs at
    // least one yellow pixel there, an inactive one must have none.
    const int border = drawn_count(image, view, box, QRectF(0, h / 4.0, w / 300.0, h / 2.0), COLOR_UI_YELLOW);
    QVERIFY2(box->is_active() ? border > 0 : border == 0, qPrintable(box->name()));
}

// Builds a rule set with a single rule: requests of this type get the given status and body. The
// body is serialised on its own first and travels as a string inside the rule, so the JSON is
// encoded twice; passing it as a nested object would change the format.
QByteArray answer_fault(const char* request_type, int status, const nlohmann::ordered_json& body)
{
    nlohmann::ordered_json rule
        = { { "request_type", request_type }, { "status", status }, { "body", body.dump() } };
    return QByteArray::fromStdString(nlohmann::ordered_json { { "faults", { rule } } }.dump());
}

// One entry of a reply in the server's form. The value under "votes-required" is the complete
// label, such as "0/150", and "active" is a word and not a boolean.
nlohmann::ordered_json feature(const char* name, const char* icon, const char* votes, const char* active)
{
    return { { "name", name }, { "description", "A feature." }, { "icon", icon }, { "votes-required", votes },
        { "active", active } };
}

// Wraps the entries as a successful reply. The two levels differ in spelling: the outer key has an
// underscore, the inner one a hyphen. The entries are an object keyed "1", "2" and so on, and
// ordered_json keeps them in the order they were inserted.
nlohmann::ordered_json feature_reply(const nlohmann::ordered_json& list)
{
    return { { "success", true }, { "feature_models", { { "feature-models", list } } } };
}

} // namespace

class TestFeatureVoting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void listing();
    void vote_already_cast();
    void voting_data();
    void voting();
    void second_click_while_the_vote_waits();
    void server_errors_data();
    void server_errors();
    void reply_shapes_data();
    void reply_shapes();
    void login_fills_the_page();
    void box_height_follows_description_data();
    void box_height_follows_description();

private:
    // The log written since the mark.
    QString log_since(qint64 mark) const { return QString::fromUtf8(read_file(m_env.log_file()).mid(mark)); }
    // The log's length in bytes, taken before the action under test. log_since cuts at this offset
    // before decoding the UTF-8, so both work in bytes, and lines written by earlier cases cannot
    // satisfy a later check.
    qint64 log_mark() const { return read_file(m_env.log_file()).size(); }

    // Shared by the cases, since request counts are read as differences. A case that stops it
    // relies on cleanup to bring it back.
    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    // Takes the process-wide reporter first: every message of the cases lands here.
    RecordingController m_reporter;
};

void TestFeatureVoting::initTestCase()
{
    // Returns an empty string on success, otherwise the reason, which becomes the failure text.
    // When initTestCase fails, Qt Test does not run the cases.
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    // Without the icon folder the drawn-icon checks would fail for a reason that has nothing to do
    // with the page.
    QVERIFY(QFileInfo::exists(QString::fromStdString(basedir()) + "/ViewerGUI/GFX/" + FEATURE_ICON_FOLDER));
}

// Qt Test calls this after each data row too, so neither a fault nor a stopped server reaches the
// next row. Faults are cleared first, which must also succeed while the server is down.
void TestFeatureVoting::cleanup()
{
    QVERIFY(m_server->clear_faults());
    if (!m_server->is_running())
        QVERIFY(m_server->restart());
}

void TestFeatureVoting::listing()
{
    Session session;
    QVERIFY(session.open());
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    QVERIFY(!view->headline()->isVisible());
    // Taken after the page is on screen, so that the comparison below counts the request made by
    // populate_scene alone.
    const int fetches = m_server->request_count("get_feature_models");
    const qint64 mark = log_mark();

    view->populate_scene();
    // Compared without waiting: populate_scene has to return with the reply already received and
    // the boxes built.
    QCOMPARE(m_server->request_count("get_feature_models"), fetches + 1);
    QCOMPARE(names_of(view), SERVER_FEATURES);
    QCOMPARE(votes_of(view), NO_VOTES);
    QVERIFY(active_names(view).isEmpty());
    QCOMPARE(view->feature_boxes()[2]->description(),
        QStringLiteral("Bring your own preflop ranges into the viewer and the trainer."));
    QCOMPARE(view->feature_boxes()[2]->icon(), QStringLiteral("import"));
    QVERIFY(
        log_since(mark).contains("[DevelopmentView] Successfully retrieved feature models for user:  demo"));

    // Boxes 0.7 of the page wide, centred, stacked downwards below the subtitle without overlap.
    qreal bottom = view->subtitle()->pos().y() + view->subtitle()->boundingRect().height();
    for (const DevelopmentFeatureContainer* box : view->feature_boxes()) {
        // In a view 1160 wide a box is 812 wide and starts near x = 174, half of the remaining
        // 348. The centring test allows a deviation below one unit.
        QCOMPARE(box->width(), 0.7 * view->width());
        QVERIFY(qAbs(box->pos().x() + box->width() / 2.0 - view->width() / 2.0) < 1.0);
        QVERIFY(box->pos().y() > bottom);
        QVERIFY(box->height() > 0.1 * view->height());
        // Each box has to start below the end of the one before it, which proves both the order
        // and the absence of overlap.
        bottom = box->pos().y() + box->height();
    }

    const QImage image = view->grab().toImage();
    QVERIFY(image.save(QStringLiteral(TARNVALE_BINARY_DIR "/shell_feature_voting.png")));
    // Counts pixels instead of probing one point, because no single position is sure to hit a
    // glyph. The low limit leaves room for antialiased edges that fall outside the tolerance.
    QVERIFY(
        drawn_count(image, view, view->headline(), view->headline()->boundingRect(), COLOR_UI_BLUE_3) > 20);
    for (const DevelopmentFeatureContainer* box : view->feature_boxes()) {
        // The last box may reach below the page; the others are checked where they are drawn.
        if (box->pos().y() + box->height() > view->height())
            continue;
        check_box_drawn(image, view, box);
        QVERIFY(!box->icon_rect().isEmpty());
        QVERIFY2(
            drawn_count(image, view, box, box->icon_rect(), COLOR_UI_BLUE_3) > 10, qPrintable(box->name()));
        const QRectF name = box->name_label()->boundingRect();
        QVERIFY(drawn_count(image, view, box->name_label(), name, COLOR_BLACK) > 10);
    }

    // A later successful fetch keeps the boxes as they are.
    const auto boxes = view->feature_boxes();
    // The comparison is between pointers, so it fails if the second fetch replaces the boxes by
    // new ones with the same content.
    view->populate_scene();
    QCOMPARE(m_server->request_count("get_feature_models"), fetches + 2);
    QVERIFY(view->feature_boxes() == boxes);
}

void TestFeatureVoting::vote_already_cast()
{
    Session session;
    QVERIFY(session.open());
    // Cast through the controller before the page exists, so the page can learn of it only from
    // the fetched list.
    QVERIFY(reply_has_success(session.controller->vote_for_feature(demo_user(), "Deeper Stacks")));
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    view->populate_scene();

    QCOMPARE(active_names(view), QStringList { "Deeper Stacks" });
    QCOMPARE(box_named(view, "Deeper Stacks")->votes(), QStringLiteral("1/200"));
    const QImage image = view->grab().toImage();
    // Checks one inactive and one active box in the same image, so a look applied to the wrong
    // state shows up.
    for (const QString& name : { QStringLiteral("Node Locking"), QStringLiteral("Deeper Stacks") })
        check_box_drawn(image, view, box_named(view, name));
}

void TestFeatureVoting::voting_data()
{
    // An empty cast_before means that no vote stands when the page opens, and empty faults leave
    // the answer to the server's own logic.
    QTest::addColumn<QString>("cast_before");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("active_after");
    QTest::addColumn<QStringList>("votes_after");

    QTest::newRow("vote") << ""
                          << "Node Locking" << QByteArray() << QStringList { "Node Locking" }
                          << QStringList { "0/150", "1/120", "0/80", "0/200", "0/250" };
    // One vote per user: Range Import falls from 1/80 back to 0/80 while Node Locking rises to
    // 1/120.
    QTest::newRow("vote moves to another feature")
        << "Range Import"
        << "Node Locking" << QByteArray() << QStringList { "Node Locking" }
        << QStringList { "0/150", "1/120", "0/80", "0/200", "0/250" };
    // Sending the box's own name would keep the vote: only "-1" withdraws it.
    QTest::newRow("unvote withdraws") << "Range Import"
                                      << "Range Import" << QByteArray() << QStringList {} << NO_VOTES;

    // A made-up answer with six features for a page that shows five. Mobile Companion must take
    // "7/250" from the reply, where counting locally would give 1/250. The sixth entry is marked
    // active too, yet must neither add a box nor appear among the active names.
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    list["1"] = feature("Multiway Pots", "multiway", "0/150", "No");
    list["2"] = feature("Node Locking", "nodelock", "0/120", "No");
    list["3"] = feature("Range Import", "import", "0/80", "No");
    list["4"] = feature("Deeper Stacks", "stacks", "0/200", "No");
    list["5"] = feature("Mobile Companion", "mobile", "7/250", "Yes");
    list["6"] = feature("Hand Replayer", "replayer", "1/90", "Yes");
    QTest::newRow("reply lists a feature not shown")
        << ""
        << "Mobile Companion" << answer_fault("vote_for_feature", 200, feature_reply(list))
        << QStringList { "Mobile Companion" } << QStringList { "0/150", "0/120", "0/80", "0/200", "7/250" };
}

void TestFeatureVoting::voting()
{
    QFETCH(QString, cast_before);
    QFETCH(QString, click);
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, active_after);
    QFETCH(QStringList, votes_after);

    Session session;
    QVERIFY(session.open());
    // Sent before the faults are set and before the requests are counted, so the click below is
    // the one vote that both of them see.
    if (!cast_before.isEmpty())
        QVERIFY(
            reply_has_success(session.controller->vote_for_feature(demo_user(), cast_before.toStdString())));
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    view->populate_scene();
    QCOMPARE(active_names(view), cast_before.isEmpty() ? QStringList {} : QStringList { cast_before });
    if (!faults.isEmpty())
        QVERIFY(m_server->set_faults(faults));

    const int votes = m_server->request_count("vote_for_feature");
    // The same pointer is used again after the reply, so the page must update its boxes in place.
    // Rebuilding them on a vote would leave it dangling.
    DevelopmentFeatureContainer* box = box_named(view, click);
    QVERIFY(box);
    click_vote_button(view, box);
    // The click starts work that may finish later, so the count and the active names are polled
    // while events run. Once the active names match, the remaining lists are compared at once.
    QTRY_COMPARE(m_server->request_count("vote_for_feature"), votes + 1);
    QTRY_COMPARE(active_names(view), active_after);
    QCOMPARE(votes_of(view), votes_after);
    QCOMPARE(names_of(view), SERVER_FEATURES);

    const QImage image = view->grab().toImage();
    check_box_drawn(image, view, box);
    if (!cast_before.isEmpty())
        check_box_drawn(image, view, box_named(view, cast_before));
}

// A click while the vote's job runs sends nothing and nests no second wait.
void TestFeatureVoting::second_click_while_the_vote_waits()
{
    Session session;
    QVERIFY(session.open());
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    view->populate_scene();
    // Holds the answer back for 1.5 seconds, long enough for a timer firing every 50 ms to find
    // the vote still waiting.
    QVERIFY(m_server->set_faults(R"({"faults": [{"request_type": "vote_for_feature", "delay_ms": 1500}]})"));
    const int votes = m_server->request_count("vote_for_feature");
    DevelopmentFeatureContainer* box = box_named(view, "Node Locking");
    QVERIFY(box);

    // Once the vote has begun (a button went grey), count the buttons still enabled and click again.
    int enabled_while_waiting = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        int enabled = 0;
        for (DevelopmentFeatureContainer* other : view->feature_boxes())
            enabled += other->vote_button()->is_enabled() ? 1 : 0;
        // With the full number enabled the vote has not begun yet, so this tick is ignored and the
        // timer goes on.
        if (enabled == int(view->feature_boxes().size()))
            return;
        // Stopped before the clicks, so that events processed during them cannot enter this lambda
        // again. The count is stored first as well, because it has to describe the state before
        // the extra clicks.
        watch.stop();
        enabled_while_waiting = enabled;
        click_vote_button(view, box);
        click_vote_button(view, box_named(view, "Range Import"));
    });
    // Started ahead of the click, so that it can fire during the wait even if the click does not
    // return until the answer is in.
    watch.start(50);
    click_vote_button(view, box);
    QTRY_VERIFY_WITH_TIMEOUT(enabled_while_waiting >= 0, 10000);
    watch.stop();
    QCOMPARE(enabled_while_waiting, 0);
    QTRY_COMPARE(active_names(view), QStringList { "Node Locking" });
    // Leaves time for a stray second request to arrive. Without the pause the count could be read
    // too early and pass wrongly.
    QTest::qWait(200);
    QCOMPARE(m_server->request_count("vote_for_feature"), votes + 1);
    for (DevelopmentFeatureContainer* other : view->feature_boxes())
        QVERIFY(other->vote_button()->is_enabled());
}

void TestFeatureVoting::server_errors_data()
{
    // The column at_vote chooses between a failing vote and a failing fetch. The text in message
    // belongs to the last message shown, while earlier_button is the title of a button on some
    // message before it; empty means that none is looked for.
    QTest::addColumn<bool>("at_vote");
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("stop_server");
    QTest::addColumn<bool>("drop_tokens");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("earlier_button");
    QTest::addColumn<QString>("log_line");

    const nlohmann::ordered_json down = { { "error", "Database is down" } };
    const QString reconnect = Localizable::text("buttonReconnectTitle");
    QTest::newRow("fetch refused by the server")
        << false << answer_fault("get_feature_models", 500, down) << false << false << "Database is down"
        << ""
        << "[DevelopmentView] Fetching feature models failed with error: Database is down";
    QTest::newRow("fetch with the server gone")
        << false << QByteArray() << true << false << NOT_CONNECTED << reconnect
        << "[DevelopmentView] Fetching feature models failed with error: " + QString(NOT_CONNECTED);
    QTest::newRow("vote refused by the server")
        << true << answer_fault("vote_for_feature", 500, down) << false << false << "Database is down"
        << ""
        << "[DevelopmentView] Vote for feature failed: Database is down";
    QTest::newRow("vote with the server gone")
        << true << QByteArray() << true << false << NOT_CONNECTED << reconnect
        << "[DevelopmentView] Vote for feature failed: " + QString(NOT_CONNECTED);
    // The tokens are emptied on the client and the server keeps running, so the expected outcome
    // is a restart offer and not a reconnect.
    QTest::newRow("vote without an access token")
        << true << QByteArray() << false << true << "Token is invalid"
        << Localizable::text("restartButtonTitle")
        << "[DevelopmentView] Vote for feature failed: Token is invalid";
}

void TestFeatureVoting::server_errors()
{
    QFETCH(bool, at_vote);
    QFETCH(QByteArray, faults);
    QFETCH(bool, stop_server);
    QFETCH(bool, drop_tokens);
    QFETCH(QString, message);
    QFETCH(QString, earlier_button);
    QFETCH(QString, log_line);

    Session session;
    QVERIFY(session.open());
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    // A vote needs boxes to click, so the list is fetched while the server still answers normally.
    // Only then is the failure set up.
    if (at_vote) {
        view->populate_scene();
        QCOMPARE(names_of(view), SERVER_FEATURES);
    }
    if (!faults.isEmpty())
        QVERIFY(m_server->set_faults(faults));
    if (stop_server)
        QVERIFY(m_server->stop());
    if (drop_tokens) {
        session.model->set_access_token("");
        session.model->set_refresh_token("");
    }
    // Doubles as the index of the first message this case produces, since the recorder keeps those
    // of earlier cases.
    const std::size_t shown = m_reporter.messages.size();
    const int votes = m_server->request_count("vote_for_feature");
    const qint64 mark = log_mark();

    if (at_vote)
        click_vote_button(view, view->feature_boxes()[1]);
    else
        view->populate_scene();
    // The size test comes first and guards back(), which is undefined on an empty container.
    // Waiting for the title "Error" skips past connection messages that may arrive before the
    // page's own.
    QTRY_VERIFY(m_reporter.messages.size() > shown && m_reporter.messages.back().title == "Error");
    QCoreApplication::processEvents();

    // The page's message comes last, with one plain "Ok" button.
    const ShownMessage& last = m_reporter.messages.back();
    QCOMPARE(QString::fromStdString(last.message), message);
    QCOMPARE(QString::fromStdString(last.first.title.value_or("")), QStringLiteral("Ok"));
    QVERIFY(!last.first.action);
    QVERIFY(!last.second.is_button());
    if (!earlier_button.isEmpty()) {
        bool found = false;
        // Searches the new messages except the last: with 3 recorded before and 5 now, only index
        // 3 is examined. Writing i + 1 on the left avoids the unsigned wrap that size() - 1 would
        // give for an empty list.
        for (std::size_t i = shown; i + 1 < m_reporter.messages.size(); ++i) {
            for (const ActionDict* button : { &m_reporter.messages[i].first, &m_reporter.messages[i].second })
                found = found || QString::fromStdString(button->title.value_or("")) == earlier_button;
        }
        QVERIFY2(found, qPrintable(earlier_button));
    }
    QVERIFY2(log_since(mark).contains(log_line), qPrintable(log_since(mark)));

    // Nothing changes on the page; a token failure sends nothing.
    QCOMPARE(names_of(view), at_vote ? SERVER_FEATURES : QStringList {});
    QVERIFY(active_names(view).isEmpty());
    if (drop_tokens && !stop_server)
        QCOMPARE(m_server->request_count("vote_for_feature"), votes);
}

void TestFeatureVoting::reply_shapes_data()
{
    // The columns names and active describe the boxes expected after one fetch, and icon_drawn
    // refers to the first of them. The log line is matched as a part of the text, so a row may
    // give just its beginning.
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("with_username");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<bool>("icon_drawn");
    QTest::addColumn<QString>("log_line");

    auto fetch
        = [](const nlohmann::ordered_json& body) { return answer_fault("get_feature_models", 200, body); };
    nlohmann::ordered_json cases = nlohmann::ordered_json::object();
    cases["1"] = feature("Exact", "multiway", "1/5", "Yes");
    cases["2"] = feature("Upper", "nodelock", "1/5", "YES");
    cases["3"] = feature("Lower", "import", "1/5", "yes");
    QTest::newRow("active only when exactly Yes")
        << fetch(feature_reply(cases)) << true << QStringList { "Exact", "Upper", "Lower" }
        << QStringList { "Exact" } << true << "Successfully retrieved feature models for user:  demo";

    // A string, a number and an array surround one proper entry. Only "Kept" may become a box, and
    // the bad neighbours must not make the whole reply fail.
    nlohmann::ordered_json mixed = nlohmann::ordered_json::object();
    mixed["1"] = "Multiway Pots";
    mixed["2"] = feature("Kept", "stacks", "0/1", "No");
    mixed["3"] = 5;
    mixed["4"] = nlohmann::ordered_json::array({ "x" });
    QTest::newRow("entries that are no object are skipped")
        << fetch(feature_reply(mixed)) << true << QStringList { "Kept" } << QStringList {} << true
        << "Successfully retrieved feature models for user:  demo";

    QTest::newRow("success without a feature list")
        << fetch({ { "success", true } }) << true << QStringList {} << QStringList {} << false
        << "[DevelopmentView] Unable to retrieved feature models for user:  demo";
    // The same entries that fill the page in the first row are ignored here, because a list counts
    // only together with "success".
    QTest::newRow("feature list without success")
        << fetch({ { "feature_models", { { "feature-models", cases } } } }) << true << QStringList {}
        << QStringList {} << false << "[DevelopmentView] Fetching feature models failed with error:";
    // The request itself goes through, as the log line shows, but without a user name the page
    // stays empty.
    QTest::newRow("no user name") << fetch(feature_reply(cases)) << false << QStringList {} << QStringList {}
                                  << false << "Fetching feature models was: SUCCESSFUL";

    // The name would climb out of the icon folder through "..". The feature still gets its box,
    // just without an icon, and the refusal is logged. The next row differs in that its name is
    // acceptable but has no file, so no refusal is expected.
    nlohmann::ordered_json escape = nlohmann::ordered_json::object();
    escape["1"] = feature("Escape", "../Icons/arrow_blue", "0/1", "No");
    QTest::newRow("icon name that leaves the icon folder")
        << fetch(feature_reply(escape)) << true << QStringList { "Escape" } << QStringList {} << false
        << "[DevelopmentView] Refused feature icon name: ../Icons/arrow_blue";
    nlohmann::ordered_json missing = nlohmann::ordered_json::object();
    missing["1"] = feature("Missing", "no_such_icon", "0/1", "No");
    QTest::newRow("icon without a file") << fetch(feature_reply(missing)) << true << QStringList { "Missing" }
                                         << QStringList {} << false << "Successfully retrieved";
}

void TestFeatureVoting::reply_shapes()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, with_username);
    QFETCH(QStringList, names);
    QFETCH(QStringList, active);
    QFETCH(bool, icon_drawn);
    QFETCH(QString, log_line);

    Session session;
    QVERIFY(session.open());
    // Cleared after the login, which needs the name, and before the page makes its fetch.
    if (!with_username)
        session.model->set_username("");
    DevelopmentTab page(0, 0, 1160, 660, session.controller.get(), session.model.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DevelopmentView* view = page.view();
    // No normal fetch comes before this, so the prepared reply is the first one from which the
    // page builds boxes.
    QVERIFY(m_server->set_faults(faults));
    const std::size_t shown = m_reporter.messages.size();
    const qint64 mark = log_mark();

    view->populate_scene();
    QCoreApplication::processEvents();
    QCOMPARE(names_of(view), names);
    QCOMPARE(active_names(view), active);
    QVERIFY2(log_since(mark).contains(log_line), qPrintable(log_since(mark)));
    // Replies without an "error" show no message.
    QCOMPARE(m_reporter.messages.size(), shown);
    // The checks below need a box to look at, and front() on an empty list would be undefined.
    if (names.isEmpty())
        return;

    const DevelopmentFeatureContainer* box = view->feature_boxes().front();
    const QImage image = view->grab().toImage();
    check_box_drawn(image, view, box);
    QCOMPARE(!box->icon_rect().isEmpty(), icon_drawn);
    // Where the icon would be, a square of one sixteenth of the box width.
    const qreal side = box->width() / 16.0;
    const QRectF icon_area(side / 1.5, (box->height() - side) / 2.0, side, side);
    const int blue = drawn_count(image, view, box, icon_area, COLOR_UI_BLUE_3);
    QVERIFY2(icon_drawn ? blue > 10 : blue == 0, qPrintable(QString::number(blue)));
}

void TestFeatureVoting::login_fills_the_page()
{
    // No Session here: the window brings its own model and controller. The store is declared
    // before the window and so outlives it.
    MemoryCredentialStore store;
    MyAppView window(store);
    window.resize(1200, 712);
    window.start();
    QCOMPARE(window.page_stack()->count(), 4);
    auto* page = qobject_cast<DevelopmentTab*>(window.page_stack()->widget(3));
    QVERIFY(page);
    QVERIFY(page->view()->feature_boxes().empty());
    const int fetches = m_server->request_count("get_feature_models");

    // The count and the boxes are checked right afterwards, so login_user must not return before
    // the page has been filled. The login also leaves the visible page at index 0.
    window.controller()->login_user(demo_user(), DevServerFixture::demo_password().toStdString());
    QCOMPARE(m_server->request_count("get_feature_models"), fetches + 1);
    DevelopmentView* view = page->view();
    QCOMPARE(names_of(view), SERVER_FEATURES);
    QCOMPARE(window.page_stack()->currentIndex(), 0);

    window.show_development_tab();
    QCoreApplication::processEvents();
    QCOMPARE(window.page_stack()->currentWidget(), page);
    QCOMPARE(view->size(), window.page_stack()->size());
    // The boxes were laid out while the page was hidden, so their width is polled until it matches
    // the size the view has now.
    QTRY_COMPARE(view->feature_boxes().front()->width(), 0.7 * view->width());
    const QImage image = window.grab().toImage();
    QVERIFY(image.save(QStringLiteral(TARNVALE_BINARY_DIR "/shell_feature_page_in_window.png")));
    const CustomButton* button = view->feature_boxes().front()->vote_button();
    // This image shows the whole window, so the point found in the viewport is mapped on into
    // window coordinates before it is read.
    const QPoint inside = view->viewport()->mapTo(&window,
        view->mapFromScene(button->mapToScene(QPointF(button->width() * 0.08, button->height() / 2.0))));
    QVERIFY(close_to(image.pixelColor(inside), COLOR_UI_BLUE_3));
}

void TestFeatureVoting::box_height_follows_description_data()
{
    // Each text is paired with a wide and a narrow scene, giving boxes 812 and 350 wide, so the
    // same words wrap into different numbers of lines. The empty description covers a box with
    // nothing to wrap.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QRectF>("scene_rect");
    const QString one_line = QStringLiteral("Solved postflop spots with three players seeing the flop.");
    QString many_lines;
    for (int i = 0; i < 12; ++i)
        many_lines += QStringLiteral("Fix a strategy at one node and see how the rest of the tree adapts. ");
    QTest::newRow("one line, wide") << one_line << QRectF(0, 0, 1160, 660);
    QTest::newRow("one line, narrow") << one_line << QRectF(0, 0, 500, 660);
    QTest::newRow("many lines, wide") << many_lines << QRectF(0, 0, 1160, 660);
    QTest::newRow("many lines, narrow") << many_lines << QRectF(0, 0, 500, 660);
    QTest::newRow("no description") << QString() << QRectF(0, 0, 1160, 660);
}

// The box's height follows its description, whose wrap follows the box's width: one new scene
// rectangle leaves the box as high as its factor says, with the whole description inside.
void TestFeatureVoting::box_height_follows_description()
{
    QFETCH(QString, description);
    QFETCH(QRectF, scene_rect);
    // The scene takes ownership of the box with addItem and deletes it when the test leaves, also
    // after a failed check.
    QGraphicsScene scene(scene_rect);
    auto* box = new DevelopmentFeatureContainer();
    scene.addItem(box);
    box->set_name(QStringLiteral("Node Locking"));
    box->set_votes(QStringLiteral("0/120"));
    box->set_description(description);
    // Called once, after the texts are set. Width, wrap and height depend on one another in that
    // order, so this single call has to settle them; a height taken from the old wrap would fail
    // the checks below.
    box->set_parent_rect(scene_rect);

    QCOMPARE(box->width(), 0.7 * scene_rect.width());
    QCOMPARE(box->height(), scene_rect.height() * box->relative_height_factor());
    const QGraphicsTextItem* text = box->description_label();
    QVERIFY(text->pos().y() + text->boundingRect().height() <= box->height());
    // Laid out again at the same rectangle, nothing moves.
    const qreal height = box->height();
    // A second pass must find the layout already settled, otherwise the box would grow or shrink
    // with each repeated resize.
    box->set_parent_rect(scene_rect);
    QCOMPARE(box->height(), height);
}

QTEST_MAIN(TestFeatureVoting)
#include "tst_feature_voting.moc"
