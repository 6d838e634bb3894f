#pragma once

#include <ctime>
#include <string>

namespace tv {

// Outcome of the local check of a server token. Only the signature and the time claims are checked;
// no other claim is read.
enum class TokenStatus {
    VALID,
    MISSING, // empty text
    EXPIRED, // signature good, "exp" has passed
    INVALID, // format, algorithm, signature or claim validation failed
    CHECK_FAILED // the check itself could not run (no usable verification key)
};

struct TokenCheckResult {
    TokenStatus status = TokenStatus::CHECK_FAILED;
    // Why the check failed, for log lines; never contains any part of the token.
    std::string failure_text;
};

// Verifies an RS256-signed token with the RSA public key (PEM). Every other algorithm is refused,
// "exp" is required, "nbf" is honoured. `now` is seconds since the epoch.
TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem, std::time_t now);
TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem);

} // namespace tv
