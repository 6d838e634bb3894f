/*
 * Turns a slash-separated relative path into the bytes of a regular file below one folder. A read
 * first puts the path through the name check, then walks it part by part on disk, and only then
 * opens the last part. Every failure gives the same empty result, so a caller can't tell a refused
 * name from a missing file. Nothing is cached, so each call sees the disk as it is.
 */
#include "update_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tv::devserver {

UpdateStore::UpdateStore(std::string folder)
    : m_folder(std::move(folder))
{
}

bool UpdateStore::is_servable_path(const std::string& relative_path)
{
    if (relative_path.empty() || relative_path.size() > 256)
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash is refused: for "a/" the second round starts
    // at 2, equal to the size, and finds an empty part.
    while (start <= relative_path.size()) {
        const std::size_t end = std::min(relative_path.find('/', start), relative_path.size());
        const std::string part = relative_path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (unsigned char c : part) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '.' || c == '_' || c == '-';
            if (!plain)
                return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> UpdateStore::read(const std::string& relative_path) const
{
    if (m_folder.empty() || !is_servable_path(relative_path))
        return std::nullopt;
    // Every part is looked at without following links: folders must be folders, the last a file.
    std::string path = m_folder;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(relative_path.find('/', start), relative_path.size());
        path += "/" + relative_path.substr(start, end - start);
        struct stat st { };
        if (lstat(path.c_str(), &st) != 0)
            return std::nullopt;
        if (end == relative_path.size()) {
            if (!S_ISREG(st.st_mode))
                return std::nullopt;
            break;
        }
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
        start = end + 1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    std::string bytes;
    // The checks are repeated on the open descriptor, so they describe the very file being read.
    // An empty file gives an empty string, not an empty optional.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
    } else {
        close(fd);
        return std::nullopt;
    }
    close(fd);
    return bytes;
}

} // namespace tv::devserver
