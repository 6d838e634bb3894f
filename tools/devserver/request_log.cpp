/*
 * Writes time-stamped lines to standard output and optionally to a file, flushing after each one.
 */
#include "request_log.h"

#include <chrono>
#include <ctime>

namespace tv::devserver {

RequestLog::RequestLog(const std::string& path)
    : m_path(path)
{
    // Append mode keeps the lines of earlier runs.
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "a");
}

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

void RequestLog::line(const std::string& text)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The remainder is the part below a second: 1700000000123 ms gives 123.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    // One lock covers both outputs, so lines of different threads do not mix and have the same
    // order in each.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fprintf(stdout, "%s %s\n", stamp, text.c_str());
    std::fflush(stdout);
    if (m_file) {
        std::fprintf(m_file, "%s %s\n", stamp, text.c_str());
        std::fflush(m_file);
    }
}

std::string log_safe(const std::string& text, std::size_t limit)
{
    std::string out;
    for (unsigned char c : text) {
        // The limit counts bytes before the dots: with 4, "abcdef" becomes "abcd...".
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        out += (c < 0x20 || c == 0x7f || c == ' ') ? '_' : static_cast<char>(c);
    }
    // The dash keeps an empty field visible in its place.
    return out.empty() ? "-" : out;
}

} // namespace tv::devserver
