/*
 * Builds a row of betting buttons in a shown view and checks its layout, the stack of bet sizes
 * that unfolds under the mouse, clicks, grade colours, detail texts and the frequency bar.
 * RowScene makes the scene, the view and the row; place_row() moves the row, and fill() adds fold,
 * call, a stack of bets and all-in. The tests then compare geometry with worked numbers and read
 * pixels from a grab of the view. The last test needs no view: it paints one button at changing
 * sizes, directly and through a recording, and compares the pictures.
 */
#include "view_test_support.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/button_detail_view.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace tv;

namespace {

// A shown view over a dark scene of the given size with one container, as the views build it.
struct RowScene {
    // Members are destroyed in reverse order, so the view goes before the scene it shows, and the
    // scene then deletes the row it owns.
    QGraphicsScene scene;
    QGraphicsView view;
    BettingButtonContainer* row = nullptr;

    RowScene(QSizeF size, qreal relative_height, qreal margin_factor = 0.04)
    {
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        scene.setBackgroundBrush(Qt::black);
        row = new BettingButtonContainer(scene.sceneRect(), relative_height, 4);
        row->set_margin_factor(margin_factor);
        scene.addItem(row);
        view.setScene(&scene);
        // The view is 20 larger than the scene both ways, so the whole scene fits inside it
        // unscaled and scene points can be read off a grab.
        view.setFixedSize(int(size.width()) + 20, int(size.height()) + 20);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
        // Mouse events and grabs in the tests need the window to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // The rectangle sits low in the scene so that unfolded stacks stay in view.
    void place_row(qreal y)
    {
        // Only the height changes; the row keeps starting at the scene's left edge. Tests that
        // unfold the stack must leave enough room above y for it.
        row->setPos(0, y);
        row->update_geometry(scene.sceneRect());
    }
    // Fold, call, then a first bet with `sizes` - 1 larger sizes stacked behind it, then all-in.
    void fill(int sizes)
    {
        int column = 0;
        row->add_button("FOLD")->set_index(column++);
        row->buttons().last()->set_fill_color(COLOR_FOLD);
        row->add_button("CALL")->set_index(column++);
        row->buttons().last()->set_fill_color(COLOR_CHECK_CALL);
        // The bet sizes share one column and differ in their second index, so the stack takes a
        // single slot: fold is 0, call 1, the bets 2 and all-in 3.
        const int bet_column = column++;
        for (int k = 0; k < sizes; ++k) {
            BettingButton* bet = row->add_button(QStringLiteral("BET %1").arg(k + 1));
            bet->set_index(bet_column, k);
            // Only the front button of the stack reacts to the mouse by unfolding it.
            bet->set_is_focusable(k == 0);
            // The value falls as k grows, so smaller sizes lie in front: in column 2 it is 1 / 2.5
            // = 0.4 for the first bet and 1 / 2.6 = 0.385 for the next.
            bet->setZValue(1.0 / (bet_column + 0.1 * k + 0.5));
            // The green part tells the sizes apart in pixel checks. It reaches 240 at k = 10, and
            // a twelfth size would pass 255 and make the colour invalid.
            bet->set_fill_color(QColor(200, 40 + 20 * k, 40));
            // add_button() has already put the bet among all the buttons; this call also enters it
            // in the list of the stack, which betting_buttons() returns.
            row->add_betting_button(bet);
        }
        row->add_button("ALL-IN")->set_index(column++);
        row->buttons().last()->set_fill_color(COLOR_ALL_IN_DEFAULT);
        // This count is of slots, not buttons: it is 4 however many sizes are stacked.
        row->set_num_first_layer_buttons(column);
        row->update_geometry(scene.sceneRect());
    }
    // Returns null when no button has that title. The tests ask only for titles that fill() gives,
    // and use the result unchecked.
    BettingButton* button(const QString& title) const
    {
        for (BettingButton* b : row->buttons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
    QImage image() { return view.grab().toImage(); }
    // The point is in the item's own coordinates and may lie outside the item, which is how the
    // tests look at the gaps around a button.
    QColor pixel(const QImage& image, const QGraphicsItem* item, QPointF local) const
    {
        return image.pixelColor(at(item->mapToScene(local)));
    }
};

// True when each button has reached its folded or unfolded point. The buttons take time to move,
// so callers poll this with QTRY_VERIFY instead of asking once.
bool all_at(const QList<BettingButton*>& buttons, bool unfolded)
{
    for (BettingButton* b : buttons)
        if (b->pos() != (unfolded ? b->unfolded_point() : b->folded_point()))
            return false;
    return true;
}

// The scene drawn on dark pixels: straight into the picture, or recorded and played back (shape by
// shape, nothing kept).
QImage scene_picture(QGraphicsScene& scene, bool recorded)
{
    // The picture has the size of the area rendered below, so one scene unit is one pixel and
    // nothing is scaled.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QRectF area(0, 0, 200, 100);
    if (!recorded) {
        scene.render(&painter, area, area);
        return image;
    }
    QPicture recording;
    QPainter recorder(&recording);
    scene.render(&recorder, area, area);
    // The recording is complete only once its painter has ended, so this must come before play().
    recorder.end();
    recording.play(&painter);
    return image;
}

} // namespace

class TestBettingButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }

