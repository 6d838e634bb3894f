#pragma once

#include <QGraphicsObject>
#include <QString>

class QSvgRenderer;

namespace tv {

// An on/off toggle drawn from two images, sized as a share of its parent's height.
class OnOffSwitch : public QGraphicsObject {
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

    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    qreal relative_height_factor() const { return m_relative_height_factor; }
    // The width the switch takes at that height.
    qreal width_for(qreal height) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void update_geometry();

Q_SIGNALS:
    void state_changed_signal(const QString& index, bool state);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    qreal m_relative_height_factor;
    QString m_index;
    bool m_activated = false;
    qreal m_width = 0;
    qreal m_height = 0;
    QSvgRenderer* m_off_image;
    QSvgRenderer* m_on_image;
};

} // namespace tv
