/*
 * Checks the error card and the busy animation as they behave inside a QGraphicsScene. Where a
 * scene is used, the widget is added first and the scene rectangle set after it; the widget takes
 * its size from that rectangle, and the test reads geometry, text or picture back through
 * accessors. Clicks are sent as press events and awaited in the event loop, while a recording
 * controller notes what the card asks of the overlay. The data folders are shared by the whole
 * process, so the one test that redirects them calls the common set-up again.
 */
#include "widget_test_support.h"

#include "foundation/app_controller.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"
#include "widgets/loading_indicator.h"
#include "widgets/svg_icons.h"

#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeLine>

using namespace tv;

namespace {

// Records the overlay calls the card makes.
class RecordingController : public AppController {
public:
    // Calls in the order they came. Comparing the whole list with a single "hide" also shows that
    // nothing was shown and that hiding happened once.
    QStringList calls;
    void show_error_message(
        const std::string&, const std::string&, const ActionDict&, const ActionDict&) override
    {
        calls << "show";
    }
    void hide_error_message() override { calls << "hide"; }
    // These overrides record nothing and return empty values, so the list holds the error card's
    // calls alone.
    void show_loading_indicator() override { }
    void hide_loading_indicator() override { }
    void reconnect_to_solver_and_server() override { }
    nlohmann::ordered_json get_access_token(const std::string&) override { return {}; }
    void restart_application() override { }
    std::string access_token() const override { return {}; }
    std::string refresh_token() const override { return {}; }
};

// Runs the button's click as the pulse's end would.
void click(CustomButton* button)
{
    // A press is enough, no release is sent. The signal has to arrive while wait() runs the event
    // loop, within 2000 ms. A failed check here marks the test as failed but returns from this
    // helper only.
    QSignalSpy spy(button, &CustomButton::clicked);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    button->scene()->sendEvent(button, &press);
    QVERIFY(spy.wait(2000));
}

} // namespace

class TestMessageCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once, before the other test slots and their data.
    void initTestCase() { test::use_program_folder(); }

    void button_positions_data();
    void button_positions();
    void replaced_action_is_never_called();
    void button_without_action_only_hides();
    void text_stays_plain();
    void lines_break_between_words_data();
    void lines_break_between_words();
    void frames_found_in_order();
    void short_frame_folder_keeps_last_picture();
    void start_and_stop();
    void frame_is_centred_and_scaled();
};

// Both buttons with their gap form a row of 100 + 20 + 100 = 220, the gap being a fifth of a
// button's width. The row is centred on the card: it starts at (400 - 220) / 2 = 90, and the
// second button at 90 + 100 + 20 = 210.
void TestMessageCard::button_positions_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::addColumn<qreal>("first_x");
    QTest::addColumn<qreal>("second_x");

    // A card 400 wide and 360 high: buttons are 100 x 40.
    QTest::newRow("both buttons, gap of a fifth") << true << true << 90.0 << 210.0;
    // A lone button is centred by itself: (400 - 100) / 2 = 150. The -1.0 belongs to the button
    // that is not made and is never compared.
    QTest::newRow("only the first, centred") << true << false << 150.0 << -1.0;
    QTest::newRow("only the second, centred") << false << true << -1.0 << 150.0;
}

void TestMessageCard::button_positions()
{
    QFETCH(bool, first);
    QFETCH(bool, second);
    QFETCH(qreal, first_x);
    QFETCH(qreal, second_x);

    QGraphicsScene scene;
    // The first factor is the card's share of the scene's height, the second its height divided by
    // its width: 0.9 * 400 = 360 high and 360 / 0.9 = 400 wide.
    auto* card = new ErrorMessageWidget(0.9, 0.9, nullptr);
    scene.addItem(card);
    scene.setSceneRect(0, 0, 1000, 400);
    QCOMPARE(card->geometry().size(), QSizeF(400, 360));
    if (first)
        card->add_first_action("OK", {});
    if (second)
        card->add_second_action("Cancel", {});
    if (first) {
        // A button is a quarter of the card wide and a ninth of it high. Its top lies two button
        // heights above the card's lower edge: 360 - 2 * 40 = 280.
        QCOMPARE(card->first_button()->geometry(), QRectF(first_x, 280, 100, 40));
    }
    if (second) {
        QCOMPARE(card->second_button()->geometry(), QRectF(second_x, 280, 100, 40));
    }
}

