#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tv {

class DevelopmentView;
class MyAppController;
class MyAppModel;

// The feature-voting page of the main window's page stack: one DevelopmentView filling the page.
class DevelopmentTab : public QWidget {
    Q_OBJECT
public:
    DevelopmentTab(int left, int top, int width, int height, MyAppController* controller, MyAppModel* model,
        QWidget* parent = nullptr);

    // Called once the user has logged in: fetches the feature list and waits for it.
    void populate_scene();
    DevelopmentView* view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* m_layout;
    DevelopmentView* m_view;
};

} // namespace tv
