#pragma once

#include "widgets/q_custom_graphics_widget.h"

namespace tv {

// The round checkbox of a checkbox section: a circle inside a larger square box, a dot when checked.
class CheckboxButton : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit CheckboxButton(
        qreal relative_height_factor, QGraphicsItem* parent = nullptr, int padding_percentage = 80);

    // Checked or not; idle is stored as the opposite.
    void set_activated(bool checked);
    bool is_idle() const { return m_idle; }
    void set_idle(bool value);
    void set_fill_color(const QColor& color) override;
    qreal icon_width() const { return m_icon_width; }
    QRectF iconBoundingRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void state_changed_signal(bool idle);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int m_padding;
    qreal m_icon_width = 0;
    bool m_idle = false;
};

} // namespace tv
