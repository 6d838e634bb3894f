#pragma once

#include "foundation/enums.h"

#include <QGraphicsWidget>

class QGraphicsTextItem;

namespace tv {

// What a checkbox section and a drop-down section share: a label beside a round button, laid out as a
// share of the navigation bar's width.
class NavigationSection : public QGraphicsWidget {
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

public Q_SLOTS:
    void update_geometry();

Q_SIGNALS:
    void geometry_changed_signal();

protected:
    NavigationSection(
        const QRectF& rect, qreal relative_width_factor, qreal text_margin_factor, QGraphicsItem* parent);

    virtual void place_items() = 0;

    qreal m_width_factor;
    qreal m_left_margin_factor = 0;
    TextAlignment m_alignment = TextAlignment::CENTER;
    qreal m_text_margin_factor;
    QString m_default_text;
    QGraphicsTextItem* m_label = nullptr;
};

} // namespace tv
