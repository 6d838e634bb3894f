/*
 * Derives a table element's size from its parent's height and reads amounts in big blinds from
 * text.
 */
#include "viewer/view/table/table_element.h"

#include "foundation/text_format.h"
#include "viewer/view/table/card.h"

#include <QLocale>

namespace tv {

TableElement::TableElement(qreal relative_height, qreal aspect_ratio, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
{
    set_when_unchanged(WhenUnchanged::STOP);
    m_aspect_ration = aspect_ratio;
}

std::optional<QSizeF> TableElement::size_from_parent() const
{
    if (!m_parent || m_aspect_ration == 0)
        return std::nullopt;
    const qreal h = parent_item_height(m_parent) * m_relative_height_factor;
    // With a parent 450 high and a factor of 1.0 / 9, h is 50; an aspect ratio of 0.5 then gives a
    // width of 100.
    return QSizeF(h / m_aspect_ration, h);
}

double big_blinds_value(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

QString one_decimal(const QString& text)
{
    return decimal_text(big_blinds_value(text), 1);
}

} // namespace tv
