/*
 * Checks the base scene element and the widgets built on it: how children size themselves from a
 * parent, how labels are styled, and how shadows and the click pulse behave. Geometry tests resize
 * a root or the scene and read back what the announcements led to. Drawing tests build the same
 * content twice, once with the item under test and once with a stock or freshly styled one, apply
 * the same change to both and compare the rendered images. Counters on the kept items then tell
 * whether their pixels were reused or made again, which the images alone cannot show.
 */
#include "widget_test_support.h"

#include "foundation/palette.h"
#include "widgets/animation_constants.h"
#include "widgets/custom_button.h"
#include "widgets/custom_drop_shadow_widget.h"
#include "widgets/error_message_widget.h"
#include "widgets/kept_drop_shadow_effect.h"
#include "widgets/kept_text_item.h"
#include "widgets/text_edit.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace tv;

class TestSceneWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void child_geometry_data();
    void child_geometry();
    void resize_relays_out_children();
    void element_without_parent_does_not_follow();
    void geometry_update_needed_data();
    void geometry_update_needed();
    void apply_font_keeps_plain_text_data();
    void apply_font_keeps_plain_text();
    void apply_font_pixel_size_data();
    void apply_font_pixel_size();
    void apply_font_again_data();
    void apply_font_again();
    void restyled_label_draws_as_new_data();
    void restyled_label_draws_as_new();
    void kept_label_draws_as_plain_data();
    void kept_label_draws_as_plain();
    void kept_label_within_rounding_of_a_pixel_data();
    void kept_label_within_rounding_of_a_pixel();
    void drop_shadow_stays_after_false();
    void shadow_panel_places_itself_data();
    void shadow_panel_places_itself();
    void kept_shadow_draws_as_stock_data();
    void kept_shadow_draws_as_stock();
    void colour_setter_always_announces();
    void click_pulse_path();
};

// The height factor comes before the width factor, here and in the constructors. Height is the
// parent's height times the first, width the parent's width times the second: for 400 x 300 with
// 1/3 and 0.5 that is 200 x 100.
void TestSceneWidget::child_geometry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSizeF>("parent_size");
    QTest::addColumn<qreal>("height_factor");
    QTest::addColumn<qreal>("width_factor");
    QTest::addColumn<QSizeF>("expected");

    QTest::newRow("button, half width, third height")
        << "button" << QSizeF(400, 300) << 1.0 / 3 << 0.5 << QSizeF(200, 100);
    QTest::newRow("button, factors above one")
        << "button" << QSizeF(100, 50) << 2.0 << 1.5 << QSizeF(150, 100);
    // A parent without a size yet gives an empty child, not a minimum size.
    QTest::newRow("button, parent not sized yet") << "button" << QSizeF(0, 0) << 0.5 << 0.5 << QSizeF(0, 0);
    QTest::newRow("field, login form proportions")
        << "field" << QSizeF(500, 600) << 0.08 << 0.8 << QSizeF(400, 48);
    // Unequal sides and factors reveal swapped ones: 1000 * 0.25 = 250 and 100 * 0.5 = 50, while
    // swapping the factors would give 500 x 25.
    QTest::newRow("field, wide and flat") << "field" << QSizeF(1000, 100) << 0.5 << 0.25 << QSizeF(250, 50);
}

void TestSceneWidget::child_geometry()
{
    QFETCH(QString, kind);
    QFETCH(QSizeF, parent_size);
    QFETCH(qreal, height_factor);
    QFETCH(qreal, width_factor);
    QFETCH(QSizeF, expected);

    QGraphicsScene scene;
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    QCustomGraphicsWidget* child = nullptr;
    if (kind == "button")
        child = new CustomButton("OK", height_factor, width_factor, root);
    else
        child = new TextEdit("Username", height_factor, width_factor, {}, root);
    // Set before the parent is resized, so that a resize which also moved the child would be
    // noticed.
    child->setPos(7, 9);
    root->resize_to(parent_size);

    QCOMPARE(child->geometry().size(), expected);
    QCOMPARE(child->pos(), QPointF(7, 9)); // the parent places, the child only sizes itself
}

// Follows one chain from the scene's rectangle to the card and on to its button. The button is
// added while the scene has no rectangle set, so its later size can only come from the card's
// announcements.
void TestSceneWidget::resize_relays_out_children()
{
    QGraphicsScene scene;
    auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, nullptr);
    scene.addItem(card);
    card->add_first_action("OK", {});
    // Connected before the first scene rectangle is set, so that both resizes below are counted.
    QSignalSpy card_spy(card, &QCustomGraphicsWidget::geometry_changed_signal);

    scene.setSceneRect(0, 0, 1210, 1000);
    QCOMPARE(card->height(), 420.0);
    QVERIFY(qFuzzyCompare(card->width(), 508.2));
    CustomButton* button = card->first_button();
    QVERIFY(qFuzzyCompare(button->height(), 420.0 / 9));
    QVERIFY(qFuzzyCompare(button->width(), 508.2 / 4));
    // A lone button is centred: it is 508.2 / 4 = 127.05 wide, which leaves (508.2 - 127.05) / 2 =
    // 190.575 on either side.
    QVERIFY(qFuzzyCompare(button->pos().x(), (508.2 - 508.2 / 4) / 2));
    QVERIFY(qFuzzyCompare(button->pos().y(), 420.0 - 2 * 420.0 / 9));

    // Half the scene in both directions halves the card to 254.1 x 210, and the button has to
    // follow without being added again.
    scene.setSceneRect(0, 0, 605, 500);
    QCOMPARE(card->height(), 210.0);
    QVERIFY(qFuzzyCompare(button->height(), 210.0 / 9));
    QVERIFY(qFuzzyCompare(button->width(), 254.1 / 4));
    QVERIFY(qFuzzyCompare(button->pos().y(), 210.0 - 2 * 210.0 / 9));
    // One announcement for each scene rectangle. More would mean that the children are laid out
    // repeatedly for one resize.
    QCOMPARE(card_spy.count(), 2);
}

