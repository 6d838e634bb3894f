#pragma once

#include <curl/curl.h>

#include <string>

namespace tv {

// The authorities a TLS connection trusts: the system's (curl's built-in CA file and folder) and,
// when given, extra PEM authorities. Each distinct extra text gets one store, built once and kept to
// the end of the process. The system's CA file is read once per process, and only when a chain needs
// an issuer that no extra authority is: a server signed by one of them never waits for it.

// curl's process-wide set-up; once, whoever asks first.
void init_curl_once();

// Starts reading the system's authorities on a background thread, once per process, so a first
// connection that needs them finds them ready. Later calls do nothing.
void preload_trusted_authorities();

// The file read as the system's authorities instead of curl's built-in CA file: for tests, which
// cannot add an authority to the machine's. Only before the process's first connection.
void set_system_authorities_file(std::string path);

// The handle verifies its peer against the shared store for `extra_pem` (may be empty) instead of
// reading a CA file itself. Extra text without a certificate fails the handshake (bad CA file).
void use_trusted_authorities(CURL* handle, const std::string& extra_pem);

} // namespace tv
