#pragma once

#include <openssl/evp.h>

namespace tv::test {

// The signing key the test executables are built with: one Ed25519 key made once per test process.
// Its public half is what built_in_update_public_key() gives in tests. Owned here; never freed.
EVP_PKEY* test_update_signing_key();

} // namespace tv::test
