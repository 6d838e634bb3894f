/*
 * Lets the user pick board cards from a grid and reports the choice by signal. A click flips a
 * grid card's selected flag, and its signal leads to add_card_to_selection, which compares that
 * flag with the selection list and adds or removes an enlarged copy. The mode decides how many
 * cards fit and how many Accept requires; it follows the size of the model's board, whose cards
 * are disabled in the grid. The grid flags and the selection list describe the same choice, so
 * code that changes one must change the other and then lay out again.
 */
#include "viewer/view/table/card_selector_container.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_constants.h"
#include "widgets/custom_button.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tv {

namespace {

constexpr qreal GRID_CARD_HEIGHT = 5.0 / 43.0;
constexpr qreal SELECTION_CARD_HEIGHT = 1.0 / 6.0;
// The two gaps are multiples of a grid card's width and height, not of the panel, so the spacing
// scales with the cards.
constexpr qreal COLUMN_GAP = 2.0 / 9.0;
constexpr qreal ROW_GAP = 2.0 / 7.0;
constexpr qreal MARGIN = 1.0 / 15.0;
constexpr qreal BUTTON_HEIGHT = 0.1;
constexpr qreal BUTTON_WIDTH = 1.0 / 7.0;
constexpr qreal SELECTION_GAP = 0.25;
constexpr int SHADOW_BLUR = 20;

// A character's position in these arrays becomes the card's row or column: "Ts" lands in row 1,
// column 8. The suit letters have to be ones suit_word_of_card knows, or the card would get the
// diamond icon.
const char GRID_SUITS[] = { 'h', 's', 'c', 'd' };
const char GRID_RANKS[] = { '2', '3', '4', '5', '6', '7', '8', '9', 'T', 'J', 'Q', 'K', 'A' };

} // namespace

