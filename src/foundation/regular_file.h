#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tv {

enum class FileReadError { NONE, MISSING, NOT_REGULAR, TOO_LARGE, UNREADABLE };

struct FileContent {
    std::optional<std::string> bytes;
    FileReadError error = FileReadError::NONE;
    bool ok() const { return bytes.has_value(); }
};

// Reads a whole file, but only a regular one: it is opened without blocking, so a FIFO, device or
// folder in its place neither hangs the caller nor is read, and it is refused above `limit` bytes.
FileContent read_regular_file(const std::string& path, std::size_t limit);

// A short text for the log: "missing", "not a regular file", ...
const char* file_read_error_text(FileReadError error);

} // namespace tv
