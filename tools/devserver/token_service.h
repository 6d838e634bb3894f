#pragma once

#include "foundation/json.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace tv::devserver {

enum class TokenKind { Access, Refresh };

struct TokenCheck {
    enum class Result { Valid, Expired, Invalid };
    Result result = Result::Invalid;
    std::string user;
    std::int64_t generation = 0;
    std::string account_id;
    // Why a token was refused, for the request log; never contains the token.
    std::string reason;
};

// RS256 tokens only: the algorithm is pinned, "exp" is required and "nbf" honoured.
class TokenService {
public:
    static std::unique_ptr<TokenService> load(const std::string& private_key_path,
        std::int64_t access_lifetime, std::int64_t refresh_lifetime, std::string& error);
    ~TokenService();
    TokenService(const TokenService&) = delete;
    TokenService& operator=(const TokenService&) = delete;

    std::string issue(TokenKind kind, const std::string& user, std::int64_t generation,
        const std::string& account_id) const;
    TokenCheck check(const std::string& token, TokenKind expected) const;

private:
    TokenService(EVP_PKEY* key, std::int64_t access_lifetime, std::int64_t refresh_lifetime);
    std::string sign(const std::string& signing_input) const;
    bool verify_signature(const std::string& signing_input, const std::string& signature) const;

    EVP_PKEY* m_key;
    std::int64_t m_access_lifetime;
    std::int64_t m_refresh_lifetime;
};

std::int64_t unix_now();

} // namespace tv::devserver
