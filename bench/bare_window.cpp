// The reference for the start-up benchmark: a Qt process that shows a window, reports its first
// paint the way the program does and quits.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("[MAIN] Login screen drawn\n", stderr);
                    std::fflush(stderr);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QWidget::event(event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1200, 700);
    window.show();
    return app.exec();
}
