/*
 * Checks a signed three-part token locally against an RSA public key and says whether it can be
 * used now. A digest of token and key is first looked up among the recently verified ones, and on
 * a hit only the stored times are compared with the clock. On a miss the token is split and
 * decoded, its header and signature are checked, its time claims are read and stored, and the same
 * time comparison gives the answer. The store is shared by the whole process and guarded by a
 * mutex, so checks may run on several threads.
 */
#include "server/token_check.h"

#include "foundation/json.h"

#include <openssl/decoder.h>
#include <openssl/evp.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace tv {

namespace {

// Collects six bits per character and emits a byte whenever eight are there; bits left over at the
// end are dropped. "QUI=" loses its padding, gives the values 16, 20 and 8, and so the bytes 65
// and 66, "AB". A character outside the URL alphabet, '+' and '/' included, gives nullopt, while
// empty text gives an empty string.
std::optional<std::string> base64url_decode(const std::string& text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t end = text.size();
    // Padding is not part of the compact form, but tolerate it at the very end.
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2)
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '-')
            value = 62;
        else if (c == '_')
            value = 63;
        else
            return std::nullopt;
        // Old bits run out at the top of the unsigned value without effect, since at most the
        // lowest 12 are still waiting to be used.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFFu);
        }
    }
    // A lone trailing character cannot encode a byte.
    if (end % 4 == 1)
        return std::nullopt;
    return out;
}

std::optional<nlohmann::json> parse_object(const std::string& text)
{
    // With exceptions switched off, broken JSON comes back as a discarded value instead of a
    // throw.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct DecoderDeleter {
    void operator()(OSSL_DECODER_CTX* ctx) const { OSSL_DECODER_CTX_free(ctx); }
};

// The decoder holds the address of `key` and fills it in while decoding, so the key gets its owner
// only at the end. Text that is no PEM RSA public key gives null.
std::unique_ptr<EVP_PKEY, PkeyDeleter> load_rsa_public_key(const std::string& pem)
{
    EVP_PKEY* key = nullptr;
    std::unique_ptr<OSSL_DECODER_CTX, DecoderDeleter> decoder(OSSL_DECODER_CTX_new_for_pkey(
        &key, "PEM", nullptr, "RSA", OSSL_KEYMGMT_SELECT_PUBLIC_KEY, nullptr, nullptr));
    if (!decoder)
        return nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    std::size_t length = pem.size();
    if (OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || key == nullptr) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, PkeyDeleter>(key);
}

TokenCheckResult invalid(std::string text)
{
    return { TokenStatus::INVALID, std::move(text) };
}

// A NumericDate: a finite JSON number.
std::optional<double> numeric_date(const nlohmann::json& payload, const char* claim)
{
    const auto it = payload.find(claim);
    if (it == payload.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// The time claims of a token whose signature was found good, so that a token sent with every request
// is verified once. Entries are named by a digest of token and key: no copy of a token is kept.
struct VerifiedClaims {
    std::array<unsigned char, 32> digest {};
    std::optional<double> nbf;
    double exp = 0;
};

class VerifiedTokens {
public:
    // The token's length goes in first to mark where the token ends and the key begins: without it
    // "ab" with "c" and "a" with "bc" would share one digest. On failure the result is nullopt,
    // which costs the caller only the shortcut.
    static std::optional<std::array<unsigned char, 32>> digest_of(
        const std::string& token, const std::string& key)
    {
        std::array<unsigned char, 32> out {};
        unsigned int length = 0;
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        const std::size_t token_size = token.size();
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1
            || EVP_DigestUpdate(ctx.get(), &token_size, sizeof token_size) != 1
            || EVP_DigestUpdate(ctx.get(), token.data(), token.size()) != 1
            || EVP_DigestUpdate(ctx.get(), key.data(), key.size()) != 1
            || EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1 || length != out.size())
            return std::nullopt;
        return out;
    }
    std::optional<VerifiedClaims> find(const std::array<unsigned char, 32>& digest)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries)
            if (entry && entry->digest == digest)
                return entry;
        return std::nullopt;
    }
    void add(const VerifiedClaims& claims)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replaces the oldest entry once the array is full: m_next runs 0, 1, 2, 3, 0, so the
        // fifth token takes the place of the first.
        m_entries[m_next] = claims;
        m_next = (m_next + 1) % m_entries.size();
    }

