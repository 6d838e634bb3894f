/*
 * Checks that text drawn by the viewer, trainer and login widgets stands out from what lies under
 * it, by a contrast ratio of at least MIN_TEXT_CONTRAST. Two routes lead to the surface colour. In
 * the first, a string key or a table row names it, a widget is built in the matching state, and
 * the colour it reports for its text is measured against that surface. In the second,
 * texts_of_scene() renders a finished scene with its text items hidden and reads the surface from
 * the pixels. initTestCase() has to come first, because it selects the settings file that the
 * action colours are read from.
 */
#include "matrix_test_support.h"
#include "view_test_support.h"

#include "foundation/palette.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "server/credential_store.h"
#include "shell/account_form.h"
#include "shell/feature_development_feature_container.h"
#include "shell/login_view.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "trainer/view/history/session_history_cell.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/detail_matrix_view_cell.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_detail_cell.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/button_detail_view.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/table/table_container.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace tv;
using tv::test::markup_color;

namespace {

// Where the surface of a row comes from: the shipped settings file, or the palette alone.
QColor surface_of(const QString& key)
{
    // Keys are matched exactly first and by prefix further down. The three settings keys go
    // through getters, so their result depends on the file chosen in initTestCase(), while the
    // COLOR_ keys name palette constants.
    if (key == "betting_option_fold_color")
        return get_fold_color();
    if (key == "betting_option_check_call_color")
        return get_check_call_color();
    if (key == "betting_option_all_in_color")
        return get_all_in_color();
    if (key.startsWith("bet gradient ")) {
        // "bet gradient i/n": the i-th of n bet sizes, as the buttons colour them.
        const QStringList parts = key.mid(13).split('/');
        // The prefix is 13 characters long, so "bet gradient 2/6" leaves "2/6", and the result is
        // element 1 of the six colours. The index in the key starts at 1, the list at 0.
        return get_gradient_colors(parts[1].toInt())[parts[0].toInt() - 1];
    }
    if (key == "COLOR_FOLD")
        return COLOR_FOLD;
    if (key == "COLOR_CHECK_CALL")
        return COLOR_CHECK_CALL;
    if (key == "COLOR_BET_DEFAULT")
        return COLOR_BET_DEFAULT;
    if (key == "COLOR_ALL_IN_DEFAULT")
        return COLOR_ALL_IN_DEFAULT;
    if (key == "COLOR_UI_BLUE_3")
        return COLOR_UI_BLUE_3;
    if (key == "COLOR_UI_RANKING_BLUNDER")
        return COLOR_UI_RANKING_BLUNDER;
    // The colour scales of the valued matrix modes: "range 0.5", "equity 75", "ev 0.25" (a fraction of the
    // largest value). Range cells are the range blue at the weight's alpha over the white panel.
    if (key.startsWith("range "))
        return composite_over(QColor(COLOR_UI_MATRIX_CELL_RANGE.red(), COLOR_UI_MATRIX_CELL_RANGE.green(),
                                  COLOR_UI_MATRIX_CELL_RANGE.blue(), int(key.mid(6).toDouble() * 255)),
            COLOR_WHITE);
    // Equity is written in percent: "equity 75" gives the position 0.75 between the low and the
    // high colour. The range and EV keys already hold fractions.
    if (key.startsWith("equity "))
        return get_color_between(
            key.mid(7).toDouble() / 100, COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
    if (key.startsWith("ev "))
        return get_color_between(
            key.mid(3).toDouble(), COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH);
    // An unknown key gives an invalid colour. The tests check isValid() on the result, so a
    // mistyped key fails there instead of being measured.
    return QColor();
}

// The action whose colour a key names, an entry in which that action fills the middle of a cell (the
// i-th of n bets, the others keeping to the edges), and the colour the matrix gives that action: the
// i-th betting colour of the entry's bets.
struct ActionCase {
    // The name as the strategy entry spells it, such as "FOLD" or "BET 2". The tests also pass it
    // to widgets and use it to find the right label.
    std::string action;
    // The shares add up to 1, with the named action holding nearly all of it or, when it stands
    // alone, all of it.
    ActionFrequencies entry;
    QColor surface;
};

// Accepts the three settings keys and "bet gradient i/n" only. Whatever is not one of the settings
// keys is parsed as a gradient key, so the COLOR_ keys of surface_of() do not belong here.
ActionCase action_case(const QString& key)
{
    ActionCase out;
    if (key == "betting_option_fold_color")
        out.action = "FOLD";
    else if (key == "betting_option_check_call_color")
        out.action = "CHECK";
    else if (key == "betting_option_all_in_color")
        out.action = "ALLIN";
    if (!out.action.empty()) {
        // A single action with the whole share, so its colour is the one under the text wherever
        // the text stands in the cell.
        out.entry.append_new(out.action, 1.0);
        out.surface = surface_of(key);
        return out;
    }
    const QStringList parts = key.mid(13).split('/');
    const int index = parts[0].toInt();
    const int count = parts[1].toInt();
    out.action = "BET " + std::to_string(index);
    // Bets are appended from the largest down, the others with 0.01 each and the named one with
    // the rest. For "bet gradient 2/4" that is BET 4 at 0.01, BET 3 at 0.01, BET 2 at 0.97 and BET
    // 1 at 0.01, which adds up to 1. With a single bet the share is exactly 1.
    for (int amount = count; amount >= 1; --amount)
        out.entry.append_new(
            "BET " + std::to_string(amount), amount == index ? 1.0 - 0.01 * (count - 1) : 0.01);
    // The colour is looked up by the number of the bet, not by its place in the entry: BET 2 takes
    // element 1 even though BET 4 was appended first.
    out.surface = get_betting_colors(out.entry.keys())[std::size_t(index - 1)];
    return out;
}

// A key added here must also be known to surface_of() and action_case(). Without a branch in the
// latter it would be parsed as a gradient key.
const char* const SETTING_COLOURS[]
    = { "betting_option_fold_color", "betting_option_check_call_color", "betting_option_all_in_color" };

// Adds 19 rows for one kind of text: three settings colours and 1 + 4 + 5 + 6 gradient steps. The
// caller must have added the two string columns before. The text is part of the row name, which
// keeps the names apart when several kinds share one table.
void add_action_rows(const char* text)
{
    for (const char* key : SETTING_COLOURS)
        QTest::newRow(qPrintable(QString("%1 / %2").arg(text, key))) << QString(text) << QString(key);
    // Up to four bets share the colours of four; more spread the scale.
    for (int count : { 1, 4, 5, 6 })
        for (int i = 1; i <= count; ++i)
            QTest::newRow(qPrintable(QString("%1 / bet gradient %2/%3").arg(text).arg(i).arg(count)))
                << QString(text) << QString("bet gradient %1/%2").arg(i).arg(count);
}

// Adds 16 rows for one kind of text, under the same conditions as add_action_rows(). Equity 49 and
// 50 lie on the two sides of the middle of the scale, and the last value of each mode is its upper
// end.
void add_value_rows(const char* text)
{
    for (const char* key : { "range 0.1", "range 0.5", "range 0.8", "range 1.0", "equity 1", "equity 25",
             "equity 49", "equity 50", "equity 75", "equity 90", "equity 100", "ev 0.05", "ev 0.25", "ev 0.5",
             "ev 0.75", "ev 1" })
        QTest::newRow(qPrintable(QString("%1 / %2").arg(text, key))) << QString(text) << QString(key);
}

// One text as drawn and the surface under it as the palette and settings give it.
struct Seen {
    // Names the text in the failure message; it plays no part in the measurement.
    QString what;
    QColor text;
    QColor surface;
};

// Holds the items of one row: a parent that announces its size, in a scene.
struct Stage {
    QGraphicsScene scene;
    // The scene takes ownership with addItem(), and items created with this root as parent are
    // deleted along with it. That is why the tests create them with new and do not delete them.
    test::SizedRoot* root = new test::SizedRoot();
    Stage() { scene.addItem(root); }
};

// The colour most pixels of the area have, leaving out those within reach of the text's own colour
// (its glyphs where they are drawn into the same picture); an invalid colour leaves out nothing.
QColor ground_under(const QImage& image, const QRect& area, const QColor& text)
{
    QHash<QRgb, int> counts;
    // Only the part of the area inside the picture can be read. If nothing of it is inside, the
    // loops do not run and the result is an invalid colour.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences, from 0 to 765. For black
            // text a pixel of (20, 20, 20) is 60 away and skipped, while a lighter edge pixel of
            // (40, 40, 40) is 120 away and counted. Such edge pixels have to be outnumbered by the
            // real ground.
            const int apart = std::abs(c.red() - text.red()) + std::abs(c.green() - text.green())
                + std::abs(c.blue() - text.blue());
            if (text.isValid() && apart < 90)
                continue;
            ++counts[c.rgb()];
        }
    QRgb best = 0;
    // Starting below zero lets the first colour win with any count, and the value stays at -1 when
    // no pixel was counted. On a tie the colour met first is kept, and QHash does not define that
    // order.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return most < 0 ? QColor() : QColor(best);
}

// A text colour drawn at an opacity, as it shows over the surface.
QColor as_shown(const QColor& text, qreal opacity, const QColor& surface)
{
    QColor faded = text;
    // Both transparencies multiply: a colour with alpha 0.5 drawn at opacity 0.5 is blended at
    // 0.25. Measuring the plain colour instead would rate a faded text as stronger than it looks.
    faded.setAlphaF(text.alphaF() * opacity);
    return composite_over(faded, surface);
}

// Every text of a scene as shown: text items with the colour of their markup, and texts an item
// paints itself with its pen colour, each at the opacity it is drawn with against what is drawn under
// it. A faded text counts as the colour it shows in.
std::vector<Seen> texts_of_scene(QGraphicsScene& scene, const QRectF& area)
{
    // Text items can be hidden without changing anything else in the picture. Items that paint
    // their own text cannot, as their background would go too, so the two kinds are measured in
    // different ways.
    std::vector<QGraphicsTextItem*> labels;
    std::vector<QGraphicsItem*> painters;
    for (QGraphicsItem* item : scene.items(area)) {
        // The effective opacity includes that of the parents, so a text inside a faded-out
        // container is left out as well.
        if (!item->isVisible() || item->effectiveOpacity() < 0.01)
            continue;
        // Blank text items are dropped entirely, so a label has to hold some words before this
        // function is called in order to be measured.
        if (auto* label = dynamic_cast<QGraphicsTextItem*>(item)) {
            if (!label->toPlainText().trimmed().isEmpty())
                labels.push_back(label);
        } else {
            painters.push_back(item);
        }
    }
    // The ground: the scene with its text items hidden.
    for (QGraphicsTextItem* label : labels)
        label->setVisible(false);
    // One pixel per scene unit, so scene rectangles only need shifting, not scaling, to be found
    // in the picture.
    QImage ground(area.size().toSize(), QImage::Format_ARGB32);
    // Where no item draws, the page shows. Filling first gives such places the page colour instead
    // of uninitialised pixels.
    ground.fill(COLOR_UI_PAGE_GROUND);
    {
        // The inner block ends the painter before the picture is read.
        QPainter painter(&ground);
        scene.render(&painter, QRectF(QPointF(), area.size()), area);
    }
    // The list holds only labels that were visible before, so showing them again restores the
    // scene as the caller passed it.
    for (QGraphicsTextItem* label : labels)
        label->setVisible(true);
    // With the area starting at (100, 100), a text at (110, 120) is found at (10, 20).
    // toAlignedRect() widens the box to whole pixels, so no partly covered pixel is lost.
    const auto in_image
        = [&](const QRectF& scene_rect) { return scene_rect.translated(-area.topLeft()).toAlignedRect(); };

    std::vector<Seen> seen;
    for (QGraphicsTextItem* label : labels) {
        // A colour set in the markup overrides the default one when the text is drawn, so it is
        // asked for first. The default applies only where the markup names none.
        QColor color = markup_color(label);
        if (!color.isValid())
            color = label->defaultTextColor();
        // The labels were hidden for the ground: every pixel under one is ground.
        const QColor under = ground_under(ground, in_image(label->sceneBoundingRect()), QColor());
        seen.push_back(
            { label->toPlainText().left(40), as_shown(color, label->effectiveOpacity(), under), under });
    }
    for (QGraphicsItem* item : painters)
        for (const auto& drawn : test::record_texts(item).texts) {
            if (drawn.text.trimmed().isEmpty())
                continue;
            // Font metrics give the box relative to the start of the baseline, so moving it by the
            // recorded baseline puts it in the item's own coordinates. mapRectToScene() then takes
            // it the rest of the way.
            const QRectF box = QFontMetricsF(drawn.font).boundingRect(drawn.text).translated(drawn.baseline);
            // These glyphs are still in the picture, because only text items were hidden. Passing
            // the text's colour keeps them from being counted as ground, which matters for bold
            // text filling most of its box.
            const QColor under = ground_under(ground, in_image(item->mapRectToScene(box)), drawn.color);
            seen.push_back(
                { drawn.text.left(40), as_shown(drawn.color, item->effectiveOpacity(), under), under });
        }
    return seen;
}

} // namespace

