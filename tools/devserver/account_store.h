#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tv::devserver {

struct UserRecord {
    std::int64_t id = 0;
    std::string username;
    std::string email;
    std::string password_hash;
    // Raised by every password change; tokens of an older generation are refused.
    std::int64_t generation = 0;
    // Random, fixed at registration: tokens name it, so a new account of an old name is another one.
    std::string account_id;
    // A generated password mailed by password_forgotten, waiting for its first use; empty when none.
    std::string pending_hash;
};

struct FeatureRow {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string icon;
    std::int64_t votes = 0;
    std::int64_t required = 0;
    bool active = false;
};

enum class CodeCheck { Accepted, Wrong, Expired, Missing };
enum class Registration { Created, Taken, CodeRefused };

// Accounts, activation codes and feature votes in one SQLite file. Every statement is prepared
// with bound parameters; one mutex serialises access to the connection.
class AccountStore {
public:
    static std::unique_ptr<AccountStore> open(const std::string& path, std::string& error);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    std::optional<UserRecord> find_by_name(const std::string& username);
    std::optional<UserRecord> find_by_email(const std::string& email);
    bool name_or_email_taken(const std::string& username, const std::string& email);
    bool create_user(const std::string& username, const std::string& email, const std::string& password_hash);
    // Replaces the password (and drops a pending one); the account's tokens end.
    bool set_password(std::int64_t user_id, const std::string& password_hash);
    // Keeps the current password and stores one that takes over at its first use.
    bool set_pending_password(std::int64_t user_id, const std::string& password_hash);

    bool has_pending_code(const std::string& email, std::int64_t now);
    bool store_code(const std::string& email, const std::string& code_hash, std::int64_t expires_at);
    // Checks a code without using it; a wrong one counts against the code's attempts.
    CodeCheck check_code(const std::string& email, const std::string& code_hash, std::int64_t now);
    // Uses the code and creates the account in one transaction: either both happen or neither.
    // `between` runs after the code is used and before the account is stored.
    Registration register_with_code(const std::string& username, const std::string& email,
        const std::string& password_hash, const std::string& code_hash, std::int64_t now,
        const std::function<void()>& between);

    std::vector<FeatureRow> features_for(std::int64_t user_id);
    // False when no feature has that name.
    bool vote(std::int64_t user_id, const std::string& feature_name);
    bool withdraw_vote(std::int64_t user_id);

private:
    explicit AccountStore(sqlite3* db);
    bool exec(const char* sql);
    bool add_column(const char* table, const char* column, const char* declaration);
    bool seed_features();
    std::optional<UserRecord> find_user(const char* sql, const std::string& key);

    sqlite3* m_db;
    std::mutex m_mutex;
};

} // namespace tv::devserver
