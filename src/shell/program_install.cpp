#include "shell/program_install.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/regular_file.h"

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

std::string parent_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& path)
{
    return path.empty() ? folder : folder.empty() ? path : folder + "/" + path;
}

std::string errno_text(int error)
{
    return std::strerror(error);
}

// An open file or folder, closed with the object. Whatever is done through a folder's descriptor
// stays inside that folder, whatever its path comes to name meanwhile.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The folder `name` inside `parent`, opened only when it is a real folder and not a link to one.
Descriptor open_folder_at(int parent, const std::string& name)
{
    return Descriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::string folder_refusal(const std::string& shown, int error)
{
    if (error == ELOOP)
        return shown + " is a link, not a folder";
    if (error == ENOTDIR)
        return shown + " is no folder";
    return shown + ": " + errno_text(error);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder below a base folder, opened one part at a time and never through a link; when a part
// cannot be opened, its errno and why, the part named after `shown_base`.
struct Below {
    Descriptor folder;
    int error = 0;
    std::string why;
    bool ok() const { return folder.ok(); }
    int fd() const { return folder.fd(); }
};

Below open_below(int base, const std::string& relative, const std::string& shown_base = {})
{
    Below below;
    below.folder = Descriptor(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    std::string shown = shown_base;
    std::size_t start = 0;
    while (below.ok() && start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, end - start);
        shown = joined(shown, part);
        Descriptor next = open_folder_at(below.fd(), part);
        start = end + 1;
        if (!next.ok()) {
            below.error = errno;
            // A link is refused as no folder; the log says which of the two it was.
            struct stat info { };
            if (below.error == ENOTDIR && ::fstatat(below.fd(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(info.st_mode))
                below.error = ELOOP;
            below.why = folder_refusal(shown, below.error);
        }
        below.folder = std::move(next);
    }
    if (!below.ok() && below.error == 0) {
        below.error = errno;
        below.why = folder_refusal(shown, below.error);
    }
    return below;
}

// Syncs the folder below `base`; a folder that is gone has nothing left to sync.
bool sync_folder_below(int base, const std::string& relative)
{
    const Below folder = open_below(base, relative);
    return folder.ok() ? ::fsync(folder.fd()) == 0 : folder.error == ENOENT;
}

bool write_all(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the file (or link) `name` of `from` to the new `copy` in `to` with its mode, on the disk
// when this returns. 0 or the errno of what failed.
int copy_entry(int from, int to, const std::string& name, const std::string& copy)
{
    struct stat info { };
    if (::fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // What an earlier try left.
    ::unlinkat(to, copy.c_str(), 0);
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(from, name.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
            return length < 0 ? errno : ENAMETOOLONG;
        target[length] = '\0';
        return ::symlinkat(target, to, copy.c_str()) == 0 ? 0 : errno;
    }
    const Descriptor in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.ok())
        return errno;
    const Descriptor out(
        ::openat(to, copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok())
        return errno;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(in.fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        if (!write_all(out.fd(), buffer.data(), static_cast<std::size_t>(got)))
            return errno;
    }
    if (::fchmod(out.fd(), info.st_mode & 07777) != 0 || ::fsync(out.fd()) != 0)
        return errno;
    return 0;
}

// What an install changes, written into the backup folder before the first file is replaced: the
// folders it makes (parents first), the files it replaces (their copies under files/), and the files
// that are new.
struct InstallRecord {
    std::vector<std::string> folders;
    std::vector<std::string> replaced;
    std::vector<std::string> added;
};

constexpr const char* RECORD_NAME = "record";
constexpr const char* RECORD_PART_NAME = "record.part";
// The record's name once every new file is in place: what is left is only to be cleared away.
constexpr const char* COMPLETED_NAME = "completed";
constexpr const char* LOCK_NAME = "lock";
// A copy is made under this name, beside the record where no package file can be, and then renamed.
constexpr const char* COPY_PART_NAME = "copy.part";
constexpr const char* RECORD_HEADER = "install record 1";
constexpr const char* KEPT_FOLDER = "files";
constexpr const char* STAGING_FOLDER = "staging";
// Far above any record: one line per file of a package of at most 512 MiB.
constexpr std::size_t RECORD_LIMIT = 256 * 1024 * 1024;

std::string encoded_path(const std::string& path)
{
    return QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

// Written under another name and flushed to the disk; its rename into place is the install's first
// step, so the record is there whole or not at all.
bool write_record_part(int backup, const InstallRecord& record, std::string& error)
{
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const std::string& folder : record.folders)
        text += "D " + encoded_path(folder) + "\n";
    for (const std::string& file : record.replaced)
        text += "R " + encoded_path(file) + "\n";
    for (const std::string& file : record.added)
        text += "N " + encoded_path(file) + "\n";
    ::unlinkat(backup, RECORD_PART_NAME, 0);
    const Descriptor part(
        ::openat(backup, RECORD_PART_NAME, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!part.ok() || !write_all(part.fd(), text.data(), text.size()) || ::fsync(part.fd()) != 0) {
        error = errno_text(errno);
        return false;
    }
    return true;
}

bool parse_record(const std::string& text, InstallRecord& record, std::string& error)
{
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

// The backup folder of an install folder, opened and locked by this process; the lock goes with the
// object, or with the process however it ends.
struct LockedBackup {
    Descriptor folder;
    Descriptor lock;
    std::string path;
};

enum class LockOutcome { ABSENT, TAKEN, HELD, REFUSED };

// Opens the backup folder and takes its lock without waiting. With `create`, a missing backup folder
// is made and its name synced to the disk. REFUSED says why in `why`.
LockOutcome lock_backup(int root, bool create, LockedBackup& backup, std::string& why)
{
    const std::string lock_shown = std::string(UPDATE_BACKUP_FOLDER) + "/" + LOCK_NAME;
    // The other side may make or remove the folder meanwhile; a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        struct stat named { };
        if (::fstatat(root, UPDATE_BACKUP_FOLDER, &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                why = folder_refusal(UPDATE_BACKUP_FOLDER, errno);
                return LockOutcome::REFUSED;
            }
            if (!create)
                return LockOutcome::ABSENT;
            if ((::mkdirat(root, UPDATE_BACKUP_FOLDER, 0755) != 0 && errno != EEXIST) || ::fsync(root) != 0) {
                why = folder_refusal(UPDATE_BACKUP_FOLDER, errno);
                return LockOutcome::REFUSED;
            }
            continue;
        }
        if (!S_ISDIR(named.st_mode)) {
            why = folder_refusal(UPDATE_BACKUP_FOLDER, S_ISLNK(named.st_mode) ? ELOOP : ENOTDIR);
            return LockOutcome::REFUSED;
        }
        Descriptor folder = open_folder_at(root, UPDATE_BACKUP_FOLDER);
        if (!folder.ok() && errno == ENOENT)
            continue;
        if (!folder.ok()) {
            why = folder_refusal(UPDATE_BACKUP_FOLDER, errno);
            return LockOutcome::REFUSED;
        }
        Descriptor lock(
            ::openat(folder.fd(), LOCK_NAME, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!lock.ok() && errno == ENOENT)
            continue;
        if (!lock.ok()) {
            why = lock_shown + ": " + errno_text(errno);
            return LockOutcome::REFUSED;
        }
        if (::flock(lock.fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return LockOutcome::HELD;
            why = lock_shown + ": " + errno_text(errno);
            return LockOutcome::REFUSED;
        }
        // Locked; but the other side may have removed that file or folder just before.
        struct stat locked { };
        struct stat lock_named { };
        struct stat opened { };
        struct stat folder_named { };
        if (::fstat(lock.fd(), &locked) == 0
            && ::fstatat(folder.fd(), LOCK_NAME, &lock_named, AT_SYMLINK_NOFOLLOW) == 0
            && same_file(locked, lock_named) && ::fstat(folder.fd(), &opened) == 0
            && ::fstatat(root, UPDATE_BACKUP_FOLDER, &folder_named, AT_SYMLINK_NOFOLLOW) == 0
            && same_file(opened, folder_named)) {
            backup.folder = std::move(folder);
            backup.lock = std::move(lock);
            return LockOutcome::TAKEN;
        }
    }
    why = std::string(UPDATE_BACKUP_FOLDER) + " changed while it was being locked";
    return LockOutcome::REFUSED;
}

std::vector<std::string> entries_of(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// Why the backup's files/ must stay when no record says what it holds: empty when it holds no file.
std::string set_aside_files(const LockedBackup& backup)
{
    struct stat info { };
    if (::fstatat(backup.folder.fd(), KEPT_FOLDER, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (!S_ISDIR(info.st_mode))
        return folder_refusal(
            std::string(UPDATE_BACKUP_FOLDER) + "/" + KEPT_FOLDER, S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(backup.path + "/" + KEPT_FOLDER, ec), end; it != end;
         it.increment(ec)) {
        if (ec || !it->is_directory(ec) || it->is_symlink(ec))
            return "it holds set-aside files but no install record";
    }
    return ec ? "its set-aside files cannot be listed: " + ec.message() : std::string();
}

// Clears the backup folder away: its contents, the lock, the marker of a completed install, the
// folder. With `keep_folder`, the folder and its lock stay for the install that holds it.
bool clear_backup(int root, const LockedBackup& backup, bool keep_folder, std::string& error)
{
    std::error_code ec;
    for (const std::string& name : entries_of(backup.path)) {
        if (name == LOCK_NAME || (name == COMPLETED_NAME && !keep_folder))
            continue;
        // Removes a link itself, never what it names.
        fs::remove_all(fs::path(backup.path) / name, ec);
        if (ec) {
            error = "it could not be removed: " + ec.message();
            return false;
        }
    }
    if (keep_folder)
        return ::fsync(backup.folder.fd()) == 0;
    ::unlinkat(backup.folder.fd(), LOCK_NAME, 0);
    ::unlinkat(backup.folder.fd(), COMPLETED_NAME, 0);
    if (::unlinkat(root, UPDATE_BACKUP_FOLDER, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        error = "it could not be removed: " + errno_text(errno);
        return false;
    }
    ::fsync(root);
    return true;
}

struct UndoCount {
    int put_back = 0;
    int removed = 0;
};

// Undoes what the record names: new files go, the kept copies go back over what is in their place,
// the folders made go when empty. Each step may run again after a crash. False with `error` when a
// file cannot be put back or removed.
bool undo_record(
    int root, const LockedBackup& backup, const InstallRecord& record, UndoCount& count, std::string& error)
{
    int stuck = 0;
    const auto fail = [&](const std::string& file, const std::string& why) {
        if (stuck++ == 0)
            error = file + ": " + why;
    };
    std::set<std::string> touched;
    for (const std::string& file : record.added) {
        const Below place = open_below(root, parent_of(file));
        if (!place.ok()) {
            // A folder that was never made holds nothing of the install.
            if (place.error != ENOENT)
                fail(file, place.why);
            continue;
        }
        if (::unlinkat(place.fd(), name_of(file).c_str(), 0) == 0) {
            ++count.removed;
            touched.insert(parent_of(file));
        } else if (errno != ENOENT) {
            fail(file, errno_text(errno));
        }
    }
    for (const std::string& file : record.replaced) {
        const std::string name = name_of(file);
        const Below kept
            = open_below(backup.folder.fd(), joined(KEPT_FOLDER, parent_of(file)), UPDATE_BACKUP_FOLDER);
        struct stat copy { };
        if (!kept.ok() || ::fstatat(kept.fd(), name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0) {
            // Never kept, so never replaced: the original is still in place.
            if ((kept.ok() ? errno : kept.error) != ENOENT)
                fail(file, kept.ok() ? errno_text(errno) : kept.why);
            continue;
        }
        const Below place = open_below(root, parent_of(file));
        if (!place.ok()) {
            fail(file, place.why);
            continue;
        }
        struct stat now { };
        if (::fstatat(place.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, copy))
            continue; // the original itself, linked and not yet replaced
        if (::renameat(kept.fd(), name.c_str(), place.fd(), name.c_str()) != 0) {
            fail(file, errno_text(errno));
            continue;
        }
        ++count.put_back;
        touched.insert(parent_of(file));
    }
    for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) {
        // A folder that is not empty holds something else; a link in its place is no folder of ours.
        const Below parent = open_below(root, parent_of(*it));
        if (parent.ok() && ::unlinkat(parent.fd(), name_of(*it).c_str(), AT_REMOVEDIR) == 0)
            touched.insert(parent_of(*it));
    }
    for (const std::string& folder : touched)
        sync_folder_below(root, folder);
    if (stuck > 0)
        error = std::to_string(stuck) + " file(s) could not be put back, first " + error;
    return stuck == 0;
}

// What a locked backup held and what became of it. Unless `ok`, it stays as it was found, for `error`.
struct Settled {
    enum Found { NOTHING_RECORDED, UNDONE, COMPLETED };
    bool ok = true;
    Found found = NOTHING_RECORDED;
    UndoCount count;
    std::string error;
};

// Undoes an install cut short, or clears away what a completed one left. A backup without a record
// whose files/ holds anything is kept: without its record nobody knows where those files belong.
Settled settle_backup(int root, const LockedBackup& backup, bool keep_folder)
{
    Settled settled;
    struct stat info { };
    if (::fstatat(backup.folder.fd(), COMPLETED_NAME, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        settled.found = Settled::COMPLETED;
    } else if (::fstatat(backup.folder.fd(), RECORD_NAME, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        settled.found = Settled::UNDONE;
        InstallRecord record;
        const FileContent content = S_ISREG(info.st_mode)
            ? read_regular_file(backup.path + "/" + RECORD_NAME, RECORD_LIMIT)
            : FileContent { std::nullopt, FileReadError::NOT_REGULAR };
        if (!content.ok())
            settled.error = std::string("its record is ") + file_read_error_text(content.error);
        settled.ok = content.ok() && parse_record(*content.bytes, record, settled.error)
            && undo_record(root, backup, record, settled.count, settled.error);
    } else {
        settled.error = set_aside_files(backup);
        settled.ok = settled.error.empty();
    }
    if (settled.ok)
        settled.ok = clear_backup(root, backup, keep_folder, settled.error);
    return settled;
}

std::string settled_line(const Settled& settled, const std::string& backup_path)
{
    if (!settled.ok)
        return "[UPDATER] An interrupted install could not be undone: " + settled.error
            + "; its backup stays in " + backup_path + " for the next start";
    switch (settled.found) {
    case Settled::UNDONE:
        return "[UPDATER] An interrupted install was undone: " + std::to_string(settled.count.put_back)
            + " file(s) put back, " + std::to_string(settled.count.removed) + " new file(s) removed";
    case Settled::COMPLETED:
        return "[UPDATER] An install had completed when it was cut short; what it left was removed";
    case Settled::NOTHING_RECORDED: break;
    }
    return "[UPDATER] A backup folder without an install record or set-aside files was removed";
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

// What a package may unpack to: what its manifest declares, and never more than MAX_UNPACKED_SIZE.
std::int64_t unpacked_limit(std::int64_t declared_unpacked_size)
{
    return declared_unpacked_size > 0 ? std::min(declared_unpacked_size, MAX_UNPACKED_SIZE)
                                      : MAX_UNPACKED_SIZE;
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

// Extracts the package's files below the staging folder; their paths, each once, in archive order.
std::string extract_package(const std::string& archive_path, const std::string& staging_folder,
    std::int64_t declared_unpacked_size, std::vector<std::string>& files)
{
    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    const std::int64_t limit = unpacked_limit(declared_unpacked_size);
    std::int64_t written = 0;
    archive* disk = archive_write_disk_new();
    // The paths written are the checked entry paths below the staging folder, hence absolute.
    archive_write_disk_set_options(disk,
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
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
    return problem;
}

// Runs one step of an install between the probe's two points: 0, or the errno it failed with.
template <typename Action> int run_step(const InstallProbe& probe, const std::string& step, Action action)
{
    int failure = probe ? probe(InstallPoint::BEFORE, step) : 0;
    if (failure == 0)
        failure = action() ? 0 : errno;
    if (failure == 0 && probe)
        probe(InstallPoint::AFTER, step);
    return failure;
}

// A file system without hard links answers a link with one of these.
bool links_unsupported(int error)
{
    return error == EPERM || error == EMLINK || error == EXDEV || error == EOPNOTSUPP || error == ENOSYS;
}

// Sorts out what the install does with each file: every folder on its way below the install folder
// is a real folder or one the install makes, and the file itself is new or a file it replaces.
std::string plan_install(int root, const std::vector<std::string>& files, InstallRecord& record)
{
    std::set<std::string> made;
    for (const std::string& file : files) {
        for (std::size_t slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1)) {
            const std::string folder = file.substr(0, slash);
            if (made.count(folder))
                continue;
            // Each part's parent was found a real folder just before, so only the last part is looked at.
            struct stat info { };
            const int error = ::fstatat(root, folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
            if (error == ENOENT) {
                made.insert(folder);
                record.folders.push_back(folder);
            } else if (error != 0 || !S_ISDIR(info.st_mode)) {
                return "the file could not be installed: " + file + ": "
                    + folder_refusal(folder,
                        error != 0                  ? error
                            : S_ISLNK(info.st_mode) ? ELOOP
                                                    : ENOTDIR);
            }
        }
        struct stat info { };
        const int error = ::fstatat(root, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (error == ENOENT)
            record.added.push_back(file);
        else if (error != 0)
            return "the file could not be installed: " + file + ": " + errno_text(error);
        else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
            record.replaced.push_back(file);
        else
            return "the file could not be installed: " + file + ": a folder or other entry is in the way";
    }
    return {};
}

// Makes the folders below `base` on the way to `relative` that are not there; each one made is added
// to `made` (relative to `base`), for its sync.
bool make_folders_below(
    int base, const std::string& relative, std::set<std::string>& made, std::string& error)
{
    std::string done;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string parent = done;
        done = joined(done, relative.substr(start, end - start));
        start = end + 1;
        const Below folder = open_below(base, parent);
        if (!folder.ok() || (::mkdirat(folder.fd(), name_of(done).c_str(), 0755) != 0 && errno != EEXIST)) {
            error = folder.ok() ? done + ": " + errno_text(errno) : folder.why;
            return false;
        }
        made.insert(done);
    }
    return true;
}

// The install's steps once the package is staged and the record planned; the backup is locked. Empty
// on success; once the record is in place, a failure leaves it for the undo.
std::string replace_files(int root, const LockedBackup& backup, const std::vector<std::string>& files,
    const InstallRecord& record, const InstallProbe& probe, bool& recorded)
{
    const int folder = backup.folder.fd();
    std::set<std::string> kept_folders { KEPT_FOLDER };
    std::string error;
    for (const std::string& file : record.replaced)
        if (!make_folders_below(folder, joined(KEPT_FOLDER, parent_of(file)), kept_folders, error))
            return "the backup folder cannot be made: " + error;
    if (!write_record_part(folder, record, error))
        return "the install record cannot be written: " + error;
    // The backup folder's name was synced when it was made; the record's name now.
    if (int failed = run_step(probe, "record", [&] {
            return ::renameat(folder, RECORD_PART_NAME, folder, RECORD_NAME) == 0 && ::fsync(folder) == 0;
        }))
        return "the install record cannot be written: " + errno_text(failed);
    recorded = true;

    // Each file to replace is kept in the backup while it stays in place: a link, or a copy where the
    // file system takes no links.
    for (const std::string& file : record.replaced) {
        const std::string name = name_of(file);
        const Below place = open_below(root, parent_of(file));
        const Below kept = open_below(folder, joined(KEPT_FOLDER, parent_of(file)), UPDATE_BACKUP_FOLDER);
        if (!place.ok() || !kept.ok())
            return "the file could not be kept: " + file + ": " + (place.ok() ? kept.why : place.why);
        int failed = run_step(probe, "link " + file,
            [&] { return ::linkat(place.fd(), name.c_str(), kept.fd(), name.c_str(), 0) == 0; });
        if (failed != 0 && links_unsupported(failed)) {
            failed = run_step(probe, "copy " + file, [&] {
                errno = copy_entry(place.fd(), folder, name, COPY_PART_NAME);
                return errno == 0;
            });
            if (failed == 0)
                failed = run_step(probe, "place copy " + file,
                    [&] { return ::renameat(folder, COPY_PART_NAME, kept.fd(), name.c_str()) == 0; });
        }
        if (failed != 0)
            return "the file could not be kept: " + file + ": " + errno_text(failed);
    }
    for (const std::string& kept : kept_folders)
        if (!sync_folder_below(folder, kept))
            return "the kept files cannot be synced: " + errno_text(errno);

    std::set<std::string> touched { std::string() };
    std::set<std::string> made;
    for (const std::string& made_folder : record.folders) {
        if (!make_folders_below(root, made_folder, made, error))
            return "the folder could not be made: " + error;
        touched.insert(parent_of(made_folder));
    }
    // One rename puts each new file in place over the old one; the program goes last.
    std::vector<std::string> order = files;
    std::stable_partition(
        order.begin(), order.end(), [](const std::string& file) { return file != PROGRAM_FILE; });
    const Below staging = open_below(folder, STAGING_FOLDER, UPDATE_BACKUP_FOLDER);
    const std::set<std::string> replaced(record.replaced.begin(), record.replaced.end());
    for (const std::string& file : order) {
        const std::string name = name_of(file);
        const Below from = open_below(staging.ok() ? staging.fd() : -1, parent_of(file), STAGING_FOLDER);
        const Below place = open_below(root, parent_of(file));
        if (!from.ok() || !place.ok())
            return "the file could not be installed: " + file + ": " + (place.ok() ? from.why : place.why);
        if (int failed = run_step(probe, (replaced.count(file) ? "replace " : "add ") + file,
                [&] { return ::renameat(from.fd(), name.c_str(), place.fd(), name.c_str()) == 0; }))
            return "the file could not be installed: " + file + ": " + errno_text(failed);
        touched.insert(parent_of(file));
    }
    for (const std::string& changed : touched)
        if (!sync_folder_below(root, changed))
            return "the installed files cannot be synced: " + errno_text(errno);
    if (int failed = run_step(
            probe, "complete", [&] { return ::renameat(folder, RECORD_NAME, folder, COMPLETED_NAME) == 0; }))
        return "the install could not be completed: " + errno_text(failed);
    // Renamed, the install is complete; a start that finds the old name after a power cut undoes it.
    ::fsync(folder);
    return {};
}

// Syncs the staged files to the disk, so that none is found empty after a power cut once in place.
std::string sync_staged(int backup, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const Below folder
            = open_below(backup, joined(STAGING_FOLDER, parent_of(file)), UPDATE_BACKUP_FOLDER);
        const Descriptor staged(folder.ok()
                ? ::openat(folder.fd(), name_of(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                : -1);
        if (!staged.ok() || ::fsync(staged.fd()) != 0)
            return "the staged file cannot be synced: " + file + ": "
                + (folder.ok() ? errno_text(errno) : folder.why);
    }
    return {};
}

} // namespace

std::string update_backup_folder(const std::string& install_folder)
{
    return (fs::path(install_folder) / UPDATE_BACKUP_FOLDER).string();
}

std::string undo_interrupted_install(const std::string& install_folder)
{
    if (install_folder.empty())
        return {};
    const Descriptor root(::open(install_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.ok())
        return {};
    LockedBackup backup;
    backup.path = update_backup_folder(install_folder);
    std::string why;
    std::string line;
    switch (lock_backup(root.fd(), false, backup, why)) {
    case LockOutcome::ABSENT: return {};
    case LockOutcome::HELD:
        line = "[UPDATER] Another copy of the program is installing an update; its backup in " + backup.path
            + " is left alone";
        break;
    case LockOutcome::REFUSED: {
        Settled refused;
        refused.ok = false;
        refused.error = why;
        line = settled_line(refused, backup.path);
        break;
    }
    case LockOutcome::TAKEN: line = settled_line(settle_backup(root.fd(), backup, false), backup.path); break;
    }
    updater_log_line(line);
    return line;
}

std::string check_package_entries(const std::string& archive_path, std::int64_t declared_unpacked_size)
{
    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    const std::int64_t limit = unpacked_limit(declared_unpacked_size);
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

std::string install_package(const std::string& archive_path, const std::string& install_folder,
    std::int64_t declared_unpacked_size, const InstallProbe& probe)
{
    // Every entry is checked before anything is written, so a refused package leaves no trace.
    if (std::string problem = check_package_entries(archive_path, declared_unpacked_size); !problem.empty())
        return problem;
    const Descriptor root(::open(install_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.ok())
        return "the install folder cannot be opened: " + errno_text(errno);
    LockedBackup backup;
    backup.path = update_backup_folder(install_folder);
    std::string why;
    switch (lock_backup(root.fd(), true, backup, why)) {
    case LockOutcome::ABSENT:
    case LockOutcome::REFUSED: return "an earlier install could not be undone: " + why;
    case LockOutcome::HELD: return "another copy of the program is installing an update";
    case LockOutcome::TAKEN: break;
    }
    // What an install cut short left is settled first, under the same lock.
    const std::vector<std::string> found = entries_of(backup.path);
    if (std::any_of(found.begin(), found.end(), [](const std::string& name) { return name != LOCK_NAME; })) {
        const Settled settled = settle_backup(root.fd(), backup, true);
        updater_log_line(settled_line(settled, backup.path));
        if (!settled.ok)
            return "an earlier install could not be undone: " + settled.error;
    }
    // Until the record is in place nothing has changed: the backup folder simply goes.
    const auto abandon = [&](const std::string& problem) {
        std::string ignored;
        clear_backup(root.fd(), backup, false, ignored);
        return problem;
    };
    if (::mkdirat(backup.folder.fd(), STAGING_FOLDER, 0755) != 0)
        return abandon("the staging folder cannot be made: " + errno_text(errno));
    std::vector<std::string> files;
    if (std::string problem
        = extract_package(archive_path, backup.path + "/" + STAGING_FOLDER, declared_unpacked_size, files);
        !problem.empty())
        return abandon(problem);
    if (std::string problem = sync_staged(backup.folder.fd(), files); !problem.empty())
        return abandon(problem);
    InstallRecord record;
    if (std::string problem = plan_install(root.fd(), files, record); !problem.empty())
        return abandon(problem);

    bool recorded = false;
    const std::string problem = replace_files(root.fd(), backup, files, record, probe, recorded);
    if (!recorded)
        return abandon(problem);
    if (problem.empty()) {
        // Complete: what is left is cleared away now or, after a crash, by the next start.
        std::string ignored;
        clear_backup(root.fd(), backup, false, ignored);
        return {};
    }
    const Settled settled = settle_backup(root.fd(), backup, false);
    if (settled.ok)
        return problem + "; every file was put back";
    return problem + "; " + settled.error + ", the rest goes back at the next start";
}

} // namespace tv
