#pragma once

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QPointer>

#include <vector>

class QGraphicsScene;

namespace tv {

class TimelineEntry;

// The action timeline under the table: one circle per step of the hand history, spread along a line.
class PreviousActionsContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    PreviousActionsContainer(
        const QRectF& scene_rect, qreal relative_height, QGraphicsItem* parent = nullptr);

    void set_scene_margin_factor(qreal factor) { m_scene_margin_factor = factor; }
    // A title that is a card text shows that card.
    TimelineEntry* add_previous_action(const QString& title);
    TimelineEntry* add_active_action(const QString& title);
    TimelineEntry* add_future_action(const QString& title);
    // Keeps the first count entries; the next one added follows them.
    void keep_entries(std::size_t count);
    void update_entry_positions();
    const std::vector<TimelineEntry*>& get_timeline_entries() const { return m_entries; }
    QRectF scene_rect() const { return given_rect().value_or(QRectF()); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void adjust_rect(const QRectF& rect);

protected:
    // From the last scene rectangle.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override { update_entry_positions(); }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    TimelineEntry* add_entry(const QString& title, CircleState state);

    std::vector<TimelineEntry*> m_entries;
    int m_next_index = 0;
    qreal m_scene_margin_factor = 0;
    QPointer<QGraphicsScene> m_followed_scene;
};

} // namespace tv
