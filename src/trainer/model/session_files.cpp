#include "trainer/model/session_files.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "trainer/model/document_path.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <thread>

namespace tv {

// What tells a changed file from an unchanged one without reading it. Outside the file-local
// namespace: the cache's entries, a member type of a class other files see, hold one.
struct SessionFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const SessionFileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

namespace {

constexpr std::array<const char*, 12> MONTHS { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
    "Oct", "Nov", "Dec" };
constexpr std::size_t MAX_JSON_DEPTH = 64;
constexpr const char* WRITER_TAG = "[GTOTrainer]";

std::mutex g_sessions_mutex;
SharedSessionHistories g_sessions;
std::vector<std::string> g_load_failures;
std::mutex g_calls_mutex;
SessionFileCalls g_calls;
// Deeper session folders are not walked.
constexpr int MAX_FOLDER_DEPTH = 32;
// At most this many threads parse session files at once (as many as there are cores, when fewer).
constexpr std::size_t MAX_PARSE_THREADS = 8;
// A new session takes "<name>-2.txt" ... "<name>-999.txt" when its own name is taken.
constexpr int MAX_SESSION_NAME_SUFFIX = 999;

std::string two_digits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Builds the document while refusing what the plain parser would let through.
class StrictDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Json root;
    std::string failure;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t& text)
    {
        if (!std::isfinite(value))
            return refuse("number " + text + " is not finite");
        return add(Json(value));
    }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t&) { return refuse("binary values are not JSON text"); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& key)
    {
        Json& object = *m_stack.back();
        if (object.contains(key))
            return refuse("key \"" + key + "\" appears twice in one object");
        m_member = &object[key];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // 406: the parser refuses a number beyond the double range.
        if (failure.empty())
            failure = error.id == 406 ? std::string("a number is not finite: ") + error.what() : error.what();
        return false;
    }

private:
    bool refuse(std::string reason)
    {
        failure = std::move(reason);
        return false;
    }
    Json* place(Json value)
    {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *m_member = std::move(value);
        return m_member;
    }
    bool add(Json value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json container)
    {
        if (m_stack.size() >= MAX_JSON_DEPTH)
            return refuse("nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
        m_stack.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    std::vector<Json*> m_stack;
    Json* m_member = nullptr;
};

bool all_numbers_finite(const Json& json)
{
    if (json.is_number_float())
        return std::isfinite(json.get<double>());
    if (json.is_structured()) {
        for (const auto& item : json)
            if (!all_numbers_finite(item))
                return false;
    }
    return true;
}

constexpr const char* RESTORE_HEADER = "Tarnvale session restore 1\n";

// The whole file into the front of `buffer` (grown when too small, never shrunk, so that one buffer
// serves many files without being allocated and cleared again), its length in `size`; false when it
// cannot be read or holds more than `limit` bytes. Growing a string chunk by chunk copied every file
// several times over.
bool read_bounded_into(
    const std::string& path, std::uint64_t limit, std::string& buffer, std::size_t& size, bool& too_large)
{
    too_large = false;
    size = 0;
    // Never waits on a pipe put in the file's place: only a plain file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status { };
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok && static_cast<std::uint64_t>(status.st_size) > limit) {
        too_large = true;
        ok = false;
    }
    // One byte more than the size seen, so that a file grown since is still read to its end.
    const auto room = static_cast<std::size_t>(status.st_size) + 1;
    if (ok && buffer.size() < room)
        buffer.resize(room);
    while (ok) {
        if (size == buffer.size()) {
            if (buffer.size() > limit) {
                too_large = true;
                ok = false;
                break;
            }
            buffer.resize(std::min<std::uint64_t>(limit + 1, buffer.size() * 2 + 65536));
        }
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok)
        size = 0;
    return ok;
}

// The whole file, or false when it cannot be read or holds more than `limit` bytes.
bool read_bounded(const std::string& path, std::uint64_t limit, std::string& text, bool& too_large)
{
    std::size_t size = 0;
    text.clear();
    const bool ok = read_bounded_into(path, limit, text, size, too_large);
    text.resize(size);
    return ok;
}

SessionFileCalls calls_in_place()
{
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    return g_calls;
}

int sync_file(int fd, bool folder = false)
{
    const auto sync = calls_in_place().sync;
    if (sync)
        return sync(fd);
    return folder ? ::fsync(fd) : ::fdatasync(fd);
}

