/*
 * Checks the drawn poker table: the size and position of its seats, chips, pot, dealer button and
 * board cards, how they are painted, and how they follow the preflop and postflop models. A
 * TableScene builds a model of the wanted type and a table bound to it; tests then either set an
 * element directly or change the model and read the result from the table's items. Painting is
 * checked by rendering an item or a scene region over a marker colour and counting pixels near a
 * palette colour. Expected positions are absolute numbers for a table of 920 x 460.
 */
#include "view_test_support.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/chips_bet.h"
#include "viewer/view/table/dealer_button.h"
#include "viewer/view/table/pot_chips.h"
#include "viewer/view/table/seat.h"
#include "viewer/view/table/table_container.h"

#include <QGraphicsTextItem>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tv;

namespace {

// A loud magenta that marks what was left unpainted: a pixel still in this colour was not covered
// by the item.
const QColor BACKGROUND = QColor(255, 0, 255);

// A table of 920 x 460 (seat 235.11 x 51.11, chips 28.75 x 57.5, pot 92 x 46, button 28.75).
struct TableScene {
    // Owns the table once it is added, so the raw pointer below is only for access.
    QGraphicsScene scene;
    std::unique_ptr<QObject> model;
    TableContainer* table = nullptr;
    // The share of 0.5 of the default rectangle's height would be 500, but the table is capped at
    // half the width, hence 460.
    explicit TableScene(TableType type, QRectF rect = QRectF(0, 0, 920, 1000))
    {
        if (type == TableType::PREFLOP_T)
            model = std::make_unique<PreflopPokerTableModel>();
        else
            model = std::make_unique<PostflopPokerTableModel>();
        table = new TableContainer(rect, 0.5, model.get());
        scene.addItem(table);
        // The scene is given no rectangle of its own here, so the geometry is applied by hand.
        table->update_geometry(rect);
    }
    // An unchecked cast: call the accessor that matches the type given to the constructor, as the
    // other one would treat the model as an unrelated class.
    PreflopPokerTableModel* preflop() { return static_cast<PreflopPokerTableModel*>(model.get()); }
    PostflopPokerTableModel* postflop() { return static_cast<PostflopPokerTableModel*>(model.get()); }
    QImage picture(const QGraphicsItem* item) { return test::render_item(item, BACKGROUND); }
};

// The expected coordinates are written with three decimals, so an exact comparison would fail on
// the rounding alone.
bool near(QPointF actual, QPointF expected)
{
    return qAbs(actual.x() - expected.x()) < 0.01 && qAbs(actual.y() - expected.y()) < 0.01;
}

QString text_of(const QPointF& point)
{
    return QString("(%1, %2)").arg(point.x()).arg(point.y());
}

// The two models take the situation in different forms: the preflop one the result of value_of,
// the postflop one the enum itself.
void set_situation(TableScene& s, TableType type, Situation situation)
{
    if (type == TableType::PREFLOP_T)
        s.preflop()->set_situation(value_of(situation));
    else
        s.postflop()->set_situation(situation);
}

} // namespace

// Lets the optional types travel through addColumn and QFETCH. The macro has to stand at global
// scope, outside any namespace, and before its first use.
Q_DECLARE_METATYPE(std::optional<tv::Player>)
Q_DECLARE_METATYPE(std::optional<tv::Situation>)

class TestDrawnTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        test::use_program_folder();
        // Texts such as "Pot" are compared literally, so the language must not depend on the
        // machine's settings.
        Localizable::set_language("en");
    }

    void table_size_data();
    void table_size();
    void element_positions_data();
    void element_positions();
    void table_follows_scene_rect();
    void table_image_and_text_line();

    void bet_and_pot_amounts_data();
    void bet_and_pot_amounts();
    void seat_drawing_data();
    void seat_drawing();
    void hole_cards_data();
    void hole_cards();

    void seat_looks_from_situation_data();
    void seat_looks_from_situation();
    void preflop_game_state_data();
    void preflop_game_state();
    void postflop_player_to_act_skips_disabled_seat();
    void amounts_from_model();
    void folded_seat_data();
    void folded_seat();

    void board_cards_and_clicks();
    void board_replaced_in_answer_to_its_click();
};

// The height is the smaller of 0.5 times the rectangle's height and half its width: 920 x 1000
// gives min(500, 460) = 460, while 1000 x 800 gives min(400, 500) = 400.
void TestDrawnTable::table_size_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QSizeF>("expected");

    QTest::newRow("tall rectangle capped to half the width") << QRectF(0, 0, 920, 1000) << QSizeF(920, 460);
    QTest::newRow("exactly half") << QRectF(0, 0, 1000, 1000) << QSizeF(1000, 500);
    QTest::newRow("flat rectangle keeps its share") << QRectF(0, 0, 1000, 800) << QSizeF(1000, 400);
}

