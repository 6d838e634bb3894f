/*
 * Loads a file into memory through one descriptor: type and size are checked on the opened file,
 * not on the path, so a swap of the path in between cannot change what is read. The result holds
 * either bytes or an error.
 */
#include "foundation/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

FileContent read_regular_file(const std::string& path, std::size_t limit)
{
    FileContent result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is no folder, so the file cannot exist.
        result.error
            = errno == ENOENT || errno == ENOTDIR ? FileReadError::MISSING : FileReadError::UNREADABLE;
        return result;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = FileReadError::NOT_REGULAR;
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        ::close(fd);
        result.error = FileReadError::TOO_LARGE;
        return result;
    }
    std::string bytes;
    // Reserved only after the limit check. The size is just a hint; the loop reads until end of
    // file.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before data arrived; try again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            result.error = FileReadError::UNREADABLE;
            return result;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            ::close(fd);
            result.error = FileReadError::TOO_LARGE;
            return result;
        }
        // Exactly `limit` bytes are accepted, one more is refused.
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
}

const char* file_read_error_text(FileReadError error)
{
    switch (error) {
    case FileReadError::NONE: return "read";
    case FileReadError::MISSING: return "missing";
    case FileReadError::NOT_REGULAR: return "not a regular file";
    case FileReadError::TOO_LARGE: return "too large";
    case FileReadError::UNREADABLE: return "unreadable";
    }
    // Reached only by a value outside the enumerators.
    return "unreadable";
}

} // namespace tv
