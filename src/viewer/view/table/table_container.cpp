/*
 * Draws the poker table and keeps its seats, chips, pot, dealer button and board in step with a
 * preflop or postflop model. The constructor builds the children and connects the model's signals;
 * the connected slots update the children and finish with relayout, which starts a new placement
 * pass. In that pass the seats go first, because chips, pot and button take their positions from
 * them. Changes of the scene rectangle come in through adjust_rect, connected when the item enters
 * a scene. Painting covers only the background and the table picture, which is kept as pixels
 * between paints where that is possible.
 */
#include "viewer/view/table/table_container.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"
#include "viewer/view/table/chips_bet.h"
#include "viewer/view/table/dealer_button.h"
#include "viewer/view/table/pot_chips.h"
#include "viewer/view/table/seat.h"
#include "widgets/svg_icons.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace tv {

namespace {

// Height over width, and the upper limit for it: a table 900 wide is at most 450 high.
constexpr qreal TABLE_ASPECT = 0.5;
// These heights are fractions of the table's height: at 450 a seat is 450 / 9 = 50 high.
constexpr qreal SEAT_HEIGHT = 1.0 / 9;
constexpr qreal CHIPS_HEIGHT = 1.0 / 8;
constexpr qreal POT_HEIGHT = 1.0 / 10;
constexpr qreal BUTTON_HEIGHT = 1.0 / 16;
constexpr qreal BOARD_CARD_HEIGHT = 0.2;
// Counted in seat heights; place_chips uses it in full or halved, depending on the layout.
constexpr qreal CHIPS_MOVE = 1.3;
// The space between two board cards, as a fraction of a card's width.
constexpr qreal BOARD_GAP = 0.25;
// Also the order of m_seats, so the SB seat is its front element, which reference_seat starts
// from.
const Player SEAT_ORDER[] = { Player::SB, Player::BB, Player::BTN };

// One row of the tables below: the seat to highlight, the seat to disable if there is one, and the
// layout that go with a situation.
struct SeatLook {
    Situation situation;
    Player active;
    std::optional<Player> disabled;
    SeatLayout layout;
};

const SeatLook PREFLOP_LOOKS[] = {
    { Situation::HU, Player::SB, Player::BTN, SeatLayout::HU },
    { Situation::BTN_VS_SB, Player::BTN, Player::BB, SeatLayout::THREE_H },
    { Situation::BTN_VS_BB, Player::BTN, Player::SB, SeatLayout::THREE_H },
    { Situation::SB_VS_BB, Player::SB, Player::BTN, SeatLayout::THREE_H },
    { Situation::TH_ROUTING, Player::BTN, std::nullopt, SeatLayout::THREE_H },
};

// After the flop a different seat may be highlighted for the same situation: BTN_VS_BB marks BB
// here and BTN in the preflop table. TH_ROUTING has no row, so on_situation_changed falls back to
// its default layout for it.
const SeatLook POSTFLOP_LOOKS[] = {
    { Situation::HU, Player::BB, Player::BTN, SeatLayout::HU },
    { Situation::BTN_VS_SB, Player::SB, Player::BB, SeatLayout::THREE_H },
    { Situation::BTN_VS_BB, Player::BB, Player::SB, SeatLayout::THREE_H },
    { Situation::SB_VS_BB, Player::SB, Player::BTN, SeatLayout::THREE_H },
};

// Seats that take no part in a preflop spot.
bool out_of_preflop_spot(Player player, Situation situation)
{
    // TH_ROUTING matches none of these cases, so no seat is ruled out by the situation alone;
    // on_preflop_game_state_changed then looks at the players' own records.
    switch (player) {
    case Player::SB: return situation == Situation::BTN_VS_BB;
    case Player::BB: return situation == Situation::BTN_VS_SB;
    case Player::BTN: return situation == Situation::HU || situation == Situation::SB_VS_BB;
    }
    return false;
}

QString amount_text(const Decimal& amount)
{
    return QString::fromStdString(amount.to_string());
}

} // namespace

// The text is a lookup key as well as a label: seat() compares it with the seats' names, and the
// preflop handler finds records in th_players by it. Changing a string here changes both lookups.
QString seat_name(Player player)
{
    switch (player) {
    case Player::SB: return QStringLiteral("SB");
    case Player::BB: return QStringLiteral("BB");
    case Player::BTN: return QStringLiteral("BTN");
    }
    return {};
}

