/*
 * Drives the matrix panel through strategies, ranges, equities and EVs and checks its layout,
 * texts, colours and signals. Most tests build a bare panel in its own scene, feed it through
 * update_matrix and read back the bar's labels, the boxes and painted pixels. The tests on
 * repainting and painter state use a whole view in an exposed window instead. Named steps are
 * turned into content by step_content and then into update_matrix input by input_of, so several
 * tests can run the same sequences. Each test builds its own panel or view, so no state passes
 * from one to the next.
 */
#include "matrix_test_support.h"

#include "foundation/hand_tables.h"
#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_view.h"

#include <QGuiApplication>
#include <QScreen>

#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace tv;

namespace {

// The panel as the views make it, in a scene 1400 wide: 1400 by 965.5.
struct Panel {
    // Owns the panel once addItem has run and deletes it with itself, which is why the panel is a
    // bare pointer that nothing here deletes.
    QGraphicsScene scene;
    // The factor is height over width: 1400 * 20 / 29 gives the 965.5.
    MatrixContainer* panel = new MatrixContainer(20.0 / 29.0, nullptr);

    Panel()
    {
        // The panel goes into the scene before the scene gets its rectangle, so that it is there
        // to take its size from the change.
        scene.addItem(panel);
        scene.setSceneRect(0, 0, 1400, 1000);
    }
    ActionFrequencyOverviewContainer* bar() const { return panel->bar(); }