// Qt Test pairs the slots by name: each slot ending in _data fills the table for the slot without
// that ending, which then runs once per row. initTestCase() is run once before them. Renaming one
// half of a pair leaves the other without its table.
class TestContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void contrast_ratio_data();
    void contrast_ratio();
    void button_text_reads_data();
    void button_text_reads();
    void graded_button_text_reads_data();
    void graded_button_text_reads();
    void text_color_rule_data();
    void text_color_rule();
    void text_reads_on_its_surface_data();
    void text_reads_on_its_surface();
    void fixed_texts_read_data();
    void fixed_texts_read();
    void recoloured_suit_is_drawn_data();
    void recoloured_suit_is_drawn();
    void account_screen_texts_read_data();
    void account_screen_texts_read();
    void texts_read_in_every_state_data();
    void texts_read_in_every_state();

private:
    // Holds the copied settings file. The settings path points into this folder for the whole run,
    // so it is a member and not a local of initTestCase(), where the folder would be removed on
    // return.
    QTemporaryDir m_dir;
};

void TestContrast::initTestCase()
{
    test::use_program_folder();
    // The colours of the settings file as shipped.
    const QString config = m_dir.filePath("config.txt");
    // The copy fails if the file is missing or the target exists. Qt Test then runs none of the
    // test functions, so no colour is judged against other settings. Working on a copy also keeps
    // anything written to that path away from the source tree.
    QVERIFY(QFile::copy(QStringLiteral(TARNVALE_SOURCE_DIR "/data/Resources/config.txt"), config));
    set_config_file_path(config.toStdString());
}

