#pragma once

#include "foundation/text_format.h"

#include <string>
#include <vector>

namespace tv {

// Terminal colour sequences for console lines.
inline constexpr const char* RED_COLOR = "\033[31m";
inline constexpr const char* LIGHT_RED_COLOR = "\033[91m";
inline constexpr const char* GREEN_COLOR = "\033[32m";
inline constexpr const char* YELLOW_COLOR = "\033[33m";
inline constexpr const char* LIGHT_YELLOW_COLOR = "\033[93m";
inline constexpr const char* PURPLE_COLOR = "\033[35m";
inline constexpr const char* GRAY_COLOR = "\033[90m";
inline constexpr const char* BOLD = "\033[1m";
inline constexpr const char* END_COLOR = "\033[0m";

// The line without terminal control sequences (colours, bold, reset, titles), as the log files keep it.
std::string without_terminal_codes(const std::string& line);

// Text from outside (files, replies, names) can hold control characters: these write every control
// character out, line breaks and tabs included, as "\x0a", "\x1b" or "\u009b", and bytes that are no
// UTF-8 as "\xff", so that no outside text can start a line of its own or steer a terminal.
std::string printable_text(const std::string& text);
// The same for a whole console line, except the program's own colour wrapper: colour codes at its
// start and the reset at its end. Every console line goes through this.
std::string console_text(const std::string& line);

// The program's own line break inside one logged line (oprint("a", LINE_BREAK, "b")); no blank is put
// beside it. A line break in any other item is written out.
struct LineBreak { };
inline constexpr LineBreak LINE_BREAK {};

// The items as the parts between the program's own line breaks, each part's items separated by blanks.
using LineParts = std::vector<std::string>;
namespace detail {
inline void add_item(LineParts& parts, bool& first, const LineBreak&)
{
    parts.emplace_back();
    first = true;
}
template <typename T> void add_item(LineParts& parts, bool& first, const T& item)
{
    if (!first)
        parts.back() += ' ';
    parts.back() += to_text(item);
    first = false;
}
} // namespace detail
template <typename... Items> LineParts line_parts(const Items&... items)
{
    LineParts parts(1);
    bool first = true;
    (detail::add_item(parts, first, items), ...);
    return parts;
}

// Paths of log.txt and errors.txt; empty until set at start, so earlier lines reach the console only.
void init_path(const std::string& path);
void init_error_path(const std::string& path);

// One console line, then the time-stamped copy in log.txt / errors.txt. Never fails towards the caller.
void oprint_line(const LineParts& line);
void eprint_line(const LineParts& line);

// A plain console line (standard output only), written whole under the same lock.
void console_line(const LineParts& line);

template <typename... Items> void oprint(const Items&... items)
{
    oprint_line(line_parts(items...));
}

template <typename... Items> void eprint(const Items&... items)
{
    eprint_line(line_parts(items...));
}

template <typename... Items> void cprint(const Items&... items)
{
    console_line(line_parts(items...));
}

// Replaces standard output by the file, opened once for appending. False when it cannot be opened.
bool redirect_stdout_to(const std::string& path);

// Local time as "%Y-%m-%d %H:%M:%S".
std::string log_timestamp();

} // namespace tv
