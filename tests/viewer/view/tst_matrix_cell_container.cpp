/*
 * Checks the grid of hand cells by drawing it off screen and driving it with synthetic mouse
 * events. Each test function builds its own scene and grid, feeds it tables and weights through
 * the two show helpers, and then reads back cell state, recorded signals or rendered pixels.
 * Content has to be set before a cell's mode, weight or picture means anything, because a cell
 * without a usable entry falls back to DEFAULT. Signal spies count only what is sent after they
 * are created, so where a test creates them is part of what it proves. The tests that change
 * colours point the settings path at a temporary file and put the old path back before their last
 * checks.
 */
#include "matrix_test_support.h"

#include "foundation/hand_tables.h"
#include "foundation/palette.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "viewer/view/matrix/matrix_cell_container.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>

using namespace tv;

namespace {

// A grid 1000 wide (the panel's 5/7 of 1400): cells about 74 by 52 pixels.
struct Grid {
    // The scene takes ownership of root in addItem, so the raw pointers here need no delete and
    // stay valid as long as the Grid does.
    QGraphicsScene scene;
    test::SizedRoot* root = new test::SizedRoot();
    MatrixCellContainer* grid = nullptr;

    // The resize comes last because it gives the cells their geometry: root at 1400 by 1000 makes
    // the grid 1000 wide and about 714.3 high.
    Grid()
    {
        scene.addItem(root);
        grid = new MatrixCellContainer(5.0 / 7.0, root);
        grid->add_cells();
        root->resize_to(QSizeF(1400, 1000));
    }
    // Looks the cell up by its exact title. The tests use the result without a null check, so a
    // title has to be one of the grid's own hand types.
    MatrixCell* cell(const char* title) const { return grid->cell(QString::fromLatin1(title)); }

    // Feeds strategy content by hand type. The per-combination dictionary is empty but of the
    // CombinationActions form, and that form is what the strategy details signal later carries.
    // Without weights the cells get no range.
    void show_strategy(
        const KeyedHandTypeValues& table, std::optional<CombinationValues> weights = std::nullopt)
    {
        grid->update_cell_content(
            HandDict(CombinationActions()), HandTypeDict(table), weights, MatrixCellMode::STRATEGY);
    }
    // The same for modes with one number per hand type. The per-combination dictionary is empty
    // again, this time of the CombinationValues form, and the caller picks the mode.
    void show_values(MatrixCellMode mode, const HandTypeValues& table,
        std::optional<CombinationValues> weights = std::nullopt)
    {
        grid->update_cell_content(HandDict(CombinationValues()), HandTypeDict(table), weights, mode);
    }
};

// Builds range weights from pairs of combination and weight. A combination named twice keeps the
// later weight.
CombinationValues weights_of(std::initializer_list<std::pair<const char*, double>> items)
{
    CombinationValues out;
    for (const auto& [combo, weight] : items)
        out.insert_or_assign(combo, weight);
    return out;
}

QColor pixel(const QImage& image, qreal fx, qreal fy)
{
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

// Pixels of the label's area in the label's colour: how the drawn label shows its colour.
int label_pixels(MatrixCell* cell, QColor color)
{
    // The label's rectangle is mapped into cell coordinates and used directly as image pixels,
    // which relies on the cell being rendered at one pixel per unit. The tolerance of 40 also
    // counts letter edges that are slightly blended with the ground.
    const QImage image = test::render_item(cell);
    const QRect area = cell->label()->mapRectToParent(cell->label()->boundingRect()).toRect();
    return test::count_pixels(image, area, [&](QColor c) { return test::near(c, color, 40); });
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data fills the table of rows for the
// slot without that ending, which then runs once for each row. A new test therefore needs both
// names to match exactly.
class TestMatrixCellContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { test::use_program_folder(); }

    void cell_places_data();
    void cell_places();
    void strategy_bars_in_reverse_action_order();
    void weighted_fill_and_label_data();
    void weighted_fill_and_label();
    void content_falls_back_to_default_data();
    void content_falls_back_to_default();
    void value_text_and_range_alpha_data();
    void value_text_and_range_alpha();
    void ev_scale_by_largest_hand_type_data();
    void ev_scale_by_largest_hand_type();
    void hover_zooms_and_announces();
    void highlight_toggles_by_action();
    void lock_keeps_one_cell();
    void right_click_asks_for_other_draw_mode();
    void locked_cell_follows_new_content();
    void layout_change_ends_zoom();
    void colour_setting_shows_at_next_paint_data();
    void colour_setting_shows_at_next_paint();
    void kept_pictures_at_any_pixel_ratio_data();
    void kept_pictures_at_any_pixel_ratio();
    void dimmed_label_fades_over_its_fill_data();
    void dimmed_label_fades_over_its_fill();
    void entries_found_by_exact_title_data();
    void entries_found_by_exact_title();
    void picture_follows_each_new_content_data();
    void picture_follows_each_new_content();
    void label_follows_each_look_data();
    void label_follows_each_look();
    void corner_fills_follow_size_data();
    void corner_fills_follow_size();
    void content_again_after_colour_change_data();
    void content_again_after_colour_change();
    void cells_draw_their_own_actions_data();
    void cells_draw_their_own_actions();
};

// Rows and columns run from the ace down to the two. A suited hand takes its row from the higher
// card and its column from the lower one, an offsuit hand the other way round, so T8s sits in row
// 4, column 6, while AKo sits in row 1, column 0.
void TestMatrixCellContainer::cell_places_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("pair top left") << "AA" << 0 << 0;
    QTest::newRow("suited right of the diagonal") << "AKs" << 0 << 1;
    QTest::newRow("offsuit left of the diagonal") << "AKo" << 1 << 0;
    QTest::newRow("small pair bottom right") << "22" << 12 << 12;
    QTest::newRow("suited middle") << "T8s" << 4 << 6;
}

void TestMatrixCellContainer::cell_places()
{
    QFETCH(QString, title);
    QFETCH(int, row);
    QFETCH(int, column);
    Grid g;
    // 13 ranks by 13 ranks give 169 cells.
    QCOMPARE(g.grid->cells().size(), std::size_t(169));
    QCOMPARE(g.grid->size(), QSizeF(1000, 1000 * 5.0 / 7.0));
    MatrixCell* cell = g.grid->cell(title);
    QVERIFY(cell);
    QCOMPARE(cell->row_ind(), row);
    QCOMPARE(cell->column_ind(), column);
    // The list of cells is row by row, so T8s is entry 4 * 13 + 6 = 58.
    QCOMPARE(g.grid->cells()[std::size_t(row * 13 + column)], cell);

    const qreal grid_w = 1000, grid_h = 1000 * 5.0 / 7.0;
    // Thirteen cells need fourteen margins, twelve between them and one at each edge. A margin is
    // 1/350 of the width, so at 1000 wide the margins take 40 and each cell gets 960 / 13, about
    // 73.85. The height works the same way with 1/250.
    const qreal cell_w = grid_w * (1 - 14.0 / 350) / 13;
    const qreal cell_h = grid_h * (1 - 14.0 / 250) / 13;
    QVERIFY(qFuzzyCompare(cell->size().width(), cell_w));
    QVERIFY(qFuzzyCompare(cell->size().height(), cell_h));
    // Left of column c lie c + 1 margins and c cells. For AKs in column 1 that is 2 * 2.857 +
    // 73.85, about 79.56.
    QVERIFY(qAbs(cell->pos().x() - (grid_w / 350 * (1 + column) + column * cell_w)) < 1e-9);
    QVERIFY(qAbs(cell->pos().y() - (grid_h / 250 * (1 + row) + row * cell_h)) < 1e-9);
    // The last cell ends one margin before the grid's edge.
    MatrixCell* last = g.cell("22");
    QVERIFY(qAbs(last->pos().x() + cell_w + grid_w / 350 - grid_w) < 1e-6);
}

void TestMatrixCellContainer::strategy_bars_in_reverse_action_order()
{
    Grid g;
    // DEFAULT draw mode takes the cell weight out of the picture, so the bars can be sampled at
    // any height clear of the label.
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    KeyedHandTypeValues table;
    table.insert_or_assign(
        "AKs", { { "ALLIN", 0.1 }, { "BET 5.0", 0.2 }, { "BET 2.5", 0.3 }, { "CHECK", 0.4 } });
    g.show_strategy(table);
    MatrixCell* cell = g.cell("AKs");
    QCOMPARE(cell->mode(), MatrixCellMode::STRATEGY);

    // The betting colours count up from the smallest bet, although the larger bet is named first
    // here: index 0 belongs to BET 2.5 and index 1 to BET 5.0.
    const auto betting = get_betting_colors({ "ALLIN", "BET 5.0", "BET 2.5", "CHECK" });
    // From the left the bars cover 0 to 0.1 for ALLIN, 0.1 to 0.3 for BET 5.0, 0.3 to 0.6 for BET
    // 2.5 and 0.6 to 1 for CHECK. The four samples below each land inside one of these spans.
    const QImage image = test::paint_only(cell);
    // Segment middles, sampled near the bottom edge, below the label.
    QVERIFY(test::near(pixel(image, 0.05, 0.85), get_all_in_color(), 2));
    QVERIFY(test::near(pixel(image, 0.20, 0.85), betting[1], 2));
    QVERIFY(test::near(pixel(image, 0.45, 0.85), betting[0], 2));
    QVERIFY(test::near(pixel(image, 0.80, 0.85), get_check_call_color(), 2));
    // Boundaries: all-in ends at 0.1 of the width (+1 pixel), the second bet starts at 0.3.
    const int w = image.width();
    // In an image 74 wide these are columns 6 and 24, just inside the all-in bar and just inside
    // the smaller bet's bar. The offsets keep the samples off the blended column where two bars
    // meet.
    QVERIFY(test::near(image.pixelColor(int(0.1 * w) - 1, image.height() / 2 + 10), get_all_in_color(), 2));
    QVERIFY(test::near(image.pixelColor(int(0.3 * w) + 2, image.height() / 2 + 10), betting[0], 2));
    // Full height without outline in DEFAULT draw mode: the top rows are coloured too.
    QVERIFY(test::near(pixel(image, 0.80, 0.2), get_check_call_color(), 2));
    // The label lies over the smaller bet and the check colour, both light: dark text.
    QCOMPARE(cell->label_color(), COLOR_TEXT_DARK);
    QVERIFY(label_pixels(cell, COLOR_TEXT_DARK) > 10);
}

void TestMatrixCellContainer::weighted_fill_and_label_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("white_label");
    // The label takes light or dark from everything under it: the fill and, above a low fill, the panel.
    QTest::newRow("strategy half weight: dark") << int(MatrixCellMode::STRATEGY) << 0.5 << false;
    QTest::newRow("strategy 0.9 on the light check colour: dark")
        << int(MatrixCellMode::STRATEGY) << 0.9 << false;
    QTest::newRow("range half weight: dark") << int(MatrixCellMode::RANGE) << 0.5 << false;
    QTest::newRow("range 0.9 on full blue: white") << int(MatrixCellMode::RANGE) << 0.9 << true;
    QTest::newRow("equity 0.8 on the pale middle: dark") << int(MatrixCellMode::EQUITY) << 0.8 << false;
}

