/*
 * Drives a real hand list view inside a shown frame and checks what a user would get from it: row
 * texts and places, selection colours, scrolling and the signals sent on presses. Rows come in by
 * two routes, one at a time through add_cell or as a whole session through show_hands, and the
 * second route must reuse the row objects already in the list. Mouse and wheel events go to the
 * view's viewport at points mapped from the items, and results are read back from the cells, from
 * signal spies or from a grabbed image. Each test builds its own Panel, so no view state passes
 * between tests; only the type registration in initTestCase is shared and has to come first.
 */
#include "support/near.h"
#include "support/sample_hands.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/hand_history_cell.h"
#include "viewer/view/table/card.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

using namespace tv;
using tv::test::near;

namespace {

// A row takes 0.95 of the width and is a 22nd of that high: 760 by about 34.5 here. Five whole
// rows fit into the height of 200 at most, so tests that press a row without scrolling must keep
// to the first few.
constexpr QSize PANEL_SIZE(800, 200);

// The default loss of -0.349 reads "-0.3" in a row. Passing nullopt as the villain stands for a
// hand in which no villain cards were dealt.
HandSummary summary(double ev_loss = -0.349, std::optional<Cards> villain = Cards { "Qs", "Jh" })
{
    return test::sample_hand_summary(ev_loss, std::move(villain));
}

// Has a decision cell for both seats, BB as hero and BTN as villain, which the expected seats of
// the double click test rely on.
HandRecord played_out()
{
    return test::sample_played_out_record();
}

// Stopped at the first action with the hero out of position: no villain decision.
HandRecord first_action_oop()
{
    HandRecord record;
    // The hero's is the one decision cell, so a double click on this hand has to report BB alone
    // even when the summary carries villain cards.
    record.hand_info
        = { { 0, test::sample_flop_cell() }, { 1, HandInfoCell::hero(test::sample_decision("BB")) } };
    return record;
}

// The frame owns the view through the Qt parent link, so the raw pointer stays valid as long as
// the Panel and must not be deleted by a test. The white style gives the area around the rows a
// known colour in grabbed images.
struct Panel {
    QWidget frame;
    GTOTrainerHandHistoryView* view;

