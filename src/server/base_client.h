#pragma once

#include "foundation/app_controller.h"
#include "foundation/error.h"
#include "server/server_protocol.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tv {

// The HTTP side of a reply: status, reason phrase of the status line, body as received.
struct HttpResponse {
    long status = 0;
    std::string reason;
    std::string body;
};

// What send_request gives: both parts, or neither when nothing could be sent or no reply came.
struct RequestResult {
    std::optional<HttpResponse> response;
    std::optional<ServerReply> reply;
    // Set when the body could not be read (too large, too deep, not a JSON object): reply is then the
    // client's own {"error": reply_problem}.
    std::string reply_problem;

    bool has_reply() const { return response.has_value() && reply.has_value(); }
};

// Outcome of get_access_token: a usable token, or the error text the operation answers with.
struct AccessTokenResult {
    std::string token;
    std::string error;

    bool ok() const { return error.empty(); }
};

// While one lives, the requests of its thread go out only on a connection that is already open: none
// opens one again, so nothing is set up anew on the server for an owner that is saying goodbye.
class KeptConnectionOnly {
public:
    KeptConnectionOnly();
    ~KeptConnectionOnly();
    KeptConnectionOnly(const KeptConnectionOnly&) = delete;
    KeptConnectionOnly& operator=(const KeptConnectionOnly&) = delete;

private:
    bool m_previous;
};

// One persistent HTTPS connection (HTTP/1.1 keep-alive) to the account and solver server. Peer and
// host name are always verified. One request at a time: a mutex is held from sending a request until
// its reply is read, and by init_connection and disconnect.
class BaseClient {
public:
    // An empty address or port means: never connect. The CA file (extra trusted authorities) defaults
    // to the one of this run's server settings.
    BaseClient(std::string server_address, std::optional<int> server_port, int timeout_seconds);
    BaseClient(
        std::string server_address, std::optional<int> server_port, int timeout_seconds, std::string ca_file);
    virtual ~BaseClient();

    BaseClient(const BaseClient&) = delete;
    BaseClient& operator=(const BaseClient&) = delete;

    void set_app_controller(AppController* controller);
    AppController* app_controller() const;

    // Opens a new connection (replacing any previous one) and sends the liveness request. When that
    // fails, the next request tries to open it once more.
    void init_connection();
    bool is_connected() const;
    // After a failed opening (a Reconnect while the server is still down): the next request tries to
    // open the connection once more, as after a transport failure.
    void open_again_on_next_request();
    // POSTs the request text to "/markdown". On a connection lost by a transport failure or a failed
    // opening, or one the server has closed while it was idle, the connection is opened again once
    // for this request, and the connection restorer runs there, before the request goes out. curl
    // never opens a connection by itself.
    virtual RequestResult send_request(const std::string& request);
    // Frames the object first.
    RequestResult send_request(const nlohmann::ordered_json& request);
    void disconnect();
    // Any thread: ends the request in flight at once and refuses every later request and opening;
    // for an owner that is going and must not wait for the server.
    void abort_requests();
    bool requests_aborted() const;

    // Longest reply body read; a longer one fails with an error naming the limit.
    static constexpr std::size_t DEFAULT_REPLY_SIZE_LIMIT = 16 * 1024 * 1024;
    // The reply object of a complete HTTP response: the body read with nesting at most 64 deep.
    static RequestResult read_reply(HttpResponse response);

    // Runs on every connection that this client had to open again for a request (not on
    // init_connection): the server may keep state per connection, which the restorer sets up again
    // through this client's send_request. Runs on the requesting thread; while it runs no connection
    // is opened again.
    void set_connection_restorer(std::function<void()> restorer);

    // A usable access token from the application controller, renewed when it has expired.
    AccessTokenResult get_access_token();

    // Reports a failed operation on the message overlay; without actions, one OK button.
    void show_error_message(ErrorDomain domain, ErrorCases error_case, const std::string& operation,
        const ActionDict& f_action = {}, const ActionDict& s_action = {}) const;

    const std::string& server_address() const { return m_server_address; }
    std::optional<int> server_port() const { return m_server_port; }

private:
    struct Connection;
    struct SocketSlot {
        mutable std::mutex mutex;
        int socket = -1;
        bool aborted = false;
    };

    void open_locked();
    void close_locked();
    static RequestResult unreadable_reply(HttpResponse response, const std::string& text);
    // True when the kept connection is gone or the server has closed it (or is closing it).
    bool idle_connection_closed_locked() const;
    // Opens a connection lost by a transport failure again; true when this opened one.
    bool reopen_if_lost_locked(std::unique_lock<std::mutex>& lock);
    void restore_connection_state(std::unique_lock<std::mutex>& lock);
    RequestResult transport_failure_locked(int curl_code, const std::string& text);
    void access_token_failure(const std::string& log_description, const std::string& log_line);

    std::string m_server_address;
    std::optional<int> m_server_port;
    int m_timeout_seconds;
    std::size_t m_reply_size_limit = DEFAULT_REPLY_SIZE_LIMIT;
    std::string m_ca_file;
    AppController* m_app_controller = nullptr;

    mutable std::mutex m_mutex;
    Connection* m_connection = nullptr;
    SocketSlot m_socket_slot;
    bool m_connection_established = false;
    // Set by a transport failure, a failed opening, a closed idle connection or
    // open_again_on_next_request; each request re-opens the connection once until one succeeds.
    bool m_connection_lost = false;
    std::function<void()> m_connection_restorer;
};

} // namespace tv
