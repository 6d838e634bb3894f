#pragma once

#include <optional>
#include <string>

namespace tv {

inline constexpr int DEFAULT_SERVER_PORT = 2223;
// Seconds; the time-out of every socket operation of a connection.
inline constexpr int REQUEST_TIMEOUT = 60;

// Where the account and solver server is: client_config.txt in the program data folder.
struct ServerSettings {
    std::string host; // empty: no server configured, no connection is ever opened
    std::optional<int> port; // DEFAULT_SERVER_PORT when the file names none
    std::string ca_file; // optional PEM of extra trusted authorities (absolute path), empty for none
};

// Reads "key=value" lines (server_host, server_port, server_ca_file); the last line of a key wins.
// A relative CA file path is taken from the file's folder. A missing file gives an empty host.
ServerSettings read_server_settings(const std::string& client_config_path);

// The settings of this run, read once at start; every client made without explicit settings uses them.
void set_server_settings(const ServerSettings& settings);
ServerSettings server_settings();

} // namespace tv