    Panel()
    {
        frame.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
        frame.resize(PANEL_SIZE);
        view = new GTOTrainerHandHistoryView(&frame);
        view->resize(PANEL_SIZE);
        // Showing the frame and running the event loop once delivers the pending show and resize
        // events, so that rows are measured and points mapped against the final size.
        frame.show();
        QCoreApplication::processEvents();
    }
    // Row i gets the loss -i, so the rows differ in their last column. Counting starts again at 0
    // on each call.
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            view->add_cell(summary(-i), played_out());
    }
    // The lookup is by place in the list and goes through at(), which checks the range, so asking
    // for a row that was not built does not read past the end.
    HandHistoryCell* row(int position) const { return view->get_cells().at(std::size_t(position)); }
    // Pending events run first so that the image shows the current state. Points in the view are
    // used as pixel positions in this image, which works because the view is never moved from the
    // frame's top left corner. RGB32 has no alpha, so comparing two images compares colours alone.
    QImage drawn()
    {
        QCoreApplication::processEvents();
        return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Goes from item to scene to viewport, so the result depends on the scroll position and has to
    // be asked for again after scrolling.
    QPoint in_view(const QGraphicsItem* item, QPointF local) const
    {
        return view->mapFromScene(item->mapToScene(local));
    }
    QPoint centre_of(const QGraphicsItem* item) const { return in_view(item, item->boundingRect().center()); }
    // Reads the row's background colour. At 0.55 of the width the point lies to the right of the
    // short text starting at 0.5 and to the left of the cards starting at 0.6, so no glyph or card
    // covers it. The row has to be in view.
    QColor inside(const HandHistoryCell* cell)
    {
        return drawn().pixelColor(in_view(cell, { 0.55 * cell->size().width(), cell->size().height() / 2 }));
    }
};

// Keeps the order of the cards, so a comparison also fails when the right cards are dealt in the
// wrong order.
QStringList ids(const std::vector<Card*>& cards)
{
    QStringList texts;
    for (const Card* card : cards)
        texts << card->id();
    return texts;
}

// Summaries for the hands 0 to 5, records only for the given ones; the changed hand has another
// EV loss than its plain -index.
struct Hands {
    // Both maps are keyed by the hand's index in the session. A hand with a summary but no record
    // gets no row, so row positions and hand indices can differ.
    HandSummaries summaries;
    HandRecords records;
};

// A plain hand has a loss from 0 to -5 and a changed one from -10 to -15, so the two can't be
// confused: hand 1 shows "-1.0" and, when changed, "-11.0". The default of -1 matches no index and
// leaves every hand plain, so two calls with the same arguments give equal sessions.
Hands hands_of(const QList<int>& recorded, int changed = -1)
{
    Hands hands;
    for (int index = 0; index <= 5; ++index)
        hands.summaries[index] = summary(index == changed ? -10.0 - index : -index);
    // For indices up to 5 the summary is written again with the same value; a higher index would
    // get its summary here, so that a record never lacks one.
    for (int index : recorded) {
        hands.summaries[index] = summary(index == changed ? -10.0 - index : -index);
        hands.records[index] = played_out();
    }
    return hands;
}

// Column 4 is the EV loss. As each hand of a session here has its own loss, the list tells which
// hand each row shows and in which order.
QStringList losses_shown(const Panel& panel)
{
    QStringList texts;
    for (const HandHistoryCell* cell : panel.view->get_cells())
        texts << cell->text_item(4)->toPlainText();
    return texts;
}

// An object given to deleteLater is freed only when its DeferredDelete event is delivered, which
// processEvents alone does not promise. The null receiver means the events of all objects. Without
// this step a QPointer to a removed row could still be set when it is checked.
void drop_deleted_rows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One flag per row in list order, so a single comparison proves both that the wanted row is
// selected and that the others are not.
QList<bool> selection(const Panel& panel)
{
    QList<bool> selected;
    for (const HandHistoryCell* cell : panel.view->get_cells())
        selected << cell->is_selected();
    return selected;
}

} // namespace

// Qt Test finds the tests as private slots and pairs them by name: a slot ending in _data fills a
// table, and the slot without that ending then runs once per table row. Renaming one of a pair
// without the other breaks the link.
class TestHandHistoryView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void ev_loss_text_data();
    void ev_loss_text();
    void row_content_and_columns();
    void missing_villain_keeps_the_flop_column();
    void list_layout();
    void selection_by_press();
    void double_click_presents_the_hand_data();
    void double_click_presents_the_hand();
    void refill_leaves_no_row_selected();
    void long_list_scrolls_with_the_wheel();
    void hands_added_one_by_one_keep_their_rows_data();
    void hands_added_one_by_one_keep_their_rows();
    void new_hand_keeps_scroll_and_clears_selection();
    void changed_hands_data();
    void changed_hands();
};

void TestHandHistoryView::initTestCase()
{
    test::use_program_folder();
    // A signal spy keeps the arguments as QVariants, so the types carried by present_hand_signal
    // have to be registered before a spy is set up on it.
    qRegisterMetaType<HandRecord>();
    qRegisterMetaType<SeatCards>();
    qRegisterMetaType<SituationList>();
}

void TestHandHistoryView::ev_loss_text_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<QString>("text");
    // One decimal is kept, so -0.349 becomes "-0.3" and a whole number such as -12 still shows its
    // ".0".
    QTest::newRow("-0.349") << -0.349 << "-0.3";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("-1.06") << -1.06 << "-1.1";
    QTest::newRow("-12") << -12.0 << "-12.0";
    // Losses that round to nothing read as none, without a minus.
    QTest::newRow("-0.03") << -0.03 << "0.0";
    // This and -0.06 stand on either side of the limit: -0.049 rounds to nothing and loses its
    // minus, while -0.06 rounds to "-0.1" and keeps it.
    QTest::newRow("-0.049") << -0.049 << "0.0";
    // Negative zero equals 0.0 in a comparison but would print with a minus, so it needs a case of
    // its own.
    QTest::newRow("negative zero") << -0.0 << "0.0";
    QTest::newRow("-0.06") << -0.06 << "-0.1";
}

