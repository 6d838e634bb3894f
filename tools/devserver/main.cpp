#include "account_store.h"
#include "crypto_util.h"
#include "fault_scenario.h"
#include "foundation/json.h"
#include "options.h"
#include "outbox.h"
#include "request_log.h"
#include "service.h"
#include "solver_session.h"
#include "token_service.h"
#include "update_store.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv::devserver {

namespace {

using Clock = std::chrono::steady_clock;

// A request must arrive whole this soon after its first byte (or after the connection opened,
// TLS handshake included); between requests a connection may stay idle much longer.
constexpr auto kRequestTime = std::chrono::seconds(10);
// Bytes one request may bring on the wire: the body limit, the header limit and framing.
constexpr std::int64_t kRequestWireLimit = (1 << 20) + (64 << 10);
constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

// A write that makes no progress for this long ends the connection.
constexpr auto kWriteTime = std::chrono::seconds(60);

// A connection beyond its address's bound is only told that the server is busy: its request must
// come this soon, and what it sends after is read for at most kBusyDrainTime, so that such
// connections hold threads only briefly.
constexpr auto kOverBoundTime = std::chrono::seconds(2);
constexpr auto kBusyDrainTime = std::chrono::seconds(1);

struct ConnectionSlot {
    Connection connection;
    int socket = -1;
    // The peer's address (its bytes), which the per-address bound counts by.
    std::string address;
    // Clock ticks by which the request being received must be complete; kNoDeadline when idle.
    std::atomic<std::int64_t> deadline { kNoDeadline };
    std::atomic<std::int64_t> request_bytes { 0 };
    std::atomic<unsigned> requests { 0 };
    // While the connection waits for its next request, and since when (clock ticks).
    std::atomic<bool> idle { false };
    std::atomic<std::int64_t> idle_since { 0 };
    // Under the registry's mutex: closed by the server, its thread about to be free.
    bool cut = false;
    // Set when it opened: beyond its address's bound.
    bool over_bound = false;
    // Once the connection's reads and writes go through its own BIO (see take_over_socket): the
    // socket, which the slot closes, and the library's BIO, kept until then.
    int own_socket = -1;
    BIO* library_bio = nullptr;

    ConnectionSlot() = default;
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ~ConnectionSlot()
    {
        if (own_socket >= 0)
            ::close(own_socket);
        BIO_free(library_bio);
    }
};

// Open connections, so that a stop can end their idle waits at once, the watch can close
// connections that take too long to send a request, and idle ones can make room for new ones.
struct ConnectionRegistry {
    std::mutex mutex;
    std::set<ConnectionSlot*> slots;
    std::atomic<unsigned> next_id { 1 };
    // Accepted connections that wait for a thread.
    std::atomic<std::size_t> waiting { 0 };
    // Connections one address may hold.
    std::size_t address_limit = 1;
};

ConnectionRegistry g_connections;
int g_connection_index = -1;
RequestLog* g_log = nullptr;
BIO_METHOD* g_connection_bio = nullptr;
// How long a connection may wait for its next request, in milliseconds.
int g_idle_ms = 0;

std::int64_t ticks(Clock::time_point t)
{
    return t.time_since_epoch().count();
}

// The server ends the connection; its thread then sees the end. Under the registry's mutex.
void cut_connection(ConnectionSlot* slot, const char* why)
{
    slot->cut = true;
    ::shutdown(slot->socket, SHUT_RDWR);
    if (g_log)
        g_log->line("conn=" + std::to_string(slot->connection.id) + " closed: " + why);
}

// Closes at most `count` kept connections that wait for their next request, the longest waiting
// first, of one address or of any; returns how many. Under the registry's mutex.
std::size_t close_idle(std::size_t count, const std::string* address, const char* why)
{
    std::vector<ConnectionSlot*> idle;
    for (ConnectionSlot* slot : g_connections.slots)
        if (!slot->cut && slot->idle && slot->requests > 0 && (!address || slot->address == *address))
            idle.push_back(slot);
    std::sort(idle.begin(), idle.end(),
        [](const ConnectionSlot* a, const ConnectionSlot* b) { return a->idle_since < b->idle_since; });
    std::size_t closed = 0;
    for (ConnectionSlot* slot : idle) {
        if (closed == count)
            break;
        // One whose next request is already arriving keeps its connection.
        pollfd pending { slot->socket, POLLIN, 0 };
        if (::poll(&pending, 1, 0) != 0)
            continue;
        cut_connection(slot, why);
        ++closed;
    }
    return closed;
}

// Every accepted connection that waits for a thread gets one: for each that no closing connection
// will make room for, the longest idle kept connection is closed.
void make_room()
{
    const std::size_t waiting = g_connections.waiting;
    if (waiting == 0)
        return;
    std::lock_guard<std::mutex> lock(g_connections.mutex);
    const auto closing = static_cast<std::size_t>(std::count_if(g_connections.slots.begin(),
        g_connections.slots.end(), [](const ConnectionSlot* slot) { return slot->cut; }));
    if (waiting > closing)
        close_idle(waiting - closing, nullptr, "idle, to make room for a new connection");
}

std::string peer_address(int socket)
{
    sockaddr_storage peer {};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return {};
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
        return std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
    }
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        return std::string(reinterpret_cast<const char*>(&v6), sizeof v6);
    }
    return {};
}