void TestMatrixCellContainer::weighted_fill_and_label()
{
    QFETCH(int, mode);
    QFETCH(double, weight);
    QFETCH(bool, white_label);
    Grid g;
    // Four combinations of AKs; zeros do not pull the mean down.
    const auto weights = weights_of({ { "AsKs", weight }, { "AhKh", weight }, { "AdKd", 0.0 } });
    // Only the strategy and range rows compare against this colour. Equity has a colour scale of
    // its own, so its row checks just that the fill is opaque.
    const QColor fill = mode == int(MatrixCellMode::STRATEGY) ? get_check_call_color() : COLOR_UI_BLUE_3;
    if (mode == int(MatrixCellMode::STRATEGY)) {
        KeyedHandTypeValues table;
        table.insert_or_assign("AKs", { { "CHECK", 1.0 } });
        g.show_strategy(table, weights);
    } else {
        // Range takes 1.0 so that the fill has full alpha and its colour can be compared directly.
        // Equity takes 50, which lies on the pale middle of its scale and calls for dark text.
        g.show_values(
            MatrixCellMode(mode), { { "AKs", mode == int(MatrixCellMode::RANGE) ? 1.0 : 50.0 } }, weights);
    }
    MatrixCell* cell = g.cell("AKs");
    // The weight is the mean of the combinations above zero. With 0.5, 0.5 and 0.0 it is 0.5;
    // dividing by all three entries would give 0.33, and dividing by the four combinations AKs has
    // would give 0.25.
    QCOMPARE(cell->weight(), weight);
    // No test code has set a draw mode at this point, so this also pins PROPORTIONAL as the mode a
    // new cell starts with.
    QCOMPARE(cell->draw_mode(), MatrixCellDrawMode::PROPORTIONAL);

    const QImage image = test::paint_only(cell);
    // The fill stands on the bottom edge and is as high as the weight. For 0.9 its top lies at 0.1
    // of the height, so the samples go to 0.07, which must be clear, and 0.15, which must be
    // filled.
    const qreal top = 1 - weight;
    // Above the fill top nothing is filled; below it the fill colour (range at full alpha here). Both
    // left of the label, which the cell draws too.
    QCOMPARE(pixel(image, 0.12, top - 0.03).alpha(), 0);
    if (mode != int(MatrixCellMode::EQUITY))
        QVERIFY(test::near(pixel(image, 0.12, top + 0.05), fill, 2));
    else
        QVERIFY(pixel(image, 0.12, top + 0.05).alpha() == 255);
    const QColor label = white_label ? COLOR_TEXT_LIGHT : COLOR_TEXT_DARK;
    QCOMPARE(cell->label_color(), label);
    QVERIFY(label_pixels(cell, label) > 10);
}

// Each row is a different way for a cell to end up without usable content. All of them must give
// the same plain cell.
void TestMatrixCellContainer::content_falls_back_to_default_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::newRow("strategy entry missing") << "missing";
    QTest::newRow("strategy frequencies sum to zero") << "zero";
    QTest::newRow("no hand-type table") << "no table";
    QTest::newRow("range table of another form") << "wrong form";
    QTest::newRow("default mode") << "default";
}

