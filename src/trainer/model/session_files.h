#pragma once

#include "foundation/error.h"
#include "trainer/model/session_text_reader.h"
#include "trainer/model/trainer_records.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Files above this size are never read.
inline constexpr std::uintmax_t MAX_SESSION_FILE_SIZE = 64ull * 1024 * 1024;
inline constexpr const char* SESSION_FILE_SUFFIX = ".txt";
// Longest session name in bytes of UTF-8.
inline constexpr std::size_t MAX_SESSION_NAME_BYTES = 200;

// Session file name to its hands.
using SessionHistories = std::map<std::string, SessionHistory>;
// The same, each session parsed once and shared read-only by every reader of the loaded sessions.
using SharedSessionHistory = std::shared_ptr<const SessionHistory>;
using SharedSessionHistories = std::map<std::string, SharedSessionHistory>;

// A name the settings page lets through: not empty, at most 200 bytes, no control character and none
// of / \ , : . < > " | ? *, so it can never leave the session folder.
bool is_valid_session_name(std::string_view name);

// "Dec-14-2026 10:40:09", the month in English whatever the locale.
std::string format_session_begin(int year, int month, int day, int hour, int minute, int second);
// Running time as H:MM:SS.
std::string format_session_duration(long long seconds);

// Name, "_", the begin as %m_%d_%y-%H_%M_%S, ".txt": "Session-Default_12_14_26-10_40_09.txt".
// No value (and the reason in failure) for a bad name or a begin not of the form above.
std::optional<std::string> session_file_name(
    std::string_view session_name, std::string_view session_begin, std::string* failure = nullptr);

// Which of the sessions with one name and begin a file name holds: 1 for "<name>_<begin>.txt", n for
// "<name>_<begin>-n.txt", the name a later session of the same second takes.
int session_file_number(std::string_view file_name);

// Parses one JSON document strictly: UTF-8, no duplicate key in any object, finite numbers only,
// nesting at most 64 deep. No value (and the reason) otherwise.
std::optional<Json> parse_json_strictly(std::string_view text, std::string* failure = nullptr);

// The session file's text: one JSON object, each entry on a line of its own. No value (and the reason)
// when a number is not finite.
std::optional<std::string> session_file_text(const SessionHistory& history, std::string* failure = nullptr);

// Rewrites the session's whole file in the folder (created when missing) in one atomic replace.
// An Error (already logged) when the name or begin is bad, a number is not finite, or the file cannot
// be written; the old file is then left as it was.
std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin, const std::string& folder);
// The same in SESSION_HISTORIES_PATH.
std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin);

// Entries before a session's last carry no copies of the session-wide lists (action_evs and hand_evs
// of the statistics, situation and board of the settings): readers take those from the last entry
// alone, and without the copies a file grows with its hands rather than with their square.
void drop_session_wide_lists(SessionEntry& entry);
// Adds `entry` after the last entry, which gives up its session-wide lists.
void append_session_entry(SessionHistory& history, SessionEntry entry);

// Before the end of a session file is rewritten in place, its old end is kept beside it in
// "<file name>.restore" (never ".txt", so the folder walk passes it by), until the new end is on disk.
inline constexpr const char* SESSION_RESTORE_SUFFIX = ".restore";
// Larger restore records are never read.
inline constexpr std::uint64_t MAX_SESSION_RESTORE_SIZE = 16ull * 1024 * 1024;
std::string session_restore_path(const std::string& session_path);
// The record's bytes: a header line, the offset and the file's size before the rewrite, then the old end.
std::string session_restore_text(std::uint64_t offset, std::string_view old_tail);
// With a restore record beside `session_path`: a file that no longer reads as a session gets its old
// end back; a record that does not fit (garbage, too large, the file whole or not mendable with it)
// is dropped with a log line and the file left as it is. The record is gone afterwards either way
// unless the file cannot be written. Called before a session file is read or written.
void restore_interrupted_session_file(const std::string& session_path);

// The calls the session files make where file systems differ and disks are slow, each answering as the
// system call does (-1 and errno on failure). A test puts its own in their place to play a file system
// without no-replace renames or hard links, or a slow disk.
struct SessionFileCalls {
    // renameat2 with RENAME_NOREPLACE.
    std::function<int(const char* from, const char* to)> rename_noreplace;
    std::function<int(const char* from, const char* to)> link;
    // fdatasync of a file, fsync of a folder.
    std::function<int(int fd)> sync;
};
// Puts `calls` in place (an empty member: the system's own) and gives back what was in place before.
SessionFileCalls set_session_file_calls(SessionFileCalls calls);

// The lock of the session files: held alone while one is written or mended, shared while one is read.
// A writer that waits goes before the reads that ask after it, so a stream of list reads never keeps
// a hand from its file; reads go on side by side otherwise.
class SessionFileLock {
public:
    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_readers = 0;
    int m_waiting_writers = 0;
    bool m_writer = false;
};
SessionFileLock& session_file_lock();

// Keeps one session's file up to date hand by hand. A session's first write makes a new file: when a file
// of the session's name is there already (another window begun in the same second), the session takes
// the name with "-2", "-3", ... before ".txt", and from then on writes only the file it made. While the file
// is as this writer left it, adding a hand rewrites only the bytes from the last entry on, so the cost
// follows one entry rather than the whole session, with the old end kept in a restore record until the new
// one is on disk; otherwise (first write, a file changed or replaced meanwhile) the whole file is replaced
// atomically. Either way the file holds exactly session_file_text of the session.
class SessionFileWriter {
public:
    explicit SessionFileWriter(std::string folder);