// One address holds at most address_limit connections: a new one beyond that closes the
// address's longest idle kept connection, or, with none idle, is only told that the server is busy.
// Under the registry's mutex.
void admit(ConnectionSlot* slot)
{
    const auto held = static_cast<std::size_t>(std::count_if(
        g_connections.slots.begin(), g_connections.slots.end(), [slot](const ConnectionSlot* other) {
            return !other->cut && !other->over_bound && other->address == slot->address;
        }));
    if (held < g_connections.address_limit
        || close_idle(1, &slot->address, "idle, to make room for a new connection of its address") == 1)
        return;
    slot->over_bound = true;
    slot->deadline = ticks(Clock::now() + kOverBoundTime);
}

// Runs when the TLS session of a connection is freed (before its socket is closed): its solver
// state goes with it.
void free_connection(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*)
{
    auto* slot = static_cast<ConnectionSlot*>(ptr);
    if (!slot)
        return;
    // On the console only: the request log keeps one line per request.
    std::printf("conn=%u closed\n", slot->connection.id);
    std::fflush(stdout);
    {
        std::lock_guard<std::mutex> lock(g_connections.mutex);
        g_connections.slots.erase(slot);
    }
    delete slot;
}

ConnectionSlot* slot_of(const SSL* ssl)
{
    auto* slot = static_cast<ConnectionSlot*>(SSL_get_ex_data(ssl, g_connection_index));
    if (!slot) {
        slot = new ConnectionSlot;
        slot->connection.id = g_connections.next_id++;
        slot->socket = SSL_get_fd(ssl);
        slot->address = peer_address(slot->socket);
        slot->deadline = ticks(Clock::now() + kRequestTime);
        SSL_set_ex_data(const_cast<SSL*>(ssl), g_connection_index, slot);
        std::lock_guard<std::mutex> lock(g_connections.mutex);
        admit(slot);
        g_connections.slots.insert(slot);
    }
    return slot;
}

// The connection's own BIO: blocking reads and writes on the socket, with the idle time-out
// between requests and a bound on writes that make no progress.
ConnectionSlot* bio_slot(BIO* bio)
{
    return static_cast<ConnectionSlot*>(BIO_get_data(bio));
}

