#pragma once

#include <string>

namespace tv {

// The Ed25519 public key (43 characters of unpadded Base64) every update package must be signed
// with. It is part of the build, never of a file the user can edit: the program is linked with the
// project's own key (the TARNVALE_UPDATE_PUBLIC_KEY build option), the tests with a key of their own.
// Empty: this build takes no update.
std::string built_in_update_public_key();

} // namespace tv