    // All combinations play the same mix, so the overall share of an action is its share in the
    // mix: 0.3 for BET 2.5 reads "30.0 %". Only AA gets a strategy by hand type. Without a range
    // the combinations count equally.
    void show_strategy(
        const ActionFrequencies& every_combination, std::optional<CombinationValues> range = std::nullopt)
    {
        CombinationActions table;
        for (const auto combo : pio_hand_order)
            table.insert_or_assign(combo, every_combination);
        KeyedHandTypeValues types;
        types.insert_or_assign("AA", every_combination);
        panel->update_matrix(HandDict(table), HandTypeDict(types), MatrixCellMode::STRATEGY, range);
    }
};

// Texts come in the order the bar holds its labels, which the tests expect to run from the left
// segment to the right one.
QStringList label_texts(ActionFrequencyOverviewContainer* bar)
{
    QStringList out;
    for (const auto& label : bar->labels())
        out << label.item->toPlainText();
    return out;
}

// Joins title and share with one space, for example "BET 2.5 30.0 %". The action itself may hold a
// space, so code that splits the result again has to count from the end.
QStringList box_titles(MatrixContainer* panel)
{
    QStringList out;
    for (BetInformation* box : panel->bet_informations()->boxes())
        out << box->title() + " " + box->frequency_label()->toPlainText();
    return out;
}

// The bar's colour at a fraction of its width, in its middle row.
QColor bar_pixel(ActionFrequencyOverviewContainer* bar, qreal fraction)
{
    // Painted anew at each call, so the colour is that of the bar's present state. Only the bar's
    // own painting is wanted here, as label text over the sampled point would change the colour.
    const QImage image = test::paint_only(bar);
    const QRectF rect = bar->bar_rect();
    return image.pixelColor(int(rect.width() * fraction), int(rect.center().y()));
}

// What a node step hands the panel: per hand type a strategy, or per hand type a value.
struct StepContent {
    // Decides which of the two lists below input_of reads: types for STRATEGY, values for any
    // other mode. The lists are vectors because their order counts: the last strategy also becomes
    // the mix of the whole bar.
    MatrixCellMode mode = MatrixCellMode::STRATEGY;
    std::vector<std::pair<std::string, ActionFrequencies>> types;
    std::vector<std::pair<std::string, double>> values;
};

// A few steps that fill, empty and restyle cells, the bar and the boxes.
StepContent step_content(const QString& name)
{
    // A name without a branch below keeps this default, a strategy with no hand types. The step
    // "empty" relies on that, and a misspelt name would silently give the same.
    StepContent content;
    if (name == "three actions") {
        content.types = { { "AA", { { "CHECK", 0.5 }, { "BET 2.5", 0.3 }, { "ALLIN", 0.2 } } },
            { "KK", { { "CHECK", 1.0 } } }, { "AKs", { { "BET 2.5", 0.6 }, { "ALLIN", 0.4 } } },
            { "72o", { { "CHECK", 0.25 }, { "BET 2.5", 0.75 } } } };
    } else if (name == "three actions, new shares") {
        content.types = { { "AA", { { "CHECK", 0.1 }, { "BET 2.5", 0.6 }, { "ALLIN", 0.3 } } },
            { "KK", { { "CHECK", 0.5 }, { "ALLIN", 0.5 } } }, { "AKs", { { "BET 2.5", 1.0 } } },
            { "72o", { { "CHECK", 0.9 }, { "BET 2.5", 0.1 } } } };
    } else if (name == "two actions elsewhere") {
        content.types = { { "QQ", { { "CHECK", 0.4 }, { "ALLIN", 0.6 } } }, { "AA", { { "CHECK", 1.0 } } },
            { "T9s", { { "ALLIN", 1.0 } } } };
    } else if (name == "range") {
        // The mode has to change along with the values, since under the default STRATEGY input_of
        // would ignore them.
        content.mode = MatrixCellMode::RANGE;
        content.values = { { "AA", 0.5 }, { "QQ", 1.0 }, { "72o", 0.1 } };
    }
    // The cells and the bar differ in what they show: "three actions" ends with 72o, so the bar
    // gets BET 2.5 at 75 % and CHECK at 25 %, two boxes. "two actions elsewhere" ends with T9s and
    // gives one box, ALLIN at 100 %.
    return content;
}

// Builds the shared form of the input that update_matrix also takes, with both tables filled for
// either mode.
SharedCellInput input_of(const StepContent& content)
{
    SharedCellInput input;
    if (content.mode == MatrixCellMode::STRATEGY) {
        KeyedHandTypeValues types;
        ActionFrequencies overall;
        for (const auto& [type, strategy] : content.types) {
            types.insert_or_assign(type, strategy);
            // Overwritten on each pass, so after the loop it holds the last type's strategy, or
            // nothing if there were no types.
            overall = strategy;
        }
        // Every combination plays the last type's mix: the bar and the boxes show it.
        CombinationActions table;
        // With no types the table stays empty. Filling it with empty strategies would make another
        // case than the one the step "empty" is meant to give.
        if (!content.types.empty())
            for (const auto combo : pio_hand_order)
                table.insert_or_assign(combo, overall);
        input.hand_dict = std::make_shared<const HandDict>(table);
        input.hand_type_dict = std::make_shared<const HandTypeDict>(types);
    } else {
        HandTypeValues types;
        for (const auto& [type, value] : content.values)
            types.insert_or_assign(type, value);
        // The combination table is present but empty. A range step therefore reaches the cells
        // through the hand types alone.
        input.hand_dict = std::make_shared<const HandDict>(CombinationValues {});
        input.hand_type_dict = std::make_shared<const HandTypeDict>(types);
    }
    return input;
}

// What the window shows now, as the screen holds it.
QImage on_screen(QWidget* widget)
{
    // Reads back the pixels already on the screen without asking the widget to paint, so an area
    // that a step forgot to repaint still shows its old content. The common format lets the two
    // images be compared pixel by pixel.
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The same widget painted whole, from nothing.
QImage painted_whole(QWidget* widget)
{
    // grab() renders the widget into a new pixmap, so nothing left from earlier paints can appear
    // in it.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMatrixContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { test::use_program_folder(); }

    // Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
    // rows for the test of the same name, which then runs once per row.
    void layout_follows_the_scene();
    void strategy_bar_and_boxes();
    void boxes_follow_a_new_strategy_data();
    void boxes_follow_a_new_strategy();
    void percentage_texts_data();
    void percentage_texts();
    void overlapping_labels_climb();
    void scales_of_other_modes_data();
    void scales_of_other_modes();
    void range_weighted_shares();
    void empty_strategy_gives_empty_bar();
    void weighted_checkbox();
    void relays_grid_and_focus();
    void step_repaints_what_changed_data();
    void step_repaints_what_changed();
    void texts_after_other_steps_data();
    void texts_after_other_steps();
    void view_draws_as_with_kept_painter_state_data();
    void view_draws_as_with_kept_painter_state();
};

void TestMatrixContainer::layout_follows_the_scene()
{
    Panel p;
    // The spy listens before both changes, so the count of 1 covers the margin factor and the new
    // scene rectangle together.
    QSignalSpy geometry(p.panel, &MatrixContainer::geometry_changed_signal);
    p.panel->set_scene_margin_factor(0.01);
    p.scene.setSceneRect(0, 0, 1000, 900);
    QCOMPARE(geometry.count(), 1);
    // A margin of 0.01 on each side of 1000 leaves w = 980. From that follow h = 675.86 and the
    // inner spacing s = 24.5.
    const qreal w = 980, h = 980 * 20.0 / 29.0, s = 0.025 * 980;
    QCOMPARE(p.panel->size(), QSizeF(w, h));
    MatrixCellContainer* grid = p.panel->grid();
    // The grid is 700 wide and sits in the lower right corner, s away from both edges: x = 980 -
    // 700 - 24.5 = 255.5.
    QVERIFY(qFuzzyCompare(grid->width(), w * 5 / 7));
    QVERIFY(qFuzzyCompare(grid->pos().x(), w - grid->width() - s));
    QVERIFY(qFuzzyCompare(grid->pos().y(), h - grid->height() - s));
    QVERIFY(qFuzzyCompare(p.bar()->width(), w * 0.7));
    QVERIFY(qFuzzyCompare(p.bar()->height(), w * 0.7 / 15));
    // The bar is centred over the grid. It is 686 wide against 700, so it starts 7 to the right of
    // the grid's left edge, at 262.5.
    QVERIFY(qFuzzyCompare(p.bar()->pos().x(), w - w * 5 / 7 - s + (w * 5 / 7 - w * 0.7) / 2));
    QVERIFY(qFuzzyCompare(p.bar()->pos().y(), s));
    BetInformationContainer* row = p.panel->bet_informations();
    // Below the bar with a gap of 0.7 * s: 24.5 + 45.73 + 17.15 = 87.38.
    QVERIFY(qFuzzyCompare(row->pos().y(), s + p.bar()->height() + 0.7 * s));
    QCOMPARE(row->pos().x(), p.bar()->pos().x());
    QCOMPARE(p.panel->checkbox_label()->toPlainText(), QStringLiteral("Weighted Mode"));
    const QRectF box = p.panel->checkbox_rect();
    QVERIFY(qFuzzyCompare(box.width(), h / 36));
    QVERIFY(box.right() < grid->pos().x()); // left of the grid
    // The box has a side of 18.77 and starts two sides left of the label, which leaves a gap of
    // one side between them.
    QVERIFY(qFuzzyCompare(box.x(), p.panel->checkbox_label()->pos().x() - 2 * h / 36));
    // Drawn: the blue checkbox (weighted on at start) on the white panel.
    const QImage image = test::render_item(p.panel);
    QVERIFY(test::near(image.pixelColor(box.center().toPoint()), COLOR_UI_BLUE_3, 2));
    QVERIFY(test::near(image.pixelColor(int(s / 2), int(h / 2)), COLOR_WHITE, 2));
}

void TestMatrixContainer::strategy_bar_and_boxes()
{
    Panel p;
    p.show_strategy({ { "CHECK", 0.5 }, { "BET 2.5", 0.3 }, { "ALLIN", 0.2 } });
    QCOMPARE(p.bar()->mode(), ActionFrequencyMode::STRATEGY);
    // The labels do not follow the order in which the actions were given: ALLIN comes first, then
    // the bet, then CHECK.
    QCOMPARE(label_texts(p.bar()), (QStringList { "20.0 %", "30.0 %", "50.0 %" }));

    // All three actions are passed in, yet the first colour returned is expected to be that of BET
    // 2.5: ALLIN and CHECK have colours of their own and take no place in the list.
    const auto betting = get_betting_colors({ "ALLIN", "BET 2.5", "CHECK" });
    QVERIFY(test::near(bar_pixel(p.bar(), 0.1), get_all_in_color(), 2));
    QVERIFY(test::near(bar_pixel(p.bar(), 0.35), betting[0], 2));
    QVERIFY(test::near(bar_pixel(p.bar(), 0.75), get_check_call_color(), 2));

    // Each label centred over its segment: 0-20 %, 20-50 %, 50-100 %.
    const qreal w = p.bar()->width();
    // Middles of the segments as fractions of the width, for example (0.2 + 0.5) / 2 = 0.35 for
    // the bet.
    const qreal middles[] = { 0.1, 0.35, 0.75 };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& label = p.bar()->labels()[i];
        const qreal centre = label.item->pos().x() + label.item->boundingRect().width() / 2;
        QVERIFY2(qAbs(centre - w * middles[i]) < 0.5, qPrintable(label.item->toPlainText()));
        // Non-overlapping labels sit on the base line, coloured as their action.
        QVERIFY(qFuzzyCompare(
            label.item->pos().y(), p.bar()->height() / 2 - label.item->boundingRect().height()));
    }

    QCOMPARE(box_titles(p.panel), (QStringList { "ALLIN 20.0 %", "BET 2.5 30.0 %", "CHECK 50.0 %" }));
    const auto& boxes = p.panel->bet_informations()->boxes();
    // The row's width is cut to whole pixels before it is divided, while the share of each box may
    // stay fractional. Dividing first would give other widths and positions and fail the exact
    // comparisons below.
    const qreal third = int(p.panel->bet_informations()->width()) / 3.0;
    for (std::size_t i = 0; i < 3; ++i) {
        QCOMPARE(boxes[i]->width(), third);
        QCOMPARE(boxes[i]->pos().x(), i * third);
        QCOMPARE(boxes[i]->height(), qreal(int(p.panel->bet_informations()->height())));
    }
    // Drawn: each box in its action's colour (sampled below the labels).
    const QImage row = test::render_item(p.panel->bet_informations());
    QVERIFY(test::near(row.pixelColor(int(third / 2), row.height() - 2), get_all_in_color(), 2));
    QVERIFY(test::near(row.pixelColor(int(2.5 * third), row.height() - 2), get_check_call_color(), 2));
}

// A second strategy: the bar's labels and the boxes show its actions in order, in their colours and
// side by side, however many there were before.
void TestMatrixContainer::boxes_follow_a_new_strategy_data()
{
    // Actions are listed in the order of the shares they are paired with, titles in the order the
    // boxes must show. The first strategy always has two actions, which is what "as many", "fewer"
    // and "more" refer to.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("as many actions") << QStringList { "CHECK", "ALLIN" }
                                     << QStringList { "ALLIN 60.0 %", "CHECK 40.0 %" };
    QTest::newRow("fewer actions") << QStringList { "CHECK" } << QStringList { "CHECK 100.0 %" };
    QTest::newRow("more actions") << QStringList { "CHECK", "BET 2.5", "ALLIN" }
                                  << QStringList { "ALLIN 60.0 %", "BET 2.5 20.0 %", "CHECK 20.0 %" };
}

void TestMatrixContainer::boxes_follow_a_new_strategy()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, titles);
    Panel p;
    p.show_strategy({ { "CHECK", 0.5 }, { "BET 2.5", 0.5 } });
    QCOMPARE(box_titles(p.panel), (QStringList { "BET 2.5 50.0 %", "CHECK 50.0 %" }));

    ActionFrequencies second;
    // The row is chosen by the number of actions, less one. Three actions take the last row, so
    // CHECK gets 0.2, BET 2.5 gets 0.2 and ALLIN gets 0.6.
    const double shares[3][3] = { { 1.0 }, { 0.4, 0.6 }, { 0.2, 0.2, 0.6 } };
    for (int i = 0; i < actions.size(); ++i)
        second.insert_or_assign(actions[i].toStdString(), shares[actions.size() - 1][i]);
    p.show_strategy(second);
    QCOMPARE(box_titles(p.panel), titles);
    // The last two parts between spaces are the share: "BET 2.5 20.0 %" gives "20.0 %". Counting
    // from the front would fail, because "BET 2.5" has a space and "CHECK" has none.
    QStringList shares_shown;
    for (const QString& title : titles)
        shares_shown << title.section(' ', -2);
    QCOMPARE(label_texts(p.bar()), shares_shown);
    const qreal bar_width = p.bar()->width();
    for (const auto& label : p.bar()->labels()) {
        const qreal centre = label.item->pos().x() + label.item->boundingRect().width() / 2;
        // start and segment are fractions of the bar's width, so their middle has to be scaled
        // before it is compared with a position. Half a pixel is allowed for rounding.
        QVERIFY2(qAbs(centre - bar_width * (label.start + label.segment / 2)) < 0.5,
            qPrintable(label.item->toPlainText()));
        // Label positions are only comparable with the bar's width while the labels are its
        // children, as a child's position is given in its parent's coordinates.
        QCOMPARE(label.item->parentItem(), p.bar());
    }
    // No text of the first strategy is left behind on the bar.
    int texts = 0;
    // Looks at the real children rather than at labels(), since a text dropped from that list but
    // not from the bar would still be drawn.
    for (QGraphicsItem* child : p.bar()->childItems())
        texts += dynamic_cast<QGraphicsTextItem*>(child) != nullptr;
    QCOMPARE(texts, int(p.bar()->labels().size()));

    const auto& boxes = p.panel->bet_informations()->boxes();
    // The same whole-pixel cut as in the layout of the boxes: the row's width loses its fraction,
    // then is shared out equally.
    const qreal each = int(p.panel->bet_informations()->width()) / qreal(boxes.size());
    const QImage row = test::render_item(p.panel->bet_informations());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->width(), each);
        QCOMPARE(boxes[i]->pos().x(), i * each);
        // Drawn in the action's colour (sampled below the labels), the title on it centred.
        const QString action = boxes[i]->title();
        const QColor fill = action == "CHECK" ? get_check_call_color()
            : action == "ALLIN"               ? get_all_in_color()
                                              : get_betting_colors({ "BET 2.5" })[0];
        // Middle of box i: with two boxes these are 0.5 and 1.5 times the box width.
        const QColor drawn = row.pixelColor(int((i + 0.5) * each), row.height() - 2);
        QVERIFY2(test::near(drawn, fill, 2), qPrintable(action));
        // The title's position is relative to its own box, so its middle is compared with half a
        // box width and not with a place in the row.
        const QGraphicsTextItem* title = boxes[i]->title_label();
        QVERIFY(qAbs(title->pos().x() + title->boundingRect().width() / 2 - each / 2) < 0.5);
    }
}

