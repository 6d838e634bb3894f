/*
 * Checks the strip of detail cells that shows the single combinations of one hand type: its
 * layout, texts, colours, disabled cells, hover and right-click signals, visibility and resizing.
 * Tests build their own Strip, a scene with the item in it, and feed it through show(), which
 * packs a table into CellDetailParams and calls add_cells. Results are read back in two ways:
 * drawn_lines collects the texts a cell paints, and pixel samples a rendered image at relative
 * positions. The board test instead fills the strip from the hover signal of a
 * MatrixCellContainer.
 */
#include "matrix_test_support.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace tv;

namespace {

// The strip as the views make it, in a scene 1800 wide: 1800 by 500.
struct Strip {
    QGraphicsScene scene;
    // Held as a raw pointer because addItem hands ownership to the scene, which deletes the strip
    // when it is destroyed.
    MatrixDetailCellContainer* strip = new MatrixDetailCellContainer(1.0, 5.0 / 18.0);

    // The strip is in the scene before the rectangle is set, so the rectangle reaches it as a
    // change. Its width becomes 1800 and its height 1800 * 5 / 18 = 500.
    Strip()
    {
        scene.addItem(strip);
        scene.setSceneRect(0, 0, 1800, 1200);
    }
    MatrixDetailCell* cell(const char* title) const { return strip->cell(QString::fromLatin1(title)); }

    // Takes the table by value so that it can be moved into the shared const copy the details
    // hold. Without a range, details.range keeps its initial state.
    void show(MatrixCellMode mode, HandDict table, const QStringList& combinations,
        const QStringList& board = {}, std::optional<CombinationValues> range = std::nullopt,
        MatrixCellDrawMode draw_mode = MatrixCellDrawMode::DEFAULT)
    {
        CellDetailParams details;
        details.params = std::make_shared<const HandDict>(std::move(table));
        if (range)
            details.range = std::make_shared<const CombinationValues>(*range);
        details.draw_mode = draw_mode;
        strip->add_cells(mode, details, combinations, board);
    }
};

CombinationValues values_of(std::initializer_list<std::pair<const char*, double>> items)
{
    // insert_or_assign lets the last value win when a combination is listed twice.
    CombinationValues out;
    for (const auto& [combo, value] : items)
        out.insert_or_assign(combo, value);
    return out;
}

QStringList combos(const char* hand_type)
{
    QStringList out;
    // The order of the returned combinations is kept, since the layout test relies on it. A hand
    // type that yields no value gives an empty list.
    const auto all = get_all_combos_for_hand(hand_type);
    for (const auto& combo : all.value_or(std::vector<std::string>()))
        out << QString::fromStdString(combo);
    return out;
}

// Texts drawn on one baseline joined left to right, lines top to bottom.
QStringList drawn_lines(QGraphicsItem* item)
{
    // Ordered maps do the sorting: the outer key is the baseline y, which grows downwards, the
    // inner key is x. Rounding y puts texts whose baselines differ by a fraction of a pixel on one
    // line, and += keeps both texts when two share the same x.
    std::map<int, std::map<qreal, QString>> lines;
    for (const auto& text : test::record_texts(item).texts)
        lines[qRound(text.baseline.y())][text.baseline.x()] += text.text;
    QStringList out;
    for (const auto& [y, parts] : lines) {
        QString line;
        for (const auto& [x, part] : parts)
            line += part;
        out << line;
    }
    return out;
}

// Fractions from 0 to 1 map to the first and last pixel, so 1.0 stays inside the image. With a
// width of 101, fx 0.5 reads column 50.
QColor pixel(const QImage& image, qreal fx, qreal fy)
{
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

} // namespace

// Qt Test runs the private slots one by one, initTestCase first, and pairs a test with the slot of
// the same name ending in _data, which supplies its rows.
class TestMatrixDetailCellContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void combinations_fill_rows_data();
    void combinations_fill_rows();
    void other_counts_are_ignored();
    void board_cards_disable_combinations();
    void strategy_bars_and_combined_lines();
    void range_value_fill_and_text_data();
    void range_value_fill_and_text();
    void ev_scale_over_all_combinations();
    void visibility_follows_the_lock();
    void right_click_and_draw_mode();
    void follows_the_scene_rectangle();
};

