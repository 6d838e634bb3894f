/*
 * Checks single playing cards and the card selector panel by building a small graphics scene,
 * driving it with setters, model changes and simulated clicks, then comparing state, geometry,
 * signals and rendered pixels. Test bodies that use the two scene helpers make them anew as
 * locals, so no item or selection passes from one test row to the next. Where a test has a
 * companion function with the _data suffix, Qt Test runs the body once per row that function adds.
 * Board changes enter through the model and clicks through the grid cards, while results are read
 * back from the panel and its signals.
 */
#include "view_test_support.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "widgets/custom_button.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QTest>

using namespace tv;

namespace {

// No drawn colour is near it, nor any blend of one with it.
const QColor BACKGROUND = QColor(255, 0, 255);
// The expected suit colours are spelled out here, whereas the other expected colours come from
// named palette constants. HEART also serves the selector tests, which count it to the right of
// the grid to tell whether chosen cards are drawn there.
const QColor HEART = QColor("#ba2727");
const QColor SPADE = QColor("#363c45");

// The scene drawn shape by shape, as a recording played back: no kept pixels take part.
QImage render_shapes(QGraphicsScene& scene, const QRectF& source, const QColor& background)
{
    // The recording has to be ended before it is played. The target rectangle starts at (0, 0), so
    // the source's top left corner lands on pixel (0, 0) even when the source begins at a negative
    // coordinate. The image is filled first because a new QImage holds undefined pixels.
    QPicture shapes;
    QPainter recorder(&shapes);
    scene.render(&recorder, QRectF(QPointF(0, 0), source.size()), source);
    recorder.end();
    QImage image(source.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    shapes.play(&painter);
    return image;
}

// A card 100 x 156 on a plain parent of that height.
struct CardScene {
    // The scene takes ownership of root through addItem, and the card is created with root as its
    // parent, so the raw pointers below are only for access and must not be deleted by a test.
    QGraphicsScene scene;
    test::SizedRoot* root = nullptr;
    Card* card = nullptr;
    CardScene(const QString& id, const QString& suit)
    {
        root = new test::SizedRoot(QSizeF(300, 156));
        scene.addItem(root);
        // Factor 1.0 takes the full parent height of 156, and the width follows as 156 / 1.56 =
        // 100. At x = 100 in a parent 300 wide, the card has 100 free on both sides.
        card = new Card(1.0, suit, root);
        card->set_id(id);
        card->setPos(100, 0);
    }
    QImage picture() const { return test::render_item(card, BACKGROUND); }
};

// The panel as the spot chooser makes it: as wide as a 600 x 50 bar, six times as high.
struct SelectorScene {
    QGraphicsScene scene;
    PostflopPokerTableModel model;
    test::SizedRoot* bar = nullptr;
    CardSelectorContainer* panel = nullptr;
    SelectorScene()
    {
        bar = new test::SizedRoot(QSizeF(600, 50));
        scene.addItem(bar);
        panel = new CardSelectorContainer(1, 6, &model, "Select Flop...", bar);
    }
    void click(const QString& card) { test::click_item(panel->grid_card(card)); }
    // Goes through the model and not the panel, so each use also checks that the panel reacts to a
    // board change by itself.
    void set_board(const std::vector<std::string>& board) { model.set_board(board); }
};

} // namespace

// Qt Test calls the private slots by name, so a data function must keep its test's exact name plus
// _data, or its rows no longer reach that test.
class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test. The language has to be set before a panel is built,
        // because the tests compare its title and button texts with English strings.
        test::use_program_folder();
        Localizable::set_language("en");
    }

    void card_size_follows_parent();
    void card_looks_data();
    void card_looks();
    void changed_card_draws_as_new_data();
    void changed_card_draws_as_new();
    void card_click_data();
    void card_click();

    void selector_layout();
    void flop_selection_data();
    void flop_selection();
    void turn_card_replaces_first_and_accept_adds_board();
    void board_follows_model_data();
    void board_follows_model();
    void blocked_cards_take_no_clicks();
    void reset_and_buttons();
};

