/*
 * Issues and checks signed JSON Web Tokens (RS256) with one RSA key, which both signs and
 * verifies. load() reads the key and hands it to the service, which owns it from then on; issue()
 * builds the claims and signs them, and check() takes a token apart again. Checking goes from form
 * to header to signature, and only then to the claims, with expiry last. No issued token is stored
 * here: the generation and account id found in a token are returned for the caller to compare.
 */
#include "token_service.h"

#include "crypto_util.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace tv::devserver {

namespace {

// issue() writes this text and check() compares it, so a changed word makes tokens already handed
// out fail.
const char* kind_name(TokenKind kind)
{
    return kind == TokenKind::Access ? "access" : "refresh";
}

TokenCheck refused(std::string reason)
{
    TokenCheck check;
    check.result = TokenCheck::Result::Invalid;
    check.reason = std::move(reason);
    return check;
}

// A time claim as a whole number of seconds from 0 to 2^53; anything else is unreadable.
std::optional<std::int64_t> time_claim(const nlohmann::json& value)
{
    // Up to this limit a double holds every whole number exactly, and the cast to a signed value
    // loses nothing.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 53;
    // Must come before the signed test, because is_number_integer() is also true for unsigned
    // values. The parser stores non-negative whole numbers as unsigned; 1.5 or "12" matches
    // neither branch.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v <= kLimit ? std::optional<std::int64_t>(static_cast<std::int64_t>(v)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        return v >= 0 && static_cast<std::uint64_t>(v) <= kLimit ? std::optional<std::int64_t>(v)
                                                                 : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Uses the wall clock, since the claims are Unix times; a clock that is set forward expires tokens
// early.
std::int64_t unix_now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns null and fills `error` when the key cannot be used; on success `error` is left as it
// was.
std::unique_ptr<TokenService> TokenService::load(const std::string& private_key_path,
    std::int64_t access_lifetime, std::int64_t refresh_lifetime, std::string& error)
{
    FILE* file = std::fopen(private_key_path.c_str(), "rb");
    if (!file) {
        error = "cannot open token key " + private_key_path;
        return nullptr;
    }
    // With no callback and no passphrase passed, OpenSSL's default asks on the terminal if the key
    // is encrypted.
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key) {
        error = "token key " + private_key_path + " is no PEM private key";
        return nullptr;
    }
    // Nothing owns the key yet, so this exit has to free it. RSA-PSS keys have another base id and
    // are refused too.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) < 2048) {
        EVP_PKEY_free(key);
        error = "token key must be an RSA key of at least 2048 bits";
        return nullptr;
    }
    return std::unique_ptr<TokenService>(new TokenService(key, access_lifetime, refresh_lifetime));
}

TokenService::TokenService(EVP_PKEY* key, std::int64_t access_lifetime, std::int64_t refresh_lifetime)
    : m_key(key)
    , m_access_lifetime(access_lifetime)
    , m_refresh_lifetime(refresh_lifetime)
{
}

TokenService::~TokenService()
{
    EVP_PKEY_free(m_key);
}

// With a lifetime of 900, a token issued at 1000 gets exp 1900; check() accepts it up to 1899 and
// calls it expired from 1900 on.
std::string TokenService::issue(
    TokenKind kind, const std::string& user, std::int64_t generation, const std::string& account_id) const
{
    const std::int64_t now = unix_now();
    nlohmann::ordered_json header = { { "alg", "RS256" }, { "typ", "JWT" } };
    nlohmann::ordered_json payload;
    payload["sub"] = user;
    payload["type"] = kind_name(kind);
    payload["gen"] = generation;
    payload["aid"] = account_id;
    payload["iat"] = now;
    payload["exp"] = now + (kind == TokenKind::Access ? m_access_lifetime : m_refresh_lifetime);
    // A fresh id makes every issued token differ, also two within one second.
    payload["jti"] = random_hex(12);
    // The signature covers this exact encoded text, so the segments must not be serialised again
    // between signing and joining.
    const std::string input = base64url_encode(header.dump()) + "." + base64url_encode(payload.dump());
    return input + "." + base64url_encode(sign(input));
}

std::string TokenService::sign(const std::string& signing_input) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature;
    std::size_t length = 0;
    // The call with a null buffer only asks for the largest signature length; the second call
    // writes the signature and sets the length really used.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_key) == 1
        && EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(signing_input.data()),
               signing_input.size())
            == 1) {
        signature.resize(length);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size())
            != 1)
            signature.clear();
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