void TestMatrixContainer::percentage_texts_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounded to one decimal") << 0.4567 << "45.7 %";
    // 12.345 % must not end as 12.4 %, which is what rounding to 12.35 and then half-up again in
    // decimals would give.
    QTest::newRow("half-up first, then the nearest double") << 0.12345 << "12.3 %";
    QTest::newRow("whole") << 1.0 << "100.0 %";
    // Just 0.4 %, but still above the 0.001 under which an action is not counted.
    QTest::newRow("small share") << 0.004 << "0.4 %";
}

void TestMatrixContainer::percentage_texts()
{
    QFETCH(double, share);
    QFETCH(QString, text);
    QCOMPARE(percentage_text(share), text);
    Panel p;
    // FOLD takes the rest, so the two shares add up to 1. CALL comes before FOLD, which makes the
    // front box the one under test even when its share is the small one.
    p.show_strategy({ { "CALL", share }, { "FOLD", 1 - share } });
    QCOMPARE(p.panel->bet_informations()->boxes().front()->frequency_label()->toPlainText(), text);
}

void TestMatrixContainer::overlapping_labels_climb()
{
    Panel p;
    // Sets the bar directly, without tables. Four segments of 1 % are 9.8 pixels each on a bar 980
    // wide, far narrower than their texts, so the first four labels collide. CHECK has its middle
    // at 52 % and is clear of them.
    p.bar()->change_mode(ActionFrequencyMode::STRATEGY,
        { { "CHECK", 0.96 }, { "RAISE 3", 0.01 }, { "RAISE 5", 0.01 }, { "RAISE 10", 0.01 },
            { "ALLIN", 0.01 } });
    const auto& labels = p.bar()->labels();
    QCOMPARE(labels.size(), std::size_t(5));
    const qreal half = p.bar()->height() / 2;
    // Taken from one label and used for all, as the steps up and down are whole label heights.
    const qreal lh = labels[0].item->boundingRect().height();
    QCOMPARE(labels[0].action, QStringLiteral("ALLIN"));
    QVERIFY(qFuzzyCompare(labels[0].item->pos().y(), half - lh)); // base line
    QVERIFY(qFuzzyCompare(labels[1].item->pos().y(), half - 2 * lh)); // one label above
    QVERIFY(qFuzzyCompare(labels[2].item->pos().y(), half - 3 * lh)); // two above
    QVERIFY(qFuzzyCompare(labels[3].item->pos().y(), half + 2 * lh)); // a third overlap: below
    QVERIFY(qFuzzyCompare(labels[4].item->pos().y(), half - lh)); // free again: base line
}

