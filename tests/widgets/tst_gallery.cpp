/*
 * Opens the gallery window once and checks that its icons, frames and texts are all accounted for
 * and really painted. It compares the window's own lists with the icon files and the record of
 * failed loads, then paints the text items one by one on separate canvases.
 */
#include "widget_test_support.h"

#include "gallery/gallery.h"
#include "widgets/svg_icons.h"

#include <QFontInfo>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTest>

using namespace tv;

namespace {

// How many pixels of the image differ from its top left pixel.
int drawn_pixels(const QImage& image)
{
    // The corner pixel stands for the background, so the image must not be empty and nothing may
    // be drawn in that corner. An image of one colour gives 0.
    const QRgb background = image.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background;
    return count;
}

} // namespace

class TestGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        test::use_program_folder();
        // Forgets earlier failures, so the list checked later holds only those from the gallery.
        clear_failed_svg_loads();
    }

    void renders_every_icon_frame_and_font();
};

void TestGallery::renders_every_icon_frame_and_font()
{
    gallery::GalleryWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.size(), QSize(1500, 950));
    // A quarter of 1500 x 950 is 356,250 pixels, which a mostly blank window would not reach.
    QVERIFY(drawn_pixels(shot) > shot.width() * shot.height() / 4);

    // Every icon file is on show and every icon the toolkit loaded was found.
    const QStringList files = gallery::all_gfx_icons();
    QVERIFY(files.size() >= 40);
    const QStringList shown = window.shown_icons();
    // Compared as sets, so order and repeated icons do not matter.
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(files.begin(), files.end()));
    QVERIFY2(failed_svg_loads().isEmpty(), qPrintable(failed_svg_loads().join("\n")));

    // An exact count: adding or removing a gallery frame means changing it here.
    QCOMPARE(window.frames_shown(), 86);
    QCOMPARE(window.frames_missing(), 0);

    // Text is set and drawn in Montserrat, not in a stand-in family.
    const QList<QGraphicsTextItem*> texts = window.text_items();
    QVERIFY(texts.size() > 40);
    for (QGraphicsTextItem* text : texts) {
        if (text->toPlainText().isEmpty() || !text->isVisible())
            continue;
        // QFontInfo gives the family actually in use, while the font itself would only repeat the
        // one requested.
        QVERIFY2(QFontInfo(text->font()).family() == QStringLiteral("Montserrat"),
            qPrintable(text->toPlainText() + ": " + QFontInfo(text->font()).family()));
        // A canvas of its own keeps neighbouring items from counting as this text's pixels.
        QImage canvas(text->boundingRect().size().toSize() + QSize(2, 2), QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        QStyleOptionGraphicsItem option;
        option.rect = text->boundingRect().toRect();
        option.exposedRect = text->boundingRect();
        text->paint(&painter, &option, nullptr);
        painter.end();
        QVERIFY2(drawn_pixels(canvas) > 0, qPrintable(text->toPlainText()));
    }
}

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
