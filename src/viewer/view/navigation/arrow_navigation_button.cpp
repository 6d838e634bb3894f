/*
 * Lays out and draws the controls of a navigation section: a rounded bar behind them, and a round
 * arrow button that stands beside a label and turns when pressed. Sizes flow down from the parent
 * item: a quarter of its height is the circle, and the padding makes a larger square box around
 * that circle. A press flips the idle flag, which sets the rotation and then emits
 * state_changed_signal for listeners. The activated flag is separate and selects the filled or
 * outlined look in paint. Bars are copied from kept pixels where the painter allows it and drawn
 * as shapes otherwise.
 */
#include "viewer/view/navigation/arrow_navigation_button.h"

#include "foundation/palette.h"
#include "widgets/kept_faces.h"
#include "widgets/q_custom_graphics_widget.h"
#include "widgets/svg_icons.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsWidget>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

namespace tv {

QSizeF navigation_parent_size(const QGraphicsItem* parent)
{
    // Without a parent the size is invalid or empty, so a value derived from it gives no usable
    // circle.
    if (!parent)
        return {};
    // A widget's own size is its layout size, while its bounding rectangle may be overridden to
    // cover more.
    if (parent->isWidget())
        return static_cast<const QGraphicsWidget*>(parent)->size();
    return parent->boundingRect().size();
}

void place_navigation_button_and_label(TextAlignment alignment, qreal w, qreal h, qreal margin,
    qreal circle_width, qreal box_width, QGraphicsItem* button, QGraphicsTextItem* label)
{
    // From the circle's left edge to the label: with h 60 and a circle of 15 this is 15 + 10 = 25.
    const qreal offset = circle_width + h / 6;
    fit_label_to_width(label, w - offset - (alignment == TextAlignment::CENTER ? 0 : margin));
    // Measured after the fitting, because the centred and right-aligned places depend on the final
    // text width.
    const QRectF text = label->boundingRect();
    qreal circle_left = margin;
    if (alignment == TextAlignment::CENTER)
        circle_left = (w - offset - text.width()) / 2;
    else if (alignment == TextAlignment::RIGHT)
        circle_left = w - margin - text.width() - offset;
    // The circle is what gets aligned, so the box starts further left. With w 200, offset 25 and a
    // text 75 wide, centring puts the circle at 50 and the label at 75; a box of 75 around a
    // circle of 15 has an inset of 30 and starts at 20.
    const qreal inset = (box_width - circle_width) / 2;
    button->setPos(circle_left - inset, (h - box_width) / 2);
    label->setPos(circle_left + offset, (h - text.height()) / 2);
}

namespace {

void draw_navigation_bar(QPainter* painter, const QSizeF& size, const QColor& fill)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(COLOR_WHITE));
    painter->setBrush(fill);
    const qreal radius = size.width() / 80;
    painter->drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
}

// One drawn bar: its size, fill and offset within a device pixel.
struct BarFace {
    QSizeF size;
    QColor fill;
    QPointF offset;
    bool operator==(const BarFace& other) const
    {
        return size == other.size && fill == other.fill && offset == other.offset;
    }
};

// The table page and the spot page have a bar each.
constexpr std::size_t MAX_BAR_FACES = 4;
// Room around the bar for the outline's half width and the edge's smoothing.
constexpr int BAR_MARGIN = 2;

FacePixels bar_image(const QSizeF& size, const QColor& fill, const QPointF& offset)
{
    // One store shared by all bars. The offset is part of the key because edge smoothing differs
    // with the position inside a pixel.
    static KeptFaces<BarFace> faces(MAX_BAR_FACES);
    return faces.pixels({ size, fill, offset }, size, BAR_MARGIN, offset,
        [&](QPainter* painter) { draw_navigation_bar(painter, size, fill); });
}

} // namespace

