#pragma once

#include "widgets/q_custom_graphics_widget.h"

class QParallelAnimationGroup;

namespace tv {

// The standard push button of the drawn scenes: a rounded body with a bold centred title. A press
// starts a short pulse; the click is reported when the pulse ends.
class CustomButton : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    CustomButton(const QString& title, qreal relative_height_factor, qreal width_factor,
        QGraphicsItem* parent = nullptr);

    void set_title(const QString& text);
    void set_default_text_color(const QColor& color);
    void set_underlined(bool flag);
    void set_disabled(bool flag);
    bool is_enabled() const;
    void set_disabled_fill_color(const QColor& color);
    void set_border_size(qreal pixels);
    void set_label_height_factor(qreal factor);
    void set_border_color(const QColor& color) override;
    // Restyles the title too: its colour follows the body it stands on.
    void set_fill_color(const QColor& color) override;
    // The title's colour as drawn: the text colour, or a readable one on the body.
    QColor title_color() const;
    void set_border_enabled(bool flag);
    QString text() const;
    qreal border_size() const { return m_border_size; }
    bool is_pulsing() const { return m_click_pulse != nullptr; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked();

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void style_title();
    void on_pulse_finished();

    QString m_title;
    qreal m_width_factor;
    bool m_border_look = false;
    QColor m_disabled_fill_color;
    QColor m_disabled_text_color;
    qreal m_border_size = 0.0;
    bool m_underline = false;
    bool m_disabled = false;
    qreal m_label_height_factor = 1.0 / 3.0;
    QParallelAnimationGroup* m_click_pulse = nullptr;
};

} // namespace tv
