/*
 * Provides random text, digests, URL-style base64 and password hashing on top of OpenSSL.
 * hash_password packs the scrypt parameters, salt and hash into one text, and verify_password
 * takes them out again and repeats the computation. Both go through scrypt(), which queues the
 * work for a few shared threads and blocks the caller until the result is there. Failures of the
 * random source or of a new hash throw, while unreadable stored text simply fails the check.
 */
#include "crypto_util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <pthread.h>
#include <signal.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tv::devserver {

namespace {

// A character's position is its 6-bit value; url_value is the inverse and must change with it.
const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Scrypt needs about 128 * r * N bytes, here 128 * 8 * 16384 = 16 MiB. N, r and p are written into
// each stored text, so changing them affects new hashes and older ones still verify.
constexpr std::uint64_t kScryptN = 1u << 14;
constexpr std::uint64_t kScryptR = 8;
constexpr std::uint64_t kScryptP = 1;
constexpr std::size_t kSaltBytes = 16;
// Not part of the stored text: verify_password insists on this length, so changing it makes
// existing hashes fail.
constexpr std::size_t kHashBytes = 32;

// Returns -1 for characters outside the alphabet, the '=' padding included.
int url_value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

// Each hash takes about 16 MiB: at most this many run at once, whatever the load. They run on
// threads of their own, so the memory of a hash is reused by the next one on the same thread; run
// on the connection threads, every thread's allocator kept 16 MiB after its first hash (64 logins
// on 64 connections held about 1 GB).
constexpr int kHashesAtOnce = 4;

// A first-in, first-out queue served by a fixed set of threads. With four hashes running, a fifth
// caller waits its turn.
class HashThreads {
public:
    HashThreads()
    {
        // They may be made before the server blocks its stop signals: the signals must still go
        // to the thread that waits for them, so these threads start with every signal blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        // The members are constructed before this body runs, so work() can use the queue at once.
        // The threads are detached and keep using `this`, so the object must never be destroyed.
        for (int i = 0; i < kHashesAtOnce; ++i)
            std::thread([this] { work(); }).detach();
        // Gives the calling thread its own mask back; the new threads keep the blocked one they
        // inherited.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    std::optional<std::string> run(std::function<std::optional<std::string>()> hash)
    {
        std::packaged_task<std::optional<std::string>()> task(std::move(hash));
        auto result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        // Blocks until a worker has run the task, and rethrows here whatever the task threw.
        return result.get();
    }

private:
    void work()
    {
        while (true) {
            std::packaged_task<std::optional<std::string>()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The condition covers both spurious wake-ups and a task queued before this thread
                // began to wait.
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Runs after the lock is released, otherwise the hashes would run one after another.
            // An exception lands in the caller's future and does not end the thread.
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<std::optional<std::string>()>> m_tasks;
};

thread_local std::uint64_t t_hashes = 0;

std::optional<std::string> scrypt(
    const std::string& password, const std::string& salt, std::uint64_t n, std::uint64_t r, std::uint64_t p)
{
    // Counted here, on the caller's thread; inside the lambda it would land in the counter of a
    // worker.
    ++t_hashes;
    // Made once and never destroyed: its threads live as long as the process.
    static HashThreads* const threads = new HashThreads;
    // Capturing by reference works because run() does not return before the task is finished.
    return threads->run([&password, &salt, n, r, p]() -> std::optional<std::string> {
        std::string out(kHashBytes, '\0');
        // OpenSSL refuses to work above this limit. It is the main buffer plus 16 MiB of headroom,
        // so 32 MiB for the default parameters.
        const std::uint64_t max_mem = 128 * r * n + 1024 * 1024 * 16;
        if (EVP_PBE_scrypt(password.data(), password.size(),
                reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), n, r, p, max_mem,
                reinterpret_cast<unsigned char*>(out.data()), out.size())
            != 1)
            return std::nullopt;
        return out;
    });
}

// Keeps empty pieces, so "a$$b" gives three parts and an empty text gives one. The field count in
// verify_password depends on that.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

} // namespace

std::string base64url_encode(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
        out += kUrlAlphabet[(v >> 6) & 63];
        out += kUrlAlphabet[v & 63];
    }
    // A rest of one byte becomes two characters and a rest of two becomes three, without padding.
    // For "M" (0x4D), v is 0x4D0000 and the 6-bit groups are 19 and 16, giving "TQ".
    if (bytes.size() - i == 1) {
        const std::uint32_t v = byte(i) << 16;
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
        out += kUrlAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64url_decode(const std::string& text)
{
    // A single left-over character carries 6 bits, too few for a byte, so no encoder produces this
    // length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = url_value(c);
        if (v < 0)
            return std::nullopt;
        // For "TQ", acc becomes 19 * 64 + 16 = 1232 with 12 bits; shifting by 4 gives 77, "M", and
        // the 4 bits left are zero. "TR" leaves a 1 and is refused. On long texts, bits already
        // written out fall off the top of acc, which does no harm.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // Leftover bits must be zero, otherwise two texts would decode to the same bytes.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::string random_bytes(std::size_t count)
{
    std::string out(count, '\0');
    // Throws instead of returning the zero-filled buffer, which a caller could not tell from
    // random data.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("random source failed");
    return out;
}

// The alphabet must have 1 to 256 characters: an empty one divides by zero, and a larger one makes
// the limit 0 so the loop never ends. With 10 characters the limit is 250; bytes 250 to 255 are
// dropped, as they would favour the first six.
std::string random_text(std::size_t length, const std::string& alphabet)
{
    std::string out;
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - (256 % alphabet.size());
    // Dropped bytes leave the text short, so further rounds fill it up; the length test inside
    // discards what is left over.
    while (out.size() < length) {
        for (unsigned char b : random_bytes(length)) {
            if (b < limit && out.size() < length)
                out += alphabet[b % alphabet.size()];
        }
    }
    return out;
}

// The text is twice as long as `bytes`, with the high half of each byte first.
std::string random_hex(std::size_t bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : random_bytes(bytes)) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string sha256_hex(const std::string& data)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest {};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A fresh salt makes two hashes of the same password differ. '$' is not in the base64 alphabet, so
// it cannot occur inside a field.
std::string hash_password(const std::string& password)
{
    const std::string salt = random_bytes(kSaltBytes);
    const auto hash = scrypt(password, salt, kScryptN, kScryptR, kScryptP);
    if (!hash)
        throw std::runtime_error("password hashing failed");
    return "scrypt$" + std::to_string(kScryptN) + "$" + std::to_string(kScryptR) + "$"
        + std::to_string(kScryptP) + "$" + base64url_encode(salt) + "$" + base64url_encode(*hash);
}

bool verify_password(const std::string& password, const std::string& stored)
{
    const auto parts = split(stored, '$');
    if (parts.size() != 6 || parts[0] != "scrypt")
        return false;
    std::uint64_t n = 0, r = 0, p = 0;
    // std::stoull throws on a field without a number or one too large for the type; both count as
    // a failed check.
    try {
        n = std::stoull(parts[1]);
        r = std::stoull(parts[2]);
        p = std::stoull(parts[3]);
    } catch (const std::exception&) {
        return false;
    }
    // Bounds keep a tampered row from asking for absurd work.
    if (n < 2 || n > (1u << 20) || r == 0 || r > 32 || p == 0 || p > 16)
        return false;
    const auto salt = base64url_decode(parts[4]);
    const auto expected = base64url_decode(parts[5]);
    // The length check must come before the comparison below, which reads kHashBytes from both
    // buffers.
    if (!salt || !expected || expected->size() != kHashBytes)
        return false;
    const auto actual = scrypt(password, *salt, n, r, p);
    // CRYPTO_memcmp takes the same time wherever the first difference is. An empty `actual` means
    // scrypt refused the parameters, for instance an n that is not a power of two.
    return actual && CRYPTO_memcmp(actual->data(), expected->data(), kHashBytes) == 0;
}

std::uint64_t password_hashes_on_this_thread()
{
    return t_hashes;
}

void spend_password_check_time(const std::string& password)
{
    // Made once, with the parameters of new accounts, so verify_password gets through its format
    // checks and runs a full scrypt. The verdict is ignored.
    static const std::string dummy = hash_password("not a password of anyone");
    verify_password(password, dummy);
}

} // namespace tv::devserver
