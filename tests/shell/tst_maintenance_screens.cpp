/*
 * Checks the updater and server maintenance screens by their numbers, their texts and the pixels
 * they draw. Each case that needs a screen puts it alone into a ScreenScene, which owns it from
 * then on, changes it through its setters, and reads back its items or a rendered image. The
 * progress bar is covered twice: first the static geometry function on its own, then a drawing
 * sampled at points derived from that same function. Buttons are tested by emitting their clicked
 * signal and counting what the screen passes on.
 */
#include "foundation/constants.h"
#include "foundation/palette.h"
#include "shell/login_view.h"
#include "shell/maintenance_screens.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace tv;

namespace {

// A screen alone in a scene of the given height, drawn into an image of its own size.
struct ScreenScene {
    QGraphicsScene scene;
    explicit ScreenScene(AccountScreen* screen, qreal view_height)
    {
        // The scene takes ownership of the screen and deletes it with itself, so the cases create
        // screens with new and never delete them.
        scene.addItem(screen);
        scene.setSceneRect(0, 0, 2 * view_height, view_height);
        screen->setPos(0, 0);
    }
    QImage draw(AccountScreen* screen)
    {
        QImage image(int(screen->width()), int(screen->height()), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Black also differs from the white, blue and grey
        // the cases look for, so a spot left unpainted cannot pass as one of them.
        image.fill(Qt::black);
        QPainter painter(&image);
        // Source and target are the same size, so one scene unit is one pixel and the screen's own
        // coordinates can be used to read the image.
        scene.render(&painter, QRectF(0, 0, image.width(), image.height()),
            QRectF(0, 0, image.width(), image.height()));
        return image;
    }
};

// Cuts the position to a whole pixel and allows each channel to be off by up to 7, enough for
// slight blending. Alpha is not compared.
bool is_color(const QImage& image, qreal x, qreal y, const QColor& color)
{
    const QColor got = image.pixelColor(int(x), int(y));
    return std::abs(got.red() - color.red()) < 8 && std::abs(got.green() - color.green()) < 8
        && std::abs(got.blue() - color.blue()) < 8;
}

} // namespace

class TestMaintenanceScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void bar_geometry_data();
    void bar_geometry();
    void bar_drawn_data();
    void bar_drawn();
    void percentage_text_data();
    void percentage_text();
    void restart_button();
    void maintenance_layout();
};

void TestMaintenanceScreens::initTestCase()
{
    const std::string data = TARNVALE_SOURCE_DIR "/data";
    init_folders_at(data, data, FolderLayout::DEVELOPMENT_RUN);
    // The layout cases measure text items, so fonts must be loaded before a screen is made.
    QVERIFY(load_fonts() > 0);
}

void TestMaintenanceScreens::bar_geometry_data()
{
    QTest::addColumn<qreal>("w");
    QTest::addColumn<int>("border");
    QTest::newRow("300 wide: at least 2") << 300.0 << 2;
    QTest::newRow("900 wide") << 900.0 << 3;
    QTest::newRow("1000 wide: cut to whole pixels") << 1000.0 << 3;
}

void TestMaintenanceScreens::bar_geometry()
{
    QFETCH(qreal, w);
    QFETCH(int, border);
    const qreal h = w / 1.21;
    const auto empty = UpdaterScreen::bar_geometry(w, h, 0.0);
    QCOMPARE(empty.border, border);
    // Qt compares doubles relative to their size, so against 0.0 only an exact zero passes.
    QCOMPARE(empty.fill.width(), 0.0);
    QCOMPARE(empty.frame, QRectF(w / 6.0, (h - h / 10.0) / 2.0, 2.0 * w / 3.0, h / 10.0));
    QCOMPARE(empty.radius, w / 100.0);
    const auto half = UpdaterScreen::bar_geometry(w, h, 50.0);
    // The fill runs inside the frame line, half a border in from each side. For w = 900 the frame
    // is 600 wide from x = 150 and the border is 3: at 50 percent the fill starts at 151.5 and is
    // (600 - 3) / 2 = 298.5 wide.
    QCOMPARE(half.fill.width(), (2.0 * w / 3.0 - border) / 2.0);
    QCOMPARE(half.fill.left(), w / 6.0 + border / 2.0);
    QCOMPARE(half.fill.height(), h / 10.0 - border);
}

void TestMaintenanceScreens::bar_drawn_data()
{
    QTest::addColumn<double>("percentage");
    QTest::newRow("nothing yet") << 0.0;
    QTest::newRow("half") << 50.0;
    QTest::newRow("complete") << 100.0;
}

