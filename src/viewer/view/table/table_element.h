#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QString>

namespace tv {

// An element of the drawn table: its height a fraction of the table's, its width from its aspect
// ratio (height / width). It re-sizes when the table announces a geometry change; subclasses place
// their labels after every size change (place_children).
class TableElement : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    TableElement(qreal relative_height, qreal aspect_ratio, QGraphicsItem* parent);

protected:
    std::optional<QSizeF> size_from_parent() const override;
};

// An amount in big blinds as text, read in the C locale; 0 for a text that is no number.
double big_blinds_value(const QString& text);
// "%0.1f" of an amount text.
QString one_decimal(const QString& text);

} // namespace tv
