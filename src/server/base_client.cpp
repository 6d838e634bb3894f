#include "server/base_client.h"
#include "server/tls_authorities.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/settings.h"
#include "server/server_settings.h"
#include "server/token_check.h"
#include "sources/error_handler.h"
#include "sources/solver_response.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tv {

namespace {

std::string red(const std::string& text)
{
    return std::string(RED_COLOR) + text + END_COLOR;
}

// Where a transfer's body goes: at most `limit` bytes are kept; a longer body ends the transfer.
struct BodySink {
    std::string* body = nullptr;
    std::size_t limit = 0;
    bool too_large = false;
    CURL* handle = nullptr;
    bool sized = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (n > sink->limit - std::min(sink->limit, sink->body->size())) {
        sink->too_large = true;
        return 0; // curl ends the transfer with a write error
    }
    if (!sink->sized) {
        // The announced length sizes the body once instead of a copy at every doubling; it is only a
        // hint, never more than the limit, and a body longer than announced still grows.
        sink->sized = true;
        curl_off_t announced = -1;
        if (sink->handle != nullptr
            && curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
            && announced > 0)
            sink->body->reserve(std::min(static_cast<std::size_t>(announced), sink->limit));
    }
    sink->body->append(data, n);
    return n;
}

std::string limit_text(std::size_t bytes)
{
    constexpr std::size_t MiB = 1024 * 1024;
    if (bytes >= MiB && bytes % MiB == 0)
        return std::to_string(bytes / MiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

size_t collect_status_line(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<HttpResponse*>(user);
    const std::string line(data, size * count);
    // A new status line (after an interim 1xx answer) starts the record again.
    if (line.rfind("HTTP/", 0) == 0) {
        response->reason.clear();
        const auto first_blank = line.find(' ');
        const auto second_blank
            = first_blank == std::string::npos ? std::string::npos : line.find(' ', first_blank + 1);
        if (second_blank != std::string::npos) {
            std::string reason = line.substr(second_blank + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
                reason.pop_back();
            response->reason = reason;
        }
    }
    return size * count;
}

// The host's addresses for curl's resolve list ("host:port:a,b"); empty with the failure text set.
std::string look_up_host(const std::string& host, int port, std::string& failure)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) {
        failure = rc != 0 ? gai_strerror(rc) : "no address";
        return {};
    }
    std::string addresses;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        std::string address;
        if (entry->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof text);
            address = text;
        } else if (entry->ai_family == AF_INET6) {
            inet_ntop(
                AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr, text, sizeof text);
            address = std::string("[") + text + "]";
        }
        if (address.empty() || addresses.find(address) != std::string::npos)
            continue;
        addresses += (addresses.empty() ? "" : ",") + address;
    }
    freeaddrinfo(found);
    if (addresses.empty())
        failure = "no address";
    return addresses;
}

std::string read_text_file(const std::string& path, bool& ok)
{
    ok = false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    ok = !std::ferror(file);
    std::fclose(file);
    return text;
}

// Set while a connection restorer runs on this thread: its requests never open a connection again.
thread_local bool t_restoring_connection = false;
// Set by KeptConnectionOnly.
thread_local bool t_kept_connection_only = false;

// A connection is kept for a whole study session: no age or lifetime limit of curl's own closes it
// behind the client's back, and TCP keep-alive probes keep idle routers from forgetting it.
void set_connection_lifetime(CURL* handle)
{
    constexpr long kDay = 24L * 3600L;
    curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, 7 * kDay);
    curl_easy_setopt(handle, CURLOPT_MAXLIFETIME_CONN, 0L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, 60L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, 30L);
}

} // namespace

