/*
 * Hashes new passwords into libsodium's Argon2id string format and verifies both those strings and
 * the older 16-digit hex digests; verify_password picks the path by the shape of the stored value.
 */
#include "site/password.h"

#include <sodium.h>

#include <stdexcept>

#include "host/crypto.h"
#include "host/text.h"
#include "kernel/md5_encode.h"

namespace site {

namespace {
void require_sodium() {
    // sodium_init returns 1 when the library has already started, which passes this test, so each
    // entry point can call this before using the library.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

bool is_legacy_digest(std::string_view stored) {
    // An Argon2id string begins with "$argon2id$" and is longer than 16 characters, so it never
    // passes as a legacy digest.
    if (stored.size() != 16) return false;
    for (char c : stored)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// The digest older installations stored: lower-case hex, compared without case.
bool legacy_matches(std::string_view password, std::string_view stored) {
    std::string digest = orvane::MD5Encode(nullptr).MD5(host::Variant(std::string(password)));
    // Lowering the stored value lets an upper-case digest match the lower-case one computed here.
    std::string expected = host::lower(stored);
    return host::equal_in_constant_time(digest, expected);
}
}  // namespace

std::string hash_password(std::string_view password) {
    require_sodium();
    // crypto_pwhash_STRBYTES covers the whole hash string plus its terminator, which the return
    // then turns into a std::string.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verify_password(std::string_view password, std::string_view stored) {
    if (stored.empty()) return false;
    if (is_legacy_digest(stored)) return legacy_matches(password, stored);
    require_sodium();
    const std::string hash(stored);  // the library wants a terminated string
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool needs_rehash(std::string_view stored) {
    require_sodium();
    const std::string hash(stored);
    // A legacy digest is not a valid hash string, so the library returns -1 and this reports true,
    // which sends those accounts on to a fresh hash.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

}  // namespace site