void TestMatrixContainer::scales_of_other_modes_data()
{
    // Passed as an int and cast back in the test, so the enum needs no registration with Qt's type
    // system.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    // The left end is transparent, which is why the test looks at its alpha and not at its colour.
    QTest::newRow("range") << int(MatrixCellMode::RANGE) << QStringList { "0.0", "1.0" }
                           << QColor(COLOR_UI_TRANSPARENT) << QColor(COLOR_UI_MATRIX_CELL_RANGE);
    QTest::newRow("equity") << int(MatrixCellMode::EQUITY) << QStringList { "0.0", "50.0", "100.0" }
                            << QColor(COLOR_UI_MATRIX_CELL_EQUITY_LOW)
                            << QColor(COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
    // The right end is 7.8 without its decimals. The middle label is a whole number too, 3.0 and
    // not 3.5.
    QTest::newRow("ev, largest 7.8") << int(MatrixCellMode::EV) << QStringList { "0.0", "3.0", "7.0" }
                                     << QColor(COLOR_UI_MATRIX_CELL_EV_LOW)
                                     << QColor(COLOR_UI_MATRIX_CELL_EV_HIGH);
}

void TestMatrixContainer::scales_of_other_modes()
{
    QFETCH(int, mode);
    QFETCH(QStringList, labels);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    Panel p;
    // Begins with a strategy so that the boxes are visible and the change of mode has something to
    // hide.
    p.show_strategy({ { "CALL", 1.0 } });
    QVERIFY(p.panel->bet_informations()->isVisible());

    // The same values serve all rows. For range and equity the scale is fixed and ignores them.
    // For EV the 7.8 sets the right end, while -2.0 does not move the left end below 0.0.
    CombinationValues values;
    values.insert_or_assign("AsAh", 7.8);
    values.insert_or_assign("KsKh", -2.0);
    HandTypeValues types;
    types.insert_or_assign("AA", 7.8);
    p.panel->update_matrix(HandDict(values), HandTypeDict(types), MatrixCellMode(mode));
    QCOMPARE(label_texts(p.bar()), labels);
    QVERIFY(!p.panel->bet_informations()->isVisible());
    QCOMPARE(p.panel->grid()->cell("AA")->mode(), MatrixCellMode(mode));

    const auto& items = p.bar()->labels();
    // The end labels are pushed inside the bar. Centred on their points, like those of a strategy,
    // half of each would hang over the edge.
    QCOMPARE(items.front().item->pos().x(), 0.0); // aligned left
    const QGraphicsTextItem* last = items.back().item;
    QVERIFY(qFuzzyCompare(last->pos().x() + last->boundingRect().width(), p.bar()->width())); // aligned right
    QCOMPARE(items.front().item->defaultTextColor().isValid(), true);

    // Sampled 3 % in from each end, where the colour has already moved a little towards the other
    // one. Hence the tolerance of 12 instead of the 2 used for flat colours.
    const QColor at_left = bar_pixel(p.bar(), 0.03);
    const QColor at_right = bar_pixel(p.bar(), 0.97);
    if (left.alpha() == 0)
        QVERIFY(at_left.alpha() < 30);
    else
        QVERIFY2(test::near(at_left, left, 12), qPrintable(at_left.name()));
    QVERIFY2(test::near(at_right, right, 12), qPrintable(at_right.name()));

    // DEFAULT keeps the bar; STRATEGY brings the boxes back.
    p.panel->update_matrix(std::nullopt, std::nullopt, MatrixCellMode::DEFAULT);
    QCOMPARE(label_texts(p.bar()), labels);
    p.show_strategy({ { "CALL", 1.0 } });
    QVERIFY(p.panel->bet_informations()->isVisible());
    QCOMPARE(label_texts(p.bar()), QStringList { "100.0 %" });
}

void TestMatrixContainer::range_weighted_shares()
{
    Panel p;
    CombinationActions table;
    table.insert_or_assign("AsAh", { { "RAISE 2.5", 1.0 }, { "FOLD", 0.0 } });
    table.insert_or_assign("7s2h", { { "RAISE 2.5", 0.0 }, { "FOLD", 1.0 } });
    CombinationValues range;
    range.insert_or_assign("AsAh", 0.75);
    range.insert_or_assign("7s2h", 0.25);
    p.panel->update_matrix(HandDict(table), std::nullopt, MatrixCellMode::STRATEGY, range);
    // Raising has the weight 0.75 * 1.0 + 0.25 * 0.0 out of a total of 1.0, so 75 %, and folding
    // has the other 25 %.
    QCOMPARE(label_texts(p.bar()), (QStringList { "75.0 %", "25.0 %" }));
    p.panel->update_matrix(HandDict(table), std::nullopt, MatrixCellMode::STRATEGY);
    // Without a range both combinations count the same. A range kept from the call before would
    // show 75 and 25 again.
    QCOMPARE(label_texts(p.bar()), (QStringList { "50.0 %", "50.0 %" }));
}

void TestMatrixContainer::empty_strategy_gives_empty_bar()
{
    Panel p;
    // Fills the bar and the boxes first, so that the empty table has something to clear away.
    p.show_strategy({ { "CALL", 1.0 } });
    p.panel->update_matrix(HandDict(CombinationActions()), std::nullopt, MatrixCellMode::STRATEGY);
    QVERIFY(p.bar()->labels().empty());
    QVERIFY(p.panel->bet_informations()->boxes().empty());
    // Frequencies below 0.001 are not counted.
    p.show_strategy({ { "CALL", 0.0005 } });
    QVERIFY(p.bar()->labels().empty());
    // Transparent in the middle: with no action counted, no segment is painted.
    QCOMPARE(bar_pixel(p.bar(), 0.5).alpha(), 0);
}

void TestMatrixContainer::weighted_checkbox()
{
    Panel p;
    HandTypeValues types;
    types.insert_or_assign("AA", 1.0);
    // Weights only AsAh, while the cell's own value by hand type is 1.0. The lower fill seen below
    // comes from this weight.
    CombinationValues weights;
    weights.insert_or_assign("AsAh", 0.4);
    p.panel->update_matrix(
        HandDict(CombinationValues()), HandTypeDict(types), MatrixCellMode::RANGE, weights);
    QSignalSpy draw(p.panel, &MatrixContainer::draw_mode_changed_signal);
    // The view answers every request by setting the mode on matrix and strip.
    QObject::connect(p.panel, &MatrixContainer::draw_mode_changed_signal, p.panel,
        &MatrixContainer::change_cell_draw_mode);
    MatrixCell* aa = p.panel->grid()->cell("AA");
    // Paints the cell at each call and reads a point a quarter of the way down. A fill that rises
    // from the bottom has to pass three quarters of the height to reach it, so 0.4 leaves it empty
    // and a full cell covers it.
    auto filled_top
        = [&] { return test::paint_only(aa).pixelColor(aa->size().width() / 2, aa->size().height() / 4); };
    QCOMPARE(filled_top().alpha(), 0); // weight 0.4: the upper part is empty

    // Stays valid for both clicks, as toggling does not move the box.
    const QPointF centre = p.panel->checkbox_rect().center();
    test::press(p.panel, Qt::LeftButton, centre);
    test::release(p.panel, Qt::LeftButton, centre);
    QCOMPARE(draw.count(), 1);
    QCOMPARE(draw.at(0).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::DEFAULT);
    // The flag on the panel and the mode of the cell are checked apart: the panel flips its own
    // flag, while the cell changes through the connection made above.
    QVERIFY(!p.panel->is_weighted_on());
    QCOMPARE(aa->draw_mode(), MatrixCellDrawMode::DEFAULT);
    QVERIFY(test::near(test::render_item(p.panel).pixelColor(centre.toPoint()), COLOR_WHITE, 2));
    QVERIFY(test::near(filled_top(), COLOR_UI_MATRIX_CELL_RANGE, 2)); // full height now

    test::press(p.panel, Qt::LeftButton, centre);
    test::release(p.panel, Qt::LeftButton, centre);
    // Index 1 is the second request. The spy keeps the first one at index 0.
    QCOMPARE(draw.at(1).at(0).value<MatrixCellDrawMode>(), MatrixCellDrawMode::PROPORTIONAL);
    QVERIFY(test::near(test::render_item(p.panel).pixelColor(centre.toPoint()), COLOR_UI_BLUE_3, 2));
    QCOMPARE(filled_top().alpha(), 0);

    // A release outside the box does nothing.
    test::press(p.panel, Qt::LeftButton, QPointF(5, 5));
    test::release(p.panel, Qt::LeftButton, QPointF(5, 5));
    // Still the two requests from the clicks on the box.
    QCOMPARE(draw.count(), 2);
}

void TestMatrixContainer::relays_grid_and_focus()
{
    Panel p;
    QSignalSpy focus(p.panel, &MatrixContainer::is_out_of_focus_signal);
    QSignalSpy lock(p.panel, &MatrixContainer::should_lock_detail_cells_signal);
    QSignalSpy range(p.panel, &MatrixContainer::show_range_details_signal);
    QSignalSpy draw(p.panel, &MatrixContainer::draw_mode_changed_signal);
    HandTypeValues types;
    types.insert_or_assign("AKo", 0.5);
    p.panel->update_matrix(HandDict(CombinationValues()), HandTypeDict(types), MatrixCellMode::RANGE);
    MatrixCell* cell = p.panel->grid()->cell("AKo");
    test::hover_enter(cell);
    QCOMPARE(range.count(), 1);
    // AKo has 4 * 3 = 12 combinations: any suit for the ace and one of the three others for the
    // king. The list is the signal's second argument.
    QCOMPARE(range.at(0).at(1).toStringList().size(), 12);
    test::press(cell, Qt::LeftButton);
    QCOMPARE(lock.count(), 1);
    QCOMPARE(lock.at(0).at(0).toBool(), true);
    // The right button asks for another draw mode, the left one locks the details. The grid's
    // signals are caught on the panel, which shows that it passes them on.
    test::press(cell, Qt::RightButton);
    QCOMPARE(draw.count(), 1);
    // Leaving is sent to the panel and not to the cell, because it is the panel as a whole that
    // goes out of focus.
    test::hover_leave(p.panel);
    QCOMPARE(focus.count(), 1);
}

void TestMatrixContainer::step_repaints_what_changed_data()
{
    // A row names its steps in the order played. The names must be ones that step_content knows,
    // apart from "empty".
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("new shares in the same cells")
        << QStringList { "three actions", "three actions, new shares" };
    QTest::newRow("cells fill and empty, fewer boxes")
        << QStringList { "three actions", "two actions elsewhere" };
    QTest::newRow("more boxes") << QStringList { "two actions elsewhere", "three actions" };
    QTest::newRow("to a range and back") << QStringList { "three actions", "range", "two actions elsewhere" };
    // Goes through the step without any types, so each cell and box must vanish and come back with
    // the same content.
    QTest::newRow("emptied and filled again") << QStringList { "three actions", "empty", "three actions" };
    QTest::newRow("fewer boxes, then more again")
        << QStringList { "three actions", "two actions elsewhere", "three actions, new shares" };
}

// A step repaints only what it changes: the window then shows what a paint of the whole page shows.
void TestMatrixContainer::step_repaints_what_changed()
{
    QFETCH(QStringList, steps);
    MatrixDetailView view(nullptr, nullptr, nullptr, TableType::PREFLOP_T);
    view.resize(700, 700);
    view.populate_scene();
    view.show();
    // Until the window is exposed the screen holds no picture of it to compare with.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const QString& step : steps) {
        const StepContent content = step_content(step);
        view.panel()->update_matrix(input_of(content), content.mode);
        // The queued scene updates, then the paint they ask for.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Checked after each step and not only at the end, since a later step could repaint an
        // area that an earlier one had left stale.
        QVERIFY2(on_screen(&view) == painted_whole(&view), qPrintable(step));
    }
}

