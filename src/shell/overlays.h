#pragma once

#include <QGraphicsView>

namespace tv {

class ErrorMessageWidget;
class LoadingIndicator;
class MyAppController;
class MyAppModel;

// The message overlay: one centred message card over the dimmed window content.
class ErrorMessageView : public QGraphicsView {
    Q_OBJECT
public:
    ErrorMessageView(MyAppModel* model, MyAppController* controller, QWidget* parent);

    void populate_scene();
    void update_scene();
    ErrorMessageWidget* card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void on_first_action_changed();
    void on_second_action_changed();

    MyAppModel* m_model;
    MyAppController* m_controller;
    QGraphicsScene* m_scene;
    ErrorMessageWidget* m_card = nullptr;
};

// The busy overlay: the busy animation over the whole window content.
class LoadingIndicatorView : public QGraphicsView {
    Q_OBJECT
public:
    explicit LoadingIndicatorView(QWidget* parent);

    void populate_scene();
    void update_scene();
    void start_spinner();
    void stop_spinner();
    LoadingIndicator* spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsScene* m_scene;
    LoadingIndicator* m_spinner = nullptr;
};

} // namespace tv