    void row_layout_data();
    void row_layout();
    void follows_scene_rectangle();
    void only_focusable_unfolds_stack();
    void stack_rectangle_spans_unfolded_stack_data();
    void stack_rectangle_spans_unfolded_stack();
    void clicks_data();
    void clicks();
    void grade_colour_data();
    void grade_colour();
    void detail_texts_data();
    void detail_texts();
    void frequency_bar_data();
    void frequency_bar();
    void face_draws_as_its_shape_data();
    void face_draws_as_its_shape();
};

void TestBettingButtons::row_layout_data()
{
    QTest::addColumn<QSizeF>("scene");
    QTest::addColumn<qreal>("relative_height");
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("row_height");
    QTest::addColumn<qreal>("button_width");
    // The left edge is half of what buttons and gaps leave over: for four buttons (1000 - 4 x 213
    // - 3 x 40) / 2 = 14.
    QTest::addColumn<qreal>("left");

    // 1000 x 2000 at 1/12: 166 high, capped at a tenth of the width; margin 40; a slot (880 / 4) x 0.97.
    QTest::newRow("four buttons fill the row")
        << QSizeF(1000, 2000) << 1.0 / 12 << 4 << 100.0 << 213.0 << 14.0;
    // With three the slot is (920 / 4) x 0.97 = 223, still a quarter, and the row is centred.
    QTest::newRow("three keep a quarter, centred")
        << QSizeF(1000, 2000) << 1.0 / 12 << 3 << 100.0 << 223.0 << 125.5;
    // Without gaps the slot is 1000 / 4 x 0.97 = 242.5, cut to 242, and (1000 - 242) / 2 = 379.
    QTest::newRow("one button in the middle")
        << QSizeF(1000, 2000) << 1.0 / 12 << 1 << 100.0 << 242.0 << 379.0;
    // 900 / 18 = 50 high: a slot of 223 would be wider than three heights, so 150.
    QTest::newRow("never wider than three heights")
        << QSizeF(1000, 900) << 1.0 / 18 << 3 << 50.0 << 150.0 << 235.0;
}

void TestBettingButtons::row_layout()
{
    QFETCH(QSizeF, scene);
    QFETCH(qreal, relative_height);
    QFETCH(int, count);
    QFETCH(qreal, row_height);
    QFETCH(qreal, button_width);
    QFETCH(qreal, left);

    RowScene s(scene, relative_height);
    s.place_row(scene.height() / 2);
    QList<BettingButton*> buttons;
    const QColor colors[] = { COLOR_FOLD, COLOR_CHECK_CALL, QColor(200, 40, 40), COLOR_ALL_IN_DEFAULT };
    for (int i = 0; i < count; ++i) {
        buttons.append(s.row->add_button(QStringLiteral("A%1").arg(i)));
        buttons.last()->set_index(i);
        buttons.last()->set_fill_color(colors[i]);
    }
    // The spy starts after the buttons are added, so it counts only the layout that setting the
    // number of slots causes, which must happen exactly once.
    QSignalSpy relaid(s.row, &BettingButtonContainer::geometry_changed_signal);
    s.row->set_num_first_layer_buttons(count);
    QCOMPARE(relaid.count(), 1);
    QCOMPARE(s.row->size(), QSizeF(scene.width(), row_height));
    const int margin = s.row->get_button_margin();
    for (int i = 0; i < count; ++i) {
        QCOMPARE(buttons[i]->size(), QSizeF(button_width, row_height));
        // Positions are relative to the row. With four buttons they step by 40 + 213 = 253: 14,
        // 267, 520 and 773.
        QCOMPARE(buttons[i]->pos(), QPointF(left + i * (margin + button_width), 0));
        QVERIFY(buttons[i]->width() <= 3 * buttons[i]->height());
    }

    // Drawn: each body in its colour, nothing left of the row or in the gaps.
    const QImage image = s.image();
    for (int i = 0; i < count; ++i) {
        // Three pixels below the top edge, in the middle, the body shows without the title or the
        // corners in the way.
        QCOMPARE(s.pixel(image, buttons[i], QPointF(button_width / 2, 3)), colors[i]);
        if (i + 1 < count)
            QCOMPARE(s.pixel(image, buttons[i], QPointF(button_width + margin / 2.0, row_height / 2)),
                QColor(Qt::black));
    }
    // A probe just left of the first button shows the dark ground, so the centred row does not
    // spill over its left edge.
    QCOMPARE(s.pixel(image, buttons[0], QPointF(-3, row_height / 2)), QColor(Qt::black));
}

void TestBettingButtons::follows_scene_rectangle()
{
    RowScene s(QSizeF(1000, 2000), 1.0 / 12);
    s.row->set_scene_margin_factor(0.005);
    s.fill(1);
    // Changing the scene rectangle is enough: the row takes the new size and lays out its buttons
    // without a call from here.
    s.scene.setSceneRect(0, 0, 800, 600);
    // 2 x 800 x 0.005 = 8 off both sides: 792 wide, 592 / 12 high.
    QCOMPARE(s.row->size(), QSizeF(792, 592.0 / 12));
    // 592 / 12 = 49.33 is cut to whole pixels for the buttons, 49. A quarter slot would be about
    // 169 wide, so three heights, 147, set the width.
    const qreal bh = int(592.0 / 12);
    QCOMPARE(s.button("FOLD")->size(), QSizeF(3 * bh, bh));
}

void TestBettingButtons::only_focusable_unfolds_stack()
{
    RowScene s(QSizeF(1000, 1400), 1.0 / 18);
    // The buttons are 77 high and the ninth ends 8.8 x 77 = 678 above the first, so at 1200 the
    // top of the stack lies at about 522, well inside the scene.
    s.place_row(1200);
    s.fill(9);
    const QList<BettingButton*> stack = s.row->betting_buttons();
    QCOMPARE(stack.size(), 9);
    BettingButton* first_bet = stack.first();
    const qreal bh = first_bet->height();
    // The row is as high as its share of the scene but at most a tenth of the width: 1400 / 18 =
    // 77.8 is below 100, and the buttons take 77.
    QCOMPARE(bh, 1400.0 / 18 >= 100 ? 100.0 : qreal(int(1400.0 / 18)));
    // Folded, each size peeks a tenth of a height above the one in front.
    QCOMPARE(stack[3]->pos(), QPointF(first_bet->pos().x(), -0.3 * bh));

    // Resting on another button unfolds nothing.
    QTest::mouseMove(s.view.viewport(), s.at(s.button("CALL")->mapToScene(QPointF(10, 10))));
    // That nothing happens cannot be waited for, so the test gives an unwanted unfolding 50 ms to
    // start.
    QTest::qWait(50);
    for (BettingButton* b : stack)
        QVERIFY(!b->is_unfolded());

    const QPointF first_bet_at = first_bet->pos();
    // The mouse rests on the front bet, the one focusable button of the stack.
    QTest::mouseMove(s.view.viewport(), s.at(first_bet->mapToScene(QPointF(10, bh / 2))));
    QTRY_VERIFY(all_at(stack, true));
    for (BettingButton* b : stack)
        QVERIFY(b->is_unfolded());
    // The first bet is the foot of the stack and keeps its place while the others rise above it.
    QCOMPARE(first_bet->pos(), first_bet_at);
    // Each size stands 1.1 heights above the one before, its own height plus a gap of a tenth, so
    // the ninth is 8 x 1.1 = 8.8 heights up. The small tolerance allows for floating point sums.
    QVERIFY(std::abs(stack[8]->pos().y() - -8.8 * bh) < 1e-9);
    QVERIFY(std::abs(stack[8]->pos().y() - stack[7]->pos().y() - -1.1 * bh) < 1e-9);

    // Drawn: every size stands in the open in its own colour.
    const QImage image = s.image();
    // The colours differ from size to size, so a bet still hidden behind another would show the
    // wrong one.
    for (BettingButton* b : stack)
        QCOMPARE(s.pixel(image, b, QPointF(b->width() / 2, 3)), b->fill_color());

    s.row->hide_betting_buttons();
    QVERIFY(first_bet->pos() == first_bet_at); // a folded button stays put
    // Folding takes time as unfolding does, so the test waits until each button is back at its
    // folded point.
    QTRY_VERIFY(all_at(stack, false));
    for (BettingButton* b : stack)
        QVERIFY(!b->is_unfolded());
}

void TestBettingButtons::stack_rectangle_spans_unfolded_stack_data()
{
    QTest::addColumn<QPointF>("offset"); // from the top left of the first bet button, in heights
    QTest::addColumn<bool>("inside");
    QTest::newRow("on the first bet") << QPointF(0.5, 0.5) << true;
    QTest::newRow("between two sizes") << QPointF(0.5, -0.05) << true;
    // The third size reaches from 1.2 to 2.2 heights above the first bet's top, so 2.15 is just
    // inside and 2.3 in the next row is just above.
    QTest::newRow("on the topmost size") << QPointF(0.5, -2.15) << true;
    QTest::newRow("above the stack") << QPointF(0.5, -2.3) << false;
    QTest::newRow("below the row") << QPointF(0.5, 1.05) << false;
    QTest::newRow("beside the stack") << QPointF(-0.1, -1.0) << false;
}

void TestBettingButtons::stack_rectangle_spans_unfolded_stack()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, inside);
    RowScene s(QSizeF(1000, 900), 1.0 / 18);
    s.fill(3);
    BettingButton* first_bet = s.row->betting_buttons().first();
    const qreal bh = first_bet->height();
    // Three sizes: three heights and two gaps, from the first bet's lower edge up.
    const QRectF expected(first_bet->pos().x(), bh - 3.2 * bh, first_bet->width(), 3.2 * bh);
    // Nothing has been unfolded at this point: the rectangle describes the space the stack takes
    // when open, even while it is folded. With a height of 50 it runs from -110 to 50.
    const QRectF stack = s.row->betting_buttons_max_bounding_rect();
    QVERIFY(
        std::abs(stack.top() - expected.top()) < 1e-9 && std::abs(stack.height() - expected.height()) < 1e-9);
    QCOMPARE(stack.left(), expected.left());
    QCOMPARE(stack.width(), expected.width());
    // The offset's x counts in button widths and its y in heights, so (0.5, -2.15) is half a
    // button in and 107.5 above the first bet's top.
    const QPointF point = first_bet->pos() + QPointF(offset.x() * first_bet->width(), offset.y() * bh);
    QCOMPARE(stack.contains(point), inside);
}