void TestContrast::contrast_ratio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    // The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances, so black on
    // white gives 1.05 / 0.05 = 21, the largest possible value. Equal colours give 1, the
    // smallest.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor("#2684fe") << QColor("#2684fe") << 1.0;
    // #777777 has a relative luminance of about 0.184, which gives 1.05 / 0.234 = 4.48. The next
    // row swaps the two colours and must give the same number.
    QTest::newRow("white on mid grey") << QColor(Qt::white) << QColor("#777777") << 4.48;
    QTest::newRow("order does not matter") << QColor("#777777") << QColor(Qt::white) << 4.48;
    QTest::newRow("white on yellow") << QColor(Qt::white) << QColor("#fbcd48") << 1.51;
}

void TestContrast::contrast_ratio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    // The tv:: is needed: inside the class the plain name means this test slot, which hides the
    // function under test. The expected numbers are rounded to two decimals, hence the tolerance
    // of 0.01.
    QVERIFY2(std::abs(tv::contrast_ratio(first, second) - ratio) < 0.01,
        qPrintable(QString::number(tv::contrast_ratio(first, second))));
}

void TestContrast::button_text_reads_data()
{
    QTest::addColumn<QString>("surface");
    // These keys go straight to surface_of(), so palette names are allowed next to the settings
    // keys. With the 1 + 2 + 3 + 6 gradient steps below, the table has 21 rows.
    for (const char* key : { "betting_option_fold_color", "betting_option_check_call_color",
             "betting_option_all_in_color", "COLOR_FOLD", "COLOR_CHECK_CALL", "COLOR_BET_DEFAULT",
             "COLOR_ALL_IN_DEFAULT", "COLOR_UI_BLUE_3", "COLOR_UI_RANKING_BLUNDER" })
        QTest::newRow(key) << QString(key);
    for (int count : { 1, 2, 3, 6 })
        for (int i = 1; i <= count; ++i) {
            const QString key = QString("bet gradient %1/%2").arg(i).arg(count);
            QTest::newRow(qPrintable(key)) << key;
        }
}