// One curl easy handle: curl keeps its connection open between transfers.
struct BaseClient::Connection {
    CURL* handle = nullptr;
    curl_slist* resolve = nullptr;
    curl_slist* post_headers = nullptr;
    std::string base_url;
    std::string extra_authorities;
    char error_buffer[CURL_ERROR_SIZE] = {};
    // curl would open a new connection by itself when the server has closed the old one; the
    // server's per-connection state would then be gone unnoticed. Only the liveness request of an
    // opening may make one; any other attempt is refused and reported here.
    bool may_open_socket = false;
    bool refused_socket = false;
    // The client's record of the open socket, which abort_requests shuts down from another thread.
    SocketSlot* slot = nullptr;

    // Makes the socket of a new connection, when the connection may make one.
    static curl_socket_t open_socket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* connection = static_cast<Connection*>(user);
        if (purpose != CURLSOCKTYPE_IPCXN || !connection->may_open_socket) {
            connection->refused_socket = true;
            return CURL_SOCKET_BAD;
        }
        std::lock_guard<std::mutex> lock(connection->slot->mutex);
        if (connection->slot->aborted)
            return CURL_SOCKET_BAD;
        const curl_socket_t socket
            = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        connection->slot->socket = socket;
        return socket;
    }

    // The record goes before the number is closed, so a shutdown never reaches a reused number.
    static int close_socket(void* user, curl_socket_t socket)
    {
        auto* connection = static_cast<Connection*>(user);
        {
            std::lock_guard<std::mutex> lock(connection->slot->mutex);
            if (connection->slot->socket == socket)
                connection->slot->socket = CURL_SOCKET_BAD;
        }
        return ::close(socket);
    }

    // Also ends a transfer that is still connecting when the requests are aborted.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* connection = static_cast<Connection*>(user);
        std::lock_guard<std::mutex> lock(connection->slot->mutex);
        return connection->slot->aborted ? 1 : 0;
    }

    ~Connection()
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        curl_slist_free_all(resolve);
        curl_slist_free_all(post_headers);
    }

    std::string failure_text(CURLcode code) const
    {
        return error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    }

    // Runs one transfer on the open handle; the response is filled as far as it came. The whole
    // transfer, not only each socket operation, ends after the time-out.
    CURLcode perform(HttpResponse& response, BodySink& sink, int timeout_seconds)
    {
        error_buffer[0] = '\0';
        sink.body = &response.body;
        sink.handle = handle;
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeout_seconds));
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response);
        refused_socket = false;
        const CURLcode code = curl_easy_perform(handle);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = status;
        return code;
    }
};

BaseClient::BaseClient(std::string server_address, std::optional<int> server_port, int timeout_seconds)
    : BaseClient(std::move(server_address), server_port, timeout_seconds, server_settings().ca_file)
{
}

BaseClient::BaseClient(
    std::string server_address, std::optional<int> server_port, int timeout_seconds, std::string ca_file)
    : m_server_address(std::move(server_address))
    , m_server_port(server_port)
    , m_timeout_seconds(timeout_seconds)
    , m_ca_file(std::move(ca_file))
{
    init_curl_once();
    // With no authorities of its own the first connection needs the system's: read while the window
    // is built. A server signed by the extra authorities never needs them.
    if (m_ca_file.empty())
        preload_trusted_authorities();
}

BaseClient::~BaseClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    delete m_connection;
    m_connection = nullptr;
}

KeptConnectionOnly::KeptConnectionOnly()
    : m_previous(t_kept_connection_only)
{
    t_kept_connection_only = true;
}

KeptConnectionOnly::~KeptConnectionOnly()
{
    t_kept_connection_only = m_previous;
}

void BaseClient::set_app_controller(AppController* controller)
{
    m_app_controller = controller;
}

AppController* BaseClient::app_controller() const
{
    return m_app_controller;
}

bool BaseClient::is_connected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection_established;
}

void BaseClient::init_connection()
{
    if (requests_aborted())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connection_lost = false;
    open_locked();
    // A server that is down now may be back for the next request.
    m_connection_lost = !m_connection_established;
}

void BaseClient::abort_requests()
{
    std::lock_guard<std::mutex> lock(m_socket_slot.mutex);
    m_socket_slot.aborted = true;
    // The transfer's wait on the socket ends at once; curl closes the socket itself.
    if (m_socket_slot.socket != CURL_SOCKET_BAD)
        ::shutdown(m_socket_slot.socket, SHUT_RDWR);
}