void TestMatrixCellContainer::content_falls_back_to_default()
{
    QFETCH(QString, case_name);
    Grid g;
    // One table serves two rows: AA has an entry whose frequencies sum to zero, and QQ has no
    // entry at all. KK is sound and shows that the fallback is decided cell by cell. In the "wrong
    // form" row the same keyed table is handed to RANGE, which needs one number per hand.
    KeyedHandTypeValues strategy;
    strategy.insert_or_assign("AA", { { "FOLD", 0.0 }, { "CALL", 0.0 } });
    strategy.insert_or_assign("KK", { { "CALL", 1.0 } });
    // Start from a strategy on display so a change is visible.
    KeyedHandTypeValues full;
    full.insert_or_assign("QQ", { { "CALL", 1.0 } });
    // QQ is showing a strategy before the change, so a cell that simply kept its old content would
    // fail the checks below.
    g.show_strategy(full);
    QCOMPARE(g.cell("QQ")->mode(), MatrixCellMode::STRATEGY);

    if (case_name == "missing" || case_name == "zero")
        g.show_strategy(strategy);
    else if (case_name == "no table")
        g.grid->update_cell_content(std::nullopt, std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
    else if (case_name == "wrong form")
        g.grid->update_cell_content(
            std::nullopt, HandTypeDict(strategy), std::nullopt, MatrixCellMode::RANGE);
    else
        g.grid->update_cell_content(std::nullopt, HandTypeDict(full), std::nullopt, MatrixCellMode::DEFAULT);

    // The zero row looks at AA; the other rows look at QQ, the cell that had content a moment ago.
    MatrixCell* cell = g.cell(case_name == "zero" ? "AA" : "QQ");
    QCOMPARE(cell->mode(), MatrixCellMode::DEFAULT);
    QVERIFY(!cell->params());
    // A DEFAULT cell is its outline only and a grey label.
    const QImage image = test::paint_only(cell);
    // The clear middle shows that no body is painted. The outline is looked for one row below the
    // top edge, with a tolerance of 20 because a thin line blends with its surroundings.
    QCOMPARE(pixel(image, 0.5, 0.5).alpha(), 0);
    QVERIFY(test::near(image.pixelColor(image.width() / 2, 1), COLOR_UI_GRAY_1, 20));
    QVERIFY(label_pixels(cell, COLOR_UI_GRAY_1) > 10);
    if (case_name == "zero")
        QCOMPARE(g.cell("KK")->mode(), MatrixCellMode::STRATEGY);
}

void TestMatrixCellContainer::value_text_and_range_alpha_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QColor>("color"); // light on the full blue, dark on the paler ones
    QTest::newRow("three decimals, truncated") << 0.12345 << "0.123" << 31 << QColor(COLOR_TEXT_DARK);
    QTest::newRow("whole number keeps one decimal") << 1.0 << "1.0" << 255 << QColor(COLOR_TEXT_LIGHT);
    QTest::newRow("half: alpha 127") << 0.5 << "0.5" << 127 << QColor(COLOR_TEXT_DARK);
    QTest::newRow("product a hair below a step") << 1.001 << "1.001" << 255 << QColor(COLOR_TEXT_LIGHT);
}

void TestMatrixCellContainer::value_text_and_range_alpha()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, alpha);
    QFETCH(QColor, color);
    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    g.show_values(MatrixCellMode::RANGE, { { "AA", value } });
    MatrixCell* cell = g.cell("AA");

    // The number, then the hand label over it.
    const test::RecordedTexts drawn = test::record_texts(cell);
    QCOMPARE(drawn.strings(), (QStringList { text, "AA" }));
    const auto& written = drawn.texts.front();
    // Font size and baseline are cut to whole pixels. With a cell about 51.87 high the size is
    // int(17.29) = 17 and the baseline int(46.68) = 46.
    QCOMPARE(written.font.pixelSize(), int(cell->size().height() / 3));
    QCOMPARE(written.font.family(), QStringLiteral("Montserrat"));
    QCOMPARE(written.baseline.y(), qreal(int(0.9 * cell->size().height())));
    QCOMPARE(written.color, color);

    const QImage image = test::paint_only(cell);
    // The sample lies left of the number and the label, so it reads the bare fill. One step of
    // alpha is allowed for rounding.
    const QColor fill = pixel(image, 0.12, 0.5);
    QVERIFY(qAbs(fill.alpha() - alpha) <= 1);
}

// The fraction is the absolute value divided by the largest value in the table: 2 of 4 gives 0.5,
// and -1 of 4 gives 0.25. When the largest value is 0 the fraction is 0 instead of a division by
// zero.
void TestMatrixCellContainer::ev_scale_by_largest_hand_type_data()
{
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("fraction");
    QTest::newRow("largest takes the high end") << 4.0 << 4.0 << 1.0;
    QTest::newRow("half of the largest") << 4.0 << 2.0 << 0.5;
    QTest::newRow("negative: its absolute fraction") << 4.0 << -1.0 << 0.25;
    QTest::newRow("largest value 0: low end") << 0.0 << -1.0 << 0.0;
}

void TestMatrixCellContainer::ev_scale_by_largest_hand_type()
{
    QFETCH(double, largest);
    QFETCH(double, value);
    QFETCH(double, fraction);
    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    // The -3.0 of 72o shows that the largest signed value sets the scale, not the largest
    // magnitude. In the row where KK is 0, scaling by magnitude would put AA at 1/3, but the low
    // end is expected.
    g.show_values(MatrixCellMode::EV, { { "KK", largest }, { "AA", value }, { "72o", -3.0 } });
    const QImage image = test::paint_only(g.cell("AA"));
    const QColor expected
        = get_color_between(fraction, COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH);
    QVERIFY2(test::near(pixel(image, 0.12, 0.5), expected, 2),
        qPrintable(pixel(image, 0.12, 0.5).name() + " vs " + expected.name()));
}

