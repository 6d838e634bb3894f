/*
 * Lays out and paints a card whose size comes from its scene. Entering a scene connects the card
 * to the scene's rectangle, and a new size leads to place_children, which sets fonts and positions
 * for the headline and rows. A changed value runs the same row layout again. Both layout and
 * painting end in a hook for the subclass, so its own parts come after the shared ones.
 */
#include "trainer/view/window/session_stats_cell.h"

#include "foundation/palette.h"
#include "trainer/view/window/panel_view.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

namespace tv {

SessionStatsCell::SessionStatsCell(
    const QString& headline, const QStringList& row_titles, qreal height_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_height_factor(height_factor)
    , m_headline(new QGraphicsTextItem(headline, this))
{
    // Titles and values grow together, so one row index is valid in both lists; the card, as
    // parent item, owns the texts.
    for (const QString& title : row_titles) {
        m_titles.push_back(new QGraphicsTextItem(title, this));
        m_values.push_back(new QGraphicsTextItem(QStringLiteral("0"), this));
    }
}

QString SessionStatsCell::headline() const
{
    return m_headline->toPlainText();
}

QString SessionStatsCell::row_title(int row) const
{
    return m_titles.at(static_cast<std::size_t>(row))->toPlainText();
}

QString SessionStatsCell::value_text(int row) const
{
    return m_values.at(static_cast<std::size_t>(row))->toPlainText();
}

QRectF SessionStatsCell::title_rect(int row) const
{
    const QGraphicsTextItem* title = m_titles.at(static_cast<std::size_t>(row));
    return title->mapRectToParent(title->boundingRect());
}

QRectF SessionStatsCell::value_rect(int row) const
{
    const QGraphicsTextItem* value = m_values.at(static_cast<std::size_t>(row));
    return value->mapRectToParent(value->boundingRect());
}

void SessionStatsCell::set_value_text(int row, const QString& text)
{
    // A row out of range throws from at(); a negative one becomes a huge index and throws too.
    m_values.at(static_cast<std::size_t>(row))->setPlainText(text);
    // Values are right-aligned, so a text of another width needs a new position.
    layout_rows();
}

QVariant SessionStatsCell::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged)
        size_from_scene_rect(this, m_scene_connection);
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> SessionStatsCell::size_from_parent() const
{
    if (!scene())
        return std::nullopt;
    return size_in(scene()->sceneRect());
}

std::optional<QSizeF> SessionStatsCell::size_in(const QRectF& scene_rect) const
{
    // In a scene 1000 wide the card is 420 wide, and a height factor of 0.8 makes it 336 high.
    const qreal w = RELATIVE_WIDTH * scene_rect.width();
    return QSizeF(w, m_height_factor * w);
}

void SessionStatsCell::place_children()
{
    layout_rows();
    update();
}

qreal SessionStatsCell::row_height() const
{
    // All row titles share one font size, so the first stands for the rest.
    return m_titles.empty() ? 0.0 : m_titles.front()->boundingRect().height();
}

void SessionStatsCell::layout_rows()
{
    const qreal w = size().width();
    const qreal s = spacing();
    // Each font is set before its text is measured, as the positions below depend on the resulting
    // heights and widths.
    tv::apply_font(m_headline, w / 11, QFont::Bold, {}, COLOR_WHITE);
    m_headline->setPos(s, s / 4);
    qreal y = m_headline->y() + 1.6 * m_headline->boundingRect().height();
    for (std::size_t row = 0; row < m_titles.size(); ++row) {
        QGraphicsTextItem* title = m_titles[row];
        QGraphicsTextItem* value = m_values[row];
        tv::apply_font(title, row_font_size(), QFont::DemiBold, {}, COLOR_UI_GRAY_2);
        tv::apply_font(value, row_font_size(), QFont::Bold, {}, COLOR_UI_GRAY_4);
        title->setPos(s, y);
        // Puts the value's right edge one spacing from the card's right side, mirroring the title
        // on the left.
        value->setPos(w - s - value->boundingRect().width(), y);
        y += 1.1 * title->boundingRect().height();
    }
    layout_content();
}

QPainterPath SessionStatsCell::inner_shape() const
{
    // The border is cut to whole units: a card 420 wide gets 7, with a corner radius of 14.
    const qreal border = border_width();
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size()).adjusted(border, border, -border, -border),
        corner_radius(), corner_radius());
    return path;
}

void SessionStatsCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF outer(QPointF(0, 0), size());
    if (outer.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath outer_shape;
    outer_shape.addRoundedRect(outer, corner_radius(), corner_radius());
    // Filling the whole shape and then the smaller inner one leaves the frame as a ring.
    painter->fillPath(outer_shape, COLOR_UI_BLUE_3);
    painter->fillPath(inner_shape(), COLOR_UI_GRAY_0);
    // Without this clip the square corners of the headline band would stick out past the rounded
    // frame.
    painter->setClipPath(outer_shape);
    painter->fillRect(QRectF(0, 0, outer.width(), outer.width() / 11 + 1.5 * spacing()), COLOR_UI_BLUE_3);
    painter->restore();
    // The subclass starts without the clip and pen set above, and its own changes do not leak out.
    painter->save();
    paint_content(painter);
    painter->restore();
}

} // namespace tv
