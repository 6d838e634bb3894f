/*
 * Checks the detail card that appears beside the hand matrix for a hovered cell: its ring, its
 * rows of frequency, action and EV, its place, and when it shows or hides. A test fills the solver
 * model, hands matrix content to the panel, then hovers a cell or calls the panel's strip entry
 * directly. With a strategy in the matrix the card draws the frequencies handed to it; in the
 * range, equity and EV modes it draws what the solver model holds, so strategy, node type and
 * selection must be set before the hover. Expected geometry is given in fractions of the card's
 * width.
 */
#include "matrix_test_support.h"

#include "foundation/decimal.h"
#include "foundation/hand_tables.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "solver/solver_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_container.h"

#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace tv;

namespace {

// A panel in a 1400-wide scene with a solver model and a postflop table model behind it.
struct Panel {
    // Declaration order matters: the solver takes the address of solver_model and the panel that
    // of table_model. Members are destroyed in reverse, so the scene deletes the panel while both
    // models still exist.
    SolverModel solver_model;
    SolverController solver { &solver_model };
    PostflopPokerTableModel table_model;
    QGraphicsScene scene;
    // Passes to the scene with addItem, which is why nothing here deletes it.
    MatrixContainer* panel = new MatrixContainer(20.0 / 29.0, &table_model);

    Panel()
    {
        panel->set_solver_controller(&solver);
        scene.addItem(panel);
        // Set once the panel is in the scene, because the panel follows changes of the scene
        // rectangle. Tests that need another width set the rectangle again.
        scene.setSceneRect(0, 0, 1400, 1000);
    }
    // Null until the first hover has made the card.
    DetailMatrixViewContainer* card() const { return panel->detail_view(); }
    qreal card_width() const { return panel->width() * 0.2; }