void TestBettingButtons::clicks_data()
{
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<int>("mouse_button");
    QTest::addColumn<bool>("second_click");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("right_clicks");

    QTest::newRow("left click after the pulse") << true << int(Qt::LeftButton) << false << 1 << 0;
    // A button is disabled while it pulses, so a second click meanwhile adds nothing and one
    // report remains.
    QTest::newRow("second click during the pulse is lost") << true << int(Qt::LeftButton) << true << 1 << 0;
    QTest::newRow("right click names the action") << true << int(Qt::RightButton) << false << 0 << 1;
    QTest::newRow("not selectable ignores left") << false << int(Qt::LeftButton) << false << 0 << 0;
    QTest::newRow("not selectable ignores right") << false << int(Qt::RightButton) << false << 0 << 0;
}

void TestBettingButtons::clicks()
{
    QFETCH(bool, selectable);
    QFETCH(int, mouse_button);
    QFETCH(bool, second_click);
    QFETCH(int, clicks);
    QFETCH(int, right_clicks);

    RowScene s(QSizeF(1000, 900), 1.0 / 18);
    s.place_row(400);
    s.fill(1);
    BettingButton* call = s.button("CALL");
    call->set_is_selectable(selectable);
    QSignalSpy clicked(call, &BettingButton::clicked);
    QSignalSpy right(call, &BettingButton::right_clicked_signal);
    // The point is taken before the click, because the button's size changes during the pulse.
    const QPoint centre = s.at(call->mapToScene(call->rect().center()));

    QTest::mouseClick(s.view.viewport(), Qt::MouseButton(mouse_button), {}, centre);
    // The pulse runs first; nothing is reported and nothing is taken meanwhile.
    QCOMPARE(clicked.count(), 0);
    // Only the rows that expect a left click to count check for a pulse here.
    if (clicks > 0) {
        QVERIFY(call->is_pulsing());
        QVERIFY(!call->isEnabled());
    }
    if (second_click)
        QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, centre);
    // Waits for the pulse to finish, and passes at once where none was started.
    QTRY_VERIFY(!call->is_pulsing());
    // The extra time lets a late or doubled signal arrive, so the counts below would show it.
    QTest::qWait(50);
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(right.count(), right_clicks);
    // The signal's first argument is the button's title. Rows that expect no right click have no
    // recorded signal to look into.
    if (right_clicks)
        QCOMPARE(right[0][0].toString(), QStringLiteral("CALL"));
    QVERIFY(call->isEnabled());
    // The pulse must leave no trace in the size: the button again matches its untouched neighbour.
    QCOMPARE(call->size(), s.button("FOLD")->size());
}

