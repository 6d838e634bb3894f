#pragma once

#include "widgets/widget_layout_pass.h"

#include <QColor>
#include <QLabel>
#include <QPoint>

#include <optional>

class QSvgRenderer;
class QTimer;

namespace tv {

// A plain widget button showing an SVG icon (a second one while selected) and a small tip after
// the pointer has rested on it.
class CustomButtonWidget : public QLabel, private WidgetLayoutPass {
    Q_OBJECT
public:
    CustomButtonWidget(qreal width_factor, const QString& icon_name, QWidget* parent = nullptr,
        const QString& selected_icon_name = {});

    void set_tooltip(const QString& text);
    void set_tooltip_alignment_left();
    void set_tooltip_alignment_right();
    void set_selected(bool flag);
    bool is_selected() const { return m_selected; }
    void set_width_factor(qreal factor);
    void set_aspect_ratio(qreal ratio);
    void set_background_color(const QColor& color);
    void set_user_interaction_allowed(bool flag);
    void set_is_selectable(bool flag);
    bool is_selectable() const;
    QLabel* tip_label() const { return m_tip_label; }

public Q_SLOTS:
    void update_geometry() { take_size(this); }

Q_SIGNALS:
    void clicked();

protected:
    // A share of the parent's width, as high as the aspect ratio says.
    std::optional<QSize> size_from_parent() const override;
    // The tip's text size follows the height.
    void place_children() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void show_tip();

    qreal m_width_factor;
    qreal m_aspect_ratio = 1.0;
    QSvgRenderer* m_icon = nullptr;
    QSvgRenderer* m_selected_icon = nullptr;
    std::optional<QColor> m_background_color;
    bool m_interaction_allowed = true;
    bool m_selected = false;
    bool m_selectable = true;
    QString m_tip_text;
    bool m_tip_left = false;
    QLabel* m_tip_label = nullptr;
    QTimer* m_tip_timer = nullptr;
    std::optional<QPoint> m_last_pointer;
};

} // namespace tv
