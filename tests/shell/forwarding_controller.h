#pragma once

#include "shell/my_app_controller.h"
#include "support/recording_controller.h"

namespace tv::test {

// The process-wide reporter outlives the windows of the cases: it records each message and passes it on
// to the window of the running case, so the message lands on that window's own card.
class ForwardingController : public RecordingController {
public:
    void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
        const ActionDict& s_action) override
    {
        RecordingController::show_error_message(title, message, f_action, s_action);
        if (target)
            target->show_error_message(title, message, f_action, s_action);
    }
    void hide_error_message() override
    {
        RecordingController::hide_error_message();
        if (target)
            target->hide_error_message();
    }
    MyAppController* target = nullptr;
};

} // namespace tv::test