void TestBettingButtons::grade_colour_data()
{
    QTest::addColumn<QStringList>("grades");
    QTest::addColumn<QColor>("color");
    QTest::newRow("none set") << QStringList() << COLOR_UI_GRAY_4;
    QTest::newRow("best") << QStringList { "Best" } << COLOR_UI_RANKING_BEST;
    QTest::newRow("correct") << QStringList { "Correct" } << COLOR_UI_RANKING_OK;
    QTest::newRow("mistake") << QStringList { "Mistake" } << COLOR_UI_RANKING_MISTAKE;
    QTest::newRow("blunder") << QStringList { "Blunder" } << COLOR_UI_RANKING_BLUNDER;
    // A word that is not one of the four grades is ignored and the colour stays as it was.
    QTest::newRow("no grade keeps the first colour") << QStringList { "Great" } << COLOR_UI_GRAY_4;
    // The grade's letter case counts: "best" is not "Best", so the colour of "Mistake" remains.
    QTest::newRow("no grade keeps the last grade")
        << QStringList { "Mistake", "best" } << COLOR_UI_RANKING_MISTAKE;
}

void TestBettingButtons::grade_colour()
{
    QFETCH(QStringList, grades);
    QFETCH(QColor, color);
    RowScene s(QSizeF(1000, 900), 1.0 / 18);
    s.place_row(400);
    s.fill(1);
    BettingButton* call = s.button("CALL");
    for (const QString& grade : grades)
        call->set_gto_trainer_ranking(grade);
    QCOMPARE(call->grade_color(), color);
    QImage image = s.image();
    // A grade alone does not change what is drawn; the button keeps its own colour until details
    // are switched on.
    QCOMPARE(s.pixel(image, call, QPointF(call->width() / 2, 4)), COLOR_CHECK_CALL);
    call->set_should_show_details(true);
    s.row->update_betting_buttons();
    image = s.image();
    QCOMPARE(s.pixel(image, call, QPointF(call->width() / 2, 4)), color);
}