void TestSceneWidget::element_without_parent_does_not_follow()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    // Built without a parent. Had it followed the root, its factors would make it 200 x 100 below;
    // it stays empty instead.
    auto* orphan = new CustomButton("OK", 0.5, 0.5);
    orphan->setParentItem(root); // adopted later: no connection to the parent's announcements
    root->resize_to(QSizeF(400, 200));
    QCOMPARE(orphan->geometry().size(), QSizeF(0, 0));
}

// A changed size decides at once. With the same size, the place is compared only when an x is
// given, and y counts only together with x. An invalid QVariant stands for a coordinate that the
// caller leaves out.
void TestSceneWidget::geometry_update_needed_data()
{
    QTest::addColumn<QSizeF>("new_size");
    QTest::addColumn<QVariant>("x");
    QTest::addColumn<QVariant>("y");
    QTest::addColumn<bool>("needed");

    // The element is 100 x 40 at (10, 20).
    QTest::newRow("other width") << QSizeF(101, 40) << QVariant() << QVariant() << true;
    QTest::newRow("other height") << QSizeF(100, 41) << QVariant() << QVariant() << true;
    // The caller names no place, so a move cannot be noticed and no update is asked for.
    QTest::newRow("same size, no x, though moved") << QSizeF(100, 40) << QVariant() << QVariant() << false;
    QTest::newRow("same size, other x") << QSizeF(100, 40) << QVariant(11.0) << QVariant() << true;
    QTest::newRow("same size, same x, other y")
        << QSizeF(100, 40) << QVariant(10.0) << QVariant(21.0) << true;
    QTest::newRow("same size, same x and y") << QSizeF(100, 40) << QVariant(10.0) << QVariant(20.0) << false;
    // The y of 99 differs from the element's 20, yet it is ignored because no x came with it.
    QTest::newRow("same size, y without x") << QSizeF(100, 40) << QVariant() << QVariant(99.0) << false;
}

void TestSceneWidget::geometry_update_needed()
{
    QFETCH(QSizeF, new_size);
    QFETCH(QVariant, x);
    QFETCH(QVariant, y);
    QFETCH(bool, needed);

    QCustomGraphicsWidget element;
    element.setGeometry(10, 20, 100, 40);
    // Turns the table's invalid QVariant into an empty optional, which keeps "not given" apart
    // from a coordinate of 0.
    const std::optional<qreal> ox = x.isValid() ? std::optional<qreal>(x.toDouble()) : std::nullopt;
    const std::optional<qreal> oy = y.isValid() ? std::optional<qreal>(y.toDouble()) : std::nullopt;
    QCOMPARE(element.is_geometry_update_needed(new_size.width(), new_size.height(), ox, oy), needed);
}

// Styling goes through the label's rich text, where each of these could get lost: markup
// characters read as tags, runs of blanks collapsed into one, and a line break turned into a
// blank.
void TestSceneWidget::apply_font_keeps_plain_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup characters") << QStringLiteral("a < b & \"c\" 'd' <b>not bold</b>");
    QTest::newRow("runs of blanks") << QStringLiteral("two  blanks   three");
    QTest::newRow("line break") << QStringLiteral("first line\nsecond line");
}

void TestSceneWidget::apply_font_keeps_plain_text()
{
    QFETCH(QString, text);
    QCustomGraphicsWidget element;
    QGraphicsTextItem label;
    label.setPlainText(text);
    element.apply_font(&label, 20, QFont::Bold, {}, COLOR_UI_BLUE_3);
    QCOMPARE(label.toPlainText(), text);
    // The HTML has to hold the typed tag in escaped form. Unescaped, it would turn part of the
    // text bold and disappear from the plain text.
    QVERIFY(!label.toHtml().contains("<b>not bold"));
    // The colour passed to the styling ends up in the label's markup, written as a hex name.
    QVERIFY(label.toHtml().contains("#2684fe"));
    // The free function is run on a label that already carries styling, so the text has to survive
    // a second pass as well.
    tv::apply_font(&label, 20, QFont::Normal);
    QCOMPARE(label.toPlainText(), text);
}

