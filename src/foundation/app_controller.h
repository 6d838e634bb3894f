#pragma once

#include "foundation/json.h"

#include <functional>
#include <optional>
#include <string>

namespace tv {

// One button of the message overlay: a title and an action to run after the overlay has closed.
// No title means no button; a title without an action gives a button that only closes the overlay.
struct ActionDict {
    std::optional<std::string> title;
    std::function<void()> action;
    bool has_action_entry = false;

    static ActionDict button(std::string text, std::function<void()> run = {})
    {
        ActionDict dict;
        dict.title = std::move(text);
        dict.action = std::move(run);
        dict.has_action_entry = true;
        return dict;
    }
    // A button exists only when both entries are present.
    bool is_button() const { return title.has_value() && has_action_entry; }
};

// What the rest of the program needs of the application controller: the overlays, token renewal,
// restart and reconnect. The real controller is the main window's; tests use recording ones.
class AppController {
public:
    virtual ~AppController() = default;

    virtual void show_error_message(const std::string& title, const std::string& message,
        const ActionDict& f_action, const ActionDict& s_action)
        = 0;
    virtual void hide_error_message() = 0;
    virtual void show_loading_indicator() = 0;
    virtual void hide_loading_indicator() = 0;

    // Opens the server connection again and starts the server solver.
    virtual void reconnect_to_solver_and_server() = 0;
    // Renews the access token with the refresh token; returns the server's reply (or {"error": ...}).
    virtual nlohmann::ordered_json get_access_token(const std::string& refresh_token) = 0;
    virtual void restart_application() = 0;

    // The application model's tokens (guarded by the model; any thread may read).
    virtual std::string access_token() const = 0;
    virtual std::string refresh_token() const = 0;
};

} // namespace tv
