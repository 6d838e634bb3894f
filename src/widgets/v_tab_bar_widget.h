/*
 * Declares a label that paints itself as a tab bar, takes its size from the given window and
 * stacks the items handed to it.
 */
#pragma once

#include <QColor>
#include <QLabel>

#include <vector>

namespace tv {

class TabBarItem;

// The side tab bar down the left edge of the main window.
class VTabBarWidget : public QLabel {
    Q_OBJECT
public:
    explicit VTabBarWidget(QWidget* parent_window, qreal width_factor = 1.0 / 15.0);

    void add_top_bar_item(TabBarItem* item);
    void redraw();
    void enable_tabs();
    const std::vector<TabBarItem*>& top_items() const { return m_top_items; }

Q_SIGNALS:
    void geometry_changed_signal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout();

    QWidget* m_window;
    // Multiplied by the window's width and cut to whole pixels: 0.1 of 1000 gives 100.
    qreal m_width_factor;
    // Kept in the order added, which is also the order from top to bottom.
    std::vector<TabBarItem*> m_top_items;
    QColor m_background_color;
    bool m_in_layout = false;
};

} // namespace tv