void TestDrawnTable::table_size()
{
    QFETCH(QRectF, rect);
    QFETCH(QSizeF, expected);
    TableScene s(TableType::POSTFLOP_T, rect);
    QCOMPARE(s.table->geometry().size(), expected);
    // The elements scale with the table's height alone: for 460, a seat is 460 / 9 = 51.11 high
    // and 4.6 times as wide, 235.11.
    QCOMPARE(s.table->seat(Player::SB)->geometry().height(), expected.height() / 9);
    // Compared with a tolerance because the width may be computed in another order of operations,
    // which can change the last digits.
    QVERIFY(qAbs(s.table->seat(Player::SB)->width() - 4.6 * expected.height() / 9) < 1e-9);
    QCOMPARE(
        s.table->chips(Player::BB)->geometry().size(), QSizeF(expected.height() / 16, expected.height() / 8));
    QCOMPARE(s.table->pot()->geometry().size(), QSizeF(expected.height() / 5, expected.height() / 10));
    QCOMPARE(
        s.table->dealer_button()->geometry().size(), QSizeF(expected.height() / 16, expected.height() / 16));
}

// Positions are top left corners in the table's coordinates. A row's element is named by the seat,
// by the seat plus " chips", or as "pot" or "button", and the test resolves these names to items.
void TestDrawnTable::element_positions_data()
{
    QTest::addColumn<SeatLayout>("layout");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QPointF>("pos");

    const auto hu = SeatLayout::HU;
    const auto three = SeatLayout::THREE_H;
    // Centred across, (920 - 235.111) / 2 = 342.444, with half the seat hanging over the table's
    // lower edge: 460 - 25.556 = 434.444. The big blind mirrors this at the upper edge, at
    // -25.556.
    QTest::newRow("HU SB bottom centre") << hu << "SB" << QPointF(342.444, 434.444);
    QTest::newRow("HU BB top centre") << hu << "BB" << QPointF(342.444, -25.556);
    // Both stacks of chips keep 2.3 seat heights, 117.556, between their top and the seat's top:
    // 434.444 - 117.556 = 316.889 here and -25.556 + 117.556 = 92 for the big blind.
    QTest::newRow("HU SB chips above the seat") << hu << "SB chips" << QPointF(445.625, 316.889);
    QTest::newRow("HU BB chips below the seat") << hu << "BB chips" << QPointF(445.625, 92.0);
    QTest::newRow("HU pot left of the SB seat") << hu << "pot" << QPointF(213.644, 207);
    // The button lies 1.2 of its widths beyond the seat's right edge, 577.556 + 34.5, and three of
    // its heights above the seat's top, 434.444 - 86.25.
    QTest::newRow("HU button from the SB seat") << hu << "button" << QPointF(612.056, 348.194);
    // The two upper seats lie symmetrically about the middle at 460, their left edges 1.2 seat
    // widths apart.
    QTest::newRow("3H SB top left") << three << "SB" << QPointF(201.378, 17.037);
    QTest::newRow("3H BB top right") << three << "BB" << QPointF(483.511, 17.037);
    QTest::newRow("3H BTN bottom centre") << three << "BTN" << QPointF(342.444, 434.444);
    QTest::newRow("3H SB chips below the seat") << three << "SB chips" << QPointF(304.559, 101.370);
    QTest::newRow("3H BTN chips above the seat") << three << "BTN chips" << QPointF(445.625, 316.889);
    // The pot item is 92 wide, but its disc fills only the left 46. Centring the disc rather than
    // the item gives 460 - 23 = 437.
    QTest::newRow("3H pot disc centred") << three << "pot" << QPointF(437, 103.5);
    // The same point as heads-up, because the button seat now has the place the small blind had
    // there.
    QTest::newRow("3H button from the lowest seat") << three << "button" << QPointF(612.056, 348.194);
}

