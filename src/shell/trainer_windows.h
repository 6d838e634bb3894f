#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>

namespace tv {

// The trainer windows of one run, each under a running index from 1. A closed window keeps its
// entry, so indices only grow during a run. Windows are top-level; the map deletes the ones still
// alive when it goes.
class TrainerWindows {
public:
    TrainerWindows() = default;
    ~TrainerWindows();
    TrainerWindows(const TrainerWindows&) = delete;
    TrainerWindows& operator=(const TrainerWindows&) = delete;

    // The largest index plus 1; 1 when empty.
    int next_index() const;
    void insert(int index, QWidget* window);
    bool contains(int index) const { return m_windows.count(index) > 0; }
    // None when the index is unknown or its window is gone.
    QWidget* window(int index) const;
    int size() const { return static_cast<int>(m_windows.size()); }

    // Closes the window of the index; false when the index is not in the map.
    bool close(int index);
    // Asks every open window to end through its "exit" slot (windows without one are closed).
    void exit_all();

    // Where a new window opens for a main window at `main`: 0.76 of its width, its height, 0.12 of
    // its width in from its left and 0.15 of its height down from its top; shrunk at the same
    // aspect ratio and moved so that it lies wholly inside `screen`.
    static QRect window_geometry(const QRect& main, const QRect& screen);

private:
    std::map<int, QPointer<QWidget>> m_windows;
};

} // namespace tv
