#pragma once

#include "foundation/text_format.h"

#include <string>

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
// character but line breaks and tabs out as "\x1b" or "\u009b", and bytes that are no UTF-8 as "\xff".
std::string printable_text(const std::string& text);
// The same for a whole console line, except the program's own colour wrapper: colour codes at its
// start and the reset at its end. Every console line goes through this.
std::string console_text(const std::string& line);

// Paths of log.txt and errors.txt; empty until set at start, so earlier lines reach the console only.
void init_path(const std::string& path);
void init_error_path(const std::string& path);

// One console line, then the time-stamped copy in log.txt / errors.txt. Never fails towards the caller.
void oprint_line(const std::string& line);
void eprint_line(const std::string& line);

// A plain console line (standard output only), written whole under the same lock.
void console_line(const std::string& line);

template <typename... Items> void oprint(const Items&... items)
{
    oprint_line(join_items(items...));
}

template <typename... Items> void eprint(const Items&... items)
{
    eprint_line(join_items(items...));
}

template <typename... Items> void cprint(const Items&... items)
{
    console_line(join_items(items...));
}

// Replaces standard output by the file, opened once for appending. False when it cannot be opened.
bool redirect_stdout_to(const std::string& path);

// Local time as "%Y-%m-%d %H:%M:%S".
std::string log_timestamp();

} // namespace tv
