#pragma once

#include "widgets/widget_layout_pass.h"

#include <QPoint>
#include <QSizeGrip>

#include <optional>

namespace tv {

// The square handle in the lower right corner of a frameless window. It reports where the user let
// go; the window resizes itself.
class CustomSizeGrip : public QSizeGrip, private WidgetLayoutPass {
    Q_OBJECT
public:
    CustomSizeGrip(qreal height_factor, QWidget* parent_window);

    bool is_resizing() const { return m_resizing; }

public Q_SLOTS:
    void update_geometry() { take_size(this); }

Q_SIGNALS:
    void user_resized(QPoint position);

protected:
    // A square of a share of the window's height.
    std::optional<QSize> size_from_parent() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_window;
    qreal m_height_factor;
    bool m_resizing = false;
    std::optional<QPoint> m_last_position;
};

} // namespace tv