void TestDrawnTable::element_positions()
{
    QFETCH(SeatLayout, layout);
    QFETCH(QString, element);
    QFETCH(QPointF, pos);

    TableScene s(TableType::POSTFLOP_T);
    s.table->set_layout(layout);
    QCOMPARE(s.table->seat_layout(), layout);
    QGraphicsItem* item = nullptr;
    if (element == "pot")
        item = s.table->pot();
    else if (element == "button")
        item = s.table->dealer_button();
    for (const Player player : { Player::SB, Player::BB, Player::BTN }) {
        if (element == seat_name(player))
            item = s.table->seat(player);
        if (element == seat_name(player) + " chips")
            item = s.table->chips(player);
    }
    // Catches a row whose element name matches nothing, before the pointer is used.
    QVERIFY(item);
    QVERIFY2(near(item->pos(), pos), qPrintable(text_of(item->pos())));
    QVERIFY(item->isVisible());
    // Heads-up hides the third seat and its chips.
    QCOMPARE(s.table->seat(Player::BTN)->isVisible(), layout == SeatLayout::THREE_H);
    QCOMPARE(s.table->chips(Player::BTN)->isVisible(), layout == SeatLayout::THREE_H);
}

void TestDrawnTable::table_follows_scene_rect()
{
    QGraphicsScene scene;
    PostflopPokerTableModel model;
    auto* table = new TableContainer(QRectF(0, 0, 400, 400), 0.5, &model);
    // Set before the scene rectangle changes, since the margin is taken off when the table reacts
    // to that change.
    table->set_scene_margin_factor(0.005);
    scene.addItem(table);
    scene.setSceneRect(0, 0, 1000, 1000);
    // 2 x 1000 x 0.005 off both sides of the rectangle.
    QCOMPARE(table->scene_rect(), QRectF(0, 0, 990, 990));
    // Half of 990 is 495, and a ninth of that gives the seat height of 55 below. The 400 x 400
    // from the constructor no longer counts.
    QCOMPARE(table->geometry().size(), QSizeF(990, 495));
    QCOMPARE(table->seat(Player::SB)->height(), 55.0);
}

void TestDrawnTable::table_image_and_text_line()
{
    // Wider than the image: the image is centred at the full height, the sides stay unfilled.
    TableScene s(TableType::POSTFLOP_T, QRectF(0, 0, 1200, 920));
    QCOMPARE(s.table->geometry().size(), QSizeF(1200, 460));
    const QImage plain = s.picture(s.table);
    // Both points lie 70 pixels in from a side at mid height, where only an image stretched to the
    // full width would reach.
    QCOMPARE(plain.pixelColor(70, 230), BACKGROUND);
    QCOMPARE(plain.pixelColor(1130, 230), BACKGROUND);
    QVERIFY(plain.pixelColor(600, 60) != BACKGROUND);
    QVERIFY(plain.pixelColor(600, 230) != BACKGROUND);

    // The strip where the text line is drawn, starting at 0.62 of the table's height: int(285.2) =
    // 285.
    const QRect band(300, int(0.62 * 460), 600, 30);
    // Counted before the text is set, so pixels of this colour in the table's image are not taken
    // for lettering.
    const int before = test::count_color(plain, band, COLOR_UI_BLUE_2, 10);
    s.table->set_text("Hand 3 of 10");
    QCOMPARE(s.table->text_item()->toPlainText(), QStringLiteral("Hand 3 of 10"));
    const QImage lettered = s.picture(s.table);
    QVERIFY(test::count_color(lettered, band, COLOR_UI_BLUE_2, 10) > before + 20);
    const QRectF text = s.table->text_item()->mapRectToParent(s.table->text_item()->boundingRect());
    QVERIFY(qAbs(text.center().x() - 600) < 0.5);
    // The text's top sits at 0.62 of the table's height, whatever the font.
    QCOMPARE(text.top(), 0.62 * 460);
}

void TestDrawnTable::bet_and_pot_amounts_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("bet_text");
    QTest::addColumn<bool>("disc");

    QTest::newRow("bet of 2.5") << "2.5"
                                << "2.5" << true;
    QTest::newRow("whole bet gets one decimal") << "10"
                                                << "10.0" << true;
    // Zero and negative amounts both mean nothing to draw: the label is emptied and the disc is
    // left out.
    QTest::newRow("no bet") << "0.0"
                            << "" << false;
    QTest::newRow("seat out of the hand") << "-1.0"
                                          << "" << false;
}

