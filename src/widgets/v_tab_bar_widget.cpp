/*
 * Sizes a tab bar as a share of its window's width and centres its items in one column. The
 * constructor, redraw() and resizeEvent() share layout(); adding an item does not run it, so call
 * redraw() afterwards to place the new item.
 */
#include "widgets/v_tab_bar_widget.h"

#include "foundation/palette.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/tab_bar_item.h"

#include <QPainter>

namespace tv {

VTabBarWidget::VTabBarWidget(QWidget* parent_window, qreal width_factor)
    : QLabel(parent_window)
    , m_window(parent_window)
    , m_width_factor(width_factor)
    , m_background_color(COLOR_UI_GRAY_4)
{
    layout();
}

void VTabBarWidget::add_top_bar_item(TabBarItem* item)
{
    m_top_items.push_back(item);
}

void VTabBarWidget::redraw()
{
    layout();
}

void VTabBarWidget::enable_tabs()
{
    for (TabBarItem* item : m_top_items)
        item->setEnabled(true);
}

void VTabBarWidget::layout()
{
    // setGeometry can send a resize event straight back into layout(); the flag ends that inner
    // call.
    if (m_in_layout || !m_window)
        return;
    m_in_layout = true;
    setGeometry(x(), y(), int(m_window->width() * m_width_factor), m_window->height());
    Q_EMIT geometry_changed_signal();

    const int bar_width = width();
    const qreal default_gap = 0.5 * bar_width;
    qreal top = default_gap;
    for (TabBarItem* item : m_top_items) {
        adopt_bar_item(this, item);
        item->move(int((bar_width - item->width()) / 2.0), int(top));
        // A bar 100 wide leaves 50 above the first item; an item's custom margin replaces the 50
        // below it.
        top += item->height() + item->get_custom_margin().value_or(default_gap);
    }
    m_in_layout = false;
}

void VTabBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background_color);
}

void VTabBarWidget::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    layout();
}

} // namespace tv
