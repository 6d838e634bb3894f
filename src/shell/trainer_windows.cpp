/*
 * Keeps the trainer windows by index and works out where a new one opens. The map holds guarded
 * pointers, so a window deleted elsewhere reads as null while its index stays taken. Neither
 * close() nor exit_all() removes an entry.
 */
#include "shell/trainer_windows.h"

#include "foundation/logger.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tv {

TrainerWindows::~TrainerWindows()
{
    // For a window that is already gone the pointer is null, and deleting null does nothing.
    for (auto& [index, window] : m_windows)
        delete window.data();
}

int TrainerWindows::next_index() const
{
    return m_windows.empty() ? 1 : m_windows.rbegin()->first + 1;
}

void TrainerWindows::insert(int index, QWidget* window)
{
    m_windows[index] = window;
}

QWidget* TrainerWindows::window(int index) const
{
    const auto it = m_windows.find(index);
    return it == m_windows.end() ? nullptr : it->second.data();
}

bool TrainerWindows::close(int index)
{
    const auto it = m_windows.find(index);
    if (it == m_windows.end())
        return false;
    try {
        if (QWidget* window = it->second.data())
            window->close();
    } catch (const std::exception& error) {
        oprint("[MyAppView] Error occured while closing gto trainer windows:", error.what());
    }
    return true;
}

void TrainerWindows::exit_all()
{
    // A window's exit emits its close request, which may come back here; walk a copy.
    const auto windows = m_windows;
    for (const auto& [index, window] : windows) {
        // A window hidden or closed earlier is asked too: its exit does nothing twice.
        if (!window)
            continue;
        try {
            // invokeMethod returns false when the window has no such slot. The direct connection
            // runs the slot before the loop moves on.
            if (!QMetaObject::invokeMethod(window.data(), "exit", Qt::DirectConnection))
                window->close();
        } catch (const std::exception& error) {
            oprint("[MyAppView] Error occured while closing gto trainer windows:", error.what());
        }
    }
}

QRect TrainerWindows::window_geometry(const QRect& main, const QRect& screen)
{
    const qreal W = main.width();
    const qreal H = main.height();
    qreal width = 0.76 * W;
    qreal height = H;
    qreal left = main.left() + 0.12 * W;
    qreal top = main.top() + 0.15 * H;
    if (screen.isEmpty() || width <= 0 || height <= 0)
        return QRect(int(left), int(top), int(width), int(height));

    // Example: a 1920x1080 main window at 0,0 that fills its screen asks for 1459.2x1080 at
    // 230.4,162. The scale is 1, the width floors to 1459, and the top is clamped to 1080 - 1080 =
    // 0.
    const qreal scale = std::min({ 1.0, screen.width() / width, screen.height() / height });
    // The small margin keeps an exact fit (height * screen/height) from flooring one pixel short.
    width = std::floor(width * scale + 1e-6);
    height = std::floor(height * scale + 1e-6);
    // The shrinking has to come first: it keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    left = std::clamp(left, qreal(screen.left()), qreal(screen.left() + screen.width() - width));
    top = std::clamp(top, qreal(screen.top()), qreal(screen.top() + screen.height() - height));
    return QRect(int(left), int(top), int(width), int(height));
}

} // namespace tv
