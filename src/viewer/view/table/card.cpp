/*
 * Draws a playing card: the body and suit are painted here, while the rank is a child text item
 * placed by place_rank. The setters store a value and ask for a repaint; those that affect the
 * rank also place it again. On paint the state is gathered into a CardLook, which is either drawn
 * directly or looked up among pixels shared by all cards. Both ways go through draw_card, so they
 * show the same shapes.
 */
#include "viewer/view/table/card.h"

#include "foundation/palette.h"
#include "viewer/view/table/card_constants.h"
#include "widgets/kept_faces.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

namespace tv {

namespace {

constexpr qreal HEIGHT_PER_WIDTH = 1.56;
constexpr qreal DISABLED_OPACITY = 0.6;
constexpr int BORDER_ALPHA = 60;

// What one card face draws: a board and two seats show the same few faces at every step, and the
// outline's stroke and the suit's vector drawing cost far more than copying their pixels.
struct CardLook {
    qreal width = 0;
    qreal height = 0;
    bool half_card = false;
    bool back = false;
    QColor pen;
    QColor fill;
    QSvgRenderer* icon = nullptr;
    QRectF icon_rect;
    QPointF offset;
    // Whatever draw_card reads must be compared here, or a card could be given another card's
    // pixels. The offset counts too, since a shift by part of a pixel changes the smoothed edges.
    bool operator==(const CardLook& other) const
    {
        return width == other.width && height == other.height && half_card == other.half_card
            && back == other.back && pen == other.pen && fill == other.fill && icon == other.icon
            && icon_rect == other.icon_rect && offset == other.offset;
    }
};

// Two seats' hole cards and a board, at a couple of sizes.
constexpr std::size_t MAX_CARD_FACES = 24;
// Room around the body for the edge's smoothing, besides the outline's half width.
constexpr int FACE_MARGIN = 2;

// Follows the pen width in draw_card, half of which lies outside the body. For a width of 50 the
// pen is 5, its half rounds up to 3, and the margin is 5.
int face_margin(qreal width)
{
    return FACE_MARGIN + int(std::ceil(int(width / 10) / 2.0));
}

void draw_card(QPainter* painter, const CardLook& look)
{
    const qreal w = look.width;
    const qreal h = look.height;
    painter->setRenderHint(QPainter::Antialiasing);
    // Below a width of 10 this truncates to 0, which Qt draws as a line one pixel wide.
    painter->setPen(QPen(look.pen, int(w / 10)));
    const qreal radius = w / 8;
    if (look.half_card) {
        QPainterPath top;
        top.addRoundedRect(QRectF(0, 0, int(w), int(h / 2)), int(radius), int(radius));
        QPainterPath square;
        // The band covers the lower round corners, leaving just the top ones round. At a height of
        // 100 the rounded part ends at 50 and the band runs from 20 to 52; uniting them gives one
        // outline without a seam.
        square.addRect(QRectF(0, int(0.2 * h), int(w), int(0.32 * h)));
        painter->setBrush(look.fill);
        painter->drawPath(top.united(square));
    } else {
        painter->setBrush(look.fill);
        painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    }
    // An empty rectangle is how suit_icon_rect says that no suit is to be drawn.
    if (!look.icon_rect.isEmpty() && look.icon && look.icon->isValid())
        look.icon->render(painter, look.icon_rect);
}

FacePixels card_image(const CardLook& look)
{
    static KeptFaces<CardLook> faces(MAX_CARD_FACES);
    return faces.pixels(look, QSizeF(look.width, look.height), face_margin(look.width), look.offset,
        [&](QPainter* painter) { draw_card(painter, look); });
}

} // namespace

qreal parent_item_height(const QGraphicsItem* parent)
{
    // No parent counts as height 0, so a child sized from it shrinks to nothing.
    if (!parent)
        return 0;
    if (const auto* widget = dynamic_cast<const QCustomGraphicsWidget*>(parent))
        return widget->height();
    return parent->boundingRect().height();
}

qreal parent_item_width(const QGraphicsItem* parent)
{
    if (!parent)
        return 0;
    if (const auto* widget = dynamic_cast<const QCustomGraphicsWidget*>(parent))
        return widget->width();
    return parent->boundingRect().width();
}

Card::Card(qreal relative_height, const QString& suit_word, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_icon(card_suit_renderer(suit_word))
    , m_selected_border_color(COLOR_UI_BLUE_3)
{
    // The rank is placed again on every pass; only a new size is announced.
    set_when_unchanged(WhenUnchanged::PLACE);
    setObjectName(QStringLiteral("Card"));
    m_fill_color = COLOR_WHITE;
    m_border_color = COLOR_UI_GRAY_1;
    m_border_color.setAlpha(BORDER_ALPHA);
    m_text_color = COLOR_UI_GRAY_3;
    setAcceptedMouseButtons(Qt::LeftButton);
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    // Comes last because the geometry pass places the rank, which needs the label and its colour.
    update_geometry();
}

void Card::set_id(const QString& card_text)
{
    // Changes the rank alone; the suit icon stays the one chosen in the constructor.
    m_id = card_text;
    place_rank();
    update();
}

void Card::set_is_selected(bool value)
{
    // The selected border shows only while m_redraw is set as well.
    m_selected = value;
    update();
}

void Card::set_is_disabled(bool value)
{
    m_disabled = value;
    // The lowered opacity also makes paint draw the shapes directly instead of using kept pixels.
    setOpacity(value ? DISABLED_OPACITY : 1.0);
    setAcceptedMouseButtons(value ? Qt::NoButton : Qt::LeftButton);
}

void Card::set_redraw(bool value)
{
    m_redraw = value;
    update();
}

void Card::set_show_half_card(bool value)
{
    m_half_card = value;
    place_rank();
    update();
}

void Card::set_show_card_back(bool value)
{
    m_card_back = value;
    place_rank();
    update();
}

std::optional<QSizeF> Card::size_from_parent() const
{
    // Without a parent the card keeps the size it was given.
    if (!m_parent)
        return size();
    const qreal h = parent_item_height(m_parent) * m_relative_height_factor;
    // A parent 156 high and a factor of 0.5 give a card 78 high and 50 wide.
    return QSizeF(h / HEIGHT_PER_WIDTH, h);
}

void Card::place_children()
{
    place_rank();
    update();
}

void Card::place_rank()
{
    const qreal w = width();
    const qreal h = height();
    // An id of "Th" shows "T"; an empty id shows no rank.
    const QString rank = m_id.left(1);
    set_label_text(m_text_label, rank);
    m_text_label->setVisible(!is_showing_back());
    apply_font(m_text_label, readable_pixel_size(m_half_card ? h / 3.2 : h / 2.8), QFont::Bold, {},
        m_text_color, 0.0);
    // Measured after the font is set, since the position depends on the final text size.
    const QRectF text = m_text_label->boundingRect();
    // A half card has its rank in the left part of the visible half. A full card centres it across
    // the width and puts it slightly below the middle of the upper half: with a height of 140 and
    // text 30 high, y is 40 / 1.8, about 22, not 20.
    if (m_half_card)
        m_text_label->setPos((w / 2 - text.width()) / 1.5, (h / 2 - text.height()) / 4);
    else
        m_text_label->setPos((w - text.width()) / 2, (h / 2 - text.height()) / 1.8);
}

QRectF Card::suit_icon_rect() const
{
    if (!m_icon || is_showing_back())
        return {};
    const QSizeF size = m_icon->defaultSize();
    // Also guards the division by the drawing's width below.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const qreal w = width();
    const qreal h = height();
    const qreal icon_w = m_half_card ? w / 2.7 : 2 * w / 5;
    const qreal icon_h = icon_w * size.height() / size.width();
    if (m_half_card)
        return QRectF(w / 2 + (w / 2 - icon_w) / 2.5, (h / 2 - icon_h) / 2, icon_w, icon_h);
    // A square suit on a card of 100 by 156 is 40 wide and sits at x 30, y 97, the middle of the
    // lower half.
    return QRectF((w - icon_w) / 2, h / 2 + (h / 2 - icon_h) / 2, icon_w, icon_h);
}

QRectF Card::boundingRect() const
{
    return QRectF(0, 0, width(), height());
}

void Card::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    CardLook look;
    look.width = w;
    look.height = h;
    look.half_card = m_half_card;
    look.back = is_showing_back();
    look.pen = (m_selected && m_redraw) ? m_selected_border_color : m_border_color;
    look.fill = (m_half_card && is_showing_back()) ? COLOR_UI_BLUE_2 : m_fill_color;
    look.icon = m_icon;
    look.icon_rect = suit_icon_rect();
    // Pixels pay off at whole-pixel scale and full opacity (a faded card fades each shape on its own);
    // anything else gets the shapes.
    if (!paints_whole_pixels(painter) || painter->opacity() != 1.0) {
        draw_card(painter, look);
        return;
    }
    look.offset = pixel_fraction(painter->deviceTransform().map(QPointF()));
    const int margin = face_margin(w);
    const FacePixels face = card_image(look);
    // Taking off the offset puts the image on whole device pixels: at scale 1, with the card's
    // origin at 10.25, an offset of 0.25 and a margin of 5, it lands at 5.
    painter->drawImage(-QPointF(margin, margin) - look.offset, face.image, face.rect);
}

void Card::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_disabled || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the item beneath.
        event->ignore();
        return;
    }
    event->accept();
    if (m_selectable) {
        // Toggled before the signal, so a listener that asks for the selection gets the new value.
        m_selected = !m_selected;
        update();
    }
    // Last statement: a listener may remove this card.
    Q_EMIT clicked_signal(m_id);
}

} // namespace tv
