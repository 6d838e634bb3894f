#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// Keys of the settings file read or written by the foundation.
inline constexpr const char* CONFIG_KEY_LANGUAGE = "language";
inline constexpr const char* CONFIG_KEY_KEEP_ME_LOGGED_IN = "keep_me_logged_in";
inline constexpr const char* CONFIG_KEY_FOLD_COLOR = "betting_option_fold_color";
inline constexpr const char* CONFIG_KEY_CHECK_CALL_COLOR = "betting_option_check_call_color";
inline constexpr const char* CONFIG_KEY_ALL_IN_COLOR = "betting_option_all_in_color";
inline constexpr const char* CONFIG_KEY_BET_START_COLOR = "betting_option_bet_start_color";
inline constexpr const char* CONFIG_KEY_BET_END_COLOR = "betting_option_bet_end_color";

// Path of Resources/config.txt; empty until start-up sets it (then every read finds nothing).
void set_config_file_path(const std::string& path);
std::string config_file_path();

// The one lock every read and rewrite of the settings file takes, so no reader sees a half-written
// file and two rewrites never interleave. Recursive so a caller can hold it across several calls.
std::recursive_mutex& config_file_mutex();

// One line split as the file format says: the line without surrounding blanks, key part before the
// first "=", value between the first and the second "=" (or up to the end). No "=" gives no value.
struct ConfigLineParts {
    std::string key_part;
    std::optional<std::string> value;
};
ConfigLineParts split_config_line(const std::string& line);

// True when the key's name occurs anywhere in the line's key part (containment, not equality).
bool config_line_matches(const std::string& line, const std::string& key);

// The file is read again only when its stamp (inode, size, modification and change time) differs
// from the last read, right after the program's own rewrite, or while it was changed moments ago;
// otherwise a lookup costs one stat. The number changes whenever what a lookup returns may have.
std::uint64_t config_generation();
// While one is alive on a thread, that thread's lookups share one look at the file: the first lookup
// checks the stamp, the rest take the cache as it is (the program's own rewrites still show at once).
// A paint pass or the handling of one answer opens one, so its hundreds of lookups cost one stat and
// a file changed meanwhile shows from the next pass on. Passes nest.
class ConfigLookupPass {
public:
    ConfigLookupPass();
    ~ConfigLookupPass();
    ConfigLookupPass(const ConfigLookupPass&) = delete;
    ConfigLookupPass& operator=(const ConfigLookupPass&) = delete;
};

// How often the file was read since start (a measure for tests and benchmarks).
std::uint64_t config_file_reads();

// The value of the last matching line, or nothing when no line matches or the file cannot be read.
std::optional<std::string> read_config_value(const std::string& key);

// The language rule: the first line containing "language" anywhere decides; its value is the text
// between the first and second "=" with only the line end removed. "en" when no line names it.
std::string read_language();

// keep_me_logged_in: only the exact text "True" means true.
bool read_keep_me_logged_in();

// Rewrites the whole file atomically: every line matching a key gets its value part replaced by
// what the function returns for the old value (nullopt leaves the line alone). Keys are applied in
// order. A key without a matching line adds nothing. False (and an Error logged) when the file
// cannot be read or written; the old file then stays as it was.
using ConfigValueRewrite = std::function<std::optional<std::string>(const std::string& old_value)>;
bool rewrite_config_lines(const std::vector<std::pair<std::string, ConfigValueRewrite>>& rewrites);

// Sets the value of every line matching the key.
bool rewrite_config_value(const std::string& key, const std::string& value);

// keep_me_logged_in = "True" / "False" in the file only; the value in memory stays as read at start.
bool set_keep_me_logged_in_flag(bool value);

// Start-up migration of old default betting colours; rewrites the file also when nothing changes.
bool update_config_values();

// The rewrite applied to text already in memory (exposed for tests): lines keep their line ends.
std::string rewrite_config_text(
    const std::string& text, const std::vector<std::pair<std::string, ConfigValueRewrite>>& rewrites);

} // namespace tv