void TestMatrixCellContainer::hover_zooms_and_announces()
{
    Grid g;
    KeyedHandTypeValues table;
    table.insert_or_assign("77", { { "FOLD", 0.25 }, { "RAISE 3", 0.75 } });
    g.show_strategy(table);
    // One hover sends two signals: a general one with frequencies, title and mode, and one that
    // belongs to the cell's mode and carries the parameters for the detail cells.
    QSignalSpy details(g.grid, &MatrixCellContainer::show_details_signal);
    QSignalSpy strategy(g.grid, &MatrixCellContainer::show_strategy_details_signal);
    MatrixCell* cell = g.cell("77");
    // Taken before the hover, since the zoom changes the cell's own geometry.
    const QRectF before = cell->geometry();

    test::hover_enter(cell);
    // The zoom grows the cell around its centre. A width of 73.85 becomes 81.23, so the left edge
    // moves out by about 3.7 while the centre stays where it was.
    QCOMPARE(cell->scale_factor(), 1.1);
    QVERIFY(qFuzzyCompare(cell->size().width(), before.width() * 1.1));
    QVERIFY(qAbs(cell->geometry().center().x() - before.center().x()) < 1e-6);
    QVERIFY(qAbs(cell->geometry().center().y() - before.center().y()) < 1e-6);
    QCOMPARE(details.count(), 1);
    const auto frequencies = details.at(0).at(0).value<ActionFrequencies>();
    // The frequencies arrive in drawing order, the raise before the fold, although the table lists
    // FOLD first.
    QCOMPARE(frequencies.keys(), (std::vector<std::string> { "RAISE 3", "FOLD" }));
    QCOMPARE(details.at(0).at(1).toString(), QStringLiteral("77"));
    QCOMPARE(details.at(0).at(2).value<MatrixCellMode>(), MatrixCellMode::STRATEGY);
    QCOMPARE(strategy.count(), 1);
    // A pair has six combinations, two suits out of four. The offsuit hand further down has
    // twelve, four suits times the three others.
    QCOMPARE(strategy.at(0).at(1).toStringList().size(), 6);
    const auto params = strategy.at(0).at(0).value<CellDetailParams>();
    // The helper passed an empty per-combination dictionary of the action form. It has to reach
    // the receiver in that form, and with no weights given the range has to stay unset.
    QVERIFY(params.params && std::holds_alternative<CombinationActions>(*params.params));
    QVERIFY(!params.range);
    QCOMPARE(params.draw_mode, MatrixCellDrawMode::PROPORTIONAL);

    test::hover_leave(cell);
    QCOMPARE(cell->scale_factor(), 1.0);
    QVERIFY(qAbs(cell->geometry().x() - before.x()) < 1e-6);
    QVERIFY(qFuzzyCompare(cell->size().width(), before.width()));

    // DEFAULT cells zoom but announce nothing; each mode uses its own details signal.
    test::hover_enter(g.cell("AA"));
    // AA has no entry in the table, so it is a DEFAULT cell and the count stays at the one from
    // 77.
    QCOMPARE(details.count(), 1);
    g.show_values(MatrixCellMode::EQUITY, { { "AKo", 55.0 } }, weights_of({ { "AsKh", 1.0 } }));
    QSignalSpy equity(g.grid, &MatrixCellContainer::show_equity_details_signal);
    test::hover_enter(g.cell("AKo"));
    // One more than before: the new content itself announced nothing, because no cell is locked,
    // and only the hover over AKo did.
    QCOMPARE(details.count(), 2);
    // Equity has no actions, so the general signal carries an empty list of frequencies instead of
    // being left out.
    QVERIFY(details.at(1).at(0).value<ActionFrequencies>().empty());
    QCOMPARE(equity.count(), 1);
    QCOMPARE(equity.at(0).at(1).toStringList().size(), 12);
    QVERIFY(equity.at(0).at(0).value<CellDetailParams>().range);
}

// The table holds the three cases that matter: AA plays the bet often, KK plays it at 0.5 %, below
// the 1 % limit, and QQ does not play it at all.
void TestMatrixCellContainer::highlight_toggles_by_action()
{
    Grid g;
    KeyedHandTypeValues table;
    table.insert_or_assign("AA", { { "BET 2.5", 0.5 }, { "CHECK", 0.5 } });
    table.insert_or_assign("KK", { { "BET 2.5", 0.005 }, { "CHECK", 0.995 } });
    table.insert_or_assign("QQ", { { "ALLIN", 1.0 } });
    g.show_strategy(table);
    auto opacity = [&](const char* title) { return g.cell(title)->opacity(); };

    // The first call with a title dims the cells that do not play it. The same title a second time
    // switches the highlight off and clears the remembered title.
    g.grid->highlight_cells("BET 2.5");
    QCOMPARE(opacity("AA"), 1.0);
    QCOMPARE(opacity("KK"), 0.3); // below 1 %
    QCOMPARE(opacity("QQ"), 0.3);
    QCOMPARE(opacity("72o"), 1.0); // DEFAULT cells keep their state
    g.grid->highlight_cells("BET 2.5");
    QCOMPARE(opacity("KK"), 1.0);
    QVERIFY(!g.grid->last_highlight_title());

    // The button's text, not the raw key: "ALL-IN" finds ALLIN.
    g.grid->highlight_cells("ALL-IN");
    QCOMPARE(opacity("QQ"), 1.0);
    QCOMPARE(opacity("AA"), 0.3);
    // The state survives new content; "NONE" lights all.
    g.show_strategy(table);
    QCOMPARE(opacity("AA"), 0.3);
    // Unlike a repeated title, "NONE" is remembered as the last highlight, so callers can tell it
    // from no highlight at all.
    g.grid->highlight_cells("NONE");
    QCOMPARE(opacity("AA"), 1.0);
    QCOMPARE(g.grid->last_highlight_title(), QString("NONE"));
    QVERIFY(test::render_item(g.cell("AA")).pixelColor(10, 45).alpha() == 255);
}

void TestMatrixCellContainer::lock_keeps_one_cell()
{
    Grid g;
    KeyedHandTypeValues table;
    table.insert_or_assign("AKs", { { "CALL", 1.0 } });
    table.insert_or_assign("KQs", { { "CALL", 1.0 } });
    g.show_strategy(table);
    QSignalSpy lock(g.grid, &MatrixCellContainer::should_lock_detail_cells_signal);
    QSignalSpy details(g.grid, &MatrixCellContainer::show_details_signal);

    // A left press is enough to lock; no hover has to come first. The signal carries true for a
    // lock and false for the release.
    test::press(g.cell("AKs"), Qt::LeftButton);
    QCOMPARE(lock.count(), 1);
    QCOMPARE(lock.at(0).at(0).toBool(), true);
    QVERIFY(g.cell("AKs")->is_cell_locked());
    QCOMPARE(g.cell("AKs")->opacity(), 1.0);
    QCOMPARE(g.cell("KQs")->opacity(), 0.3);
    // What is drawn: the dimmed neighbour is paler than the locked cell.
    const QColor locked_pixel = pixel(test::render_item(g.cell("AKs")), 0.1, 0.9);
    const QColor dimmed_pixel = pixel(test::render_item(g.cell("KQs")), 0.1, 0.9);
    QVERIFY(dimmed_pixel.lightness() > locked_pixel.lightness() + 40);

    // Other cells neither zoom nor announce, and their clicks do nothing.
    test::hover_enter(g.cell("KQs"));
    QCOMPARE(g.cell("KQs")->scale_factor(), 1.0);
    QCOMPARE(details.count(), 0);
    test::press(g.cell("KQs"), Qt::LeftButton);
    QCOMPARE(lock.count(), 1);
    // Highlights leave dimmed and locked cells alone.
    g.grid->highlight_cells("NONE");
    QCOMPARE(g.cell("KQs")->opacity(), 0.3);

    // Pressing the locked cell again releases it. The neighbours return to full opacity and answer
    // hovers again, as the next lines check.
    test::press(g.cell("AKs"), Qt::LeftButton);
    QCOMPARE(lock.count(), 2);
    QCOMPARE(lock.at(1).at(0).toBool(), false);
    QVERIFY(!g.cell("AKs")->is_cell_locked());
    QCOMPARE(g.cell("KQs")->opacity(), 1.0);
    test::hover_enter(g.cell("KQs"));
    QCOMPARE(details.count(), 1);
}