// What is drawn: blue fill up to the share of the inner width, white beyond, the frame in grey.
void TestMaintenanceScreens::bar_drawn()
{
    QFETCH(double, percentage);
    auto* screen = new UpdaterScreen(0.42, 100.0 / 121.0, nullptr);
    ScreenScene scene(screen, 700);
    screen->set_progress_value(percentage);
    const QImage image = scene.draw(screen);
    const auto bar = UpdaterScreen::bar_geometry(screen->width(), screen->height(), percentage);
    // Sampling at half height keeps the points away from the rounded corners.
    const qreal y = bar.frame.center().y();
    const qreal inner_left = bar.frame.left() + bar.border + 1;
    const qreal inner_width = bar.frame.width() - bar.border;
    // The right edge of the fill. At 100 percent it lies half a border inside the frame's right
    // edge.
    const qreal filled_to = bar.frame.left() + bar.border / 2.0 + percentage / 100.0 * inner_width;
    // The frame line is centred on the frame's edge, so a quarter of the border below the top is
    // still within the line.
    QVERIFY(is_color(image, bar.frame.center().x(), bar.frame.top() + bar.border / 4.0, COLOR_UI_GRAY_3));
    if (percentage > 0) {
        QVERIFY(is_color(image, inner_left + 1, y, COLOR_UI_BLUE_2));
        QVERIFY(is_color(image, filled_to - 3, y, COLOR_UI_BLUE_2));
    } else {
        QVERIFY(is_color(image, inner_left + 1, y, COLOR_WHITE));
    }
    // A full bar has no white left: 3 pixels past the fill would already be on or beyond the
    // frame.
    if (percentage < 100)
        QVERIFY(is_color(image, filled_to + 3, y, COLOR_WHITE));
}

void TestMaintenanceScreens::percentage_text_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Until a value is set the text is a plain 0; a reported zero reads 0.0, so the two can be
    // told apart.
    QTest::newRow("before any report") << false << 0.0 << "(0%)";
    QTest::newRow("fraction") << true << 42.5 << "(42.5%)";
    QTest::newRow("whole number keeps .0") << true << 100.0 << "(100.0%)";
    QTest::newRow("zero report") << true << 0.0 << "(0.0%)";
}

void TestMaintenanceScreens::percentage_text()
{
    QFETCH(bool, set);
    QFETCH(double, value);
    QFETCH(QString, text);
    auto* screen = new UpdaterScreen(0.42, 100.0 / 121.0, nullptr);
    ScreenScene scene(screen, 700);
    if (set)
        screen->set_progress_value(value);
    QCOMPARE(screen->percentage_text(), text);
    QCOMPARE(screen->percentage_item()->toPlainText(), text);
    // Centred horizontally.
    const QRectF item = screen->percentage_item()->mapRectToParent(screen->percentage_item()->boundingRect());
    QVERIFY(std::abs(item.center().x() - screen->width() / 2.0) < 1.0);
}

void TestMaintenanceScreens::restart_button()
{
    auto* screen = new UpdaterScreen(0.42, 100.0 / 121.0, nullptr);
    ScreenScene scene(screen, 700);
    QSignalSpy restart(screen, &UpdaterScreen::restart_signal);
    QVERIFY(!screen->restart_button()->is_enabled());
    // Emitting the signal directly goes around the button's own handling of clicks, so the screen
    // itself has to hold back restart_signal while the button is disabled.
    Q_EMIT screen->restart_button()->clicked();
    QCOMPARE(restart.count(), 0);
    screen->set_restart_button_active(true);
    QVERIFY(screen->restart_button()->is_enabled());
    Q_EMIT screen->restart_button()->clicked();
    QCOMPARE(restart.count(), 1);
    screen->set_restart_button_active(false);
    QVERIFY(!screen->restart_button()->is_enabled());
    screen->message_changed(QStringLiteral("To install update pls restart program"));
    QCOMPARE(screen->message_item()->toPlainText(), QStringLiteral("To install update pls restart program"));
    // Bottom: H - 1.5 x the button's height, centred.
    QCOMPARE(
        screen->restart_button()->pos().y(), screen->height() - 1.5 * screen->restart_button()->height());
    QCOMPARE(
        screen->restart_button()->pos().x(), (screen->width() - screen->restart_button()->width()) / 2.0);
}

// The positions build on each other from the top: with h = 340, a title 30 high and a subtext 100
// high, the title starts at 20, the subtext at 20 + 60 = 80 and the signature at 80 + 100 + 30 =
// 210. The subtext's height depends on its wrapping at 0.7 of the width, so changing that width
// also moves the signature.
void TestMaintenanceScreens::maintenance_layout()
{
    auto* screen = new ServerMaintenanceScreen(0.42, 100.0 / 121.0, nullptr);
    ScreenScene scene(screen, 700);
    QSignalSpy reconnect(screen, &ServerMaintenanceScreen::reconnect_signal);
    const qreal w = screen->width();
    const qreal h = screen->height();
    const qreal title_top = screen->title_item()->pos().y();
    const qreal title_height = screen->title_item()->boundingRect().height();
    QCOMPARE(title_top, h / 17.0);
    QCOMPARE(screen->subtext_item()->pos().y(), title_top + 2.0 * title_height);
    QCOMPARE(screen->subtext_item()->textWidth(), 0.7 * w);
    QCOMPARE(screen->signature_item()->toPlainText(), QStringLiteral("- Your Tarnvale Team"));
    QCOMPARE(screen->signature_item()->pos().y(),
        screen->subtext_item()->pos().y() + screen->subtext_item()->boundingRect().height() + title_height);
    QCOMPARE(screen->reconnect_button()->text(), QStringLiteral("Reconnect"));
    // Leaves 0.6 of the button's height free below it.
    QCOMPARE(screen->reconnect_button()->pos().y(), h - 1.6 * screen->reconnect_button()->height());
    Q_EMIT screen->reconnect_button()->clicked();
    QCOMPARE(reconnect.count(), 1);
}

QTEST_MAIN(TestMaintenanceScreens)
#include "tst_maintenance_screens.moc"