// The factor applies to the parent's height alone: 0.5 * 312 = 156 high and 156 / 1.56 = 100 wide.
// Halving the parent's height while its width stays 400 must halve both card sides, with no call
// made on the card itself.
void TestCards::card_size_follows_parent()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(400, 312));
    scene.addItem(root);
    auto* card = new Card(0.5, "spade", root);
    QCOMPARE(card->geometry().size(), QSizeF(100, 156));
    QCOMPARE(card->boundingRect(), QRectF(0, 0, 100, 156));
    root->resize_to(QSizeF(400, 156));
    QCOMPARE(card->geometry().size(), QSizeF(50, 78));
}

// The values streamed into each row must follow the order of the addColumn calls, since Qt Test
// matches them by position and type.
void TestCards::card_looks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("suit");
    QTest::addColumn<bool>("half");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QColor>("suit_color");

    QTest::newRow("full ace of spades") << "As"
                                        << "spade" << false << false << SPADE;
    QTest::newRow("full king of hearts") << "Kh"
                                         << "heart" << false << false << HEART;
    QTest::newRow("half card face") << "Qh"
                                    << "heart" << true << false << HEART;
    QTest::newRow("half card back") << "Qh"
                                    << "heart" << true << true << HEART;
    QTest::newRow("back on a full card is ignored") << "Ts"
                                                    << "spade" << false << true << SPADE;
}

void TestCards::card_looks()
{
    QFETCH(QString, id);
    QFETCH(QString, suit);
    QFETCH(bool, half);
    QFETCH(bool, back);
    QFETCH(QColor, suit_color);

    CardScene s(id, suit);
    s.card->set_show_half_card(half);
    s.card->set_show_card_back(back);
    const QImage image = s.picture();
    // The back needs both flags. With half = false and back = true the result is false, so that
    // row still expects a visible rank and suit.
    const bool shows_back = half && back;
    // Both areas keep clear of the middle line at y = 78: upper covers y 6 to 77 inside the
    // border, lower starts at 84. Edge or border pixels there cannot disturb the counts.
    const QRect upper(6, 6, 88, 72);
    const QRect lower(0, 84, 100, 72);

    QCOMPARE(s.card->rank_label()->toPlainText(), id.left(1));
    QCOMPARE(s.card->rank_label()->isVisible(), !shows_back);
    // The rank is searched for in the upper half only, but the suit in the whole picture, because
    // the icon sits above the middle on a half card and below it on a full one.
    const int rank_pixels = test::count_color(image, upper, COLOR_UI_GRAY_3, 20);
    const int suit_pixels = test::count_color(image, suit_color, 20);
    if (shows_back) {
        QCOMPARE(rank_pixels, 0);
        QCOMPARE(suit_pixels, 0);
        QVERIFY(test::near(image.pixelColor(50, 40), COLOR_UI_BLUE_2, 2));
    } else {
        QVERIFY2(rank_pixels > 20, qPrintable(QString::number(rank_pixels)));
        QVERIFY2(suit_pixels > 50, qPrintable(QString::number(suit_pixels)));
        // The rank sits left of the icon on a half card, above it on a full one.
        const QRectF icon = s.card->suit_icon_rect();
        // Brings the label's box into the card's coordinates, the ones the icon rectangle uses, so
        // the two can be compared. The full card case below allows the boxes to overlap by one
        // unit.
        const QRectF rank = s.card->rank_label()->mapRectToParent(s.card->rank_label()->boundingRect());
        if (half)
            QVERIFY(rank.center().x() < icon.left() && icon.bottom() <= 78);
        else
            QVERIFY(rank.bottom() <= icon.top() + 1 && icon.top() >= 78);
    }
    // A half card leaves its lower part undrawn.
    const int lower_body = test::count_color(image, lower, COLOR_WHITE, 2);
    if (half)
        QCOMPARE(lower_body, 0);
    else
        QVERIFY(lower_body > 1000);
}

// A card drawn, changed and drawn again shows what a card made in the new state shows, and what its
// shapes drawn one by one show, whatever faces earlier cards left behind.
void TestCards::changed_card_draws_as_new_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("selected") << "selected";
    QTest::newRow("border not redrawn") << "no redraw";
    QTest::newRow("half card") << "half";
    QTest::newRow("back shown") << "back";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("parent height") << "height";
    QTest::newRow("moved by a fraction") << "fraction";
}