int rename_without_replacing(const char* from, const char* to)
{
    const auto rename = calls_in_place().rename_noreplace;
    return rename ? rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int hard_link(const char* from, const char* to)
{
    const auto link = calls_in_place().link;
    return link ? link(from, to) : ::link(from, to);
}

bool write_all_to(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A new file holding `bytes`, on disk before this returns. Whatever had the name before (a link
// included) is removed, never written through.
bool write_new_file_synced(const std::string& path, const std::string& bytes)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write_all_to(fd, bytes.data(), bytes.size()) && sync_file(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// So that a new file's name survives a power cut as well as its bytes.
void sync_folder_of(const std::string& path)
{
    const auto folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    sync_file(fd, true);
    ::close(fd);
}

struct RestoreRecord {
    std::uint64_t offset = 0;
    std::string old_tail;
};

bool parse_number(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<RestoreRecord> parse_restore_record(const std::string& bytes)
{
    const std::string_view header = RESTORE_HEADER;
    if (bytes.compare(0, header.size(), header) != 0)
        return std::nullopt;
    const auto line_end = bytes.find('\n', header.size());
    const auto space = bytes.find(' ', header.size());
    if (line_end == std::string::npos || space == std::string::npos || space > line_end)
        return std::nullopt;
    const std::string_view all(bytes);
    std::uint64_t offset = 0;
    std::uint64_t old_size = 0;
    if (!parse_number(all.substr(header.size(), space - header.size()), offset)
        || !parse_number(all.substr(space + 1, line_end - space - 1), old_size) || old_size < offset
        || old_size - offset != bytes.size() - line_end - 1)
        return std::nullopt;
    return RestoreRecord { offset, bytes.substr(line_end + 1) };
}

std::string file_name_of(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

Error writer_error(ErrorCases error_case, const std::string& what)
{
    return log_error(ErrorDomain::INTERNAL, error_case, ErrorProperties::CRITICAL,
        std::string(WRITER_TAG) + " Session file not written: " + what);
}

void set_failure(std::string* failure, std::string text)
{
    if (failure)
        *failure = std::move(text);
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

SessionFileStamp stamp_from(const struct stat& status)
{
    return SessionFileStamp { status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim };
}

std::optional<SessionFileStamp> stamp_of(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return stamp_from(status);
}

// A session file the folder walk found, stamped as the walk saw it.
struct FoundFile {
    std::string path;
    SessionFileStamp stamp;
};

bool has_session_suffix(std::string_view name)
{
    const std::string_view suffix = SESSION_FILE_SUFFIX;
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// `folder` and `name` joined as the standard library joins paths: no second separator.
std::string path_in(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

// Names in one folder, files first, each group in name order; links and special files are left out.
// One look at each session file's entry gives its kind, its size and its stamp: the walk is on the road
// of every Sessions click.
void collect_session_files(const std::string& folder, std::map<std::string, FoundFile>& found,
    std::vector<std::string>& skipped, int depth = 0)
{
    if (depth > MAX_FOLDER_DEPTH) {
        skipped.push_back(
            folder + ": more than " + std::to_string(MAX_FOLDER_DEPTH) + " folders deep, not read");
        return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    struct Listed {
        std::string name;
        struct stat status;
    };
    std::vector<Listed> files;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const bool session_file = has_session_suffix(name);
        // The kind as the folder gives it; only a session file, or an entry of no known kind, is looked at.
        unsigned char type = entry->d_type;
        struct stat status { };
        if (type == DT_UNKNOWN || (type == DT_REG && session_file)) {
            if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISLNK(status.st_mode) ? DT_LNK
                : S_ISDIR(status.st_mode)  ? DT_DIR
                : S_ISREG(status.st_mode)  ? DT_REG
                                           : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            folders.push_back(path_in(folder, name));
        else if (type == DT_LNK && session_file)
            skipped.push_back(std::string(name) + ": is a link, not read");
        else if (type == DT_REG && session_file)
            files.push_back(Listed { std::string(name), status });
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    std::sort(folders.begin(), folders.end());
    for (const auto& file : files) {
        if (static_cast<std::uint64_t>(file.status.st_size) > MAX_SESSION_FILE_SIZE) {
            skipped.push_back(
                file.name + ": larger than " + std::to_string(MAX_SESSION_FILE_SIZE) + " bytes, not read");
            continue;
        }
        found[file.name] = FoundFile { path_in(folder, file.name), stamp_from(file.status) };
    }
    for (const auto& sub : folders)
        collect_session_files(sub, found, skipped, depth + 1);
}

} // namespace

bool is_valid_session_name(std::string_view name)
{
    if (name.empty() || name.size() > MAX_SESSION_NAME_BYTES)
        return false;
    for (char c : name)
        if (is_control(static_cast<unsigned char>(c))
            || std::string_view("/\\,:.<>\"|?*").find(c) != std::string_view::npos)
            return false;
    // Valid UTF-8 only, so the file name is the text the user typed.
    const QByteArray bytes(name.data(), static_cast<int>(name.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::string format_session_begin(int year, int month, int day, int hour, int minute, int second)
{
    const char* month_name = month >= 1 && month <= 12 ? MONTHS[static_cast<std::size_t>(month - 1)] : "";
    return std::string(month_name) + "-" + two_digits(day) + "-" + std::to_string(year) + " "
        + two_digits(hour) + ":" + two_digits(minute) + ":" + two_digits(second);
}

std::string format_session_duration(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    return std::to_string(seconds / 3600) + ":" + two_digits(static_cast<int>(seconds / 60 % 60)) + ":"
        + two_digits(static_cast<int>(seconds % 60));
}

std::optional<std::string> session_file_name(
    std::string_view session_name, std::string_view session_begin, std::string* failure)
{
    if (!is_valid_session_name(session_name)) {
        set_failure(failure, "session name \"" + std::string(session_name) + "\" is not allowed");
        return std::nullopt;
    }
    static const std::regex form(R"(^([A-Z][a-z]{2})-(\d{1,2})-(\d{4}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(session_begin.begin(), session_begin.end(), match, form)) {
        set_failure(failure,
            "session begin \"" + std::string(session_begin) + "\" is not of the form Dec-14-2026 10:40:09");
        return std::nullopt;
    }
    const auto month
        = std::find_if(MONTHS.begin(), MONTHS.end(), [&](const char* m) { return match[1] == m; });
    const int day = std::stoi(match[2]);
    const int year = std::stoi(match[3]);
    const int hour = std::stoi(match[4]);
    const int minute = std::stoi(match[5]);
    const int second = std::stoi(match[6]);
    if (month == MONTHS.end() || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61) {
        set_failure(failure, "session begin \"" + std::string(session_begin) + "\" is no date and time");
        return std::nullopt;
    }
    const int month_number = static_cast<int>(month - MONTHS.begin()) + 1;
    return std::string(session_name) + "_" + two_digits(month_number) + "_" + two_digits(day) + "_"
        + two_digits(year % 100) + "-" + two_digits(hour) + "_" + two_digits(minute) + "_"
        + two_digits(second) + SESSION_FILE_SUFFIX;
}

std::optional<Json> parse_json_strictly(std::string_view text, std::string* failure)
{
    // The library takes a NUL byte for the end of the text and would leave whatever follows it unread;
    // no JSON text holds one (inside a text it must be escaped).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        set_failure(failure, "a NUL byte at offset " + std::to_string(nul));
        return std::nullopt;
    }
    StrictDomBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(
            text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    } catch (const nlohmann::json::exception& error) {
        builder.failure = error.what();
    }
    if (!ok) {
        set_failure(failure, builder.failure.empty() ? "not a JSON document" : builder.failure);
        return std::nullopt;
    }
    return std::move(builder.root);
}

namespace {

// The checked place of a session's file in `folder` (created when missing).
std::optional<Error> session_target(const std::string& session_name,
    const std::optional<std::string>& session_begin, const std::string& folder, QString& target,
    bool existing_must_be_plain = true)
{
    std::string failure;
    const auto name = session_file_name(session_name, session_begin.value_or(""), &failure);
    if (!name)
        return writer_error(ErrorCases::INVALID_PARAM, failure);

    const QString base = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    target = QDir::cleanPath(base + "/" + QString::fromStdString(*name));
    if (!target.startsWith(base + "/") || QFileInfo(target).fileName() != QString::fromStdString(*name))
        return writer_error(
            ErrorCases::INVALID_PARAM, "path " + target.toStdString() + " leaves the session folder");
    if (!QDir().mkpath(base))
        return writer_error(ErrorCases::UNREACHABLE, "cannot create the folder " + base.toStdString());
    if (!existing_must_be_plain)
        return std::nullopt;
    const QFileInfo existing(target);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return writer_error(ErrorCases::INVALID_PARAM, target.toStdString() + " is not a plain file");
    return std::nullopt;
}

std::optional<Error> replace_file(const QString& target, const std::string& text)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return writer_error(ErrorCases::UNREACHABLE,
            "cannot open " + target.toStdString() + ": " + file.errorString().toStdString());
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit())
        return writer_error(ErrorCases::UNREACHABLE,
            "cannot write " + target.toStdString() + ": " + file.errorString().toStdString());
    return std::nullopt;
}

// One entry on a line of its own ("\"7\": {...}"), so a file stays small and can be read hand by hand.
// With `lists`, the session-wide lists of numbers are written from their kept texts, byte for byte as
// the dump writes them.
std::optional<std::string> entry_text(int index, const SessionEntry& entry, std::string& failure,
    SessionFileWriter::GrowingListText* action_evs = nullptr,
    SessionFileWriter::GrowingListText* hand_evs = nullptr)
{
    const auto finite = [](const std::vector<double>& values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    };
    const bool spliced = action_evs && hand_evs;
    Json json;
    if (spliced) {
        SessionEntry light = entry;
        light.session_stats.action_evs = {};
        light.session_stats.hand_evs = {};
        json = to_json(light);
    } else {
        json = to_json(entry);
    }
    if (!all_numbers_finite(json)
        || (spliced && (!finite(entry.session_stats.action_evs) || !finite(entry.session_stats.hand_evs)))) {
        failure = "a number of the session is not finite";
        return std::nullopt;
    }
    try {
        std::string text = "\"" + std::to_string(index) + "\": " + json.dump();
        if (spliced) {
            // The session statistics come last in an entry, so their keys are the last of these names;
            // a name inside a text value is dumped with escaped quotes and cannot match.
            const std::pair<std::string_view, SessionFileWriter::GrowingListText*> lists[]
                = { { STATS_FIELDS.name(StatsField::ACTION_EVS), action_evs },
                      { STATS_FIELDS.name(StatsField::HAND_EVS), hand_evs } };
            const std::vector<double>* values[]
                = { &entry.session_stats.action_evs, &entry.session_stats.hand_evs };
            for (int i = 0; i < 2; ++i) {
                const std::string empty = "\"" + std::string(lists[i].first) + "\":[]";
                const auto at = text.rfind(empty);
                if (at == std::string::npos) {
                    failure = "no " + std::string(lists[i].first) + " in the session statistics";
                    return std::nullopt;
                }
                text.replace(at + empty.size() - 2, 2, lists[i].second->text_of(*values[i]));
            }
        }
        return text;
    } catch (const nlohmann::json::exception& error) {
        failure = error.what();
        return std::nullopt;
    }
}

// The name a session file takes when `path` is taken: "<name>-2.txt", "<name>-3.txt", ...
std::string suffixed_session_path(const std::string& path, int number)
{
    const std::size_t ending = std::char_traits<char>::length(SESSION_FILE_SUFFIX);
    return path.substr(0, path.size() - ending) + "-" + std::to_string(number) + SESSION_FILE_SUFFIX;
}

// `bytes` in a new file made under `path` alone: 0, or -1 with errno (EEXIST when the name is taken).
int create_exclusively(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    bool ok = write_all_to(fd, bytes.data(), bytes.size()) && sync_file(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        return 0;
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return -1;
}

// Gives `bytes` the first free name of `path`, `path` with "-2", "-3", ...: the file comes into being
// under its name, and never in place of a file that is there already, whoever made it.
std::optional<Error> create_session_file(
    const std::string& path, const std::string& bytes, std::string& created)
{
    static std::atomic<unsigned> counter { 0 };
    const std::string temporary
        = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (!write_new_file_synced(temporary, bytes))
        return writer_error(
            ErrorCases::UNREACHABLE, "cannot write " + temporary + ": " + std::strerror(errno));
    // What the folder's file system can do, learnt on the first name tried.
    bool renames = true;
    bool links = true;
    for (int number = 1; number <= MAX_SESSION_NAME_SUFFIX; ++number) {
        const std::string candidate = number == 1 ? path : suffixed_session_path(path, number);
        int result = -1;
        if (renames) {
            result = rename_without_replacing(temporary.c_str(), candidate.c_str());
            // Folders that cannot rename without replacing: a hard link is as exclusive.
            renames = result == 0 || (errno != EINVAL && errno != ENOSYS);
        }
        if (!renames && links) {
            result = hard_link(temporary.c_str(), candidate.c_str());
            links = result == 0 || errno == EEXIST;
        }
        // Neither (FAT file systems, some network shares): the file is made under its name alone and
        // then written, which is as exclusive.
        if (!renames && !links)
            result = create_exclusively(candidate, bytes);
        if (result == 0) {
            if (!renames)
                ::unlink(temporary.c_str());
            sync_folder_of(candidate);
            created = candidate;
            return std::nullopt;
        }
        if (errno == EEXIST)
            continue;
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return writer_error(ErrorCases::UNREACHABLE, "cannot create " + candidate + ": " + why);
    }
    ::unlink(temporary.c_str());
    return writer_error(ErrorCases::UNREACHABLE,
        "no free name for " + path + " after " + std::to_string(MAX_SESSION_NAME_SUFFIX) + " tries");
}

constexpr const char* DOCUMENT_START = "{\n";
constexpr const char* ENTRY_SEPARATOR = ",\n";
constexpr const char* DOCUMENT_END = "\n}\n";

} // namespace

SessionFileCalls set_session_file_calls(SessionFileCalls calls)
{
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    std::swap(g_calls, calls);
    return calls;
}

void SessionFileLock::lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting_writers;
    m_changed.wait(lock, [this] { return !m_writer && m_readers == 0; });
    --m_waiting_writers;
    m_writer = true;
}

bool SessionFileLock::try_lock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_writer || m_readers > 0)
        return false;
    m_writer = true;
    return true;
}

void SessionFileLock::unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writer = false;
    }
    m_changed.notify_all();
}

void SessionFileLock::lock_shared()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_writer && m_waiting_writers == 0; });
    ++m_readers;
}

bool SessionFileLock::try_lock_shared()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_writer || m_waiting_writers > 0)
        return false;
    ++m_readers;
    return true;
}

void SessionFileLock::unlock_shared()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        last = --m_readers == 0;
    }
    if (last)
        m_changed.notify_all();
}

