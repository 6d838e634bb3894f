/*
 * Shows a letter on a filled disc as wide as the item: paint draws the disc, and place_label
 * centres a child text item over it.
 */
#include "viewer/view/table/dealer_button.h"

#include "foundation/palette.h"

#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

DealerButton::DealerButton(qreal relative_height, const QString& letter, QGraphicsItem* parent)
    : TableElement(relative_height, 1.0, parent)
    , m_letter(letter)
{
    setObjectName(QStringLiteral("DealerButton"));
    m_fill_color = COLOR_WHITE;
    m_text_color = COLOR_UI_GRAY_3;
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    update_geometry();
    place_label();
}

void DealerButton::place_label()
{
    const qreal w = width();
    const qreal h = height();
    set_label_text(m_text_label, m_letter);
    apply_font(m_text_label, readable_pixel_size(3 * h / 5), QFont::ExtraBold, {}, m_text_color);
    const QRectF text = m_text_label->boundingRect();
    // The disc fills a square of side w at the bottom of the item, and the letter is centred in
    // that square. With w = 30, h = 40 and a text 20 high, y is 10 + 5 = 15. The offset h - w must
    // match the one in paint.
    m_text_label->setPos((w - text.width()) / 2, (h - w) + (w - text.height()) / 2);
    update();
}

void DealerButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    if (w <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawEllipse(QRectF(0, height() - w, w, w));
}

} // namespace tv
