#include "viewer/view/table/pot_chips.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"

#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tv {

PotChips::PotChips(qreal relative_height, const QString& pot, QGraphicsItem* parent)
    : TableElement(relative_height, 0.5, parent)
    , m_pot(pot)
{
    setObjectName(QStringLiteral("PotChips"));
    m_fill_color = COLOR_WHITE;
    m_text_color = COLOR_UI_BLUE_3;
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    m_title_label = new QGraphicsTextItem(this);
    m_title_label->setAcceptedMouseButtons(Qt::NoButton);
    update_geometry();
    place_labels();
}

void PotChips::set_big_blinds(const QString& pot)
{
    m_pot = pot;
    place_labels();
}

QRectF PotChips::disc_rect() const
{
    const qreal h = height();
    const qreal d = std::max(h, m_disc_diameter);
    return QRectF((h - d) / 2, (h - d) / 2, d, d);
}

QRectF PotChips::boundingRect() const
{
    return TableElement::boundingRect().united(disc_rect());
}

void PotChips::place_labels()
{
    const qreal h = height();
    set_label_text(m_text_label, one_decimal(m_pot));
    apply_font(m_text_label, readable_pixel_size(h / 3), QFont::Bold, {}, m_text_color);
    const QRectF amount = m_text_label->boundingRect();
    // In a small table the amount keeps its readable size and the disc grows around it: the box of
    // the text has its corners on the rim at most.
    prepareGeometryChange();
    m_disc_diameter = std::max(h, std::hypot(amount.width(), amount.height()));
    m_text_label->setPos((h - amount.width()) / 2, (h - amount.height()) / 2);

    set_label_text(m_title_label, Localizable::text("PokerTableWidgetPotLabelTitle"));
    apply_font(m_title_label, readable_pixel_size(2 * h / 5), QFont::Bold, {}, COLOR_WHITE);
    const QRectF title = m_title_label->boundingRect();
    // Left of the disc: a short amount would put the title's end under the disc, so it never
    // comes closer than a tenth of the disc.
    const qreal title_x = std::min(
        m_text_label->pos().x() - h / 2 - amount.width(), disc_rect().left() - title.width() - h / 10);
    m_title_label->setPos(title_x, (h - title.height()) / 2);
    update();
}

void PotChips::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawEllipse(disc_rect());
}

} // namespace tv