SessionFileLock& session_file_lock()
{
    static SessionFileLock lock;
    return lock;
}

int session_file_number(std::string_view file_name)
{
    const std::string_view ending = SESSION_FILE_SUFFIX;
    if (file_name.size() < ending.size() || file_name.substr(file_name.size() - ending.size()) != ending)
        return 1;
    const std::string_view stem = file_name.substr(0, file_name.size() - ending.size());
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos)
        return 1;
    const std::string_view digits = stem.substr(dash + 1);
    if (digits.empty() || digits.size() > 3 || digits.front() == '0'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    // The number follows the begin, "_%m_%d_%y-%H_%M_%S": digits at every place but the separators.
    constexpr std::string_view shape = "_00_00_00-00_00_00";
    const std::string_view before = stem.substr(0, dash);
    if (before.size() < shape.size())
        return 1;
    const std::string_view begin = before.substr(before.size() - shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = begin[i] >= '0' && begin[i] <= '9';
        if (shape[i] == '0' ? !digit : begin[i] != shape[i])
            return 1;
    }
    const int number = std::stoi(std::string(digits));
    return number >= 2 && number <= MAX_SESSION_NAME_SUFFIX ? number : 1;
}

std::optional<std::string> session_file_text(const SessionHistory& history, std::string* failure)
{
    if (history.empty())
        return std::string("{}\n");
    std::string text = DOCUMENT_START;
    std::string reason;
    for (const auto& [index, entry] : history) {
        const auto line = entry_text(index, entry, reason);
        if (!line) {
            set_failure(failure, reason);
            return std::nullopt;
        }
        if (index != history.begin()->first)
            text += ENTRY_SEPARATOR;
        text += *line;
    }
    text += DOCUMENT_END;
    return text;
}

