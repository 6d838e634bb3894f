/*
 * Draws a rounded track below a button, filled from the left by a percentage, with the figure as a
 * text label underneath. Fill colour follows the button through its colour signal; width, height
 * and position are computed from the button's own size. After reuse the label is held: new shares
 * and colours are stored, but style_label waits for the next place_children, which releases the
 * hold.
 */
#include "viewer/view/navigation/button_detail_view.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "widgets/kept_text_item.h"

#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>

namespace tv {

ButtonDetailView::ButtonDetailView(QCustomGraphicsWidget* button)
    : QCustomGraphicsWidget(1.0 / 15, button)
    , m_button(button)
{
    setAcceptedMouseButtons(Qt::NoButton);
    set_when_unchanged(WhenUnchanged::PLACE);
    // Repainted with its button's pulse at every frame, unchanged.
    m_label = new KeptTextItem(this);
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    m_label->setPlainText(m_text);
    connect(
        button, &QCustomGraphicsWidget::color_changed_signal, this, &ButtonDetailView::follow_button_color);
    // The signal reports later changes, so the button's present colour is taken here once.
    follow_button_color();
    update_geometry();
}

void ButtonDetailView::follow_button_color()
{
    set_fill_color(m_button->fill_color());
    if (!m_label_held)
        style_label();
    update();
}

// The text changes at once, but while the label is held it reaches the label through
// place_children.
void ButtonDetailView::set_percentage(double value)
{
    m_percentage = value;
    m_text = QString::fromStdString(repr_double(value)) + QStringLiteral(" %");
    if (!m_label_held)
        style_label();
    update();
}

void ButtonDetailView::reuse()
{
    setVisible(true);
    m_percentage = 0;
    m_text = QStringLiteral("00.00 %");
    m_fill_color = m_button->fill_color();
    m_label_held = true;
}

void ButtonDetailView::style_label()
{
    set_label_text(m_label, m_text);
    // The share stands under the track on the page's ground: in the action's colour where that reads.
    m_text_color
        = text_color_on(std::initializer_list<QColor> { COLOR_UI_PAGE_GROUND, COLOR_WHITE }, m_fill_color);
    apply_font(m_label, readable_pixel_size(0.38 * m_button->height()), QFont::Normal, {}, m_text_color);
    // In the bar's own coordinates. With a button 150 high the track is 10 high and starts at 180,
    // so the label starts at 20 here, which is 200 in the button's coordinates.
    m_label->setPos(0, 2 * height());
}

std::optional<QSizeF> ButtonDetailView::size_from_parent() const
{
    return QSizeF(m_button->width(), m_button->height() * m_relative_height_factor);
}

std::optional<QPointF> ButtonDetailView::pos_from_parent() const
{
    return QPointF(0, 1.2 * m_button->height());
}

void ButtonDetailView::place_children()
{
    // The hold must end here, or later changes of share and colour would no longer restyle the
    // label.
    m_label_held = false;
    style_label();
    update();
}

void ButtonDetailView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(COLOR_UI_GRAY_DISABLED);
    painter->drawRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    // Shares outside 0..100 would draw past the track.
    const qreal filled = w * std::clamp(m_percentage, 0.0, 100.0) / 100;
    // A track 200 wide at 25 % gets a fill 50 wide; a share of zero or below leaves the bare
    // track.
    if (filled > 0) {
        painter->setBrush(m_fill_color);
        painter->drawRoundedRect(QRectF(0, 0, filled, h), h / 2, h / 2);
    }
}

} // namespace tv
