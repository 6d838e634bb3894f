#include "shell/program_install.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/regular_file.h"

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

namespace fs = std::filesystem;

namespace {

// The entry's path inside the target, or empty when it would leave it or is not a plain file or
// folder (links, devices and the like could reach outside as well).
std::string safe_entry_path(archive_entry* entry, std::string& reason)
{
    const char* raw = archive_entry_pathname(entry);
    const std::string path = raw ? raw : "";
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) {
        reason = "entry is not a plain file or folder: " + path;
        return {};
    }
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
        reason = "entry is a link: " + path;
        return {};
    }
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) {
        reason = "entry path leaves the target: " + path;
        return {};
    }
    std::string clean;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            reason = "entry path leaves the target: " + path;
            return {};
        }
        if (!part.empty() && part != ".")
            clean += (clean.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (clean.empty() && type != AE_IFDIR) {
        reason = "entry has no name";
        return {};
    }
    return clean.empty() ? std::string(".") : clean;
}

bool is_user_data(const std::string& clean_path)
{
    return clean_path == "Resources" || clean_path.rfind("Resources/", 0) == 0;
}

bool is_backup_path(const std::string& clean_path)
{
    const std::string folder = UPDATE_BACKUP_FOLDER;
    return clean_path == folder || clean_path.rfind(folder + "/", 0) == 0;
}

// A relative path of plain parts that an install may touch: inside the install folder, away from the
// user's data and the backup itself. The install record is checked with it before anything moves back.
bool is_install_path(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return !is_user_data(path) && !is_backup_path(path);
}

bool plain_rename(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

// What an install changes, written into the backup folder before the first move: the folders it
// makes (parents first), the files it sets aside under files/, and the files that are new.
struct InstallRecord {
    std::vector<std::string> folders;
    std::vector<std::string> replaced;
    std::vector<std::string> added;
};

constexpr const char* RECORD_NAME = "record";
constexpr const char* RECORD_HEADER = "install record 1";
constexpr const char* KEPT_FOLDER = "files";
// Far above any record: one line per file of a package of at most 512 MiB.
constexpr std::size_t RECORD_LIMIT = 256 * 1024 * 1024;

std::string encoded_path(const std::string& path)
{
    return QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

// Written under another name, flushed to the disk and renamed: the record is there whole or not at all.
bool write_record(const fs::path& backup, const InstallRecord& record, std::string& error)
{
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const std::string& folder : record.folders)
        text += "D " + encoded_path(folder) + "\n";
    for (const std::string& file : record.replaced)
        text += "R " + encoded_path(file) + "\n";
    for (const std::string& file : record.added)
        text += "N " + encoded_path(file) + "\n";
    const fs::path part = backup / (std::string(RECORD_NAME) + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        error = std::strerror(errno);
    if (::close(fd) != 0 || !synced) {
        if (error.empty())
            error = std::strerror(errno);
        return false;
    }
    std::error_code ec;
    fs::rename(part, backup / RECORD_NAME, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

bool read_record(const fs::path& path, InstallRecord& record, std::string& error)
{
    const FileContent content = read_regular_file(path.string(), RECORD_LIMIT);
    if (!content.ok()) {
        error = std::string("its record is ") + file_read_error_text(content.error);
        return false;
    }
    const std::string& text = *content.bytes;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            error = "its record is cut short";
            return false;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != RECORD_HEADER) {
                error = "its record is of an unknown kind";
                return false;
            }
            header = false;
            continue;
        }
        const std::string path_text = line.size() > 2 && line[1] == ' '
            ? QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(2))).toStdString()
            : std::string();
        if (!is_install_path(path_text)) {
            error = "its record names a path outside the program's files";
            return false;
        }
        if (line[0] == 'D')
            record.folders.push_back(path_text);
        else if (line[0] == 'R')
            record.replaced.push_back(path_text);
        else if (line[0] == 'N')
            record.added.push_back(path_text);
        else {
            error = "its record holds an unknown line";
            return false;
        }
    }
    if (header) {
        error = "its record is empty";
        return false;
    }
    return true;
}

struct UndoCount {
    int put_back = 0;
    int removed = 0;
    bool had_record = false;
};