int connection_bio_read(BIO* bio, char* out, int size)
{
    BIO_clear_retry_flags(bio);
    ConnectionSlot* slot = bio_slot(bio);
    while (true) {
        const ssize_t n = ::recv(slot->socket, out, static_cast<std::size_t>(size), MSG_DONTWAIT);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0) {
            BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // Within a request the watch closes a slow client; between requests the idle time-out ends
        // the connection, or the server closes it to make room.
        const bool between_requests = slot->deadline.load() == kNoDeadline;
        if (between_requests) {
            slot->idle_since = ticks(Clock::now());
            slot->idle = true;
        }
        pollfd wait { slot->socket, POLLIN, 0 };
        const int ready = ::poll(&wait, 1, between_requests ? g_idle_ms : -1);
        slot->idle = false;
        if (ready == 0) {
            BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
            return 0;
        }
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

int connection_bio_write(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const int fd = bio_slot(bio)->socket;
    int done = 0;
    auto give_up = Clock::now() + kWriteTime;
    while (done < size) {
        const ssize_t n
            = ::send(fd, data + done, static_cast<std::size_t>(size - done), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<int>(n);
            give_up = Clock::now() + kWriteTime;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd wait { fd, POLLOUT, 0 };
        if (::poll(&wait, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
    }
    return done > 0 ? done : -1;
}

long connection_bio_ctrl(BIO* bio, int cmd, long, void* ptr)
{
    switch (cmd) {
    case BIO_C_GET_FD:
        if (ptr)
            *static_cast<int*>(ptr) = bio_slot(bio)->socket;
        return bio_slot(bio)->socket;
    case BIO_CTRL_EOF: return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    case BIO_CTRL_FLUSH: return 1;
    default: return 0;
    }
}

BIO_METHOD* make_connection_bio()
{
    BIO_METHOD* method = BIO_meth_new(
        BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "tarnvale connection");
    if (method
        && (!BIO_meth_set_read(method, connection_bio_read)
            || !BIO_meth_set_write(method, connection_bio_write)
            || !BIO_meth_set_ctrl(method, connection_bio_ctrl))) {
        BIO_meth_free(method);
        return nullptr;
    }
    return method;
}

// The library waits for each request by polling its socket every 10 ms, so every idle connection
// cost CPU time. Once the handshake is done the connection's reads and writes go through its own
// BIO, which waits on the socket without a timer, and the library's descriptor is replaced by one
// that is always ready, with a byte to read, so its waits and checks pass at once and it goes
// straight to reading through TLS. Without a free descriptor the connection stays as it was.
void take_over_socket(SSL* ssl)
{
    ConnectionSlot* slot = slot_of(ssl);
    BIO* library_bio = SSL_get_rbio(ssl);
    const int library_fd = SSL_get_fd(ssl);
    if (!g_connection_bio || slot->own_socket >= 0 || !library_bio || library_fd < 0)
        return;
    int ready[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ready) != 0)
        return;
    const bool primed = ::send(ready[1], "", 1, MSG_NOSIGNAL) == 1;
    ::close(ready[1]);
    const int own = primed ? ::fcntl(library_fd, F_DUPFD_CLOEXEC, 0) : -1;
    BIO* bio = own >= 0 ? BIO_new(g_connection_bio) : nullptr;
    if (!bio) {
        if (own >= 0)
            ::close(own);
        ::close(ready[0]);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_connections.mutex);
        slot->socket = own;
        slot->own_socket = own;
        ::dup3(ready[0], library_fd, O_CLOEXEC);
    }
    ::close(ready[0]);
    BIO_set_data(bio, slot);
    BIO_set_init(bio, 1);
    // The library still sets its BIO back to blocking after the handshake: it lives with the slot.
    BIO_up_ref(library_bio);
    slot->library_bio = library_bio;
    SSL_set_bio(ssl, bio, bio);
}

// The connection opens with the handshake: from here its first request has kRequestTime.
// Answers leave in more than one write (head, body); without TCP_NODELAY each kept-connection
// request would wait for the client's delayed acknowledgement.
void on_tls_event(const SSL* ssl, int where, int)
{
    if (where & SSL_CB_HANDSHAKE_START) {
        const int on = 1;
        setsockopt(SSL_get_fd(ssl), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        slot_of(ssl);
    }
    if (where & SSL_CB_HANDSHAKE_DONE)
        take_over_socket(const_cast<SSL*>(ssl));
}

// Sees every TLS record header: a record that arrives on an idle connection starts the clock of
// a request, and an answer written stops it.
void on_tls_record(int write_p, int, int content_type, const void* buf, size_t len, SSL* ssl, void*)
{
    if (content_type != SSL3_RT_HEADER || len < 5 || !SSL_is_init_finished(ssl))
        return;
    auto* slot = static_cast<ConnectionSlot*>(SSL_get_ex_data(ssl, g_connection_index));
    if (!slot)
        return;
    if (write_p) {
        slot->deadline = kNoDeadline;
        slot->request_bytes = 0;
        return;
    }
    const auto* b = static_cast<const unsigned char*>(buf);
    if (slot->deadline.load() == kNoDeadline)
        slot->deadline = ticks(Clock::now() + kRequestTime);
    slot->request_bytes += (b[3] << 8) | b[4];
    if (slot->request_bytes > kRequestWireLimit)
        slot->deadline = 0;
}

// The request is complete and being answered: its handling time does not count.
void request_received(const httplib::Request& req)
{
    if (auto* slot = static_cast<ConnectionSlot*>(SSL_get_ex_data(req.ssl, g_connection_index))) {
        slot->deadline = kNoDeadline;
        ++slot->requests;
    }
}

// Closes connections whose request did not arrive in time (the worker then sees the end), and
// idle ones while new connections wait for a thread.
void watch_connections(const std::atomic<bool>& stopping)
{
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::int64_t now = ticks(Clock::now());
        {
            std::lock_guard<std::mutex> lock(g_connections.mutex);
            for (ConnectionSlot* slot : g_connections.slots) {
                if (slot->cut || slot->deadline.load() > now)
                    continue;
                cut_connection(slot,
                    slot->request_bytes > kRequestWireLimit ? "request too large"
                                                            : "no complete request in time");
            }
        }
        // A connection that was answering when the new one came may be idle now.
        make_room();
    }
}

// One thread per open connection, started when the connection comes and ended with it; above
// `limit` connections wait for a free thread, which closing an idle kept connection makes.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t limit)
        : m_state(std::make_shared<State>())
    {
        m_state->limit = limit;
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (m_state->running < m_state->limit) {
                ++m_state->running;
                start(std::move(fn));
                return;
            }
            m_state->waiting.push_back(std::move(fn));
            g_connections.waiting = m_state->waiting.size();
        }
        make_room();
    }

    void shutdown() override
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->done.wait(lock, [this] { return m_state->running == 0; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        std::deque<std::function<void()>> waiting;
        std::size_t running = 0;
        std::size_t limit = 0;
    };

    void start(std::function<void()> fn)
    {
        std::thread([state = m_state, fn = std::move(fn)]() mutable {
            while (fn) {
                fn();
                std::lock_guard<std::mutex> lock(state->mutex);
                fn = nullptr;
                if (!state->waiting.empty()) {
                    fn = std::move(state->waiting.front());
                    state->waiting.pop_front();
                    g_connections.waiting = state->waiting.size();
                } else {
                    --state->running;
                    state->done.notify_all();
                }
            }
        }).detach();
    }

    std::shared_ptr<State> m_state;
};

Connection& connection_of(const httplib::Request& req)
{
    return slot_of(req.ssl)->connection;
}

// Ends the connection without a byte of answer; the library's own answer then fails to send.
void drop_connection(const httplib::Request& req)
{
    SSL* ssl = const_cast<SSL*>(req.ssl);
    SSL_shutdown(ssl);
    ::shutdown(SSL_get_fd(ssl), SHUT_RDWR);
}

std::string clean_reason(const std::string& reason)
{
    std::string out;
    for (unsigned char c : reason)
        if (c >= 0x20 && c != 0x7f)
            out += static_cast<char>(c);
    return out;
}

// An answer written past the library, which then finds the connection closed. `headers` are further
// header lines, each ending in CRLF.
void write_answer(const httplib::Request& req, int status, const std::string& reason, const std::string& body,
    const std::string& headers = {})
{
    const std::string all = "HTTP/1.1 " + std::to_string(status) + " " + clean_reason(reason)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    SSL_write(const_cast<SSL*>(req.ssl), all.data(), static_cast<int>(all.size()));
}

// An answer with a reason phrase of the scenario's choosing (the library always sends its standard
// phrase); the connection is closed afterwards.
void send_raw(const httplib::Request& req, int status, const std::string& reason, const std::string& body)
{
    write_answer(req, status, reason, body);
    drop_connection(req);
}

// How long, and how much of, a refused body is still read and dropped before the close.
constexpr auto kDrainTime = std::chrono::seconds(10);
constexpr std::int64_t kDrainBytes = std::int64_t(64) << 20;

struct Refusal {
    int status;
    const char* reason;
    std::string body;
    // For the request log.
    std::string note;
    std::string headers = {};
    std::chrono::seconds drain = kDrainTime;
};

// Answers a request whose body will not be read, and ends the connection cleanly: the answer, the
// TLS close and our half of the TCP close first; then what the client still sends is read and
// dropped for a bounded time, because closing with unread bytes resets the connection, and the
// reset can destroy the answer before the client has read it.
void answer_and_close(const httplib::Request& req, const Refusal& refusal)
{
    write_answer(req, refusal.status, refusal.reason, refusal.body, refusal.headers);
    SSL* ssl = const_cast<SSL*>(req.ssl);
    SSL_shutdown(ssl);
    const int fd = SSL_get_fd(ssl);
    ::shutdown(fd, SHUT_WR);
    const auto give_up = Clock::now() + refusal.drain;
    std::int64_t dropped = 0;
    std::vector<char> buffer(64 << 10);
    while (dropped < kDrainBytes) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
        pollfd wait { fd, POLLIN, 0 };
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) == 0)
            break;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        dropped += std::max<ssize_t>(n, 0);
    }
    ::shutdown(fd, SHUT_RDWR);
}

