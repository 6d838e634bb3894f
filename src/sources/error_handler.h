#pragma once

#include "foundation/app_controller.h"

#include <QObject>

#include <string>

namespace tv {

class SolverWorker;

// The one way to the message overlay. Calls from any thread are handed to the thread the reporter lives on
// (the interface thread) as queued calls, so they reach the controller in the order they were made.
class ErrorHandler : public QObject {
    Q_OBJECT
public:
    explicit ErrorHandler(AppController* controller);

    // Read on the interface thread only.
    AppController* controller() const;

    void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
        const ActionDict& s_action);
    void show_reconnect_message(SolverWorker* queue);

private:
    AppController* m_controller;
};

// Creates the process-wide reporter on the calling thread (the interface thread); later calls, and a call
// without a controller, do nothing.
void init_error_handler(AppController* controller);

// A button description that lacks its title or its action entry shows no button.
void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action = {},
    const ActionDict& s_action = {});

// "SERVER ERROR" / "UNREACHABLE" with OK and Reconnect. Reconnect queues one job on `queue` that reopens
// that queue's connection; without a queue, on the application-wide queue.
void show_reconnect_message(SolverWorker* queue = nullptr);

// The message text of a failure: the base description, a line break, the description, then "(f:" + what +
// ")".
std::string standard_error_message(const std::string& description, const std::string& function_info);

} // namespace tv