void TestMessageCard::replaced_action_is_never_called()
{
    QGraphicsScene scene;
    RecordingController controller;
    auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, &controller);
    scene.addItem(card);
    scene.setSceneRect(0, 0, 1200, 800);
    QStringList ran;
    card->add_first_action("Old", [&] { ran << "old"; });
    // The QPointer turns null when the button is deleted. QTRY_VERIFY runs the event loop while it
    // waits, so a deletion that is put off until then counts too.
    QPointer<CustomButton> old_button = card->first_button();
    card->add_first_action("New", [&] { ran << "new"; });
    QTRY_VERIFY(old_button.isNull());
    click(card->first_button());
    QCOMPARE(ran, QStringList { "new" });
    QCOMPARE(controller.calls, QStringList { "hide" });
}

void TestMessageCard::button_without_action_only_hides()
{
    QGraphicsScene scene;
    RecordingController controller;
    auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, &controller);
    scene.addItem(card);
    scene.setSceneRect(0, 0, 1200, 800);
    // An empty action is allowed: the click then does no more than ask the controller to hide the
    // card.
    card->add_second_action("OK", {});
    click(card->second_button());
    QCOMPARE(controller.calls, QStringList { "hide" });
}

void TestMessageCard::text_stays_plain()
{
    QGraphicsScene scene;
    auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, nullptr);
    scene.addItem(card);
    scene.setSceneRect(0, 0, 1200, 800);
    // If this were read as HTML, the bold tags would be missing from the text read back, so
    // equality proves that the message was taken literally.
    const QString message = QStringLiteral("Server said: <b>maintenance</b> & \"soon\"");
    card->set_title("<i>Notice</i>");
    card->set_error_message(message);
    QCOMPARE(card->title_item()->toPlainText(), QStringLiteral("<i>Notice</i>"));
    QCOMPARE(card->message_item()->toPlainText(), message);
    // The message may take seven ninths of the card's width, with one pixel left for rounding. The
    // card is 0.42 * 800 * 1.21 = 406.56 wide here, so the limit is about 317.
    QVERIFY(card->message_item()->boundingRect().width() <= card->width() * 7 / 9 + 1);
}

void TestMessageCard::lines_break_between_words_data()
{
    QTest::addColumn<QSize>("scene_size");
    QTest::addColumn<QString>("message");
    const QString unreachable
        = QStringLiteral("Something went wrong. Please try again later.\nThe server could not be reached. "
                         "UNREACHABLE(f:get_new_access_token)");
    QTest::newRow("function name at 1280x720") << QSize(1280, 670) << unreachable;
    QTest::newRow("function name at 1920x1080") << QSize(1920, 1008) << unreachable;
    // This message has no blank to break at, so it passes only if it stays on one line and still
    // fits the card.
    QTest::newRow("one word wider than the card") << QSize(1280, 670) << QString(90, QChar('W'));
}

void TestMessageCard::lines_break_between_words()
{
    QFETCH(QSize, scene_size);
    QFETCH(QString, message);
    QGraphicsScene scene;
    auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, nullptr);
    scene.addItem(card);
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(scene_size)));
    card->set_title("Error");
    card->set_error_message(message);
    QGraphicsTextItem* item = card->message_item();
    QCOMPARE(item->toPlainText(), message);
    const QString plain = item->document()->toPlainText();
    for (QTextBlock block = item->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Starts at the second line, because a block's first line follows no wrap.
        for (int i = 1; i < layout->lineCount(); ++i) {
            // A document position counts a block's end as one character, just like the line break
            // in the plain text, so it can index that string directly.
            const int start = block.position() + layout->lineAt(i).textStart();
            QVERIFY2(plain.at(start - 1).isSpace(), qPrintable(plain.mid(start - 10, 20)));
        }
    }
    const QRectF text = item->mapRectToParent(item->boundingRect());
    QVERIFY2(QRectF(0, 0, card->width(), card->height()).contains(text),
        qPrintable(QStringLiteral("%1 wide on a card %2 wide").arg(text.width()).arg(card->width())));
}

void TestMessageCard::frames_found_in_order()
{
    LoadingIndicator indicator;
    const QStringList frames = indicator.frame_list();
    QCOMPARE(frames.size(), 86);
    QCOMPARE(frames.first(), QStringLiteral("Tarva-loading-animation_00000.png"));
    QCOMPARE(frames.last(), QStringLiteral("Tarva-loading-animation_00085.png"));
    // A name in the list is not enough: a missing or unreadable file gives a null pixmap.
    for (const QString& name : frames)
        QVERIFY2(!QPixmap(indicator.frame_folder() + name).isNull(), qPrintable(name));
}