// The combination count decides the grid: 4 go into 2 columns, 6 into 3 and 12 into 4.
void TestMatrixDetailCellContainer::combinations_fill_rows_data()
{
    QTest::addColumn<QString>("hand_type");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("first_row");
    QTest::newRow("suited: two rows of two") << "AKs" << 2 << QStringList { "AsKs", "AhKh" };
    QTest::newRow("pair: two rows of three") << "77" << 3 << QStringList { "7s7h", "7s7d", "7s7c" };
    QTest::newRow("offsuit: three rows of four")
        << "AKo" << 4 << QStringList { "AsKh", "AsKd", "AsKc", "AhKs" };
}

void TestMatrixDetailCellContainer::combinations_fill_rows()
{
    QFETCH(QString, hand_type);
    QFETCH(int, columns);
    QFETCH(QStringList, first_row);
    Strip s;
    const QStringList all = combos(hand_type.toLatin1().constData());
    // The table is empty, yet a cell is expected for each combination: the list decides which
    // cells exist, not the table.
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), all);
    QCOMPARE(s.strip->size(), QSizeF(1800, 500));
    QCOMPARE(int(s.strip->cells().size()), all.size());

    // Gaps are 0.01 of the width between columns. For four columns a cell is 1800 * 0.97 / 4 =
    // 436.5 wide.
    const qreal cell_w = 1800 * (1 - (columns - 1) * 0.01) / columns;
    // The height is that of a three-row grid with three gaps taken off, also when only two rows
    // are filled: 500 * 0.892 / 3, about 148.67. Cells of AKs and AKo are therefore equally high.
    const qreal cell_h = 500 * (1 - 3 * 0.036) / 3;
    // Cells are stored row by row, in the order of the list. With three columns, index 5 is row 1,
    // column 2.
    for (int i = 0; i < all.size(); ++i) {
        MatrixDetailCell* cell = s.strip->cells()[std::size_t(i)];
        QCOMPARE(cell->text(), all.at(i));
        QCOMPARE(cell->row_ind(), i / columns);
        QCOMPARE(cell->column_ind(), i % columns);
        QVERIFY(qFuzzyCompare(cell->size().width(), cell_w));
        QVERIFY(qFuzzyCompare(cell->size().height(), cell_h));
        // Positions are compared with an absolute tolerance because the first column and row lie
        // at 0, where qFuzzyCompare is of no use.
        QVERIFY(
            qAbs(cell->pos().x() - (0.01 * cell->column_ind() * 1800 + cell->column_ind() * cell_w)) < 1e-6);
        QVERIFY(qAbs(cell->pos().y() - (0.036 * cell->row_ind() * 500 + cell->row_ind() * cell_h)) < 1e-6);
    }
    for (int i = 0; i < first_row.size(); ++i)
        QCOMPARE(s.strip->cells()[std::size_t(i)]->text(), first_row.at(i));
    QVERIFY(s.strip->isVisible());
}

void TestMatrixDetailCellContainer::other_counts_are_ignored()
{
    Strip s;
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), combos("AKs"));
    // Neither three combinations nor an empty list match a grid, so the four cells of the first
    // call must stay.
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), { "AsKs", "AhKh", "AdKd" });
    QCOMPARE(s.strip->cells().size(), std::size_t(4));
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), {});
    QCOMPARE(s.strip->cells().size(), std::size_t(4));
}