void TestMatrixContainer::texts_after_other_steps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("new shares") << QStringList { "three actions", "three actions, new shares" };
    QTest::newRow("other actions, fewer") << QStringList { "three actions", "two actions elsewhere" };
    QTest::newRow("other actions, more") << QStringList { "two actions elsewhere", "three actions" };
    QTest::newRow("through a range") << QStringList { "three actions", "range", "three actions, new shares" };
    QTest::newRow("through an empty bar")
        << QStringList { "three actions", "empty", "two actions elsewhere" };
    // Returns to numbers shown before, so a text reused from an earlier step is put to the test as
    // well.
    QTest::newRow("back and forth") << QStringList { "three actions", "three actions, new shares",
        "three actions", "three actions, new shares" };
    QTest::newRow("fewer actions, then more again")
        << QStringList { "three actions", "two actions elsewhere", "three actions, new shares" };
}

// The bar's and the boxes' texts that showed other numbers before read and look as those of a panel
// that showed only the last step.
void TestMatrixContainer::texts_after_other_steps()
{
    QFETCH(QStringList, steps);
    // Keeps one panel through all the steps, so that its texts are changed over and over. The
    // panel below gets only the last step and serves as the model.
    Panel history;
    for (const QString& step : steps) {
        const StepContent content = step_content(step);
        history.panel->update_matrix(input_of(content), content.mode);
    }
    Panel fresh;
    const StepContent last = step_content(steps.back());
    fresh.panel->update_matrix(input_of(last), last.mode);

    // Compares the HTML and not the plain text, as it also carries font and colour. The bar's
    // labels add their x position, which depends on text width and share.
    const auto documents = [](Panel& p) {
        QStringList out;
        for (const auto& label : p.bar()->labels())
            out << label.item->toHtml() << QString::number(label.item->pos().x());
        for (BetInformation* box : p.panel->bet_informations()->boxes())
            out << box->title_label()->toHtml() << box->frequency_label()->toHtml();
        return out;
    };
    QCOMPARE(documents(history), documents(fresh));
    // Byte for byte, the whole panel as drawn.
    QVERIFY(test::render_item(history.panel) == test::render_item(fresh.panel));
}

