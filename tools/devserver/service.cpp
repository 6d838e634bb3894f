/*
 * Answers the JSON requests of the account and solver server. Service::handle picks a method by
 * request_type; the account methods work on the account store, the token service and the outbox,
 * while solver requests go to a session kept in the connection. Password logins pass through
 * LoginThrottle, whose Check object reports the outcome when it is destroyed, and mails pass
 * through MailLimit. Requests with a token go through authenticate, which compares the token with
 * the account as it is now. Each outcome is returned as a Reply with status, body and a note.
 */
#include "service.h"

#include "crypto_util.h"
#include "solver_session.h"

#include "foundation/password_policy.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tv::devserver {

namespace {

const char kMissing[] = "One or more parameters are missing";
const char kTokenExpired[] = "Token has expired";
const char kTokenInvalid[] = "Token is invalid";
const char kChecksBusy[] = "the account's running checks did not end in time";
// Codes are typed by hand: no 0/O or 1/I.
const char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// A type listed here without a branch of its own in Service::handle ends up at the solver, so a
// new account request needs both.
const std::set<std::string>& request_types()
{
    static const std::set<std::string> types = {
        "version_num",
        "check_user_existence",
        "create_activation_code",
        "resend_activation_code",
        "register",
        "login_userdata",
        "login_token",
        "get_access_token",
        "password_forgotten",
        "change_password",
        "get_feature_models",
        "vote_for_feature",
        "start_solver",
        "exit",
        "set_threads",
        "load_tree",
        "show_node",
        "show_children",
        "solver_time",
        "effective_stack",
        "show_range",
        "show_equity",
        "show_ev",
        "show_strategy",
    };
    return types;
}

// Here "error" is a plain string, while error_record makes it an object with a code and a message.
// Clients have to expect both shapes.
Reply error_text(int status, const std::string& text)
{
    Reply r;
    r.status = status;
    r.body["error"] = text;
    r.note = text;
    return r;
}

Reply error_record(int status, const std::string& code, const std::string& message)
{
    Reply r;
    r.status = status;
    r.body["error"] = { { "ReturnCode", code }, { "ReturnMessage", message } };
    r.note = "code " + code;
    return r;
}

// The status and body are the same whether the name is unknown, the password is wrong or the
// account is blocked. The user is filled in outside the body.
Reply wrong_password(const std::optional<UserRecord>& user)
{
    Reply r = error_record(401, "201", "Wrong user name or password");
    if (user)
        r.user = user->username;
    return r;
}

Reply code_expired()
{
    return error_record(400, "106", "The activation code has expired; request a new one");
}

Reply success()
{
    Reply r;
    r.body["success"] = true;
    return r;
}

// Text field of the request, or nothing when it is absent or not a text.
std::optional<std::string> text(const nlohmann::json& request, const char* key)
{
    // find returns end() for a request that is not a JSON object, so such a request simply looks
    // as if its fields were missing.
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The methods call this first; that is what makes their later *text(...) safe to dereference.
bool has_texts(const nlohmann::json& request, std::initializer_list<const char*> keys)
{
    return std::all_of(keys.begin(), keys.end(), [&](const char* k) { return text(request, k).has_value(); });
}

std::string lower_ascii(std::string s)
{
    // The unsigned char matters: tolower is undefined for negative values, which bytes above 0x7f
    // would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string upper_ascii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool has_control_characters(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The hash ties a code to its address, so a code sent to one address does not fit another. Case is
// levelled on both parts: "ab3k" typed by hand matches "AB3K". The newline cannot occur in a valid
// address, so it separates the two parts clearly.
std::string code_hash(const std::string& email, const std::string& code)
{
    return sha256_hex(lower_ascii(email) + "\n" + upper_ascii(code));
}

// A generated password that passes the program's own policy: length, upper case, digit, special.
std::string generate_password()
{
    // 3 + 5 + 3 + 1 gives 12 characters. Letters and digits that look alike, such as I, l, O and
    // 0, are left out because the user may type the password from a mail.
    std::string password = random_text(3, "ABCDEFGHJKLMNPQRSTUVWXYZ")
        + random_text(5, "abcdefghijkmnpqrstuvwxyz") + random_text(3, "23456789")
        + random_text(1, "!#%+-=?@");
    // Shuffle with fresh random bytes so the classes are not in fixed places.
    const std::string order = random_bytes(password.size());
    // Runs from the end and swaps each place with one at or before it. In the first round i is 11,
    // so a random byte of 200 picks place 200 % 12 = 8.
    for (std::size_t i = password.size() - 1; i > 0; --i)
        std::swap(password[i], password[static_cast<unsigned char>(order[i]) % (i + 1)]);
    return password;
}

} // namespace

// Defined here, where SolverSession is a complete type, so that the solver held by the connection
// can be deleted.
Connection::~Connection() = default;

Reply busy_reply(const std::string& note)
{
    Reply r = error_record(503, "301", "The server is busy; please try again in a moment");
    r.note = "busy: " + note;
    r.retry_after = 1;
    return r;
}

bool is_known_request_type(const std::string& type)
{
    return request_types().count(type) > 0;
}

// The length is in bytes. Spaces inside are allowed, at the ends they are not: "ann lee" passes, "
// ann" does not.
bool is_valid_username(const std::string& name)
{
    if (name.empty() || name.size() > 64 || has_control_characters(name))
        return false;
    return name.front() != ' ' && name.back() != ' ';
}

bool is_valid_email(const std::string& email)
{
    if (email.size() < 6 || email.size() > 254 || has_control_characters(email))
        return false;
    if (email.find(' ') != std::string::npos || email.find('/') != std::string::npos)
        return false;
    const auto at = email.find('@');
    if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos)
        return false;
    const auto dot = email.rfind('.');
    return dot != std::string::npos && dot > at + 1 && email.size() - dot - 1 >= 2;
}

bool is_acceptable_password(const std::string& password)
{
    // Length alone, in bytes; the character classes are the business of meets_password_policy.
    return password.size() >= 8 && password.size() <= 256;
}

bool meets_password_policy(const std::string& password)
{
    return is_acceptable_password(password) && !tv::password_policy_message(password);
}

// Asks for leave to check one password of an account. The result is a Check that may go ahead, one
// refused because the account is blocked, or one marked busy because the wait took too long. An
// admitted Check counts as running until it is destroyed, so the caller must keep it for the whole
// password check.
LoginThrottle::Check LoginThrottle::begin(const std::string& account)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The deadline is set once, so being woken several times does not lengthen the wait.
    const Clock::time_point give_up = Clock::now() + m_queue_time;
    // The sweep has to come before the entry is looked up, because a fresh entry with no waiter
    // yet would count as old.
    if (m_entries.size() > 10000)
        forget_old(Clock::now());
    const std::string key = lower_ascii(account);
    Entry& e = m_entries[key];
    // The wait below releases the mutex while `e` is still in use. This count stops settle and
    // forget_old from erasing the entry in the meantime.
    ++e.waiting;
    bool allowed = false;
    bool busy = false;
    while (true) {
        const Clock::time_point now = Clock::now();
        // Failures are stored oldest first, so dropping from the front leaves those within the
        // window. Once none is left, the next back-off starts small again.
        while (!e.failures.empty() && now - e.failures.front() > kWindow)
            e.failures.pop_front();
        if (e.failures.empty())
            e.backoff = std::chrono::seconds(0);
        // A blocked account is refused at once instead of waiting, and busy stays false.
        if (e.blocked_until > now)
            break;
        // After a back-off one check at a time may try again.
        if (e.running == 0 || static_cast<int>(e.failures.size()) + e.running < kFailures) {
            // Running checks are counted as if they had failed already. If kFailures were 5, three
            // failures and one running check would let another in, but with two running it would
            // have to wait. Parallel logins thus cannot get past the limit together.
            allowed = true;
            break;
        }
        // Every wake-up goes round the loop and tests afresh, since the check that ended may have
        // cleared the account or blocked it.
        if (e.settled.wait_until(lock, give_up) == std::cv_status::timeout && Clock::now() >= give_up) {
            busy = true;
            break;
        }
    }
    --e.waiting;
    if (!allowed) {
        // Nothing is checked, so nothing is counted: a refused check settles nothing.
        Check refused;
        // This Check has no entry, so its destructor settles nothing. The busy mark lets the
        // caller tell a long wait from a block.
        refused.m_busy = busy;
        return refused;
    }
    // Taken back by settle, which the destructor of the returned Check calls.
    ++e.running;
    return Check(this, key, &e);
}