std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin, const std::string& folder)
{
    QString target;
    if (auto error = session_target(session_name, session_begin, folder, target))
        return error;
    std::string failure;
    const auto text = session_file_text(history, &failure);
    if (!text)
        return writer_error(ErrorCases::INVALID_PARAM, failure);
    std::lock_guard<SessionFileLock> lock(session_file_lock());
    return replace_file(target, *text);
}

void drop_session_wide_lists(SessionEntry& entry)
{
    entry.session_stats.action_evs = {};
    entry.session_stats.hand_evs = {};
    entry.session_settings.situation = {};
    entry.session_settings.board = {};
}

void append_session_entry(SessionHistory& history, SessionEntry entry)
{
    const int index = history.empty() ? 0 : history.rbegin()->first + 1;
    if (!history.empty())
        drop_session_wide_lists(history.rbegin()->second);
    history.emplace(index, std::move(entry));
}

SessionFileWriter::SessionFileWriter(std::string folder)
    : m_folder(std::move(folder))
{
}

const std::string& SessionFileWriter::GrowingListText::text_of(const std::vector<double>& values)
{
    // Kept numbers are compared by their bits: 0.0 and -0.0 are equal but written apart.
    const bool grew = values.size() >= m_values.size() && !m_text.empty()
        && std::equal(m_values.begin(), m_values.end(), values.begin(),
            [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; });
    if (!grew) {
        m_values.clear();
        m_text = "[]";
    }
    m_text.pop_back();
    for (std::size_t i = m_values.size(); i < values.size(); ++i) {
        if (i > 0)
            m_text += ',';
        m_text += Json(values[i]).dump();
    }
    m_text += ']';
    m_values = values;
    return m_text;
}

