/*
 * Replaces the application controller in tests: the overrides store or count calls in public
 * fields, or do nothing, and the test reads the fields afterwards. press() plays the user's part,
 * running the action of a recorded button.
 */
#pragma once

#include "foundation/app_controller.h"

#include <atomic>
#include <string>
#include <vector>

namespace tv::test {

struct ShownMessage {
    std::string title;
    std::string message;
    ActionDict first;
    ActionDict second;
};

// Records what the reporter and the queues ask of the application controller.
class RecordingController : public AppController {
public:
    void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
        const ActionDict& s_action) override
    {
        messages.push_back({ title, message, f_action, s_action });
    }
    void hide_error_message() override { ++hides; }
    void show_loading_indicator() override { loading = true; }
    void hide_loading_indicator() override { loading = false; }
    void reconnect_to_solver_and_server() override { ++reconnects; }
    nlohmann::ordered_json get_access_token(const std::string&) override
    {
        return nlohmann::ordered_json::object();
    }
    void restart_application() override { }
    std::string access_token() const override { return {}; }
    std::string refresh_token() const override { return {}; }

    std::vector<ShownMessage> messages;
    int hides = 0;
    bool loading = false;
    // Atomic, unlike its neighbours, so calls from several threads are all counted.
    std::atomic<int> reconnects { 0 };
};

// What the message card does on a press: close, then run the action.
inline void press(RecordingController& controller, const ActionDict& button)
{
    // Closing comes first, so a message that the action shows comes after the close and not before
    // it.
    controller.hide_error_message();
    if (button.action)
        button.action();
}

} // namespace tv::test