// Books the end of an admitted check and wakes the logins waiting for the same account.
void LoginThrottle::settle(const std::string& key, Entry& e, bool passed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    --e.running;
    if (passed) {
        // A correct password wipes the account's history, including a block set by a parallel
        // check that failed.
        e.failures.clear();
        e.backoff = std::chrono::seconds(0);
        e.blocked_until = {};
    } else {
        e.failures.push_back(now);
        // Only the newest kFailures times are kept, so after a back-off one more failure is enough
        // to reach the limit again.
        if (e.failures.size() > static_cast<std::size_t>(kFailures))
            e.failures.pop_front();
        if (e.failures.size() >= static_cast<std::size_t>(kFailures)) {
            // Each further failure doubles the pause: first kFirstBackoff, then twice and four
            // times that, up to kWindow.
            e.backoff = e.backoff.count() == 0 ? kFirstBackoff : std::min(e.backoff * 2, kWindow);
            e.blocked_until = now + e.backoff;
        }
    }
    // All waiters are woken, because one result can admit several of them or turn them all away.
    e.settled.notify_all();
    // The entry goes only when nobody holds it. `key` belongs to the Check and not to the map, so
    // it outlives the erase; `e` must not be touched afterwards.
    if (e.failures.empty() && e.running == 0 && e.waiting == 0)
        m_entries.erase(key);
}

