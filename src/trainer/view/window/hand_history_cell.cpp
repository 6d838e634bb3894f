/*
 * Shows one played hand as a row: five texts, the hole cards and board as card items, and a framed
 * background. The row's width follows the scene's rectangle and its height follows that width. New
 * content, or a change of selection, runs the same layout pass, which places the child items from
 * the current size and asks for a repaint. A left press selects the row and reports its position,
 * while a double click sends out the stored record with the cards by seat and the situation needed
 * to present that hand.
 */
#include "trainer/view/window/hand_history_cell.h"

#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "trainer/view/window/panel_view.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

namespace tv {

namespace {

// A row 1100 wide is therefore 50 high.
constexpr qreal HEIGHT_PER_WIDTH = 1.0 / 22;
constexpr qreal RADIUS_PER_HEIGHT = 0.1;
// These index m_texts in the order the constructor fills it. The first four also index
// TEXT_COLUMNS, so the EV loss, which has no entry there, must stay after them.
constexpr int SITUATION_TEXT = 0;
constexpr int ACTION_TEXT = 1;
constexpr int STACK_TEXT = 2;
constexpr int POSITION_TEXT = 3;
constexpr int EV_LOSS_TEXT = 4;
constexpr int TEXT_COUNT = 5;
// Column starts in units of a thirtieth of the width.
constexpr qreal TEXT_COLUMNS[POSITION_TEXT + 1] = { 1, 6, 11, 15 };
constexpr int HOLE_CARDS = 2;

} // namespace

// Walks the record's cells and keeps only decisions whose position text parses. A seat that acts
// several times gets the same hand written again. A villain whose hand is not in the summary is
// left out, so callers must expect missing seats.
SeatCards seat_cards_of(const HandRecord& record, const HandSummary& summary)
{
    SeatCards seats;
    for (const auto& [index, cell] : record.hand_info) {
        const DecisionCell* decision = cell.decision();
        if (!decision)
            continue;
        const std::optional<PlayerName> name = player_name_from_text(decision->pos);
        if (!name)
            continue;
        if (cell.type == HandInfoCellType::HERO)
            seats[player_of(*name)] = summary.hero_hand;
        else if (cell.type == HandInfoCellType::VILLAIN && summary.villain_hand)
            seats[player_of(*name)] = *summary.villain_hand;
    }
    return seats;
}

QString ev_loss_text(double ev_loss)
{
    return decimal_text(ev_loss, 1);
}

HandHistoryCell::HandHistoryCell(QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
{
    // Every row follows the scene's rectangle, which grows with each new row: only a new width
    // needs the content laid out again.
    set_when_unchanged(WhenUnchanged::STOP);
    setAcceptedMouseButtons(Qt::LeftButton);
    for (int column = 0; column < TEXT_COUNT; ++column) {
        auto* text = new QGraphicsTextItem(this);
        // Lets a press on the text reach the row beneath it.
        text->setAcceptedMouseButtons(Qt::NoButton);
        m_texts.push_back(text);
    }
}

QGraphicsTextItem* HandHistoryCell::text_item(int column) const
{
    return m_texts.at(static_cast<std::size_t>(column));
}

// The cards are created as children of this row; set_content deletes them when the content is
// replaced.
std::vector<Card*> HandHistoryCell::make_cards(const Cards& cards)
{
    std::vector<Card*> made;
    for (const std::string& card_text : cards) {
        const QString text = QString::fromStdString(card_text);
        auto* card = new Card(CARD_HEIGHT, suit_word_of_card(text), this);
        card->set_id(text);
        card->set_is_selectable(false);
        // A press on a card is a press on the row.
        card->setAcceptedMouseButtons(Qt::NoButton);
        made.push_back(card);
    }
    return made;
}

void HandHistoryCell::set_content(const HandSummary& summary)
{
    // The copy is needed later: a double click builds its seat cards and situation from it.
    m_content = summary;
    m_texts[SITUATION_TEXT]->setPlainText(QString::fromStdString(summary.situation));
    m_texts[ACTION_TEXT]->setPlainText(QString::fromStdString(summary.preflop_action));
    m_texts[STACK_TEXT]->setPlainText(QString::number(summary.eff_stack));
    m_texts[POSITION_TEXT]->setPlainText(QString::fromLatin1(text_of(summary.hero_pos)));
    m_texts[EV_LOSS_TEXT]->setPlainText(ev_loss_text(summary.ev_total_loss));
    // Deleting a card also takes it out of the scene. The lists must be emptied too, or
    // layout_content would follow dangling pointers.
    for (auto* group : { &m_hero_cards, &m_villain_cards, &m_flop_cards }) {
        for (Card* card : *group)
            delete card;
        group->clear();
    }
    m_hero_cards = make_cards(summary.hero_hand);
    if (summary.villain_hand)
        m_villain_cards = make_cards(*summary.villain_hand);
    m_flop_cards = make_cards(summary.board);
    // Comes last because it measures the new texts and cards.
    layout_content();
}

// Emits nothing, so code that sets the selection itself does not trigger the click listeners.
void HandHistoryCell::set_is_selected(bool value)
{
    m_selected = value;
    layout_content();
}

QVariant HandHistoryCell::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this change after the move, so scene() already gives the new scene, or null once
    // the row has been taken out.
    if (change == ItemSceneHasChanged)
        size_from_scene_rect(this, m_scene_connection);
    return QCustomGraphicsWidget::itemChange(change, value);
}

// Only the scene's width counts; its height is ignored. Without a positive width there is no size
// to give.
std::optional<QSizeF> HandHistoryCell::size_in(const QRectF& scene_rect) const
{
    const qreal w = RELATIVE_WIDTH * scene_rect.width();
    if (w <= 0)
        return std::nullopt;
    return QSizeF(w, w * HEIGHT_PER_WIDTH);
}

// At a width of 1200 the unit s is 40: the first four texts start at 40, 240, 440 and 600, the
// cards at 720 and the EV loss at 1080.
void HandHistoryCell::layout_content()
{
    const qreal w = size().width();
    const qreal h = size().height();
    const qreal s = w / 30;
    const QColor color = m_selected ? COLOR_UI_GRAY_4 : COLOR_UI_GRAY_2;
    for (int column = 0; column < TEXT_COUNT; ++column) {
        QGraphicsTextItem* text = m_texts[static_cast<std::size_t>(column)];
        // The font must be set before the text is centred, since it changes the bounding height.
        tv::apply_font(text, readable_pixel_size(h / 2.6),
            column == EV_LOSS_TEXT ? QFont::Bold : QFont::DemiBold, {}, color);
        const qreal x = column == EV_LOSS_TEXT ? 0.9 * w : TEXT_COLUMNS[column] * s;
        text->setPos(x, (h - text->boundingRect().height()) / 2);
    }
    // Ends as the width of the last card found, which spaces all three groups. It stays zero only
    // when there is no card to place.
    qreal card_width = 0;
    for (const std::vector<Card*>* group : { &m_hero_cards, &m_villain_cards, &m_flop_cards })
        for (Card* card : *group)
            card_width = card->width();
    // Runs on through the three groups, so the order of the place calls is the order on screen.
    // With cards 20 wide in a row of 1200, the hero's stand at 720 and 744, the villain's at 808
    // and 832, and the flop starts at 896, with or without a villain's hand.
    qreal x = 0.6 * w;
    const auto place = [&](const std::vector<Card*>& group) {
        for (Card* card : group) {
            card->setPos(x, (h - card->height()) / 2);
            x += 1.2 * card_width;
        }
    };
    place(m_hero_cards);
    x += w / 30;
    // A villain who was never dealt keeps his columns, so the flop stays under its title.
    if (m_villain_cards.empty())
        x += 1.2 * card_width * HOLE_CARDS;
    place(m_villain_cards);
    x += w / 30;
    place(m_flop_cards);
    update();
}

void HandHistoryCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF outer(QPointF(0, 0), size());
    if (outer.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = RADIUS_PER_HEIGHT * outer.height();
    QPainterPath outer_shape;
    outer_shape.addRoundedRect(outer, radius, radius);
    painter->fillPath(outer_shape, COLOR_UI_BLUE_3);
    // Cut to whole units: 3 at a width of 1200, and 0 below 380, where the inner fill covers the
    // rim entirely.
    const int inset = int(outer.width() / 380);
    QPainterPath inner_shape;
    inner_shape.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->fillPath(inner_shape, m_selected ? COLOR_UI_BLUE_2 : COLOR_UI_GRAY_0);
    painter->restore();
}

void HandHistoryCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The press is already accepted here, so it goes no further even when the row cannot be
    // selected. A row that is already selected does not emit again.
    if (!m_selectable || m_selected)
        return;
    set_is_selected(true);
    // Last statement: a listener may remove this row.
    Q_EMIT clicked_signal(m_position);
}

// Qt delivers an ordinary press before the double click, so a selectable row has by then been
// selected and has sent its clicked signal.
void HandHistoryCell::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const SituationList situation { m_content.situation, m_content.eff_stack, m_content.preflop_action,
        m_content.board };
    cprint("History cell Double clicked");
    // Last statement: a listener may remove this row.
    Q_EMIT double_clicked_signal(m_position, m_record, seat_cards_of(m_record, m_content), situation);
}

} // namespace tv
