#include "foundation/settings.h"

#include "foundation/regular_file.h"

#include "foundation/error.h"

#include <QSaveFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

namespace tv {
namespace {

std::string& stored_config_path()
{
    static std::string path;
    return path;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the value part of a line sits, in the line as read (line end included).
struct ValueSpan {
    bool has_value = false;
    std::size_t key_begin = 0;
    std::size_t key_end = 0;
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
};

ValueSpan locate_value(const std::string& line)
{
    ValueSpan span;
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && is_blank(line[begin]))
        ++begin;
    while (end > begin && is_blank(line[end - 1]))
        --end;
    span.key_begin = begin;
    const std::size_t first = line.find('=', begin);
    if (first == std::string::npos || first >= end) {
        span.key_end = end;
        return span;
    }
    span.has_value = true;
    span.key_end = first;
    span.value_begin = first + 1;
    const std::size_t second = line.find('=', span.value_begin);
    span.value_end = (second == std::string::npos || second >= end) ? end : second;
    return span;
}

bool span_matches(const std::string& line, const ValueSpan& span, const std::string& key)
{
    return line.substr(span.key_begin, span.key_end - span.key_begin).find(key) != std::string::npos;
}

// Lines with their line ends, as the file holds them.
std::vector<std::string> split_lines_keeping_ends(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t stop = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

std::optional<std::string> read_whole_file(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    // A settings file is small; a FIFO or folder in its place must not hang or be taken as empty.
    FileContent file = read_regular_file(path, 1024 * 1024);
    return file.ok() ? std::move(file.bytes) : std::nullopt;
}

// What identifies one version of the file on disk. A rewrite through a temporary file changes the
// inode; an edit in place changes the modification time or the size.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && mtime_ns == o.mtime_ns && ctime_ns == o.ctime_ns;
    }
};

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStamp stamp_of(const std::string& path)
{
    FileStamp stamp;
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.mtime_ns = nanoseconds(info.st_mtim);
    stamp.ctime_ns = nanoseconds(info.st_ctim);
    return stamp;
}

// File times advance in coarse steps, so a second edit of the same size right after the first can
// keep the stamp. A file changed this recently is read again at the next lookup.
constexpr std::int64_t FRESH_FILE_NS = 100 * 1000000;

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The parsed file as last read, guarded by the settings lock.
struct ConfigCache {
    bool valid = false;
    bool trusted = false; // false while the file's stamp could still hide a newer edit
    FileStamp stamp;
    std::optional<std::string> text;
    std::vector<std::string> lines;
    std::vector<ConfigLineParts> parts;
    std::uint64_t generation = 0;
    std::uint64_t file_reads = 0;
};

ConfigCache& config_cache()
{
    static ConfigCache cache;
    return cache;
}

void invalidate_cache_locked()
{
    ConfigCache& cache = config_cache();
    cache.valid = false;
    cache.text.reset();
    cache.lines.clear();
    cache.parts.clear();
    ++cache.generation;
}

void log_settings_error(const std::string& what)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::UNDEFINED, ErrorProperties::CRITICAL, "[SETTINGS] " + what);
}

// The lookup passes open on this thread, and whether the file was looked at in the outermost one.
thread_local int t_pass_depth = 0;
thread_local bool t_pass_checked = false;

// Brings the cache up to date with the file: one stat when nothing changed, none inside a lookup
// pass that has already looked. The lock must be held.
const ConfigCache& refreshed_cache_locked()
{
    ConfigCache& cache = config_cache();
    if (t_pass_depth > 0) {
        if (t_pass_checked && cache.valid)
            return cache;
        t_pass_checked = true;
    }
    const std::string& path = stored_config_path();
    const FileStamp stamp = stamp_of(path);
    if (cache.valid && cache.trusted && stamp == cache.stamp)
        return cache;
    std::optional<std::string> text = stamp.exists ? read_whole_file(path) : std::nullopt;
    ++cache.file_reads;
    // The stamp is taken before the read: an edit during the read changes it again and is seen next time.
    const bool same_content = cache.valid && cache.text == text;
    cache.valid = true;
    cache.trusted = stamp.exists && now_ns() - stamp.mtime_ns > FRESH_FILE_NS;
    cache.stamp = stamp;
    if (same_content)
        return cache;
    cache.text = std::move(text);
    cache.lines = cache.text ? split_lines_keeping_ends(*cache.text) : std::vector<std::string>();
    cache.parts.clear();
    cache.parts.reserve(cache.lines.size());
    for (const std::string& line : cache.lines)
        cache.parts.push_back(split_config_line(line));
    ++cache.generation;
    return cache;
}

} // namespace

ConfigLookupPass::ConfigLookupPass()
{
    if (t_pass_depth++ == 0)
        t_pass_checked = false;
}

ConfigLookupPass::~ConfigLookupPass()
{
    if (--t_pass_depth == 0)
        t_pass_checked = false;
}

void set_config_file_path(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    stored_config_path() = path;
    invalidate_cache_locked();
}

std::uint64_t config_generation()
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    return refreshed_cache_locked().generation;
}