// The caller must hold m_mutex, as begin does.
void LoginThrottle::forget_old(Clock::time_point now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry& e = it->second;
        // An entry in use stays: its checks and waiters hold it.
        const bool old = e.running == 0 && e.waiting == 0 && e.blocked_until <= now
            && (e.failures.empty() || now - e.failures.back() > kWindow);
        // erase returns the following entry, so the walk goes on without using the erased one.
        it = old ? m_entries.erase(it) : std::next(it);
    }
}

LoginThrottle::Check::Check(LoginThrottle* owner, std::string key, Entry* entry)
    : m_owner(owner)
    , m_key(std::move(key))
    , m_entry(entry)
{
}

// The moved-from Check loses its entry, so a check is settled once, however often it is passed on.
LoginThrottle::Check::Check(Check&& other) noexcept
    : m_owner(other.m_owner)
    , m_key(std::move(other.m_key))
    , m_entry(other.m_entry)
    , m_passed(other.m_passed)
    , m_busy(other.m_busy)
{
    other.m_entry = nullptr;
}

LoginThrottle::Check::~Check()
{
    // Without a call to passed() the check counts as a failure. This covers early returns and
    // exceptions too, so a path that forgets the call errs towards blocking.
    if (m_entry)
        m_owner->settle(m_key, *m_entry, m_passed);
}

// Allows kMails mails per kind and address within a sliding hour. A granted mail is counted here,
// before it is written, so a failed write uses up one as well.
bool MailLimit::take(const std::string& kind, const std::string& email)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sent.size() > 10000) {
        // back() needs a list that is not empty. That holds as long as kMails is above 0, because
        // a list emptied below gets a new time in the same call.
        for (auto it = m_sent.begin(); it != m_sent.end();)
            it = now - it->second.back() > std::chrono::hours(1) ? m_sent.erase(it) : std::next(it);
    }
    auto& sent = m_sent[kind + "\n" + lower_ascii(email)];
    while (!sent.empty() && now - sent.front() > std::chrono::hours(1))
        sent.pop_front();
    // A refused request is not recorded, so repeated attempts do not prolong the wait.
    if (sent.size() >= kMails)
        return false;
    sent.push_back(now);
    return true;
}