void TestSceneWidget::apply_font_pixel_size_data()
{
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("method_pixels");
    QTest::addColumn<int>("free_pixels");
    // The two functions of the same name differ here: 10.5 becomes 11 in the element's method and
    // 10 in the free function. Exchanging one for the other can change a label by a pixel.
    QTest::newRow("half rounds up in the method, truncates in the function") << 10.5 << 11 << 10;
    QTest::newRow("below half") << 10.49 << 10 << 10;
    QTest::newRow("whole") << 12.0 << 12 << 12;
}

void TestSceneWidget::apply_font_pixel_size()
{
    QFETCH(qreal, size);
    QFETCH(int, method_pixels);
    QFETCH(int, free_pixels);
    QCustomGraphicsWidget element;
    QGraphicsTextItem label("x");
    element.apply_font(&label, size, QFont::Normal);
    QCOMPARE(label.font().pixelSize(), method_pixels);
    QCOMPARE(label.font().family(), QStringLiteral("Montserrat"));
    tv::apply_font(&label, size, QFont::Normal);
    QCOMPARE(label.font().pixelSize(), free_pixels);
}

// A label styled again with the same inputs keeps its laid-out document; anything that changed the
// label in between, or other inputs, gets it styled anew.
void TestSceneWidget::apply_font_again_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("restyled");
    QTest::newRow("nothing changed") << "nothing" << false;
    QTest::newRow("new text") << "text" << true;
    // Equal text is not enough to skip the work: setPlainText() replaces the document's content
    // and with it the styling, so the label has to be styled again.
    QTest::newRow("same text set again") << "same text" << true;
    QTest::newRow("font changed") << "font" << true;
    QTest::newRow("margin changed") << "margin" << true;
    QTest::newRow("other colour") << "colour" << true;
    QTest::newRow("other size") << "size" << true;
}

// Styles a label, disturbs it in one way, and styles it again. Whether the second styling did any
// work is read from the document's change signal.
void TestSceneWidget::apply_font_again()
{
    QFETCH(QString, between);
    QFETCH(bool, restyled);
    QCustomGraphicsWidget element;
    QGraphicsTextItem label("A");
    element.apply_font(&label, 20, QFont::Bold, {}, COLOR_UI_BLUE_3);
    // These hold the inputs of the second styling. Two of the rows change them and leave the label
    // itself alone.
    QColor colour = COLOR_UI_BLUE_3;
    qreal size = 20;
    if (between == "text")
        label.setPlainText("K");
    else if (between == "same text")
        label.setPlainText("A");
    else if (between == "font")
        label.setFont(QFont("Sans", 9));
    else if (between == "margin")
        label.document()->setDocumentMargin(4);
    else if (between == "colour")
        colour = COLOR_UI_GRAY_3;
    else if (between == "size")
        size = 30;
    // Created after the disturbance, so that only what the second styling does to the document is
    // recorded.
    QSignalSpy laid_out(label.document(), &QTextDocument::contentsChange);
    element.apply_font(&label, size, QFont::Bold, {}, colour);
    // The signal stays silent only if the document was left untouched, which is the whole gain of
    // skipping.
    QCOMPARE(!laid_out.isEmpty(), restyled);
    QCOMPARE(label.toPlainText(), QString(between == "text" ? "K" : "A"));
    QVERIFY2(label.toHtml().contains(colour.name()), qPrintable(label.toHtml()));
    QCOMPARE(label.font().family(), QStringLiteral("Montserrat"));
    // The sizes used here are whole numbers, so the conversion to int loses nothing.
    QCOMPARE(label.font().pixelSize(), int(size));
    // Styling sets the margin to 0, which is how the row with a margin of 4 gets back to the same
    // look.
    QCOMPARE(label.document()->documentMargin(), 0.0);
}

namespace {

// Draws one label without a scene. The default place has fractions in both directions, so the
// glyphs' position within a pixel is part of the comparison.
QImage draw_label(QGraphicsTextItem& label, QPointF at = QPointF(3.25, 2.5))
{
    QImage image(240, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(COLOR_UI_PAGE_GROUND);
    QPainter painter(&image);
    painter.translate(at);
    QStyleOptionGraphicsItem option;
    // No scene fills in the style option here, so the area to draw is set by hand to the whole
    // label.
    option.exposedRect = label.boundingRect();
    label.paint(&painter, &option, nullptr);
    return image;
}

// The inputs of one styling, with the defaults as the first look. A test copies or edits it and
// changes a single field, so a difference in the picture has one cause.
struct LabelLook {
    QString text = QStringLiteral("CHECK 12.50 %");
    qreal size = 20;
    int weight = QFont::Bold;
    QColor colour = COLOR_WHITE;
    qreal spacing = 0;
    bool underline = false;
};

// The text goes in before the font, so that the styling is applied to the new text.
void style(QCustomGraphicsWidget& element, QGraphicsTextItem& label, const LabelLook& look)
{
    set_label_text(&label, look.text);
    element.apply_font(&label, look.size, look.weight, {}, look.colour, look.spacing, look.underline);
}

} // namespace

// A label drawn, restyled and drawn again shows what a label styled that way from the start shows:
// nothing of the first look's laid-out text is drawn again.
void TestSceneWidget::restyled_label_draws_as_new_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("text") << "text";
    // The same characters in another order, "12.50" against "21.05": neither the length nor the
    // set of glyphs tells the two texts apart.
    QTest::newRow("same length text") << "same length";
    // The text itself contains an escaped ampersand, which has to show up letter for letter and
    // not be decoded on the way.
    QTest::newRow("text with markup signs") << "markup signs";
    QTest::newRow("shorter text") << "shorter";
    QTest::newRow("runs of blanks") << "blanks";
    QTest::newRow("letters beyond ASCII") << "letters";
    QTest::newRow("text with a line break") << "line break";
    QTest::newRow("no text") << "no text";
    QTest::newRow("text and colour") << "text and colour";
    QTest::newRow("size") << "size";
    QTest::newRow("weight") << "weight";
    QTest::newRow("colour") << "colour";
    QTest::newRow("letter spacing") << "spacing";
    QTest::newRow("underline") << "underline";
    // The label gets the new text behind the helper's back, so the helper then finds it already in
    // place while the styling is gone.
    QTest::newRow("plain text set behind the styling") << "plain";
    QTest::newRow("text width") << "width";
}