// Every text a betting button draws on its action colour reaches 3:1 against it.
void TestContrast::button_text_reads()
{
    QFETCH(QString, surface);
    const QColor fill = surface_of(surface);
    QVERIFY(fill.isValid());
    // The root lives on the stack and in no scene; it deletes the button when the test ends.
    test::SizedRoot root(QSizeF(600, 100));
    auto* button = new BettingButton(0.5, "RAISE 6", 0, &root);
    button->set_frequency(0.5);
    button->set_ev(1.5);
    button->set_fill_color(fill);
    // The new height comes after the button is attached and its values are set, so the labels are
    // read after a change of size with their final content.
    root.resize_to(QSizeF(600, 120));
    for (QGraphicsTextItem* label : { button->text_label(), button->frequency_label(), button->ev_label() }) {
        // The widget picks its text colours from the fill set above, and the default colour of
        // each label is what is compared here. The graded test below reads the colour from the
        // markup instead.
        const double ratio = tv::contrast_ratio(label->defaultTextColor(), fill);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(
                QString("%1 on %2: %3").arg(label->defaultTextColor().name(), fill.name()).arg(ratio)));
    }
}

void TestContrast::graded_button_text_reads_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QColor>("surface");
    // The expected surfaces are written down here and not asked from the button. If the button's
    // colour for a grade changes, its row has to change too, or the test measures against a colour
    // no longer drawn.
    QTest::newRow("no grade yet") << QString() << QColor(COLOR_UI_GRAY_4);
    QTest::newRow("Best") << "Best" << QColor(COLOR_UI_RANKING_BEST);
    QTest::newRow("Correct") << "Correct" << QColor(COLOR_UI_RANKING_OK);
    QTest::newRow("Mistake") << "Mistake" << QColor(COLOR_UI_RANKING_MISTAKE);
    QTest::newRow("Blunder") << "Blunder" << QColor(COLOR_UI_RANKING_BLUNDER);
}

// In details (the trainer's graded buttons) every text reads on the grade's colour.
void TestContrast::graded_button_text_reads()
{
    QFETCH(QString, grade);
    QFETCH(QColor, surface);
    test::SizedRoot root(QSizeF(600, 100));
    auto* button = new BettingButton(0.5, "RAISE 6", 0, &root);
    button->set_frequency(0.5);
    button->set_ev(1.5);
    button->set_should_show_details(true);
    root.resize_to(QSizeF(600, 120));
    // The first row has no grade: the setter is not called at all, which leaves the button in its
    // state before an answer is graded.
    if (!grade.isEmpty())
        button->set_gto_trainer_ranking(grade);
    for (QGraphicsTextItem* label : { button->text_label(), button->frequency_label(), button->ev_label() }) {
        const QColor text = markup_color(label);
        const double ratio = tv::contrast_ratio(text, surface);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(QString("%1: %2 on %3: %4")
                           .arg(label->toPlainText(), text.name(), surface.name())
                           .arg(ratio)));
    }
}

void TestContrast::text_color_rule_data()
{
    QTest::addColumn<QColor>("surface");
    QTest::addColumn<QColor>("preferred");
    // kept tells whether the preferred colour already reaches the minimum on that surface. White
    // and #b70000 appear in both roles because the ratio is the same both ways, about 7, so either
    // is kept on the other.
    QTest::addColumn<bool>("kept");
    QTest::newRow("yellow share on the page ground moves")
        << QColor(COLOR_UI_PAGE_GROUND) << QColor(COLOR_UI_YELLOW) << false;
    QTest::newRow("yellow share on white moves") << QColor(COLOR_WHITE) << QColor(COLOR_UI_YELLOW) << false;
    QTest::newRow("blue suit on the range blue moves")
        << QColor(COLOR_UI_BLUE_3) << QColor(COLOR_SUIT_DIAMOND) << false;
    QTest::newRow("dark red bet on white is kept") << QColor(COLOR_WHITE) << QColor("#b70000") << true;
    QTest::newRow("grey text on white is kept") << QColor(COLOR_WHITE) << QColor(COLOR_UI_GRAY_3) << true;
    QTest::newRow("white on dark red is kept") << QColor("#b70000") << QColor(COLOR_WHITE) << true;
    QTest::newRow("white on light blue moves") << QColor(COLOR_UI_BLUE_2) << QColor(COLOR_WHITE) << false;
}

