#pragma once
// Small cryptographic helpers over libsodium: random tokens from the
// operating system, keyed signatures, and comparison in constant time.
#include <string>
#include <string_view>

namespace host {

// `bytes` random bytes as lower-case hexadecimal.
std::string random_hex(std::size_t bytes);
// HMAC-SHA-256 of `message` under `key`, as lower-case hexadecimal.
std::string hmac_hex(std::string_view key, std::string_view message);
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace host
