/*
 * Creates and upgrades the database when a store is opened, then answers lookups and changes with
 * short statements run through a small RAII wrapper. open comes first, because the other methods
 * rely on the tables, added columns and seeded features it sets up. Public methods hold the
 * store's mutex, the two find_by methods through find_user, while exec and judge_code leave
 * locking to their callers so they can run inside a locked transaction. A code goes in through
 * store_code, can be tested with check_code and is used up by register_with_code; the last two
 * share judge_code's verdict.
 */
#include "account_store.h"

#include "crypto_util.h"

#include <sqlite3.h>

#include <initializer_list>
#include <variant>

namespace tv::devserver {

namespace {

// Wrong tries are counted per code. With 0 to 4 counted the code is still compared; at 5 even the
// right code is answered with Expired.
constexpr int kMaxCodeAttempts = 5;

using Param = std::variant<std::int64_t, std::string>;

// One prepared statement with its parameters bound in order; finalised on scope exit.
class Statement {
public:
    // A failed prepare or bind only clears m_ok, and row() and run() then return false, so callers
    // need no separate check after construction. SQLite compiles just the first statement of the
    // text.
    Statement(sqlite3* db, const char* sql, std::initializer_list<Param> params)
    {
        m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK;
        // SQLite numbers parameters from 1, while result columns start at 0.
        int index = 1;
        for (const Param& p : params) {
            if (!m_ok)
                break;
            if (const auto* n = std::get_if<std::int64_t>(&p))
                m_ok = sqlite3_bind_int64(m_stmt, index, *n) == SQLITE_OK;
            else {
                const auto& s = std::get<std::string>(p);
                // SQLITE_TRANSIENT makes SQLite copy the text. The parameter list is a temporary
                // that is gone once the constructor's full expression ends, yet callers step the
                // statement later.
                m_ok
                    = sqlite3_bind_text(m_stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT)
                    == SQLITE_OK;
            }
            ++index;
        }
    }
    // After a failed prepare the pointer is null, which sqlite3_finalize accepts.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True while a row is available.
    bool row()
    {
        // False means either the end of the rows or an error; ok() tells them apart, since an
        // error clears m_ok and a normal end does not.
        if (!m_ok)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_ok = false;
        return rc == SQLITE_ROW;
    }
    bool run()
    {
        if (!m_ok)
            return false;
        const int rc = sqlite3_step(m_stmt);
        m_ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        return m_ok;
    }
    bool ok() const { return m_ok; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    // SQL NULL becomes an empty string, which is how a missing pending_hash reaches UserRecord as
    // "none". Like integer(), it is meaningful only after row() returned true.
    std::string text(int column) const
    {
        const auto* p = sqlite3_column_text(m_stmt, column);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column))
                 : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
};

struct SeedFeature {
    const char* name;
    const char* description;
    const char* icon;
    int required;
};

// Written by seed_features only into an empty features table, so edits here do not reach a
// database that already has features.
const SeedFeature kSeedFeatures[] = {
    { "Multiway Pots", "Solved postflop spots with three players seeing the flop.", "multiway", 150 },
    { "Node Locking", "Fix a strategy at one node and see how the rest of the tree adapts.", "nodelock",
        120 },
    { "Range Import", "Bring your own preflop ranges into the viewer and the trainer.", "import", 80 },
    { "Deeper Stacks", "Preflop and postflop solutions for effective stacks up to 100 big blinds.", "stacks",
        200 },
    { "Mobile Companion", "Review your training sessions on the phone.", "mobile", 250 },
};

} // namespace

// Returns null and fills `error` on failure. The setup steps are chained with &&, so the first
// failure stops the rest. Their order matters: tables exist before columns are added, and
// account_id exists before older rows are given one. Foreign keys are switched on here because
// SQLite keeps that setting per connection, and the cascades in votes depend on it.
std::unique_ptr<AccountStore> AccountStore::open(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(
            path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // The message must be read before the handle is closed. SQLite usually hands out a handle
        // even when opening fails, and it still has to be closed; null means it could not allocate
        // one.
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // The store owns the handle from here on, so the early return below closes it too. Plain new
    // is needed because the constructor is private and out of reach of std::make_unique.
    std::unique_ptr<AccountStore> store(new AccountStore(db));
    // Commits append to the write-ahead log without waiting for the disk: a killed process still
    // loses nothing committed, and a write costs about the same as a read, so a password reset
    // takes the same time whether or not the address has an account.
    const bool ok = store->exec("PRAGMA foreign_keys = ON") && store->exec("PRAGMA journal_mode = WAL")
        && store->exec("PRAGMA synchronous = NORMAL")
        && store->exec("CREATE TABLE IF NOT EXISTS users ("
                       " id INTEGER PRIMARY KEY,"
                       " username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                       " email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                       " password_hash TEXT NOT NULL,"
                       " generation INTEGER NOT NULL DEFAULT 0)")
        && store->exec("CREATE TABLE IF NOT EXISTS activation_codes ("
                       " email TEXT PRIMARY KEY COLLATE NOCASE,"
                       " code_hash TEXT NOT NULL,"
                       " expires_at INTEGER NOT NULL,"
                       " attempts INTEGER NOT NULL DEFAULT 0)")
        && store->exec("CREATE TABLE IF NOT EXISTS features ("
                       " id INTEGER PRIMARY KEY,"
                       " name TEXT NOT NULL UNIQUE,"
                       " description TEXT NOT NULL,"
                       " icon TEXT NOT NULL,"
                       " votes_required INTEGER NOT NULL)")
        && store->exec("CREATE TABLE IF NOT EXISTS votes ("
                       " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                       " feature_id INTEGER NOT NULL REFERENCES features(id) ON DELETE CASCADE)")
        && store->add_column("users", "account_id", "TEXT")
        && store->add_column("users", "pending_hash", "TEXT")
        && store->exec("UPDATE users SET account_id = lower(hex(randomblob(16))) WHERE account_id IS NULL")
        && store->seed_features();
    if (!ok) {
        // The handle is still open here: `store` closes it only when the function returns.
        error = std::string("cannot set up database ") + path + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    return store;
}

AccountStore::AccountStore(sqlite3* db)
    : m_db(db)
{
}

AccountStore::~AccountStore()
{
    // sqlite3_close refuses while statements are unfinalised. That holds here because each
    // Statement is local to a method and gone by now.
    sqlite3_close(m_db);
}

// Does not lock: register_with_code calls it with m_mutex held, and locking a std::mutex twice on
// one thread is not allowed. For a single statement without parameters.
bool AccountStore::exec(const char* sql)
{
    return Statement(m_db, sql, {}).run();
}

// Databases of earlier runs lack the newer columns.
bool AccountStore::add_column(const char* table, const char* column, const char* declaration)
{
    // Identifiers cannot be bound as parameters, so they are pasted into the SQL; pass literals
    // only, as open does. The temporary string need only live through the constructor, which
    // compiles it.
    Statement info(m_db, (std::string("PRAGMA table_info(") + table + ")").c_str(), {});
    // Column 1 of table_info holds the column's name. Looking first is needed because adding a
    // column that exists is an error.
    while (info.row())
        if (info.text(1) == column)
            return true;
    return exec((std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + declaration).c_str());
}

bool AccountStore::seed_features()
{
    Statement count(m_db, "SELECT COUNT(*) FROM features", {});
    // COUNT(*) yields a row even for an empty table, so no row here means the query failed.
    if (!count.row())
        return false;
    if (count.integer(0) > 0)
        return true;
    for (const auto& f : kSeedFeatures) {
        if (!Statement(m_db,
                "INSERT INTO features (name, description, icon, votes_required) VALUES (?, ?, ?, ?)",
                { std::string(f.name), std::string(f.description), std::string(f.icon),
                    std::int64_t(f.required) })
                 .run())
            return false;
    }
    return true;
}

// The query must select the seven columns in UserRecord's field order, because they are read by
// position. One row is enough, as username and email are both UNIQUE. Their NOCASE collation makes
// "Ann" find "ann", for ASCII letters. A failed query also gives nullopt.
std::optional<UserRecord> AccountStore::find_user(const char* sql, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement s(m_db, sql, { key });
    if (!s.row())
        return std::nullopt;
    return UserRecord { s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4), s.text(5), s.text(6) };
}

std::optional<UserRecord> AccountStore::find_by_name(const std::string& username)
{
    return find_user(
        "SELECT id, username, email, password_hash, generation, account_id, pending_hash FROM users"
        " WHERE username = ?",
        username);
}

std::optional<UserRecord> AccountStore::find_by_email(const std::string& email)
{
    return find_user(
        "SELECT id, username, email, password_hash, generation, account_id, pending_hash FROM users"
        " WHERE email = ?",
        email);
}

// The answer can be outdated by the time an account is inserted; the UNIQUE columns have the last
// word, and the insert then fails.
bool AccountStore::name_or_email_taken(const std::string& username, const std::string& email)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement s(m_db, "SELECT 1 FROM users WHERE username = ? OR email = ? LIMIT 1", { username, email });
    return s.row();
}

// False when the name or address is taken, by way of the UNIQUE constraints. random_hex(16) gives
// 32 hex digits, the same form open generates for older rows.
bool AccountStore::create_user(
    const std::string& username, const std::string& email, const std::string& password_hash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Statement(m_db,
        "INSERT INTO users (username, email, password_hash, account_id) VALUES (?, ?, ?, ?)",
        { username, email, password_hash, random_hex(16) })
        .run();
}

// One UPDATE changes all three columns, so a new hash is never stored without the generation
// moving on. True means the statement ran, even if no row has this id.
bool AccountStore::set_password(std::int64_t user_id, const std::string& password_hash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Statement(m_db,
        "UPDATE users SET password_hash = ?, pending_hash = NULL, generation = generation + 1 WHERE id = ?",
        { password_hash, user_id })
        .run();
}

bool AccountStore::set_pending_password(std::int64_t user_id, const std::string& password_hash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Statement(m_db, "UPDATE users SET pending_hash = ? WHERE id = ?", { password_hash, user_id })
        .run();
}

// Uses the same limits as judge_code, so a code reported as pending here is one that can still be
// accepted. Keep the two in step.
bool AccountStore::has_pending_code(const std::string& email, std::int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement s(m_db, "SELECT 1 FROM activation_codes WHERE email = ? AND expires_at > ? AND attempts < ?",
        { email, now, std::int64_t(kMaxCodeAttempts) });
    return s.row();
}

// An address has at most one code. A new one replaces the old and starts again at 0 attempts; as
// the key is NOCASE, this also holds for another spelling in upper or lower case.
bool AccountStore::store_code(const std::string& email, const std::string& code_hash, std::int64_t expires_at)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Statement(m_db,
        "INSERT INTO activation_codes (email, code_hash, expires_at, attempts) VALUES (?, ?, ?, 0)"
        " ON CONFLICT(email) DO UPDATE SET code_hash = excluded.code_hash,"
        " expires_at = excluded.expires_at, attempts = 0",
        { email, code_hash, expires_at })
        .run();
}

