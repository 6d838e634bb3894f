/*
 * Paints a ring of coloured segments around a centred title, over an optional filled disc. The
 * setters store spans, action names and colours and ask for a repaint; paint then walks the spans
 * and pairs each with the colour at the same index. The size follows the parent's height, and the
 * ring's thickness follows the resulting width.
 */
#include "viewer/view/matrix/animated_circle.h"

#include "foundation/palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tv {

AnimatedCircle::AnimatedCircle(qreal relative_height_factor, const QString& title, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_title(title)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_aspect_ration(1.0);
    m_fill_color = Qt::transparent;
    follow_geometry_of(parentWidget(), this);
}

void AnimatedCircle::set_sections(const std::vector<qreal>& spans)
{
    m_spans = spans;
    update();
}

void AnimatedCircle::set_actions(const std::vector<QString>& actions, const std::vector<QColor>& colors)
{
    // Painting uses the colours alone, matched to the spans by index, so both setters need the
    // same order of actions.
    m_actions = actions;
    m_colors = colors;
    update();
}

void AnimatedCircle::set_background_color(const QColor& color)
{
    set_fill_color(color);
    update();
}

const std::vector<qreal>& AnimatedCircle::sections() const
{
    return m_spans;
}

const std::vector<QString>& AnimatedCircle::actions() const
{
    return m_actions;
}

QString AnimatedCircle::title() const
{
    return m_title;
}

int AnimatedCircle::ring_thickness() const
{
    // A twelfth of the width in whole pixels: 120 gives 10, and so does 125.
    return int(std::lround(width() / 12));
}

std::optional<QSizeF> AnimatedCircle::size_from_parent() const
{
    const auto* owner = parentWidget();
    if (!owner)
        return std::nullopt;
    const qreal side = owner->size().height() * m_relative_height_factor;
    return QSizeF(side, side);
}

void AnimatedCircle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal side = width();
    if (side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0, 0, side, side);
    if (m_fill_color.alpha() > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
        painter->drawEllipse(outer);
    }
    const qreal t = ring_thickness();
    const QRectF inner = outer.adjusted(t, t, -t, -t);
    // Qt counts angles counter-clockwise; the ring runs clockwise, so every angle is negated.
    qreal start = 0;
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        const qreal span = m_spans[i];
        // An empty span draws nothing but keeps its index, so the colours after it do not shift.
        if (span > 0) {
            QPainterPath segment;
            segment.arcMoveTo(outer, -start);
            // Runs along the outer circle, then back along the inner one; arcTo joins the two with
            // a straight edge and closeSubpath adds the other. For start 90 and span 45 the outer
            // arc goes from -90 to -135 and the inner from -135 back to -90.
            segment.arcTo(outer, -start, -span);
            segment.arcTo(inner, -(start + span), span);
            segment.closeSubpath();
            // Spans beyond the end of the colour list are drawn in grey.
            const QColor color = i < m_colors.size() ? m_colors[i] : QColor(COLOR_UI_GRAY_3);
            painter->fillPath(segment, color);
        }
        start += span;
    }
    QFont font(QStringLiteral("Montserrat"));
    font.setPixelSize(int(readable_pixel_size(side / 4)));
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(COLOR_UI_GRAY_3);
    painter->drawText(outer, Qt::AlignCenter, m_title);
    painter->restore();
}

} // namespace tv