void TestMatrixDetailCellContainer::board_cards_disable_combinations()
{
    // The road of the views: a hovered matrix cell hands its details to the strip.
    Strip s;
    auto* grid = new MatrixCellContainer(1.0);
    s.scene.addItem(grid);
    grid->add_cells();
    const CombinationValues range
        = values_of({ { "AsKs", 0.5 }, { "AhKh", 0.5 }, { "AdKd", 0.5 }, { "AcKc", 0.5 } });
    HandTypeValues types;
    types.insert_or_assign("AKs", 0.5);
    grid->update_cell_content(HandDict(range), HandTypeDict(types), range, MatrixCellMode::RANGE);
    const QStringList board { "Ah", "Kd", "2c" };
    // The lambda holds the strip and the board by reference, so both must still exist when the
    // hover below emits the signal.
    QObject::connect(grid, &MatrixCellContainer::show_range_details_signal,
        [&](const CellDetailParams& details, const QStringList& combinations) {
            s.strip->add_cells(MatrixCellMode::RANGE, details, combinations, board);
        });
    test::hover_enter(grid->cell("AKs"));
    QCOMPARE(s.strip->cells().size(), std::size_t(4));
    QSignalSpy details(s.strip, &MatrixDetailCellContainer::show_details_signal);

    // Ah and Kd on the board each rule out the one AKs combination that contains them; 2c touches
    // none. The expected text takes characters 0 and 2 of the title, "AK" for "AhKh", as the suits
    // do not show up among the recorded texts.
    for (const char* title : { "AhKh", "AdKd" }) {
        MatrixDetailCell* cell = s.cell(title);
        QVERIFY2(cell->is_disabled(), title);
        // Only the combination is written, no value; no background; a white border.
        QCOMPARE(drawn_lines(cell).join(""), QString(QString(title).at(0)) + QString(title).at(2));
        const QImage image = test::paint_only(cell);
        QCOMPARE(pixel(image, 0.5, 0.6).alpha(), 0);
        QVERIFY(test::near(image.pixelColor(image.width() / 2, 1), COLOR_WHITE, 2));
        test::hover_enter(cell);
    }
    // The hovers over the two disabled cells must have emitted nothing. The spy goes on counting,
    // so the 2 further down belongs to the enabled cells alone.
    QCOMPARE(details.count(), 0);

    for (const char* title : { "AsKs", "AcKc" }) {
        MatrixDetailCell* cell = s.cell(title);
        QVERIFY2(!cell->is_disabled(), title);
        QCOMPARE(cell->weight(), 0.5);
        QVERIFY(drawn_lines(cell).contains("0.500"));
        const QImage image = test::paint_only(cell);
        QCOMPARE(pixel(image, 0.5, 0.2).alpha(), 255); // white background behind the fill
        test::hover_enter(cell);
    }
    QCOMPARE(details.count(), 2);
    QCOMPARE(details.at(0).at(1).toString(), QStringLiteral("AsKs"));
    QCOMPARE(details.at(0).at(2).value<MatrixCellMode>(), MatrixCellMode::RANGE);
    // In range mode there are no actions to report, so the frequencies are empty.
    QVERIFY(details.at(0).at(0).value<ActionFrequencies>().empty());
}

void TestMatrixDetailCellContainer::strategy_bars_and_combined_lines()
{
    Strip s;
    CombinationActions table;
    // The two bets add up to 0.3 + 0.2 = 0.5, which is what the combined BET line must show while
    // the bars stay separate.
    table.insert_or_assign("AsKs", { { "CHECK", 0.5 }, { "BET 2.5", 0.3 }, { "BET 5.0", 0.2 } });
    s.show(MatrixCellMode::STRATEGY, HandDict(table), combos("AKs"));
    MatrixDetailCell* cell = s.cell("AsKs");
    QVERIFY(!cell->is_disabled());
    QVERIFY(s.cell("AhKh")->is_disabled()); // missing from the table

    const auto betting = get_betting_colors({ "BET 5.0", "BET 2.5", "CHECK" });
    // The bets share the left half of the cell and CHECK fills the right half. The samples at 0.1
    // and 0.35 fall into different bet bars, the one at 0.6 into CHECK.
    const QImage image = test::paint_only(cell);
    QVERIFY(test::near(pixel(image, 0.1, 0.9), betting[1], 2));
    QVERIFY(test::near(pixel(image, 0.35, 0.9), betting[0], 2));
    QVERIFY(test::near(pixel(image, 0.6, 0.9), get_check_call_color(), 2));

    const QStringList lines = drawn_lines(cell);
    QVERIFY2(lines.contains("50.0 % BET"), qPrintable(lines.join('|')));
    QVERIFY2(lines.contains("50.0 % CHECK"), qPrintable(lines.join('|')));
    // The key column is left-aligned: both keys start at the same x.
    QList<qreal> key_x;
    for (const auto& text : test::record_texts(cell).texts)
        if (text.text == "BET" || text.text == "CHECK")
            key_x << text.baseline.x();
    QCOMPARE(key_x.size(), 2);
    QCOMPARE(key_x.at(0), key_x.at(1));

    QSignalSpy details(s.strip, &MatrixDetailCellContainer::show_details_signal);
    test::hover_enter(cell);
    QCOMPARE(details.count(), 1);
    // The signal carries the bet sizes separately, unlike the combined text, and in the reverse of
    // the order in which the table lists them.
    QCOMPARE(details.at(0).at(0).value<ActionFrequencies>().keys(),
        (std::vector<std::string> { "BET 5.0", "BET 2.5", "CHECK" }));
    QCOMPARE(cell->scale(), 1.0); // no zoom in the strip
}

