// The local token check against a key of this run: any text is refused or checked, never a crash,
// and the failure text never repeats the token.
#include "server/token_check.h"
#include "fuzz_support.h"

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

std::string public_key_pem()
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    BIO* out = BIO_new(BIO_s_mem());
    if (!key || !out || PEM_write_bio_PUBKEY(out, key) != 1)
        tv::fuzz::finding("no test key");
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(out, &bytes);
    std::string pem(bytes, static_cast<std::size_t>(length));
    BIO_free(out);
    EVP_PKEY_free(key);
    return pem;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string pem = public_key_pem();
    const std::string token(tv::fuzz::as_text(data, size));
    const auto result = tv::check_token(token, pem, 1'800'000'000);
    tv::fuzz::check(result.status != tv::TokenStatus::VALID, "an unsigned token passed");
    // Only token-shaped texts: a short one could be a word of any message.
    if (token.size() >= 24 && std::count(token.begin(), token.end(), '.') == 2)
        tv::fuzz::check(
            result.failure_text.find(token) == std::string::npos, "failure text repeats the token");
    return 0;
}