// Undoes what the record in the backup folder names: new files go, the files set aside go back,
// the folders made go when empty; then the backup goes. Each step may run again after a crash. False,
// with the backup kept, when the record cannot be read or a file cannot be put back.
bool undo_backup(const fs::path& install, UndoCount& count, std::string& error)
{
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(backup, ec)))
        return true;
    const fs::path record_path = backup / RECORD_NAME;
    if (fs::exists(fs::symlink_status(record_path, ec))) {
        count.had_record = true;
        InstallRecord record;
        if (!read_record(record_path, record, error))
            return false;
        std::vector<std::string> stuck;
        for (const std::string& file : record.added) {
            if (fs::remove(install / file, ec))
                ++count.removed;
            else if (ec)
                stuck.push_back(file);
        }
        for (const std::string& file : record.replaced) {
            const fs::path kept = backup / KEPT_FOLDER / file;
            if (!fs::exists(fs::symlink_status(kept, ec)))
                continue; // never set aside: it is still in place
            fs::rename(kept, install / file, ec);
            if (ec)
                stuck.push_back(file);
            else
                ++count.put_back;
        }
        for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it)
            if (fs::is_directory(fs::symlink_status(install / *it, ec)))
                fs::remove(install / *it, ec); // a folder that is not empty holds something else
        if (!stuck.empty()) {
            error = std::to_string(stuck.size()) + " file(s) could not be put back, first " + stuck.front();
            return false;
        }
        fs::remove(record_path, ec);
        if (ec) {
            error = "its record could not be removed: " + ec.message();
            return false;
        }
    }
    fs::remove_all(backup, ec);
    if (ec) {
        error = "it could not be removed: " + ec.message();
        return false;
    }
    return true;
}

// One line on the console and in log.txt once that is open, and one in updater_log.txt.
void updater_log_line(const std::string& line)
{
    oprint(line);
    if (root_dir().empty())
        return;
    std::ofstream file(LOGGER_UPDATER_PATH(), std::ios::app | std::ios::binary);
    if (file)
        file << log_timestamp() << ' ' << line << '\n';
}

struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
    bool open(const std::string& path)
    {
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
        return archive_read_open_filename(a, path.c_str(), 64 * 1024) == ARCHIVE_OK;
    }
    std::string error() const
    {
        const char* text = archive_error_string(a);
        return text ? text : "unreadable archive";
    }
};

} // namespace

std::string update_backup_folder(const std::string& install_folder)
{
    return (fs::path(install_folder) / UPDATE_BACKUP_FOLDER).string();
}

std::string undo_interrupted_install(const std::string& install_folder)
{
    if (install_folder.empty())
        return {};
    const fs::path install(install_folder);
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(backup, ec)))
        return {};
    UndoCount count;
    std::string error;
    std::string line;
    if (!undo_backup(install, count, error))
        line = "[UPDATER] An interrupted install could not be undone: " + error + "; its backup stays in "
            + backup.string() + " for the next start";
    else if (count.had_record)
        line = "[UPDATER] An interrupted install was undone: " + std::to_string(count.put_back)
            + " file(s) put back, " + std::to_string(count.removed) + " new file(s) removed";
    else
        line = "[UPDATER] An interrupted install had replaced no file; what it left was removed";
    updater_log_line(line);
    return line;
}

std::string check_package_entries(const std::string& archive_path, std::int64_t declared_unpacked_size)
{
    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    const std::int64_t limit = declared_unpacked_size > 0
        ? std::min(declared_unpacked_size, MAX_UNPACKED_SIZE)
        : MAX_UNPACKED_SIZE;
    std::int64_t unpacked = 0;
    archive_entry* entry = nullptr;
    int count = 0;
    while (true) {
        const int rc = archive_read_next_header(reader.a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK)
            return "the package is no readable archive: " + reader.error();
        std::string reason;
        const std::string clean = safe_entry_path(entry, reason);
        if (clean.empty())
            return "the package was refused: " + reason;
        if (archive_entry_mode(entry) & (S_ISUID | S_ISGID))
            return "the package was refused: entry has a set-id bit: " + clean;
        // The size a file takes once written, holes of a sparse file included.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
            unpacked += archive_entry_size(entry);
        if (unpacked > limit)
            return "the package was refused: it unpacks to more than "
                + std::string(limit == declared_unpacked_size ? "its manifest declares" : "512 MiB");
        if (archive_read_data_skip(reader.a) != ARCHIVE_OK)
            return "the package is no readable archive: " + reader.error();
        ++count;
    }
    return count > 0 ? std::string() : "the package is empty";
}

