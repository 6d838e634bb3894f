/*
 * Keeps a bar as wide as its window and lines up items from both ends. Adding an item only records
 * it; layout() sizes the bar, makes the items its children and places them, on redraw() and on
 * each resize. Dragging the bar moves the window, and a double click is passed on as a signal.
 */
#include "widgets/h_tab_bar_widget.h"

#include "foundation/palette.h"
#include "widgets/tab_bar_item.h"

#include <QMouseEvent>
#include <QPainter>

namespace tv {

HTabBarWidget::HTabBarWidget(QWidget* parent_window, qreal height_factor)
    : QLabel(parent_window)
    , m_window(parent_window)
    , m_height_factor(height_factor)
    , m_background_color(COLOR_WHITE)
{
    layout();
}

void HTabBarWidget::add_left_bar_item(TabBarItem* item)
{
    // The item is neither adopted nor placed until the next layout().
    m_left_items.push_back(item);
}

void HTabBarWidget::add_right_bar_item(TabBarItem* item)
{
    m_right_items.push_back(item);
}

void HTabBarWidget::redraw()
{
    layout();
}

void adopt_bar_item(QWidget* bar, QWidget* item)
{
    if (item->parentWidget() == bar)
        return;
    // Reparenting hides a widget; an item hidden on purpose stays hidden.
    const bool hidden_on_purpose = item->isHidden() && item->testAttribute(Qt::WA_WState_ExplicitShowHide);
    item->setParent(bar);
    if (!hidden_on_purpose)
        item->show();
}

void HTabBarWidget::adopt(TabBarItem* item)
{
    adopt_bar_item(this, item);
}

void HTabBarWidget::layout()
{
    // Setting the size below sends a resize event, which lays out again.
    if (m_in_layout || !m_window)
        return;
    m_in_layout = true;
    setGeometry(x(), y(), m_window->width(), int(m_window->height() * m_height_factor));
    // Sent after the bar has its new size but before the items are placed.
    Q_EMIT geometry_changed_signal();

    const int bar_height = height();
    const int bar_width = width();
    int left = 0;
    for (TabBarItem* item : m_left_items) {
        adopt(item);
        item->move(left, int((bar_height - item->height()) / 2.0));
        left += item->width();
    }
    const qreal default_gap = 0.25 * bar_height;
    qreal offset = default_gap;
    // The first item added stands furthest right. On a bar 400 wide and 40 high the gap is 10: an
    // item 50 wide goes to x 340, and the next, 30 wide, to 300. A custom margin replaces the gap
    // on the item's left.
    for (TabBarItem* item : m_right_items) {
        adopt(item);
        offset += item->width();
        item->move(int(bar_width - offset), int((bar_height - item->height()) / 2.0));
        offset += item->get_custom_margin().value_or(default_gap);
    }
    m_in_layout = false;
}

void HTabBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background_color);
}

void HTabBarWidget::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    layout();
}

void HTabBarWidget::mousePressEvent(QMouseEvent* event)
{
    m_press_position = event->pos();
}

void HTabBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_press_position || !m_window)
        return;
    // The grabbed point stays under the pointer.
    m_window->move(event->globalPos() - *m_press_position - pos());
}

void HTabBarWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    Q_EMIT double_click_signal();
}

} // namespace tv