// Goes through a row in the view, which covers both the rounding and its arrival in column 4.
void TestHandHistoryView::ev_loss_text()
{
    QFETCH(double, loss);
    QFETCH(QString, text);
    Panel panel;
    panel.view->add_cell(summary(loss), played_out());
    QCOMPARE(panel.row(0)->text_item(4)->toPlainText(), text);
}

// Texts at s, 6s, 11s and 15s and the EV loss at 0.9 w, vertically centred; the card groups from
// 0.6 w with 1.2 card widths per card and a thirtieth of the width between groups.
void TestHandHistoryView::row_content_and_columns()
{
    Panel panel;
    panel.view->add_cell(summary(), played_out());
    const HandHistoryCell* row = panel.row(0);
    const qreal w = row->size().width();
    const qreal h = row->size().height();
    // QCOMPARE takes doubles as equal within a small relative tolerance, so the factors below need
    // not give the same bits as the layout's own arithmetic.
    QCOMPARE(h, w / 22);
    const QStringList texts { "BTN vs BB", "Open-2.5", "25", "OOP", "-0.3" };
    // With w = 760 the step w / 30 is about 25.3, which puts the columns at about 25.3, 152,
    // 278.7, 380 and 684.
    const qreal xs[] = { w / 30, 6 * w / 30, 11 * w / 30, 15 * w / 30, 0.9 * w };
    for (int column = 0; column < 5; ++column) {
        const QGraphicsTextItem* text = row->text_item(column);
        QCOMPARE(text->toPlainText(), texts[column]);
        QCOMPARE(text->x(), xs[column]);
        QCOMPARE(text->y() + text->boundingRect().height() / 2, h / 2);
        // The pixel size is cut to a whole number: a height of 34.5 gives 34.5 / 2.6 = 13.3 and so
        // a font of 13 pixels. The loss in column 4 is the one bold text.
        QCOMPARE(text->font().pixelSize(), int(h / 2.6));
        QCOMPARE(text->font().weight(), column == 4 ? int(QFont::Bold) : int(QFont::DemiBold));
    }
    QCOMPARE(ids(row->hero_cards()), (QStringList { "Ah", "Kd" }));
    QCOMPARE(ids(row->villain_cards()), (QStringList { "Qs", "Jh" }));
    QCOMPARE(ids(row->flop_cards()), (QStringList { "7c", "5s", "2d" }));
    const Card* first = row->hero_cards().front();
    const qreal cw = first->width();
    QCOMPARE(first->height(), 0.7 * h);
    QCOMPARE(first->pos(), QPointF(0.6 * w, (h - first->height()) / 2));
    QCOMPARE(row->hero_cards()[1]->x(), 0.6 * w + 1.2 * cw);
    // Two hero cards at 1.2 widths each make 2.4, then one gap of w / 30 follows. The flop comes
    // after four cards and two gaps, hence 4.8, and its third card after six cards, hence 7.2.
    QCOMPARE(row->villain_cards()[0]->x(), 0.6 * w + 2.4 * cw + w / 30);
    QCOMPARE(row->flop_cards()[0]->x(), 0.6 * w + 4.8 * cw + 2 * w / 30);
    QCOMPARE(row->flop_cards()[2]->x(), 0.6 * w + 7.2 * cw + 2 * w / 30);
}

void TestHandHistoryView::missing_villain_keeps_the_flop_column()
{
    // The row with a villain is the reference. The other one has no villain cards, yet its flop
    // must start at the same x, so the room for two cards and their gap has to stay empty instead
    // of closing up.
    Panel panel;
    panel.view->add_cell(summary(), played_out());
    panel.view->add_cell(summary(-1, std::nullopt), first_action_oop());
    QVERIFY(panel.row(1)->villain_cards().empty());
    QCOMPARE(panel.row(1)->flop_cards()[0]->x(), panel.row(0)->flop_cards()[0]->x());
    QCOMPARE(ids(panel.row(1)->hero_cards()), (QStringList { "Ah", "Kd" }));
}

