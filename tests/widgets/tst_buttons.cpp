/*
 * Exercises the drawn scene button and the icon button widget by sending them mouse events and
 * checking the reported clicks, their state and what was painted. The drawn button starts a pulse
 * on the press and reports its click later, so its tests wait on a signal spy; the icon button's
 * click is counted straight after the release. Table-driven tests take their expectations from a
 * data function. The removal test has a button replaced from inside its own click, and a last test
 * runs that one again under valgrind in a child process, to catch memory errors that a plain run
 * could miss.
 */
#include "widget_test_support.h"

#include "foundation/palette.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"
#include "widgets/error_message_widget.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tv;

namespace {

// A shown view whose scene holds a 400 x 200 root with one button of 200 x 50 at (100, 75).
struct ButtonScene {
    QGraphicsScene scene;
    QGraphicsView view;
    // Owned by the scene once the constructor has added it, as is the button below it through its
    // parent.
    test::SizedRoot* root = new test::SizedRoot();
    CustomButton* button = nullptr;

    // The button must exist before the root is resized, since that resize gives it its size: 0.25
    // x 200 = 50 high and 0.5 x 400 = 200 wide. Its position is set by hand afterwards.
    ButtonScene()
    {
        scene.setSceneRect(0, 0, 400, 200);
        scene.addItem(root);
        button = new CustomButton("Login", 0.25, 0.5, root);
        root->resize_to(QSizeF(400, 200));
        button->setPos(100, 75);
        view.setScene(&scene);
        // A little larger than the 400 x 200 scene, so the whole scene fits without scrolling.
        view.setFixedSize(420, 220);
        view.show();
    }
    // The view centres a scene smaller than itself, so scene coordinates are not viewport pixels
    // and each pointer position has to be mapped.
    QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
    // The button spans x 100 to 300 and y 75 to 125, so (200, 100) is its centre, while (20, 20)
    // below lies above and to the left of it.
    QPoint inside() const { return at(QPointF(200, 100)); }
    QPoint outside() const { return at(QPointF(20, 20)); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner of the same name ending in _data
// runs once for each row of that table, so the two names must stay in step.
class TestButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void press_outcomes_data();
    void press_outcomes();
    void icon_button_release_data();
    void icon_button_release();
    void icon_button_alternates_icons_data();
    void icon_button_alternates_icons();
    void tip_data();
    void tip();
    void border_width_taken_once();
    void removed_by_own_click();
    void removed_by_own_click_under_valgrind();
};

// The first four columns choose what is done to the button, and clicks is the total expected after
// the pulse has ended and a further quiet spell has passed.
void TestButtons::press_outcomes_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("reenabled");
    QTest::addColumn<bool>("second_press");
    QTest::addColumn<bool>("release_outside");
    QTest::addColumn<int>("clicks");

    QTest::newRow("press and release inside") << false << false << false << false << 1;
    // The pulse reports the click; where the pointer is let go does not matter.
    QTest::newRow("release outside still clicks once") << false << false << false << true << 1;
    QTest::newRow("second press during the pulse is ignored") << false << false << true << false << 1;
    QTest::newRow("disabled button takes no press") << true << false << false << false << 0;
    QTest::newRow("enabled again takes presses") << true << true << false << false << 1;
}

void TestButtons::press_outcomes()
{
    QFETCH(bool, disabled);
    QFETCH(bool, reenabled);
    QFETCH(bool, second_press);
    QFETCH(bool, release_outside);
    QFETCH(int, clicks);

    ButtonScene s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    s.button->set_disabled(disabled);
    if (reenabled)
        s.button->set_disabled(false);
    // Re-enabling wins because it is applied last: the row with both flags set gives !true || true
    // = true, so the button has to look and behave as if it had never been disabled.
    const bool enabled = !disabled || reenabled;
    QCOMPARE(s.button->is_enabled(), enabled);
    QSignalSpy spy(s.button, &CustomButton::clicked);

    // The disabled look: grey body and grey title.
    QImage look(s.view.viewport()->size(), QImage::Format_ARGB32);
    // Rendering the viewport captures the look before any press, so the pulse cannot affect the
    // colours. The sampled point is 10 pixels in from the button's left edge, where body colour is
    // expected instead of title text.
    s.view.viewport()->render(&look);
    const QColor body = look.pixelColor(s.at(QPointF(110, 100)));
    QCOMPARE(body, enabled ? QColor(COLOR_UI_BLUE_3) : QColor(COLOR_UI_GRAY_0));
    QVERIFY(s.button->text_label()->toHtml().contains(enabled ? "#ffffff" : "#757b93"));

    QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, s.inside());
    // Checked before any release: the press alone starts the pulse, and a disabled button must not
    // start one.
    QCOMPARE(s.button->is_pulsing(), enabled);
    // The extra release and press fall inside the running pulse. The release further down ends the
    // second press, so the button sees two full presses and may still report only one click.
    if (second_press) {
        QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, s.inside());
        QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, s.inside());
    }
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, release_outside ? s.outside() : s.inside());

    // The wait returns as soon as the click arrives; 2000 ms is only the limit. Rows expecting no
    // click skip it, as the wait would time out and fail them.
    if (clicks > 0)
        QVERIFY(spy.wait(2000));
    // Nothing further arrives once the pulse is over.
    QVERIFY(!spy.wait(400));
    QCOMPARE(spy.count(), clicks);
    QVERIFY(!s.button->is_pulsing());
    // The pulse must leave no trace: position and size are those set up by ButtonScene.
    QCOMPARE(s.button->geometry(), QRectF(100, 75, 200, 50));
}