// Compares a label that has been through two looks with one that got only the second. Text, markup
// and pixels all have to agree, so that nothing can remain from the first look.
void TestSceneWidget::restyled_label_draws_as_new()
{
    QFETCH(QString, change);
    QCustomGraphicsWidget element;
    QGraphicsTextItem label;
    LabelLook look;
    style(element, label, look);
    const QImage first = draw_label(label);
    // Drawing must not change the label: a second drawing gives the same pixels.
    QCOMPARE(draw_label(label), first);

    if (change == "text")
        look.text = QStringLiteral("BET 3.5");
    else if (change == "same length")
        look.text = QStringLiteral("CHECK 21.05 %");
    else if (change == "markup signs")
        look.text = QStringLiteral("<b>A&amp;B</b>  'x'");
    else if (change == "shorter")
        look.text = QStringLiteral("A");
    else if (change == "blanks")
        look.text = QStringLiteral(" BET   3.5  ");
    else if (change == "letters")
        look.text = QString::fromUtf8("\u2660 2\u00bd \u20ac \u00e9");
    else if (change == "line break")
        look.text = QStringLiteral("BET\n3.5");
    else if (change == "no text")
        look.text = QString();
    else if (change == "size")
        look.size = 14;
    else if (change == "weight")
        look.weight = QFont::Normal;
    else if (change == "colour")
        look.colour = COLOR_UI_YELLOW;
    else if (change == "spacing")
        look.spacing = 1.5;
    else if (change == "underline")
        look.underline = true;
    // Stands apart from the chain above because it changes two inputs at once.
    if (change == "text and colour") {
        look.text = QStringLiteral("FOLD");
        look.colour = COLOR_UI_RANKING_BEST;
    }
    if (change == "plain") {
        label.setPlainText(QStringLiteral("FOLD"));
        look.text = QStringLiteral("FOLD");
    }
    style(element, label, look);
    QGraphicsTextItem fresh;
    style(element, fresh, look);
    // The width is set after the styling and on both labels, because it is no part of the look. At
    // 60 pixels the text no longer fits on one line.
    if (change == "width") {
        label.setTextWidth(60);
        fresh.setTextWidth(60);
    }
    const QImage again = draw_label(label);
    QCOMPARE(label.toPlainText(), look.text);
    QCOMPARE(label.toHtml(), fresh.toHtml());
    QCOMPARE(again, draw_label(fresh));
    // Guards the table itself: a row whose change left no trace in the picture would prove
    // nothing.
    QCOMPARE(again == first, change == "nothing");
    // A move by a fraction of a pixel is drawn where the label now stands.
    QCOMPARE(draw_label(label, QPointF(3.75, 2.25)), draw_label(fresh, QPointF(3.75, 2.25)));
}

