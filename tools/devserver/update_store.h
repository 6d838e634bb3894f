#pragma once

#include <optional>
#include <string>

namespace tv::devserver {

// Read-only files of an update-store folder, found by the path below "/updates/". Only plain
// names of letters, digits, ".", "_" and "-" are served (no "." or ".." parts, no links), so a
// request never leaves the folder.
class UpdateStore {
public:
    explicit UpdateStore(std::string folder);
    // The file's bytes, or nothing when the path is not servable or no such file exists.
    std::optional<std::string> read(const std::string& relative_path) const;
    static bool is_servable_path(const std::string& relative_path);

private:
    std::string m_folder;
};

} // namespace tv::devserver