void TestMatrixDetailCellContainer::range_value_fill_and_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("half: lower half at alpha 127") << 0.5 << false << "0.500";
    // Rounding to three decimals would give 0.124, so this value tells the two apart.
    QTest::newRow("truncated, not rounded") << 0.12399 << false << "0.123";
    // The text column stays empty because a disabled cell is checked against its bare ranks
    // instead.
    QTest::newRow("zero disables") << 0.0 << true << "";
}

void TestMatrixDetailCellContainer::range_value_fill_and_text()
{
    QFETCH(double, value);
    QFETCH(bool, disabled);
    QFETCH(QString, text);
    Strip s;
    // Proportional mode is passed so that the value sets the height of the fill. Only 7s7h is in
    // the table.
    s.show(MatrixCellMode::RANGE, HandDict(values_of({ { "7s7h", value } })), combos("77"), {}, std::nullopt,
        MatrixCellDrawMode::PROPORTIONAL);
    MatrixDetailCell* cell = s.cell("7s7h");
    QCOMPARE(cell->is_disabled(), disabled);
    const QStringList lines = drawn_lines(cell);
    if (!disabled)
        QVERIFY2(lines.contains(text), qPrintable(lines.join('|')));
    else
        QCOMPARE(lines, QStringList { "77" });
    if (value == 0.5) {
        const QImage image = test::paint_only(cell);
        // At 0.5 the fill covers the lower half, so a sample at 0.25 of the height still shows the
        // white ground and one at 0.7 hits the fill.
        QVERIFY(test::near(pixel(image, 0.5, 0.25), COLOR_WHITE, 2));
        // The fill over white: blue at alpha 127 blended on an opaque ground.
        QColor expected = COLOR_UI_MATRIX_CELL_RANGE;
        // Blends each channel by hand: a channel of 0 becomes 255 * 128 / 255 = 128, and one of
        // 255 stays 255.
        expected.setRgb((expected.red() * 127 + 255 * 128) / 255, (expected.green() * 127 + 255 * 128) / 255,
            (expected.blue() * 127 + 255 * 128) / 255);
        QVERIFY2(test::near(pixel(image, 0.3, 0.7), expected, 3), qPrintable(pixel(image, 0.3, 0.7).name()));
    }
}