// Rows at 0.95 of the width, centred, stacked from the top with the gap, for every width.
void TestHandHistoryView::list_layout()
{
    Panel panel;
    panel.view->set_spacer_factor(0.01);
    panel.fill(3);
    // The second width is applied to rows that already exist, so it proves that a resize lays them
    // out again. At 800 a row is 760 by 34.5 at x = 20 with gaps of 8; at 500 it is 475 by 21.6 at
    // x = 12.5 with gaps of 5.
    for (int width : { 800, 500 }) {
        panel.frame.resize(width, 200);
        panel.view->resize(width, 200);
        QCoreApplication::processEvents();
        qreal y = 0;
        for (const HandHistoryCell* cell : panel.view->get_cells()) {
            QCOMPARE(cell->size(), QSizeF(0.95 * width, 0.95 * width / 22));
            QCOMPARE(cell->pos(), QPointF(0.025 * width, y));
            y += cell->size().height() + 0.01 * width;
        }
        // The loop adds a gap after every row, the last one included, while the scene ends at the
        // bottom of the last row; so one gap is taken off again.
        QCOMPARE(panel.view->scene()->sceneRect().height(), y - 0.01 * width);
        QCOMPARE(panel.row(0)->text_item(4)->x(), 0.9 * 0.95 * width);
    }
}

// A press selects a row and unselects the others; pressing the selected row again changes nothing; a
// press on a card is a press on its row.
void TestHandHistoryView::selection_by_press()
{
    Panel panel;
    panel.fill(3);
    // The unselected colour is checked first, so that the blue found after the press is known to
    // come from the press.
    QVERIFY(near(panel.inside(panel.row(2)), COLOR_UI_GRAY_0, 6));
    QSignalSpy clicks(panel.row(2), &HandHistoryCell::clicked_signal);
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(panel.row(2)));
    QCOMPARE(selection(panel), (QList<bool> { false, false, true }));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);
    QVERIFY(near(panel.inside(panel.row(2)), COLOR_UI_BLUE_2, 6));
    // The text colour is looked up by its name in the item's HTML: a selected row writes in gray
    // 4, an unselected one in gray 2.
    QVERIFY(panel.row(2)->text_item(0)->toHtml().contains(COLOR_UI_GRAY_4.name()));
    QVERIFY(panel.row(1)->text_item(0)->toHtml().contains(COLOR_UI_GRAY_2.name()));

    // Cards are items of their own with their own selected state. The press has to reach the row
    // below while the card itself stays unselected.
    QTest::mouseClick(
        panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(panel.row(0)->flop_cards()[1]));
    QCOMPARE(selection(panel), (QList<bool> { true, false, false }));
    QVERIFY(near(panel.inside(panel.row(2)), COLOR_UI_GRAY_0, 6));
    QVERIFY(near(panel.inside(panel.row(0)), COLOR_UI_BLUE_2, 6));
    QVERIFY(!panel.row(0)->flop_cards()[1]->is_selected());

    // Set up after the row was selected, so it counts only what the repeated press sends, which
    // must be nothing.
    QSignalSpy again(panel.row(0), &HandHistoryCell::clicked_signal);
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(panel.row(0)));
    QCOMPARE(again.count(), 0);
    QCOMPARE(selection(panel), (QList<bool> { true, false, false }));
}

void TestHandHistoryView::double_click_presents_the_hand_data()
{
    QTest::addColumn<HandRecord>("record");
    QTest::addColumn<bool>("villain_dealt");
    QTest::addColumn<SeatCards>("seats");
    // A seat is reported only if it has both a decision cell and known cards. Here both seats do;
    // in the second case the villain has cards but no decision, and in the third decisions but no
    // cards, which leaves BB alone both times.
    QTest::newRow("played out") << played_out() << true
                                << SeatCards { { Player::BB, { "Ah", "Kd" } },
                                       { Player::BTN, { "Qs", "Jh" } } };
    QTest::newRow("first action out of position")
        << first_action_oop() << true << SeatCards { { Player::BB, { "Ah", "Kd" } } };
    QTest::newRow("villain never dealt")
        << played_out() << false << SeatCards { { Player::BB, { "Ah", "Kd" } } };
}