// The throttle reads m_settings and not `settings`, which has been moved from by then. For this
// m_settings must be declared before m_throttle.
Service::Service(ServiceSettings settings, AccountStore& accounts, TokenService& tokens, Outbox& outbox)
    : m_settings(std::move(settings))
    , m_accounts(accounts)
    , m_tokens(tokens)
    , m_outbox(outbox)
    , m_throttle(m_settings.login_wait)
{
}

// The checkpoint matters for registering alone, and the connection for solver requests alone.
Reply Service::handle(const nlohmann::json& request, Connection& connection, const Checkpoint& checkpoint)
{
    const auto type = text(request, "request_type");
    if (!type)
        return error_text(400, "Missing request_type");
    if (!is_known_request_type(*type))
        return error_text(400, "Unknown request_type");

    if (*type == "version_num") {
        Reply r = success();
        r.body["software_version"] = m_settings.software_version;
        return r;
    }
    if (*type == "check_user_existence")
        return check_user_existence(request);
    if (*type == "create_activation_code")
        return create_activation_code(request, false);
    if (*type == "resend_activation_code")
        return create_activation_code(request, true);
    if (*type == "register")
        return register_user(request, checkpoint);
    if (*type == "login_userdata")
        return login_userdata(request);
    if (*type == "login_token")
        return login_token(request);
    if (*type == "get_access_token")
        return get_access_token(request);
    if (*type == "password_forgotten")
        return password_forgotten(request);
    if (*type == "change_password")
        return change_password(request);
    if (*type == "get_feature_models")
        return feature_models(request, false);
    if (*type == "vote_for_feature")
        return feature_models(request, true);
    // What is left are the solver types: unknown ones were refused above and the account types
    // have returned.
    return solver_operation(*type, request, connection);
}

Reply Service::check_user_existence(const nlohmann::json& request)
{
    if (!has_texts(request, { "email", "username" }))
        return error_text(400, kMissing);
    const std::string email = *text(request, "email");
    const std::string username = *text(request, "username");
    if (!is_valid_email(email) || !is_valid_username(username))
        return error_record(400, "104", "Invalid user name or e-mail address");
    // This answer is a hint and reserves nothing; the name can be taken before the user registers,
    // so register_user checks again.
    if (m_accounts.name_or_email_taken(username, email))
        return error_record(409, "101", "This user name or e-mail address is already registered");
    return success();
}

bool Service::send_code(const std::string& email)
{
    // Six characters out of 32 give 32^6, about 1.07 billion codes.
    const std::string code = random_text(6, kCodeAlphabet);
    // The hash is stored before the mail is written, so no code is mailed that the store failed to
    // keep. The lifetime is in seconds; the mail shows whole minutes, so 900 reads as 15.
    if (!m_accounts.store_code(email, code_hash(email, code), unix_now() + m_settings.code_lifetime))
        return false;
    return m_outbox.write("activation", email, "Your Tarnvale activation code",
        "Your activation code is: " + code + "\r\nIt is valid for "
            + std::to_string(m_settings.code_lifetime / 60) + " minutes.");
}

Reply Service::create_activation_code(const nlohmann::json& request, bool resend)
{
    const auto email = text(request, "email");
    if (!email)
        return error_text(400, kMissing);
    if (!is_valid_email(*email))
        return error_record(400, "104", "Invalid e-mail address");
    if (m_accounts.find_by_email(*email))
        return error_record(409, "101", "This e-mail address is already registered");
    // A resend skips just this check; the mail limit below holds for both.
    if (!resend && m_accounts.has_pending_code(*email, unix_now()))
        return error_record(409, "102", "An activation code was already sent to this e-mail address");
    // Comes after the other checks, so requests refused above use up none of the address's mails.
    if (!m_mail_limit.take("activation", *email))
        return error_record(429, "107", "Too many mails to this e-mail address; please try again later");
    if (!send_code(*email))
        return error_text(500, "Unable to send the activation code");
    Reply r = success();
    r.note = resend ? "code sent again" : "code sent";
    return r;
}