// The shared rule: a text colour is kept where it reads and moved to one that does where it does not.
void TestContrast::text_color_rule()
{
    QFETCH(QColor, surface);
    QFETCH(QColor, preferred);
    QFETCH(bool, kept);
    const QColor chosen = text_color_on(surface, preferred);
    // This fails in both directions: when a readable colour is replaced without need, and when an
    // unreadable one is left as it is.
    QCOMPARE(chosen == preferred, kept);
    QVERIFY2(tv::contrast_ratio(chosen, surface) >= MIN_TEXT_CONTRAST, qPrintable(chosen.name()));
    // Plain text takes light on dark and dark on light.
    const QColor plain = text_color_on(surface);
    QVERIFY(tv::contrast_ratio(plain, surface) >= MIN_TEXT_CONTRAST);
    // Above a luminance of 0.5 even pure white gives less than 1.05 / 0.55 = 1.9, so only dark
    // text can read. Below 0.1 pure black gives less than 0.15 / 0.05 = 3, so the text has to be
    // light. In between, where #b70000 falls with about 0.101, either choice is accepted as long
    // as it reads.
    if (relative_luminance(surface) > 0.5)
        QCOMPARE(plain, COLOR_TEXT_DARK);
    if (relative_luminance(surface) < 0.1)
        QCOMPARE(plain, COLOR_TEXT_LIGHT);
}

void TestContrast::text_reads_on_its_surface_data()
{
    // The two loops give 6 x 19 action rows and 2 x 16 value rows, 146 in total. The text selects
    // the widget to build in the test, and the surface selects what it shows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("surface");
    // Action colours: the matrix cell label, every text of a strip cell, the share over the bar, the
    // overall share box, a pop-up row, and the share under a betting button's track.
    for (const char* text : { "matrix cell", "strip cell", "frequency bar label", "share box", "pop-up row",
             "betting button share" })
        add_action_rows(text);
    // The colour scales of range, equity and EV: the matrix cell's label and number, the strip cell's texts.
    for (const char* text : { "matrix cell", "strip cell" })
        add_value_rows(text);
}

// Every text drawn on a coloured surface reaches 3:1 against the colour the palette or the shipped
// settings give that surface.
void TestContrast::text_reads_on_its_surface()
{
    QFETCH(QString, text);
    QFETCH(QString, surface);
    // Whatever is not a value key counts as an action, so a new value prefix has to be added here
    // and in the choice of the mode below.
    const bool action
        = !surface.startsWith("range ") && !surface.startsWith("equity ") && !surface.startsWith("ev ");
    const ActionCase actions = action ? action_case(surface) : ActionCase {};
    const QColor fill = action ? actions.surface : surface_of(surface);
    QVERIFY(fill.isValid());
    // Takes what follows the first space, so "equity 75" gives 75. The keys with two spaces are
    // the gradient ones, and those are actions that never get here.
    const double value = action ? 0.0 : surface.section(' ', 1).toDouble();
    const MatrixCellMode mode = action  ? MatrixCellMode::STRATEGY
        : surface.startsWith("range ")  ? MatrixCellMode::RANGE
        : surface.startsWith("equity ") ? MatrixCellMode::EQUITY
                                        : MatrixCellMode::EV;
    // EV rows name a fraction of the largest value: the largest is 8.
    const double shown_value = mode == MatrixCellMode::EV ? value * 8 : value;

    Stage stage;
    std::vector<Seen> seen;
    if (text == "matrix cell") {
        auto* grid = new MatrixCellContainer(5.0 / 7.0, stage.root);
        // The order matters in this branch: the cells are created, then sized, then given a draw
        // mode and content, and only then looked up by name and read.
        grid->add_cells();
        stage.root->resize_to(QSizeF(1400, 1000));
        grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
        if (action) {
            KeyedHandTypeValues table;
            table.insert_or_assign("AKs", actions.entry);
            grid->update_cell_content(
                HandDict(CombinationActions()), HandTypeDict(table), std::nullopt, mode);
        } else {
            HandTypeValues table;
            // The second hand sets the top of the EV scale. For "ev 0.25" the table holds AKs = 2
            // and AA = 8, so AKs sits at a quarter of the largest value, as the key says. In the
            // other modes both hands hold the same value.
            table.insert_or_assign("AKs", shown_value);
            table.insert_or_assign("AA", mode == MatrixCellMode::EV ? 8.0 : shown_value);
            grid->update_cell_content(HandDict(CombinationValues()), HandTypeDict(table), std::nullopt, mode);
        }
        MatrixCell* cell = grid->cell("AKs");
        QCOMPARE(cell->mode(), mode);
        // Ties the colour the cell reports to the one its label is drawn in. Without this, the
        // measurement below could pass for a colour that is not on screen.
        QCOMPARE(cell->label()->defaultTextColor(), cell->label_color());
        seen.push_back({ "label", cell->label_color(), fill });
        // Action cells may come without a number, but a value cell must have one; the else branch
        // fails the row if it is missing.
        if (const auto number = cell->value_text())
            seen.push_back({ "number " + number->text, number->color, fill });
        else
            QVERIFY(action);
    } else if (text == "strip cell") {
        auto* cell = new MatrixDetailCell(1.0, 1.0, "AdKh", 0, 0, stage.root);
        stage.root->resize_to(QSizeF(120, 80));
        cell->set_draw_mode(MatrixCellDrawMode::DEFAULT);
        cell->set_weight(1.0);
        // The strip cell stands alone, with no other hands to find the largest value from, so it
        // is told that 8 is the top before the mode is changed.
        if (mode == MatrixCellMode::EV)
            cell->set_max_val_for_entry(8.0);
        if (action)
            cell->change_mode(mode, DetailEntry(actions.entry));
        else
            cell->change_mode(mode, DetailEntry(shown_value));
        const auto texts = cell->drawn_texts();
        // A lower limit on the count, so that the test cannot pass because the cell drew only a
        // few of its texts.
        QVERIFY(texts.size() >= 5);
        for (const auto& drawn : texts)
            seen.push_back({ drawn.suit.isNull() ? drawn.text : "suit " + drawn.text, drawn.color, fill });
    } else if (text == "frequency bar label") {
        stage.root->set_fill_color(MATRIX_SURFACE);
        ActionFrequencies table;
        for (const auto& [key, share] : actions.entry)
            table.append_new(key, share);
        auto* bar
            = new ActionFrequencyOverviewContainer(0.7, ActionFrequencyMode::STRATEGY, table, stage.root);
        stage.root->resize_to(QSizeF(600, 400));
        bool found = false;
        // Only the label of the named action is judged, since the other bets of the entry have
        // rows of their own. The flag catches the case where that label is absent and the loop
        // would pass without measuring anything.
        for (const auto& label : bar->labels()) {
            if (label.action.toStdString() != actions.action)
                continue;
            found = true;
            QCOMPARE(markup_color(label.item), label.item->defaultTextColor());
            // The labels stand above the bar, on the panel.
            seen.push_back({ label.item->toPlainText(), label.item->defaultTextColor(), MATRIX_SURFACE });
        }
        QVERIFY(found);
    } else if (text == "share box") {
        // The box is filled with the action's colour, so here the fill itself is the surface,
        // unlike in the neighbouring branches, where the text stands on the panel or the page.
        auto* box = new BetInformation(1.0, QString::fromStdString(actions.action), 0.5, stage.root);
        box->set_fill_color(fill);
        box->set_width(100);
        stage.root->resize_to(QSizeF(600, 30));
        for (QGraphicsTextItem* label : { box->title_label(), box->frequency_label() })
            seen.push_back({ label->toPlainText(), markup_color(label), fill });
    } else if (text == "pop-up row") {
        auto* row = new DetailMatrixViewCell(
            45.5, QString::fromStdString(actions.action), 1.0, 1.0, fill, stage.root);
        stage.root->resize_to(QSizeF(200, 20));
        row->set_additional_information(1.25);
        // The rows stand on the pop-up's white ground.
        seen.push_back({ row->frequency_label().text, row->text_color(), MATRIX_SURFACE });
    } else if (text == "betting button share") {
        auto* button = new BettingButton(0.5, QString::fromStdString(actions.action), 0, stage.root);
        stage.root->resize_to(QSizeF(600, 100));
        button->set_fill_color(fill);
        button->set_should_show_details(true);
        // The detail view is asked for only after details are switched on, and a null pointer
        // stops the row here, before it is used below.
        QVERIFY(button->detail_view());
        button->detail_view()->set_percentage(45.5);
        QCOMPARE(markup_color(button->detail_view()->label()), button->detail_view()->text_color());
        // Below the track, on the page's ground.
        seen.push_back({ button->detail_view()->label()->toPlainText(), button->detail_view()->text_color(),
            COLOR_UI_PAGE_GROUND });
    } else {
        QFAIL("unknown text");
    }

    // With nothing collected the loop below would pass without a single measurement.
    QVERIFY(!seen.empty());
    for (const Seen& one : seen) {
        // An invalid QColor has all channels at 0 and could be measured as black, which reads well
        // on a light surface. It has to be caught before the ratio is taken.
        QVERIFY2(one.text.isValid(), qPrintable(one.what));
        const double ratio = tv::contrast_ratio(one.text, one.surface);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(
                QString("%1: %2 on %3 is %4").arg(one.what, one.text.name(), one.surface.name()).arg(ratio)));
    }
}