void TestCards::changed_card_draws_as_new()
{
    QFETCH(QString, change);
    CardScene drawn("Kh", "heart");
    // A fixed part of the scene, so a move shows.
    const auto picture
        = [](CardScene& s) { return test::render_scene(s.scene, QRectF(95, -5, 120, 170), BACKGROUND); };
    // This first drawing must come before the changes, so that anything the card keeps from it
    // belongs to the old state. The fresh card gets the same changes before it is ever drawn,
    // which makes it the reference.
    const QImage first = picture(drawn);
    CardScene fresh("Kh", "heart");
    for (CardScene* s : { &drawn, &fresh }) {
        if (change == "selected" || change == "no redraw")
            s->card->set_is_selected(true);
        // Follows the selection on purpose: the card is then selected but must look as it did
        // before, which the comparison with the first picture checks.
        if (change == "no redraw")
            s->card->set_redraw(false);
        if (change == "half" || change == "back")
            s->card->set_show_half_card(true);
        if (change == "back")
            s->card->set_show_card_back(true);
        if (change == "disabled")
            s->card->set_is_disabled(true);
        // The card shrinks with its parent to 120 high and 120 / 1.56, about 76.9, wide, so a face
        // kept at the old size would show.
        if (change == "height")
            s->root->resize_to(QSizeF(300, 120));
        // Moves the card off whole pixels, by 0.4 across and 0.3 down, so its edges fall
        // differently on the pixel grid.
        if (change == "fraction")
            s->card->setPos(100.4, 0.3);
    }
    const QImage again = picture(drawn);
    QCOMPARE(again, picture(fresh));
    // Copied face pixels may round a smoothed edge one level apart from shapes drawn onto the ground.
    QVERIFY(test::largest_difference(again, render_shapes(fresh.scene, QRectF(95, -5, 120, 170), BACKGROUND))
        <= 1);
    // Guards the test itself: apart from the two rows named here, a change must alter the picture,
    // otherwise the comparisons above would pass without having tested anything.
    QCOMPARE(again == first, change == "nothing" || change == "no redraw");
    // Another suit at the same size shows its own icon.
    CardScene other("Ks", "spade");
    // Same rank and size as the first card, so a face looked up without regard to the suit would
    // make the two pictures equal.
    QVERIFY(picture(other) != first);
}

// Selection and signal are expected separately: a card that is not selectable still reports its
// click (1 signal, not selected), while a disabled one does neither. Two clicks give two signals
// but end unselected.
void TestCards::card_click_data()
{
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("redraw");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("signals");
    QTest::addColumn<bool>("blue_border");

    QTest::newRow("selectable card shows the selection") << true << true << false << 1 << true << 1 << true;
    QTest::newRow("second click deselects") << true << true << false << 2 << false << 2 << false;
    QTest::newRow("redraw off flips without a visible change")
        << true << false << false << 1 << true << 1 << false;
    QTest::newRow("not selectable only reports") << false << true << false << 1 << false << 1 << false;
    QTest::newRow("disabled takes no click") << true << true << true << 1 << false << 0 << false;
}

void TestCards::card_click()
{
    QFETCH(bool, selectable);
    QFETCH(bool, redraw);
    QFETCH(bool, disabled);
    QFETCH(int, clicks);
    QFETCH(bool, selected);
    QFETCH(int, signals);
    QFETCH(bool, blue_border);

    CardScene s("9c", "club");
    s.card->set_is_selectable(selectable);
    s.card->set_redraw(redraw);
    s.card->set_is_disabled(disabled);
    QCOMPARE(s.card->opacity(), disabled ? 0.6 : 1.0);
    // Taken after the three setters, so any difference from the later picture comes from the
    // clicks alone and not from, say, the 0.6 opacity of a disabled card.
    const QImage before = s.picture();
    QSignalSpy spy(s.card, &Card::clicked_signal);
    for (int i = 0; i < clicks; ++i)
        test::click_item(s.card);

    QCOMPARE(s.card->is_selected(), selected);
    // Counted right after the clicks without waiting, so the card has to emit its signal while the
    // click is being handled.
    QCOMPARE(spy.count(), signals);
    if (signals > 0)
        QCOMPARE(spy.first().first().toString(), QStringLiteral("9c"));
    const QImage after = s.picture();
    // Inside the border stroke on the left edge.
    QCOMPARE(test::near(after.pixelColor(2, 78), COLOR_UI_BLUE_3, 4), blue_border);
    // Without a blue border the picture must match exactly, which also proves that a second click
    // restores the unselected look completely.
    if (!blue_border)
        QCOMPARE(after, before);
}