CardSelectorContainer::CardSelectorContainer(qreal relative_width, qreal relative_height,
    QObject* table_model, const QString& title, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_relative_width(relative_width)
    , m_title(title)
{
    // The cards and buttons are placed again on every pass; only a new size is announced.
    set_when_unchanged(WhenUnchanged::PLACE);
    setObjectName(QStringLiteral("CardSelectorContainer"));
    m_fill_color = COLOR_WHITE;
    m_text_color = COLOR_UI_GRAY_2;
    m_title_item = new QGraphicsTextItem(this);
    // The title takes no mouse buttons, so a press on it goes to what lies beneath.
    m_title_item->setAcceptedMouseButtons(Qt::NoButton);

    int row = 0;
    for (const char suit : GRID_SUITS) {
        int column = 0;
        for (const char rank : GRID_RANKS) {
            // Rank first, suit second: suit_word_of_card reads the second character. The same text
            // is the key of the grid map, so board cards must be written this way to be found and
            // blocked.
            const QString text = QString(QLatin1Char(rank)) + QLatin1Char(suit);
            auto* card = new Card(GRID_CARD_HEIGHT, suit_word_of_card(text), this);
            card->set_id(text);
            card->set_row_ind(row);
            card->set_column_ind(column);
            // Direct: the card has flipped its selected flag before the selection reads it.
            connect(card, &Card::clicked_signal, this, &CardSelectorContainer::add_card_to_selection);
            m_grid_cards[text] = card;
            ++column;
        }
        ++row;
    }

    m_accept
        = new CustomButton(Localizable::text("navigationAcceptTitle"), BUTTON_HEIGHT, BUTTON_WIDTH, this);
    connect(m_accept, &CustomButton::clicked, this, &CardSelectorContainer::selection_confirmed);
    m_cancel
        = new CustomButton(Localizable::text("navigationCancelTitle"), BUTTON_HEIGHT, BUTTON_WIDTH, this);
    m_cancel->set_border_color(COLOR_UI_BLUE_3);
    m_cancel->set_border_enabled(true);
    connect(m_cancel, &CustomButton::clicked, this, &CardSelectorContainer::selection_cancelled);

    // The layout uses the title, the grid cards and both buttons without null checks, so it has to
    // come after they are all created.
    update_geometry();
    if (auto* postflop = qobject_cast<PostflopPokerTableModel*>(table_model))
        connect(postflop, &PostflopPokerTableModel::board_changed, this,
            &CardSelectorContainer::on_board_changed);
}

Card* CardSelectorContainer::grid_card(const QString& card_text) const
{
    const auto it = m_grid_cards.find(card_text);
    return it == m_grid_cards.end() ? nullptr : it->second;
}

QStringList CardSelectorContainer::selected_cards() const
{
    // The order is the order of the clicks, not of rank or suit, and it is the order in which the
    // cards are reported.
    QStringList out;
    for (const auto& entry : m_selection)
        out << entry.first;
    return out;
}

void CardSelectorContainer::set_title(const QString& text)
{
    m_title = text;
}

void CardSelectorContainer::set_mode(CardSelectorMode mode)
{
    // The mode's own title replaces one given through set_title. The selection is left as it is;
    // reset_selection is what empties it.
    m_mode = mode;
    switch (mode) {
    case CardSelectorMode::FLOP: m_title = Localizable::text("navigationSelectCardsDefaultTitle"); break;
    case CardSelectorMode::TURN: m_title = Localizable::text("navigationSelectCardsTurnTitle"); break;
    case CardSelectorMode::RIVER: m_title = Localizable::text("navigationSelectCardsRiverTitle"); break;
    }
    update_geometry();
}

void CardSelectorContainer::reset_selection()
{
    // Flags and list are cleared together. A flag left on would make the next click turn it off,
    // and add_card_to_selection would then find nothing to add.
    for (const auto& entry : m_grid_cards)
        entry.second->set_is_selected(false);
    for (auto& entry : m_selection)
        delete entry.second;
    m_selection.clear();
    update_geometry();
}

void CardSelectorContainer::reset_selector()
{
    // Undoes the blocking and goes back to picking a flop; the picked cards are not touched here.
    for (const auto& entry : m_grid_cards)
        entry.second->set_is_disabled(false);
    m_blocked_cards.clear();
    set_mode(CardSelectorMode::FLOP);
}

void CardSelectorContainer::remove_from_selection(std::size_t position)
{
    if (position >= m_selection.size())
        return;
    // A copy, not a reference, because erase would leave a reference pointing at another entry or
    // past the end. The list lets go of the card before it is deleted, so it holds no dangling
    // pointer. The callers do the layout afterwards.
    const auto entry = m_selection[position];
    m_selection.erase(m_selection.begin() + std::ptrdiff_t(position));
    if (Card* grid = grid_card(entry.first))
        grid->set_is_selected(false);
    delete entry.second;
}

void CardSelectorContainer::add_card_to_selection(const QString& card_text)
{
    // The grid card's flag is the wish and the list is the present state; something changes when
    // the two differ. Calling this for a card whose flag is off and which is not in the list adds
    // nothing, so code that picks a card without a click has to set the flag first.
    Card* grid = grid_card(card_text);
    if (!grid)
        return;
    const auto found = std::find_if(
        m_selection.begin(), m_selection.end(), [&](const auto& entry) { return entry.first == card_text; });
    const bool in_selection = found != m_selection.end();
    if (grid->is_selected() && !in_selection) {
        // A fourth flop card replaces the third; a second turn or river card replaces the first.
        if (m_mode == CardSelectorMode::FLOP) {
            // With Ah, Kd, 2c picked, a click on 9s removes 2c, clears its flag in the grid and
            // leaves Ah, Kd, 9s. The removal makes the iterator found invalid, so this branch must
            // not use it afterwards.
            if (m_selection.size() >= 3)
                remove_from_selection(m_selection.size() - 1);
        } else {
            while (!m_selection.empty())
                remove_from_selection(0);
        }
        // The enlarged copy is for display: it takes no clicks and shows no selection border. The
        // panel is its parent, but it is deleted as soon as it leaves the selection.
        auto* chosen = new Card(SELECTION_CARD_HEIGHT, suit_word_of_card(card_text), this);
        chosen->set_id(card_text);
        chosen->set_is_selectable(false);
        chosen->set_redraw(false);
        chosen->setAcceptedMouseButtons(Qt::NoButton);
        m_selection.emplace_back(card_text, chosen);
    } else if (!grid->is_selected() && in_selection) {
        remove_from_selection(std::size_t(found - m_selection.begin()));
    }
    update_geometry();
}

void CardSelectorContainer::selection_confirmed()
{
    const QStringList chosen = selected_cards();
    // Accept does nothing until the count is exact: three cards for a flop, one for a turn or
    // river.
    if (m_mode == CardSelectorMode::FLOP) {
        if (chosen.size() == 3)
            Q_EMIT selection_confirmed_signal(chosen);
        return;
    }
    if (chosen.size() == 1)
        Q_EMIT selection_confirmed_signal(QStringList(m_blocked_cards) << chosen);
}

void CardSelectorContainer::selection_cancelled()
{
    Q_EMIT selection_cancelled_signal();
}

void CardSelectorContainer::on_board_changed(const QStringList& board)
{
    m_blocked_cards = board;
    // All cards are enabled first because the new board may lack cards that the last one blocked.
    for (const auto& entry : m_grid_cards)
        entry.second->set_is_disabled(false);
    for (const QString& card : board) {
        if (Card* grid = grid_card(card))
            grid->set_is_disabled(true);
    }
    // The board size tells which street is picked next. Any other size, such as a full board of
    // five, keeps the mode and title.
    switch (board.size()) {
    case 0: set_mode(CardSelectorMode::FLOP); break;
    case 3: set_mode(CardSelectorMode::TURN); break;
    case 4: set_mode(CardSelectorMode::RIVER); break;
    default: break;
    }
}

std::optional<QSizeF> CardSelectorContainer::size_from_parent() const
{
    // Without a parent the panel keeps the size it was given.
    if (!m_parent)
        return size();
    return QSizeF(parent_item_width(m_parent) * m_relative_width,
        parent_item_height(m_parent) * m_relative_height_factor);
}

void CardSelectorContainer::place_children()
{
    // This runs on every layout pass, so the effect is rebuilt just when the size differs from the
    // one it was made for. setGraphicsEffect deletes the effect it replaces, so the stored pointer
    // has to be renewed with it.
    if (m_parent && size() != m_shadowed_size) {
        // Made anew so that the offset follows the height.
        auto* shadow = new QGraphicsDropShadowEffect();
        shadow->setColor(COLOR_UI_DROP_SHADOW);
        shadow->setOffset(0, height() / 80);
        shadow->setBlurRadius(SHADOW_BLUR);
        setGraphicsEffect(shadow);
        m_drop_shadow_effect = shadow;
        m_shadowed_size = size();
    }
    const qreal W = width();
    // With a height factor of 5 and a panel 500 high, the band is 100. A factor of 0 gives no band
    // instead of a division by zero.
    const qreal H = height();
    // The top band is as high as the parent: the panel hangs below the bar it opens from.
    const qreal P = m_relative_height_factor != 0 ? H / m_relative_height_factor : 0;
    const qreal margin = W * MARGIN;

    set_label_text(m_title_item, m_title);
    apply_font(m_title_item, P / 4, QFont::Bold, {}, m_text_color);
    m_title_item->setPos(W / 10, (P - m_title_item->boundingRect().height()) / 2);

    qreal cw = 0;
    qreal ch = 0;
    for (const auto& entry : m_grid_cards) {
        Card* card = entry.second;
        cw = card->width();
        ch = card->height();
        // A step is one card plus its gap. Cards 36 wide and 35 high step by 44 and 45, so column
        // 3 starts 132 right of the margin and row 2 starts 90 below the first row.
        card->setPos(margin + card->column_ind() * (1 + COLUMN_GAP) * cw,
            0.75 * margin + P + card->row_ind() * (1 + ROW_GAP) * ch);
    }
    // Thirteen cards with twelve gaps across, four with three down; cards 36 wide make 468 + 96 =
    // 564. The grid cards share one height factor, so the size kept from the loop's last card
    // stands for them all.
    const qreal grid_width = (13 + 12 * COLUMN_GAP) * cw;
    const qreal grid_height = (4 + 3 * ROW_GAP) * ch;
    // What is left of the width, up to the panel's right edge, holds the picked cards and the
    // buttons, centred in it.
    const qreal area_left = margin + grid_width;
    const qreal area_width = W - area_left;

    place_selection(area_left, area_width);

    const qreal bw = m_accept->width();
    const qreal bh = m_accept->height();
    m_accept->setPos(area_left + (area_width - bw) / 2, margin + grid_height - bh);
    // Cancel sits under Accept with a gap of a seventh of a button height.
    m_cancel->setPos(area_left + (area_width - m_cancel->width()) / 2,
        margin + grid_height + (1 + 1.0 / 7) * bh - m_cancel->height());
    update();
}

void CardSelectorContainer::place_selection(qreal area_left, qreal area_width)
{
    // The size is read from the last entry below, so an empty list has to leave here.
    if (m_selection.empty())
        return;
    const qreal sw = m_selection.back().second->width();
    const qreal sh = m_selection.back().second->height();
    const qreal n = qreal(m_selection.size());
    // Three cards 40 wide with gaps of 10 take 140. In an area 200 wide they start 30, 80 and 130
    // from its left edge.
    const qreal total = n * sw + (n - 1) * SELECTION_GAP * sw;
    // Centres a block taller than the card, which lifts the row above the middle: a card 60 high
    // in a panel of 386 gets y = 150, where plain centring would give 163.
    const qreal y = (height() - 1.1 * sh - sh / 3) / 2;
    for (std::size_t i = 0; i < m_selection.size(); ++i)
        m_selection[i].second->setPos(
            area_left + (area_width - total) / 2 + (1 + SELECTION_GAP) * sw * qreal(i), y);
}

void CardSelectorContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal W = width();
    const qreal H = height();
    painter->setRenderHint(QPainter::Antialiasing);
    // The lower corners are rounded less than the upper ones.
    QPainterPath whole;
    // At a width of 960 the radii are 12 and 8. The second shape fills the lower half closer into
    // its corners, so its smaller radius shows there, while its upper corners vanish inside the
    // first shape.
    whole.addRoundedRect(QRectF(0, 0, W, H), W / 80, W / 80);
    QPainterPath lower;
    lower.addRoundedRect(QRectF(0, H / 2, W, H / 2), W / 120, W / 120);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawPath(whole.united(lower));
}

} // namespace tv
