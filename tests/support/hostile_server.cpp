/*
 * Answers HTTP requests over TLS on a loopback port with replies the test chooses by request type,
 * including oversized, deeply nested and slowly sent bodies, and records what clients asked.
 * start() makes the TLS context and the listening socket, then runs accept_loop() on a thread that
 * hands each accepted connection to a worker running serve(). A worker reads a request, records
 * it, picks its reply and sends it through answer(), then goes on with the same connection.
 * Replies, records, open descriptors and the stop flag are shared under m_mutex; stop() sets the
 * flag, unblocks the threads and joins them before it releases what they use.
 */
#include "support/hostile_server.h"

#include "foundation/json.h"
#include "support/devserver_fixture.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace tv::test {

namespace {

// Checked before each read, so the buffer can pass this limit by up to one 16384-byte chunk.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A request that declares a longer body gets no answer: serve() closes the connection.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

const char* reason_of(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The value of a header (name in lower case), or empty.
std::string header_value(const std::string& head, const std::string& name)
{
    std::string lower = head;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a line, so a name inside another
    // header's name or value is not found. Lowering the case keeps the length, so positions in the
    // copy also hold in head.
    const std::string key = "\r\n" + name + ":";
    const std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t begin = at + key.size();
    const std::size_t end = head.find("\r\n", begin);
    while (begin < end && head[begin] == ' ')
        ++begin;
    return head.substr(begin, end - begin);
}

} // namespace

// The JSON around the filler takes 13 bytes, so a size of 1000 gives 987 times 'x' and a body of
// exactly 1000 bytes. Sizes below 13 cannot be met.
HostileReply HostileReply::huge(qint64 size)
{
    const QByteArray open = "{\"error\": \"";
    const QByteArray close = "\"}";
    HostileReply reply;
    reply.body = open + QByteArray(static_cast<int>(size - open.size() - close.size()), 'x') + close;
    return reply;
}

// Valid JSON whose only difficulty is its depth: 3 gives [[[]]].
HostileReply HostileReply::nested(int depth)
{
    HostileReply reply;
    reply.body = QByteArray(depth, '[') + QByteArray(depth, ']');
    return reply;
}

HostileReply HostileReply::version(const QString& software_version)
{
    HostileReply reply;
    reply.body = QByteArray::fromStdString(nlohmann::json { { "success", true },
        { "software_version",
            software_version.toStdString() } }.dump());
    return reply;
}

// Frees the TLS state but not the descriptor, which serve() closes itself.
struct HostileServer::Connection {
    SSL* ssl = nullptr;
    std::string buffer; // read and not yet used

    ~Connection()
    {
        if (ssl != nullptr)
            SSL_free(ssl);
    }
    // Adds one read of whatever length arrives, so callers loop until they have enough. A closed
    // connection and an error both give false.
    bool fill()
    {
        char chunk[16384];
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    bool write(const char* data, std::size_t size)
    {
        while (size > 0) {
            const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 16384)));
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
};

HostileServer::HostileServer() = default;

HostileServer::~HostileServer()
{
    stop();
}

QString HostileServer::ca_file() const
{
    // A fixture that is not started is enough here, because the test certificates are made once
    // per process and not per server.
    return DevServerFixture().ca_file();
}

QString HostileServer::client_config_text() const
{
    return QStringLiteral("server_host=%1\nserver_port=%2\nserver_ca_file=%3\n")
        .arg(host())
        .arg(m_port)
        .arg(ca_file());
}

bool HostileServer::start()
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const QByteArray cert = DevServerFixture::certificate_file(ServerCertificate::Trusted).toLocal8Bit();
    const QByteArray key = DevServerFixture::server_key_file().toLocal8Bit();
    if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1
        || SSL_CTX_use_certificate_chain_file(context, cert.constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1) {
        // m_context is not set yet, so stop() could not free this one. Freeing null does nothing.
        SSL_CTX_free(context);
        m_error = QStringLiteral("the TLS context cannot be made from the test certificate");
        return false;
    }
    m_context = context;
    // A client that hangs up in the middle of an answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);

    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one; getsockname then reads it back
    // for m_port.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen_fd < 0 || ::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen_fd, 64) != 0
        || ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        m_error = QStringLiteral("no loopback port can be bound");
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_stopping = false;
    m_acceptor = std::thread([this] { accept_loop(); });
    return true;
}

