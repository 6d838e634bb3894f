#pragma once

#include "widgets/q_custom_graphics_widget.h"

class QGraphicsTextItem;

namespace tv {

// The frequency bar under a betting button, in the button's colour, with the percentage beneath.
class ButtonDetailView : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit ButtonDetailView(QCustomGraphicsWidget* button);

    void set_percentage(double value);
    // Shown again with the share and the button's fill of a new bar. Until the button's next layout
    // pass, which styles it once, the label is left as it is.
    void reuse();
    double percentage() const { return m_percentage; }
    QString text() const { return m_text; }
    QGraphicsTextItem* label() const { return m_label; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Under its button, as wide as the button; the label is styled again on every pass.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QPointF> pos_from_parent() const override;
    void place_children() override;

private:
    void follow_button_color();
    void style_label();

    QCustomGraphicsWidget* m_button;
    double m_percentage = 0;
    QString m_text = QStringLiteral("00.00 %");
    QGraphicsTextItem* m_label = nullptr;
    bool m_label_held = false;
};

} // namespace tv