void TestMessageCard::short_frame_folder_keeps_last_picture()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.path() + "/ViewerGUI/GFX/LI_image_seq/";
    QVERIFY(QDir().mkpath(folder));
    const QString source = QStringLiteral(TARNVALE_PROGRAM_DIR "/ViewerGUI/GFX/LI_image_seq/");
    // Pictures 0 to 79 are copied, which leaves the timeline's last six frames, 80 to 85, without
    // one.
    for (int i = 0; i < 80; ++i) {
        const QString name = QStringLiteral("Tarva-loading-animation_%1.png").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(QFile::copy(source + name, folder + name));
    }
    init_folders_at(data.path().toStdString(), data.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
    QGraphicsScene scene;
    // Has to be built between the two folder calls: the 80 names expected below come from the
    // temporary folder.
    auto* indicator = new LoadingIndicator(0.2);
    test::use_program_folder();
    scene.addItem(indicator);
    scene.setSceneRect(0, 0, 500, 500);
    QCOMPARE(indicator->frame_list().size(), 80);

    indicator->on_frame_changed(79);
    QGraphicsPixmapItem* shown = indicator->current_frame_item();
    QVERIFY(shown);
    for (int frame = 80; frame <= 85; ++frame) {
        indicator->on_frame_changed(frame);
        QCOMPARE(indicator->current_frame_item(), shown);
        QCOMPARE(indicator->current_frame_name(), QStringLiteral("Tarva-loading-animation_00079.png"));
    }
    // Running past the last picture must not leave the indicator stuck: the next loop begins with
    // the first picture again.
    indicator->on_frame_changed(0);
    QCOMPARE(indicator->current_frame_name(), QStringLiteral("Tarva-loading-animation_00000.png"));
}

void TestMessageCard::start_and_stop()
{
    QGraphicsScene scene;
    auto* indicator = new LoadingIndicator();
    scene.addItem(indicator);
    scene.setSceneRect(0, 0, 500, 500);
    QTimeLine* timeline = indicator->timeline();
    QCOMPARE(timeline->duration(), 3000);
    // For a QTimeLine, 0 loops means that it runs until stopped.
    QCOMPARE(timeline->loopCount(), 0);
    QCOMPARE(timeline->endFrame(), 85);

    indicator->start();
    QTRY_VERIFY(indicator->current_frame_item());
    const int running_time = timeline->currentTime();
    indicator->start(); // no restart while running
    QVERIFY(timeline->currentTime() >= running_time);
    QVERIFY(indicator->is_running());

    indicator->stop();
    QVERIFY(!indicator->is_running());
    QVERIFY(indicator->current_frame_item()); // the picture on screen stays
    // A start after a stop begins at frame 0 again, while the second start above leaves the
    // running timeline alone.
    indicator->start();
    QCOMPARE(timeline->currentTime(), 0);
    QCOMPARE(timeline->currentFrame(), 0);
    indicator->stop();
}

void TestMessageCard::frame_is_centred_and_scaled()
{
    QGraphicsScene scene;
    auto* indicator = new LoadingIndicator();
    scene.addItem(indicator);
    scene.setSceneRect(0, 0, 800, 503);
    QCOMPARE(indicator->geometry().size(), QSizeF(800, 503));
    indicator->on_frame_changed(10);
    QGraphicsPixmapItem* frame = indicator->current_frame_item();
    // The picture is a top-level item and no child of the indicator, so its position below is in
    // scene coordinates.
    QVERIFY(frame && frame->scene() == &scene && !frame->parentItem());
    QCOMPARE(frame->pixmap().size(), QSize(100, 100));
    // Centred without rounding: (800 - 100) / 2 = 350 and (503 - 100) / 2 = 201.5.
    QCOMPARE(frame->pos(), QPointF(350, 201.5));
    // Counted before and after a frame change: a picture left behind by the change would show up
    // as a second one.
    int pictures = 0;
    for (QGraphicsItem* item : scene.items())
        pictures += item->type() == QGraphicsPixmapItem::Type;
    indicator->on_frame_changed(11);
    int after = 0;
    for (QGraphicsItem* item : scene.items())
        after += item->type() == QGraphicsPixmapItem::Type;
    QCOMPARE(pictures, 1);
    QCOMPARE(after, 1);
}

// QPixmap and the scene's items need an application object with GUI support, which this macro
// creates. The moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMessageCard)
#include "tst_message_card.moc"