namespace {

// The stored code's verdict on `code_hash`, as of `now`.
CodeCheck judge_code(sqlite3* db, const std::string& email, const std::string& code_hash, std::int64_t now)
{
    // The caller holds the store's mutex. The statement is finalised on return, before the caller
    // changes the same row.
    Statement s(
        db, "SELECT code_hash, expires_at, attempts FROM activation_codes WHERE email = ?", { email });
    if (!s.row())
        return CodeCheck::Missing;
    // The expiry second itself is too late: with expires_at 1000, a code passes at 999 and is
    // expired at 1000. This test comes before the comparison, so a spent code never reveals
    // whether the guess was right.
    if (s.integer(1) <= now || s.integer(2) >= kMaxCodeAttempts)
        return CodeCheck::Expired;
    return s.text(0) == code_hash ? CodeCheck::Accepted : CodeCheck::Wrong;
}

} // namespace

// The verdict and the count happen under one lock, so parallel guesses through this store cannot
// share an attempt. The fifth wrong guess still returns Wrong and raises the count to 5; the next
// call returns Expired.
CodeCheck AccountStore::check_code(const std::string& email, const std::string& code_hash, std::int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CodeCheck check = judge_code(m_db, email, code_hash, now);
    if (check == CodeCheck::Wrong)
        Statement(m_db, "UPDATE activation_codes SET attempts = attempts + 1 WHERE email = ?", { email })
            .run();
    return check;
}

