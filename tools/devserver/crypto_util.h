#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tv::devserver {

std::string base64url_encode(const std::string& bytes);
// Strict: only the URL alphabet, no padding, no stray characters.
std::optional<std::string> base64url_decode(const std::string& text);

std::string random_bytes(std::size_t count);
// Random text over an alphabet without look-alike characters.
std::string random_text(std::size_t length, const std::string& alphabet);
std::string random_hex(std::size_t bytes);
std::string sha256_hex(const std::string& data);

// Salted scrypt hash in one self-describing text: "scrypt$N$r$p$salt$hash".
std::string hash_password(const std::string& password);
bool verify_password(const std::string& password, const std::string& stored);
// Password hashes computed for requests of the calling thread so far (each check or new hash is one).
std::uint64_t password_hashes_on_this_thread();
// Burns the same work as a real check so that unknown users answer as slowly as known ones.
void spend_password_check_time(const std::string& password);

} // namespace tv::devserver