std::uint64_t config_file_reads()
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    return config_cache().file_reads;
}

std::string config_file_path()
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    return stored_config_path();
}

std::recursive_mutex& config_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

ConfigLineParts split_config_line(const std::string& line)
{
    const ValueSpan span = locate_value(line);
    ConfigLineParts parts;
    parts.key_part = line.substr(span.key_begin, span.key_end - span.key_begin);
    if (span.has_value)
        parts.value = line.substr(span.value_begin, span.value_end - span.value_begin);
    return parts;
}

bool config_line_matches(const std::string& line, const std::string& key)
{
    if (key.empty())
        return false;
    return span_matches(line, locate_value(line), key);
}

std::optional<std::string> read_config_value(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    const ConfigCache& cache = refreshed_cache_locked();
    if (!cache.text || key.empty())
        return std::nullopt;
    const std::optional<std::string>* found = nullptr;
    for (const ConfigLineParts& parts : cache.parts) {
        // A matching line without "=" is no setting; it does not clear an earlier value.
        if (parts.value && parts.key_part.find(key) != std::string::npos)
            found = &parts.value;
    }
    return found ? *found : std::nullopt;
}

std::string read_language()
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    const ConfigCache& cache = refreshed_cache_locked();
    if (!cache.text)
        return "en";
    for (std::string line : cache.lines) {
        if (line.find(CONFIG_KEY_LANGUAGE) == std::string::npos)
            continue;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find('=');
        if (first == std::string::npos)
            return {};
        const std::size_t second = line.find('=', first + 1);
        return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    return "en";
}

bool read_keep_me_logged_in()
{
    const std::optional<std::string> value = read_config_value(CONFIG_KEY_KEEP_ME_LOGGED_IN);
    return value && *value == "True";
}

std::string rewrite_config_text(
    const std::string& text, const std::vector<std::pair<std::string, ConfigValueRewrite>>& rewrites)
{
    std::vector<std::string> lines = split_lines_keeping_ends(text);
    for (const auto& [key, rewrite] : rewrites) {
        if (key.empty())
            continue;
        for (std::string& line : lines) {
            const ValueSpan span = locate_value(line);
            if (!span.has_value || !span_matches(line, span, key))
                continue;
            const std::string old_value = line.substr(span.value_begin, span.value_end - span.value_begin);
            const std::optional<std::string> new_value = rewrite(old_value);
            if (!new_value)
                continue;
            // An empty value sits right after the "=", which is the end of the line in the usual form.
            line.replace(span.value_begin, span.value_end - span.value_begin, *new_value);
        }
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (const std::string& line : lines)
        out += line;
    return out;
}

bool rewrite_config_lines(const std::vector<std::pair<std::string, ConfigValueRewrite>>& rewrites)
{
    std::lock_guard<std::recursive_mutex> lock(config_file_mutex());
    const std::string path = stored_config_path();
    const std::optional<std::string> text = read_whole_file(path);
    if (!text) {
        log_settings_error(
            "Could not read the settings file: " + (path.empty() ? std::string("(no path)") : path));
        return false;
    }
    const std::string updated = rewrite_config_text(*text, rewrites);

    // Temporary file and rename: a failed write leaves the old file as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        log_settings_error(
            "Could not rewrite the settings file " + path + ": " + file.errorString().toStdString());
        return false;
    }
    const qint64 written = file.write(updated.data(), static_cast<qint64>(updated.size()));
    if (written != static_cast<qint64>(updated.size())) {
        // Not committing discards the temporary file.
        log_settings_error(
            "Could not rewrite the settings file " + path + ": " + file.errorString().toStdString());
        return false;
    }
    const bool committed = file.commit();
    // Our own rewrite never waits for the file's stamp to show it.
    invalidate_cache_locked();
    if (!committed) {
        log_settings_error(
            "Could not rewrite the settings file " + path + ": " + file.errorString().toStdString());
        return false;
    }
    return true;
}

bool rewrite_config_value(const std::string& key, const std::string& value)
{
    return rewrite_config_lines(
        { { key, [value](const std::string&) { return std::optional<std::string>(value); } } });
}

bool set_keep_me_logged_in_flag(bool value)
{
    return rewrite_config_value(CONFIG_KEY_KEEP_ME_LOGGED_IN, value ? "True" : "False");
}

bool update_config_values()
{
    auto replace_old = [](std::string old_default, std::string new_default) -> ConfigValueRewrite {
        return [old_default = std::move(old_default), new_default = std::move(new_default)](
                   const std::string& value) -> std::optional<std::string> {
            if (value == old_default)
                return new_default;
            return std::nullopt;
        };
    };
    return rewrite_config_lines({
        { CONFIG_KEY_BET_START_COLOR, replace_old("#f58175", "#e9967a") },
        { CONFIG_KEY_BET_END_COLOR, replace_old("#c91f37", "#9f4236") },
        { CONFIG_KEY_ALL_IN_COLOR, replace_old("#8f1d21", "#8b0000") },
    });
}

} // namespace tv