void TestMatrixCellContainer::right_click_asks_for_other_draw_mode()
{
    Grid g;
    QSignalSpy draw(g.grid, &MatrixCellContainer::draw_mode_changed_signal);
    // With AA locked, 72o ignores left presses and hovers, but its right press still has to ask
    // for the other draw mode.
    test::press(g.cell("AA"), Qt::LeftButton); // lock AA
    test::press(g.cell("72o"), Qt::RightButton);
    QCOMPARE(draw.count(), 1);
    // The signal carries the mode to change to, the opposite of the cell's present one. The cell
    // leaves its own mode alone until change_cell_draw_mode sets all 169 cells together.
    QCOMPARE(draw.at(0).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::DEFAULT);
    QCOMPARE(g.cell("72o")->draw_mode(), MatrixCellDrawMode::PROPORTIONAL); // only the view changes it
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    for (MatrixCell* cell : g.grid->cells())
        QCOMPARE(cell->draw_mode(), MatrixCellDrawMode::DEFAULT);
    // Now the locked cell itself is pressed. Its mode has become DEFAULT, so it asks for
    // PROPORTIONAL.
    test::press(g.cell("AA"), Qt::RightButton);
    QCOMPARE(draw.at(1).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::PROPORTIONAL);
}

void TestMatrixCellContainer::locked_cell_follows_new_content()
{
    Grid g;
    g.show_values(MatrixCellMode::RANGE, { { "AKs", 0.5 } }, weights_of({ { "AsKs", 0.5 } }));
    test::hover_enter(g.cell("AKs"));
    test::press(g.cell("AKs"), Qt::LeftButton);
    // The spies come after the hover and the lock, so what they count below was caused by the new
    // content alone.
    QSignalSpy range(g.grid, &MatrixCellContainer::show_range_details_signal);
    QSignalSpy details(g.grid, &MatrixCellContainer::show_details_signal);

    g.show_values(MatrixCellMode::RANGE, { { "AKs", 0.25 } }, weights_of({ { "AsKs", 0.25 } }));
    // The mouse does nothing between the two contents. The locked cell announces itself again,
    // once per signal, so that open details do not keep showing the old table.
    QCOMPARE(details.count(), 1);
    QCOMPARE(range.count(), 1);
    const auto params = range.at(0).at(0).value<CellDetailParams>();
    QVERIFY(params.range);
    QCOMPARE(*params.range->get("AsKs"), 0.25); // the new weights, not the old ones
    QCOMPARE(g.cell("AKs")->weight(), 0.25);
    QCOMPARE(g.cell("AKs")->scale_factor(), 1.1); // a locked cell stays zoomed
}

void TestMatrixCellContainer::layout_change_ends_zoom()
{
    Grid g;
    MatrixCell* cell = g.cell("AKs");
    test::hover_enter(cell);
    test::press(cell, Qt::LeftButton);
    // Leaving a locked cell does not end its zoom, so the resize below starts from a cell that is
    // still enlarged.
    test::hover_leave(cell);
    QCOMPARE(cell->scale_factor(), 1.1);

    g.root->resize_to(QSizeF(700, 500));
    // The resize lays the cell out at its plain size but keeps the lock. A factor left at 1.1
    // would no longer match the new geometry.
    QVERIFY(cell->is_cell_locked());
    QCOMPARE(cell->scale_factor(), 1.0);
    // The grid is now 700 * 5 / 7 = 500 wide, which makes a cell 36.92 wide. AKs in column 1
    // starts after two margins of 1.43 and one cell, at about 39.78.
    const qreal cell_w = 500 * (1 - 14.0 / 350) / 13;
    QVERIFY(qFuzzyCompare(cell->size().width(), cell_w));
    QVERIFY(qAbs(cell->pos().x() - (500.0 / 350 * 2 + cell_w)) < 1e-9);
}

// A colour changed in the settings file between two paints shows at the second one, whether a
// hand edited the file or the program rewrote it, and whether the cell paints alone or with the
// whole grid (which looks at the file once for all its cells).
void TestMatrixCellContainer::colour_setting_shows_at_next_paint_data()
{
    QTest::addColumn<bool>("own_rewrite");
    QTest::addColumn<bool>("whole_grid");
    QTest::newRow("hand edit, the cell alone") << false << false;
    QTest::newRow("the program's own rewrite, the cell alone") << true << false;
    QTest::newRow("hand edit, the whole grid") << false << true;
    QTest::newRow("the program's own rewrite, the whole grid") << true << true;
}

void TestMatrixCellContainer::colour_setting_shows_at_next_paint()
{
    QFETCH(bool, own_rewrite);
    QFETCH(bool, whole_grid);
    QTemporaryDir dir;
    const std::string path = dir.filePath("config.txt").toStdString();
    const std::string saved_path = config_file_path();
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next paint reads a complete file.
    auto write = [&](const char* colour) {
        std::ofstream(path, std::ios::trunc) << "betting_option_check_call_color=" << colour << "\n";
    };
    write("#204060");
    set_config_file_path(path);

    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    KeyedHandTypeValues table;
    table.insert_or_assign("AKs", { { "CHECK", 1.0 } });
    g.show_strategy(table);
    MatrixCell* cell = g.cell("AKs");
    // Reads one pixel of the cell's body below the label, either from a picture of the cell alone
    // or from the scene drawn at one to one, where the cell's scene rectangle gives the place.
    // Both read the same fractions, 0.5 across and 0.85 down.
    const auto body = [&] {
        if (!whole_grid)
            return pixel(test::paint_only(cell), 0.5, 0.85);
        QImage image(1400, 1000, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        g.scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
        painter.end();
        const QRectF at = cell->sceneBoundingRect();
        return image.pixelColor(
            QPointF(at.left() + 0.5 * at.width(), at.top() + 0.85 * at.height()).toPoint());
    };
    QVERIFY(test::near(body(), QColor(0x20, 0x40, 0x60), 2));
    // Light text on the dark check colour.
    QCOMPARE(cell->label_color(), COLOR_TEXT_LIGHT);

    // No content is handed over between the two paints, so the second paint has to notice the
    // changed setting by itself.
    if (own_rewrite)
        QVERIFY(rewrite_config_value(CONFIG_KEY_CHECK_CALL_COLOR, "#a0c0e0"));
    else
        write("#a0c0e0");
    // The results are kept in variables and the old path is restored before they are checked. A
    // failed check returns from the function at once and would leave later tests reading from the
    // temporary folder.
    const bool seen = test::near(body(), QColor(0xa0, 0xc0, 0xe0), 2);
    const QColor label = cell->label_color();
    set_config_file_path(saved_path);
    QVERIFY(seen);
    // The label follows the light colour to dark text.
    QCOMPARE(label, COLOR_TEXT_DARK);
}

void TestMatrixCellContainer::kept_pictures_at_any_pixel_ratio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("place");
    QTest::newRow("ratio 2") << qreal(2) << QPointF();
    QTest::newRow("ratio 2 between pixels") << qreal(2) << QPointF(0.3, 0.7);
    QTest::newRow("ratio 1 between pixels") << qreal(1) << QPointF(0.6, 0.35);
}