std::optional<Error> SessionFileWriter::append(const SessionHistory& before,
    const std::vector<SessionEntry>& added, const std::string& session_name,
    const std::optional<std::string>& session_begin)
{
    m_patched = false;
    if (added.empty())
        return std::nullopt;
    QString target;
    if (auto error = session_target(session_name, session_begin, m_folder, target, false))
        return error;
    const std::string named = target.toStdString();
    // Once this writer has made its file, it writes only that one; before, it makes a new one.
    const bool made = !m_path.empty() && m_named_path == named;
    if (made) {
        const QFileInfo existing(QString::fromStdString(m_path));
        if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
            return writer_error(ErrorCases::INVALID_PARAM, m_path + " is not a plain file");
    }
    const int first_index = before.empty() ? 0 : before.rbegin()->first + 1;
    const int index = first_index + static_cast<int>(added.size()) - 1;
    std::string failure;
    // The new entries, each but the last without its session-wide lists and followed by the separator.
    std::string added_text;
    for (std::size_t i = 0; i + 1 < added.size(); ++i) {
        SessionEntry earlier = added[i];
        drop_session_wide_lists(earlier);
        const auto text = entry_text(first_index + static_cast<int>(i), earlier, failure);
        if (!text)
            return writer_error(ErrorCases::INVALID_PARAM, failure);
        added_text += *text;
        added_text += ENTRY_SEPARATOR;
    }
    const std::size_t last = added_text.size();
    const auto last_text = entry_text(index, added.back(), failure, &m_action_evs, &m_hand_evs);
    if (!last_text)
        return writer_error(ErrorCases::INVALID_PARAM, failure);
    added_text += *last_text;
    std::optional<std::string> previous_text;
    if (!before.empty()) {
        SessionEntry previous = before.rbegin()->second;
        drop_session_wide_lists(previous);
        previous_text = entry_text(before.rbegin()->first, previous, failure);
        if (!previous_text)
            return writer_error(ErrorCases::INVALID_PARAM, failure);
    }

    std::lock_guard<SessionFileLock> lock(session_file_lock());
    if (made) {
        restore_interrupted_session_file(m_path);
        if (previous_text && m_last_index == before.rbegin()->first) {
            if (auto patched = patch(m_path, index, *previous_text, added_text, last))
                return *patched;
        }
    }

    std::string text = DOCUMENT_START;
    for (auto it = before.begin(); it != before.end() && std::next(it) != before.end(); ++it) {
        const auto entry = entry_text(it->first, it->second, failure);
        if (!entry)
            return writer_error(ErrorCases::INVALID_PARAM, failure);
        text += *entry;
        text += ENTRY_SEPARATOR;
    }
    if (previous_text) {
        text += *previous_text;
        text += ENTRY_SEPARATOR;
    }
    const std::size_t tail_offset = text.size() + last;
    text += added_text;
    text += DOCUMENT_END;
    if (made) {
        if (auto error = replace_file(QString::fromStdString(m_path), text))
            return error;
    } else {
        std::string created;
        if (auto error = create_session_file(named, text, created))
            return error;
        m_path = created;
        m_named_path = named;
    }
    m_size = text.size();
    m_tail_offset = tail_offset;
    m_tail = text.substr(tail_offset);
    m_last_index = index;
    m_written = text.size();
    return std::nullopt;
}

