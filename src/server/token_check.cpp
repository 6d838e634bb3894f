#include "server/token_check.h"

#include <nlohmann/json.hpp>

#include <openssl/decoder.h>
#include <openssl/evp.h>

#include <cmath>
#include <memory>
#include <optional>

namespace tv {

namespace {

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

} // namespace

TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem, std::time_t now)
{
    if (token.empty())
        return { TokenStatus::MISSING, "No token" };

    const auto first_dot = token.find('.');
    const auto second_dot
        = first_dot == std::string::npos ? std::string::npos : token.find('.', first_dot + 1);
    if (second_dot == std::string::npos || token.find('.', second_dot + 1) != std::string::npos)
        return invalid("Not enough or too many segments");

    const std::string header_part = token.substr(0, first_dot);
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
    const auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "RS256")
        return invalid("The specified alg value is not allowed");
    if (header->contains("crit"))
        return invalid("Unsupported critical header");

    const auto key = load_rsa_public_key(public_key_pem);
    if (!key)
        return { TokenStatus::CHECK_FAILED, "The verification key could not be read" };
    if (signature->size() != static_cast<std::size_t>(EVP_PKEY_get_size(key.get())))
        return invalid("Signature verification failed");

    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return { TokenStatus::CHECK_FAILED, "The signature check could not be set up" };
    const std::string signing_input = header_part + "." + payload_part;
    const int verified = EVP_DigestVerify(ctx.get(),
        reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
        reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size());
    if (verified != 1)
        return invalid("Signature verification failed");

    const auto payload = parse_object(*payload_text);
    if (!payload)
        return invalid("Invalid payload");
    if (payload->contains("nbf")) {
        const auto nbf = numeric_date(*payload, "nbf");
        if (!nbf)
            return invalid("Not Before claim (nbf) must be a number");
        if (*nbf > static_cast<double>(now))
            return invalid("The token is not yet valid (nbf)");
    }
    if (!payload->contains("exp"))
        return invalid("Token is missing the \"exp\" claim");
    const auto exp = numeric_date(*payload, "exp");
    if (!exp)
        return invalid("Expiration Time claim (exp) must be a number");
    if (*exp <= static_cast<double>(now))
        return { TokenStatus::EXPIRED, "Signature has expired" };
    return { TokenStatus::VALID, {} };
}

TokenCheckResult check_token(const std::string& token, const std::string& public_key_pem)
{
    return check_token(token, public_key_pem, std::time(nullptr));
}

} // namespace tv
