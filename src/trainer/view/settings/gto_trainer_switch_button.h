#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <optional>
#include <vector>

class QGraphicsTextItem;

namespace tv {

// A segmented switch, as PREFLOP/POSTFLOP on the trainer settings page or Filters/Sessions on the
// history page: equal segments side by side, at most one of them active.
class GTOTrainerSwitchButton : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ASPECT = 0.44;

    struct Segment {
        QGraphicsTextItem* title;
        bool active;
    };

    explicit GTOTrainerSwitchButton(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    void add_switch_button(const QString& title, bool active);
    void set_idle_color(const QColor& color);
    void set_label_height_factor(qreal factor);
    // The titled segment becomes the only active one (none when no title matches); always emits.
    void activate_button(const QString& title);
    std::optional<QString> get_selection() const;

    const std::vector<Segment>& segments() const { return m_segments; }
    QRectF segment_rect(int index) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void selection_changed_signal(const QString& title);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    qreal segment_width() const;

    qreal m_relative_width_factor;
    std::vector<Segment> m_segments;
    QColor m_idle_color;
    qreal m_label_height_factor = 0.5;
};

} // namespace tv