void TestContrast::fixed_texts_read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("surface");
    // The first column does two jobs: its ending selects the widget and its beginning the state,
    // so "selected session counts" builds the same row as "session counts" and then selects it.
    QTest::newRow("session grade counts on a row") << "session counts" << QColor(COLOR_UI_GRAY_0);
    QTest::newRow("session grade counts on the selected row")
        << "selected session counts" << QColor(COLOR_UI_BLUE_2);
    QTest::newRow("message card title and text on the card") << "message card" << QColor(COLOR_WHITE);
    QTest::newRow("list entry") << "list entry" << QColor(COLOR_WHITE);
    QTest::newRow("list entry under the pointer") << "hovered list entry" << QColor(COLOR_UI_GRAY_1);
}

// Texts in fixed palette colours: the trainer's session list, the message card, the drop-down lists.
void TestContrast::fixed_texts_read()
{
    QFETCH(QString, text);
    QFETCH(QColor, surface);
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 1200, 800);
    std::vector<Seen> seen;
    if (text.endsWith("session counts")) {
        SessionSummary content;
        content.name = "session";
        content.num_hands = 40;
        // The four counts add up to the 40 hands above.
        content.rankings = { 10, 20, 5, 5 };
        auto* row = new SessionHistoryCell(0.9, content);
        scene.addItem(row);
        row->update_geometry(scene.sceneRect());
        row->set_is_selected(text.startsWith("selected"));
        // The session row paints its texts itself, so they are recorded from its painting; there
        // are no text items to ask.
        for (const auto& drawn : test::record_texts(row).texts)
            seen.push_back({ drawn.text, drawn.color, surface });
        QVERIFY(seen.size() > 8);
    } else if (text.endsWith("list entry")) {
        auto* root = new test::SizedRoot(QSizeF(200, 40));
        scene.addItem(root);
        auto* entry = new NavigationCell(QRectF(0, 0, 200, 30), "25", 1, root);
        entry->set_is_focused(text.startsWith("hovered"));
        seen.push_back({ entry->label()->toPlainText(), markup_color(entry->label()), surface });
    } else {
        // Any text that is neither a session row nor a list entry ends up here, so a new kind of
        // row needs its own branch before this one.
        auto* card = new ErrorMessageWidget(0.42, 100.0 / 121.0, nullptr);
        scene.addItem(card);
        card->set_title("Notice");
        card->set_error_message("The server could not be reached.");
        // One unit taller than before. QGraphicsScene signals a change of its rectangle only when
        // it differs, so setting 800 again would announce nothing after the card's texts were set.
        scene.setSceneRect(0, 0, 1200, 801);
        seen.push_back({ "title", markup_color(card->title_item()), surface });
        seen.push_back({ "message", markup_color(card->message_item()), surface });
    }
    for (const Seen& one : seen) {
        QVERIFY2(one.text.isValid(), qPrintable(one.what));
        const double ratio = tv::contrast_ratio(one.text, one.surface);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(
                QString("%1: %2 on %3 is %4").arg(one.what, one.text.name(), one.surface.name()).arg(ratio)));
    }
}