    // Writes `before` with `added` appended under the next indexes, every entry before the last without
    // its session-wide lists (as append_session_entry leaves them). `before` must be the history of the
    // previous call with what that call added. An Error (already logged) as write_session_file gives;
    // the old content then stays.
    std::optional<Error> append(const SessionHistory& before, const std::vector<SessionEntry>& added,
        const std::string& session_name, const std::optional<std::string>& session_begin);
    std::optional<Error> append(const SessionHistory& before, const SessionEntry& added,
        const std::string& session_name, const std::optional<std::string>& session_begin)
    {
        return append(before, std::vector<SessionEntry> { added }, session_name, session_begin);
    }

    // The file this writer made and its size; empty before the first write.
    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }
    // Whether the last append rewrote only the file's end, and how many bytes it wrote.
    bool last_write_patched() const { return m_patched; }
    std::uint64_t last_written_bytes() const { return m_written; }

    // The text of one growing list of numbers ("[a,b,c]" as the JSON dump writes it), kept from one
    // call to the next: a list that only grew costs its new numbers, not all of them again.
    class GrowingListText {
    public:
        const std::string& text_of(const std::vector<double>& values);

    private:
        std::vector<double> m_values;
        std::string m_text;
    };

private:
    // `added` holds the new entries, each followed by the separator but the last, which starts at `last`.
    std::optional<std::optional<Error>> patch(const std::string& path, int index, const std::string& previous,
        const std::string& added, std::size_t last);

    std::string m_folder;
    std::string m_path;
    std::string m_named_path; // the path the session's name and begin give, before any suffix
    std::uint64_t m_size = 0;
    // Where the last entry's text starts, and the bytes from there to the end.
    std::uint64_t m_tail_offset = 0;
    std::string m_tail;
    std::optional<int> m_last_index;
    bool m_patched = false;
    std::uint64_t m_written = 0;
    // The newest entry's session-wide lists grow by a few numbers a hand and make most of its text.
    GrowingListText m_action_evs;
    GrowingListText m_hand_evs;
};

// One file read and checked, after an interrupted rewrite of its end was undone: no value and the
// reason when it cannot be read or is no session history. Read with StepReading::CHECK, every hand's
// record names this file and its index in `unread` instead of holding its cells and steps.
std::optional<SessionHistory> read_session_file(
    const std::string& path, std::string* failure = nullptr, StepReading steps = StepReading::BUILD);

// Gives records read for the session list their cells and steps again, for a review: each file named is
// read whole once, and a hand takes the file's entry of its index while that entry's cells have the same
// text. Files are read when first asked for, under the writers' lock.
class StepReader {
public:
    // The record with its cells and steps and without `unread` (as it is when it had none). No value and
    // the reason when the file cannot be read, is no session history any more, or no longer holds the hand.
    std::optional<HandRecord> with_steps(const HandRecord& record, std::string* failure = nullptr);

private:
    struct File {
        std::optional<SessionHistory> history;
        std::map<int, std::uint64_t> cells_digests;
        std::string failure;
    };
    std::map<std::string, File> m_files;
};

struct SessionLoadResult {
    SessionHistories sessions;
    std::vector<std::string> failures; // one text per file left out
};

// Every ".txt" file of the folder and the folders below, by bare name (a later folder's file of the
// same name wins). Links, special files and files over MAX_SESSION_FILE_SIZE are skipped; each file
// that fails logs "Loading GTO Trainer sessions failed with: <reason>" (console and log.txt) and is
// left out.
SessionLoadResult load_sessions_from(const std::string& folder);

// Reports files done of files found; false stops the load after the current file.
using SessionLoadProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct SharedSessionLoad {
    SharedSessionHistories sessions;
    std::vector<std::string> failures; // one text per file left out
    std::size_t files_parsed = 0; // files read and parsed by this load; the rest were unchanged
    bool stopped = false; // the progress callback stopped it; the result is partial
};

// Loads a folder as load_sessions_from does, but remembers every file it parsed with its size, times and
// inode: a later load parses only the files that changed since, and hands out the same shared history
// for the others. The hands' steps are checked as strictly but not kept (StepReading::CHECK). A file
// with a restore record beside it is always read again. Safe to use from any thread; a file is read
// under the same lock as the writers of this file take.
class SessionFileCache {
public:
    SharedSessionLoad load(const std::string& folder, const SessionLoadProgress& progress = {});

private:
    struct Known;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Known>> m_known; // by path
};

// Reads SESSION_HISTORIES_PATH (files unchanged since the last load are not read again), replaces
// SESSION_HISTORIES with the result and returns it. A load stopped by `progress` changes nothing.
SharedSessionHistories load_gto_trainer_sessions(const SessionLoadProgress& progress = {});
// The sessions of the last load; empty before the first.
SharedSessionHistories SESSION_HISTORIES();
// The files the last load left out, one reason each (also in log.txt); empty before the first.
std::vector<std::string> SESSION_LOAD_FAILURES();

} // namespace tv
