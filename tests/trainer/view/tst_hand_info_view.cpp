/*
 * Checks the column that tells a hand's course as a stack of street and decision cells, from the
 * texts and geometry of single cells up to clicks, clearing and scrolling. Cells are made from
 * plain hand data and appended with add_cell, optionally with a stored step; that step is what
 * makes a cell react to a press. A reacting cell is only announced by a signal, and the listener
 * then sets the selection, a part that Panel::act_as_window plays here. Presses go through the
 * viewport at mapped points, and colours are read from a grabbed image of the whole frame.
 */
#include "support/decimals.h"
#include "support/near.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "trainer/view/window/action_cell.h"
#include "trainer/view/window/gto_trainer_board_cell.h"
#include "trainer/view/window/gto_trainer_hand_info_view.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"

#include <QGraphicsTextItem>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

// Lets a HandInfoCell travel in a QVariant, as the test tables need. It must stand outside any
// namespace and before the first use of the type in a column or a fetch.
Q_DECLARE_METATYPE(tv::HandInfoCell)

using namespace tv;
using tv::test::dec;
using tv::test::near;

namespace {

// Narrow and tall: cells are 0.95 of the width, so 247 wide, and a street cell is about 81.5 high.
constexpr QSize PANEL_SIZE(260, 520);

// The used CHECK earns 1.20 against 1.50 for the bet, hence its difference of -0.30, which is the
// number the headline shows. The ranking is set independently of the EVs: CHECK is BEST here
// although the bet has the higher EV. The cases below start from this cell and change single
// fields.
DecisionCell check_or_bet()
{
    DecisionCell cell;
    cell.pos = "BB";
    cell.frequencies = ActionValues { { "CHECK", 0.6 }, { "BET 2.5", 0.4 } };
    cell.ranking = ActionRankings { { "CHECK", GTOTrainerActionRanking::BEST },
        { "BET 2.5", GTOTrainerActionRanking::OK } };
    cell.evs = ActionValues { { "CHECK", 1.20 }, { "BET 2.5", 1.50 } };
    cell.ev_diffs = ActionValues { { "CHECK", -0.30 }, { "BET 2.5", 0.0 } };
    cell.used_action = "CHECK";
    return cell;
}

// The pot is given as text and turned into a decimal by dec. The street data takes pot, cards and
// name in that order, unlike the arguments here.
HandInfoCell street(const char* name, const char* pot, Cards cards)
{
    return HandInfoCell::street({ dec(pot), std::move(cards), name });
}

// Pairs a label with a state in which only the node is set. The node is the same for every step,
// so tests tell steps apart by the label.
GameStateStep step(const char* label)
{
    TrainerGameState state;
    state.current_node = "r:0";
    return { label, state };
}

// The panel in a white frame, as in the trainer window's top row.
struct Panel {
    // Owns the view as its parent, so the pointer below lives exactly as long as the frame.
    QWidget frame;
    GTOTrainerHandInfoView* view;

