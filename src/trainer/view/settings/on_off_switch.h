#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QString>

class QSvgRenderer;

namespace tv {

// An on/off toggle drawn from two images, sized as a share of its parent's height.
class OnOffSwitch : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit OnOffSwitch(qreal relative_height_factor, QGraphicsItem* parent = nullptr);

    void set_index(const QString& index) { m_index = index; }
    QString index() const { return m_index; }
    bool is_activated() const { return m_activated; }
    // Silent: no state_changed_signal.
    void set_is_activated(bool value);
    // Acts exactly as a press by the user.
    void manual_click();

    // The width the switch takes at that height.
    qreal width_for(qreal height) const;

    // A square of the switch's width: a press just above or below the image still counts.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void state_changed_signal(const QString& index, bool state);

protected:
    // Its height a share of the parent's, its width the image's for that height.
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override { update(); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QString m_index;
    bool m_activated = false;
    QSvgRenderer* m_off_image;
    QSvgRenderer* m_on_image;
};

} // namespace tv
