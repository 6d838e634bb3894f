#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

#include <optional>
#include <vector>

namespace tv {

class TabBarItem;

// Makes item a child of bar, keeping it hidden when it was hidden on purpose.
void adopt_bar_item(QWidget* bar, QWidget* item);

// The title bar of a frameless window: items left and right, and dragging it moves the window.
class HTabBarWidget : public QLabel {
    Q_OBJECT
public:
    explicit HTabBarWidget(QWidget* parent_window, qreal height_factor = 1.0 / 15.0);

    void add_left_bar_item(TabBarItem* item);
    void add_right_bar_item(TabBarItem* item);
    void redraw();
    const std::vector<TabBarItem*>& left_items() const { return m_left_items; }
    const std::vector<TabBarItem*>& right_items() const { return m_right_items; }

Q_SIGNALS:
    void geometry_changed_signal();
    void double_click_signal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void layout();
    void adopt(TabBarItem* item);

    QWidget* m_window;
    qreal m_height_factor;
    std::vector<TabBarItem*> m_left_items;
    std::vector<TabBarItem*> m_right_items;
    QColor m_background_color;
    std::optional<QPoint> m_press_position;
    bool m_in_layout = false;
};

} // namespace tv