void TestContrast::recoloured_suit_is_drawn_data()
{
    QTest::addColumn<QString>("combination");
    QTest::addColumn<double>("range");
    QTest::addColumn<bool>("own_colour");
    // own_colour tells whether the symbol keeps the colour of its suit. Both cards of each hand
    // share one suit, so the first symbol found stands for the hand.
    QTest::newRow("diamonds on full range blue") << "AdKd" << 1.0 << false;
    QTest::newRow("diamonds on a light range") << "AdKd" << 0.1 << true;
    QTest::newRow("hearts on a light range") << "AhKh" << 0.1 << true;
    QTest::newRow("clubs on full range blue") << "AcKc" << 1.0 << false;
}

// A suit symbol that does not read in its own colour is drawn in the readable one, in its own shape.
void TestContrast::recoloured_suit_is_drawn()
{
    QFETCH(QString, combination);
    QFETCH(double, range);
    QFETCH(bool, own_colour);
    Stage stage;
    auto* cell = new MatrixDetailCell(1.0, 1.0, combination, 0, 0, stage.root);
    stage.root->resize_to(QSizeF(160, 100));
    cell->set_draw_mode(MatrixCellDrawMode::DEFAULT);
    cell->change_mode(MatrixCellMode::RANGE, DetailEntry(range));
    const auto texts = cell->drawn_texts();
    // Ranks and numbers have no suit set, so this finds the first suit symbol. The check against
    // end() must stay ahead of its use.
    const auto suit
        = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return !t.suit.isNull(); });
    QVERIFY(suit != texts.end());
    QCOMPARE(suit->color == suit_color(suit->suit), own_colour);
    const QImage image = test::render_item(cell);
    // The colour reported by the cell is also looked for in the rendered picture, within the
    // symbol's own area. The tolerance of 24 allows for small rounding, and a handful of pixels is
    // enough, as smoothed edges blend with the ground.
    const int drawn = test::count_pixels(
        image, suit->area.toAlignedRect(), [&](QColor c) { return test::near(c, suit->color, 24); });
    QVERIFY2(drawn > 4, qPrintable(QString::number(drawn)));
}

void TestContrast::account_screen_texts_read_data()
{
    QTest::addColumn<int>("screen");
    // The screens are stored as int, so the table needs no metatype for the enum; the test
    // converts them back.
    QTest::newRow("login") << int(LoginView::LOGIN);
    QTest::newRow("registration") << int(LoginView::REGISTRATION);
    QTest::newRow("verification") << int(LoginView::VERIFICATION);
    QTest::newRow("verification success") << int(LoginView::VERIFICATION_SUCCESS);
    QTest::newRow("maintenance") << int(LoginView::MAINTENANCE);
    QTest::newRow("password change") << int(LoginView::PASSWORD_CHANGE);
    QTest::newRow("password forgotten") << int(LoginView::PASSWORD_FORGOTTEN);
    QTest::newRow("updater") << int(LoginView::UPDATER);
}

// Every text of each screen of the login area, its error line included, as the login area draws it.
void TestContrast::account_screen_texts_read()
{
    QFETCH(int, screen);
    // The order of these locals matters: each object is given the ones before it, and they are
    // destroyed in reverse, so the view goes first and the store last.
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    LoginView view(&model, &controller, nullptr);
    view.resize(1280, 720);
    view.populate_scene();
    view.show_screen(LoginView::Screen(screen));
    view.show();
    // The screen is read only once the window is exposed, when it has been shown at its real size.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AccountScreen* shown = view.screen(LoginView::Screen(screen));
    QVERIFY(shown && shown->isVisible());
    // texts_of_scene() skips blank labels, so the error line needs words to be measured. The same
    // goes for the updater's message below.
    shown->error_message_changed(QStringLiteral("Wrong user name or password"));
    if (screen == LoginView::UPDATER) {
        auto* updater = static_cast<UpdaterScreen*>(shown);
        updater->message_changed(QStringLiteral("To install update pls restart program"));
        updater->set_progress_value(42.5);
    }
    // Lets queued events, such as pending layout work, run before the picture is taken.
    QCoreApplication::processEvents();
    // Limits the measurement to the rectangle of the shown screen, which is also the size of the
    // rendered picture.
    const std::vector<Seen> seen = texts_of_scene(*view.scene(), shown->sceneBoundingRect());
    QVERIFY(seen.size() >= 3);
    for (const Seen& one : seen) {
        // The surface is invalid when no ground pixel was found under a text, for example because
        // it lies outside the picture. That fails the row instead of being measured as black.
        QVERIFY2(one.text.isValid() && one.surface.isValid(), qPrintable(one.what));
        const double ratio = tv::contrast_ratio(one.text, one.surface);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(
                QString("%1: %2 on %3 is %4").arg(one.what, one.text.name(), one.surface.name()).arg(ratio)));
    }
}