private:
    std::mutex m_mutex;
    // An access and a refresh token, each with a renewed one: a few entries are enough.
    std::array<std::optional<VerifiedClaims>, 4> m_entries;
    std::size_t m_next = 0;
};

VerifiedTokens& verified_tokens()
{
    static VerifiedTokens tokens;
    return tokens;
}

// The start is inclusive and the end exclusive: with nbf 100 and exp 200 the token is valid from
// 100 to 199 and expired at 200.
TokenCheckResult check_times(const VerifiedClaims& claims, std::time_t now)
{
    if (claims.nbf && *claims.nbf > static_cast<double>(now))
        return invalid("The token is not yet valid (nbf)");
    if (claims.exp <= static_cast<double>(now))
        return { TokenStatus::EXPIRED, "Signature has expired" };
    return { TokenStatus::VALID, {} };
}

} // namespace

TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem, std::time_t now)
{
    if (token.empty())
        return { TokenStatus::MISSING, "No token" };

    // The key is part of the digest, so a token verified with one key is checked anew under
    // another.
    const auto digest = VerifiedTokens::digest_of(token, public_key_pem);
    if (digest)
        if (const auto claims = verified_tokens().find(*digest))
            return check_times(*claims, now);

    const auto first_dot = token.find('.');
    const auto second_dot
        = first_dot == std::string::npos ? std::string::npos : token.find('.', first_dot + 1);
    if (second_dot == std::string::npos || token.find('.', second_dot + 1) != std::string::npos)
        return invalid("Not enough or too many segments");

    const std::string header_part = token.substr(0, first_dot);
    // For "ab.cd.ef" the dots are at 2 and 5, so this takes 5 - 2 - 1 = 2 characters from position
    // 3.
    const std::string payload_part = token.substr(first_dot + 1, second_dot - first_dot - 1);
    const std::string signature_part = token.substr(second_dot + 1);

    const auto header_text = base64url_decode(header_part);
    const auto payload_text = base64url_decode(payload_part);
    const auto signature = base64url_decode(signature_part);
    if (!header_text || !payload_text || !signature)
        return invalid("Invalid base64url padding or characters");
    const auto header = parse_object(*header_text);
    if (!header)
        return invalid("Invalid header");
    // The header can only agree with the one algorithm used below; it does not select how the
    // signature is verified.
    const auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "RS256")
        return invalid("The specified alg value is not allowed");
    if (header->contains("crit"))
        return invalid("Unsupported critical header");

    const auto key = load_rsa_public_key(public_key_pem);
    if (!key)
        return { TokenStatus::CHECK_FAILED, "The verification key could not be read" };
    // An RS256 signature is exactly as long as the key's modulus, for example 256 bytes with a
    // 2048-bit key.
    if (signature->size() != static_cast<std::size_t>(EVP_PKEY_get_size(key.get())))
        return invalid("Signature verification failed");

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return { TokenStatus::CHECK_FAILED, "The signature check could not be set up" };
    // The signature covers the encoded parts as they were received. Encoding the parsed JSON again
    // could change spacing or key order and break the match.
    const std::string signing_input = header_part + "." + payload_part;
    const int verified = EVP_DigestVerify(ctx.get(),
        reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
        reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size());
    if (verified != 1)
        return invalid("Signature verification failed");

    // The payload's JSON is parsed only now, after the signature has shown that the key's holder
    // issued it.
    const auto payload = parse_object(*payload_text);
    if (!payload)
        return invalid("Invalid payload");
    VerifiedClaims claims;
    // An absent nbf leaves the optional empty and sets no start; one that is present but no finite
    // number refuses the token instead of being ignored.
    if (payload->contains("nbf")) {
        claims.nbf = numeric_date(*payload, "nbf");
        if (!claims.nbf)
            return invalid("Not Before claim (nbf) must be a number");
    }
    if (!payload->contains("exp"))
        return invalid("Token is missing the \"exp\" claim");
    const auto exp = numeric_date(*payload, "exp");
    if (!exp)
        return invalid("Expiration Time claim (exp) must be a number");
    claims.exp = *exp;
    // From here only the time decides: the same token later needs no second signature check.
    if (digest) {
        // Expired tokens are stored as well, so asking about one again is also answered without a
        // signature check.
        claims.digest = *digest;
        verified_tokens().add(claims);
    }
    return check_times(claims, now);
}

TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem)
{
    return check_token(token, public_key_pem, std::time(nullptr));
}

} // namespace tv