    // Every combination and hand type takes the same frequencies.
    void store_strategy(const ActionFrequencies& frequencies)
    {
        // Fills the solver model only. Tests of the other modes use it alone, so that the matrix
        // shows plain values while the strategy waits in the model for the card to look up.
        CombinationActions combos;
        for (const auto combo : pio_hand_order)
            combos.insert_or_assign(combo, frequencies);
        KeyedHandTypeValues types;
        for (const auto& type : get_all_possible_hand_types())
            types.insert_or_assign(type, frequencies);
        MatrixTable table;
        table.hand_dict = HandDict(combos);
        table.hand_type_dict = HandTypeDict(types);
        table.range = CombinationValues();
        solver_model.set_strategy(table);
    }
    void show_strategy(const ActionFrequencies& frequencies)
    {
        store_strategy(frequencies);
        // Read back from the model, so the panel is given exactly what the solver model holds.
        const MatrixTable table = solver_model.strategy();
        panel->update_matrix(table.hand_dict, table.hand_type_dict, MatrixCellMode::STRATEGY);
    }
    // A non-strategy display of plain values, as the range, equity and EV modes hand it over.
    void show_values(MatrixCellMode mode)
    {
        // The value 0.5 is a filler. It must not turn up in the card, whose numbers have to come
        // from the solver model.
        CombinationValues combos;
        for (const auto combo : pio_hand_order)
            combos.insert_or_assign(combo, 0.5);
        HandTypeValues types;
        for (const auto& type : get_all_possible_hand_types())
            types.insert_or_assign(type, 0.5);
        panel->update_matrix(HandDict(combos), HandTypeDict(types), mode);
    }
    // Makes the cell announce itself directly, without a pointer event, so no scene position is
    // needed.
    void hover(const QString& hand_type) { panel->grid()->cell(hand_type)->announce_details(); }
};

// Texts of a row as drawn, left to right, with their colours.
QList<test::DrawnText> row_texts(DetailMatrixViewCell* row)
{
    // Sorted by baseline because the order of painting need not be the order from left to right,
    // and the tests address texts by index.
    QList<test::DrawnText> texts = test::record_texts(row).texts;
    std::sort(texts.begin(), texts.end(),
        [](const auto& a, const auto& b) { return a.baseline.x() < b.baseline.x(); });
    return texts;
}

QStringList row_strings(DetailMatrixViewCell* row)
{
    QStringList out;
    for (const auto& text : row_texts(row))
        out << text.text;
    return out;
}

// The ring's colour at an angle measured clockwise from 3 o'clock, halfway through its thickness.
QColor ring_pixel(const QImage& image, AnimatedCircle* ring, qreal degrees)
{
    // The y axis of an image points down, so a growing angle runs clockwise: 0 is the right side,
    // 90 the bottom. The image has to show the ring at scale 1 with its corner at the origin, as
    // side is used as a pixel length.
    const qreal side = ring->width();
    const qreal radius = side / 2 - ring->ring_thickness() / 2.0;
    const qreal angle = degrees * M_PI / 180;
    return image.pixelColor(
        int(side / 2 + radius * std::cos(angle)), int(side / 2 + radius * std::sin(angle)));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot with the suffix _data
// supplies the rows for the slot named without it.
class TestDetailMatrixViewContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void strategy_ring_and_rows();
    void narrow_card_keeps_readable_rows_data();
    void narrow_card_keeps_readable_rows();
    void card_ground_and_place();
    void shown_only_for_the_side_to_act_data();
    void shown_only_for_the_side_to_act();
    void ev_rows_data();
    void ev_rows();
    void combination_from_the_strip();
    void goes_with_the_pointer_and_the_node();
};

// The strategy is stored with CHECK first, yet the card is expected to list BET 5 first: the cell
// announces its actions in reverse, and ring and rows both keep that announced order.
void TestDetailMatrixViewContainer::strategy_ring_and_rows()
{
    Panel p;
    p.show_strategy({ { "CHECK", 0.75 }, { "BET 5", 0.25 } });
    p.hover("AKs");
    DetailMatrixViewContainer* card = p.card();
    QVERIFY(card && card->isVisible());
    const qreal w = p.card_width();
    QCOMPARE(card->title(), QStringLiteral("AKs"));
    // A ring area of 0.75 w, then for each row 0.1 w plus a gap of a third of that, then 0.125 w
    // below. Two rows give 0.75 + 0.2667 + 0.125, about 1.142 w.
    QVERIFY(qFuzzyCompare(card->height(), w * (0.75 + 2 * (0.1 + 0.1 / 3) + 0.125)));

    // The actions go in here in the card's own order, bet first, to get the colours the card
    // should use.
    const OrderedMap<QColor> colors = get_action_colors({ { "BET 5", 0.25 }, { "CHECK", 0.75 } });
    const QColor bet = *colors.get("BET 5");
    const QColor check = *colors.get("CHECK");

    // Ring: 90 degrees of bet from 3 to 6 o'clock, then 270 of check; title in the middle.
    AnimatedCircle* ring = card->ring();
    QVERIFY(ring);
    // Frequencies times 360: 0.25 gives 90 degrees and 0.75 gives 270. The extra parentheses keep
    // the macro from splitting the braced list at its comma.
    QCOMPARE(ring->sections(), (std::vector<qreal> { 90, 270 }));
    QVERIFY(qFuzzyCompare(ring->width(), w * 7 / 15));
    QVERIFY(qFuzzyCompare(ring->pos().x(), (w - ring->width()) / 2));
    QVERIFY(qFuzzyCompare(ring->pos().y(), (0.75 * w - ring->width()) / 2));
    // The bet's section covers 0 to 90 degrees, so 45 is its middle; 135 and 300 both fall within
    // the check's 90 to 360.
    const QImage image = test::paint_only(ring);
    QVERIFY(test::near(ring_pixel(image, ring, 45), bet, 8));
    QVERIFY(test::near(ring_pixel(image, ring, 135), check, 8));
    QVERIFY(test::near(ring_pixel(image, ring, 300), check, 8));
    // Hollow inside the ring's thickness, above the title.
    QCOMPARE(image.pixelColor(int(ring->width() / 2), int(2 * ring->ring_thickness())).alpha(), 0);
    const test::RecordedTexts title = test::record_texts(ring);
    // Joined, so the check holds whether the title is painted in one piece or in several.
    QCOMPARE(title.strings().join(QString()), QStringLiteral("AKs"));
    QVERIFY(test::near(title.texts.front().color, COLOR_UI_GRAY_3, 2));
    QCOMPARE(title.texts.front().font.pixelSize(), int(ring->width() / 4));

    // Rows in announced order, each in its action's colour as far as that reads on the white card,
    // frequency left of the centre.
    QCOMPARE(int(card->rows().size()), 2);
    const QList<QStringList> expected { { "25.0 %", "BET 5" }, { "75.0 %", "CHECK" } };
    const QList<QColor> expected_colors { text_color_on(COLOR_WHITE, bet),
        text_color_on(COLOR_WHITE, check) };
    for (int i = 0; i < 2; ++i) {
        DetailMatrixViewCell* row = card->rows()[std::size_t(i)];
        QCOMPARE(row_strings(row), expected[i]);
        for (const auto& text : row_texts(row))
            QVERIFY(test::near(text.color, expected_colors[i], 2));
        // The first row starts where the ring area ends, at 0.75 w, and the second one step of
        // 0.1333 w lower, at about 0.8833 w.
        QVERIFY(qFuzzyCompare(row->pos().y(), 0.75 * w + i * (0.1 + 0.1 / 3) * w));
        QVERIFY(qFuzzyCompare(row->height(), 0.1 * w));
        const auto texts = row_texts(row);
        QVERIFY(texts[0].baseline.x() < row->width() / 2 && texts[1].baseline.x() > row->width() / 2);
        QCOMPARE(texts[0].font.pixelSize(), int(row->height() * 2 / 3));
        QVERIFY(texts[0].font.bold());
    }
}

void TestDetailMatrixViewContainer::card_ground_and_place()
{
    Panel p;
    p.show_strategy({ { "FOLD", 1.0 } });
    p.hover("72o");
    DetailMatrixViewContainer* card = p.card();
    const qreal w = p.card_width();
    MatrixCellContainer* grid = p.panel->grid();
    // The card's right edge touches the grid's left edge, and its top lies a tenth of the grid's
    // height below the grid's top.
    QVERIFY(qFuzzyCompare(card->pos().x(), grid->pos().x() - w));
    QVERIFY(qFuzzyCompare(card->pos().y(), grid->pos().y() + grid->height() / 10));

    CustomDropShadowWidget* ground = card->shadow();
    QCOMPARE(ground->size(), card->size());
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(ground->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->blurRadius(), 40.0);
    // Negative x and positive y throw the shadow to the left and down, away from the grid, by a
    // sixtieth of the card's width.
    QVERIFY(qFuzzyCompare(effect->offset().x(), -w / 60));
    QVERIFY(qFuzzyCompare(effect->offset().y(), w / 60));
    QCOMPARE(effect->color(), COLOR_UI_DROP_SHADOW);

    // Left corners rounded, right ones square where the card meets the grid.
    const QImage image = test::paint_only(ground);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(0, image.height() - 1).alpha(), 0);
    QVERIFY(test::near(image.pixelColor(image.width() - 1, 0), COLOR_WHITE, 2));
    QVERIFY(test::near(image.pixelColor(image.width() - 1, image.height() - 1), COLOR_WHITE, 2));

