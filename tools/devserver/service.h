#pragma once

#include "account_store.h"
#include "foundation/json.h"
#include "outbox.h"
#include "token_service.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tv::devserver {

class SolverSession;

struct Reply {
    int status = 200;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // For the request log only: the account the request acted for, and a short note.
    std::string user;
    std::string note;
    // Solver answers may be compressed for a client that asks; the others may carry a token, a
    // code or a password, and are small.
    bool compressible = false;
    // Seconds after which a busy client may try again (sent as Retry-After); 0: none.
    int retry_after = 0;
};

// The answer when the server cannot take a request now: a status and a message that ask the
// client to try again. `note` says why, for the request log.
Reply busy_reply(const std::string& note);

// What one connection carries between requests.
struct Connection {
    unsigned id = 0;
    std::unique_ptr<SolverSession> solver;
    ~Connection();
};

bool is_known_request_type(const std::string& type);

// Called at named points of an operation, so that a fault scenario can stop the server there.
using Checkpoint = std::function<void(const char* point)>;

struct ServiceSettings {
    std::string software_version;
    std::int64_t code_lifetime = 15 * 60;
    // How long a login waits for the running checks of its account before it is answered busy.
    std::chrono::seconds login_wait { 20 };
};

// Password checks per account: after kFailures checks within kWindow that did not succeed, the
// account's logins are refused for a back-off that doubles with each further failed check, up to
// kWindow. A running check counts against the limit, so checks that arrive at once are held to the
// same number: one that would pass it waits (at most the queue time) until a running one ends; one
// that waited that long is not checked and counts for nothing. A check that succeeds clears the
// account's count.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFailures = 5;
    static constexpr std::chrono::seconds kWindow { 15 * 60 };
    static constexpr std::chrono::seconds kFirstBackoff { 30 };

    explicit LoginThrottle(std::chrono::seconds queue_time)
        : m_queue_time(queue_time)
    {
    }

    class Check;
    // A check of the account's password; or, false, one refused by the back-off or one that could
    // not start in time (busy()). A started check counts as failed unless passed() is called
    // before it ends.
    Check begin(const std::string& account);

private:
    struct Entry {
        std::deque<Clock::time_point> failures;
        int running = 0;
        int waiting = 0;
        Clock::time_point blocked_until {};
        std::chrono::seconds backoff { 0 };
        std::condition_variable settled;
    };
    void settle(const std::string& key, Entry& entry, bool passed);
    void forget_old(Clock::time_point now);

    const std::chrono::seconds m_queue_time;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};

class LoginThrottle::Check {
public:
    Check() = default;
    Check(Check&& other) noexcept;
    Check& operator=(Check&&) = delete;
    ~Check();
    explicit operator bool() const { return m_entry != nullptr; }
    bool busy() const { return m_busy; }
    void passed() { m_passed = true; }

private:
    friend class LoginThrottle;
    Check(LoginThrottle* owner, std::string key, Entry* entry);
    LoginThrottle* m_owner = nullptr;
    std::string m_key;
    Entry* m_entry = nullptr;
    bool m_passed = false;
    bool m_busy = false;
};

// At most kMails mails of one kind to one address within an hour.
class MailLimit {
public:
    static constexpr std::size_t kMails = 3;
    bool take(const std::string& kind, const std::string& email);

private:
    std::mutex m_mutex;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> m_sent;
};

// Answers every operation of POST /markdown; transport, faults and logging live in the server.
class Service {
public:
    Service(ServiceSettings settings, AccountStore& accounts, TokenService& tokens, Outbox& outbox);
    Reply handle(const nlohmann::json& request, Connection& connection, const Checkpoint& checkpoint = {});

    // Creates an account directly, for the demo account of a local run.
    bool seed_account(const std::string& username, const std::string& password, const std::string& email,
        std::string& error);

private:
    Reply check_user_existence(const nlohmann::json& request);
    Reply create_activation_code(const nlohmann::json& request, bool resend);
    Reply register_user(const nlohmann::json& request, const Checkpoint& checkpoint);
    Reply login_userdata(const nlohmann::json& request);
    Reply login_token(const nlohmann::json& request);
    Reply get_access_token(const nlohmann::json& request);
    Reply password_forgotten(const nlohmann::json& request);
    Reply change_password(const nlohmann::json& request);
    Reply feature_models(const nlohmann::json& request, bool vote);
    Reply solver_operation(const std::string& type, const nlohmann::json& request, Connection& connection);

    // Checks a token of the given kind and finds its account; on failure `reply` holds the answer.
    std::optional<UserRecord> authenticate(const nlohmann::json& request, TokenKind kind, Reply& reply);
    bool send_code(const std::string& email);
    enum class PasswordCheck { Matches, Wrong, Busy };
    // Checks the password of the named account, with the throttle, and finds the account (`user`
    // stays empty for an unknown name, which costs the same time); a pending generated password
    // that matches takes over here.
    PasswordCheck check_password(
        const std::string& username, const std::string& password, std::optional<UserRecord>& user);
    std::string issue(TokenKind kind, const UserRecord& user) const;

    ServiceSettings m_settings;
    AccountStore& m_accounts;
    TokenService& m_tokens;
    Outbox& m_outbox;
    LoginThrottle m_throttle;
    MailLimit m_mail_limit;
};

// Input rules shared with the tests of the server.
bool is_valid_username(const std::string& name);
bool is_valid_email(const std::string& email);
bool is_acceptable_password(const std::string& password);
// The program's password policy (length, upper case, number, special character) on top.
bool meets_password_policy(const std::string& password);

} // namespace tv::devserver