    Panel()
    {
        frame.setStyleSheet(QStringLiteral("QWidget { background: white; }"));
        frame.resize(PANEL_SIZE);
        view = new GTOTrainerHandInfoView(&frame);
        view->resize(PANEL_SIZE);
        frame.show();
        QCoreApplication::processEvents();
    }
    // What the trainer window does with a clicked cell.
    void act_as_window()
    {
        // The signal also carries the stored step; the lambda takes only the position, as Qt
        // allows a slot to accept fewer arguments. It holds a pointer to this Panel, which must
        // therefore stay where it is while the view can send.
        QObject::connect(
            view, &GTOTrainerHandInfoView::present_game_state_signal, view, [this](int position) {
                // The old selection has to go first: the other way round, the cell just selected
                // would be cleared as well.
                view->unselect_cells();
                view->select_cell(position);
            });
    }
    // A flop, a hero decision, a turn and a villain decision.
    void fill(bool stored)
    {
        // Cell i belongs to label i, so the flop at 0 has "Start" and the villain's bet at 3 has
        // "BET 2.5". With stored false every cell gets nullopt and so ignores presses. A second
        // call appends four more cells.
        const HandInfoCell cells[]
            = { street("FLOP", "5.5", { "Ah", "Kd", "5c" }), HandInfoCell::hero(check_or_bet()),
                  street("TURN", "5.5", { "7c" }), HandInfoCell::villain(check_or_bet()) };
        const char* labels[] = { "Start", "CHECK", "7c", "BET 2.5" };
        for (int i = 0; i < 4; ++i)
            view->add_cell(cells[i], stored ? StoredStep(step(labels[i])) : std::nullopt);
    }
    QImage drawn()
    {
        // Runs pending layout and paint work before the grab, so that the picture matches the
        // state the test has just set.
        QCoreApplication::processEvents();
        return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The point is in the item's own coordinates and the result in the viewport's, scrolling
    // included.
    QPoint in_view(const QGraphicsItem* item, QPointF local) const
    {
        return view->mapFromScene(item->mapToScene(local));
    }
    QColor color_at(const QGraphicsItem* item, QPointF local)
    {
        return drawn().pixelColor(in_view(item, local));
    }
    // The event enters at the viewport like a real one, so the scene decides which item gets it,
    // and a row or card lying over the cell gets it first.
    void press(const QGraphicsItem* item, QPointF local)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, in_view(item, local));
    }
};

// The columns are action, frequency, EV and ranking, in that order.
QStringList row_texts(const SingleActionRow* row)
{
    return { row->text(0), row->text(1), row->text(2), row->text(3) };
}

} // namespace

class TestHandInfoView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void decision_cell_data();
    void decision_cell();
    void street_cell_data();
    void street_cell();
    void mismatched_type_adds_nothing();
    void list_layout();
    void cells_drawn();
    void train_mode_click_changes_nothing();
    void stored_hand_clicks();
    void clear_empties_the_panel();
    void long_list_scrolls_with_the_wheel();
};

void TestHandInfoView::initTestCase()
{
    test::use_program_folder();
    // Needed before a spy listens to present_game_state_signal, which carries a StoredStep as its
    // second argument.
    qRegisterMetaType<StoredStep>();
}

void TestHandInfoView::decision_cell_data()
{
    QTest::addColumn<HandInfoCell>("cell");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("active");

    // Frequencies are shown as percentages with one decimal, 0.6 as "60.0", and EVs with two, 1.20
    // as "1.20". The OK ranking reads "Correct". The last column is the index of the used action
    // among the action rows.
    QTest::newRow("hero") << HandInfoCell::hero(check_or_bet()) << "BB(EV Diff: -0.30)"
                          << QList<QStringList> { { "CHECK", "60.0", "1.20", "Best" },
                                 { "BET 2.5", "40.0", "1.50", "Correct" } }
                          << 0;
    // The EV differences are still filled in, yet a villain's headline shows the seat alone. The
    // used action is now the second one, so the active row moves to 1.
    DecisionCell bet = check_or_bet();
    bet.pos = "SB";
    bet.used_action = "BET 2.5";
    QTest::newRow("villain, seat alone") << HandInfoCell::villain(bet) << "SB"
                                         << QList<QStringList> { { "CHECK", "60.0", "1.20", "Best" },
                                                { "BET 2.5", "40.0", "1.50", "Correct" } }
                                         << 1;
    // Without any EV tables the EV column stays blank and the hero's headline drops its
    // difference, while frequencies and rankings are shown as before.
    DecisionCell no_evs = check_or_bet();
    no_evs.evs.reset();
    no_evs.ev_diffs.reset();
    QTest::newRow("no EV table") << HandInfoCell::hero(no_evs) << "BB"
                                 << QList<QStringList> { { "CHECK", "60.0", "", "Best" },
                                        { "BET 2.5", "40.0", "", "Correct" } }
                                 << 0;
    // The tables exist but lack entries, which differs from a missing table: only the affected
    // fields go blank. CHECK has no EV while the bet's -0.456 is rounded to "-0.46", and the
    // headline keeps its -0.30 because the differences were left alone.
    DecisionCell missing = check_or_bet();
    missing.evs = ActionValues { { "BET 2.5", -0.456 } };
    missing.ranking = ActionRankings {};
    QTest::newRow("combination missing from the tables")
        << HandInfoCell::hero(missing) << "BB(EV Diff: -0.30)"
        << QList<QStringList> { { "CHECK", "60.0", "", "" }, { "BET 2.5", "40.0", "-0.46", "" } } << 0;
    // The rows are made from the frequencies, so without them none appear even though EVs are
    // present. The index of -1 matches no row.
    DecisionCell no_strategy = check_or_bet();
    no_strategy.frequencies.reset();
    no_strategy.ranking.reset();
    QTest::newRow("no strategy table")
        << HandInfoCell::hero(no_strategy) << "BB(EV Diff: -0.30)" << QList<QStringList> {} << -1;
}

