/*
 * Stores the tokens that clients read back, lists the messages they raise and counts renewals and
 * restarts. A renewal passes through renewal_client, and an access token found in the reply
 * replaces the stored one, so later reads get the new token. One mutex guards the message list and
 * both tokens; the counters and the client pointer are outside it.
 */
#pragma once

// An application controller that records what the clients ask of it. Token renewal goes through a
// real UserClient, as the main window's controller does.

#include "foundation/app_controller.h"
#include "server/user_client.h"

#include <QCoreApplication>

#include <mutex>
#include <string>
#include <vector>

namespace tv::test {

struct ReportedMessage {
    std::string title;
    std::string message;
    std::string first_button;
    std::string second_button;
    ActionDict first_action;
};

class RenewingController : public AppController {
public:
    void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
        const ActionDict& s_action) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown.push_back(
            { title, message, f_action.title.value_or(""), s_action.title.value_or(""), f_action });
    }
    void hide_error_message() override { }
    void show_loading_indicator() override { }
    void hide_loading_indicator() override { }
    void reconnect_to_solver_and_server() override { }

    nlohmann::ordered_json get_access_token(const std::string& refresh_token) override
    {
        // Counted before the null test, so an attempt without a client raises the count too.
        ++renewals;
        if (renewal_client == nullptr)
            return { { "error", "no client" } };
        nlohmann::ordered_json reply = renewal_client->get_new_access_token(refresh_token);
        // Each level is tested before it is indexed, since a string key on a JSON string or array
        // throws. A reply that fails a test leaves the old token in place and is still returned.
        if (reply.is_object() && reply.contains("token") && reply["token"].is_object()
            && reply["token"].contains("access-token") && reply["token"]["access-token"].is_string())
            set_access_token(reply["token"]["access-token"].get<std::string>());
        return reply;
    }
    void restart_application() override { ++restarts; }

    std::string access_token() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_access_token;
    }
    std::string refresh_token() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refresh_token;
    }
    void set_access_token(const std::string& token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_access_token = token;
    }
    void set_refresh_token(const std::string& token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refresh_token = token;
    }

    // The overlay calls arrive as queued calls on this thread.
    std::vector<ReportedMessage> take_shown()
    {
        // Runs before the lock is taken: a show_error_message delivered here locks the same mutex
        // and would deadlock if this thread already held it.
        QCoreApplication::processEvents();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<ReportedMessage> out;
        out.swap(shown);
        return out;
    }

    UserClient* renewal_client = nullptr;
    int renewals = 0;
    int restarts = 0;

private:
    // Not recursive, so get_access_token, which calls set_access_token, must not hold it.
    mutable std::mutex m_mutex;
    std::vector<ReportedMessage> shown;
    std::string m_access_token;
    std::string m_refresh_token;
};

} // namespace tv::test