// Creates an account from a valid activation code. Name, address and code are tested first to
// refuse cheaply and again while the account is created, because another request can get in
// between during the slow password hash.
Reply Service::register_user(const nlohmann::json& request, const Checkpoint& checkpoint)
{
    if (!has_texts(request, { "username", "pw", "email", "code" }))
        return error_text(400, kMissing);
    const std::string username = *text(request, "username");
    const std::string email = *text(request, "email");
    const std::string password = *text(request, "pw");
    if (!is_valid_username(username) || !is_valid_email(email))
        return error_record(400, "104", "Invalid user name or e-mail address");
    if (!meets_password_policy(password))
        return error_record(400, "105", "The password does not meet the requirements");
    if (m_accounts.name_or_email_taken(username, email))
        return error_record(409, "101", "This user name or e-mail address is already registered");
    const std::string hash_of_code = code_hash(email, *text(request, "code"));
    // A wrong or stale code costs no password hash.
    switch (m_accounts.check_code(email, hash_of_code, unix_now())) {
    case CodeCheck::Accepted: break;
    case CodeCheck::Wrong: return error_record(400, "103", "Wrong activation code");
    case CodeCheck::Expired:
    case CodeCheck::Missing: return code_expired();
    }
    const std::string password_hash = hash_password(password);
    const auto at_code_used = [&checkpoint] {
        if (checkpoint)
            checkpoint("after_code_check");
    };
    // This second verdict is the one that counts. The code may have been used or have expired
    // since check_code, and the name may have gone to someone else.
    switch (m_accounts.register_with_code(
        username, email, password_hash, hash_of_code, unix_now(), at_code_used)) {
    case Registration::Created: break;
    case Registration::Taken:
        return error_record(409, "101", "This user name or e-mail address is already registered");
    case Registration::CodeRefused: return code_expired();
    }
    Reply r = success();
    r.user = username;
    r.note = "registered";
    return r;
}

Reply Service::login_userdata(const nlohmann::json& request)
{
    if (!has_texts(request, { "username", "pw" }))
        return error_text(400, kMissing);
    const std::string username = *text(request, "username");
    std::optional<UserRecord> user;
    switch (check_password(username, *text(request, "pw"), user)) {
    case PasswordCheck::Busy: return busy_reply(kChecksBusy);
    case PasswordCheck::Wrong: return wrong_password(user);
    case PasswordCheck::Matches: break;
    }
    // Read again: a pending password that took over changed the account.
    user = m_accounts.find_by_name(username);
    // The account may have vanished since its password was checked.
    if (!user)
        return wrong_password(user);
    Reply r = success();
    r.body["token"] = { { "access-token", issue(TokenKind::Access, *user) },
        { "refresh-token", issue(TokenKind::Refresh, *user) } };
    r.user = user->username;
    return r;
}

// The token carries name, generation and account id, the same three values that authenticate
// compares with the stored account.
std::string Service::issue(TokenKind kind, const UserRecord& user) const
{
    return m_tokens.issue(kind, user.username, user.generation, user.account_id);
}

// Shared by login and password change. `user` is set even when the answer is Wrong, so callers can
// name the account in their reply; it stays empty for an unknown name.
Service::PasswordCheck Service::check_password(
    const std::string& username, const std::string& password, std::optional<UserRecord>& user)
{
    user = m_accounts.find_by_name(username);
    // Unknown names are throttled too, so the answers tell nothing about who exists.
    auto check = m_throttle.begin(user ? user->username : username);
    // Must come before the next test: a busy Check is a refused one too and would otherwise be
    // answered as a wrong password.
    if (check.busy())
        return PasswordCheck::Busy;
    if (!check)
        return PasswordCheck::Wrong;
    if (!user) {
        // An unknown name costs time like a real check. As passed() is not called, it also counts
        // as a failure for that name.
        spend_password_check_time(password);
        return PasswordCheck::Wrong;
    }
    if (verify_password(password, user->password_hash)) {
        check.passed();
        return PasswordCheck::Matches;
    }
    // The mailed password counts from its first use: then the old one and its tokens end.
    if (!user->pending_hash.empty() && verify_password(password, user->pending_hash)
        && m_accounts.set_password(user->id, user->pending_hash)) {
        // Reached only once the store has made the pending password the current one. If that
        // fails, the login is answered as wrong.
        check.passed();
        return PasswordCheck::Matches;
    }
    return PasswordCheck::Wrong;
}

