/*
 * Puts a single view into a layout, keeps the layout's margins at zero and passes populate_scene()
 * on to the view.
 */
#include "shell/feature_development_tab.h"

#include "shell/feature_development_view.h"

#include <QHBoxLayout>

namespace tv {

DevelopmentTab::DevelopmentTab(
    int left, int top, int width, int height, MyAppController* controller, MyAppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_view(new DevelopmentView(controller, model, this))
{
    setObjectName(QStringLiteral("feature_voting_page"));
    setGeometry(left, top, width, height);
    // A layout takes its margins from the style unless told otherwise, which would leave a gap
    // around the view.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_view);
}

void DevelopmentTab::populate_scene()
{
    m_view->populate_scene();
}

void DevelopmentTab::resizeEvent(QResizeEvent* event)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    QWidget::resizeEvent(event);
}

} // namespace tv
