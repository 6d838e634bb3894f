#pragma once

#include "foundation/constants.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tv {

// Outcome of one credential-store operation.
struct CredentialResult {
    enum class Status { OK, NOT_FOUND, FAILED };
    Status status = Status::FAILED;
    std::string secret; // the secret, for a successful read
    std::string error_text; // the store's failure text (never the secret)

    bool ok() const { return status == Status::OK; }
};

// The operating system's credential store: one secret per (service, user).
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual CredentialResult read(const std::string& service, const std::string& user) = 0;
    virtual CredentialResult write(
        const std::string& service, const std::string& user, const std::string& secret)
        = 0;
    virtual CredentialResult remove(const std::string& service, const std::string& user) = 0;
};

// How long an operation waits for the system keyring before it counts as failed. The keyring may ask
// the user first (a password for a new keyring, or to unlock it), so this leaves time to answer.
constexpr int KEYRING_TIMEOUT_SECONDS = 120;

// The desktop keyring through QtKeychain. There is no plain-text fallback: without a keyring every
// operation fails and nothing is kept. Needs a QCoreApplication whose thread runs its event loop:
// QtKeychain is not made for other threads, so every job is made, run and deleted on the interface
// thread. Callable from any thread; a caller elsewhere waits for the answer, at most the store's
// time-out (KEYRING_TIMEOUT_SECONDS unless given; tests that nobody answers give a short one).
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(
        std::chrono::seconds timeout = std::chrono::seconds(KEYRING_TIMEOUT_SECONDS))
        : m_timeout(timeout)
    {
    }
    CredentialResult read(const std::string& service, const std::string& user) override;
    CredentialResult write(
        const std::string& service, const std::string& user, const std::string& secret) override;
    CredentialResult remove(const std::string& service, const std::string& user) override;

private:
    std::chrono::seconds m_timeout;
};

// Kept in memory only; for tests and for runs without a keyring.
class MemoryCredentialStore : public CredentialStore {
public:
    CredentialResult read(const std::string& service, const std::string& user) override;
    CredentialResult write(
        const std::string& service, const std::string& user, const std::string& secret) override;
    CredentialResult remove(const std::string& service, const std::string& user) override;

    // Makes every following operation fail as an unavailable store would.
    void set_unavailable(bool unavailable);

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_entries;
    bool m_unavailable = false;
};

// The stored refresh token (service PRODUCT_NAME, user PRODUCT_USER_IDENTIFIER); empty without an
// entry. An unreadable store logs its error and gives an empty token.
std::string read_stored_refresh_token(CredentialStore& store);

// Replaces the stored refresh token after a password login: delete, then write, with the log lines of
// each outcome; a store that cannot be reached at all gives one line and is not asked again. False
// when the new token could not be kept; the login goes on either way.
bool replace_stored_refresh_token(CredentialStore& store, const std::string& refresh_token);

} // namespace tv