bool TokenService::verify_signature(const std::string& signing_input, const std::string& signature) const
{
    // An RSA signature is as long as the modulus, 256 bytes for a 2048-bit key, so another length
    // is refused before any key operation.
    if (signature.size() != static_cast<std::size_t>(EVP_PKEY_get_size(m_key)))
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    // EVP_DigestVerify gives 0 for a mismatch and may be negative on errors, hence the comparison
    // with 1. `pctx` belongs to `ctx` and is not freed separately.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, m_key) == 1
        && EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1
        && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size())
            == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Expired is reported only for a token that passed every other test; a wrong kind or an unreadable
// claim gives Invalid even when the time has run out.
TokenCheck TokenService::check(const std::string& token, TokenKind expected) const
{
    if (token.empty() || token.size() > 8192)
        return refused("token missing or too long");
    // Exactly two dots are required: "a.b" leaves `second` unset, and "a.b.c.d" is caught by the
    // search for a third.
    const auto first = token.find('.');
    const auto second = first == std::string::npos ? std::string::npos : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return refused("token is not three segments");

    const auto header_bytes = base64url_decode(token.substr(0, first));
    const auto payload_bytes = base64url_decode(token.substr(first + 1, second - first - 1));
    const auto signature = base64url_decode(token.substr(second + 1));
    if (!header_bytes || !payload_bytes || !signature)
        return refused("token segment is not base64url");

    // Parsing without exceptions yields a discarded value on bad input, which is_object() then
    // turns away.
    const auto header = nlohmann::json::parse(*header_bytes, nullptr, false);
    if (!header.is_object() || !header.contains("alg") || !header["alg"].is_string())
        return refused("token header unreadable");
    // The header does not choose the algorithm; it must name the one that verify_signature() uses,
    // so "none" ends here.
    if (header["alg"].get<std::string>() != "RS256")
        return refused("token algorithm refused");
    // JWS requires refusing critical extensions that are not understood, and none are handled
    // here.
    if (header.contains("crit"))
        return refused("token header has critical extensions");

    // Taken from the token as received: for "aa.bb.cc" the signed text is "aa.bb". The payload is
    // parsed only once this holds.
    if (!verify_signature(token.substr(0, second), *signature))
        return refused("token signature does not verify");

    const auto payload = nlohmann::json::parse(*payload_bytes, nullptr, false);
    if (!payload.is_object())
        return refused("token payload unreadable");
    const auto exp = payload.contains("exp") ? time_claim(payload["exp"]) : std::nullopt;
    if (!exp)
        return refused("token has no expiry");
    // contains() has to come first, because operator[] on a const object requires that the key
    // exists.
    if (!payload.contains("sub") || !payload["sub"].is_string() || payload["sub"].get<std::string>().empty())
        return refused("token has no subject");
    // Both kinds are signed with the same key, so this claim is what keeps a refresh token from
    // passing as an access token.
    if (!payload.contains("type") || payload["type"] != kind_name(expected))
        return refused(std::string("token is no ") + kind_name(expected) + " token");
    // The claim may be absent, which later reads as generation 0, but a present one must be
    // readable; the dereference below relies on that.
    if (payload.contains("gen") && !time_claim(payload["gen"]))
        return refused("token generation unreadable");
    if (payload.contains("aid") && !payload["aid"].is_string())
        return refused("token account id unreadable");

    // Read once, so that nbf and exp are measured against the same moment. issue() writes no nbf;
    // a token whose nbf equals now is accepted.
    const std::int64_t now = unix_now();
    if (payload.contains("nbf")) {
        const auto nbf = time_claim(payload["nbf"]);
        if (!nbf)
            return refused("token nbf unreadable");
        if (*nbf > now)
            return refused("token not valid yet");
    }
    // The claims are filled in before the expiry test, so an Expired result still names its
    // account.
    TokenCheck check;
    check.user = payload["sub"].get<std::string>();
    check.generation = payload.contains("gen") ? *time_claim(payload["gen"]) : 0;
    check.account_id = payload.contains("aid") ? payload["aid"].get<std::string>() : std::string();
    if (*exp <= now) {
        check.result = TokenCheck::Result::Expired;
        check.reason = "token expired";
        return check;
    }
    check.result = TokenCheck::Result::Valid;
    return check;
}

} // namespace tv::devserver
