/*
 * Shows two overlays as graphics views, each with a scene of its own that holds one centred item.
 * populate_scene() creates that item on its first call; until then the item pointer is null, and
 * the signal handlers, spinner calls and centring do nothing. Error text and actions reach the
 * card through the ErrorMessageModel signals, while the spinner is driven by direct start and stop
 * calls. The scene rect is kept at the view's size, so item positions can be worked out from the
 * view's width and height.
 */
#include "shell/overlays.h"

#include "foundation/palette.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "widgets/error_message_widget.h"
#include "widgets/loading_indicator.h"

#include <QResizeEvent>

namespace tv {

namespace {

void set_up_view(QGraphicsView* view, QGraphicsScene* scene, const QColor& background)
{
    view->setScene(scene);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMouseTracking(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    view->setBackgroundBrush(background);
    scene->setBackgroundBrush(background);
    // Only a first value: populate_scene() and resizeEvent() set the rect again from the size the
    // view has by then.
    scene->setSceneRect(0, 0, view->width(), view->height());
}

// Half of the leftover space goes on each side: a 400 x 200 item in an 800 x 600 view lands at
// (200, 200). Null is accepted because a resize can come before populate_scene().
void centre(QGraphicsView* view, QGraphicsWidget* item)
{
    if (!item)
        return;
    const QSizeF size = item->size();
    item->setPos((view->width() - size.width()) / 2.0, (view->height() - size.height()) / 2.0);
}

} // namespace

ErrorMessageView::ErrorMessageView(MyAppModel* model, MyAppController* controller, QWidget* parent)
    : QGraphicsView(parent)
    , m_model(model)
    , m_controller(controller)
    , m_scene(new QGraphicsScene(this))
{
    set_up_view(this, m_scene, COLOR_UI_SEMI_TRANSPARENT_WHITE);
    ErrorMessageModel* messages = model->error_model();
    connect(messages, &ErrorMessageModel::error_title_changed, this, [this](const QString& text) {
        if (!m_card)
            return;
        // New text drops the buttons of the previous message, so an error's actions have to be
        // announced after its title and message or they are removed again.
        m_card->remove_all_actions();
        m_card->set_title(text);
    });
    connect(messages, &ErrorMessageModel::error_message_changed, this, [this](const QString& text) {
        if (!m_card)
            return;
        m_card->remove_all_actions();
        m_card->set_error_message(text);
    });
    connect(
        messages, &ErrorMessageModel::first_action_changed, this, &ErrorMessageView::on_first_action_changed);
    connect(messages, &ErrorMessageModel::second_action_changed, this,
        &ErrorMessageView::on_second_action_changed);
}

void ErrorMessageView::populate_scene()
{
    if (m_card)
        return;
    m_scene->setSceneRect(0, 0, width(), height());
    setSceneRect(m_scene->sceneRect());
    m_card = new ErrorMessageWidget(0.42, 100.0 / 121.0, m_controller);
    // The scene owns the card from here on and is itself a child of the view, so m_card needs no
    // delete.
    m_scene->addItem(m_card);
    // Has to come before update_scene(), which centres by the card's current size.
    m_card->update_geometry();
    update_scene();
}

void ErrorMessageView::update_scene()
{
    centre(this, m_card);
}

// Takes the action from the model, not from the signal. The title is dereferenced only once
// is_button() holds; an action that is no button clears the slot.
void ErrorMessageView::on_first_action_changed()
{
    if (!m_card)
        return;
    const ActionDict action = m_model->error_model()->first_action();
    if (action.is_button())
        m_card->add_first_action(QString::fromStdString(*action.title), action.action);
    else
        m_card->remove_first_action();
}

void ErrorMessageView::on_second_action_changed()
{
    if (!m_card)
        return;
    const ActionDict action = m_model->error_model()->second_action();
    if (action.is_button())
        m_card->add_second_action(QString::fromStdString(*action.title), action.action);
    else
        m_card->remove_second_action();
}

void ErrorMessageView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    m_scene->setSceneRect(0, 0, width(), height());
    setSceneRect(m_scene->sceneRect());
    update_scene();
}

LoadingIndicatorView::LoadingIndicatorView(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    set_up_view(this, m_scene, COLOR_UI_TRANSPARENT);
}

void LoadingIndicatorView::populate_scene()
{
    if (m_spinner)
        return;
    m_scene->setSceneRect(0, 0, width(), height());
    setSceneRect(m_scene->sceneRect());
    m_spinner = new LoadingIndicator(0.2);
    m_scene->addItem(m_spinner);
    m_spinner->update_geometry();
    update_scene();
}

void LoadingIndicatorView::update_scene()
{
    centre(this, m_spinner);
}

void LoadingIndicatorView::start_spinner()
{
    // A start before populate_scene() is not remembered, so the spinner has to be started after
    // it.
    if (m_spinner)
        m_spinner->start();
}

void LoadingIndicatorView::stop_spinner()
{
    if (m_spinner)
        m_spinner->stop();
}

void LoadingIndicatorView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    m_scene->setSceneRect(0, 0, width(), height());
    setSceneRect(m_scene->sceneRect());
    update_scene();
}

} // namespace tv