    // A new panel width makes the card anew at its new size.
    p.scene.setSceneRect(0, 0, 700, 1000);
    // The card pointer taken before the resize is still used, so the card object itself has to
    // survive; only its rows are fetched again, since they may be new objects.
    QVERIFY(qFuzzyCompare(card->width(), p.panel->width() * 0.2));
    QVERIFY(qFuzzyCompare(card->rows().front()->width(), card->width()));
    QVERIFY(qFuzzyCompare(card->pos().x(), grid->pos().x() - card->width()));
}

// The card belongs to the side whose range, equity or EV is selected, and shows only at a decision
// node of that same side with a strategy in the model. The enums travel as int and are cast back
// in the test.
void TestDetailMatrixViewContainer::shown_only_for_the_side_to_act_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("node_type");
    QTest::addColumn<bool>("with_strategy");
    QTest::addColumn<bool>("shown");
    using M = PostflopNavigationMode;
    const int range = int(MatrixCellMode::RANGE), equity = int(MatrixCellMode::EQUITY);
    const int ev = int(MatrixCellMode::EV);
    QTest::newRow("in-position range, in position to act")
        << range << int(M::RANGE_IP) << "IP_DEC" << true << true;
    QTest::newRow("in-position range, out of position to act")
        << range << int(M::RANGE_IP) << "OOP_DEC" << true << false;
    QTest::newRow("out-of-position equity") << equity << int(M::EQUITY_OOP) << "OOP_DEC" << true << true;
    QTest::newRow("in-position equity, out of position to act")
        << equity << int(M::EQUITY_IP) << "OOP_DEC" << true << false;
    QTest::newRow("out-of-position EV") << ev << int(M::EV_OOP) << "OOP_DEC" << true << true;
    // Nobody acts at a dealt card or at the end of the hand, so neither selection can match.
    QTest::newRow("dealt card node") << range << int(M::RANGE_OOP) << "SPLIT_NODE" << true << false;
    QTest::newRow("end of the hand") << ev << int(M::EV_IP) << "END_NODE" << true << false;
    // Differs from the first row only in the missing strategy, so that alone must hide the card.
    QTest::newRow("no strategy held") << range << int(M::RANGE_IP) << "IP_DEC" << false << false;
}

