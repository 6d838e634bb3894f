#include "viewer/view/table/chips_bet.h"

#include "foundation/palette.h"

#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

ChipsBet::ChipsBet(qreal relative_height, const QString& bet, Player player, QGraphicsItem* parent)
    : TableElement(relative_height, 2.0, parent)
    , m_bet(bet)
    , m_player(player)
{
    setObjectName(QStringLiteral("ChipsBet"));
    m_fill_color = COLOR_UI_BLUE_2;
    m_text_color = COLOR_WHITE;
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    update_geometry();
    place_label();
}

void ChipsBet::set_big_blinds(const QString& bet)
{
    m_bet = bet;
    place_label();
}

QString ChipsBet::amount_text() const
{
    // A seat out of the hand carries -1.0: no number for it either.
    return big_blinds() > 0 ? one_decimal(m_bet) : QString();
}

void ChipsBet::place_label()
{
    const qreal w = width();
    const qreal h = height();
    set_label_text(m_text_label, amount_text());
    // The half under the disc holds a line of the smallest readable size at every table size.
    apply_font(m_text_label, readable_pixel_size(h / 4), QFont::Bold, {}, m_text_color);
    const QRectF text = m_text_label->boundingRect();
    m_text_label->setPos((w - text.width()) / 2, w + (h - w - text.height()) / 2);
    update();
}

void ChipsBet::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (big_blinds() <= 0 || width() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawEllipse(QRectF(0, 0, width(), width()));
}

} // namespace tv
