/*
 * Switches the trainer page between its settings face and its history face. Both are built
 * together by make_faces, which the accessors, the show functions and the first show event all
 * call, so whichever comes first triggers it. Signals from the faces either swap the visible face
 * here or pass on to the page's own signals. Both faces fill the whole page and follow its size.
 */
#include "trainer/view/settings/gto_trainer_tab.h"

#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "viewer/model/postflop_poker_table_model.h"

#include <QResizeEvent>

namespace tv {

GtoTrainerTab::GtoTrainerTab(QWidget* parent)
    : QWidget(parent)
    , m_table_model(std::make_unique<PostflopPokerTableModel>())
{
    setObjectName(QStringLiteral("gto_trainer_page"));
}

// Defined here because the unique_ptr needs the complete PostflopPokerTableModel to delete it, and
// the header only declares that class.
GtoTrainerTab::~GtoTrainerTab() = default;

GTOTrainerSettingsView* GtoTrainerTab::settings_view()
{
    make_faces();
    return m_settings_view;
}

GTOTrainerHistoryView* GtoTrainerTab::history_view()
{
    make_faces();
    return m_history_view;
}

void GtoTrainerTab::make_faces()
{
    // The settings view doubles as the marker that both faces exist, so further calls return at
    // once.
    if (m_settings_view)
        return;
    m_settings_view = new GTOTrainerSettingsView(this);
    connect(m_settings_view, &GTOTrainerSettingsView::open_gto_trainer_signal, this,
        &GtoTrainerTab::open_gto_trainer_signal);
    connect(m_settings_view, &GTOTrainerSettingsView::gto_trainer_history_signal, this,
        &GtoTrainerTab::on_gto_trainer_history_clicked);
    m_settings_view->setGeometry(0, 0, width(), height());
    // The flop grid is made here, above the settings view and below the history view.
    m_settings_view->populate_scene();
    m_settings_view->show();
    // Made while the page may be visible already: a new child is shown only when asked.
    m_settings_view->container()->grid()->show();

    m_history_view = new GTOTrainerHistoryView(m_table_model.get(), nullptr, this);
    connect(m_history_view, &GTOTrainerHistoryView::show_trainer_settings_signal, this,
        &GtoTrainerTab::on_gto_trainer_settings_clicked);
    connect(m_history_view, &GTOTrainerHistoryView::open_session_signal, this,
        &GtoTrainerTab::open_session_signal);
    m_history_view->setGeometry(0, 0, width(), height());
    m_history_view->hide();
    m_settings_view->update_scene();
    m_history_view->update_scene();
}

void GtoTrainerTab::show_history_view()
{
    make_faces();
    m_settings_view->hide();
    // The settings grid is a widget of this page; the see-through history face must not show it.
    m_settings_view->container()->grid()->hide();
    m_history_view->show();
    // Raised above its sibling widgets on the page, so it lies on top whatever the stacking was
    // before.
    m_history_view->raise();
}

void GtoTrainerTab::show_trainer_view()
{
    make_faces();
    m_settings_view->show();
    // The grid is a sibling of the settings view and not its child, so showing the view does not
    // bring it back.
    m_settings_view->container()->grid()->show();
    m_history_view->hide();
}

void GtoTrainerTab::showEvent(QShowEvent* event)
{
    make_faces();
    QWidget::showEvent(event);
}

void GtoTrainerTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the faces exist there is nothing to resize; make_faces takes the page's current size
    // itself.
    if (!m_settings_view)
        return;
    m_settings_view->setGeometry(0, 0, width(), height());
    m_history_view->setGeometry(0, 0, width(), height());
    m_settings_view->update_scene();
    m_history_view->update_scene();
}

} // namespace tv