namespace {

// Renders the scene's 240 x 80 area onto an image of the same size, so one scene unit is one pixel
// and no scaling blurs the comparison.
QImage draw_text_scene(QGraphicsScene& scene)
{
    QImage image(240, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(COLOR_UI_PAGE_GROUND);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    return image;
}

} // namespace

// A kept label shows what a plain text item shows after each change of what it draws, and draws its
// text again only when one of them changed. Copied pixels may round a smoothed edge one level apart
// from text drawn straight onto the ground.
void TestSceneWidget::kept_label_draws_as_plain_data()
{
    // The second column is the expected number of times the kept label has drawn its text by the
    // end: 1 if the first kept pixels served throughout, 2 if the change made them stale.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("draws");
    QTest::newRow("nothing") << "nothing" << 1;
    QTest::newRow("text") << "text" << 2;
    // The new text fills the same rectangle as the old one, so a label that looked only at its
    // size would go on showing the old pixels.
    QTest::newRow("same size text") << "same size text" << 2;
    QTest::newRow("restyled") << "restyled" << 2;
    QTest::newRow("colour of the markup") << "markup colour" << 2;
    QTest::newRow("font") << "font" << 2;
    QTest::newRow("default colour") << "colour" << 2;
    QTest::newRow("text width") << "width" << 2;
    // A move by 5 and -3 takes the label from 12.3, 20.6 to 17.3, 17.6. The fractions stay, so the
    // glyphs cover their pixels as before and the kept ones can be copied to the new place.
    QTest::newRow("moved by whole pixels") << "moved" << 1;
    QTest::newRow("moved by a fraction") << "fraction" << 2;
    // The label's own position does not change here, so its place has to be judged in the scene
    // and not within its parent.
    QTest::newRow("parent moved by a fraction") << "parent fraction" << 2;
    // Opacity can be applied while the kept pixels are copied, so fading a label needs no new text
    // drawing.
    QTest::newRow("faded") << "faded" << 1;
}

// Runs a plain and a kept label through the same steps in two scenes. The images show that the
// kept one looks right, and its counter shows how much work that took.
void TestSceneWidget::kept_label_draws_as_plain()
{
    QFETCH(QString, change);
    QFETCH(int, draws);
    QCustomGraphicsWidget element;
    QGraphicsScene plain_scene(0, 0, 240, 80);
    QGraphicsScene kept_scene(0, 0, 240, 80);
    auto* plain_parent = new QGraphicsRectItem(0, 0, 10, 10);
    auto* kept_parent = new QGraphicsRectItem(0, 0, 10, 10);
    plain_scene.addItem(plain_parent);
    kept_scene.addItem(kept_parent);
    auto* plain = new QGraphicsTextItem(plain_parent);
    auto* kept = new KeptTextItem(kept_parent);
    LabelLook look;
    // Both labels are handled through the common base class, so they receive the very same calls.
    for (QGraphicsTextItem* label : { plain, static_cast<QGraphicsTextItem*>(kept) }) {
        style(element, *label, look);
        label->setPos(12.3, 20.6);
    }
    // Drawn as any text item at first, kept from the second paint on.
    const QImage first = draw_text_scene(plain_scene);
    // The first paint has to match exactly, since nothing is copied yet and the counter is still
    // 0.
    QCOMPARE(draw_text_scene(kept_scene), first);
    QCOMPARE(kept->draw_count(), 0);
    // The second paint makes the kept pixels and the third reuses them, hence a count of 1 after
    // both. From here on one level of difference is allowed.
    QVERIFY(test::largest_difference(draw_text_scene(kept_scene), first) <= 1);
    QVERIFY(test::largest_difference(draw_text_scene(kept_scene), first) <= 1);
    QCOMPARE(kept->draw_count(), 1);

    LabelLook changed = look;
    if (change == "text")
        changed.text = QStringLiteral("RAISE 7.5");
    else if (change == "same size text")
        changed.text = QStringLiteral("CHECK 21.05 %");
    else if (change == "restyled")
        changed.size = 15;
    else if (change == "markup colour")
        changed.colour = COLOR_UI_YELLOW;
    for (QGraphicsTextItem* label : { plain, static_cast<QGraphicsTextItem*>(kept) }) {
        // Runs on every row, so styling with unchanged inputs is covered too: for "nothing" the
        // count has to stay at 1.
        style(element, *label, changed);
        if (change == "font")
            label->setFont(QFont(QStringLiteral("Montserrat"), 11));
        else if (change == "colour")
            label->setDefaultTextColor(COLOR_UI_BLUE_3);
        else if (change == "width")
            label->setTextWidth(70);
        else if (change == "moved")
            label->moveBy(5, -3);
        else if (change == "fraction")
            label->moveBy(0.4, 0.25);
        else if (change == "parent fraction")
            label->parentItem()->moveBy(0.5, 0.5);
        else if (change == "faded")
            label->setOpacity(0.5);
    }
    if (change == "colour") {
        // The default colour shows where the markup names none.
        plain->setPlainText(QStringLiteral("FOLD"));
        kept->setPlainText(QStringLiteral("FOLD"));
    }
    const QImage after = draw_text_scene(plain_scene);
    // Makes sure that this row tests what its name says: the rectangles really are equal, and only
    // the text differs.
    if (change == "same size text")
        QCOMPARE(kept->boundingRect(), plain->boundingRect());
    // Painted twice after the change, because the first paint and a later one may take different
    // routes. Both have to look right, and the second must not add to the count.
    QVERIFY(test::largest_difference(draw_text_scene(kept_scene), after) <= 1);
    QVERIFY(test::largest_difference(draw_text_scene(kept_scene), after) <= 1);
    // Every other row has to change the plain picture, or its comparison would pass without
    // testing anything.
    QCOMPARE(after == first, change == "nothing");
    QCOMPARE(kept->draw_count(), draws);
}

// A label whose place comes out a hair off a whole pixel, as sums of an animation's steps do, stands
// where it stood: its kept pixels, drawn as a plain text item draws at the first place, are drawn at the
// same pixel again and not drawn anew. (Drawn straight, the glyphs a hair below a pixel take another
// place within it and would flicker.)
void TestSceneWidget::kept_label_within_rounding_of_a_pixel_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPointF>("move");
    // Just below 12 the whole part is 11 and the fraction 0.999999999. Splitting the place by
    // plain rounding down would therefore see a new fraction and another pixel, although nothing
    // visible has moved.
    QTest::newRow("a hair below") << QPointF(12, 20) << QPointF(-1e-9, -1e-9);
    QTest::newRow("a hair above") << QPointF(12, 20) << QPointF(1e-9, 1e-9);
    // The other direction: the pixels are made a hair below the boundary and have to serve on it
    // as well.
    QTest::newRow("from a hair below to the pixel") << QPointF(12 - 1e-9, 20 - 1e-9) << QPointF(1e-9, 1e-9);
    // The y of 20.5 keeps a true half pixel while x slips below its boundary, so each axis has to
    // be rounded by itself.
    QTest::newRow("a hair below across one axis") << QPointF(12, 20.5) << QPointF(-1e-9, 0);
}