// No value when the file is no longer as this writer left it (the caller then replaces it whole);
// otherwise the outcome of rewriting its end.
std::optional<std::optional<Error>> SessionFileWriter::patch(const std::string& path, int index,
    const std::string& previous, const std::string& added, std::size_t last)
{
    const QString target = QString::fromStdString(path);
    const QFileInfo info(target);
    if (!info.isFile() || info.isSymLink() || static_cast<std::uint64_t>(info.size()) != m_size)
        return std::nullopt;
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite))
        return std::nullopt;
    const auto offset = static_cast<qint64>(m_tail_offset);
    if (!file.seek(offset)
        || file.read(static_cast<qint64>(m_tail.size())) != QByteArray::fromStdString(m_tail))
        return std::nullopt;

    // Kept until the new end is on disk, so an interrupted rewrite can be undone when the file is next
    // read or written; without it the file is replaced whole instead.
    const std::string record_path = session_restore_path(path);
    if (!write_new_file_synced(record_path, session_restore_text(m_tail_offset, m_tail)))
        return std::nullopt;
    sync_folder_of(record_path);

    std::string bytes;
    bytes.reserve(previous.size() + added.size() + 8);
    bytes += previous;
    bytes += ENTRY_SEPARATOR;
    bytes += added;
    bytes += DOCUMENT_END;
    const auto size = static_cast<qint64>(bytes.size());
    const bool written = file.seek(offset) && file.write(bytes.data(), size) == size && file.flush()
        && (offset + size >= static_cast<qint64>(m_size) || file.resize(offset + size))
        && sync_file(file.handle()) == 0;
    if (!written) {
        const std::string why = file.errorString().toStdString();
        // The old end goes back where it was; a file that cannot be mended is replaced whole next time.
        const auto old_size = static_cast<qint64>(m_tail.size());
        const bool restored = file.seek(offset) && file.write(m_tail.data(), old_size) == old_size
            && file.resize(static_cast<qint64>(m_size)) && file.flush() && sync_file(file.handle()) == 0;
        if (restored)
            ::unlink(record_path.c_str());
        else
            m_last_index.reset();
        return std::optional<Error>(
            writer_error(ErrorCases::UNREACHABLE, "cannot write " + path + ": " + why));
    }
    ::unlink(record_path.c_str());
    const std::size_t kept = previous.size() + std::char_traits<char>::length(ENTRY_SEPARATOR) + last;
    m_size = static_cast<std::uint64_t>(offset + size);
    m_tail_offset += kept;
    m_tail = bytes.substr(kept);
    m_last_index = index;
    m_patched = true;
    m_written = bytes.size();
    return std::optional<Error>();
}

std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin)
{
    return write_session_file(history, session_name, session_begin, SESSION_HISTORIES_PATH());
}

namespace {

std::optional<SessionHistory> history_from_text(std::string_view text, const std::string& name,
    std::string* failure, StepReading steps = StepReading::BUILD,
    std::map<int, std::uint64_t>* cells_digests = nullptr)
{
    std::string reason;
    auto history = session_history_from_text(text, &reason, steps, cells_digests);
    if (!history) {
        set_failure(failure, name + ": " + reason);
        return std::nullopt;
    }
    // Every hand of a session names it: a name is checked once while the hands repeat it.
    const std::string* checked = nullptr;
    for (const auto& [index, entry] : *history) {
        if (checked && *checked == entry.session_settings.session_name)
            continue;
        checked = &entry.session_settings.session_name;
        if (!is_valid_session_name(entry.session_settings.session_name)) {
            const std::string hand = std::to_string(index);
            const DocumentPath document;
            const DocumentPath in_hand(document, hand);
            const DocumentPath in_settings(in_hand, ENTRY_FIELDS.name(EntryField::SESSION_SETTINGS));
            const DocumentPath at(in_settings, SETTINGS_FIELDS.name(SettingsField::SESSION_NAME));
            set_failure(failure,
                name + ": " + at.text() + " \"" + entry.session_settings.session_name + "\" is not allowed");
            return std::nullopt;
        }
    }
    return history;
}

} // namespace

std::string session_restore_path(const std::string& session_path)
{
    return session_path + SESSION_RESTORE_SUFFIX;
}

std::string session_restore_text(std::uint64_t offset, std::string_view old_tail)
{
    std::string text = RESTORE_HEADER;
    text += std::to_string(offset) + " " + std::to_string(offset + old_tail.size()) + "\n";
    text += old_tail;
    return text;
}

