#include "viewer/view/pages/postflop_tab.h"

#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/table_navigation_view.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace tv {

PostflopTab::PostflopTab(
    int left, int top, int width, int height, SolverController* solver_controller, QWidget* parent)
    : QWidget(parent)
    , m_model(new PostflopPokerTableModel(this))
    , m_controller(new PostflopPokerTableController(m_model, solver_controller, this))
    , m_layout(this, width)
{
    (void)left;
    (void)top;
    (void)height;
    setObjectName(QStringLiteral("postflop_page"));

    m_matrix_view
        = new MatrixDetailView(m_layout.matrix_frame(), m_model, m_controller, TableType::POSTFLOP_T);
    m_layout.matrix_layout()->addWidget(m_matrix_view);
    m_matrix_view->set_solver(solver_controller);
    m_matrix_view->populate_scene();

    // Its scene is made when the page is first shown or used.
    m_table_view
        = new TableNavigationView(m_layout.table_frame(), m_model, m_controller, TableType::POSTFLOP_T);
    m_layout.table_layout()->addWidget(m_table_view);

    update_content_margins();
}

// The views hold the model and controller; they go first.
PostflopTab::~PostflopTab()
{
    delete m_table_view;
    delete m_matrix_view;
}

void PostflopTab::update_content_margins()
{
    m_layout.update_content_margins(width(), height());
}

void PostflopTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_content_margins();
}

void PostflopTab::initialize_postflop_switch(
    const QString& situation, const QString& stack, const QString& action)
{
    // The chooser takes the switch from the controller's signal: it must be there to hear it.
    m_table_view->populate_scene();
    m_controller->switch_from_preflop_to_postflop(situation, stack, action);
}

} // namespace tv
