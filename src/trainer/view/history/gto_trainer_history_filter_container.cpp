/*
 * Turns the settings panel into a filter panel by hiding the session controls and adding a button
 * of its own. The flop grid is a widget of the parent frame rather than an item of this panel, so
 * it is shown, hidden and placed separately here. A click on the button reads the current
 * situations and flops and emits both in one signal.
 */
#include "trainer/view/history/gto_trainer_history_filter_container.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/settings_container.h"
#include "widgets/custom_button.h"
#include "widgets/text_edit.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

namespace tv {

GTOTrainerHistoryFilterContainer::GTOTrainerHistoryFilterContainer(
    qreal relative_width_factor, QWidget* parent_frame)
    : GTOTrainerSettingsContainer(relative_width_factor, parent_frame)
{
    // Without the session controls the panel is lower than the settings page's.
    m_aspect_ration = 1 / 3.3;
    // Only the filter part of the settings panel is shown here.
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*> { m_headline, m_session_field,
             m_session_label, m_pre_post, m_hero, m_hero_label, m_stop, m_stop_label, m_threshold_field,
             m_threshold_label, m_history, m_start })
        item->hide();
    m_filter = new CustomButton(Localizable::text("buttonFilterTitle"), 1.0 / 11.0, 1.0 / 12.0, this);
    connect(m_filter, &CustomButton::clicked, this, &GTOTrainerHistoryFilterContainer::on_filter_clicked);
}

void GTOTrainerHistoryFilterContainer::set_visible(bool visible)
{
    setVisible(visible);
    m_grid->setVisible(visible);
}

void GTOTrainerHistoryFilterContainer::place_children()
{
    const qreal W = width();
    const qreal H = height();
    // Every measure below is a fraction of the panel's size, so without one the children keep
    // their last places.
    if (W <= 0 || H <= 0)
        return;
    const qreal top = 0.05 * H;
    place_filter_boxes(top, 0.82 * H);
    const qreal sh = box(QStringLiteral("Situation"))->size().height();
    QGraphicsWidget* specifics = box(QStringLiteral("Specifics"));
    QGraphicsWidget* suits = box(QStringLiteral("Suits"));

    // The font comes first: the grid's top is derived from the headline's bounding rect, which
    // depends on it.
    apply_font(m_boards_headline, sh / 10, QFont::DemiBold, {}, COLOR_UI_BLUE_3);
    m_boards_headline->setPos(suits->pos().x(), top + suits->size().height() + 0.2 * suits->size().width());
    // Adding pos() turns the headline's place in the panel into the parent frame's coordinates,
    // which the grid uses.
    const QPointF grid_pos
        = pos() + m_boards_headline->pos() + QPointF(0, 1.5 * m_boards_headline->boundingRect().height());
    // With H = 500 and the grid starting 320 below the panel's top, this is min(200, 500 - 320 -
    // 10) = 170. The outer max keeps the height from going negative when no room is left.
    const qreal grid_height = std::max(0.0, std::min(H / 2.5, H - (grid_pos.y() - pos().y()) - 0.02 * H));
    m_grid->setGeometry(QRectF(grid_pos, QSizeF(0.6 * W, grid_height)).toRect());

    m_filter->update_geometry();
    m_filter->setPos(specifics->pos().x(), specifics->pos().y() + 1.2 * specifics->size().height());
    update();
}

void GTOTrainerHistoryFilterContainer::on_filter_clicked()
{
    Q_EMIT selection_confirmed_signal(situation_list(), flop_list());
}

} // namespace tv