// The headline, the header row and one row per action in the frequencies' order, the used one active.
void TestHandInfoView::decision_cell()
{
    QFETCH(HandInfoCell, cell);
    QFETCH(QString, headline);
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, active);
    Panel panel;
    panel.view->add_cell(cell);
    QCOMPARE(panel.view->cells().size(), std::size_t(1));
    auto* action = qobject_cast<ActionCell*>(panel.view->cells().front());
    // The cast gives null if the view built another kind of cell, so this has to be checked before
    // the pointer is used.
    QVERIFY(action);
    QCOMPARE(action->headline(), headline);
    // The header counts as a row, which is why action i is found at i + 1 in the loop below. With
    // no strategy the header is the only row left.
    QCOMPARE(action->rows().size(), std::size_t(rows.size() + 1));
    const SingleActionRow* header = action->rows().front();
    QCOMPARE(row_texts(header), (QStringList { "", "Freq(%)", "EV(bb)", "Ranking" }));
    QVERIFY(header->is_highlighted());
    QVERIFY(!header->is_selected());
    for (int i = 0; i < rows.size(); ++i) {
        const SingleActionRow* row = action->rows()[std::size_t(i + 1)];
        QCOMPARE(row_texts(row), rows[i]);
        // Selected marks the action taken and highlighted marks the header. The two must not mix:
        // the header is never selected and an action row never highlighted.
        QCOMPARE(row->is_selected(), i == active);
        QVERIFY(!row->is_highlighted());
    }
}

void TestHandInfoView::street_cell_data()
{
    QTest::addColumn<HandInfoCell>("cell");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("pot");
    QTest::addColumn<QStringList>("suits");
    QTest::addColumn<qreal>("first_x");

    // The last letter of a card names its suit, so "7c" must bring the club icon. The flop case
    // also shows that a whole pot of 5 is written with a decimal, as "5.0".
    QTest::newRow("turn") << street("TURN", "12.5", { "7c" }) << "TURN"
                          << "Pot: 12.5" << QStringList { "club" } << 0.6;
    QTest::newRow("flop") << street("FLOP", "5", { "Ah", "Kd", "5s" }) << "FLOP"
                          << "Pot: 5.0" << QStringList { "heart", "diamond", "spade" } << 0.4;
}

// Street, pot and one card per dealt card: a lone card at 0.6 of the width, a flop from 0.4, each card
// 1.2 card widths after the one before, all vertically centred under the header band.
void TestHandInfoView::street_cell()
{
    QFETCH(HandInfoCell, cell);
    QFETCH(QString, headline);
    QFETCH(QString, pot);
    QFETCH(QStringList, suits);
    QFETCH(qreal, first_x);
    Panel panel;
    panel.view->add_cell(cell);
    auto* board = qobject_cast<hand_info::BoardCell*>(panel.view->cells().front());
    QVERIFY(board);
    QCOMPARE(board->headline(), headline);
    QCOMPARE(board->pot_text(), pot);
    const qreal w = board->size().width();
    const qreal h = board->size().height();
    QCOMPARE(h, 0.33 * w);
    QCOMPARE(int(board->cards().size()), suits.size());
    // The header band is made of the headline's font size and a margin. For w = 247 it is 15.4 +
    // 8.2 = 23.7; a card is 0.55 * 81.5 = 44.8 high, and centring it in the remaining 57.8 puts
    // its top at about 30.2.
    const qreal band = w / 16 + w / 30;
    for (int i = 0; i < suits.size(); ++i) {
        const Card* card = board->cards()[std::size_t(i)];
        // Comparing the renderer with the one for the suit's name checks the suit without looking
        // at pixels.
        QCOMPARE(card->suit_icon(), card_suit_renderer(suits[i]));
        QCOMPARE(card->height(), 0.55 * h);
        QCOMPARE(card->pos().x(), first_x * w + 1.2 * card->width() * i);
        QCOMPARE(card->pos().y(), band + (h - band - card->height()) / 2);
    }
    QCOMPARE(board->pot_item()->x(), w / 30);
    QCOMPARE(board->pot_item()->font().pixelSize(), int(w / 18));
}