// The record, the seats with a decision cell and the row's situation, stack, action and flop.
void TestHandHistoryView::double_click_presents_the_hand()
{
    QFETCH(HandRecord, record);
    QFETCH(bool, villain_dealt);
    QFETCH(SeatCards, seats);
    Panel panel;
    panel.view->add_cell(
        summary(-0.5, villain_dealt ? std::optional<Cards>(Cards { "Qs", "Jh" }) : std::nullopt), record);
    QSignalSpy presented(panel.view, &GTOTrainerHandHistoryView::present_hand_signal);
    // The first press of a double click selects the row.
    const QPoint on_card = panel.centre_of(panel.row(0)->hero_cards()[0]);
    // Both clicks land on a card, so this also checks that a double click on a card counts as one
    // on its row.
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, on_card);
    QTest::mouseDClick(panel.view->viewport(), Qt::LeftButton, {}, on_card);
    // The plain click before the double click must not present the hand too, so exactly one signal
    // is expected.
    QCOMPARE(presented.count(), 1);
    QCOMPARE(presented.at(0).at(0).value<HandRecord>(), record);
    QCOMPARE(presented.at(0).at(1).value<SeatCards>(), seats);
    const SituationList expected { "BTN vs BB", 25, "Open-2.5", { "7c", "5s", "2d" } };
    QVERIFY(presented.at(0).at(2).value<SituationList>() == expected);
    QVERIFY(panel.row(0)->is_selected());
}

void TestHandHistoryView::refill_leaves_no_row_selected()
{
    Panel panel;
    panel.fill(3);
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(panel.row(1)));
    QCOMPARE(selection(panel), (QList<bool> { false, true, false }));
    // Row 1 is selected at this point and a new row 1 follows, so a selection remembered by
    // position or by pointer would show up in the refilled list.
    panel.view->clear_cells();
    QVERIFY(panel.view->get_cells().empty());
    panel.fill(4);
    QCOMPARE(selection(panel), (QList<bool> { false, false, false, false }));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(panel.row(i)->position(), i);
    QVERIFY(near(panel.inside(panel.row(1)), COLOR_UI_GRAY_0, 6));
}

void TestHandHistoryView::long_list_scrolls_with_the_wheel()
{
    Panel panel;
    // Twelve rows of about 34.5 need some 414 pixels even without gaps, twice the height of the
    // view.
    panel.fill(12);
    QVERIFY(panel.view->scene()->sceneRect().height() > PANEL_SIZE.height());
    // The bar stays hidden though the list is too long, which leaves the wheel to do the
    // scrolling.
    QVERIFY(!panel.view->verticalScrollBar()->isVisible());
    const QImage before = panel.drawn();
    const QPoint centre(PANEL_SIZE.width() / 2, PANEL_SIZE.height() / 2);
    // An angle delta of -120 is one notch towards the user and scrolls down. The pixel delta is
    // left empty, as with an ordinary mouse wheel.
    QWheelEvent wheel(centre, panel.view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel.view->viewport(), &wheel);
    // The first row's top has moved above the upper edge of the viewport, which makes its y
    // negative.
    QVERIFY(panel.in_view(panel.row(0), { 0, 0 }).y() < 0);
    QVERIFY(panel.drawn() != before);
}

void TestHandHistoryView::hands_added_one_by_one_keep_their_rows_data()
{
    QTest::addColumn<int>("hands");
    QTest::addColumn<int>("unrecorded");
    // An unrecorded index of -1 matches no hand, so each hand has its record.
    QTest::newRow("three") << 3 << -1;
    QTest::newRow("forty, past the end of the view") << 40 << -1;
    // Hand 2 of the six has a summary only, so five rows are expected and hands 3 to 5 sit at
    // positions 2 to 4.
    QTest::newRow("a summary without its record") << 6 << 2;
}

