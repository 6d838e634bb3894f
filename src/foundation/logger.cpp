#include "foundation/logger.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace tv {
namespace {

std::mutex& log_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& log_path()
{
    static std::string path;
    return path;
}

std::string& error_path()
{
    static std::string path;
    return path;
}

void write_console_locked(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

std::string without_terminal_codes(const std::string& line)
{
    constexpr char ESC = '\033';
    if (line.find(ESC) == std::string::npos)
        return line;
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != ESC) {
            out += line[i++];
            continue;
        }
        ++i;
        if (i < line.size() && line[i] == '[') {
            // Control sequence: parameter and intermediate bytes up to one final byte.
            ++i;
            while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x20
                && static_cast<unsigned char>(line[i]) <= 0x3F)
                ++i;
            while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x20
                && static_cast<unsigned char>(line[i]) <= 0x2F)
                ++i;
            if (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x40
                && static_cast<unsigned char>(line[i]) <= 0x7E)
                ++i;
        } else if (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x40
            && static_cast<unsigned char>(line[i]) <= 0x5F) {
            ++i; // a two-byte escape
        }
    }
    return out;
}

namespace {

void write_line(const std::string& path, const std::string& line)
{
    const std::string stamp = log_timestamp();
    std::lock_guard<std::mutex> lock(log_mutex());
    write_console_locked(line);
    if (path.empty())
        return;
    std::ofstream file(path, std::ios::app | std::ios::binary);
    if (!file)
        return;
    // The console keeps its colours; a file is read in editors and viewers.
    file << stamp << ' ' << without_terminal_codes(line) << '\n';
}

} // namespace

void init_path(const std::string& path)
{
    std::lock_guard<std::mutex> lock(log_mutex());
    log_path() = path;
}

void init_error_path(const std::string& path)
{
    std::lock_guard<std::mutex> lock(log_mutex());
    error_path() = path;
}

std::string log_timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

void oprint_line(const std::string& line)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(log_mutex());
        path = log_path();
    }
    write_line(path, line);
}

void eprint_line(const std::string& line)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(log_mutex());
        path = error_path();
    }
    write_line(path, line);
}

void console_line(const std::string& line)
{
    std::lock_guard<std::mutex> lock(log_mutex());
    write_console_locked(line);
}

bool redirect_stdout_to(const std::string& path)
{
    std::lock_guard<std::mutex> lock(log_mutex());
    // Open first, so a failure leaves the console as it was.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return false;
    std::fflush(stdout);
    const bool ok = ::dup2(fd, STDOUT_FILENO) >= 0;
    ::close(fd);
    return ok;
}

} // namespace tv