bool BaseClient::requests_aborted() const
{
    std::lock_guard<std::mutex> lock(m_socket_slot.mutex);
    return m_socket_slot.aborted;
}

void BaseClient::open_again_on_next_request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection_established)
        m_connection_lost = true;
}

void BaseClient::set_connection_restorer(std::function<void()> restorer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connection_restorer = std::move(restorer);
}

void BaseClient::close_locked()
{
    delete m_connection;
    m_connection = nullptr;
    m_connection_established = false;
}

void BaseClient::open_locked()
{
    if (m_server_address.empty() || !m_server_port || *m_server_port <= 0 || m_timeout_seconds <= 0)
        return;
    close_locked();
    const std::string host_port = m_server_address + ":" + std::to_string(*m_server_port);

    std::string failure;
    auto connection = std::make_unique<Connection>();
    // Looked up at every opening, so a later Reconnect can succeed after a failed look-up.
    const std::string addresses = look_up_host(m_server_address, *m_server_port, failure);
    if (addresses.empty()) {
        log_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, ErrorProperties::FATAL,
            "[MAIN] Unable to resolve host by name: " + failure);
        connection.reset();
    }
    if (connection && !m_ca_file.empty()) {
        bool ok = false;
        connection->extra_authorities = read_text_file(m_ca_file, ok);
        if (!ok)
            failure = "The authorities file " + m_ca_file + " cannot be read";
        if (!ok)
            connection.reset();
    }
    if (connection)
        connection->handle = curl_easy_init();
    if (connection && connection->handle == nullptr) {
        failure = "The connection object cannot be made";
        connection.reset();
    }
    if (!connection) {
        if (!failure.empty() && !addresses.empty()) {
            log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
                "[BASECLIENT] Couldn't connect to Server: " + failure);
            oprint(failure);
        }
        log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
            "[BASECLIENT] Connection couldn't be established!: " + failure);
        oprint(
            red("[BASECLIENT] Connection couldn't be established!"), LINE_BREAK, red(" Error: " + failure));
        return;
    }

    Connection& c = *connection;
    CURL* h = c.handle;
    c.resolve = curl_slist_append(nullptr, (host_port + ":" + addresses).c_str());
    c.post_headers = curl_slist_append(nullptr, "Content-type: application/json");
    // No "Expect: 100-continue" round trip for larger bodies.
    c.post_headers = curl_slist_append(c.post_headers, "Expect:");
    c.base_url = "https://" + host_port;
    curl_easy_setopt(h, CURLOPT_RESOLVE, c.resolve);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, c.error_buffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_timeout_seconds));
    // A socket operation that makes no progress for the time-out ends the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_timeout_seconds));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_status_line);
    set_connection_lifetime(h);
    c.slot = &m_socket_slot;
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Connection::open_socket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &c);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Connection::close_socket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &c);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Connection::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &c);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    use_trusted_authorities(h, c.extra_authorities);
    m_connection = connection.release();

    // Liveness: "GET /" must answer 200 "OK".
    curl_easy_setopt(h, CURLOPT_URL, (c.base_url + "/").c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    HttpResponse response;
    BodySink sink { nullptr, m_reply_size_limit };
    c.may_open_socket = true;
    const CURLcode code = c.perform(response, sink, m_timeout_seconds);
    c.may_open_socket = false;
    if (code == CURLE_OK) {
        if (response.status == 200 && response.reason == "OK") {
            m_connection_established = true;
            oprint(red("[BASECLIENT] Connection SUCCESSFULLY established!"), LINE_BREAK);
        }
        return;
    }
    const std::string text = c.failure_text(code);
    if (code == CURLE_COULDNT_CONNECT)
        oprint(red("[BASECLIENT] Connection was refused by the Server! " + text));
    log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
        "[BASECLIENT] Connection couldn't be established!: " + text);
    oprint(red("[BASECLIENT] Connection couldn't be established!"), LINE_BREAK, red(" Error: " + text));
}