void restore_interrupted_session_file(const std::string& session_path)
{
    const std::string record_path = session_restore_path(session_path);
    struct stat record_status { };
    if (::lstat(record_path.c_str(), &record_status) != 0)
        return;
    const std::string name = file_name_of(session_path);
    auto drop = [&](const std::string& why) {
        oprint(WRITER_TAG, "Restore record of", name, "dropped:", why);
        ::unlink(record_path.c_str());
    };
    if (S_ISLNK(record_status.st_mode))
        return drop("a link, not read");
    if (!S_ISREG(record_status.st_mode)) {
        // Not ours to remove; the writer then replaces the file whole instead of rewriting its end.
        oprint(WRITER_TAG, "Restore record of", name, "is not a plain file, left alone");
        return;
    }
    std::string record_bytes;
    bool too_large = false;
    if (static_cast<std::uint64_t>(record_status.st_size) > MAX_SESSION_RESTORE_SIZE
        || !read_bounded(record_path, MAX_SESSION_RESTORE_SIZE, record_bytes, too_large))
        return drop(too_large || static_cast<std::uint64_t>(record_status.st_size) > MAX_SESSION_RESTORE_SIZE
                ? "larger than " + std::to_string(MAX_SESSION_RESTORE_SIZE) + " bytes"
                : std::string("cannot be read"));
    const auto record = parse_restore_record(record_bytes);
    if (!record)
        return drop("not a restore record");

    struct stat file_status { };
    if (::lstat(session_path.c_str(), &file_status) != 0 || !S_ISREG(file_status.st_mode))
        return drop("the session file is missing or not a plain file");
    std::string text;
    if (!read_bounded(session_path, MAX_SESSION_FILE_SIZE, text, too_large))
        return drop("the session file cannot be read");
    // A rewrite that got to its end, or never began, left a whole file: that one stays.
    // Whether the file reads is all that counts here: its steps need not be built.
    if (history_from_text(text, name, nullptr, StepReading::CHECK))
        return drop("the session file is whole");
    if (text.size() < record->offset)
        return drop("the session file is shorter than the record's offset");
    text.resize(static_cast<std::size_t>(record->offset));
    text += record->old_tail;
    if (!history_from_text(text, name, nullptr, StepReading::CHECK))
        return drop("the old end does not make the file a session again");

    const int fd = ::open(session_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool mended = fd >= 0;
    if (mended) {
        mended = ::lseek(fd, static_cast<off_t>(record->offset), SEEK_SET) >= 0
            && write_all_to(fd, record->old_tail.data(), record->old_tail.size())
            && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && sync_file(fd) == 0;
        mended = ::close(fd) == 0 && mended;
    }
    if (!mended) {
        // The record stays for the next attempt.
        eprint(WRITER_TAG, name, "could not be given back its end before an interrupted write");
        return;
    }
    ::unlink(record_path.c_str());
    oprint(WRITER_TAG, name, "given back its end from before an interrupted write");
}

namespace {

bool has_restore_record(const std::string& path)
{
    struct stat status { };
    return ::lstat(session_restore_path(path).c_str(), &status) == 0;
}

// The file's bytes after an interrupted rewrite of its end was undone, under the file lock, as `text`
// at the front of `buffer`; `stamp`, when asked for, is taken under the same lock, so it belongs to
// exactly these bytes.
bool read_session_bytes(const std::string& path, std::string& buffer, std::string_view& text,
    std::string* failure, std::optional<SessionFileStamp>* stamp = nullptr)
{
    const auto name = file_name_of(path);
    // A restore record is only made and removed under the lock held alone: one not there while the
    // lock is shared stays away until the read is done.
    std::shared_lock<SessionFileLock> shared(session_file_lock());
    std::unique_lock<SessionFileLock> alone;
    if (has_restore_record(path)) {
        shared.unlock();
        alone = std::unique_lock<SessionFileLock>(session_file_lock());
        restore_interrupted_session_file(path);
    }
    if (stamp)
        *stamp = stamp_of(path);
    bool too_large = false;
    std::size_t size = 0;
    const bool read = read_bounded_into(path, MAX_SESSION_FILE_SIZE, buffer, size, too_large);
    text = std::string_view(buffer.data(), size);
    if (!read) {
        std::ifstream probe(path, std::ios::binary);
        set_failure(failure,
            too_large ? name + ": larger than " + std::to_string(MAX_SESSION_FILE_SIZE) + " bytes"
                      : name + (probe ? ": cannot be read" : ": cannot be opened"));
        return false;
    }
    return true;
}

// A history read with StepReading::CHECK, each hand told where its steps are.
std::optional<SessionHistory> listed_history(
    std::string_view text, const std::string& path, std::string* failure)
{
    auto history = history_from_text(text, file_name_of(path), failure, StepReading::CHECK);
    if (history) {
        const auto file = std::make_shared<const std::string>(path);
        for (auto& [index, entry] : *history)
            if (entry.current_hand_infos.unread)
                entry.current_hand_infos.unread->file = file;
    }
    return history;
}

} // namespace

std::optional<SessionHistory> read_session_file(
    const std::string& path, std::string* failure, StepReading steps)
{
    std::string buffer;
    std::string_view text;
    if (!read_session_bytes(path, buffer, text, failure))
        return std::nullopt;
    if (steps == StepReading::CHECK)
        return listed_history(text, path, failure);
    return history_from_text(text, file_name_of(path), failure);
}

std::optional<HandRecord> StepReader::with_steps(const HandRecord& record, std::string* failure)
{
    if (!record.unread)
        return record;
    const UnreadHand& place = *record.unread;
    const std::string path = place.file ? *place.file : std::string();
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        File file;
        std::string buffer;
        std::string_view text;
        if (read_session_bytes(path, buffer, text, &file.failure))
            file.history = history_from_text(
                text, file_name_of(path), &file.failure, StepReading::BUILD, &file.cells_digests);
        it = m_files.emplace(path, std::move(file)).first;
    }
    const File& file = it->second;
    if (!file.history) {
        set_failure(failure, file.failure);
        return std::nullopt;
    }
    const auto entry = file.history->find(place.hand);
    const auto digest = file.cells_digests.find(place.hand);
    // The file may have been rewritten since the list was read: only the same hand lends its steps.
    if (entry == file.history->end() || digest == file.cells_digests.end()
        || digest->second != place.cells_digest) {
        set_failure(failure,
            file_name_of(path) + ": hand " + std::to_string(place.hand)
                + " is no longer the one the list showed");
        return std::nullopt;
    }
    HandRecord out = entry->second.current_hand_infos;
    out.unread.reset();
    return out;
}