void TestBettingButtons::detail_texts_data()
{
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("with_frequency");
    QTest::addColumn<bool>("with_ev");
    QTest::addColumn<QString>("frequency_text");
    QTest::addColumn<QString>("ev_text");

    // Both figures are written with two decimals, so 45.5 becomes "45.50%".
    QTest::newRow("details with both") << true << true << true << "45.50%"
                                       << "-0.35EV";
    QTest::newRow("details, frequency only") << true << true << false << "45.50%"
                                             << "";
    QTest::newRow("details, nothing set") << true << false << false << ""
                                          << "";
    // The values are set in this row, yet neither label may show while details are off.
    QTest::newRow("normal mode hides both") << false << true << true << ""
                                            << "";
}

void TestBettingButtons::detail_texts()
{
    QFETCH(bool, details);
    QFETCH(bool, with_frequency);
    QFETCH(bool, with_ev);
    QFETCH(QString, frequency_text);
    QFETCH(QString, ev_text);

    RowScene s(QSizeF(1200, 2400), 1.0 / 12, 0.025);
    s.place_row(1000);
    s.fill(1);
    BettingButton* bet = s.button("BET 1");
    bet->set_gto_trainer_ranking("Best");
    // Without the call the button has no frequency at all, which is different from a frequency of
    // 0.
    if (with_frequency)
        bet->set_frequency(45.5);
    if (with_ev)
        bet->set_ev(-0.35);
    bet->set_should_show_details(details);
    s.row->update_betting_buttons();

    // A hidden label counts as empty, so the rows need not tell a label that is hidden from one
    // without text.
    const auto shown
        = [](QGraphicsTextItem* label) { return label->isVisible() ? label->toPlainText() : QString(); };
    QCOMPARE(shown(bet->frequency_label()), frequency_text);
    QCOMPARE(shown(bet->ev_label()), ev_text);
    const qreal w = bet->width();
    const qreal h = bet->height();
    if (!frequency_text.isEmpty()) {
        // The label's rectangle is mapped into the button's coordinates, where its right edge must
        // lie at nine tenths of the width.
        const QRectF f = bet->frequency_label()->mapRectToParent(bet->frequency_label()->boundingRect());
        QVERIFY(std::abs(f.right() - 0.9 * w) < 0.5);
        if (!ev_text.isEmpty()) {
            const QRectF e = bet->ev_label()->mapRectToParent(bet->ev_label()->boundingRect());
            QVERIFY(std::abs(e.right() - 0.9 * w) < 0.5);
            // With two figures the pair is centred as one block of two lines, the frequency above
            // and the EV directly below it. With one figure the vertical place is not checked.
            QVERIFY(std::abs(f.top() - (h - 2 * f.height()) / 2) < 0.5);
            QCOMPARE(e.top(), f.bottom());
        }
    }
    // Drawn: dark text on the right half only when a figure shows.
    const QImage image = s.image();
    // The area ends at nine tenths of the width, where the figures end. It starts right of the
    // middle to keep the title out of the count.
    const QRect right_half(
        s.at(bet->mapToScene(QPointF(0.55 * w, 0.1 * h))), s.at(bet->mapToScene(QPointF(0.9 * w, 0.9 * h))));
    const int dark = test::count_color(image, right_half, COLOR_UI_GRAY_4);
    QCOMPARE(dark > 0, !frequency_text.isEmpty() || !ev_text.isEmpty());
    // The title: white in normal mode, dark in details mode.
    const QRectF title
        = bet->mapRectToScene(bet->text_label()->mapRectToParent(bet->text_label()->boundingRect()));
    const QRect title_area(s.at(title.topLeft()), s.at(title.bottomRight()));
    // The title changes colour with the mode, not with the grade, which is set in each row.
    QCOMPARE(test::count_color(image, title_area, COLOR_UI_GRAY_4) > 0, details);
    QCOMPARE(test::count_color(image, title_area, COLOR_WHITE) > 0, !details);
}