void TestDrawnTable::bet_and_pot_amounts()
{
    QFETCH(QString, amount);
    QFETCH(QString, bet_text);
    QFETCH(bool, disc);

    TableScene s(TableType::POSTFLOP_T);
    ChipsBet* chips = s.table->chips(Player::SB);
    chips->set_big_blinds(amount);
    QCOMPARE(chips->text_label()->toPlainText(), bet_text);
    const QImage bet = s.picture(chips);
    QCOMPARE(test::count_color(bet, COLOR_UI_BLUE_2, 4) > 100, disc);
    // Looks at the lower half of the 28.75 x 57.5 item, where white must appear together with the
    // disc.
    QCOMPARE(test::count_color(bet, QRect(0, 29, 29, 29), COLOR_WHITE, 30) > 5, disc);

    // The pot always shows its amount, "0.0" included, on the disc, with its title to the left.
    const QString pot_amount = amount.startsWith('-') ? QStringLiteral("0.0") : amount;
    PotChips* pot = s.table->pot();
    pot->set_big_blinds(pot_amount);
    QCOMPARE(pot->amount_label()->toPlainText(), QString::asprintf("%0.1f", pot_amount.toDouble()));
    QCOMPARE(pot->title_label()->toPlainText(), QStringLiteral("Pot"));
    // The left 46 x 46 square of the pot item is its disc; it is mapped to the scene so that it
    // can be rendered and compared with the title's place.
    const QRectF disc_rect = pot->mapRectToScene(QRectF(0, 0, 46, 46));
    const QImage on_disc = test::render_scene(s.scene, disc_rect, BACKGROUND);
    QVERIFY(test::count_color(on_disc, COLOR_UI_BLUE_3, 30) > 10);
    // Mapped in two steps, from the label to the pot and from the pot to the scene, so both
    // rectangles are in the same coordinates.
    const QRectF title
        = pot->mapRectToScene(pot->title_label()->mapRectToParent(pot->title_label()->boundingRect()));
    // Clear of the disc by a tenth of it whatever the font's widths: a short amount never pulls it under.
    QVERIFY(title.right() <= disc_rect.left() - disc_rect.height() / 10 + 1e-6);
}

void TestDrawnTable::seat_drawing_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");

    QTest::newRow("active") << "active" << QColor(COLOR_UI_YELLOW_ACTIVE) << QColor(COLOR_BLACK);
    QTest::newRow("plain") << "plain" << QColor(COLOR_WHITE) << QColor(COLOR_UI_GRAY_3);
    // Greyed as a disabled control: a plate of its own colour, whatever lies under it.
    QTest::newRow("disabled") << "disabled" << QColor(COLOR_UI_GRAY_0) << QColor(COLOR_UI_GRAY_2);
}

// Active and disabled exclude each other, which the test checks after setting one of them; "plain"
// is reached by set_disabled(false).
void TestDrawnTable::seat_drawing()
{
    QFETCH(QString, state);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);

    TableScene s(TableType::POSTFLOP_T);
    Seat* seat = s.table->seat(Player::BTN);
    seat->set_big_blinds("24.5");
    if (state == "active")
        seat->set_active(true);
    else
        seat->set_disabled(state == "disabled");
    QCOMPARE(seat->label_text(), QStringLiteral("BTN 24.5"));
    QCOMPARE(seat->text_label()->toPlainText(), QStringLiteral("BTN 24.5"));
    QCOMPARE(seat->big_blinds(), 24.5);
    QVERIFY(!(seat->is_active() && seat->is_disabled()));
    // The plate without its hole cards, which rise above it.
    const QImage plate = test::render_scene(s.scene, seat->sceneBoundingRect(), BACKGROUND);
    // The shadow under the plate shows a little through the disabled fill.
    QVERIFY2(test::near(plate.pixelColor(20, 25), fill, 8), qPrintable(plate.pixelColor(20, 25).name()));
    // The sample point at x 20 lies left of this region, so the fill is read clear of the
    // lettering counted here.
    QVERIFY(test::count_color(plate, QRect(30, 5, 175, 40), text, 6) > 40);
}

// A disabled seat has no card items at all, which differs from hidden cards: those keep two items
// that show their backs.
void TestDrawnTable::hole_cards_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("hidden_by_table");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("backs");

    QTest::newRow("two cards face up") << QStringList { "Ah", "Kd" } << false << false << 2 << false;
    QTest::newRow("empty list shows two backs") << QStringList {} << false << false << 2 << true;
    QTest::newRow("hidden by the table") << QStringList { "Ah", "Kd" } << false << true << 2 << true;
    QTest::newRow("disabled seat shows none") << QStringList { "Ah", "Kd" } << true << false << 0 << false;
}

