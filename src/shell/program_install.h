#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tv {

// No package unpacks to more than this, whatever its manifest declares.
inline constexpr std::int64_t MAX_UNPACKED_SIZE = 512LL * 1024 * 1024;

// Empty when every entry of the archive is a plain file or folder without set-id bits whose path
// stays inside the target, and the files unpack to at most the declared size (when declared, that is
// above 0) and MAX_UNPACKED_SIZE; otherwise why the whole package is refused.
std::string check_package_entries(const std::string& archive_path, std::int64_t declared_unpacked_size = 0);

// Folder inside the install folder where an install keeps its record, its lock, copies of the files
// it replaces and its staging folder, so that every move is a rename on one file system.
inline constexpr const char* UPDATE_BACKUP_FOLDER = ".update-backup";
std::string update_backup_folder(const std::string& install_folder);

// The program's executable in the install folder. An install replaces it last: until then the old
// program starts beside files it knows, and it undoes the install.
inline constexpr const char* PROGRAM_FILE = "tarnvale";

// Test seam: runs just before and just after each link, copy and rename of an install, named by the
// step: "record", then "link F" (or "copy F" and "place copy F") for each file F replaced, "replace F"
// or "add F" for each file put in place, and "complete". A non-zero errno value returned before a
// step makes that step fail with it; after a step the value is not used. Unset outside tests.
enum class InstallPoint { BEFORE, AFTER };
using InstallProbe = std::function<int(InstallPoint point, const std::string& step)>;

// Extracts the archive into a fresh staging folder and, only when that fully succeeded, keeps a copy
// of each file it replaces (a hard link, or a copy where the folder takes none) and puts each new file
// in place with one rename. The program folder holds a whole old or new file at every instant, and a
// start in the middle finds a record that undoes the install. A step that fails puts every file back.
// Entries below "Resources/" (the user's settings, logs and sessions) or the backup folder are left
// out; no link below the install folder is followed. Empty on success, else why nothing was installed.
std::string install_package(const std::string& archive_path, const std::string& install_folder,
    std::int64_t declared_unpacked_size = 0, const InstallProbe& probe = {});

// Start step: an install cut short left its backup folder; the files it replaced go back, new files
// and folders go, then the backup. An install that still runs in another copy of the program is left
// alone. Writes one log line (console and updater_log.txt) and returns it; empty, with nothing
// written, when there was no backup.
std::string undo_interrupted_install(const std::string& install_folder);

} // namespace tv