// Returns the account behind the token. On failure it returns nothing and `reply` holds the
// finished answer, which callers pass on; on success `reply` is left alone.
std::optional<UserRecord> Service::authenticate(const nlohmann::json& request, TokenKind kind, Reply& reply)
{
    const auto token = text(request, "token");
    if (!token || token->empty()) {
        reply = error_text(401, kMissing);
        return std::nullopt;
    }
    const TokenCheck check = m_tokens.check(*token, kind);
    if (check.result == TokenCheck::Result::Expired) {
        reply = error_text(401, kTokenExpired);
        return std::nullopt;
    }
    if (check.result != TokenCheck::Result::Valid) {
        reply = error_text(401, kTokenInvalid);
        // The client sees the same text for every invalid token; the precise reason goes into the
        // note.
        reply.note = check.reason;
        return std::nullopt;
    }
    const auto user = m_accounts.find_by_name(check.user);
    // A token that checks out must still fit the account of today. The id catches an account
    // created anew under an old name, the generation a changed password: a token of generation 3
    // is refused once the account is at 4.
    if (!user || user->account_id != check.account_id || user->generation != check.generation) {
        reply = error_text(401, kTokenInvalid);
        reply.note = !user                         ? "token for an unknown account"
            : user->account_id != check.account_id ? "token of another account of that name"
                                                   : "token from before a password change";
        return std::nullopt;
    }
    return user;
}

Reply Service::login_token(const nlohmann::json& request)
{
    Reply r;
    const auto user = authenticate(request, TokenKind::Access, r);
    if (!user)
        return r;
    r = success();
    r.body["username"] = user->username;
    r.user = user->username;
    return r;
}

Reply Service::get_access_token(const nlohmann::json& request)
{
    Reply r;
    const auto user = authenticate(request, TokenKind::Refresh, r);
    if (!user)
        return r;
    r = success();
    // No new refresh token is handed out, so the user has to log in again when the present one
    // runs out.
    r.body["token"] = { { "access-token", issue(TokenKind::Access, *user) } };
    r.user = user->username;
    return r;
}

Reply Service::password_forgotten(const nlohmann::json& request)
{
    const auto email = text(request, "email");
    if (!email)
        return error_text(400, kMissing);
    if (!is_valid_email(*email))
        return error_record(400, "104", "Invalid e-mail address");
    // The answer and its time are the same whether or not the address has an account: every
    // request pays for a new password's hash, the one part that takes long.
    const std::string password = generate_password();
    const std::string password_hash = hash_password(password);
    Reply r = success();
    const auto user = m_accounts.find_by_email(*email);
    if (!user)
        return r;
    r.user = user->username;
    // The limit is reached silently: the answer stays a success, and only the note tells the
    // difference.
    if (!m_mail_limit.take("password", user->email)) {
        r.note = "mail limit reached";
        return r;
    }
    // The current password stays valid. check_password switches to the new one when it is first
    // used, so a reset asked for by someone else does not lock the owner out.
    if (!m_accounts.set_pending_password(user->id, password_hash))
        return error_text(500, "Unable to reset the password");
    m_outbox.write("password", user->email, "Your new Tarnvale password",
        "Your new password is: " + password + "\r\nPlease log in with it and change it to one of your own.");
    r.note = "new password mailed";
    return r;
}