void TestBettingButtons::frequency_bar_data()
{
    QTest::addColumn<double>("percentage"); // negative: none set
    QTest::addColumn<QString>("text");
    // A button that never got a percentage shows this placeholder, unlike one whose percentage is
    // 0.
    QTest::newRow("none set") << -1.0 << "00.00 %";
    QTest::newRow("zero: only the grey track") << 0.0 << "0.0 %";
    // The bar writes at least one decimal and a second only where needed, unlike the fixed two
    // decimals of the label on the button.
    QTest::newRow("one decimal") << 45.5 << "45.5 %";
    QTest::newRow("two decimals") << 12.35 << "12.35 %";
    QTest::newRow("whole") << 100.0 << "100.0 %";
}

void TestBettingButtons::frequency_bar()
{
    QFETCH(double, percentage);
    QFETCH(QString, text);
    RowScene s(QSizeF(1200, 2400), 1.0 / 12);
    s.place_row(1000);
    s.fill(1);
    BettingButton* fold = s.button("FOLD");
    // A negative value stands for leaving the percentage unset, so it is not passed on.
    if (percentage >= 0)
        fold->set_percentage(percentage);
    ButtonDetailView* bar = fold->detail_view();
    QCOMPARE(bar->text(), text);
    QCOMPARE(bar->label()->toPlainText(), text);
    const qreal w = fold->width();
    const qreal h = fold->height();
    // The bar hangs below the button, in the button's coordinates: at a height of 120 it starts at
    // 144, leaving a gap of 24, and is 8 high.
    QCOMPARE(bar->geometry(), QRectF(0, 1.2 * h, w, h / 15));
    QCOMPARE(bar->fill_color(), COLOR_FOLD);

    const QImage image = s.image();
    // An unset percentage is drawn like 0, as a grey track without a filled part.
    const qreal share = std::max(percentage, 0.0);
    const qreal mid = h / 30;
    // Sampled away from the rounded ends and from the boundary of the filled part.
    for (const qreal x : { 0.1, 0.3, 0.5, 0.7, 0.9 }) {
        const QColor expected = x * 100 < share ? COLOR_FOLD : COLOR_UI_GRAY_DISABLED;
        // A sample within two percent of the boundary is skipped, as its pixel may mix both
        // colours. For 12.35 the nearest sample, at 10, is 2.35 away and still counts.
        if (std::abs(x * 100 - share) > 2)
            QCOMPARE(s.pixel(image, bar, QPointF(x * w, mid)), expected);
    }
    const QRectF label = bar->mapRectToScene(bar->label()->mapRectToParent(bar->label()->boundingRect()));
    // The share is written in the button's colour made readable on the page's ground.
    const QColor share_color
        = text_color_on(std::initializer_list<QColor> { COLOR_UI_PAGE_GROUND, COLOR_WHITE }, COLOR_FOLD);
    QVERIFY(contrast_ratio(share_color, COLOR_UI_PAGE_GROUND) >= MIN_TEXT_CONTRAST);
    // The text's edges are smoothed, so the test asks only for more than ten pixels of the exact
    // colour.
    QVERIFY(
        test::count_color(image, QRect(s.at(label.topLeft()), s.at(label.bottomRight())), share_color) > 10);

    // The bar follows a new button colour.
    fold->set_fill_color(COLOR_UI_BLUE_3);
    QCOMPARE(bar->fill_color(), COLOR_UI_BLUE_3);
    fold->set_detail_view_enabled(false);
    const QImage hidden = s.image();
    // The hidden bar still has its place, which is used here to find the spot where only the dark
    // ground may show.
    QCOMPARE(s.pixel(hidden, bar, QPointF(0.5 * w, mid)), QColor(Qt::black));
}

