#include "update_store.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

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
    const std::string path = m_folder + "/" + relative_path;
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace tv::devserver