// On a screen of any pixel ratio, and with the grid between pixels, the cells' kept pictures show what
// drawing their shapes in place shows: the same grid drawn as many device pixels per unit by a
// painter's scale, which draws the shapes.
void TestMatrixCellContainer::kept_pictures_at_any_pixel_ratio()
{
    QFETCH(qreal, ratio);
    QFETCH(QPointF, place);
    Grid g;
    // A fractional position puts the cell edges between pixels, where a picture placed on whole
    // pixels would visibly differ from shapes drawn in place.
    g.root->setPos(place);
    KeyedHandTypeValues table;
    table.insert_or_assign("AKs", { { "CHECK", 0.3 }, { "BET 3.0", 0.7 } });
    table.insert_or_assign("AA", { { "FOLD", 0.25 }, { "CALL", 0.5 }, { "RAISE 9.0", 0.25 } });
    table.insert_or_assign("72o", { { "FOLD", 1.0 } });
    g.show_strategy(table);
    // The area covers roughly the first four columns and two rows, with AA and AKs in it.
    const QRectF area(0, 0, 300, 120);
    const QSize pixels = (area.size() * ratio).toSize();
    // Both ways give an image of the same pixel count. With true the image itself carries the
    // ratio, as a screen does; with false the image stays at ratio 1 and the painter is scaled.
    const auto drawn = [&](bool as_device_ratio) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (as_device_ratio)
            image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        if (!as_device_ratio)
            painter.scale(ratio, ratio);
        g.scene.render(&painter, area, area);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    // Twice: the second paint lays on the pictures the first one kept.
    drawn(true);
    const QImage kept = drawn(true);
    const QImage shapes = drawn(false);
    // The largest difference of any colour channel over the whole area. Alpha can be left out,
    // since both images start from opaque white.
    int largest = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QColor a = kept.pixelColor(x, y), b = shapes.pixelColor(x, y);
            largest = std::max({ largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                std::abs(a.blue() - b.blue()) });
        }
    // The same pixels, give or take the rounding of a picture blended once more.
    QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
    // The cells do show their bars.
    const QRectF aks = g.cell("AKs")->sceneBoundingRect();
    // Two blank images would agree as well, so the middle of AKs is checked to be something other
    // than the white ground. Scene positions are multiplied by the ratio to get image pixels.
    QVERIFY(!test::near(
        kept.pixelColor((QPointF(aks.center().x(), aks.top() + 0.85 * aks.height()) * ratio).toPoint()),
        Qt::white, 2));
}

void TestMatrixCellContainer::dimmed_label_fades_over_its_fill_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("place");
    QTest::newRow("ratio 1") << qreal(1) << QPointF();
    QTest::newRow("ratio 1 between pixels") << qreal(1) << QPointF(0.6, 0.35);
    QTest::newRow("ratio 2 between pixels") << qreal(2) << QPointF(0.3, 0.7);
}

