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

// Moves one file or link in a single rename; false with `error` set when it did not move.
using RenameStep = std::function<bool(const std::string& from, const std::string& to, std::string& error)>;

// Folder inside the install folder where an install keeps the files it replaces (and its staging
// folder), so that every move is a rename on one file system.
inline constexpr const char* UPDATE_BACKUP_FOLDER = ".update-backup";
std::string update_backup_folder(const std::string& install_folder);

// Extracts the archive into a fresh staging folder and, only when that fully succeeded, sets the
// files it replaces aside in the backup folder and moves the new ones into the install folder. A
// move that fails puts every file back, so the folder is as before. Entries below "Resources/" (the
// user's settings, logs and sessions) or the backup folder are left out. `rename` replaces the
// plain rename of each move (tests). Empty on success, else why nothing was installed.
std::string install_package(const std::string& archive_path, const std::string& staging_folder,
    const std::string& install_folder, std::int64_t declared_unpacked_size = 0,
    const RenameStep& rename = {});

// Start step: an install cut short by a crash left its backup folder; the files set aside go back,
// new files and folders go, then the backup. Writes one log line (console and updater_log.txt) and
// returns it; empty, with nothing written, when there was no backup.
std::string undo_interrupted_install(const std::string& install_folder);

} // namespace tv