void TestCards::selector_layout()
{
    SelectorScene s;
    CardSelectorContainer* p = s.panel;
    QCOMPARE(p->geometry().size(), QSizeF(600, 300));
    QCOMPARE(int(p->grid_cards().size()), 52);
    QCOMPARE(p->mode(), CardSelectorMode::FLOP);

    // With a panel 300 high this gives a card about 34.884 high and 22.361 wide. The exact
    // positions checked below follow from these two values.
    const qreal ch = 300.0 * 5 / 43;
    const qreal cw = ch / 1.56;
    // Rows hearts, spades, clubs, diamonds; columns 2 to A.
    QCOMPARE(p->grid_card("2h")->pos(), QPointF(40, 80));
    QCOMPARE(p->grid_card("2h")->geometry().size(), QSizeF(cw, ch));
    QCOMPARE(p->grid_card("Ad")->row_ind(), 3);
    QCOMPARE(p->grid_card("Ad")->column_ind(), 12);
    // Columns advance by 11/9 of a card width: 40 + 12 * 27.3306 = 367.966. Rows advance by 9/7 of
    // a card height: 80 + 3 * 44.8505 = 214.551.
    QVERIFY(qAbs(p->grid_card("Ad")->pos().x() - 367.966) < 0.01);
    QVERIFY(qAbs(p->grid_card("Ad")->pos().y() - 214.551) < 0.01);
    QVERIFY(qAbs(p->grid_card("Ts")->pos().y() - (80 + 9.0 / 7 * ch)) < 0.01);

    CustomButton* accept = p->accept_button();
    CustomButton* cancel = p->cancel_button();
    QCOMPARE(accept->text(), QStringLiteral("Accept"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(qAbs(accept->width() - 600.0 / 7) < 1e-9);
    QCOMPARE(accept->height(), 30.0);
    // The bottoms of the two buttons lie 34.286 apart, which is the button height of 30 plus a gap
    // of 30 / 7.
    QVERIFY(qAbs(accept->geometry().bottom() - 209.435) < 0.01);
    QVERIFY(qAbs(cancel->geometry().bottom() - 243.721) < 0.01);
    // 390.328 is the right edge of the grid, 367.966 + 22.361, and 209.672 is what remains up to
    // 600. The buttons are centred in that strip.
    QVERIFY(qAbs(accept->geometry().center().x() - (390.328 + 209.672 / 2)) < 0.01);
    QCOMPARE(cancel->geometry().center().x(), accept->geometry().center().x());

    // The title is drawn in the top band, the right area stays empty until cards are chosen.
    const QImage empty = test::render_item(p, BACKGROUND);
    QCOMPARE(p->title_item()->toPlainText(), QStringLiteral("Select Flop..."));
    QVERIFY(test::count_color(empty, QRect(60, 0, 200, 50), COLOR_UI_GRAY_2, 20) > 30);
    // Starts just right of the grid's edge at 390.3 and ends at y = 175, above the Accept button's
    // top at about 179.4, so only the enlarged chosen cards can put heart colour here.
    const QRect selection_area(395, 100, 205, 75);
    QCOMPARE(test::count_color(empty, selection_area, HEART, 30), 0);

    s.click("Ah");
    s.click("Kh");
    s.click("Qh");
    const auto& chosen = p->selection();
    QCOMPARE(int(chosen.size()), 3);
    // A chosen card is 50 high and about 32.05 wide. Cards are a quarter width apart, so three
    // take 3 + 2 * 0.25 = 3.5 widths, and the third starts 2 * 1.25 = 2.5 widths after the first.
    const qreal sw = 50 / 1.56;
    QVERIFY(qAbs(chosen[0].second->pos().x() - (390.328 + (209.672 - 3.5 * sw) / 2)) < 0.01);
    QVERIFY(qAbs(chosen[2].second->pos().x() - chosen[0].second->pos().x() - 2.5 * sw) < 1e-9);
    QVERIFY(qAbs(chosen[1].second->pos().y() - (300 - 55 - 50.0 / 3) / 2) < 1e-9);
    const QImage filled = test::render_item(p, BACKGROUND);
    QVERIFY(test::count_color(filled, selection_area, HEART, 30) > 100);
}

// An empty confirmed list means that no signal is expected at all, not a signal carrying an empty
// list.
void TestCards::flop_selection_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("confirmed");

    QTest::newRow("three cards confirm in click order") << QStringList { "7d", "Ah",
        "2c" } << QStringList { "7d", "Ah", "2c" } << QStringList { "7d", "Ah", "2c" };
    QTest::newRow("fourth card replaces the third") << QStringList { "7d", "Ah", "2c",
        "Ks" } << QStringList { "7d", "Ah", "Ks" } << QStringList { "7d", "Ah", "Ks" };
    QTest::newRow("two cards confirm nothing")
        << QStringList { "7d", "Ah" } << QStringList { "7d", "Ah" } << QStringList {};
    QTest::newRow("clicking a chosen card again removes it")
        << QStringList { "7d", "Ah", "7d" } << QStringList { "Ah" } << QStringList {};
}

void TestCards::flop_selection()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, confirmed);

    SelectorScene s;
    QSignalSpy spy(s.panel, &CardSelectorContainer::selection_confirmed_signal);
    for (const QString& card : clicks)
        s.click(card);
    QCOMPARE(s.panel->selected_cards(), selection);
    // Goes through the whole grid, so a card pushed out of the choice, such as 2c when Ks replaces
    // it, must lose its selected mark too.
    for (const auto& entry : s.panel->grid_cards())
        QCOMPARE(entry.second->is_selected(), selection.contains(entry.first));
    // Only the chosen cards are in the right area as larger cards.
    int shown = 0;
    // Grid cards are about 34.9 high at this panel size, so a height of exactly 50 picks out the
    // enlarged cards.
    for (QGraphicsItem* item : s.panel->childItems())
        if (auto* card = dynamic_cast<Card*>(item); card && card->height() == 50)
            ++shown;
    QCOMPARE(shown, selection.size());

    s.panel->selection_confirmed();
    QCOMPARE(spy.count(), confirmed.isEmpty() ? 0 : 1);
    if (!confirmed.isEmpty())
        QCOMPARE(spy.first().first().toStringList(), confirmed);
    // Confirming neither hides the panel nor clears the choice.
    QVERIFY(s.panel->isVisible());
    QCOMPARE(s.panel->selected_cards(), selection);
}

