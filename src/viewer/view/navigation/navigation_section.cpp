/*
 * Gives a section of the navigation bar its size and position as shares of the bar and holds the
 * label that shows its text. Subclasses supply apply_font and place_items; place_children runs the
 * font first, because the placing of a text depends on how large it is.
 */
#include "viewer/view/navigation/navigation_section.h"

#include "viewer/view/navigation/arrow_navigation_button.h"

#include <QGraphicsTextItem>

namespace tv {

NavigationSection::NavigationSection(
    const QRectF& rect, qreal relative_width_factor, qreal text_margin_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_width_factor(relative_width_factor)
    , m_text_margin_factor(text_margin_factor)
{
    setGeometry(rect);
    m_label = new QGraphicsTextItem(this);
    m_label->setAcceptedMouseButtons(Qt::NoButton);
}

void NavigationSection::set_margin_factor(qreal factor)
{
    // Only stored here: the section moves when pos_from_parent is next asked.
    m_left_margin_factor = factor;
}

qreal NavigationSection::get_left_margin() const
{
    return m_left_margin_factor * navigation_parent_size(parentItem()).width();
}

void NavigationSection::set_alignment(TextAlignment value)
{
    m_alignment = value;
    place_items();
}

void NavigationSection::set_default_selection_text(const QString& text)
{
    m_default_text = text;
    m_label->setPlainText(text);
    apply_font();
    place_items();
}

QString NavigationSection::selection_text() const
{
    return m_label->toPlainText();
}

std::optional<QSizeF> NavigationSection::size_from_parent() const
{
    const QSizeF parent = navigation_parent_size(parentItem());
    if (parent.isEmpty())
        return size();
    return QSizeF(parent.width() * m_width_factor, parent.height());
}

std::optional<QPointF> NavigationSection::pos_from_parent() const
{
    const QSizeF parent = navigation_parent_size(parentItem());
    if (parent.isEmpty())
        return pos();
    // With a bar 900 wide and a margin factor of 1/3, the section starts at x = 300, at the bar's
    // top edge.
    return QPointF(parent.width() * m_left_margin_factor, 0);
}

void NavigationSection::place_children()
{
    apply_font();
    place_items();
}

} // namespace tv