void TestContrast::texts_read_in_every_state_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("state");
    // Three looks in two states make six rows; with two feature boxes, two list entries and four
    // tables the table has 14.
    for (const char* look : { "button", "link", "outline button" })
        for (const char* state : { "enabled", "disabled" })
            QTest::newRow(qPrintable(QString("%1, %2").arg(look, state))) << QString(look) << QString(state);
    QTest::newRow("feature box, not voted") << "feature box"
                                            << "not voted";
    QTest::newRow("feature box, voted") << "feature box"
                                        << "voted";
    QTest::newRow("list entry, idle") << "list entry"
                                      << "idle";
    QTest::newRow("list entry, hovered") << "list entry"
                                         << "hovered";
    // The table of each spot: the seats to act and waiting, and the one out of the hand, at the top
    // over the table's rail or at its lower edge, half over the page.
    QTest::newRow("table, heads-up") << "table"
                                     << "HU";
    QTest::newRow("table, small blind folded at the top") << "table"
                                                          << "BTN_VS_BB";
    QTest::newRow("table, big blind folded at the top") << "table"
                                                        << "BTN_VS_SB";
    QTest::newRow("table, button folded at the lower edge") << "table"
                                                            << "SB_VS_BB";
}

// Each element that draws text, in every state it can draw it in, on the page as drawn: every text
// reaches 3:1 against what lies under it, at the opacity it is drawn with.
void TestContrast::texts_read_in_every_state()
{
    QFETCH(QString, element);
    QFETCH(QString, state);
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 1280, 720);
    // Declared outside the branch that fills it, because the table is still drawn from
    // texts_of_scene() after that branch has ended.
    std::unique_ptr<PostflopPokerTableModel> model;
    QRectF area;
    if (element.endsWith("button") || element == "link") {
        auto* root = new test::SizedRoot(QSizeF(1280, 720));
        scene.addItem(root);
        root->set_fill_color(COLOR_WHITE);
        auto* button = new CustomButton(QStringLiteral("Reconnect"), 1.0 / 9.0, 0.25, root);
        if (element == "link")
            make_link_button(button);
        else if (element == "outline button")
            make_outline_button(button);
        button->set_disabled(state == "disabled");
        root->resize_to(QSizeF(1280, 720));
        button->setPos(100, 100);
        // The rectangle is in scene coordinates, so it is taken after the button has its final
        // size and position.
        area = button->sceneBoundingRect();
    } else if (element == "feature box") {
        auto* box = new DevelopmentFeatureContainer();
        scene.addItem(box);
        box->set_parent_rect(scene.sceneRect());
        box->set_name(QStringLiteral("Turn trainer"));
        box->set_description(QStringLiteral("Train the turn as well as the flop."));
        box->set_votes(QStringLiteral("12 / 50"));
        box->set_active(state == "voted");
        box->update_geometry(scene.sceneRect());
        // The button's caption shows that the state has taken effect, so the two rows do not
        // measure the same look twice.
        QCOMPARE(box->vote_button()->text(), QString(state == "voted" ? "Unvote" : "Vote"));
        area = box->sceneBoundingRect();
    } else if (element == "list entry") {
        auto* root = new test::SizedRoot(QSizeF(200, 40));
        scene.addItem(root);
        auto* entry = new NavigationCell(QRectF(0, 0, 200, 30), "25", 1, root);
        // Hidden or fully transparent items are skipped by texts_of_scene(), so the entry is made
        // fully visible first.
        entry->setOpacity(1.0);
        entry->setVisible(true);
        entry->set_is_focused(state == "hovered");
        area = entry->sceneBoundingRect();
    } else {
        model = std::make_unique<PostflopPokerTableModel>();
        const QRectF rect(40, 60, 920, 900);
        auto* table = new TableContainer(rect, 0.5, model.get());
        scene.addItem(table);
        table->update_geometry(rect);
        const std::map<QString, Situation> spots { { "HU", Situation::HU },
            { "BTN_VS_BB", Situation::BTN_VS_BB }, { "BTN_VS_SB", Situation::BTN_VS_SB },
            { "SB_VS_BB", Situation::SB_VS_BB } };
        // at() throws for a state missing from the map, so a new table row needs its entry there
        // as well.
        table->on_situation_changed(spots.at(state));
        // The margin of 10 on each side keeps the outermost seats whole and includes some page
        // around them, which matters for a seat that lies half over the page.
        area = scene.itemsBoundingRect().adjusted(-10, -10, 10, 10);
    }
    QCoreApplication::processEvents();
    const std::vector<Seen> seen = texts_of_scene(scene, area);
    QVERIFY(!seen.empty());
    for (const Seen& one : seen) {
        QVERIFY2(one.text.isValid() && one.surface.isValid(), qPrintable(one.what));
        const double ratio = tv::contrast_ratio(one.text, one.surface);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(
                QString("%1: %2 on %3 is %4").arg(one.what, one.text.name(), one.surface.name()).arg(ratio)));
    }
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
