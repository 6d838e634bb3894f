/*
 * Writes each logged line to standard output and, for oprint_line() and eprint_line(), a
 * time-stamped copy to the file set for that kind. The console copy keeps a colour wrapper and has
 * its other control characters written out; the file copy first loses its terminal sequences and
 * then has what remains written out. One mutex covers the two paths, the console and both files,
 * so lines from different threads do not mix.
 */
#include "foundation/logger.h"

#include "foundation/json_text.h"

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

// The caller holds log_mutex(); locking here as well would deadlock, since write_line() and
// console_line() already have it.
void write_console_locked(const LineParts& parts)
{
    for (const std::string& part : parts) {
        const std::string line = console_text(part);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

} // namespace

// Copies plain characters and skips whole escape sequences, so "\033[31mred\033[0m" becomes "red".
// A sequence cut off by the end of the line is dropped.
std::string without_terminal_codes(const std::string& line)
{
    constexpr char ESC = '\033';
    constexpr char BEL = '\007';
    if (line.find(ESC) == std::string::npos)
        return line;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != ESC) {
            out += line[i++];
            continue;
        }
        ++i;
        if (i >= line.size())
            break;
        const unsigned char kind = byte(i);
        if (kind == '[') {
            // Control sequence: parameter and intermediate bytes up to one final byte.
            ++i;
            while (i < line.size() && byte(i) >= 0x20 && byte(i) <= 0x3F)
                ++i;
            while (i < line.size() && byte(i) >= 0x20 && byte(i) <= 0x2F)
                ++i;
            if (i < line.size() && byte(i) >= 0x40 && byte(i) <= 0x7E)
                ++i;
        } else if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
            // Operating-system command and other strings: their text up to BEL or ESC "\\" goes too.
            ++i;
            // Also stops at an ESC that does not begin the terminator; the outer loop then treats
            // it as the start of a new sequence. An unterminated string swallows the rest of the
            // line.
            while (i < line.size() && line[i] != BEL && line[i] != ESC)
                ++i;
            if (i < line.size() && line[i] == BEL)
                ++i;
            else if (i + 1 < line.size() && line[i + 1] == '\\')
                i += 2;
        } else if (kind >= 0x20 && kind <= 0x7E) {
            // A two-byte escape, or one with intermediate bytes before its final byte.
            while (i < line.size() && byte(i) >= 0x20 && byte(i) <= 0x2F)
                ++i;
            if (i < line.size() && byte(i) >= 0x30 && byte(i) <= 0x7E)
                ++i;
        }
    }
    return out;
}

namespace {

// END_COLOR is absent because console_text() accepts it only at the end of a line.
constexpr const char* PROGRAM_COLOURS[] = { RED_COLOR, LIGHT_RED_COLOR, GREEN_COLOR, YELLOW_COLOR,
    LIGHT_YELLOW_COLOR, PURPLE_COLOR, GRAY_COLOR, BOLD };

bool starts_with_at(const std::string& line, std::size_t at, const char* part)
{
    return line.compare(at, std::char_traits<char>::length(part), part) == 0;
}

void append_escaped(std::string& out, const char* form, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, form, value);
    out += buffer;
}

// Every control character of `text[from, to)` written out ("\x0a", "\x1b", "\u009b"); bytes that are
// no UTF-8 are written out as well.
void append_printable(std::string& out, const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                append_escaped(out, "\\x%02x", c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = json_text::utf8_sequence(text.data() + i, text.data() + text.size());
        if (length == 0) {
            append_escaped(out, "\\x%02x", c);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls: some terminals take U+009B as the start of a control sequence.
            append_escaped(out, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

// Also true for valid UTF-8 beyond ASCII, which then takes the slower path and comes out unchanged
// unless it holds control characters.
bool needs_escaping(const std::string& line)
{
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string printable_text(const std::string& text)
{
    if (!needs_escaping(text))
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    append_printable(out, text, 0, text.size());
    return out;
}

std::string console_text(const std::string& line)
{
    if (!needs_escaping(line))
        return line;
    // The program's own wrapper stays: its colour codes before the text and the reset after it.
    std::size_t begin = 0;
    bool progress = true;
    // Two rounds allow for bold plus a colour. For BOLD, RED_COLOR, "x", END_COLOR, begin moves to
    // 4 and then 9, and end drops from 14 to 10, so only "x" is checked for escaping.
    for (int wrappers = 0; progress && wrappers < 2; ++wrappers) {
        progress = false;
        for (const char* colour : PROGRAM_COLOURS)
            if (starts_with_at(line, begin, colour)) {
                begin += std::char_traits<char>::length(colour);
                progress = true;
                break;
            }
    }
    std::size_t end = line.size();
    const std::size_t reset = std::char_traits<char>::length(END_COLOR);
    // The length test keeps the reset from overlapping the leading codes and end - reset from
    // wrapping below zero on a short line.
    if (end >= begin + reset && line.compare(end - reset, reset, END_COLOR) == 0)
        end -= reset;
    std::string out;
    out.reserve(line.size() + 16);
    out.append(line, 0, begin);
    append_printable(out, line, begin, end);
    out.append(line, end, std::string::npos);
    return out;
}

namespace {

void write_line(const std::string& path, const LineParts& parts)
{
    const std::string stamp = log_timestamp();
    // Held across console and file, so both receive the lines in the same order.
    std::lock_guard<std::mutex> lock(log_mutex());
    write_console_locked(parts);
    if (path.empty())
        return;
    // Opened anew for each line and closed on return, which also flushes it. If opening fails, the
    // line has still reached the console.
    std::ofstream file(path, std::ios::app | std::ios::binary);
    if (!file)
        return;
    // The console keeps the program's colours; a file is read in editors and viewers, and by terminals
    // too (tail), so no control sequence reaches it.
    file << stamp << ' ';
    // Sequences must go before escaping: the other way round, ESC would become the text "\x1b" and
    // the colour codes would stay in the file as clutter. Only the first part follows the time
    // stamp.
    for (std::size_t i = 0; i < parts.size(); ++i)
        file << (i ? "\n" : "") << printable_text(without_terminal_codes(parts[i]));
    file << '\n';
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
    // write_line() calls this before it takes the lock, so the result goes into a local tm instead
    // of the shared buffer localtime() uses.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

void oprint_line(const LineParts& line)
{
    std::string path;
    {
        // The path is copied in a block of its own because write_line() locks the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(log_mutex());
        path = log_path();
    }
    write_line(path, line);
}

void eprint_line(const LineParts& line)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(log_mutex());
        path = error_path();
    }
    write_line(path, line);
}

void console_line(const LineParts& line)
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
    // Text still buffered belongs to the old output; without the flush it would end up in the new
    // file.
    std::fflush(stdout);
    const bool ok = ::dup2(fd, STDOUT_FILENO) >= 0;
    ::close(fd);
    return ok;
}

} // namespace tv