void TestSceneWidget::kept_label_within_rounding_of_a_pixel()
{
    QFETCH(QPointF, at);
    QFETCH(QPointF, move);
    QCustomGraphicsWidget element;
    QGraphicsScene plain_scene(0, 0, 240, 80);
    QGraphicsScene kept_scene(0, 0, 240, 80);
    auto* plain = new QGraphicsTextItem;
    auto* kept = new KeptTextItem;
    plain_scene.addItem(plain);
    kept_scene.addItem(kept);
    for (QGraphicsTextItem* label : { plain, static_cast<QGraphicsTextItem*>(kept) }) {
        style(element, *label, LabelLook());
        label->setPos(at);
    }
    // The first paint is drawn straight and the second one makes the kept pixels, so the reference
    // image is taken from the second.
    draw_text_scene(kept_scene);
    const QImage before = draw_text_scene(kept_scene);
    QCOMPARE(kept->draw_count(), 1);
    QVERIFY(test::largest_difference(before, draw_text_scene(plain_scene)) <= 1);
    kept->moveBy(move.x(), move.y());
    // Equal to the last bit, with no tolerance: the same kept pixels have to land on the same
    // place both times.
    QCOMPARE(draw_text_scene(kept_scene), before);
    QCOMPARE(draw_text_scene(kept_scene), before);
    QCOMPARE(kept->draw_count(), 1);
}

// Passing false does not take the shadow away. Code that calls it must not expect the effect to be
// gone afterwards.
void TestSceneWidget::drop_shadow_stays_after_false()
{
    QGraphicsScene scene;
    auto* element = new QCustomGraphicsWidget();
    scene.addItem(element);
    element->setGeometry(0, 0, 120, 120);
    element->drop_shadow(true);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(element->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(0, 2));
    QCOMPARE(shadow->blurRadius(), 10.0);
    element->drop_shadow(false);
    // The very same effect object is still installed, not an equal one made anew.
    QCOMPARE(element->graphicsEffect(), shadow);
}

void TestSceneWidget::shadow_panel_places_itself_data()
{
    QTest::addColumn<bool>("ground");
    // What follows the first pass: a new place (set_pos) and a new width (set_width, 0: none) for a
    // panel with its own rectangle, a new parent size for the ground of a parent.
    QTest::addColumn<QPointF>("moved_to");
    // 0 means that the width is left alone, since the test calls set_width() only for values above
    // 0.
    QTest::addColumn<qreal>("new_width");
    QTest::addColumn<QSizeF>("parent_size");
    QTest::addColumn<QRectF>("expected");
    QTest::addColumn<bool>("new_shadow");

    const QSizeF parent(400, 300);
    QTest::newRow("own rectangle, moved")
        << false << QPointF(30, 40) << 0.0 << parent << QRectF(30, 40, 200, 100) << true;
    // Setting the place it already has must not cost a new shadow.
    QTest::newRow("own rectangle, moved where it stands")
        << false << QPointF(10, 20) << 0.0 << parent << QRectF(10, 20, 200, 100) << false;
    QTest::newRow("own rectangle, wider")
        << false << QPointF(10, 20) << 300.0 << parent << QRectF(10, 20, 300, 100) << true;
    // A panel with its own rectangle ignores its parent's size. Only a ground follows it.
    QTest::newRow("own rectangle, parent resized")
        << false << QPointF(10, 20) << 0.0 << QSizeF(500, 350) << QRectF(10, 20, 200, 100) << false;
    QTest::newRow("ground, parent resized")
        << true << QPointF() << 0.0 << QSizeF(500, 350) << QRectF(0, 0, 500, 350) << true;
    QTest::newRow("ground, parent as it was")
        << true << QPointF() << 0.0 << parent << QRectF(0, 0, 400, 300) << false;
}