void TestHandInfoView::mismatched_type_adds_nothing()
{
    // The type and the payload disagree in both ways: a street type with a decision, and a hero
    // type with a street. Each must be dropped without leaving an empty cell or a gap in the list.
    Panel panel;
    panel.view->add_cell({ HandInfoCellType::STREET, check_or_bet() });
    panel.view->add_cell({ HandInfoCellType::HERO, StreetCell { dec("1"), { "7c" }, "TURN" } });
    QVERIFY(panel.view->cells().empty());
}

// Cells at 0.95 of the panel's width, centred, stacked from the top with the gap; a decision cell's
// height follows its rows; the scene is as high as the stack. A resize lays everything out again.
void TestHandInfoView::list_layout()
{
    Panel panel;
    panel.view->set_spacer_factor(0.025);
    panel.fill(false);
    // The second pass resizes cells that are already there. At 260 a cell is 247 wide at x = 6.5
    // with gaps of 6.5; at 200 it is 190 wide at x = 5 with gaps of 5.
    for (int width : { 260, 200 }) {
        panel.frame.resize(width, 900);
        panel.view->resize(width, 900);
        QCoreApplication::processEvents();
        const auto& cells = panel.view->cells();
        qreal y = 0;
        for (const HandInfoCellFrame* cell : cells) {
            QCOMPARE(cell->size().width(), 0.95 * width);
            QCOMPARE(cell->pos().x(), 0.025 * width);
            QCOMPARE(cell->pos().y(), y);
            y += cell->size().height() + 0.025 * width;
        }
        // The loop has added a gap below the last cell that the scene does not contain, so it is
        // taken off.
        QCOMPARE(panel.view->scene()->sceneRect().height(), y - 0.025 * width);

        auto* decision = qobject_cast<ActionCell*>(cells[1]);
        const qreal w = decision->size().width();
        const QGraphicsTextItem* headline = decision->headline_item();
        QCOMPARE(headline->pos(), QPointF(w / 30, w / 120));
        QCOMPARE(headline->font().pixelSize(), int(w / 16));
        // The rows start a little below the headline, at 1.1 times its height, and then follow
        // each other without gaps. As the text height depends on the font, it is taken from the
        // item and not from a fixed number.
        qreal row_y = headline->y() + 1.1 * headline->boundingRect().height();
        for (const SingleActionRow* row : decision->rows()) {
            QCOMPARE(row->pos(), QPointF(w / 120, row_y));
            // A margin of w / 120 on each side leaves 118 / 120 of the width: 242.9 of 247, and a
            // 13th of that, 18.7, is the row height.
            QCOMPARE(row->size(), QSizeF(w * (1 - 2.0 / 120), w * (1 - 2.0 / 120) / 13));
            QCOMPARE(row->text_rect(1).left(), 0.3 * row->size().width());
            QCOMPARE(row->text_rect(3).left(), 0.74 * row->size().width());
            row_y += row->size().height();
        }
        // The cell ends w / 30 below its last row, so its height grows with the number of actions.
        // The height factor is the same height as a share of the width.
        QCOMPARE(decision->size().height(), row_y + w / 30);
        QCOMPARE(decision->height_factor(), (row_y + w / 30) / w);
    }
}

