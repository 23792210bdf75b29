#pragma once
// Administrator passwords: Argon2id hashes (libsodium, interactive limits).
// Digests of older installations (the 16-digit MD5Encode) still verify, so
// their owners can log in once and get a proper hash.
#include <string>
#include <string_view>

namespace site {

// A new Argon2id hash string of the password (with its own random salt).
std::string hash_password(std::string_view password);

// Whether the password matches the stored value: an Argon2id hash string or
// a legacy 16-digit digest. An empty stored value never matches.
bool verify_password(std::string_view password, std::string_view stored);

// Whether the stored value should be replaced by a fresh hash: a legacy
// digest, or a hash made with other limits than the current ones.
bool needs_rehash(std::string_view stored);

}  // namespace site