void TestMatrixDetailCellContainer::ev_scale_over_all_combinations()
{
    Strip s;
    // The largest EV belongs to another hand type: the strip still scales by it.
    s.show(MatrixCellMode::EV, HandDict(values_of({ { "AsKs", 2.0 }, { "AhKh", -1.0 }, { "7s7h", 8.0 } })),
        combos("AKs"));
    const QImage image = test::paint_only(s.cell("AsKs"));
    // 2.0 / 8.0 = 0.25. Scaling by the largest EV inside the strip would give 1.0, and a scale
    // starting at the lowest value, -1.0, would give 3 / 9.
    const QColor expected
        = get_color_between(0.25, COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH);
    QVERIFY2(test::near(pixel(image, 0.5, 0.6), expected, 2), qPrintable(pixel(image, 0.5, 0.6).name()));
    QVERIFY(drawn_lines(s.cell("AsKs")).contains("2.0"));
    QVERIFY(drawn_lines(s.cell("AhKh")).contains("-1.0"));

    // Equity is in percent, written with one decimal.
    s.show(MatrixCellMode::EQUITY, HandDict(values_of({ { "AsKs", 45.678 } })), combos("AKs"));
    // Equity is rounded, 45.678 to 45.7, whereas range values are cut off.
    QVERIFY(drawn_lines(s.cell("AsKs")).contains("45.7"));
    // The percentage is divided by 100 to get the position between the low and high colours.
    const QColor equity
        = get_color_between(0.45678, COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
    QVERIFY(test::near(pixel(test::paint_only(s.cell("AsKs")), 0.5, 0.6), equity, 2));
}

void TestMatrixDetailCellContainer::visibility_follows_the_lock()
{
    Strip s;
    QVERIFY(s.strip->isVisible());
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), combos("AKs"));
    s.strip->set_visible(false);
    QVERIFY(!s.strip->isVisible());
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), combos("AKs"));
    QVERIFY(s.strip->isVisible());

    // While locked, a request to hide is ignored; after unlocking, the same call works again.
    s.strip->set_should_lock_cells(true);
    s.strip->set_visible(false);
    QVERIFY(s.strip->isVisible());
    s.strip->set_should_lock_cells(false);
    // Leaves the strip hidden, so that the last check can only pass if the rebuild itself shows
    // it.
    s.strip->set_visible(false);
    QVERIFY(!s.strip->isVisible());
    // Shown by a rebuild also while locked.
    s.strip->set_should_lock_cells(true);
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), combos("77"));
    QVERIFY(s.strip->isVisible());
}

void TestMatrixDetailCellContainer::right_click_and_draw_mode()
{
    Strip s;
    s.show(MatrixCellMode::RANGE, HandDict(values_of({ { "AsKs", 0.5 } })), combos("AKs"));
    QSignalSpy draw(s.strip, &MatrixDetailCellContainer::draw_mode_changed_signal);
    test::press(s.cell("AhKh"), Qt::RightButton); // disabled cells still take the right click
    QCOMPARE(draw.count(), 1);
    // The signal carries the mode to switch to, not the current one: cells drawn in DEFAULT ask
    // for PROPORTIONAL.
    QCOMPARE(draw.at(0).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::PROPORTIONAL);
    test::press(s.cell("AsKs"), Qt::LeftButton);
    QCOMPARE(draw.count(), 1);
    // Puts all cells into the requested mode, so the next right click must ask for the way back to
    // DEFAULT.
    s.strip->change_cell_draw_mode(MatrixCellDrawMode::PROPORTIONAL);
    for (MatrixDetailCell* cell : s.strip->cells())
        QCOMPARE(cell->draw_mode(), MatrixCellDrawMode::PROPORTIONAL);
    test::press(s.cell("AsKs"), Qt::RightButton);
    QCOMPARE(draw.at(1).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::DEFAULT);
}

void TestMatrixDetailCellContainer::follows_the_scene_rectangle()
{
    Strip s;
    s.show(MatrixCellMode::RANGE, HandDict(CombinationValues()), combos("AKo"));
    QSignalSpy geometry(s.strip, &MatrixDetailCellContainer::geometry_changed_signal);
    // Set before the rectangle changes, so the new size already includes the margin. Both calls
    // together must emit the geometry signal once.
    s.strip->set_scene_margin_factor(0.05);
    s.scene.setSceneRect(0, 0, 1000, 800);
    QCOMPARE(geometry.count(), 1);
    // The margin is taken off on both sides: 1000 * (1 - 2 * 0.05) = 900, and the height follows
    // from the width, 900 * 5 / 18 = 250.
    QCOMPARE(s.strip->size(), QSizeF(900, 250));
    MatrixDetailCell* last = s.strip->cells().back();
    // The existing cells are laid out anew without another add_cells. The last of twelve sits in
    // row 2, column 3: its width is 900 * 0.97 / 4 = 218.25 and its y is 18 + 2 * 74.33, about
    // 166.67.
    QVERIFY(qFuzzyCompare(last->size().width(), 900 * (1 - 3 * 0.01) / 4));
    QVERIFY(qFuzzyCompare(last->pos().y(), 0.036 * 2 * 250 + 2 * 250 * (1 - 3 * 0.036) / 3));
}

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// needs its meta-object code compiled in the same unit.
QTEST_MAIN(TestMatrixDetailCellContainer)
#include "tst_matrix_detail_cell_container.moc"
