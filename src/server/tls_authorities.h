#pragma once

#include <curl/curl.h>

#include <string>

namespace tv {

// The authorities a TLS connection trusts: the system's (curl's built-in CA file and folder) and,
// when given, extra PEM authorities. The system's CA file is read once per process; each distinct
// extra text gets one store, built once and kept to the end of the process, so opening a connection
// reads and parses no certificate.

// curl's process-wide set-up; once, whoever asks first.
void init_curl_once();

// Starts reading the system's authorities on a background thread, once per process, so the first
// connection finds them ready. Later calls do nothing.
void preload_trusted_authorities();

// The handle verifies its peer against the shared store for `extra_pem` (may be empty) instead of
// reading a CA file itself. Extra text without a certificate fails the handshake (bad CA file).
void use_trusted_authorities(CURL* handle, const std::string& extra_pem);

} // namespace tv