void TestDetailMatrixViewContainer::shown_only_for_the_side_to_act()
{
    QFETCH(int, mode);
    QFETCH(int, selection);
    QFETCH(QString, node_type);
    QFETCH(bool, with_strategy);
    QFETCH(bool, shown);
    Panel p;
    if (with_strategy)
        p.store_strategy({ { "CHECK", 0.4 }, { "BET 2.5", 0.6 } });
    p.table_model.set_current_node_type(node_type_from_text(node_type.toStdString()));
    p.panel->set_current_selection_mode(PostflopNavigationMode(selection));
    p.show_values(MatrixCellMode(mode));
    p.hover("QJs");
    // The card exists after a hover even where it must stay hidden, so visibility can be asked in
    // both cases.
    QVERIFY(p.card());
    QCOMPARE(p.card()->isVisible(), shown);
    if (!shown)
        return;
    // The hand type's strategy, in reverse action order, though the cell announced no frequencies.
    QStringList keys;
    // Stored as CHECK, BET 2.5 and expected reversed. The matrix holds plain values here, so these
    // keys can only come from the strategy in the solver model.
    for (const auto& key : p.card()->frequencies().keys())
        keys << QString::fromStdString(key);
    QCOMPARE(keys, (QStringList { "BET 2.5", "CHECK" }));
    // Only the first two texts are compared, because EV rows have a third one for the value; there
    // the action's name also ends in a colon.
    QCOMPARE(row_strings(p.card()->rows().front()).mid(0, 2),
        (QStringList { "60.0 %", "BET 2.5" + QString(mode == int(MatrixCellMode::EV) ? ":" : "") }));
}

void TestDetailMatrixViewContainer::ev_rows_data()
{
    QTest::addColumn<double>("bet_ev");
    QTest::addColumn<bool>("check_has_ev");
    QTest::addColumn<QStringList>("bet_row");
    QTest::addColumn<QStringList>("check_row");
    QTest::newRow("plain values") << 1.25 << true << QStringList { "25.0 %", "BET 2.5:", "1.25" }
                                  << QStringList { "75.0 %", "CHECK:", "-0.50" };
    // Rounded to two decimals, -0.00004 would print as "-0.00"; the row must show "0.00" without
    // the sign.
    QTest::newRow("a hair below zero") << -0.00004 << true << QStringList { "25.0 %", "BET 2.5:", "0.00" }
                                       << QStringList { "75.0 %", "CHECK:", "-0.50" };
    // The check has a frequency but no entry in the EV table, and its row is still drawn, with
    // 0.00.
    QTest::newRow("action without a value") << 2.0 << false << QStringList { "25.0 %", "BET 2.5:", "2.00" }
                                            << QStringList { "75.0 %", "CHECK:", "0.00" };
}