// The panel sets its own place and size and makes a new shadow only when either changed; the shadow's
// offset follows the width.
void TestSceneWidget::shadow_panel_places_itself()
{
    QFETCH(bool, ground);
    QFETCH(QPointF, moved_to);
    QFETCH(qreal, new_width);
    QFETCH(QSizeF, parent_size);
    QFETCH(QRectF, expected);
    QFETCH(bool, new_shadow);

    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(400, 300));
    scene.addItem(root);
    // A ground covers its parent from 0, 0 on. The other kind keeps the rectangle it is given, in
    // the parent's coordinates.
    CustomDropShadowWidget* panel = ground ? CustomDropShadowWidget::ground_of(root)
                                           : new CustomDropShadowWidget(QRectF(10, 20, 200, 100), root);
    // The offsets are shares of the panel's width and not pixels. They are set before the first
    // geometry update, which makes the first shadow.
    panel->set_offset(0.01, 0.02);
    panel->update_geometry();
    QCOMPARE(panel->geometry(), ground ? QRectF(0, 0, 400, 300) : QRectF(10, 20, 200, 100));
    QGraphicsEffect* first = panel->graphicsEffect();
    QVERIFY(first);

    if (!ground)
        panel->set_pos(moved_to.x(), moved_to.y());
    if (new_width > 0)
        panel->set_width(new_width);
    // Runs on every row. Where the size is the one the root already has, it checks that a repeated
    // announcement leaves the shadow alone.
    root->resize_to(parent_size);
    QCOMPARE(panel->geometry(), expected);
    // Only the address is compared. Setting a new effect deletes the one before, so the first
    // pointer must not be followed any more at this point.
    QCOMPARE(panel->graphicsEffect() != first, new_shadow);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(panel->graphicsEffect());
    QVERIFY(shadow);
    // Both parts of the offset come from the width, the vertical one too: a panel 300 wide and 100
    // high gets 3 and 6.
    QCOMPARE(shadow->offset(), QPointF(0.01 * expected.width(), 0.02 * expected.width()));
}

namespace {

// A filled plate with a label on it, the kind of item a shadow is cast by.
class Plate : public QGraphicsWidget {
public:
    explicit Plate(QGraphicsItem* parent = nullptr)
        : QGraphicsWidget(parent)
        , label(new QGraphicsTextItem(QStringLiteral("BB 19.0"), this))
    {
        // The size is set here because no layout or parent gives the plate one; painting fills
        // exactly this rectangle.
        resize(90, 24);
        label->setDefaultTextColor(COLOR_UI_GRAY_3);
        // The half pixel gives the label smoothed edges, which the shadow's source then contains
        // as well.
        label->setPos(10.5, 2);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(rect(), 6, 6);
    }
    // Changing the fill does not schedule a repaint, so whoever sets it has to call update()
    // afterwards.
    QColor fill = COLOR_WHITE;
    QGraphicsTextItem* label;
};

// Renders without scaling, one scene unit to a pixel, so that images of the two scenes can be
// compared exactly.
QImage draw_scene(QGraphicsScene& scene)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(COLOR_UI_PAGE_GROUND);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    return image;
}

// Both shadows get their settings from here, so a difference between the pictures can come only
// from how they are drawn.
void set_up_shadow(QGraphicsDropShadowEffect* shadow)
{
    shadow->setColor(COLOR_UI_DROP_SHADOW);
    shadow->setOffset(0, 2.4);
    shadow->setBlurRadius(8);
}

} // namespace

// The kept shadow has the stock shadow's pixels, before and after each change of what casts it, and
// blurs again only when the caster's pixels or the shadow's own settings changed.
void TestSceneWidget::kept_shadow_draws_as_stock_data()
{
    // The second column is the expected number of blurs over the whole test, including the one for
    // the first picture.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("blurs");
    QTest::newRow("nothing") << "nothing" << 1;
    QTest::newRow("fill") << "fill" << 2;
    // White is blurred first and yellow second. The return to white finds the first blur still
    // kept, so the count stays at 2.
    QTest::newRow("fill and back") << "fill and back" << 2;
    // The white of the first picture is one of the four looks, so only three more blurs are added.
    // The second round reuses all of them, which needs room for at least four kept shadows.
    QTest::newRow("four looks in turn, each twice") << "four looks" << 4;
    QTest::newRow("label text") << "text" << 2;
    QTest::newRow("label moved") << "label moved" << 2;
    // The plate goes from 40, 30 to 52, 41. The shadow is copied to the new place without another
    // blur.
    QTest::newRow("item moved by whole pixels") << "moved" << 1;
    QTest::newRow("item resized") << "resized" << 2;
    // Opacity counts as a change of the caster here, unlike for the kept label, where fading costs
    // no new drawing.
    QTest::newRow("item opacity") << "opacity" << 2;
    QTest::newRow("shadow colour") << "colour" << 2;
    QTest::newRow("shadow offset") << "offset" << 2;
    QTest::newRow("blur radius") << "radius" << 2;
}