void TestDrawnTable::hole_cards()
{
    QFETCH(QStringList, cards);
    QFETCH(bool, disabled);
    QFETCH(bool, hidden_by_table);
    QFETCH(int, items);
    QFETCH(bool, backs);

    TableScene s(TableType::POSTFLOP_T);
    Seat* seat = s.table->seat(Player::BTN);
    // Disabled before the cards are dealt, so the seat has to refuse them rather than clear them
    // afterwards.
    seat->set_disabled(disabled);
    s.table->set_hole_cards({ { Player::BTN, cards } });
    if (hidden_by_table)
        s.table->hide_hole_cards({ Player::BTN });
    QCOMPARE(int(seat->hole_card_items().size()), items);

    // Cards are 1.85 seat heights tall, 94.56, and 60.61 wide. The pair spans 2.2 card widths and
    // is centred on the seat, so the cards start at x 50.88 and 123.62.
    const qreal ch = seat->height() * 1.85;
    const qreal cw = ch / 1.56;
    for (int i = 0; i < items; ++i) {
        Card* card = seat->hole_card_items()[std::size_t(i)];
        QVERIFY(card->show_half_card());
        QCOMPARE(card->is_showing_back(), backs);
        // A little more than half of the card rises above the seat's top edge: 94.56 / 1.98 =
        // 47.76.
        QVERIFY(near(card->pos(), QPointF((seat->width() - 2.2 * cw) / 2 + 1.2 * cw * i, -ch / 1.98)));
    }
    // What rises above the plate.
    const QRectF above = seat->mapRectToScene(QRectF(0, -ch / 2, seat->width(), ch / 2 - 2));
    const QImage image = test::render_scene(s.scene, above, BACKGROUND);
    const int back_pixels = test::count_color(image, COLOR_UI_BLUE_2, 4);
    // A face is recognised by its red or by COLOR_UI_BLUE_3, a back by COLOR_UI_BLUE_2. The
    // thresholds are well above zero so that a few stray edge pixels decide nothing.
    const int face_pixels
        = test::count_color(image, QColor("#ba2727"), 20) + test::count_color(image, COLOR_UI_BLUE_3, 20);
    QCOMPARE(back_pixels > 200, items > 0 && backs);
    QCOMPARE(face_pixels > 50, items > 0 && !backs);
    if (items == 0)
        QVERIFY(test::count_color(image, COLOR_WHITE, 10) == 0);

    if (hidden_by_table) {
        s.table->show_hole_cards({ Player::BTN });
        // Hiding only turns the cards over. The seat keeps their ids, and showing them again needs
        // no new deal.
        QVERIFY(!seat->hole_card_items()[0]->is_showing_back());
        QCOMPARE(seat->hole_card_items()[1]->id(), QStringLiteral("Kd"));
    }
}

// The column "before" puts the table into an earlier spot first, to tell looks that are set anew
// from looks that are kept.
void TestDrawnTable::seat_looks_from_situation_data()
{
    QTest::addColumn<TableType>("type");
    QTest::addColumn<std::optional<Situation>>("before");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Player>("active");
    QTest::addColumn<std::optional<Player>>("disabled");
    QTest::addColumn<SeatLayout>("layout");

    const auto pre = TableType::PREFLOP_T;
    const auto post = TableType::POSTFLOP_T;
    // Typed empty values, because a data row takes only the exact type of its column and a bare
    // std::nullopt would not fit.
    const std::optional<Situation> none;
    const std::optional<Player> nobody;
    QTest::newRow("preflop HU") << pre << none << Situation::HU << Player::SB << std::optional(Player::BTN)
                                << SeatLayout::HU;
    QTest::newRow("preflop BTN vs SB") << pre << none << Situation::BTN_VS_SB << Player::BTN
                                       << std::optional(Player::BB) << SeatLayout::THREE_H;
    QTest::newRow("preflop BTN vs BB") << pre << none << Situation::BTN_VS_BB << Player::BTN
                                       << std::optional(Player::SB) << SeatLayout::THREE_H;
    QTest::newRow("preflop blind vs blind") << pre << none << Situation::SB_VS_BB << Player::SB
                                            << std::optional(Player::BTN) << SeatLayout::THREE_H;
    // Heads-up first disables the button seat, so the full tree must enable it again as well as
    // make it active.
    QTest::newRow("preflop full tree") << pre << std::optional(Situation::HU) << Situation::TH_ROUTING
                                       << Player::BTN << nobody << SeatLayout::THREE_H;
    // The first to act differs between the streets: heads-up it is the small blind before the flop
    // and the big blind after it.
    QTest::newRow("postflop HU") << post << none << Situation::HU << Player::BB << std::optional(Player::BTN)
                                 << SeatLayout::HU;
    QTest::newRow("postflop BTN vs SB") << post << none << Situation::BTN_VS_SB << Player::SB
                                        << std::optional(Player::BB) << SeatLayout::THREE_H;
    QTest::newRow("postflop BTN vs BB") << post << none << Situation::BTN_VS_BB << Player::BB
                                        << std::optional(Player::SB) << SeatLayout::THREE_H;
    QTest::newRow("postflop blind vs blind") << post << none << Situation::SB_VS_BB << Player::SB
                                             << std::optional(Player::BTN) << SeatLayout::THREE_H;
    // Active and disabled seats stay as heads-up left them, but the layout goes back to three
    // seats and the button seat is visible again.
    QTest::newRow("undefined keeps the looks, three seats")
        << post << std::optional(Situation::HU) << Situation::UNDEFINED << Player::BB
        << std::optional(Player::BTN) << SeatLayout::THREE_H;
    // The full tree has no looks of its own after the flop, so those of BTN vs SB must remain
    // untouched.
    QTest::newRow("postflop full tree is no row")
        << post << std::optional(Situation::BTN_VS_SB) << Situation::TH_ROUTING << Player::SB
        << std::optional(Player::BB) << SeatLayout::THREE_H;
}