// Blue frame and header band, grey inside, light blue when selected; the taken action's row blue.
void TestHandInfoView::cells_drawn()
{
    Panel panel;
    panel.fill(true);
    auto* decision = qobject_cast<ActionCell*>(panel.view->cells()[1]);
    const qreal w = decision->size().width();
    const qreal h = decision->size().height();
    const qreal band = w / 16 + w / 30;
    // At 0.97 of the width the point is to the right of the headline text, so it hits the band's
    // own colour. The next one lies 1.5 pixels inside the right edge, on the frame line.
    QVERIFY(near(panel.color_at(decision, { 0.97 * w, band / 2 }), COLOR_UI_BLUE_3, 6));
    QVERIFY(near(panel.color_at(decision, { w - 1.5, 0.5 * h }), COLOR_UI_BLUE_3, 6));
    // The space under the rows is w / 30 high, so w / 60 above the bottom is its middle and shows
    // the cell's plain background.
    QVERIFY(near(panel.color_at(decision, { 0.97 * w, h - w / 60 }), COLOR_UI_GRAY_0, 6));
    // Row 0 is the header, so 1 is the CHECK that was taken and 2 the bet that was not. The points
    // lie at 0.95 of the row's width, near its right end, and are mapped to the cell because
    // color_at expects the cell's coordinates.
    const SingleActionRow* taken = decision->rows()[1];
    const QPointF in_taken
        = taken->mapToParent(QPointF(0.95 * taken->size().width(), taken->size().height() / 2));
    QVERIFY(near(panel.color_at(decision, in_taken), COLOR_UI_BLUE_2, 6));
    const SingleActionRow* other = decision->rows()[2];
    const QPointF in_other
        = other->mapToParent(QPointF(0.95 * other->size().width(), other->size().height() / 2));
    QVERIFY(near(panel.color_at(decision, in_other), COLOR_UI_GRAY_0, 6));

    // Set directly, without a press, so no listener is needed. The cell and the row not taken turn
    // light blue, while the taken row must keep its stronger blue and stay visible.
    panel.view->select_cell(1);
    QVERIFY(near(panel.color_at(decision, { 0.97 * w, h - w / 60 }), COLOR_UI_BLUE_1, 6));
    QVERIFY(near(panel.color_at(decision, in_other), COLOR_UI_BLUE_1, 6));
    QVERIFY(near(panel.color_at(decision, in_taken), COLOR_UI_BLUE_2, 6));

    // The card is drawn where the street cell put it.
    auto* turn = qobject_cast<hand_info::BoardCell*>(panel.view->cells()[2]);
    const Card* card = turn->cards().front();
    const QPointF card_corner = card->mapToParent(QPointF(0.2 * card->width(), 0.5 * card->height()));
    QVERIFY(near(panel.color_at(turn, card_corner), COLOR_WHITE, 6));
}

// Without stored steps no cell reacts to a press.
void TestHandInfoView::train_mode_click_changes_nothing()
{
    Panel panel;
    // The listener is connected although no signal is expected: a wrongly sent one would then also
    // change the selection and the picture.
    panel.act_as_window();
    panel.fill(false);
    QSignalSpy spy(panel.view, &GTOTrainerHandInfoView::present_game_state_signal);
    const QImage before = panel.drawn();
    const HandInfoCellFrame* decision = panel.view->cells()[1];
    panel.press(decision, { decision->size().width() / 2, decision->size().height() / 2 });
    // A direct call skips the mouse handling, so this shows that the missing step itself stops the
    // click and not only the way the press is passed on.
    panel.view->click_cell(0);
    QCOMPARE(spy.count(), 0);
    for (const HandInfoCellFrame* cell : panel.view->cells())
        QVERIFY(!cell->is_selected());
    QCOMPARE(panel.drawn(), before);
}