void TestButtons::icon_button_release_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<bool>("with_selected_icon");
    QTest::addColumn<bool>("release_outside");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("selected");

    QTest::newRow("release inside toggles and clicks") << true << true << false << 1 << true;
    QTest::newRow("release outside gives no click") << true << true << true << 0 << false;
    QTest::newRow("no interaction, no click") << false << true << false << 0 << false;
    QTest::newRow("without selected icon still toggles") << true << false << false << 1 << true;
}

void TestButtons::icon_button_release()
{
    QFETCH(bool, interaction);
    QFETCH(bool, with_selected_icon);
    QFETCH(bool, release_outside);
    QFETCH(int, clicks);
    QFETCH(bool, selected);

    QWidget window;
    window.resize(600, 300);
    auto* button = new CustomButtonWidget(0.1, "GTOTrainerTable/lightbulb", &window,
        with_selected_icon ? "GTOTrainerTable/lightbulb_selected" : "");
    // The side is a fraction of the window's width, 0.1 x 600 = 60. That makes (30, 30) the
    // centre, and (90, 30) a point 30 pixels beyond the right edge.
    button->move(100, 100);
    button->update_geometry();
    QCOMPARE(button->size(), QSize(60, 60));
    button->set_user_interaction_allowed(interaction);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(button, &CustomButtonWidget::clicked);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(button, Qt::LeftButton, {}, release_outside ? QPoint(90, 30) : QPoint(30, 30));
    // No wait here, unlike the drawn button: the signal and the toggled state must be there when
    // the release has been handled.
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(button->is_selected(), selected);
}

void TestButtons::icon_button_alternates_icons_data()
{
    QTest::addColumn<QString>("selected_icon");
    QTest::addColumn<bool>("changes");
    QTest::newRow("with a selected icon") << "GTOTrainerTable/lightbulb_selected" << true;
    QTest::newRow("without one") << "" << false;
}

void TestButtons::icon_button_alternates_icons()
{
    QFETCH(QString, selected_icon);
    QFETCH(bool, changes);

    QWidget window;
    window.resize(400, 400);
    auto* button = new CustomButtonWidget(0.2, "GTOTrainerTable/lightbulb", &window, selected_icon);
    button->update_geometry();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Kept as the reference picture. The button is 0.2 x 400 = 80 pixels wide, so the clicks at
    // (40, 40) hit its middle.
    const QImage idle = button->grab().toImage();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(button->is_selected());
    const QImage chosen = button->grab().toImage();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(!button->is_selected());
    // Without a selected icon the state still toggles, but the picture must stay the same; with
    // one it must differ. The second click has to bring back the idle picture pixel for pixel in
    // both cases.
    QCOMPARE(chosen != idle, changes);
    QCOMPARE(button->grab().toImage(), idle);
}

void TestButtons::tip_data()
{
    QTest::addColumn<bool>("leave_early");
    QTest::addColumn<bool>("left_side");
    QTest::newRow("shown after resting, right of the pointer") << false << false;
    QTest::newRow("shown after resting, left of the pointer") << false << true;
    QTest::newRow("not shown when the pointer leaves first") << true << false;
}

void TestButtons::tip()
{
    QFETCH(bool, leave_early);
    QFETCH(bool, left_side);

    QWidget window;
    window.resize(400, 400);
    auto* button = new CustomButtonWidget(0.1, "GTOTrainerTable/fire", &window);
    button->update_geometry(); // 40 x 40
    button->move(200, 200);
    button->set_tooltip("Hot Streak");
    if (left_side)
        button->set_tooltip_alignment_left();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Enter and move are sent straight to the button, so the test does not depend on where the
    // real pointer is. The move supplies the position (10, 15) from which the tip is placed.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 15), button->mapToGlobal(QPoint(10, 15)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    QLabel* tip = button->tip_label();
    if (leave_early) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // A full second gives a tip that was still pending after the leave time to show up and
        // fail the test.
        QTest::qWait(1000);
        QVERIFY(!tip->isVisible());
        return;
    }
    // The tip appears after a delay, so visibility is polled instead of checked once.
    QTRY_VERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("Hot Streak"));
    // The pointer is at window position (210, 215), and the 60 pixel tip ends at its height: 215 -
    // 60 = 155.
    QCOMPARE(tip->y(), 200 + 15 - 60);
    QCOMPARE(tip->height(), 60);
    // The label is 10 pixels wider than its text. On the left side the text width alone is
    // subtracted: a label 80 wide has 70 of text and starts at 210 - 70 = 140, so it reaches 10
    // pixels past the pointer.
    const int text_width = tip->width() - 10;
    QCOMPARE(tip->x(), left_side ? 210 - text_width : 210);
}

