/*
 * Carries the server's settings with their defaults, which parse_options overwrites option by
 * option.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tv::devserver {

struct Options {
    std::string host = "127.0.0.1";
    int port = 2223;
    // This field and the next four start empty on purpose: parse_options takes empty as "not
    // given" and refuses to go on.
    std::string cert_file;
    std::string key_file;
    std::string token_key_file;
    std::string database;
    std::string outbox;
    std::string software_version = TARNVALE_DEFAULT_SOFTWARE_VERSION;
    // Both lifetimes are in seconds: 900 here and 2592000 for the refresh token.
    std::int64_t access_lifetime = 15 * 60;
    std::int64_t refresh_lifetime = 30 * 24 * 3600;
    std::string faults_file;
    std::string log_file;
    std::string seed_demo;
    std::string update_store;
    int threads = 1024;
    int idle_timeout = 60;
    int login_wait = 20;
    bool help = false;
};

// Fills `options` from the command line; on failure returns the message for the user.
std::optional<std::string> parse_options(int argc, char** argv, Options& options);
std::string usage_text();
bool is_loopback_host(const std::string& host);

} // namespace tv::devserver