// A stored hand: the first cell is clicked at once and stays selected with its step; a press on a row
// or a card is a press on its cell, and only the last clicked cell stays selected.
void TestHandInfoView::stored_hand_clicks()
{
    Panel panel;
    panel.act_as_window();
    panel.fill(true);
    QSignalSpy spy(panel.view, &GTOTrainerHandInfoView::present_game_state_signal);
    // Stands for the click made on opening a stored hand. The spy was set up after fill, so its
    // count covers only the clicks that follow.
    panel.view->click_cell(0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    const auto first = spy.at(0).at(1).value<StoredStep>();
    QVERIFY(first.has_value());
    QCOMPARE(first->first, std::string("Start"));
    QVERIFY(panel.view->cells()[0]->is_selected());

    auto* decision = qobject_cast<ActionCell*>(panel.view->cells()[3]);
    const SingleActionRow* row = decision->rows()[2];
    // Row 2 is the bet's row in the villain's cell at position 3. The signal has to name the cell,
    // 3, and bring that cell's step, not anything about the row.
    panel.press(decision, row->mapToParent(QPointF(row->size().width() / 2, row->size().height() / 2)));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 3);
    QCOMPARE(spy.at(1).at(1).value<StoredStep>()->first, std::string("BET 2.5"));

    auto* turn = qobject_cast<hand_info::BoardCell*>(panel.view->cells()[2]);
    const Card* card = turn->cards().front();
    panel.press(turn, card->mapToParent(QPointF(card->width() / 2, card->height() / 2)));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), 2);
    // A card has a selected state of its own, which has to stay off when the press is passed to
    // its cell.
    QVERIFY(!card->is_selected());
    for (const HandInfoCellFrame* cell : panel.view->cells())
        QCOMPARE(cell->is_selected(), cell == turn);
    const QSizeF size = turn->size();
    // At 0.2 of the width the point is left of the lone card, which starts at 0.6, and it lies
    // just above the lower edge, so the cell's background is read.
    QVERIFY(near(
        panel.color_at(turn, { 0.2 * size.width(), size.height() - size.width() / 60 }), COLOR_UI_BLUE_1, 6));
}

void TestHandInfoView::clear_empties_the_panel()
{
    Panel panel;
    // Taken before any cell exists, as the picture that clearing has to bring back exactly.
    const QImage empty = panel.drawn();
    panel.fill(true);
    QVERIFY(panel.drawn() != empty);
    panel.view->clear_cells();
    QVERIFY(panel.view->cells().empty());
    QCOMPARE(panel.view->scene()->sceneRect().height(), 0.0);
    QCOMPARE(panel.drawn(), empty);
    // A cell added after clearing must start again at position 0. The position is what a click
    // reports, so a stale count would name the wrong cell.
    panel.view->add_cell(street("FLOP", "5.5", { "Ah", "Kd", "5c" }));
    QCOMPARE(panel.view->cells().front()->position(), 0);
}

void TestHandInfoView::long_list_scrolls_with_the_wheel()
{
    Panel panel;
    // Twelve cells: the six street cells alone take about 489 of the 520 pixels, and the six
    // decision cells carry the list well past the end.
    for (int i = 0; i < 3; ++i)
        panel.fill(false);
    QVERIFY(panel.view->scene()->sceneRect().height() > PANEL_SIZE.height());
    QVERIFY(!panel.view->verticalScrollBar()->isVisible());
    const HandInfoCellFrame* first = panel.view->cells().front();
    // The list must start at the top after filling, as otherwise a negative y below would not
    // prove that the wheel moved it.
    QCOMPARE(panel.in_view(first, { 0, 0 }).y(), 0);
    const QImage before = panel.drawn();
    const QPoint centre(PANEL_SIZE.width() / 2, PANEL_SIZE.height() / 2);
    QWheelEvent wheel(centre, panel.view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the new scroll position can be read on the next
    // line.
    QApplication::sendEvent(panel.view->viewport(), &wheel);
    QVERIFY(panel.in_view(first, { 0, 0 }).y() < 0);
    QVERIFY(panel.drawn() != before);
}

// Provides main with the application object; the moc output below belongs to the test class
// defined in this source.
QTEST_MAIN(TestHandInfoView)
#include "tst_hand_info_view.moc"