void TestButtons::border_width_taken_once()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    auto* button = new CustomButton("Register", 0.1, 0.5, root);
    button->set_border_enabled(true);
    root->resize_to(QSizeF(400, 300)); // 30 pixels high
    QImage canvas(400, 300, QImage::Format_ARGB32);
    // The canvas is never inspected; rendering only makes the button paint before its border is
    // read.
    QPainter painter(&canvas);
    scene.render(&painter);
    QCOMPARE(button->border_size(), 1.5);
    root->resize_to(QSizeF(800, 600));
    scene.render(&painter);
    // The button is now 0.1 x 600 = 60 high instead of 30. A border that grew with it would be
    // 3.0, so 1.5 shows that the first value was kept.
    QCOMPARE(button->border_size(), 1.5);
}

// A card button whose action replaces that very button: the clicked button goes away inside its
// own click, and the action keeps running after the replacement.
void TestButtons::removed_by_own_click()
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setFixedSize(600, 500);
    auto* card = new ErrorMessageWidget(0.8, 100.0 / 121.0, nullptr);
    scene.addItem(card);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    scene.setSceneRect(0, 0, 600, 500);

    int runs = 0;
    QString seen;
    // Declared before it is assigned so that the lambda can refer to it by reference and install
    // itself again on every run.
    std::function<void()> again;
    // The label is stored in the closure itself, so reading it after the replacement touches the
    // running action's own storage. That storage has to survive the removal of the button that
    // started it.
    again = [&, label = QStringLiteral("Try again")] {
        card->add_first_action(label, again);
        // Captures of the running action are read after the replacement.
        seen = label;
        ++runs;
    };
    card->add_first_action("OK", again);
    // A QPointer turns null when its object is deleted, so the deletion can be observed without
    // touching a dead button.
    QPointer<CustomButton> first = card->first_button();

    const QPointF centre = first->mapToScene(first->boundingRect().center());
    QSignalSpy spy(first.data(), &CustomButton::clicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(centre));
    QVERIFY(spy.wait(2000));
    QCOMPARE(runs, 1);
    QCOMPARE(seen, QStringLiteral("Try again"));
    QTRY_VERIFY(first.isNull()); // deleted later, once the click has been handled

    // The new button works the same way.
    QPointer<CustomButton> second = card->first_button();
    QVERIFY(second);
    QCOMPARE(second->text(), QStringLiteral("Try again"));
    QSignalSpy second_spy(second.data(), &CustomButton::clicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
        view.mapFromScene(second->mapToScene(second->boundingRect().center())));
    QVERIFY(second_spy.wait(2000));
    QCOMPARE(runs, 2);
    QTRY_VERIFY(second.isNull());
}

void TestButtons::removed_by_own_click_under_valgrind()
{
#ifdef __SANITIZE_ADDRESS__
    // Valgrind cannot usefully run a program built with the address sanitizer, and the sanitizer
    // already checks the direct run.
    QSKIP("the address sanitizer watches removed_by_own_click in this build");
#endif
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    if (valgrind.isEmpty())
        QSKIP("valgrind is not installed");
    QProcess run;
    // Valgrind reports on standard error and the test log goes to standard output; merging them
    // puts both in the text searched below.
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child needs no display this way.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    // Runs this same executable with just one test function. With the error exit code at 0
    // valgrind passes on the program's own code, so a nonzero code means a failed test, and memory
    // errors have to be found in the text.
    run.start(valgrind,
        { "--error-exitcode=0", "--leak-check=no", QCoreApplication::applicationFilePath(),
            "removed_by_own_click" });
    // Four minutes, as programs run many times slower under valgrind.
    QVERIFY(run.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output.right(3000)));
    // Use after free shows as invalid reads, writes or frees.
    for (const char* fault : { "Invalid read", "Invalid write", "Invalid free", "Process terminating" })
        QVERIFY2(!output.contains(QLatin1String(fault)), qPrintable(output.right(6000)));
    // The totals line closes a Qt Test log. Without it, the absence of faults could just mean that
    // the test never ran to its end.
    QVERIFY2(output.contains("Totals: "), qPrintable(output.right(3000)));
}

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