std::string install_package(const std::string& archive_path, const std::string& staging_folder,
    const std::string& install_folder, std::int64_t declared_unpacked_size, const RenameStep& rename)
{
    // Every entry is checked before anything is written, so a refused package leaves no trace.
    if (std::string problem = check_package_entries(archive_path, declared_unpacked_size); !problem.empty())
        return problem;
    const fs::path install(install_folder);
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    // What an install cut short set aside goes back before this one looks at the folder.
    undo_interrupted_install(install_folder);
    if (std::error_code in_way; fs::exists(fs::symlink_status(backup, in_way)))
        return "an earlier install could not be undone: " + backup.string() + " is still there";
    const std::int64_t limit = declared_unpacked_size > 0
        ? std::min(declared_unpacked_size, MAX_UNPACKED_SIZE)
        : MAX_UNPACKED_SIZE;
    std::int64_t written = 0;

    std::error_code ec;
    fs::remove_all(staging_folder, ec);
    fs::create_directories(staging_folder, ec);
    if (ec)
        return "the staging folder cannot be made: " + ec.message();

    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    archive* disk = archive_write_disk_new();
    // The paths written are the checked entry paths below the staging folder, hence absolute.
    archive_write_disk_set_options(disk,
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::string problem;
    archive_entry* entry = nullptr;
    while (problem.empty()) {
        const int rc = archive_read_next_header(reader.a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK) {
            problem = "the package is no readable archive: " + reader.error();
            break;
        }
        std::string reason;
        const std::string clean = safe_entry_path(entry, reason);
        if (clean.empty()) {
            problem = "the package was refused: " + reason;
            break;
        }
        if (is_user_data(clean) || is_backup_path(clean) || clean == ".") {
            archive_read_data_skip(reader.a);
            continue;
        }
        archive_entry_set_pathname(entry, (staging_folder + "/" + clean).c_str());
        // Never writable by others, whatever the archive says.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(disk, entry) != ARCHIVE_OK) {
            problem = std::string("an entry could not be written: ") + archive_error_string(disk);
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data_rc = ARCHIVE_OK;
        while ((data_rc = archive_read_data_block(reader.a, &block, &size, &offset)) == ARCHIVE_OK) {
            // The headers were checked; the data must not hold more than they said.
            written += static_cast<std::int64_t>(size);
            if (written > limit || archive_write_data_block(disk, block, size, offset) != ARCHIVE_OK) {
                data_rc = ARCHIVE_FATAL;
                break;
            }
        }
        if (data_rc != ARCHIVE_EOF || archive_write_finish_entry(disk) != ARCHIVE_OK) {
            problem = "an entry could not be extracted: " + clean;
            break;
        }
        // An entry written twice is moved once, as its last copy.
        if (archive_entry_filetype(entry) == AE_IFREG && seen.insert(clean).second)
            files.push_back(clean);
    }
    archive_write_close(disk);
    archive_write_free(disk);
    // Nothing has moved yet: the staging folder (and a backup folder holding it) simply goes.
    const auto abandon = [&](const std::string& why) {
        fs::remove_all(staging_folder, ec);
        UndoCount none;
        std::string ignored;
        undo_backup(install, none, ignored);
        return why;
    };
    if (!problem.empty())
        return abandon(problem);

    InstallRecord record;
    std::set<std::string> folders;
    for (const std::string& file : files) {
        // Folders on the way that are not there yet are made here, and go again on an undo.
        for (std::size_t slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1)) {
            const std::string folder = file.substr(0, slash);
            if (folders.count(folder))
                continue;
            const fs::file_status status = fs::status(install / folder, ec);
            if (status.type() == fs::file_type::not_found) {
                folders.insert(folder);
                record.folders.push_back(folder);
            } else if (!fs::is_directory(status)) {
                return abandon("the file could not be installed: " + file + ": " + folder + " is no folder");
            }
        }
        const fs::file_status status = fs::symlink_status(install / file, ec);
        if (status.type() == fs::file_type::not_found)
            record.added.push_back(file);
        else if (fs::is_directory(status) || status.type() == fs::file_type::none)
            return abandon(
                "the file could not be installed: " + file + ": a folder or unknown entry is in the way");
        else
            record.replaced.push_back(file);
    }
    const fs::path kept = backup / KEPT_FOLDER;
    fs::create_directories(kept, ec);
    for (const std::string& file : record.replaced)
        if (!ec)
            fs::create_directories((kept / file).parent_path(), ec);
    if (ec)
        return abandon("the backup folder cannot be made: " + ec.message());
    std::string error;
    if (!write_record(backup, record, error))
        return abandon("the install record cannot be written: " + error);

    // From here on every move is recorded: a failure now, or the next start after a crash, undoes
    // them. Each move is one rename; a running executable keeps its old copy open.
    const RenameStep& step = rename ? rename : RenameStep(plain_rename);
    for (const std::string& file : record.replaced)
        if (problem.empty() && !step((install / file).string(), (kept / file).string(), error))
            problem = "the file could not be set aside: " + file + ": " + error;
    for (const std::string& folder : record.folders)
        if (problem.empty() && !fs::create_directory(install / folder, ec) && ec)
            problem = "the folder could not be made: " + folder + ": " + ec.message();
    for (const std::string& file : files)
        if (problem.empty()
            && !step((fs::path(staging_folder) / file).string(), (install / file).string(), error))
            problem = "the file could not be installed: " + file + ": " + error;
    // Once the record is gone the install counts as complete, whatever becomes of the rest.
    if (problem.empty()) {
        fs::remove(backup / RECORD_NAME, ec);
        if (ec)
            problem = "the install record could not be removed: " + ec.message();
    }
    fs::remove_all(staging_folder, ec);
    if (problem.empty()) {
        fs::remove_all(backup, ec);
        return {};
    }
    UndoCount count;
    if (undo_backup(install, count, error))
        return problem + "; every file was put back";
    return problem + "; " + error + ", the rest goes back at the next start";
}

} // namespace tv
