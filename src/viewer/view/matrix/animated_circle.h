#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QColor>
#include <QString>

#include <vector>

namespace tv {

// The ring chart of the hand-type card: one segment per action, clockwise from 3 o'clock, with the
// title in its middle. Square; its side is a factor of the parent's height.
class AnimatedCircle : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit AnimatedCircle(
        qreal relative_height_factor = 1.0, const QString& title = {}, QGraphicsItem* parent = nullptr);

    // Spans in degrees, one per action.
    void set_sections(const std::vector<qreal>& spans);
    void set_actions(const std::vector<QString>& actions, const std::vector<QColor>& colors);
    void set_background_color(const QColor& color);
    const std::vector<qreal>& sections() const;
    const std::vector<QString>& actions() const;
    QString title() const;
    int ring_thickness() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    std::optional<QSizeF> size_from_parent() const override;

private:
    QString m_title;
    std::vector<qreal> m_spans;
    std::vector<QString> m_actions;
    std::vector<QColor> m_colors;
};

} // namespace tv