const char kTooLarge[] = R"({"error": "The request body is larger than 1 MB"})";

// Replies that may carry a token, a code or a password leave with a fixed length from a provider,
// which the library never compresses: compressed, their size would tell an attacker who can add
// text of their own whether it matched part of the secret.
void set_uncompressed(httplib::Response& res, std::string body, const char* type)
{
    if (body.empty()) {
        res.set_content(body, type);
        return;
    }
    auto kept = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(
        kept->size(), type, [kept](size_t offset, size_t length, httplib::DataSink& sink) {
            return offset <= kept->size() && length <= kept->size() - offset
                && sink.write(kept->data() + offset, length);
        });
}

std::string dump(const nlohmann::ordered_json& body)
{
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr std::size_t kBodyLimit = 1 << 20;
constexpr std::size_t kHeaderCountLimit = 100;
constexpr std::size_t kHeaderBytesLimit = 16 << 10;

// A refusal that leaves the rest of the request unread: the connection cannot be reused.
void refuse(httplib::Response& res, int status, const char* text)
{
    res.status = status;
    res.set_header("Connection", "close");
    res.set_content(text, "text/plain");
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

enum class Framing { None, Length, Chunked, Malformed, TooLarge };

// How the request marks the end of its body, read as the library reads it: chunks when
// Transfer-Encoding says so, else its Content-Length, else nothing but the end of the connection.
Framing body_framing(const httplib::Request& req)
{
    const auto codings = req.headers.equal_range("Transfer-Encoding");
    if (codings.first != codings.second) {
        // Chunks are the one coding understood; under any other the body's end is unknown.
        std::string coding = trimmed(codings.first->second);
        std::transform(coding.begin(), coding.end(), coding.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::next(codings.first) == codings.second && coding == "chunked" ? Framing::Chunked
                                                                                 : Framing::Malformed;
    }
    const auto lengths = req.headers.equal_range("Content-Length");
    if (lengths.first == lengths.second)
        return Framing::None;
    // Digits only, and every copy of the header the same number.
    std::string length;
    for (auto it = lengths.first; it != lengths.second; ++it) {
        const std::string digits = trimmed(it->second);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return Framing::Malformed;
        const std::string value = digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
        if (it != lengths.first && value != length)
            return Framing::Malformed;
        length = value;
    }
    return length.size() > 7 || std::stoul(length) > kBodyLimit ? Framing::TooLarge : Framing::Length;
}

// The methods whose body the library reads even without a length, to the end of the connection.
bool carries_body(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI";
}

struct Server {
    Options options;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<TokenService> tokens;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<Service> service;
    std::unique_ptr<FaultScenario> faults;
    std::unique_ptr<RequestLog> log;
    std::unique_ptr<UpdateStore> updates;

    std::optional<Fault> fault_for(const std::string& type)
    {
        return faults ? faults->match(type) : std::nullopt;
    }

    void log_request(const Connection& c, const httplib::Request& req, const std::string& type, int status,
        const Reply* reply, const std::string& fault, std::chrono::steady_clock::time_point start,
        std::uint64_t hashes_before = password_hashes_on_this_thread())
    {
        const std::uint64_t hashes = password_hashes_on_this_thread() - hashes_before;
        const auto ms
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
        std::string line = "conn=" + std::to_string(c.id) + " " + req.method + " " + log_safe(req.path, 32)
            + " type=" + log_safe(type, 32) + " status=" + std::to_string(status);
        if (reply && !reply->user.empty())
            line += " user=" + log_safe(reply->user);
        line += " ms=" + std::to_string(ms);
        if (hashes > 0)
            line += " hashes=" + std::to_string(hashes);
        if (!fault.empty())
            line += " fault=" + fault;
        if (reply && !reply->note.empty())
            line += " note=" + log_safe(reply->note, 80);
        log->line(line);
    }

    // Refuses a request with its body unread, logs the status sent, and ends the connection.
    void close_with(const httplib::Request& req, httplib::Response& res, const Refusal& refusal)
    {
        request_received(req);
        res.status = refusal.status;
        log->line("conn=" + std::to_string(connection_of(req).id) + " " + log_safe(req.method, 8) + " "
            + log_safe(req.path, 32) + " status=" + std::to_string(refusal.status) + " note=" + refusal.note);
        answer_and_close(req, refusal);
    }

    // Checks what the headers ask before any body is read; false when the request is refused.
    bool screen(const httplib::Request& req, httplib::Response& res)
    {
        if (slot_of(req.ssl)->over_bound) {
            const Reply busy = busy_reply("its address holds all the connections it may");
            close_with(req, res,
                { busy.status, "Service Unavailable", dump(busy.body), busy.note,
                    "Retry-After: " + std::to_string(busy.retry_after) + "\r\n", kBusyDrainTime });
            return false;
        }
        switch (body_framing(req)) {
        case Framing::TooLarge:
            close_with(req, res, { 413, "Payload Too Large", kTooLarge, "announced body over 1 MB" });
            return false;
        case Framing::Malformed:
            close_with(req, res,
                { 400, "Bad Request", R"({"error": "The length of the request body is malformed"})",
                    "malformed body length" });
            return false;
        case Framing::None:
            if (!carries_body(req.method))
                break;
            close_with(req, res,
                { 411, "Length Required", R"({"error": "The request body needs a Content-Length"})",
                    "body without a length" });
            return false;
        case Framing::Length:
        case Framing::Chunked: break;
        }
        std::size_t header_bytes = req.method.size() + req.target.size() + req.version.size() + 4;
        for (const auto& [name, value] : req.headers)
            header_bytes += name.size() + value.size() + 4;
        const char* refusal = nullptr;
        int status = 0;
        if (req.headers.size() > kHeaderCountLimit || header_bytes > kHeaderBytesLimit) {
            status = 431;
            refusal = "Request Header Fields Too Large";
        } else if (req.has_header("Content-Encoding")) {
            // Bodies are taken as sent: an inflated body could be any size.
            std::string encoding;
            for (unsigned char c : req.get_header_value("Content-Encoding"))
                if (c != ' ' && c != '\t')
                    encoding += static_cast<char>(std::tolower(c));
            if (encoding != "identity") {
                status = 415;
                refusal = "Unsupported Media Type";
            }
        }
        if (!refusal)
            return true;
        request_received(req);
        refuse(res, status, refusal);
        log->line("conn=" + std::to_string(connection_of(req).id) + " " + log_safe(req.method, 8) + " "
            + log_safe(req.path, 32) + " status=" + std::to_string(status) + " note=" + refusal);
        return false;
    }

    void liveness(const httplib::Request& req, httplib::Response& res)
    {
        const auto start = std::chrono::steady_clock::now();
        Connection& c = connection_of(req);
        request_received(req);
        const auto fault = fault_for("liveness");
        if (fault && fault->delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
        if (fault && fault->close) {
            log_request(c, req, "liveness", 0, nullptr, "close", start);
            drop_connection(req);
            return;
        }
        const int status = fault && fault->status ? *fault->status : 200;
        const std::string body = fault && fault->body ? *fault->body : "OK";
        if (fault && fault->reason) {
            log_request(c, req, "liveness", status, nullptr, "reason", start);
            send_raw(req, status, *fault->reason, body);
            return;
        }
        res.status = status;
        res.set_content(body, "text/plain");
        log_request(c, req, "liveness", status, nullptr, fault ? "answer" : "", start);
    }

    void update_file(const httplib::Request& req, httplib::Response& res)
    {
        const auto start = std::chrono::steady_clock::now();
        Connection& c = connection_of(req);
        request_received(req);
        const auto bytes = updates->read(req.matches[1].str());
        if (!bytes) {
            res.status = 404;
            res.set_content("Not found", "text/plain");
        } else {
            res.status = 200;
            res.set_content(*bytes, "application/octet-stream");
        }
        log_request(c, req, "update_store", res.status, nullptr, "", start);
    }

    void markdown(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader)
    {
        // Counted as it arrives, whatever the framing (length or chunks).
        std::string received;
        bool too_large = false;
        reader([&](const char* data, size_t length) {
            if (received.size() + length > kBodyLimit) {
                too_large = true;
                return false;
            }
            received.append(data, length);
            return true;
        });
        if (too_large) {
            close_with(req, res, { 413, "Payload Too Large", kTooLarge, "body over 1 MB" });
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t hashes_before = password_hashes_on_this_thread();
        Connection& c = connection_of(req);
        request_received(req);
        const auto request = nlohmann::json::parse(received, nullptr, false);
        std::string type = "-";
        if (request.is_object() && request.contains("request_type") && request["request_type"].is_string()) {
            type = request["request_type"].get<std::string>();
            if (!is_known_request_type(type))
                type = "unknown";
        }

        const auto fault = fault_for(type);
        if (fault && fault->delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
        if (fault && fault->close) {
            log_request(c, req, type, 0, nullptr, "close", start);
            drop_connection(req);
            return;
        }

        Reply reply;
        if (fault && fault->body) {
            // A scenario body replaces the operation entirely: nothing is changed on the server.
            reply.status = 200;
        } else if (request.is_discarded()) {
            reply.status = 400;
            reply.body["error"] = "Malformed JSON body";
            reply.note = "malformed JSON";
        } else if (!request.is_object()) {
            reply.status = 400;
            reply.body["error"] = "The body must be a JSON object";
        } else {
            Checkpoint checkpoint;
            if (fault && fault->kill_at)
                checkpoint = [point = *fault->kill_at](const char* reached) {
                    if (point == reached)
                        ::kill(::getpid(), SIGKILL);
                };
            try {
                reply = service->handle(request, c, checkpoint);
            } catch (const std::exception& e) {
                reply = Reply {};
                reply.status = 500;
                reply.body["error"] = "Internal server error";
                reply.note = e.what();
            }
        }
        if (fault && fault->status)
            reply.status = *fault->status;
        const std::string body = fault && fault->body ? *fault->body : dump(reply.body);
        const std::string fault_tag = fault ? "answer" : "";
        if (fault && fault->reason) {
            log_request(c, req, type, reply.status, &reply, "reason", start, hashes_before);
            send_raw(req, reply.status, *fault->reason, body);
            return;
        }
        res.status = reply.status;
        if (reply.retry_after > 0)
            res.set_header("Retry-After", std::to_string(reply.retry_after));
        if (reply.compressible && !(fault && fault->body))
            res.set_content(body, "application/json");
        else
            set_uncompressed(res, body, "application/json");
        log_request(c, req, type, reply.status, &reply, fault_tag, start, hashes_before);
    }
};

bool make_folder(const std::string& path)
{
    struct stat st { };
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return mkdir(path.c_str(), 0700) == 0;
}

} // namespace

int run(int argc, char** argv)
{
    Server s;
    if (const auto problem = parse_options(argc, argv, s.options)) {
        std::cerr << "tarnvale-devserver: " << *problem << "\n\n" << usage_text();
        return 2;
    }
    if (s.options.help) {
        std::cout << usage_text();
        return 0;
    }
    const Options& o = s.options;

    std::string error;
    s.log = std::make_unique<RequestLog>(o.log_file);
    if (!s.log->ok()) {
        std::cerr << "tarnvale-devserver: cannot open log file " << o.log_file << "\n";
        return 1;
    }
    s.accounts = AccountStore::open(o.database, error);
    if (s.accounts)
        s.tokens = TokenService::load(o.token_key_file, o.access_lifetime, o.refresh_lifetime, error);
    if (!s.accounts || !s.tokens) {
        std::cerr << "tarnvale-devserver: " << error << "\n";
        return 1;
    }
    if (!make_folder(o.outbox)) {
        std::cerr << "tarnvale-devserver: cannot use outbox folder " << o.outbox << "\n";
        return 1;
    }
    s.outbox = std::make_unique<Outbox>(o.outbox);
    ServiceSettings settings;
    settings.software_version = o.software_version;
    settings.login_wait = std::chrono::seconds(o.login_wait);
    s.service = std::make_unique<Service>(settings, *s.accounts, *s.tokens, *s.outbox);
    if (!o.faults_file.empty()) {
        s.faults = std::make_unique<FaultScenario>(o.faults_file);
        if (const auto problem = s.faults->check(); !problem.empty()) {
            std::cerr << "tarnvale-devserver: " << problem << "\n";
            return 1;
        }
    }
    if (!o.seed_demo.empty()) {
        const auto first = o.seed_demo.find(':');
        const auto second = first == std::string::npos ? std::string::npos : o.seed_demo.find(':', first + 1);
        if (first == std::string::npos) {
            std::cerr << "tarnvale-devserver: --seed-demo needs USER:PASSWORD[:EMAIL]\n";
            return 2;
        }
        const std::string user = o.seed_demo.substr(0, first);
        const std::string password = o.seed_demo.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::string email
            = second == std::string::npos ? user + "@example.com" : o.seed_demo.substr(second + 1);
        if (!s.service->seed_account(user, password, email, error)) {
            std::cerr << "tarnvale-devserver: " << error << "\n";
            return 1;
        }
    }

    g_connection_index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, free_connection);
    g_connection_bio = make_connection_bio();
    g_idle_ms = o.idle_timeout * 1000;
    // Half the threads: one address cannot take them all with connections that are not idle, and
    // the program's few connections and a test's crowd from the same loopback address fit.
    g_connections.address_limit = std::max(1, o.threads / 2);
    // A connection holds two descriptors (its socket and the library's stand-in for it).
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    httplib::SSLServer server([&o](SSL_CTX& ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        // Forward-secret AEAD suites only, in the server's order (TLS 1.3 suites are all AEAD).
        SSL_CTX_set_cipher_list(&ctx,
            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:"
            "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-CHACHA20-POLY1305");
        SSL_CTX_set_ciphersuites(
            &ctx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
        SSL_CTX_set_options(&ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_info_callback(&ctx, on_tls_event);
        SSL_CTX_set_msg_callback(&ctx, on_tls_record);
        // Idle connections give their read and write buffers back.
        SSL_CTX_set_mode(&ctx, SSL_MODE_RELEASE_BUFFERS);
        return SSL_CTX_use_certificate_chain_file(&ctx, o.cert_file.c_str()) == 1
            && SSL_CTX_use_PrivateKey_file(&ctx, o.key_file.c_str(), SSL_FILETYPE_PEM) == 1
            && SSL_CTX_check_private_key(&ctx) == 1;
    });
    if (!server.is_valid()) {
        std::cerr << "tarnvale-devserver: cannot use certificate " << o.cert_file << " with key "
                  << o.key_file << "\n";
        return 1;
    }
    const int threads = o.threads;
    server.new_task_queue = [threads] { return new ConnectionThreads(static_cast<std::size_t>(threads)); };
    // Clients keep one connection for their whole run.
    server.set_tcp_nodelay(true);
    int listen_socket = -1;
    server.set_socket_options([&listen_socket](socket_t sock) {
        httplib::default_socket_options(sock);
        if (listen_socket < 0)
            listen_socket = sock;
    });
    server.set_keep_alive_max_count(1000000000);
    server.set_keep_alive_timeout(o.idle_timeout);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(60, 0);
    server.set_payload_max_length(kBodyLimit);
    server.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        return s.screen(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                  : httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/", [&s](const httplib::Request& req, httplib::Response& res) { s.liveness(req, res); });
    if (!o.update_store.empty()) {
        s.updates = std::make_unique<UpdateStore>(o.update_store);
        server.Get("/updates/(.+)",
            [&s](const httplib::Request& req, httplib::Response& res) { s.update_file(req, res); });
    }
    server.Post("/markdown",
        [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            s.markdown(req, res, reader);
        });

    const std::string bind_host = o.host == "localhost" ? "127.0.0.1" : o.host;
    int port = o.port;
    if (port == 0)
        port = server.bind_to_any_port(bind_host);
    else if (!server.bind_to_port(bind_host, port))
        port = -1;
    if (port <= 0) {
        std::cerr << "tarnvale-devserver: cannot listen on " << bind_host << ":" << o.port << "\n";
        return 1;
    }
    // The library listens with a backlog of 5: of a burst of new clients most would lose their
    // connection attempt and wait a second for the retry. Listening again raises the backlog.
    if (listen_socket >= 0)
        ::listen(listen_socket, 1024);

    // Signals are taken by one thread; every other thread has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> stopping { false };
    g_log = s.log.get();
    std::thread watch([&stopping] { watch_connections(stopping); });
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        stopping = true;
        server.stop();
        {
            std::lock_guard<std::mutex> lock(g_connections.mutex);
            for (ConnectionSlot* slot : g_connections.slots)
                ::shutdown(slot->socket, SHUT_RDWR);
        }
        // Connections still waiting for a thread cannot be reached; do not wait for them.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            std::fflush(stdout);
            _exit(0);
        }).detach();
    });

    std::string shown_host = bind_host.find(':') != std::string::npos ? "[" + bind_host + "]" : bind_host;
    std::printf("tarnvale-devserver listening on https://%s:%d\n", shown_host.c_str(), port);
    std::fflush(stdout);
    const bool listened = server.listen_after_bind();
    if (!stopping)
        kill(getpid(), SIGTERM);
    stopper.join();
    watch.join();
    s.log->line("stopped");
    return listened || stopping ? 0 : 1;
}

} // namespace tv::devserver

int main(int argc, char** argv)
{
    return tv::devserver::run(argc, argv);
}