void TestCards::turn_card_replaces_first_and_accept_adds_board()
{
    SelectorScene s;
    s.set_board({ "Ah", "Kd", "5c" });
    QCOMPARE(s.panel->mode(), CardSelectorMode::TURN);
    QCOMPARE(s.panel->title_item()->toPlainText(), QStringLiteral("Select Turn..."));
    QSignalSpy spy(s.panel, &CardSelectorContainer::selection_confirmed_signal);
    // In turn mode the choice holds one card: 9h pushes out 2s, where in flop mode the two would
    // stand side by side.
    s.click("2s");
    s.click("9h");
    QCOMPARE(s.panel->selected_cards(), QStringList { "9h" });
    QVERIFY(!s.panel->grid_card("2s")->is_selected());
    s.panel->selection_confirmed();
    QCOMPARE(spy.count(), 1);
    // The chosen card is appended after the three board cards, so a listener receives the complete
    // new board in order.
    QCOMPARE(spy.first().first().toStringList(), (QStringList { "Ah", "Kd", "5c", "9h" }));
    // The emitted list is a copy: the blocked cards stay the board.
    QCOMPARE(s.panel->blocked_cards(), (QStringList { "Ah", "Kd", "5c" }));
}

void TestCards::board_follows_model_data()
{
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<CardSelectorMode>("mode");
    // Qt Test stores a string literal streamed into a row as a QString, which is why the plain
    // literals below fit this column.
    QTest::addColumn<QString>("title");

    QTest::newRow("empty board: flop") << QStringList {} << CardSelectorMode::FLOP << "Select Flop...";
    QTest::newRow("flop on board: turn")
        << QStringList { "Ah", "Kd", "5c" } << CardSelectorMode::TURN << "Select Turn...";
    QTest::newRow("turn on board: river")
        << QStringList { "Ah", "Kd", "5c", "Td" } << CardSelectorMode::RIVER << "Select River...";
    QTest::newRow("five cards keep the river")
        << QStringList { "Ah", "Kd", "5c", "Td", "2s" } << CardSelectorMode::RIVER << "Select River...";
}