void TestDetailMatrixViewContainer::ev_rows()
{
    QFETCH(double, bet_ev);
    QFETCH(bool, check_has_ev);
    QFETCH(QStringList, bet_row);
    QFETCH(QStringList, check_row);
    Panel p;
    p.store_strategy({ { "CHECK", 0.75 }, { "BET 2.5", 0.25 } });
    // Per child node: hand-type values; "r:0:b25" stands for "BET 2.5", "r:0:c" for "CHECK".
    KeyedHandTypeValues types;
    // The 9.0 for 72o is a decoy: it would appear in the row if the card took a value from the
    // wrong hand type.
    types.insert_or_assign("r:0:b25", HandTypeValues { { "AKs", bet_ev }, { "72o", 9.0 } });
    if (check_has_ev)
        types.insert_or_assign("r:0:c", HandTypeValues { { "AKs", -0.5 } });
    KeyedCombinationValues combos;
    MatrixTable evs;
    evs.hand_type_dict = HandTypeDict(types);
    evs.hand_dict = HandDict(combos);
    // EVs are kept apart from the strategy in the model. The card joins the two, with frequencies
    // from the strategy and values from here.
    p.solver_model.set_evs_for_action(evs);
    p.table_model.set_current_node_type(NodeType::OOP_DEC);
    p.table_model.set_effective_stack_size(Decimal(100));
    p.panel->set_current_selection_mode(PostflopNavigationMode::EV_OOP);
    p.show_values(MatrixCellMode::EV);
    p.hover("AKs");

    DetailMatrixViewContainer* card = p.card();
    QVERIFY(card->isVisible());
    QCOMPARE(int(card->rows().size()), 2);
    const qreal w = p.card_width();
    DetailMatrixViewCell* bet = card->rows()[0];
    DetailMatrixViewCell* check = card->rows()[1];
    QCOMPARE(row_strings(bet), bet_row);
    QCOMPARE(row_strings(check), check_row);
    // EV rows are lower but keep the row spacing; the card keeps its height rule.
    QVERIFY(qFuzzyCompare(bet->height(), 0.085 * w));
    // Row height drops from 0.1 w to 0.085 w, while the step from one row to the next stays at
    // 0.1333 w, so only the gap grows.
    QVERIFY(qFuzzyCompare(check->pos().y() - bet->pos().y(), (0.1 + 0.1 / 3) * w));
    QVERIFY(qFuzzyCompare(card->height(), w * (0.75 + 2 * (0.1 + 0.1 / 3) + 0.125)));
    // Frequency from the left, value ending at the right.
    const auto texts = row_texts(bet);
    // One and a half gaps are a twentieth of the row: the frequency starts at 0.05 of the width,
    // the action at 0.35, and the value ends at 0.95.
    const qreal gap = bet->width() / 30;
    QVERIFY(qFuzzyCompare(texts[0].baseline.x(), 1.5 * gap));
    QVERIFY(qFuzzyCompare(texts[1].baseline.x(), 0.3 * bet->width() + 1.5 * gap));
    // The value is aligned to the right, so its start moves with its length. The end is found by
    // adding the text's advance in its own font, with half a pixel allowed for rounding.
    const qreal ev_end
        = texts[2].baseline.x() + QFontMetricsF(texts[2].font).horizontalAdvance(texts[2].text);
    QVERIFY(qAbs(ev_end - (bet->width() - 1.5 * gap)) < 0.5);
}

void TestDetailMatrixViewContainer::combination_from_the_strip()
{
    Panel p;
    // In STRATEGY the strip hands over the combination's own frequencies.
    p.show_strategy({ { "CHECK", 1.0 } });
    // The matrix says 100 % CHECK for AsKd, so a half each for CALL and FOLD can only come from
    // the argument. These frequencies keep the order they are passed in, which leaves FOLD in the
    // last row.
    p.panel->show_detail_matrix_view_container(
        { { "CALL", 0.5 }, { "FOLD", 0.5 } }, "AsKd", MatrixCellMode::STRATEGY);
    QCOMPARE(p.card()->ring()->title(), QStringLiteral("AsKd"));
    QCOMPARE(row_strings(p.card()->rows().back()), (QStringList { "50.0 %", "FOLD" }));

    // In RANGE the card looks the combination up in the strategy's combination table.
    CombinationActions combos;
    for (const auto combo : pio_hand_order)
        combos.insert_or_assign(combo, ActionFrequencies { { "CHECK", 1.0 } });
    // AsKd alone differs from the other combinations and from its hand type AKo. A lookup by hand
    // type would give 100 % CHECK instead of 90 % ALL-IN.
    combos.insert_or_assign("AsKd", ActionFrequencies { { "CHECK", 0.1 }, { "ALLIN", 0.9 } });
    KeyedHandTypeValues types;
    types.insert_or_assign("AKo", ActionFrequencies { { "CHECK", 1.0 } });
    MatrixTable table;
    table.hand_dict = HandDict(combos);
    table.hand_type_dict = HandTypeDict(types);
    p.solver_model.set_strategy(table);
    p.table_model.set_current_node_type(NodeType::IP_DEC);
    p.panel->set_current_selection_mode(PostflopNavigationMode::RANGE_IP);
    // With no frequencies passed, the card takes them from the model and reverses them, so ALLIN,
    // stored second, comes first.
    p.panel->show_detail_matrix_view_container({}, "AsKd", MatrixCellMode::RANGE);
    QVERIFY(p.card()->isVisible());
    QCOMPARE(row_strings(p.card()->rows().front()), (QStringList { "90.0 %", "ALL-IN" }));
    QCOMPARE(row_strings(p.card()->rows().back()), (QStringList { "10.0 %", "CHECK" }));
}

