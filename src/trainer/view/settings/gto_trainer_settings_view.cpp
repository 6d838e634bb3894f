/*
 * Hosts the settings panel in a frameless, transparent graphics view and keeps it centred. The
 * scene starts out empty; populate_scene adds the panel once and passes its two signals on under
 * the view's own. From then on a resize matches the scene rectangle to the view's pixels and
 * centres the panel again.
 */
#include "trainer/view/settings/gto_trainer_settings_view.h"

#include "trainer/view/settings/gto_trainer_settings_container.h"

#include <QGraphicsScene>
#include <QResizeEvent>

namespace tv {

GTOTrainerSettingsView::GTOTrainerSettingsView(QWidget* parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setScene(new QGraphicsScene(this));
    scene()->setSceneRect(0, 0, width(), height());
}

void GTOTrainerSettingsView::populate_scene()
{
    if (m_container)
        return;
    m_container = new GTOTrainerSettingsContainer(0.935, parentWidget());
    scene()->addItem(m_container);
    connect(m_container, &GTOTrainerSettingsContainer::open_gto_trainer_signal, this,
        &GTOTrainerSettingsView::open_gto_trainer_signal);
    connect(m_container, &GTOTrainerSettingsContainer::history_clicked_signal, this,
        &GTOTrainerSettingsView::gto_trainer_history_signal);
    update_scene();
}

void GTOTrainerSettingsView::update_scene()
{
    // A resize can arrive before populate_scene has made the panel.
    if (!m_container)
        return;
    // A panel 900 wide in a view 1000 wide starts at x = 50.
    m_container->setPos((width() - m_container->width()) / 2, (height() - m_container->height()) / 2);
    m_container->layout_content();
}

void GTOTrainerSettingsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    scene()->setSceneRect(0, 0, width(), height());
    update_scene();
}

} // namespace tv