// Two equal plates, one with Qt's own shadow and one with the kept shadow, go through the same
// changes. The images have to agree exactly; no rounding is allowed as it is for the kept label.
void TestSceneWidget::kept_shadow_draws_as_stock()
{
    QFETCH(QString, change);
    QFETCH(int, blurs);
    QGraphicsScene stock_scene(0, 0, 200, 100);
    QGraphicsScene kept_scene(0, 0, 200, 100);
    auto* stock = new Plate();
    auto* kept = new Plate();
    stock_scene.addItem(stock);
    kept_scene.addItem(kept);
    auto* stock_shadow = new QGraphicsDropShadowEffect();
    auto* kept_shadow = new KeptDropShadowEffect();
    set_up_shadow(stock_shadow);
    set_up_shadow(kept_shadow);
    stock->setGraphicsEffect(stock_shadow);
    kept->setGraphicsEffect(kept_shadow);
    for (Plate* plate : { stock, kept })
        plate->setPos(40, 30);

    const QImage first = draw_scene(stock_scene);
    QCOMPARE(draw_scene(kept_scene), first);
    // Drawn a second time before the count is checked, so that a blur on every paint would show as
    // 2.
    QCOMPARE(draw_scene(kept_scene), first);
    QCOMPARE(kept_shadow->blur_count(), 1);

    for (Plate* plate : { stock, kept }) {
        if (change == "fill" || change == "fill and back") {
            plate->fill = COLOR_UI_YELLOW;
            plate->update();
        } else if (change == "text") {
            plate->label->setPlainText(QStringLiteral("BB 18.0"));
        } else if (change == "label moved") {
            plate->label->setPos(12, 2);
        } else if (change == "moved") {
            plate->setPos(52, 41);
        } else if (change == "resized") {
            plate->resize(100, 24);
        } else if (change == "opacity") {
            plate->setOpacity(0.5);
        }
    }
    // The shadow's own settings are changed apart from the plates, through the stock class's
    // setters. The kept shadow has to notice changes made that way.
    for (QGraphicsDropShadowEffect* shadow :
        { stock_shadow, static_cast<QGraphicsDropShadowEffect*>(kept_shadow) }) {
        if (change == "colour")
            shadow->setColor(COLOR_UI_BLUE_3);
        else if (change == "offset")
            shadow->setOffset(3, 4);
        else if (change == "radius")
            shadow->setBlurRadius(12);
    }
    if (change == "four looks") {
        // A seat's looks over a few steps back and forth: each is blurred once.
        const QColor looks[] = { COLOR_UI_YELLOW, COLOR_UI_BLUE_3, COLOR_UI_GRAY_3, COLOR_WHITE };
        // The second round draws looks already seen, in the same order. That order is the hardest
        // for a store that is too small, as each look would be dropped just before it is needed
        // again.
        for (int round = 0; round < 2; ++round)
            for (const QColor& look : looks) {
                for (Plate* plate : { stock, kept }) {
                    plate->fill = look;
                    plate->update();
                }
                QCOMPARE(draw_scene(kept_scene), draw_scene(stock_scene));
            }
    }
    if (change == "fill and back") {
        // The yellow state has to be drawn before the fill goes back. Otherwise no paint would
        // ever see it, and the count would stay at 1.
        QCOMPARE(draw_scene(kept_scene), draw_scene(stock_scene));
        for (Plate* plate : { stock, kept }) {
            plate->fill = COLOR_WHITE;
            plate->update();
        }
    }
    const QImage after = draw_scene(stock_scene);
    QCOMPARE(draw_scene(kept_scene), after);
    // These three rows end with the white plate they began with, so their last picture equals the
    // first. The others have to differ.
    QCOMPARE(after == first, change == "nothing" || change == "fill and back" || change == "four looks");
    QCOMPARE(kept_shadow->blur_count(), blurs);
}

// Setting the colour an element already has is still announced. The setters do not compare with
// the old value, so a listener that sets a colour in response would trigger another announcement.
void TestSceneWidget::colour_setter_always_announces()
{
    QCustomGraphicsWidget element;
    QSignalSpy spy(&element, &QCustomGraphicsWidget::color_changed_signal);
    element.set_fill_color(element.fill_color());
    element.set_border_color(element.border_color());
    element.set_text_color(element.text_color());
    // One signal for each of the three setters, which share it: a listener cannot tell from the
    // signal's name which colour was set.
    QCOMPARE(spy.count(), 3);
}

void TestSceneWidget::click_pulse_path()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(1000, 400));
    scene.addItem(root);
    auto* button = new CustomButton("OK", 0.1, 0.1, root);
    root->resize_to(QSizeF(1000, 400));
    button->setPos(10, 20);
    QCOMPARE(button->geometry(), QRectF(10, 20, 100, 40));

    // The caller owns the returned group. Declared after the scene, it is destroyed first, while
    // the button it animates still exists.
    std::unique_ptr<QParallelAnimationGroup> pulse(button_click_animation(button));
    // The order of the animations in the group matters here: the first one has to be the one that
    // changes the button's rectangle.
    auto* grow = qobject_cast<QPropertyAnimation*>(pulse->animationAt(0));
    QVERIFY(grow);
    QCOMPARE(pulse->duration(), 133);
    // Reads the key frame set at the middle and not an interpolated value. Without a key there,
    // the rectangle would be empty and the checks below would fail.
    const QRectF half = grow->keyValueAt(0.5).toRectF();
    // The button grows by 8 % about its centre: 100 x 40 becomes 108 x 43.2, and the corner moves
    // back by half the growth, 10 - 4 = 6 and 20 - 1.6 = 18.4. The centre stays at 60, 40.
    QVERIFY(qFuzzyCompare(half.x(), 6.0) && qFuzzyCompare(half.y(), 18.4));
    QVERIFY(qFuzzyCompare(half.width(), 108.0) && qFuzzyCompare(half.height(), 43.2));
    const QPointF label_at = button->text_label()->pos();
    pulse->setCurrentTime(pulse->duration());
    QCOMPARE(button->geometry(), QRectF(10, 20, 100, 40));
    QCOMPARE(button->text_label()->pos(), label_at);
}

QTEST_MAIN(TestSceneWidget)
#include "tst_scene_widget.moc"