RequestResult BaseClient::send_request(const nlohmann::ordered_json& request)
{
    return send_request(frame_json(request));
}

RequestResult BaseClient::send_request(const std::string& request)
{
    if (requests_aborted())
        return {};
    std::unique_lock<std::mutex> lock(m_mutex);
    if (requests_aborted())
        return {};
    if (m_connection_established && !t_restoring_connection && idle_connection_closed_locked()) {
        oprint("[BASECLIENT] The server has closed the idle connection; opening a new one.");
        close_locked();
        m_connection_lost = true;
    }
    if (!t_kept_connection_only)
        reopen_if_lost_locked(lock);
    if (!m_connection_established || m_connection == nullptr) {
        // The braces belong to the fixed text.
        log_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE, ErrorProperties::CRITICAL,
            "[BASECLIENT] Connection not established: {}");
        return {};
    }
    Connection& c = *m_connection;
    CURL* h = c.handle;
    curl_easy_setopt(h, CURLOPT_URL, (c.base_url + "/markdown").c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, c.post_headers);
    HttpResponse response;
    BodySink sink { nullptr, m_reply_size_limit };
    const CURLcode code = c.perform(response, sink, m_timeout_seconds);
    if (sink.too_large) {
        // curl drops a connection whose reply was not read to its end.
        m_connection_established = false;
        m_connection_lost = true;
        response.body.clear();
        return unreadable_reply(std::move(response),
            "The server's reply is larger than the limit of " + limit_text(m_reply_size_limit));
    }
    if (code != CURLE_OK && c.refused_socket) {
        // The connection closed under the request and curl wanted a new one of its own: the request
        // may have reached the server, so it is not sent again here; the caller's retry reopens.
        return transport_failure_locked(CURLE_GOT_NOTHING, "The server closed the connection");
    }
    if (code != CURLE_OK)
        return transport_failure_locked(code, c.failure_text(code));
    return read_reply(std::move(response));
}

RequestResult BaseClient::read_reply(HttpResponse response)
{
    std::string problem;
    auto reply = read_ordered_json(response.body, &problem, MAX_JSON_DEPTH);
    if (!reply || !reply->is_object()) {
        std::string text
            = "The server's reply is no JSON object (HTTP status " + std::to_string(response.status) + ")";
        // The parser's text quotes what it read last: keep it short and free of secrets.
        if (!problem.empty())
            text += ": " + redact_secrets(problem.substr(0, 160));
        return unreadable_reply(std::move(response), text);
    }
    RequestResult result;
    result.response = std::move(response);
    result.reply = std::move(*reply);
    return result;
}

RequestResult BaseClient::unreadable_reply(HttpResponse response, const std::string& text)
{
    log_error(ErrorDomain::SERVER, ErrorCases::UNEXPECTED_RESPONSE, ErrorProperties::CRITICAL,
        "[BASECLIENT] error: " + text);
    RequestResult result;
    result.response = std::move(response);
    result.reply = error_reply(text);
    result.reply_problem = text;
    return result;
}

