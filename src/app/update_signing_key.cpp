/*
 * Gives callers the update public key as a fresh std::string.
 */
#include "shell/update_signing_key.h"

namespace tv {

std::string built_in_update_public_key()
{
    return TARNVALE_UPDATE_PUBLIC_KEY;
}

} // namespace tv