// A cell dimmed by a lock elsewhere fades its label as a text over the cell fades: each letter is the
// label's colour at the cell's opacity over the faded fill, so the faded fill shows through it.
void TestMatrixCellContainer::dimmed_label_fades_over_its_fill()
{
    QFETCH(qreal, ratio);
    QFETCH(QPointF, place);
    Grid g;
    g.root->setPos(place);
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    KeyedHandTypeValues table;
    table.insert_or_assign("AKs", { { "FOLD", 1.0 } });
    table.insert_or_assign("AA", { { "CALL", 1.0 } });
    g.show_strategy(table);
    MatrixCell* cell = g.cell("AKs");
    const QRectF area(0, 0, 300, 120);
    // Draws the top left part of the scene on white at the given ratio. It runs once before the
    // lock and once after it, so the two images can be compared pixel by pixel.
    const auto drawn = [&] {
        QImage image((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        g.scene.render(&painter, area, area);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    const QImage lit = drawn();
    // Locking AA dims AKs. The lit image has to be taken first, because the fill colour and the
    // places of the letters are read from it.
    test::press(g.cell("AA"), Qt::LeftButton);
    QCOMPARE(cell->opacity(), 0.3);
    const QImage dimmed = drawn();

    const QRectF box = cell->sceneBoundingRect();
    // The bare fill, sampled left of the letters at half height.
    const QColor fill = lit.pixelColor(
        (QPointF(box.left() + 0.08 * box.width(), box.top() + 0.5 * box.height()) * ratio).toPoint());
    const QColor letters = cell->label_color();
    // Letters and fill have to differ clearly, or the search for letter pixels below would also
    // match the fill.
    QVERIFY(!test::near(fill, letters, 40));
    // Lays a colour at opacity 0.3 over a ground. For a fill channel of 100 and a black letter,
    // the fill over white gives 208 and the letter over that 145. Drawing the letter at full
    // strength first and fading the finished cell would give 178, without the fill showing
    // through. The inner result is cut to a whole number, which the tolerance of 3 takes in.
    const auto faded = [](int ground, int over) { return 0.7 * ground + 0.3 * over; };
    const QColor wanted(int(faded(faded(255, fill.red()), letters.red())),
        int(faded(faded(255, fill.green()), letters.green())),
        int(faded(faded(255, fill.blue()), letters.blue())));
    const QGraphicsTextItem* label = cell->label();
    const QRectF text = cell->mapRectToScene(label->mapRectToParent(label->boundingRect()));
    // The label's scene rectangle in image pixels, widened to whole pixels so that no letter edge
    // is cut off.
    const QRect pixels = QRectF(text.topLeft() * ratio, text.size() * ratio).toAlignedRect();
    int inked = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // Where a letter covers its pixel whole.
            if (lit.pixelColor(x, y) != letters)
                continue;
            ++inked;
            QVERIFY2(test::near(dimmed.pixelColor(x, y), wanted, 3),
                qPrintable(QString("%1,%2: %3 against %4")
                               .arg(x)
                               .arg(y)
                               .arg(dimmed.pixelColor(x, y).name(), wanted.name())));
        }
    // Guards against a loop that matched no letter pixel and so checked nothing.
    QVERIFY2(inked > 10, qPrintable(QString::number(inked)));
}

// Only the first key is the cell's own title. The others are near misses that a looser lookup, by
// sorted ranks, without case or trimmed, would accept.
void TestMatrixCellContainer::entries_found_by_exact_title_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shown");
    QTest::newRow("the title itself") << "AKs" << true;
    QTest::newRow("ranks the other way round") << "KAs" << false;
    QTest::newRow("lower case") << "aks" << false;
    QTest::newRow("trailing blank") << "AKs " << false;
    QTest::newRow("the offsuit neighbour") << "AKo" << false;
}

// A cell takes the entry stored under its exact title, wherever the table holds it, for every mode.
void TestMatrixCellContainer::entries_found_by_exact_title()
{
    QFETCH(QString, key);
    QFETCH(bool, shown);
    Grid g;
    KeyedHandTypeValues strategy;
    HandTypeValues values;
    // Other hand types first, in the reverse of the grid's order.
    for (auto it = HAND_MATRIX_SEQUENCE.rbegin(); it != HAND_MATRIX_SEQUENCE.rend(); ++it) {
        // AKs is left out so that the cell can find an entry only when the key is its own title.
        // The key is left out as well, so that it is added after the loop as the last entry of the
        // table.
        if (*it == "AKs" || *it == key.toStdString())
            continue;
        strategy.insert_or_assign(std::string(*it), { { "FOLD", 1.0 } });
        values.insert_or_assign(std::string(*it), 2.0);
    }
    strategy.insert_or_assign(key.toStdString(), { { "CHECK", 0.25 }, { "BET 3.0", 0.75 } });
    values.insert_or_assign(key.toStdString(), 4.0);

    g.show_strategy(strategy);
    MatrixCell* cell = g.cell("AKs");
    QCOMPARE(cell->mode(), shown ? MatrixCellMode::STRATEGY : MatrixCellMode::DEFAULT);
    if (shown) {
        QVERIFY(cell->strategy_entry());
        QCOMPARE(cell->strategy_entry()->size(), std::size_t(2));
    }
    // AA has the single FOLD entry from the loop, so a size of 1 shows it did not pick up the two
    // actions stored under the key.
    QCOMPARE(g.cell("AA")->strategy_entry()->size(), std::size_t(1));

    g.show_values(MatrixCellMode::EV, values);
    QCOMPARE(cell->mode(), shown ? MatrixCellMode::EV : MatrixCellMode::DEFAULT);
    // A cell without an entry reports no value at all rather than 0, which would be a valid EV.
    QCOMPARE(cell->value_entry(), shown ? std::optional<double>(4.0) : std::nullopt);
    QCOMPARE(g.cell("AA")->value_entry(), std::optional<double>(2.0));
}

void TestMatrixCellContainer::picture_follows_each_new_content_data()
{
    QTest::addColumn<double>("first_check");
    QTest::addColumn<double>("second_check");
    QTest::newRow("check share grows") << 0.2 << 0.8;
    QTest::newRow("check share shrinks") << 0.8 << 0.2;
    QTest::newRow("same shares again") << 0.5 << 0.5;
}

// Each new content shows in the next paint, and going back shows the first content again.
void TestMatrixCellContainer::picture_follows_each_new_content()
{
    QFETCH(double, first_check);
    QFETCH(double, second_check);
    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    auto show = [&](double check) {
        KeyedHandTypeValues table;
        table.insert_or_assign("AKs", { { "CHECK", check }, { "BET 3.0", 1 - check } });
        g.show_strategy(table);
    };
    MatrixCell* cell = g.cell("AKs");
    // With a single bet amount in the list there is one betting colour, and it comes first.
    const QColor bet = get_betting_colors({ "CHECK", "BET 3.0" }).front();
    // The bet bar comes first from the left, the check bar ends at the right edge.
    auto bet_columns = [&] {
        // Counts the columns in bet colour along a row below the label, as a share of the width. A
        // check share of 0.2 should give about 0.8; the allowance of 0.1, some seven columns,
        // leaves room for edge columns that are not the pure colour.
        const QImage image = test::paint_only(cell);
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            columns += test::near(image.pixelColor(x, int(0.85 * image.height())), bet, 2) ? 1 : 0;
        return qreal(columns) / image.width();
    };
    show(first_check);
    const qreal first = bet_columns();
    QVERIFY2(qAbs(first - (1 - first_check)) < 0.1, qPrintable(QString::number(first)));
    show(second_check);
    const qreal second = bet_columns();
    QVERIFY2(qAbs(second - (1 - second_check)) < 0.1, qPrintable(QString::number(second)));
    // A plain cell in between must leave no bet column behind. The first content then has to give
    // exactly the same count again, without any tolerance.
    g.grid->update_cell_content(std::nullopt, std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
    QCOMPARE(cell->mode(), MatrixCellMode::DEFAULT);
    QCOMPARE(bet_columns(), qreal(0));
    show(first_check);
    QCOMPARE(bet_columns(), first);
}

// Each row is a list of steps applied one after the other to the same grid. They return to earlier
// looks on purpose, because a label that keeps something from a previous look shows it on the way
// back.
void TestMatrixCellContainer::label_follows_each_look_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("plain, filled, plain") << QStringList { "plain", "check", "plain", "check" };
    QTest::newRow("dark and light text by turns")
        << QStringList { "range light", "range dark", "range light", "range dark" };
    QTest::newRow("muted bold between filled")
        << QStringList { "check", "unweighted", "check", "unweighted" };
    QTest::newRow("zoomed, back, other look zoomed")
        << QStringList { "check", "zoom", "unzoom", "plain", "zoom", "check", "unzoom" };
    QTest::newRow("one look again") << QStringList { "range dark", "range dark", "check", "check" };
}

// A label that has shown other looks before draws each look as a label that never showed another.
void TestMatrixCellContainer::label_follows_each_look()
{
    QFETCH(QStringList, steps);
    // Turns a step name into one action on the grid. Content steps replace the whole content; the
    // zoom steps only enter or leave AKs. In "unweighted" all the weight lies on queens and AsKs
    // has 0, so AKs has an action but no weight.
    auto apply = [](Grid& g, const QString& step) {
        KeyedHandTypeValues check;
        check.insert_or_assign("AKs", { { "CHECK", 1.0 } });
        if (step == "plain")
            g.grid->update_cell_content(std::nullopt, std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
        else if (step == "check")
            g.show_strategy(check);
        else if (step == "unweighted")
            g.show_strategy(check, weights_of({ { "AsKs", 0.0 }, { "QsQh", 1.0 } }));
        else if (step == "range dark")
            g.show_values(MatrixCellMode::RANGE, { { "AKs", 0.1 } }, weights_of({ { "AsKs", 1.0 } }));
        else if (step == "range light")
            g.show_values(MatrixCellMode::RANGE, { { "AKs", 1.0 } }, weights_of({ { "AsKs", 1.0 } }));
        else if (step == "zoom")
            test::hover_enter(g.cell("AKs"));
        else if (step == "unzoom")
            test::hover_leave(g.cell("AKs"));
    };
    // The whole grid at one to one, so the label stands at its own pixel fraction; the cell cut out.
    auto drawn = [](Grid& g) {
        // At 1000 by 720 the image holds the whole grid, which is about 714.3 high. The cut around
        // the cell adds two pixels on each side, so anything drawn past its edge is compared too.
        QImage image(1000, 720, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        g.scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
        painter.end();
        return image.copy(g.cell("AKs")->sceneBoundingRect().toAlignedRect().adjusted(-2, -2, 2, 2));
    };
    // One grid goes through all the steps, while a new one is made at each step and given only the
    // current content and zoom. Content and zoom are tracked apart because a zoom step keeps the
    // content and a content step keeps the zoom.
    Grid history;
    QString content = "plain";
    bool zoomed = false;
    QList<QImage> looks;
    for (const QString& step : steps) {
        apply(history, step);
        if (step == "zoom" || step == "unzoom")
            zoomed = step == "zoom";
        else
            content = step;
        Grid fresh;
        apply(fresh, content);
        if (zoomed)
            apply(fresh, "zoom");
        const QImage shown = drawn(history);
        // The images must match exactly, and a failure names the step that broke.
        QVERIFY2(shown == drawn(fresh), qPrintable(step));
        looks << shown;
    }
    // The steps do change what the label shows.
    QVERIFY(std::any_of(
        looks.begin() + 1, looks.end(), [&](const QImage& look) { return look != looks.front(); }));
}

void TestMatrixCellContainer::corner_fills_follow_size_data()
{
    QTest::addColumn<double>("check");
    QTest::newRow("one action fills the body") << 1.0;
    QTest::newRow("two actions, one in each corner") << 0.5;
}

// Cells of other sizes with the same shares each fill their own rounded body out to its edges.
void TestMatrixCellContainer::corner_fills_follow_size()
{
    QFETCH(double, check);
    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    // Both cells get the same shares, so only their size tells them apart. With a check share of
    // 1.0 the bet has share 0, and the one remaining action has to fill both lower corners.
    KeyedHandTypeValues table;
    for (const char* title : { "AKs", "AQs" })
        table.insert_or_assign(title, { { "CHECK", check }, { "BET 3.0", 1 - check } });
    g.show_strategy(table);
    // One cell drawn at the grid's size first, the other zoomed to a larger size afterwards.
    const QImage plain = test::paint_only(g.cell("AKs"));
    test::hover_enter(g.cell("AQs"));
    // Makes sure the sizes really differ: the zoomed cell is about 7.4 wider than the plain one.
    QVERIFY(g.cell("AQs")->size().width() > g.cell("AKs")->size().width() + 1);
    const QImage zoomed = test::paint_only(g.cell("AQs"));
    for (const QImage& image : { plain, zoomed }) {
        // The probes lie a twelfth of the size in from the lower corners. In an image of 74 by 52
        // they are the pixels 6,47 and 67,47, inside the rounding, while the outermost corner
        // pixel lies outside it.
        const int w = image.width(), h = image.height();
        // Just inside the rounded corners at the bottom (the value-free strategy body) fills reach.
        for (const QPoint at : { QPoint(w / 12, h - 1 - h / 12), QPoint(w - 1 - w / 12, h - 1 - h / 12) })
            QVERIFY2(image.pixelColor(at).alpha() == 255,
                qPrintable(QString("%1x%2 at %3,%4").arg(w).arg(h).arg(at.x()).arg(at.y())));
        // The very corner stays clear.
        QCOMPARE(image.pixelColor(0, h - 1).alpha(), 0);
    }
}

// The rows differ in what is shown between the two times the same content appears: a cell with no
// content, or one with other shares.
void TestMatrixCellContainer::content_again_after_colour_change_data()
{
    QTest::addColumn<bool>("plain_between");
    QTest::newRow("a plain cell between") << true;
    QTest::newRow("another share between") << false;
}

// A content shown before comes back in the colours the settings have now, not in those it had.
void TestMatrixCellContainer::content_again_after_colour_change()
{
    QFETCH(bool, plain_between);
    QTemporaryDir dir;
    const std::string path = dir.filePath("config.txt").toStdString();
    const std::string saved_path = config_file_path();
    std::ofstream(path, std::ios::trunc) << "betting_option_check_call_color=#204060\n";
    set_config_file_path(path);

    Grid g;
    g.grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    KeyedHandTypeValues check;
    check.insert_or_assign("AKs", { { "CHECK", 1.0 } });
    KeyedHandTypeValues other;
    other.insert_or_assign("AKs", { { "CHECK", 0.5 }, { "BET 3.0", 0.5 } });
    MatrixCell* cell = g.cell("AKs");
    g.show_strategy(check);
    const bool first = test::near(pixel(test::paint_only(cell), 0.5, 0.85), QColor(0x20, 0x40, 0x60), 2);
    if (plain_between)
        g.grid->update_cell_content(std::nullopt, std::nullopt, std::nullopt, MatrixCellMode::STRATEGY);
    else
        g.show_strategy(other);
    // The picture is not looked at, but the content in between has to be really painted, or the
    // cell would go straight from the first content to the same one again.
    test::paint_only(cell);
    // The colour changes while the other content is on display. The same table then comes back, so
    // a picture kept under its shares alone would still show #204060.
    QVERIFY(rewrite_config_value(CONFIG_KEY_CHECK_CALL_COLOR, "#a0c0e0"));
    g.show_strategy(check);
    const bool again = test::near(pixel(test::paint_only(cell), 0.5, 0.85), QColor(0xa0, 0xc0, 0xe0), 2);
    // The path is restored before the checks, since a failed one leaves the function.
    set_config_file_path(saved_path);
    QVERIFY(first);
    QVERIFY(again);
}

void TestMatrixCellContainer::cells_draw_their_own_actions_data()
{
    // Per cell its actions in the table's order; the cells are handed their content in this order.
    QTest::addColumn<QStringList>("cells");
    // In each row neighbours agree in some respect, such as the set of actions, the bar lengths or
    // the number of actions, so a picture or order carried over from the cell before would show up
    // as a wrong colour.
    QTest::newRow("same actions, other order")
        << QStringList { "AA:CHECK=0.3,BET 2.5=0.7", "KK:BET 2.5=0.7,CHECK=0.3", "QQ:CHECK=0.3,BET 2.5=0.7" };
    QTest::newRow("other actions of the same lengths")
        << QStringList { "AA:CHECK=0.3,ALLIN=0.7", "KK:ALLIN=0.3,CHECK=0.7", "QQ:CHECK=0.6,ALLIN=0.4" };
    QTest::newRow("one action more") << QStringList { "AA:CHECK=0.5,ALLIN=0.5",
        "KK:CHECK=0.5,BET 2.5=0.25,ALLIN=0.25", "QQ:CHECK=0.5,ALLIN=0.5" };
    QTest::newRow("other bet amounts") << QStringList { "AA:BET 2.5=0.5,BET 7.5=0.5",
        "KK:BET 2.5=0.5,BET 9.5=0.5", "QQ:BET 7.5=0.5,BET 2.5=0.5" };
    QTest::newRow("a single action between mixes")
        << QStringList { "AA:FOLD=0.2,CALL=0.8", "KK:CALL=1", "QQ:FOLD=0.2,CALL=0.8" };
}

// Cells next to each other with other actions or another order of them each draw their own actions,
// in the drawing order and colours of their own keys.
void TestMatrixCellContainer::cells_draw_their_own_actions()
{
    QFETCH(QStringList, cells);
    // Parses a text such as "AA:CHECK=0.3,BET 2.5=0.7": what follows the colon is split at commas,
    // and each part at its equals sign into action and share. Action names may hold blanks and
    // dots, but none of the three separators.
    const auto strategy_of = [](const QString& cell) {
        ActionFrequencies strategy;
        for (const QString& action : cell.section(':', 1).split(','))
            strategy.insert_or_assign(
                action.section('=', 0, 0).toStdString(), action.section('=', 1).toDouble());
        return strategy;
    };
    KeyedHandTypeValues together;
    for (const QString& cell : cells)
        together.insert_or_assign(cell.section(':', 0, 0).toStdString(), strategy_of(cell));
    Grid g;
    // All cells get their content in one call and are painted afterwards, in the order of the row,
    // so each follows a neighbour with another mix.
    g.show_strategy(together);
    for (const QString& cell : cells) {
        const std::string title = cell.section(':', 0, 0).toStdString();
        const QImage image = test::paint_only(g.cell(title.c_str()));
        // The expected order and colours are worked out from this cell's own text, not from the
        // shared table.
        const ActionFrequencies ordered = get_ordered_action_frequency_dict(strategy_of(cell), true);
        const OrderedMap<QColor> colors = get_action_colors(ordered);
        // The left edge of the current bar as a fraction of the width. For a bet of 0.7 followed
        // by a check of 0.3 the samples fall on the bar middles, 0.35 and then 0.85.
        double before = 0.0;
        for (const auto& [action, share] : ordered) {
            const QColor drawn = pixel(image, before + share / 2, 0.85);
            QVERIFY2(test::near(drawn, *colors.get(action), 2),
                qPrintable(cell + " " + QString::fromStdString(action)));
            before += share;
        }
    }
}

// The macro supplies main(). The generated moc source is included after it because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(TestMatrixCellContainer)
#include "tst_matrix_cell_container.moc"