// The macro and the moc include need only the class declaration, so the test slots defined after
// them are still part of the class.
QTEST_MAIN(TestBettingButtons)
#include "tst_betting_buttons.moc"

// A pulse draws the face at a new size at every frame, after faces of other sizes: each frame shows the
// shape at its own size, and again the same pixels when it comes back. Copied pixels may round the
// smoothed edge up to two levels apart from the shape drawn straight.
void TestBettingButtons::face_draws_as_its_shape_data()
{
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::newRow("one size") << QList<QRectF> { { 10, 10, 120, 40 } };
    // Each frame is {x, y, width, height}, and these three keep the centre at (70, 30) while they
    // grow.
    QTest::newRow("growing") << QList<QRectF> { { 10, 10, 120, 40 }, { 7, 9, 126, 42 }, { 4, 8, 132, 44 } };
    QTest::newRow("smaller after larger") << QList<QRectF> { { 4, 8, 150, 60 }, { 10, 10, 120, 40 } };
    QTest::newRow("fraction of a pixel")
        << QList<QRectF> { { 10.5, 10.25, 120.4, 40.3 }, { 9.2, 9.7, 123.1, 41 } };
    // The third frame repeats the first after another size has been drawn, so a face kept from
    // either must not be mixed up with the other.
    QTest::newRow("back to a size seen before")
        << QList<QRectF> { { 10, 10, 120, 40 }, { 5, 8, 131, 43.5 }, { 10, 10, 120, 40 } };
}

void TestBettingButtons::face_draws_as_its_shape()
{
    QFETCH(QList<QRectF>, frames);
    QGraphicsScene scene(0, 0, 200, 100);
    auto* button = new BettingButton(1.0, QString());
    button->set_fill_color(COLOR_CHECK_CALL);
    // The face alone: the labels have pixels of their own.
    button->text_label()->setVisible(false);
    button->set_detail_view_enabled(false);
    scene.addItem(button);
    // The same button goes through all the frames, so anything it keeps from an earlier size is
    // there when the next one is drawn.
    for (const QRectF& frame : frames) {
        button->setGeometry(frame);
        const QImage drawn = scene_picture(scene, false);
        // The second drawing at an unchanged size must equal the first exactly, whether or not it
        // reuses what the first one left.
        QCOMPARE(scene_picture(scene, false), drawn);
        // The recorded drawing serves as the reference, and no pixel may differ from it by more
        // than two levels.
        QVERIFY(test::largest_difference(drawn, scene_picture(scene, true)) <= 2);
    }
}