void TestMatrixContainer::view_draws_as_with_kept_painter_state_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("content");
    // An empty name means that no cell is hovered.
    QTest::addColumn<QString>("hovered");
    QTest::newRow("preflop strategy") << int(TableType::PREFLOP_T) << "three actions" << QString();
    QTest::newRow("postflop strategy") << int(TableType::POSTFLOP_T) << "three actions" << QString();
    QTest::newRow("postflop, a hovered cell and its card") << int(TableType::POSTFLOP_T) << "three actions"
                                                           << "AKs";
    QTest::newRow("postflop range, a hovered cell") << int(TableType::POSTFLOP_T) << "range"
                                                    << "QQ";
    QTest::newRow("postflop, empty") << int(TableType::POSTFLOP_T) << "empty" << QString();
}

// Items that leave the painter changed would show in the items drawn after them.
void TestMatrixContainer::view_draws_as_with_kept_painter_state()
{
    QFETCH(int, table);
    QFETCH(QString, content);
    QFETCH(QString, hovered);
    MatrixDetailView view(nullptr, nullptr, nullptr, TableType(table));
    view.resize(700, 1000);
    view.populate_scene();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const StepContent step = step_content(content);
    view.panel()->update_matrix(input_of(step), step.mode);
    // Hovering comes after the update, so the cell already holds the step's content when its
    // details are asked for.
    if (!hovered.isEmpty())
        test::hover_enter(view.panel()->grid()->cell(hovered));
    QCoreApplication::processEvents();
    // Taken with the view's own flags, before the line below changes them.
    const QImage drawn = painted_whole(&view);
    // With the flag off, Qt saves and restores the painter around each item. An item that leaves a
    // changed pen, brush or transform behind would alter its successors only in the first picture,
    // and the two would differ.
    view.setOptimizationFlag(QGraphicsView::DontSavePainterState, false);
    QVERIFY(drawn == painted_whole(&view));
}

// Supplies main(), which creates the application object and runs the tests. The class is defined
// in a source file, so the generated moc code has to be included after it, where the full
// definition is known.
QTEST_MAIN(TestMatrixContainer)
#include "tst_matrix_container.moc"