bool BaseClient::idle_connection_closed_locked() const
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (m_connection == nullptr || m_connection->handle == nullptr
        || curl_easy_getinfo(m_connection->handle, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK
        || socket == CURL_SOCKET_BAD)
        return true;
    // Only the peer's half-close says the connection is gone: a TLS 1.3 server also sends session
    // tickets after the handshake, so bytes waiting on an idle connection are no sign of a close.
    pollfd entry {};
    entry.fd = socket;
    entry.events = POLLRDHUP;
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool BaseClient::reopen_if_lost_locked(std::unique_lock<std::mutex>& lock)
{
    if (m_connection_established || !m_connection_lost || t_restoring_connection)
        return false;
    open_locked();
    // Still down: the flag stays, so every later request tries once more before it gives up.
    if (!m_connection_established)
        return false;
    m_connection_lost = false;
    restore_connection_state(lock);
    return m_connection_established;
}

void BaseClient::restore_connection_state(std::unique_lock<std::mutex>& lock)
{
    const std::function<void()> restorer = m_connection_restorer;
    if (!restorer)
        return;
    // The restorer sends its own requests through this client.
    lock.unlock();
    t_restoring_connection = true;
    restorer();
    t_restoring_connection = false;
    lock.lock();
}

RequestResult BaseClient::transport_failure_locked(int curl_code, const std::string& text)
{
    oprint("[BASECLIENT] ", text);
    const ErrorCases error_case
        = curl_code == CURLE_GOT_NOTHING ? ErrorCases::UNEXPECTED_RESPONSE : ErrorCases::UNREACHABLE;
    log_error(ErrorDomain::SERVER, error_case, ErrorProperties::CRITICAL, "[BASECLIENT] error: " + text);
    m_connection_established = false;
    m_connection_lost = true;
    return {};
}

void BaseClient::disconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    oprint("[BASECLIENT] Closing connection ...");
    close_locked();
    m_connection_lost = false;
}

void BaseClient::show_error_message(ErrorDomain domain, ErrorCases error_case, const std::string& operation,
    const ActionDict& f_action, const ActionDict& s_action) const
{
    const auto [title, description] = get_localized_string_for_error(domain, error_case);
    const std::string message = standard_error_message(description, operation);
    ActionDict first = f_action;
    if (!first.is_button())
        first = ActionDict::button(Localizable::string("buttonOkTitle"));
    tv::show_error_message(title, message, first, s_action);
}

void BaseClient::access_token_failure(const std::string& log_description, const std::string& log_line)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL, log_description);
    // The next run starts at the login screen; the stored entry itself stays.
    set_keep_me_logged_in_flag(false);
    AppController* controller = m_app_controller;
    show_error_message(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, "get_access_token",
        ActionDict::button(Localizable::string("restartButtonTitle"), [controller] {
            if (controller != nullptr)
                controller->restart_application();
        }));
    if (!log_line.empty())
        oprint(log_line);
}

AccessTokenResult BaseClient::get_access_token()
{
    AppController* controller = m_app_controller;
    if (controller == nullptr)
        return { {}, server::ResponseError::ACCESS_TOKEN_INVALID };
    const std::string access_token = controller->access_token();
    const auto fail = [this] {
        access_token_failure("[BASECLIENT] Unable to get access token.", {});
        return AccessTokenResult { {}, server::ResponseError::ACCESS_TOKEN_INVALID };
    };
    if (access_token.empty())
        return fail();

    const TokenCheckResult check = check_token(access_token, PUBLIC_RSA_TOKEN_KEY());
    if (check.status == TokenStatus::VALID)
        return { access_token, {} };
    if (check.status != TokenStatus::EXPIRED) {
        access_token_failure(
            "[BASECLIENT] Access token can't be decode. Maybe it is corrupted: " + check.failure_text,
            "[BASECLIENT] Access token can't be decode. Maybe it is corrupted. error: " + check.failure_text);
        return { {}, server::ResponseError::ACCESS_TOKEN_INVALID };
    }

    oprint("[SolverClient] Access token has expired.");
    // Asked for only now: the store behind it may have to ask the keyring.
    const std::string refresh_token = controller->refresh_token();
    if (refresh_token.empty())
        return fail();
    oprint("[SolverClient] Refreshing access token...");
    const ServerReply reply = controller->get_access_token(refresh_token);
    const std::string renewed = controller->access_token();
    if (reply_has_success(reply) && !renewed.empty() && renewed != access_token)
        return { renewed, {} };
    // An unreachable server is no reason to give up the session: the caller's retry and Reconnect follow.
    if (reply_has_error(reply) && reply.at(Request_KEYS::ERROR) == server::ResponseError::NOT_CONNECTED)
        return { {}, server::ResponseError::NOT_CONNECTED };
    return fail();
}

} // namespace tv