void TestCards::board_follows_model()
{
    QFETCH(QStringList, board);
    QFETCH(CardSelectorMode, mode);
    QFETCH(QString, title);

    SelectorScene s;
    // Start from a river board so every row shows a change (or its absence).
    s.set_board({ "3h", "3s", "3c", "3d" });
    std::vector<std::string> cards;
    for (const QString& card : board)
        cards.push_back(card.toStdString());
    s.set_board(cards);
    QCOMPARE(s.panel->mode(), mode);
    QCOMPARE(s.panel->title_item()->toPlainText(), title);
    QCOMPARE(s.panel->blocked_cards(), board);
    // No row contains any of the four threes set first, so this also proves that cards blocked by
    // the previous board are freed again.
    for (const auto& entry : s.panel->grid_cards())
        QCOMPARE(entry.second->is_disabled(), board.contains(entry.first));
}

void TestCards::blocked_cards_take_no_clicks()
{
    SelectorScene s;
    s.set_board({ "Ah", "Kh", "5c" });
    Card* blocked = s.panel->grid_card("Kh");
    Card* open = s.panel->grid_card("Qh");
    QCOMPARE(blocked->opacity(), 0.6);
    s.click("Kh");
    QVERIFY(!blocked->is_selected());
    QVERIFY(s.panel->selected_cards().isEmpty());

    // Drawn lighter: the heart of a blocked card is the heart seen through 60 % opacity.
    const QImage image = test::render_item(s.panel, BACKGROUND);
    // The picture starts at the panel's top left corner, so a scene position has to be shifted by
    // the panel's own before it can serve as a pixel position.
    const QPoint panel_origin = s.panel->scenePos().toPoint();
    auto icon_centre = [&](Card* card) {
        return card->mapToScene(card->suit_icon_rect().center()).toPoint() - panel_origin;
    };
    QVERIFY(test::near(image.pixelColor(icon_centre(open)), HEART, 6));
    // Over a ground of 255, the heart's red of 186 becomes 0.6 * 186 + 0.4 * 255, about 214, and
    // its green and blue of 39 become about 125.
    QVERIFY(test::near(image.pixelColor(icon_centre(blocked)), test::blend(HEART, COLOR_WHITE, 0.6), 6));

    // Also lifts the block, unlike reset_selection, which is used further down to clear a choice.
    // The click afterwards shows that Kh really accepts input again and does not merely look
    // enabled.
    s.panel->reset_selector();
    QVERIFY(!blocked->is_disabled());
    QCOMPARE(blocked->opacity(), 1.0);
    QVERIFY(s.panel->blocked_cards().isEmpty());
    s.click("Kh");
    QCOMPARE(s.panel->selected_cards(), QStringList { "Kh" });
}

void TestCards::reset_and_buttons()
{
    SelectorScene s;
    QSignalSpy confirmed(s.panel, &CardSelectorContainer::selection_confirmed_signal);
    QSignalSpy cancelled(s.panel, &CardSelectorContainer::selection_cancelled_signal);
    s.click("Ah");
    s.click("Kh");
    s.click("Qh");

    test::click_item(s.panel->accept_button());
    // QSignalSpy::wait only counts signals that arrive after it is called, so the button must
    // report its click later through the event loop. If it emitted during the click itself, this
    // would time out and fail.
    QVERIFY(confirmed.wait(2000));
    QCOMPARE(confirmed.first().first().toStringList(), (QStringList { "Ah", "Kh", "Qh" }));
    test::click_item(s.panel->cancel_button());
    QVERIFY(cancelled.wait(2000));
    // Cancel only reports: the three cards stay chosen until reset_selection is called.
    QCOMPARE(s.panel->selected_cards().size(), 3);

    s.panel->reset_selection();
    QVERIFY(s.panel->selected_cards().isEmpty());
    for (const auto& entry : s.panel->grid_cards())
        QVERIFY(!entry.second->is_selected());
    const QImage image = test::render_item(s.panel, BACKGROUND);
    // The same area held more than 100 heart pixels with these three cards in the layout test, so
    // zero here means the enlarged cards are gone from the drawing too.
    QCOMPARE(test::count_color(image, QRect(395, 100, 205, 75), HEART, 30), 0);
}

// Supplies main and the application object that the graphics items and fonts need. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCards)
#include "tst_cards.moc"
