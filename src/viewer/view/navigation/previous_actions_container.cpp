/*
 * Lays out the steps of a hand as entries along a horizontal line and draws that line. Entries are
 * appended with rising indices, and update_entry_positions turns an index into a place on the
 * line. To go back in the hand, keep_entries cuts the tail, after which adding continues from
 * there. The bar follows the rectangle of its scene and limits its own height to a fixed share of
 * its width.
 */
#include "viewer/view/navigation/previous_actions_container.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "viewer/view/navigation/timeline_entry.h"

#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>

namespace tv {

namespace {

// The greatest height allowed per unit of width.
constexpr qreal TIMELINE_ASPECT = 1.0 / 6;
constexpr qreal LINE_THICKNESS = 1.0 / 30;
// A share of the width left free at each end; the line and the entry centres both use it, so they
// stay aligned.
constexpr qreal SIDE_MARGIN = 1.0 / 15;
constexpr qreal ENTRY_HEIGHT = 1.0 / 8;

} // namespace

PreviousActionsContainer::PreviousActionsContainer(
    const QRectF& scene_rect, qreal relative_height, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
{
    set_when_unchanged(WhenUnchanged::STOP);
    setObjectName(QStringLiteral("PreviousActionsContainer"));
    setGeometry(scene_rect.x(), scene_rect.y(), scene_rect.width(), scene_rect.height() * relative_height);
    m_fill_color = COLOR_UI_BLUE_3;
    m_aspect_ration = TIMELINE_ASPECT;
    update_geometry(scene_rect);
}

TimelineEntry* PreviousActionsContainer::add_entry(const QString& title, CircleState state)
{
    auto* entry = new TimelineEntry(title, ENTRY_HEIGHT, this, state);
    entry->set_index(m_next_index++);
    if (is_card(title.toStdString()))
        entry->set_card(title);
    // No position is set here. One more entry also shifts the centres of the earlier ones, so
    // update_entry_positions has to run after adding.
    m_entries.push_back(entry);
    return entry;
}

TimelineEntry* PreviousActionsContainer::add_previous_action(const QString& title)
{
    return add_entry(title, CircleState::PREVIOUS);
}

TimelineEntry* PreviousActionsContainer::add_active_action(const QString& title)
{
    return add_entry(title, CircleState::ACTIVE);
}

TimelineEntry* PreviousActionsContainer::add_future_action(const QString& title)
{
    return add_entry(title, CircleState::FUTURE);
}

void PreviousActionsContainer::keep_entries(std::size_t count)
{
    while (m_entries.size() > count) {
        TimelineEntry* entry = m_entries.back();
        m_entries.pop_back();
        // Deleted later: it may be the entry whose click led here.
        entry->setParentItem(nullptr);
        // Without a parent the entry would still be a top-level item of the scene. Once it is
        // removed, neither owns it and deleteLater alone frees it.
        if (entry->scene())
            entry->scene()->removeItem(entry);
        entry->deleteLater();
    }
    // Cutting five entries to two makes the next index 2, which keeps the indices free of gaps.
    m_next_index = int(m_entries.size());
}

void PreviousActionsContainer::update_entry_positions()
{
    const qreal W = width();
    const qreal H = height();
    const qreal x0 = W * SIDE_MARGIN;
    const qreal length = W - 2 * x0;
    std::vector<TimelineEntry*> ordered = m_entries;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const TimelineEntry* a, const TimelineEntry* b) { return a->index() < b->index(); });
    const std::size_t n = ordered.size();
    for (TimelineEntry* entry : ordered) {
        // With a width of 1500 the line runs from 100 to 1400, and five entries are centred at
        // 100, 425, 750, 1075 and 1400. A lone entry goes to the middle, 750, which also avoids
        // dividing by n - 1 = 0.
        const qreal centre = n < 2 ? x0 + length / 2 : x0 + qreal(entry->index()) / qreal(n - 1) * length;
        entry->setPos(centre - entry->width() / 2, (H - entry->height()) / 2);
    }
}

QVariant PreviousActionsContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        if (m_followed_scene)
            disconnect(m_followed_scene, &QGraphicsScene::sceneRectChanged, this,
                &PreviousActionsContainer::adjust_rect);
        // By now scene() returns the new scene, so the old one has to be remembered for the
        // disconnect. The QPointer turns null if that scene is destroyed first.
        m_followed_scene = scene();
        if (m_followed_scene)
            connect(m_followed_scene, &QGraphicsScene::sceneRectChanged, this,
                &PreviousActionsContainer::adjust_rect);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

void PreviousActionsContainer::adjust_rect(const QRectF& rect)
{
    // The margin is taken off before the rectangle is handed on, so size_in must not subtract it
    // again.
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(QRectF(rect.x(), rect.y(), rect.width() - margin, rect.height() - margin));
}

std::optional<QSizeF> PreviousActionsContainer::size_from_parent() const
{
    return size_in(scene_rect());
}

std::optional<QSizeF> PreviousActionsContainer::size_in(const QRectF& rect) const
{
    qreal h = rect.height() * m_relative_height_factor;
    const qreal w = rect.width();
    // A scene of 1200 x 900 at a relative height of 0.3 asks for 270, which is more than a sixth
    // of the width, so the height becomes 200. The test for zero width guards the division.
    if (w != 0 && h / w >= TIMELINE_ASPECT)
        h = w * TIMELINE_ASPECT;
    return QSizeF(w, h);
}

void PreviousActionsContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal W = width();
    const qreal H = height();
    if (W <= 0 || H <= 0)
        return;
    const qreal thickness = H * LINE_THICKNESS;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    // At a height of 120 the line is 4 thick and lies between y = 58 and 62.
    painter->drawRect(QRectF(W * SIDE_MARGIN, (H - thickness) / 2, (1 - 2 * SIDE_MARGIN) * W, thickness));
}

} // namespace tv