Registration AccountStore::register_with_code(const std::string& username, const std::string& email,
    const std::string& password_hash, const std::string& code_hash, std::int64_t now,
    const std::function<void()>& between)
{
    // Held for the whole transaction, since a statement from another thread on this connection
    // would otherwise become part of it. `between` runs under this lock as well and must not call
    // the store's public methods.
    std::lock_guard<std::mutex> lock(m_mutex);
    // IMMEDIATE takes the write lock at once, so no other connection can use the code between the
    // check and the delete.
    if (!exec("BEGIN IMMEDIATE"))
        return Registration::CodeRefused;
    // Checked again inside the transaction: a parallel registration may have used it meanwhile.
    if (judge_code(m_db, email, code_hash, now) != CodeCheck::Accepted
        || !Statement(m_db, "DELETE FROM activation_codes WHERE email = ?", { email }).run()) {
        exec("ROLLBACK");
        return Registration::CodeRefused;
    }
    if (between)
        between();
    if (!Statement(m_db, "INSERT INTO users (username, email, password_hash, account_id) VALUES (?, ?, ?, ?)",
            { username, email, password_hash, random_hex(16) })
             .run()) {
        // Undoes the delete as well, so the code stays usable for another try with a different
        // name. Any failure of the insert is reported as Taken.
        exec("ROLLBACK");
        return Registration::Taken;
    }
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail; hence the rollback.
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return Registration::CodeRefused;
    }
    return Registration::Created;
}