void paint_navigation_bar(QPainter* painter, const QSizeF& size, const QColor& fill)
{
    // The bar is repainted under every change of the controls on it; its stroked outline costs far more
    // than copying its pixels. Pixels pay off at whole-pixel scale and full opacity.
    if (!paints_whole_pixels(painter) || painter->opacity() != 1.0 || size.isEmpty()) {
        draw_navigation_bar(painter, size, fill);
        return;
    }
    const QPointF offset = pixel_fraction(painter->deviceTransform().map(QPointF()));
    const FacePixels face = bar_image(size, fill, offset);
    // Stepping back by the margin and the offset lands the image on whole device pixels: an origin
    // at 10.25 with offset 0.25 starts it at 8.
    painter->drawImage(-QPointF(BAR_MARGIN, BAR_MARGIN) - offset, face.image, face.rect);
}

ArrowNavigationButton::ArrowNavigationButton(
    const QRectF& rect, const QString& icon_name, QGraphicsItem* parent, int padding_percentage)
    : QCustomGraphicsWidget(1.0, parent)
    , m_padding(padding_percentage < 0 || padding_percentage > 99 ? 0 : padding_percentage)
{
    m_fill_color = COLOR_UI_BLUE_3;
    const QString name = icon_name.isEmpty() ? QStringLiteral("arrow_blue") : icon_name;
    m_idle_icon = load_svg(gfx_path(QStringLiteral("Icons/") + name + QStringLiteral(".svg")), this);
    m_activated_icon = load_svg(gfx_path(QStringLiteral("Icons/arrow.svg")), this);
    setPos(rect.topLeft());
    const qreal side = box_side(rect.width());
    // The box gets its size first, since set_icon_width takes the turning point from width().
    resize(side, side);
    set_icon_width(rect.width());
}

void ArrowNavigationButton::set_icon_width(qreal value)
{
    m_icon_width = value;
    // Turning happens about the middle of the box, wherever the box is.
    setTransformOriginPoint(width() / 2, width() / 2);
}

void ArrowNavigationButton::set_is_activated(bool value)
{
    m_activated = value;
    update();
}

void ArrowNavigationButton::set_idle(bool value)
{
    m_idle = value;
    // The quarter turn is applied before the signal, so listeners find flag and rotation in
    // agreement. The signal is sent even when the value is unchanged.
    rotate_icon(m_idle ? 0 : 90);
    Q_EMIT state_changed_signal();
}

void ArrowNavigationButton::set_fill_color(const QColor& color)
{
    m_fill_color = color;
    update();
}

QRectF ArrowNavigationButton::iconBoundingRect() const
{
    // Centres the circle in the box: a box of 75 and a circle of 15 give an offset of 30.
    const qreal offset = (width() - m_icon_width) / 2;
    return QRectF(offset, offset, m_icon_width, m_icon_width);
}

void ArrowNavigationButton::rotate_icon(qreal angle)
{
    setRotation(angle);
}

void ArrowNavigationButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF circle = iconBoundingRect();
    const qreal iw = m_icon_width;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_activated) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
    } else {
        painter->setPen(QPen(m_fill_color, iw / 12));
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawEllipse(circle);
    // The arrow's point sits right of its middle, so the icon is nudged right to look centred.
    const QRectF icon(circle.x() + (iw - 2.5 / 5 * iw) / 2, circle.y() + (iw - 3.0 / 5 * iw) / 2,
        3.0 / 5 * iw, 3.0 / 5 * iw);
    // For a circle of 20 the icon is 12 wide and starts at x 5 and y 4, one unit right of centre.
    QSvgRenderer* renderer = m_activated ? m_activated_icon : m_idle_icon;
    if (renderer->isValid())
        renderer->render(painter, icon);
}

std::optional<QSizeF> ArrowNavigationButton::size_from_parent() const
{
    // With a padding of 80 the box is five times the circle: a parent 60 high gives a circle of 15
    // and a box of 75. The constructor keeps the padding within 0 to 99, so the divisor in
    // box_side stays above zero.
    const qreal side = box_side(icon_width_from_parent());
    return QSizeF(side, side);
}

void ArrowNavigationButton::place_children()
{
    set_icon_width(icon_width_from_parent());
    update();
}

void ArrowNavigationButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    set_idle(!m_idle);
}

} // namespace tv
