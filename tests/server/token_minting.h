/*
 * Builds three-part tokens as text: header and payload are dumped as JSON, base64url-encoded and
 * joined by a dot, and the signature follows a second dot. The signing text comes from one shared
 * helper, so the RS256, HS256 and unsigned forms differ only in the alg value and the last part.
 * An RSA key is generated in memory and carries its public half as PEM text, for whoever has to
 * verify the result.
 */
#pragma once

// Test-side token minting with OpenSSL: RS256 keys and signed tokens, plus deliberately bad ones.

#include <nlohmann/json.hpp>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace tv::test {

inline std::string base64url(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Bits gather at the low end and leave from the top six at a time; older bits may shift
        // out of the buffer because the mask below ignores them.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    // Two or four bits can be left over; they are padded with zero bits on the right, and no '='
    // is added. The single byte "M" (0x4D) gives 19 and then 16, so "TQ".
    if (bits > 0)
        out += alphabet[(buffer << (6 - bits)) & 0x3F];
    return out;
}

struct RsaKey {
    // Copies of an RsaKey share one OpenSSL key, which is freed with the last of them.
    std::shared_ptr<EVP_PKEY> key;
    std::string public_pem;

    static RsaKey generate()
    {
        RsaKey k;
        k.key.reset(EVP_RSA_gen(2048), EVP_PKEY_free);
        if (!k.key)
            throw std::runtime_error("key generation failed");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, k.key.get());
        char* data = nullptr;
        // The pointer leads into the BIO's own buffer, so the text must be copied before BIO_free.
        const long length = BIO_get_mem_data(bio, &data);
        k.public_pem.assign(data, static_cast<std::size_t>(length));
        BIO_free(bio);
        return k;
    }

    std::string sign(const std::string& input) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t length = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get());
        // With a null output this call only reports the largest signature size; the second call
        // writes the signature and sets the real length.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        std::string signature(length, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(ctx);
        signature.resize(length);
        return signature;
    }
};

inline std::string signing_input(const nlohmann::json& header, const nlohmann::json& payload)
{
    return base64url(header.dump()) + "." + base64url(payload.dump());
}

inline std::string rs256_token(const RsaKey& key, const nlohmann::json& payload)
{
    const std::string input = signing_input({ { "alg", "RS256" }, { "typ", "JWT" } }, payload);
    return input + "." + base64url(key.sign(input));
}

inline std::string hs256_token(const std::string& secret, const nlohmann::json& payload)
{
    const std::string input = signing_input({ { "alg", "HS256" }, { "typ", "JWT" } }, payload);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
    return input + "." + base64url(std::string(reinterpret_cast<char*>(mac), length));
}

inline std::string unsigned_token(const nlohmann::json& payload)
{
    // The trailing dot keeps the three-part shape with an empty signature.
    return signing_input({ { "alg", "none" }, { "typ", "JWT" } }, payload) + ".";
}

inline nlohmann::json claims_expiring_in(long seconds)
{
    const long now = static_cast<long>(std::time(nullptr));
    // A negative number of seconds gives a token that has already expired.
    return { { "sub", "tester" }, { "iat", now }, { "exp", now + seconds } };
}

} // namespace tv::test