// The card tells about the hand type under the pointer: it goes when the pointer leaves the panel or the
// node changes, and a locked cell keeps it.
void TestDetailMatrixViewContainer::goes_with_the_pointer_and_the_node()
{
    Panel p;
    p.show_strategy({ { "CHECK", 1.0 } });
    QVERIFY(!p.card()); // made on the first hover only
    p.hover("AA");
    DetailMatrixViewContainer* card = p.card();
    QVERIFY(card->isVisible());
    test::hover_leave(p.panel);
    QVERIFY(!card->isVisible());
    p.hover("AA");
    QVERIFY(card->isVisible());
    // New matrix content stands for a change of node here. The old card would describe a strategy
    // that is no longer shown, so it has to go.
    p.show_strategy({ { "FOLD", 1.0 } });
    QVERIFY(!card->isVisible());
    p.hover("KK");
    // A later hover reuses the card made by the first one, which keeps the pointer held here
    // valid.
    QCOMPARE(p.card(), card);
    QVERIFY(card->isVisible());
    QCOMPARE(row_strings(card->rows().front()), (QStringList { "100.0 %", "FOLD" }));

    // A locked cell shows its card again from the new content.
    p.panel->grid()->lock_cell("KK");
    p.show_strategy({ { "CALL", 1.0 } });
    QVERIFY(card->isVisible());
    QCOMPARE(row_strings(card->rows().front()), (QStringList { "100.0 %", "CALL" }));
    // With KK still locked, the leave that hid the card above must now have no effect.
    test::hover_leave(p.panel);
    QVERIFY(card->isVisible());
}

void TestDetailMatrixViewContainer::narrow_card_keeps_readable_rows_data()
{
    QTest::addColumn<int>("scene_width");
    QTest::addColumn<bool>("grown");
    QTest::newRow("wide: rows a tenth of the card") << 1400 << false;
    QTest::newRow("narrow: rows a line high") << 420 << true;
}

// However narrow the card, each row holds a line of 9-pixel text and the rows do not run into each other.
void TestDetailMatrixViewContainer::narrow_card_keeps_readable_rows()
{
    QFETCH(int, scene_width);
    QFETCH(bool, grown);
    Panel p;
    // Keeps the proportions of the usual 1400 by 1000 scene: a width of 420 gives a height of 300.
    p.scene.setSceneRect(0, 0, scene_width, scene_width * 5 / 7);
    p.show_strategy({ { "CHECK", 0.5 }, { "BET 5", 0.25 }, { "ALLIN", 0.25 } });
    p.hover("AKs");
    DetailMatrixViewContainer* card = p.card();
    QVERIFY(card && card->isVisible());
    const qreal w = p.card_width();
    QCOMPARE(int(card->rows().size()), 3);
    // Text takes two thirds of a row's height, so 13.5 is the lowest row that still holds 9-pixel
    // text: 13.5 x 2 / 3 = 9.
    const qreal row_height = std::max(0.1 * w, 13.5);
    // Guards the data rows: if the panel's proportions change so that 420 is no longer narrow,
    // this fails rather than the test passing without trying the minimum height.
    QCOMPARE(0.1 * w < 13.5, grown);
    qreal previous_bottom = 0;
    for (DetailMatrixViewCell* row : card->rows()) {
        QVERIFY(qFuzzyCompare(row->height(), row_height));
        // A row may touch the one before it but not overlap it.
        QVERIFY(row->pos().y() >= previous_bottom);
        previous_bottom = row->pos().y() + row->height();
        for (const auto& text : row_texts(row))
            QVERIFY2(text.font.pixelSize() >= 9, qPrintable(text.text));
    }
    // The card's height has to take in the raised rows too, or the last one would hang out below.
    QVERIFY(previous_bottom <= card->height());
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included below, after
// the declaration.
QTEST_MAIN(TestDetailMatrixViewContainer)
#include "tst_detail_matrix_view_container.moc"