// The old password is the proof here, not a token, so this request is throttled like a login.
Reply Service::change_password(const nlohmann::json& request)
{
    if (!has_texts(request, { "username", "pw", "new_pw" }))
        return error_text(400, kMissing);
    const std::string new_password = *text(request, "new_pw");
    std::optional<UserRecord> user;
    switch (check_password(*text(request, "username"), *text(request, "pw"), user)) {
    case PasswordCheck::Busy: return busy_reply(kChecksBusy);
    case PasswordCheck::Wrong: return wrong_password(user);
    case PasswordCheck::Matches: break;
    }
    // Tested after the old password, which has already counted as passed; a weak new one therefore
    // adds no failure to the throttle.
    if (!meets_password_policy(new_password))
        return error_record(400, "105", "The password does not meet the requirements");
    if (!m_accounts.set_password(user->id, hash_password(new_password)))
        return error_text(500, "Unable to change the password");
    Reply r = success();
    r.user = user->username;
    r.note = "password changed";
    return r;
}

// Serves both the list and the vote. A vote is carried out first, so the list in the same answer
// already includes it.
Reply Service::feature_models(const nlohmann::json& request, bool vote)
{
    if (!has_texts(request, { "username", "token" }) || (vote && !text(request, "feature_name")))
        return error_text(400, kMissing);
    Reply r;
    const auto user = authenticate(request, TokenKind::Access, r);
    if (!user)
        return r;
    // The account is the token's; a different name in the request is refused, never acted on.
    if (lower_ascii(*text(request, "username")) != lower_ascii(user->username)) {
        r = error_text(403, "User name does not match the token");
        r.user = user->username;
        return r;
    }
    if (vote) {
        // The name "-1" withdraws the user's vote instead of casting one.
        const std::string feature = *text(request, "feature_name");
        const bool done
            = feature == "-1" ? m_accounts.withdraw_vote(user->id) : m_accounts.vote(user->id, feature);
        if (!done) {
            r = error_text(404, "Unknown feature");
            r.user = user->username;
            return r;
        }
    }
    // The ordered type keeps the rows in the order the store returns them; a plain json object
    // would sort the ids as text, with "10" before "2".
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    for (const FeatureRow& f : m_accounts.features_for(user->id)) {
        list[std::to_string(f.id)]
            = { { "name", f.name }, { "description", f.description }, { "icon", f.icon },
                  { "votes-required", std::to_string(f.votes) + "/" + std::to_string(f.required) },
                  { "active", f.active ? "Yes" : "No" } };
    }
    r = success();
    r.body["feature_models"] = { { "feature-models", list } };
    r.user = user->username;
    return r;
}

// The token is checked on every solver request, not just on the first one of a connection.
Reply Service::solver_operation(
    const std::string& type, const nlohmann::json& request, Connection& connection)
{
    Reply r;
    const auto user = authenticate(request, TokenKind::Access, r);
    if (!user)
        return r;
    // A connection's solver belongs to one account; another account's token starts afresh.
    if (!connection.solver || connection.solver->user() != user->username)
        connection.solver = std::make_unique<SolverSession>(user->username);
    // handle replaces the whole reply, so the user and the compression mark have to be set after
    // it.
    r = connection.solver->handle(type, request);
    r.user = user->username;
    r.compressible = true;
    return r;
}

// Creates the account without an activation code, but under the same rules for name, address and
// password as register_user. On failure `error` holds the message.
bool Service::seed_account(
    const std::string& username, const std::string& password, const std::string& email, std::string& error)
{
    if (!is_valid_username(username) || !is_valid_email(email) || !meets_password_policy(password)) {
        error = "demo account needs a user name, an e-mail address and a password of 8 or more characters"
                " with an upper-case letter, a number and a special character";
        return false;
    }
    // For an existing account only the password is brought up to date; its stored address stays,
    // even if `email` differs. A password that already matches writes nothing.
    if (const auto existing = m_accounts.find_by_name(username)) {
        // Keep the seeded password current across runs on the same database.
        if (verify_password(password, existing->password_hash))
            return true;
        if (m_accounts.set_password(existing->id, hash_password(password)))
            return true;
        error = "cannot update the demo account";
        return false;
    }
    // The name was free a moment ago, which is why the message points to the address.
    if (!m_accounts.create_user(username, email, hash_password(password))) {
        error = "cannot create the demo account (the e-mail address may be taken)";
        return false;
    }
    return true;
}

} // namespace tv::devserver