TableContainer::TableContainer(
    const QRectF& scene_rect, qreal relative_height, QObject* model, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_model(model)
{
    // Seats, chips and texts are placed again on every pass; only a new size is announced.
    set_when_unchanged(WhenUnchanged::PLACE);
    setObjectName(QStringLiteral("TableContainer"));
    // Only the height is scaled: a rectangle of 1000 by 800 with factor 0.5 starts the table at
    // 1000 by 400.
    setGeometry(scene_rect.x(), scene_rect.y(), scene_rect.width(), scene_rect.height() * relative_height);
    m_aspect_ration = TABLE_ASPECT;
    m_table_image = load_svg(gfx_path(QStringLiteral("Table/tarnvale_table.svg")), this);

    for (const Player player : SEAT_ORDER)
        m_seats.push_back(new Seat(SEAT_HEIGHT, seat_name(player), QStringLiteral("0.0"), this));
    seat(Player::BTN)->set_active(true);
    for (const Player player : SEAT_ORDER)
        m_chips.push_back(new ChipsBet(CHIPS_HEIGHT, QStringLiteral("0.0"), player, this));
    m_pot = new PotChips(POT_HEIGHT, QStringLiteral("0.0"), this);
    m_dealer_button = new DealerButton(BUTTON_HEIGHT, QStringLiteral("D"), this);
    m_text_item = new QGraphicsTextItem(this);
    // Without accepted buttons the text lets clicks through to the items under it.
    m_text_item->setAcceptedMouseButtons(Qt::NoButton);

    // The model's current values are not read here, so the children keep their "0.0" texts until
    // the first signals arrive. A model of neither kind connects nothing and leaves the table type
    // at its default.
    if (auto* preflop = qobject_cast<PreflopPokerTableModel*>(model)) {
        m_table_type = TableType::PREFLOP_T;
        connect(preflop, &PreflopPokerTableModel::game_state_changed, this,
            &TableContainer::on_preflop_game_state_changed);
        // The new stack size itself is ignored; the signal only applies the model's current
        // situation again. The captured pointer is the sender, so it is valid whenever the lambda
        // runs.
        connect(preflop, &PreflopPokerTableModel::effective_stack_size_changed, this,
            [this, preflop](int) { on_situation_changed(preflop->situation()); });
        connect(
            preflop, &PreflopPokerTableModel::situation_changed, this, &TableContainer::on_situation_changed);
        connect(
            preflop, &PreflopPokerTableModel::pot_size_changed, this, &TableContainer::on_pot_size_changed);
        connect(preflop, &PreflopPokerTableModel::stack_sizes_changed, this,
            &TableContainer::on_stack_sizes_changed);
        connect(
            preflop, &PreflopPokerTableModel::bet_sizes_changed, this, &TableContainer::on_bet_sizes_changed);
    } else if (auto* postflop = qobject_cast<PostflopPokerTableModel*>(model)) {
        m_table_type = TableType::POSTFLOP_T;
        connect(postflop, &PostflopPokerTableModel::player_to_act_changed, this,
            &TableContainer::on_player_to_act_changed);
        connect(postflop, &PostflopPokerTableModel::board_changed, this, &TableContainer::present_cards);
        connect(postflop, &PostflopPokerTableModel::situation_changed, this,
            &TableContainer::on_situation_changed);
        connect(
            postflop, &PostflopPokerTableModel::pot_size_changed, this, &TableContainer::on_pot_size_changed);
        connect(postflop, &PostflopPokerTableModel::stack_sizes_changed, this,
            &TableContainer::on_stack_sizes_changed);
        connect(postflop, &PostflopPokerTableModel::bet_sizes_changed, this,
            &TableContainer::on_bet_sizes_changed);
    }
}

// Matches by name, so a seat whose name no longer equals seat_name() is not found and the result
// is null.
Seat* TableContainer::seat(Player player) const
{
    const QString name = seat_name(player);
    for (Seat* item : m_seats)
        if (item->name() == name)
            return item;
    return nullptr;
}

ChipsBet* TableContainer::chips(Player player) const
{
    for (ChipsBet* item : m_chips)
        if (item->player() == player)
            return item;
    return nullptr;
}

QVariant TableContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change is reported after the move, so scene() already returns the new scene, or null on
    // removal. The old scene is disconnected first, otherwise its rectangle would go on resizing
    // the table.
    if (change == ItemSceneHasChanged) {
        if (m_followed_scene)
            disconnect(
                m_followed_scene, &QGraphicsScene::sceneRectChanged, this, &TableContainer::adjust_rect);
        m_followed_scene = scene();
        if (m_followed_scene)
            connect(m_followed_scene, &QGraphicsScene::sceneRectChanged, this, &TableContainer::adjust_rect);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

void TableContainer::adjust_rect(const QRectF& rect)
{
    // The margin is measured from the width and taken off both sides: a rectangle of 1000 by 600
    // with factor 0.05 loses 100 each way and becomes 900 by 500. The top left corner stays where
    // it is.
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(QRectF(rect.x(), rect.y(), rect.width() - margin, rect.height() - margin));
}

std::optional<QSizeF> TableContainer::size_from_parent() const
{
    if (!given_rect())
        return size();
    return size_in(*given_rect());
}

std::optional<QSizeF> TableContainer::size_in(const QRectF& rect) const
{
    qreal h = rect.height() * m_relative_height_factor;
    const qreal w = rect.width();
    // Height is cut to the aspect limit but never raised to it. With factor 0.8, a rectangle of
    // 1000 by 900 gives 720, cut to 500; one of 1000 by 500 gives 400, which stays. The test for
    // zero width guards the division.
    if (w != 0 && h / w >= TABLE_ASPECT)
        h = w * TABLE_ASPECT;
    return QSizeF(w, h);
}

void TableContainer::place_children()
{
    // Board and text depend only on the table's size and their own, so they may come anywhere in
    // this order.
    place_seats();
    place_chips();
    place_pot_and_button();
    place_board();
    place_text();
}

void TableContainer::relayout()
{
    // No rectangle is passed, so the size is worked out again from the last one. Children are
    // placed even when it comes out the same, thanks to WhenUnchanged::PLACE set in the
    // constructor.
    update_geometry();
}

void TableContainer::place_seats()
{
    const qreal W = width();
    const qreal H = height();
    // Brings back the BTN seat that an earlier heads-up pass has hidden.
    for (Seat* item : m_seats)
        item->setVisible(true);
    Seat* sb = seat(Player::SB);
    Seat* bb = seat(Player::BB);
    Seat* btn = seat(Player::BTN);
    const qreal sw = sb->width();
    const qreal sh = sb->height();
    // Heads-up, SB straddles the lower edge and BB the upper one: with H = 450 and seats 50 high
    // their tops are at 425 and -25. BTN is hidden and keeps its old position.
    if (m_layout == SeatLayout::HU) {
        sb->setPos((W - sw) / 2, H - sh / 2);
        bb->setPos((W - sw) / 2, -sh / 2);
        btn->setVisible(false);
    } else {
        // SB and BB stand side by side about the middle, 0.2 seat widths apart: with W = 900 and
        // sw = 100 they start at 340 and 460, so SB ends at 440.
        sb->setPos(W / 2 - 1.1 * sw, sh / 3);
        bb->setPos(W / 2 + 0.1 * sw, sh / 3);
        btn->setPos((W - sw) / 2, H - sh / 2);
    }
}

void TableContainer::place_chips()
{
    const bool hu = m_layout == SeatLayout::HU;
    for (ChipsBet* item : m_chips) {
        // Chips and seats are both built from SEAT_ORDER, so an owner is found as long as the
        // seats keep their names.
        Seat* owner = seat(item->player());
        const qreal sh = owner->height();
        const qreal x = owner->pos().x() + (owner->width() - item->width()) / 2;
        const qreal y = owner->pos().y();
        item->setVisible(true);
        // Chips move from their seat towards the middle of the table. With seats 50 high, a
        // heads-up SB at y = 425 has its chips at 425 - 2.3 * 50 = 310, and BB at -25 has them at
        // 90. Three-handed, the upper seats use half the move, 1.65 seat heights below their top.
        switch (item->player()) {
        case Player::SB:
            item->setPos(x, hu ? y - (1 + CHIPS_MOVE) * sh : y + (1 + CHIPS_MOVE / 2) * sh);
            break;
        case Player::BB:
            item->setPos(x, hu ? y + (1 + CHIPS_MOVE) * sh : y + (1 + CHIPS_MOVE / 2) * sh);
            break;
        case Player::BTN:
            if (hu)
                item->setVisible(false);
            else
                item->setPos(x, y - (1 + CHIPS_MOVE) * sh);
            break;
        }
    }
}

Seat* TableContainer::reference_seat() const
{
    // Heads-up is settled before the search, because the hidden BTN seat still holds an old
    // position that could win it.
    if (m_layout == SeatLayout::HU)
        return seat(Player::SB);
    // The lowest seat on the table.
    Seat* lowest = m_seats.front();
    // Scene y grows downwards, so the largest y is the lowest seat; three-handed that is BTN. If
    // no seat lies below 0, the front seat is returned.
    qreal lowest_y = 0;
    for (Seat* item : m_seats) {
        if (item->pos().y() > lowest_y) {
            lowest = item;
            lowest_y = item->pos().y();
        }
    }
    return lowest;
}

void TableContainer::place_pot_and_button()
{
    const qreal W = width();
    const qreal H = height();
    Seat* reference = reference_seat();
    // Heads-up the pot sits left of the SB seat with 0.4 pot widths between them, at mid height.
    // Three-handed it goes near the middle, with a quarter of the free height above it.
    if (m_layout == SeatLayout::HU)
        m_pot->setPos(reference->pos().x() - 1.4 * m_pot->width(), (H - m_pot->height()) / 2);
    else
        m_pot->setPos(W / 2 - H / 20, (H - m_pot->height()) / 4);
    m_dealer_button->setPos(reference->pos().x() + reference->width() + 1.2 * m_dealer_button->width(),
        reference->pos().y() - 3 * m_dealer_button->height());
}

void TableContainer::place_board()
{
    // An empty board must stop here, as rbegin() on an empty map has no element to read.
    if (m_board_cards.empty())
        return;
    const qreal W = width();
    const qreal H = height();
    const qreal cw = m_board_cards.rbegin()->second->width();
    const qreal n = qreal(m_board_cards.size());
    // Five cards 40 wide take 5 * 40 + 4 * 10 = 240. On a table 900 wide the first starts at 330
    // and the others follow in steps of 50, ending at 570, which leaves 330 on the right as well.
    const qreal total = n * cw + (n - 1) * BOARD_GAP * cw;
    int k = 0;
    for (const auto& entry : m_board_cards) {
        Card* card = entry.second;
        card->setPos((W - total) / 2 + (1 + BOARD_GAP) * cw * k, (H - card->height()) / 2);
        ++k;
    }
}

void TableContainer::place_text()
{
    // Text and font have to be set before the position, since centring uses the width they
    // produce.
    set_label_text(m_text_item, m_text);
    apply_font(m_text_item, height() / 26, QFont::Bold, {}, COLOR_UI_BLUE_2);
    m_text_item->setPos((width() - m_text_item->boundingRect().width()) / 2, 0.62 * height());
}

void TableContainer::set_layout(SeatLayout layout)
{
    m_layout = layout;
    relayout();
}

void TableContainer::set_text(const QString& text)
{
    m_text = text;
    // Nothing else is placed relative to the text, so a full layout pass is not needed.
    place_text();
}

void TableContainer::set_hole_cards(const std::map<Player, QStringList>& cards)
{
    // Seats missing from the map keep the cards they have.
    for (const auto& [player, list] : cards)
        if (Seat* item = seat(player))
            item->set_hole_cards(list);
}

void TableContainer::show_hole_cards(const std::vector<Player>& players)
{
    for (const Player player : players)
        if (Seat* item = seat(player))
            item->set_hide_hole_cards(false);
}

void TableContainer::hide_hole_cards(const std::vector<Player>& players)
{
    for (const Player player : players)
        if (Seat* item = seat(player))
            item->set_hide_hole_cards(true);
}

void TableContainer::present_cards(const QStringList& cards)
{
    // A board card may be replaced in answer to its own click: it goes once that click is over.
    for (const auto& entry : m_board_cards) {
        // Hidden at once, because deleteLater only acts when control returns to the event loop and
        // the old cards would show along with the new ones until then.
        entry.second->hide();
        entry.second->deleteLater();
    }
    m_board_cards.clear();
    for (int k = 0; k < cards.size(); ++k) {
        const QString& text = cards.at(k);
        auto* card = new Card(BOARD_CARD_HEIGHT, suit_word_of_card(text), this);
        card->set_redraw(false);
        card->set_id(text);
        // The index decides the street: 0 to 2 report the flop, 3 the turn and 4 the river. A
        // board of four cards therefore has three flop cards and one turn card.
        if (k <= 2)
            connect(card, &Card::clicked_signal, this, &TableContainer::flop_clicked_signal);
        else if (k == 3)
            connect(card, &Card::clicked_signal, this, &TableContainer::turn_clicked_signal);
        else if (k == 4)
            connect(card, &Card::clicked_signal, this, &TableContainer::river_clicked_signal);
        else
            card->set_is_selectable(false);
        m_board_cards[k] = card;
    }
    relayout();
}

void TableContainer::on_situation_changed(Situation situation)
{
    const bool preflop = m_table_type == TableType::PREFLOP_T;
    const SeatLook* begin = preflop ? std::begin(PREFLOP_LOOKS) : std::begin(POSTFLOP_LOOKS);
    const SeatLook* end = preflop ? std::end(PREFLOP_LOOKS) : std::end(POSTFLOP_LOOKS);
    // Both tables share the row type, so one search serves either; a result equal to end means the
    // situation has no row.
    const auto look
        = std::find_if(begin, end, [&](const SeatLook& row) { return row.situation == situation; });
    // Used when no row matches; the seats' active and disabled marks are then left alone.
    SeatLayout layout = SeatLayout::THREE_H;
    if (look != end) {
        for (Seat* item : m_seats)
            item->set_active(false);
        seat(look->active)->set_active(true);
        if (look->disabled)
            seat(*look->disabled)->set_disabled(true);
        layout = look->layout;
    }
    set_layout(layout);
}

void TableContainer::on_preflop_game_state_changed(const GameStatePreflop& state)
{
    // The highlight is taken off each seat before it is given to the player to act. For BTN_VS_BB
    // with BB to act, SB is disabled, BB becomes active and BTN inactive. The layout is not chosen
    // here but in on_situation_changed.
    for (const Player player : SEAT_ORDER) {
        Seat* item = seat(player);
        item->set_active(false);
        if (out_of_preflop_spot(player, state.situation))
            item->set_disabled(true);
        if (state.player_to_act == player)
            item->set_active(true);
        if (state.situation == Situation::TH_ROUTING) {
            // A seat that has folded in the full tree.
            const PlayerTH* record = state.th_players.get(seat_name(player).toStdString());
            // A player without a record is left as is.
            if (record && !record->is_active())
                item->set_disabled(true);
        }
    }
    relayout();
}

// Disabled seats are passed over, so if the player to act is disabled, the remaining seats are all
// set inactive.
void TableContainer::on_player_to_act_changed(Player player)
{
    // Each seat once in its new state: a label restyled twice costs two layouts.
    Seat* to_act = seat(player);
    for (Seat* item : m_seats)
        if (!item->is_disabled())
            item->set_active(item == to_act);
    relayout();
}

void TableContainer::clear_player_to_act()
{
    for (Seat* item : m_seats)
        if (!item->is_disabled())
            item->set_active(false);
    relayout();
}

void TableContainer::on_pot_size_changed(double pot)
{
    m_pot->set_big_blinds(QString::fromStdString(repr_double(pot)));
    relayout();
}

void TableContainer::on_stack_sizes_changed(const SeatAmounts& stacks)
{
    // Players missing from the amounts keep their old text. The layout pass comes once after the
    // loop, not once per seat.
    for (const auto& [player, amount] : stacks)
        if (Seat* item = seat(player))
            item->set_big_blinds(amount_text(amount));
    relayout();
}

void TableContainer::on_bet_sizes_changed(const SeatAmounts& bets)
{
    for (const auto& [player, amount] : bets)
        if (ChipsBet* item = chips(player))
            item->set_big_blinds(amount_text(amount));
    relayout();
}

void TableContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal W = width();
    const qreal H = height();
    // An empty table has nothing to draw, and the picture's size below is derived from H.
    if (W <= 0 || H <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(0, 0, W, H), W / 80, W / 80);
    if (!m_table_image || !m_table_image->isValid())
        return;
    const QSizeF image = m_table_image->defaultSize();
    if (image.height() <= 0)
        return;
    // The picture fills the height and is centred across: one of 800 by 400 on a table of 1000 by
    // 450 becomes 900 wide and starts at x = 50.
    const qreal image_w = H * image.width() / image.height();
    const QRectF target((W - image_w) / 2, 0, image_w, H);
    // Pixels pay off at whole-pixel scale and full opacity (a faded item fades each shape on its own);
    // anything else gets the picture itself.
    if (!paints_whole_pixels(painter) || painter->opacity() != 1.0) {
        m_table_image->render(painter, target);
        return;
    }
    const QPointF offset = pixel_fraction(painter->deviceTransform().map(target.topLeft()));
    // The background colour is no part of this check because it is painted directly each time;
    // only the picture is kept.
    if (m_table_pixels.isNull() || m_table_pixels_size != target.size() || m_table_pixels_offset != offset) {
        // Rounding up and two extra pixels make room for the shift by the offset: a width of 899.4
        // gives 902.
        m_table_pixels
            = QImage(int(std::ceil(image_w)) + 2, int(std::ceil(H)) + 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before the picture is drawn
        // over it.
        m_table_pixels.fill(Qt::transparent);
        QPainter picture(&m_table_pixels);
        picture.setRenderHints(painter->renderHints());
        m_table_image->render(&picture, QRectF(offset, target.size()));
        m_table_pixels_size = target.size();
        m_table_pixels_offset = offset;
    }
    // The picture was rendered shifted by offset inside the image, so the image is drawn that much
    // earlier and the two cancel out.
    painter->drawImage(target.topLeft() - offset, m_table_pixels);
}

} // namespace tv