// Returns the features in id order, including those without votes. The EXISTS column tells whether
// this user's vote is on the feature.
std::vector<FeatureRow> AccountStore::features_for(std::int64_t user_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FeatureRow> rows;
    Statement s(m_db,
        "SELECT f.id, f.name, f.description, f.icon, f.votes_required,"
        " (SELECT COUNT(*) FROM votes v WHERE v.feature_id = f.id),"
        " EXISTS (SELECT 1 FROM votes v WHERE v.feature_id = f.id AND v.user_id = ?)"
        " FROM features f ORDER BY f.id",
        { user_id });
    // Columns 5 and 4 are read in swapped order on purpose: the query selects votes_required
    // before the count, while FeatureRow has votes before required.
    while (s.row())
        rows.push_back(FeatureRow {
            s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(5), s.integer(4), s.integer(6) != 0 });
    return rows;
}

// The upsert relies on user_id being the primary key of votes. A user id without an account fails
// the foreign key and also gives false.
bool AccountStore::vote(std::int64_t user_id, const std::string& feature_name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement find(m_db, "SELECT id FROM features WHERE name = ?", { feature_name });
    if (!find.row())
        return false;
    const std::int64_t feature_id = find.integer(0);
    // One vote per user: a new vote moves it.
    return Statement(m_db,
        "INSERT INTO votes (user_id, feature_id) VALUES (?, ?)"
        " ON CONFLICT(user_id) DO UPDATE SET feature_id = excluded.feature_id",
        { user_id, feature_id })
        .run();
}

// Also true when the user had no vote, since deleting nothing is no error.
bool AccountStore::withdraw_vote(std::int64_t user_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Statement(m_db, "DELETE FROM votes WHERE user_id = ?", { user_id }).run();
}

} // namespace tv::devserver
