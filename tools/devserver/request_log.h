#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace tv::devserver {

// One line per request on standard output and, when given, in a file. Callers pass only fields
// that are safe to show: never a password, a code or a token.
class RequestLog {
public:
    explicit RequestLog(const std::string& path);
    ~RequestLog();
    bool ok() const { return m_path.empty() || m_file; }
    void line(const std::string& text);

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
};

// Keeps a logged field on one line and free of control characters.
std::string log_safe(const std::string& text, std::size_t limit = 64);

} // namespace tv::devserver
