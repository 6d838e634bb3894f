/*
 * Makes one Ed25519 key on first use and gives its public half as the built-in update key, so both
 * come from the same pair.
 */
#include "support/test_update_key.h"

#include "shell/update_signing_key.h"

#include <QByteArray>

namespace tv::test {

EVP_PKEY* test_update_signing_key()
{
    static EVP_PKEY* const key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    return key;
}

} // namespace tv::test

namespace tv {

// Test executables link this in place of the program's key.
std::string built_in_update_public_key()
{
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    EVP_PKEY* key = test::test_update_signing_key();
    if (key == nullptr || EVP_PKEY_get_raw_public_key(key, raw, &length) != 1)
        return {};
    // 32 raw bytes make 43 base64 characters once the padding is left off.
    return QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(length))
        .toBase64(QByteArray::OmitTrailingEquals)
        .toStdString();
}

} // namespace tv