void TestDrawnTable::seat_looks_from_situation()
{
    QFETCH(TableType, type);
    QFETCH(std::optional<Situation>, before);
    QFETCH(Situation, situation);
    QFETCH(Player, active);
    QFETCH(std::optional<Player>, disabled);
    QFETCH(SeatLayout, layout);

    TableScene s(type);
    QCOMPARE(s.table->table_type(), type);
    if (before)
        set_situation(s, type, *before);
    set_situation(s, type, situation);
    for (const Player player : { Player::SB, Player::BB, Player::BTN }) {
        QCOMPARE(s.table->seat(player)->is_active(), player == active);
        // An empty optional equals no player, so a row with nobody disabled expects false for all
        // three seats.
        QCOMPARE(s.table->seat(player)->is_disabled(), disabled == player);
    }
    QCOMPARE(s.table->seat_layout(), layout);
    QCOMPARE(s.table->seat(Player::BTN)->isVisible(), layout == SeatLayout::THREE_H);
}

void TestDrawnTable::preflop_game_state_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<Player>("to_act");
    QTest::addColumn<QString>("folded");
    QTest::addColumn<std::optional<Player>>("active");
    QTest::addColumn<QList<Player>>("disabled");

    QTest::newRow("HU: third seat out")
        << Situation::HU << Player::SB << "" << std::optional(Player::SB) << QList<Player> { Player::BTN };
    // Blind vs blind alone would make the small blind active and disable the button. With the
    // button to act, that seat must be active and none disabled.
    QTest::newRow("player to act wins over the spot")
        << Situation::SB_VS_BB << Player::BTN << "" << std::optional(Player::BTN) << QList<Player> {};
    // The small blind is both to act and folded. The fold wins, so the seat is disabled and no
    // seat is active.
    QTest::newRow("fold in the full tree wins over both")
        << Situation::TH_ROUTING << Player::SB << "SB" << std::optional<Player>()
        << QList<Player> { Player::SB };
    QTest::newRow("full tree, nobody folded")
        << Situation::TH_ROUTING << Player::BB << "" << std::optional(Player::BB) << QList<Player> {};
}

void TestDrawnTable::preflop_game_state()
{
    QFETCH(Situation, situation);
    QFETCH(Player, to_act);
    QFETCH(QString, folded);
    QFETCH(std::optional<Player>, active);
    QFETCH(QList<Player>, disabled);

    TableScene s(TableType::PREFLOP_T);
    GameStatePreflop state(situation);
    state.effective_stack = 20;
    // The players have to exist before one of them can be looked up and folded below.
    state.init_players();
    state.player_to_act = to_act;
    if (!folded.isEmpty())
        state.th_players.get(folded.toStdString())->set_active(false);
    s.preflop()->set_game_state(state);
    for (const Player player : { Player::SB, Player::BB, Player::BTN }) {
        QCOMPARE(s.table->seat(player)->is_active(), active == player);
        QCOMPARE(s.table->seat(player)->is_disabled(), disabled.contains(player));
    }
}

// In BTN vs SB the big blind is out of the hand. Naming it as the player to act must neither
// enable nor activate its seat, and must not hand the turn back to the small blind.
void TestDrawnTable::postflop_player_to_act_skips_disabled_seat()
{
    TableScene s(TableType::POSTFLOP_T);
    s.postflop()->set_situation(Situation::BTN_VS_SB);
    s.postflop()->set_player_to_act(Player::BTN);
    s.postflop()->set_player_to_act(Player::BB);
    QVERIFY(s.table->seat(Player::BB)->is_disabled());
    QVERIFY(!s.table->seat(Player::BB)->is_active());
    QVERIFY(!s.table->seat(Player::SB)->is_active());
    // Naming a player still in the hand works again afterwards, and the seat left out stays
    // disabled.
    s.postflop()->set_player_to_act(Player::BTN);
    QVERIFY(s.table->seat(Player::BTN)->is_active());
    QVERIFY(!s.table->seat(Player::SB)->is_active());
    QVERIFY(s.table->seat(Player::BB)->is_disabled());
}