// The window hands over the whole session after every recorded hand: the rows already there stay the
// same objects in the same places, and the list ends up as a fresh layout of every hand would be.
void TestHandHistoryView::hands_added_one_by_one_keep_their_rows()
{
    QFETCH(int, hands);
    QFETCH(int, unrecorded);
    Panel panel;
    panel.view->set_spacer_factor(0.01);
    HandSummaries summaries;
    HandRecords records;
    // A QPointer turns null when its row is deleted. A plain pointer could compare equal to a new
    // row that happened to get the same address and so hide a rebuild.
    QList<QPointer<HandHistoryCell>> rows;
    QStringList wanted;
    for (int index = 0; index < hands; ++index) {
        summaries[index] = summary(-index);
        if (index != unrecorded) {
            records[index] = played_out();
            wanted << tv::ev_loss_text(-index);
        }
        panel.view->show_hands(summaries, records);
        drop_deleted_rows();
        QCOMPARE(int(panel.view->get_cells().size()), wanted.size());
        // Runs after each added hand, so the message names the first hand at which an older row
        // was replaced.
        for (int position = 0; position < rows.size(); ++position)
            QVERIFY2(rows[position] && panel.row(position) == rows[position].data(),
                qPrintable(QString("row %1 rebuilt at hand %2").arg(position).arg(index)));
        // A row joins the watched ones after its first appearance. For the hand without a record
        // the list has not grown, and nothing is added.
        if (panel.view->get_cells().size() > std::size_t(rows.size()))
            rows << panel.row(rows.size());
    }
    QCOMPARE(losses_shown(panel), wanted);
    for (int position = 0; position < rows.size(); ++position)
        QCOMPARE(panel.row(position)->position(), position);

    // The places reached by adding hand after hand are noted, then update_layout arranges the full
    // list afresh. If nothing moves, the step by step placing has not drifted from the full
    // layout.
    QList<QPointF> placed;
    for (const HandHistoryCell* cell : panel.view->get_cells())
        placed << cell->pos();
    const qreal height = panel.view->scene()->sceneRect().height();
    panel.view->update_layout();
    for (int position = 0; position < rows.size(); ++position)
        QCOMPARE(panel.row(position)->pos(), placed[position]);
    QCOMPARE(panel.view->scene()->sceneRect().height(), height);
}

void TestHandHistoryView::new_hand_keeps_scroll_and_clears_selection()
{
    Panel panel;
    Hands hands;
    for (int index = 0; index < 19; ++index) {
        hands.summaries[index] = summary(-index);
        hands.records[index] = played_out();
    }
    panel.view->show_hands(hands.summaries, hands.records);
    const QPoint centre(PANEL_SIZE.width() / 2, PANEL_SIZE.height() / 2);
    QWheelEvent wheel(centre, panel.view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel.view->viewport(), &wheel);
    const int scrolled = panel.view->verticalScrollBar()->value();
    // With the view still at the top, the later check for an unchanged scroll value would pass
    // without proving anything.
    QVERIFY(scrolled > 0);
    HandHistoryCell* chosen = nullptr;
    // Takes the first row past row 0 whose centre is visible after scrolling, since a click at a
    // point outside the viewport would not land on it.
    for (HandHistoryCell* cell : panel.view->get_cells())
        if (panel.view->viewport()->rect().contains(panel.centre_of(cell)) && cell->position() > 0) {
            chosen = cell;
            break;
        }
    QVERIFY(chosen);
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(chosen));
    QVERIFY(chosen->is_selected());
    const QPoint seen_at = panel.in_view(chosen, { 0, 0 });

    // Only hand 19 is new; the first 19 entries are equal to those shown before, so their rows,
    // the chosen one among them, must survive. That also keeps the plain pointer usable below.
    hands.summaries[19] = summary(-19);
    hands.records[19] = played_out();
    panel.view->show_hands(hands.summaries, hands.records);
    drop_deleted_rows();
    QCOMPARE(int(panel.view->get_cells().size()), 20);
    QCOMPARE(panel.view->verticalScrollBar()->value(), scrolled);
    // An unchanged scroll value alone would not notice rows moving within the scene, so the row's
    // place on the screen is compared too.
    QCOMPARE(panel.in_view(chosen, { 0, 0 }), seen_at);
    QList<bool> none;
    for (int position = 0; position < 20; ++position)
        none << false;
    QCOMPARE(selection(panel), none);
}