// Can be called again or after a failed start(): joined threads, a descriptor of -1 and a null
// context are all passed over.
void HostileServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Wakes every blocked read and write; each worker closes its own socket.
        for (int fd : m_open_fds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopping_cv.notify_all();
    // The acceptor ends first, since until then it could still add workers.
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> workers;
    {
        // The threads are taken out under the lock but joined without it, because each worker
        // needs m_mutex to finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (m_listen_fd >= 0)
        ::close(m_listen_fd);
    m_listen_fd = -1;
    // Workers make their TLS state from this context, so it goes after they have ended.
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
    m_context = nullptr;
}

void HostileServer::set_reply(const std::string& request_type, HostileReply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[request_type] = std::move(reply);
}

QStringList HostileServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<QByteArray> HostileServer::request_bodies() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bodies;
}

int HostileServer::answers_in_progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_in_progress;
}

// True when the full time passed, false as soon as stop() is called. The wait releases m_mutex, so
// a slow answer does not hold up other connections.
bool HostileServer::pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_stopping_cv.wait_for(
        lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void HostileServer::accept_loop()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
        }
        pollfd waiting { m_listen_fd, POLLIN, 0 };
        // The 50 ms limit brings the loop back to the stop flag even when no client connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(m_mutex);
        // stop() may have gone through m_open_fds since the check above; a worker started now
        // would miss the shutdown and could block the join.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_open_fds.insert(fd);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

void HostileServer::serve(int fd)
{
    Connection c;
    c.ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    // The handshake runs on the worker, so a stalled client does not keep others from being
    // accepted. If it fails, no request is recorded.
    bool open = c.ssl != nullptr && SSL_set_fd(c.ssl, fd) == 1 && SSL_accept(c.ssl) == 1;
    while (open) {
        std::size_t head_end;
        while (
            (head_end = c.buffer.find("\r\n\r\n")) == std::string::npos && c.buffer.size() < kMaxHeaderBytes)
            if (!c.fill())
                break;
        if (head_end == std::string::npos)
            break;
        // Keeps the line break of the last header, which header_value() needs to find the end of
        // its value, while the erase drops all four bytes of the separator.
        const std::string head = c.buffer.substr(0, head_end + 2);
        c.buffer.erase(0, head_end + 4);
        // A missing header gives an empty text and so a size of 0.
        const std::size_t body_size
            = std::strtoull(header_value(head, "content-length").c_str(), nullptr, 10);
        if (body_size > kMaxBodyBytes)
            break;
        while (c.buffer.size() < body_size)
            if (!c.fill())
                break;
        if (c.buffer.size() < body_size)
            break;
        const std::string body = c.buffer.substr(0, body_size);
        // Bytes beyond this body stay in the buffer as the start of the next request.
        c.buffer.erase(0, body_size);

        std::string type;
        HostileReply reply;
        if (head.rfind("GET / ", 0) == 0) {
            type = "liveness";
            reply.body = "OK";
        } else {
            // Parsing without exceptions: a body that is not JSON, or has no text as request_type,
            // leaves the type empty.
            const auto request = nlohmann::json::parse(body, nullptr, false);
            if (request.is_object() && request.contains("request_type")
                && request["request_type"].is_string())
                type = request["request_type"].get<std::string>();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(QString::fromStdString(type));
            if (type != "liveness") {
                m_bodies.push_back(QByteArray::fromStdString(body));
                // The reply set for the empty type serves as the default for types without their
                // own. It is copied, so set_reply() can change the table while this answer is
                // being sent.
                auto found = m_replies.find(type);
                if (found == m_replies.end())
                    found = m_replies.find("");
                if (found != m_replies.end())
                    reply = found->second;
                else
                    reply = { 404, "{\"error\": \"no answer set for this request\"}", 0 };
            }
            // Raised under the same lock that records the request, so a test that sees the request
            // also finds it counted until its answer ends.
            ++m_in_progress;
        }
        open = answer(c, reply);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_in_progress;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erased and closed under one lock, so stop() cannot shut down a descriptor number the system
    // has already given to something else.
    m_open_fds.erase(fd);
    ::close(fd);
}

bool HostileServer::answer(Connection& c, const HostileReply& reply)
{
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size())
        + "\r\nConnection: keep-alive\r\n\r\n";
    if (!c.write(head.data(), head.size()))
        return false;
    if (reply.bytes_per_second <= 0)
        return c.write(reply.body.constData(), static_cast<std::size_t>(reply.body.size()));
    // Milliseconds between single bytes: 200 bytes per second gives 5. Above 1000 the division
    // gives 0 and is raised to 1, so a paced reply stays at or below about 1000 bytes per second.
    const int gap = std::max(1, 1000 / reply.bytes_per_second);
    // No pause follows the last byte, and a stop during a pause ends the answer early and with it
    // the connection.
    for (int i = 0; i < reply.body.size(); ++i)
        if (!c.write(reply.body.constData() + i, 1) || (i + 1 < reply.body.size() && !pause(gap)))
            return false;
    return true;
}

} // namespace tv::test
