#pragma once

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

class QGraphicsTextItem;

namespace tv {

// What a checkbox section and a drop-down section share: a label beside a round button, laid out as a
// share of the navigation bar's width.
class NavigationSection : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    virtual void apply_font() = 0;
    void set_margin_factor(qreal factor);
    qreal get_left_margin() const;
    void set_alignment(TextAlignment value);
    TextAlignment alignment() const { return m_alignment; }
    void set_default_selection_text(const QString& text);
    QString selection_text() const;
    QGraphicsTextItem* label() const { return m_label; }

protected:
    NavigationSection(
        const QRectF& rect, qreal relative_width_factor, qreal text_margin_factor, QGraphicsItem* parent);

    // A share of the bar's width at the bar's height, at its left margin; a bar without a size
    // leaves the section as it is.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QPointF> pos_from_parent() const override;
    void place_children() override;

    virtual void place_items() = 0;

    qreal m_width_factor;
    qreal m_left_margin_factor = 0;
    TextAlignment m_alignment = TextAlignment::CENTER;
    qreal m_text_margin_factor;
    QString m_default_text;
    QGraphicsTextItem* m_label = nullptr;
};

} // namespace tv