void TestHandHistoryView::changed_hands_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("selected");
    // False in each case below, as show_hands is expected to clear the selection whether or not
    // the selected hand changed.
    QTest::addColumn<bool>("stays_selected");
    QTest::newRow("a changed hand is refreshed in its row")
        << QList<int> { 0, 1, 2 } << QList<int> { 0, 1, 2 } << 1 << 1 << false;
    QTest::newRow("an unchanged hand is unselected like the rest")
        << QList<int> { 0, 1, 2 } << QList<int> { 0, 1, 2, 3 } << -1 << 1 << false;
    QTest::newRow("fewer hands drop the last rows")
        << QList<int> { 0, 1, 2 } << QList<int> { 0, 1 } << -1 << 0 << false;
    // Row 1 showed hand 2 and must now show hand 1, while hand 2 moves to a new third row. The row
    // objects are kept by position, not by hand.
    QTest::newRow("a late record takes its place in order")
        << QList<int> { 0, 2 } << QList<int> { 0, 1, 2 } << -1 << 1 << false;
    QTest::newRow("no hands left") << QList<int> { 0, 1 } << QList<int> {} << -1 << 0 << false;
}

// Rows before the first difference stay; a row that now shows another hand takes it in place; no row
// stays selected; rows past the new end are removed and the scene shrinks to the rest.
void TestHandHistoryView::changed_hands()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(int, changed);
    QFETCH(int, selected);
    QFETCH(bool, stays_selected);
    Panel panel;
    const Hands first = hands_of(before);
    panel.view->show_hands(first.summaries, first.records);
    QList<QPointer<HandHistoryCell>> rows;
    for (HandHistoryCell* cell : panel.view->get_cells())
        rows << cell;
    // The number is a row position, not a hand index: in the late record case row 1 shows hand 2
    // when it is pressed.
    QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, {}, panel.centre_of(panel.row(selected)));
    QVERIFY(panel.row(selected)->is_selected());

    const Hands second = hands_of(after, changed);
    panel.view->show_hands(second.summaries, second.records);
    drop_deleted_rows();
    QStringList wanted;
    for (int index : after)
        wanted << tv::ev_loss_text(index == changed ? -10.0 - index : -index);
    QCOMPARE(losses_shown(panel), wanted);
    // Positions that exist both before and after must hold the same object, even if it shows
    // another hand now. Those past the new end must be gone, which holds only because the deferred
    // deletions were delivered above.
    for (int position = 0; position < rows.size(); ++position) {
        if (position < after.size())
            QVERIFY(rows[position] && panel.row(position) == rows[position].data());
        else
            QVERIFY(!rows[position]);
    }
    QList<bool> selected_rows;
    for (int position = 0; position < after.size(); ++position)
        selected_rows << (stays_selected && position == selected);
    QCOMPARE(selection(panel), selected_rows);
    // The colour can be checked only if the pressed row is still there; with no hands left there
    // is nothing to look at.
    if (selected < after.size())
        QVERIFY(
            near(panel.inside(panel.row(selected)), stays_selected ? COLOR_UI_BLUE_2 : COLOR_UI_GRAY_0, 6));
    // Without rows the scene has to shrink to a height of 0; otherwise it ends at the bottom edge
    // of the last row, with no gap after it.
    qreal height = 0;
    if (!after.isEmpty()) {
        const HandHistoryCell* last = panel.view->get_cells().back();
        height = last->y() + last->size().height();
    }
    QCOMPARE(panel.view->scene()->sceneRect().height(), height);
}

// Makes the application object that widgets need and runs the slots. The moc include has to follow
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestHandHistoryView)
#include "tst_hand_history_view.moc"
