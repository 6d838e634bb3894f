#pragma once

#include <curl/curl.h>

namespace tv {

// curl's SSL context hook: adds the PEM authorities in `user` (a std::string, may be empty) to the
// ones the system trusts.
CURLcode add_extra_authorities(CURL* handle, void* ssl_ctx, void* user);

} // namespace tv