SessionLoadResult load_sessions_from(const std::string& folder)
{
    SessionLoadResult result;
    std::map<std::string, FoundFile> found;
    collect_session_files(folder, found, result.failures);
    for (const auto& skipped : result.failures)
        oprint("Loading GTO Trainer sessions failed with:", skipped);
    for (const auto& [name, file] : found) {
        std::string failure;
        auto history = read_session_file(file.path, &failure);
        if (!history) {
            oprint("Loading GTO Trainer sessions failed with:", failure);
            result.failures.push_back(failure);
            continue;
        }
        result.sessions.emplace(name, std::move(*history));
    }
    return result;
}

struct SessionFileCache::Known {
    SessionFileStamp stamp;
    SharedSessionHistory history; // empty when the file failed
    std::string failure;
};

SharedSessionLoad SessionFileCache::load(const std::string& folder, const SessionLoadProgress& progress)
{
    std::lock_guard<std::mutex> cache_lock(m_mutex);
    SharedSessionLoad result;
    std::map<std::string, FoundFile> found;
    collect_session_files(folder, found, result.failures);
    for (const auto& skipped : result.failures)
        oprint("Loading GTO Trainer sessions failed with:", skipped);

    // Files unchanged since the last load keep their parsed history; the others are parsed below.
    struct Slot {
        const std::string* name;
        std::string path;
        std::optional<SessionFileStamp> stamp;
        std::shared_ptr<const Known> entry;
    };
    std::vector<Slot> slots;
    slots.reserve(found.size());
    std::vector<std::size_t> to_parse;
    for (const auto& [name, file] : found) {
        Slot slot { &name, file.path, file.stamp, nullptr };
        const auto before = m_known.find(slot.path);
        if (slot.stamp && before != m_known.end() && before->second->stamp == *slot.stamp
            && !has_restore_record(slot.path))
            slot.entry = before->second;
        else
            to_parse.push_back(slots.size());
        slots.push_back(std::move(slot));
    }

    // Parsing is most of a load: a few threads share it. Each file is read under the file lock and
    // parsed outside it.
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> parsed { 0 };
    std::atomic<bool> stop { false };
    // Each thread reads every file into one buffer of its own.
    const auto parse_next = [&](std::string& buffer) -> bool {
        const std::size_t at = next.fetch_add(1);
        if (at >= to_parse.size() || stop.load())
            return false;
        Slot& slot = slots[to_parse[at]];
        auto fresh = std::make_shared<Known>();
        std::string_view text;
        if (read_session_bytes(slot.path, buffer, text, &fresh->failure, &slot.stamp)) {
            // The list, its summaries and the statistics need no steps: a review reads them.
            if (auto history = listed_history(text, slot.path, &fresh->failure))
                fresh->history = std::make_shared<const SessionHistory>(std::move(*history));
        }
        fresh->stamp = slot.stamp.value_or(SessionFileStamp {});
        slot.entry = std::move(fresh);
        ++parsed;
        return true;
    };
    const std::size_t unchanged = slots.size() - to_parse.size();
    const auto keep_going = [&] {
        if (progress && !progress(unchanged + parsed.load(), slots.size()))
            stop = true;
        return !stop.load();
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One a core: they run below the interface thread's priority, so it gets its share when it has work.
    const std::size_t threads_wanted = std::clamp<std::size_t>(cores, 1, MAX_PARSE_THREADS);
    const std::size_t helpers = to_parse.size() < 8 ? 0 : threads_wanted - 1;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back([&] {
            std::string buffer;
            while (parse_next(buffer)) { }
        });
    std::string buffer;
    while (keep_going() && parse_next(buffer)) { }
    for (auto& thread : threads)
        thread.join();
    if (stop.load() || (progress && !progress(slots.size(), slots.size()))) {
        result.stopped = true;
        return result;
    }
    result.files_parsed = parsed.load();

    std::map<std::string, std::shared_ptr<const Known>> known;
    for (Slot& slot : slots) {
        if (slot.entry->history) {
            result.sessions.emplace(*slot.name, slot.entry->history);
        } else {
            oprint("Loading GTO Trainer sessions failed with:", slot.entry->failure);
            result.failures.push_back(slot.entry->failure);
        }
        // A file that could not be stamped is read again next time.
        if (slot.stamp)
            known.emplace(slot.path, std::move(slot.entry));
    }
    m_known = std::move(known);
    return result;
}

namespace {

SessionFileCache& session_file_cache()
{
    static SessionFileCache cache;
    return cache;
}

} // namespace

SharedSessionHistories load_gto_trainer_sessions(const SessionLoadProgress& progress)
{
    auto result = session_file_cache().load(SESSION_HISTORIES_PATH(), progress);
    if (result.stopped)
        return SESSION_HISTORIES();
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    g_sessions = result.sessions;
    g_load_failures = std::move(result.failures);
    return std::move(result.sessions);
}

std::vector<std::string> SESSION_LOAD_FAILURES()
{
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    return g_load_failures;
}

SharedSessionHistories SESSION_HISTORIES()
{
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    return g_sessions;
}

} // namespace tv