void TestDrawnTable::amounts_from_model()
{
    TableScene s(TableType::POSTFLOP_T);
    PostflopPokerTableModel* model = s.postflop();
    model->set_situation(Situation::BTN_VS_BB);
    model->set_effective_stack_size(Decimal(25));
    model->set_pot_size(*Decimal::from_string("5.5"));
    // The first value goes to the big blind and the second to the button, as the labels below
    // show; the bets use the same order.
    QVERIFY(model->set_stack_sizes({ *Decimal::from_string("22.5"), Decimal(20) }));
    QVERIFY(model->set_bet_sizes({ *Decimal::from_string("2.5"), Decimal(0) }));
    QCOMPARE(s.table->pot()->amount_label()->toPlainText(), QStringLiteral("5.5"));
    QCOMPARE(s.table->seat(Player::BB)->label_text(), QStringLiteral("BB 22.5"));
    QCOMPARE(s.table->seat(Player::BTN)->label_text(), QStringLiteral("BTN 20.0"));
    // The small blind is not in the hand and has no entry in the list. Its label is the stack of
    // 25 less the 0.5 it posted.
    QCOMPARE(s.table->seat(Player::SB)->label_text(), QStringLiteral("SB 24.5"));
    QCOMPARE(s.table->chips(Player::BB)->amount_text(), QStringLiteral("2.5"));
    // A bet of zero leaves the amount empty, where a stack or pot would still be written out.
    QCOMPARE(s.table->chips(Player::BTN)->amount_text(), QString());

    PreflopPokerTableModel preflop;
    auto* table = new TableContainer(QRectF(0, 0, 920, 1000), 0.5, &preflop);
    s.scene.addItem(table);
    preflop.set_situation(value_of(Situation::HU));
    preflop.set_stack_size(Player::BTN, Decimal(5));
    // A new stack depth re-applies the looks of the current spot.
    table->set_layout(SeatLayout::THREE_H);
    preflop.set_effective_stack_size(8);
    QCOMPARE(table->seat_layout(), SeatLayout::HU);
    QVERIFY(table->seat(Player::SB)->is_active());
}

void TestDrawnTable::folded_seat_data()
{
    // What the solver reports at the flop: the effective stack that is left and the pot.
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("starting_stack");
    QTest::addColumn<QString>("eff_at_flop");
    QTest::addColumn<Player>("folded");
    QTest::addColumn<QString>("label");

    // The label is the starting stack less the blind posted, 25 - 1 = 24. Taken from the 23 left
    // at the flop it would be too low by the 2 the others put in.
    QTest::newRow("BTN vs SB 25, BTN raise 2, SB call, BB folds its blind")
        << Situation::BTN_VS_SB << 25 << "23" << Player::BB << "BB 24.0";
    // The players in the hand have 25 - 6 = 19 left, but the small blind lost only its 0.5, which
    // gives 24.5.
    QTest::newRow("BTN vs BB 25, 3bet to 6, SB folds its blind")
        << Situation::BTN_VS_BB << 25 << "19" << Player::SB << "SB 24.5";
    // The button posts nothing, so it keeps the full 25.
    QTest::newRow("Blind vs Blind 25, raised 3, BTN folds without a blind")
        << Situation::SB_VS_BB << 25 << "22" << Player::BTN << "BTN 25.0";
}

