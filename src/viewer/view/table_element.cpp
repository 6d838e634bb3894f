/*
 * Resizes an element from its parent's height and its aspect ratio, announces the new size, and
 * reads amounts from text.
 */
#include "viewer/view/table_element.h"

#include "viewer/view/card.h"

#include <QLocale>

namespace tv {

TableElement::TableElement(qreal relative_height, qreal aspect_ratio, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
{
    m_aspect_ration = aspect_ratio;
}

void TableElement::update_geometry()
{
    if (!m_parent || m_aspect_ration == 0)
        return;
    const qreal h = parent_item_height(m_parent) * m_relative_height_factor;
    const qreal w = h / m_aspect_ration;
    // An unchanged size ends here, without a signal or a call to on_resized.
    if (!is_geometry_update_needed(w, h))
        return;
    // Set before the signal, so listeners and on_resized find the new size.
    setGeometry(pos().x(), pos().y(), w, h);
    Q_EMIT geometry_changed_signal();
    on_resized();
}

double big_blinds_value(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

QString one_decimal(const QString& text)
{
    return QString::asprintf("%0.1f", big_blinds_value(text));
}

} // namespace tv
