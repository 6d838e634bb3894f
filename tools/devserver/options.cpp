/*
 * Turns the command line into an Options object and checks it. parse_options looks each argument
 * up in a table of setters that write straight into the caller's fields, so an option that is not
 * given keeps the default it has in Options. The host and the required files are checked once the
 * whole line has been read. An empty result means either success or a request for help, so the
 * caller has to look at the help field before going on.
 */
#include "options.h"

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <map>

namespace tv::devserver {

namespace {

// The cap of 12 characters, sign included, keeps the value far inside long long. Text without a
// leading number makes stoll throw, which ends up as nullopt like the other refusals.
std::optional<long long> whole_number(const std::string& text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::size_t used = 0;
    try {
        const long long v = std::stoll(text, &used);
        // stoll stops at the first character it cannot use: "80x" yields 80 with used at 2 of 3,
        // so it is refused.
        if (used != text.size())
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// The defaults in this text are typed by hand and have to change together with Options; 2592000,
// for example, is its 30 * 24 * 3600. The version macro must be a string literal, because it is
// joined to its neighbours at compile time.
std::string usage_text()
{
    return "Usage: tarnvale-devserver [options]\n"
           "Stand-in account and solver server: HTTPS on a loopback address, POST /markdown.\n"
           "\n"
           "  --host ADDRESS            loopback address to listen on (default 127.0.0.1)\n"
           "  --port N                  port (default 2223; 0 picks a free one)\n"
           "  --cert FILE               PEM certificate chain of the server (required)\n"
           "  --key FILE                PEM private key of the certificate (required)\n"
           "  --token-key FILE          PEM RSA private key that signs the tokens (required)\n"
           "  --db FILE                 SQLite file with accounts and votes (required; created)\n"
           "  --outbox DIR              folder that receives the mails as files (required)\n"
           "  --software-version TEXT   version answered to \"version_num\" "
           "(default " TARNVALE_DEFAULT_SOFTWARE_VERSION ")\n"
           "  --access-lifetime SECS    life of an access token (default 900)\n"
           "  --refresh-lifetime SECS   life of a refresh token (default 2592000)\n"
           "  --faults FILE             fault scenario (JSON, read again at every request)\n"
           "  --log FILE                request log file (lines also go to standard output)\n"
           "  --seed-demo USER:PASSWORD[:EMAIL]\n"
           "                            create (or reset) this account at start\n"
           "  --update-store DIR        serve the files of DIR read-only under GET /updates/\n"
           "  --threads N               connections served at once, a thread each (default 1024);\n"
           "                            one address may hold half of them\n"
           "  --idle-timeout SECS       how long a connection may stay idle between requests (default 60);\n"
           "                            a request must arrive whole within 10 s\n"
           "  --login-wait SECS         how long a login waits for the running checks of its account\n"
           "                            before it is answered busy (default 20)\n"
           "  --help                    show this text\n"
           "\n"
           "Once listening, one line \"tarnvale-devserver listening on https://HOST:PORT\" is printed.\n"
           "SIGTERM or SIGINT stops the server cleanly.\n";
}

bool is_loopback_host(const std::string& host)
{
    // The name is accepted as it stands; nothing is resolved here.
    if (host == "localhost")
        return true;
    in_addr v4 {};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Fields are written while the line is being read, so after an error `o` may be partly filled. A
// repeated option overwrites the earlier one: "--port 80 --port 90" leaves 90.
std::optional<std::string> parse_options(int argc, char** argv, Options& o)
{
    using Setter = std::function<std::optional<std::string>(const std::string&)>;
    const auto text = [](std::string& field) {
        return Setter([&field](const std::string& v) -> std::optional<std::string> {
            field = v;
            return std::nullopt;
        });
    };
    // Both limits are inclusive. They must fit the type of the field, since the cast after the
    // range check does not test again. The name is passed in because a setter does not know its
    // key in the table.
    const auto number = [](auto& field, long long low, long long high, const char* name) {
        return Setter([&field, low, high, name](const std::string& v) -> std::optional<std::string> {
            const auto n = whole_number(v);
            if (!n || *n < low || *n > high)
                return std::string(name) + " needs a whole number from " + std::to_string(low) + " to "
                    + std::to_string(high);
            field = static_cast<std::remove_reference_t<decltype(field)>>(*n);
            return std::nullopt;
        });
    };
    const std::map<std::string, Setter> setters = {
        { "--host", text(o.host) },
        { "--port", number(o.port, 0, 65535, "--port") },
        { "--cert", text(o.cert_file) },
        { "--key", text(o.key_file) },
        { "--token-key", text(o.token_key_file) },
        { "--db", text(o.database) },
        { "--outbox", text(o.outbox) },
        { "--software-version", text(o.software_version) },
        { "--access-lifetime", number(o.access_lifetime, 1, 365LL * 24 * 3600, "--access-lifetime") },
        { "--refresh-lifetime", number(o.refresh_lifetime, 1, 3650LL * 24 * 3600, "--refresh-lifetime") },
        { "--faults", text(o.faults_file) },
        { "--log", text(o.log_file) },
        { "--seed-demo", text(o.seed_demo) },
        { "--update-store", text(o.update_store) },
        { "--threads", number(o.threads, 2, 4096, "--threads") },
        { "--idle-timeout", number(o.idle_timeout, 1, 7 * 24 * 3600, "--idle-timeout") },
        { "--login-wait", number(o.login_wait, 1, 600, "--login-wait") },
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help ends the parsing at once and skips the checks below, so it works without the
        // required files. An error in an earlier argument is still reported first.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return std::nullopt;
        }
        std::string value;
        bool has_value = false;
        // The split is at the first '=', so "--seed-demo=ann:a=b" keeps "ann:a=b" as its value.
        // "--port=" counts as having a value, an empty one, which the number setter then refuses.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        const auto it = setters.find(arg);
        if (it == setters.end())
            return "unknown option " + arg;
        if (!has_value) {
            if (i + 1 >= argc)
                return arg + " needs a value";
            // The next argument is taken whatever it looks like, and the loop does not read it
            // again as an option.
            value = argv[++i];
        }
        if (auto problem = it->second(value))
            return problem;
    }
    // Checked after the loop, so the last --host given is the one that counts.
    if (!is_loopback_host(o.host))
        return "--host must be a loopback address (127.0.0.0/8, ::1 or localhost)";
    // An empty value such as "--cert=" is treated like a missing option. The first gap in this
    // order is the one reported.
    for (const auto& [name, field] :
        { std::pair<const char*, const std::string*> { "--cert", &o.cert_file }, { "--key", &o.key_file },
            { "--token-key", &o.token_key_file }, { "--db", &o.database }, { "--outbox", &o.outbox } }) {
        if (field->empty())
            return std::string(name) + " is required";
    }
    return std::nullopt;
}

} // namespace tv::devserver