void TestDrawnTable::folded_seat()
{
    QFETCH(Situation, situation);
    QFETCH(int, starting_stack);
    QFETCH(QString, eff_at_flop);
    QFETCH(Player, folded);
    QFETCH(QString, label);

    TableScene s(TableType::POSTFLOP_T);
    PostflopPokerTableModel* model = s.postflop();
    // A new hand empties every seat before the spot is known: all three hold card backs.
    s.table->set_hole_cards({ { Player::BTN, {} }, { Player::SB, {} }, { Player::BB, {} } });
    // Disabling the folded seat has to remove the card backs it was given just above.
    model->set_situation(situation);
    const Decimal eff = *Decimal::from_string(eff_at_flop.toStdString());
    model->set_effective_stack_size(eff);
    model->set_starting_stack(Decimal(starting_stack));
    QVERIFY(model->set_stack_sizes({ eff, eff }));
    QVERIFY(model->set_bet_sizes({ Decimal(0), Decimal(0) }));
    QCOMPARE(s.table->seat(folded)->label_text(), label);
    QVERIFY(s.table->seat(folded)->is_disabled());
    QVERIFY(s.table->seat(folded)->hole_card_items().empty());
    // The two players keep their backs, and cards dealt to the folded seat do not show.
    for (const Player seat : { Player::BTN, Player::SB, Player::BB })
        if (seat != folded)
            QCOMPARE(int(s.table->seat(seat)->hole_card_items().size()), 2);
    // An empty list means two backs for a seat in the hand, but a disabled seat must ignore it.
    s.table->set_hole_cards({ { folded, {} } });
    QVERIFY(s.table->seat(folded)->hole_card_items().empty());
}

void TestDrawnTable::board_cards_and_clicks()
{
    TableScene s(TableType::POSTFLOP_T);
    QSignalSpy flop(s.table, &TableContainer::flop_clicked_signal);
    QSignalSpy turn(s.table, &TableContainer::turn_clicked_signal);
    QSignalSpy river(s.table, &TableContainer::river_clicked_signal);
    s.postflop()->set_board({ "Ah", "Kd", "5c", "Td", "2s" });
    // Held by reference: the later checks for six cards and for none read the table's current list
    // through it.
    const auto& board = s.table->board_cards();
    QCOMPARE(int(board.size()), 5);
    // A card is a fifth of the table's height, 92, and 58.97 wide. Five cards at steps of 1.25
    // widths span 6 widths, so the row starts at 283.08; centred vertically, its top is (460 - 92)
    // / 2 = 184.
    const qreal cw = 92 / 1.56;
    for (int k = 0; k < 5; ++k) {
        QVERIFY(near(board.at(k)->pos(), QPointF((920 - 6 * cw) / 2 + 1.25 * cw * k, 184)));
        QCOMPARE(board.at(k)->geometry().height(), 92.0);
    }
    QCOMPARE(board.at(3)->id(), QStringLiteral("Td"));

    // The index decides the signal: 0 to 2 belong to the flop, 3 is the turn and 4 the river.
    test::click_item(board.at(3));
    QCOMPARE(turn.count(), 1);
    QCOMPARE(flop.count() + river.count(), 0);
    // Never a selection border: the outline stays the faint grey.
    const QImage after = s.picture(board.at(3));
    // The three leftmost pixel columns over the card's full height, where a border in that blue
    // would show.
    QCOMPARE(test::count_color(after, QRect(0, 0, 3, 92), COLOR_UI_BLUE_3, 40), 0);
    test::click_item(board.at(0));
    test::click_item(board.at(4));
    QCOMPARE(flop.count(), 1);
    QCOMPARE(river.count(), 1);

    // A sixth card raises nothing.
    s.table->present_cards({ "Ah", "Kd", "5c", "Td", "2s", "3s" });
    QCOMPARE(int(board.size()), 6);
    test::click_item(board.at(5));
    // The three clicks made before are still the whole sum, so the sixth card added none.
    QCOMPARE(flop.count() + turn.count() + river.count(), 3);
    s.table->present_cards({});
    QVERIFY(board.empty());
}

void TestDrawnTable::board_replaced_in_answer_to_its_click()
{
    TableScene s(TableType::POSTFLOP_T);
    s.postflop()->set_board({ "Ah", "Kd", "5c" });
    // Becomes null by itself when the card is deleted, so the test can tell a card that is merely
    // hidden from one that is gone.
    QPointer<Card> clicked = s.table->board_cards().at(1);
    // The spot chooser empties the board when a flop card is clicked.
    connect(
        s.table, &TableContainer::flop_clicked_signal, s.postflop(), [&] { s.postflop()->set_board({}); });
    // The handler empties the board while the card is still delivering its own click. Deleting it
    // at once would leave that code running on a destroyed object.
    test::click_item(clicked);
    QVERIFY(s.table->board_cards().empty());
    // The card is off the board and invisible but must still exist here, because its deletion has
    // to wait until the click has been handled.
    QVERIFY(!clicked.isNull());
    QVERIFY(!clicked->isVisible());
    // Runs the event loop while it waits, which lets the postponed deletion happen; without that
    // wait a leaked card would go unnoticed.
    QTRY_VERIFY(clicked.isNull());
}

QTEST_MAIN(TestDrawnTable)
#include "tst_drawn_table.moc"
