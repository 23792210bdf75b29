/*
 * Checks site::hash_password and site::verify_password. New hashes are salted argon2id strings
 * that verify only their own password and need no rehash. Stored 16-character MD5 digests from
 * MD5Encode still verify in either letter case but always ask for a rehash, and so do empty and
 * unrecognised stored values.
 */
#include <gtest/gtest.h>

#include "kernel/md5_encode.h"
#include "site/password.h"

TEST(Password, HashesVerifyOnlyTheirPassword) {
    const std::string hash = site::hash_password("正确的密码 1");
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    // Two hashes of one password differ, so each one carries its own salt.
    EXPECT_NE(site::hash_password("正确的密码 1"), hash);  // salted
    EXPECT_TRUE(site::verify_password("正确的密码 1", hash));
    EXPECT_FALSE(site::verify_password("正确的密码 2", hash));
    EXPECT_FALSE(site::needs_rehash(hash));
}

TEST(Password, LegacyDigestsVerifyAndAskForARehash) {
    const std::string digest = orvane::MD5Encode(nullptr).MD5(host::Variant("admin888"));
    // The legacy cases below depend on this 16-character digest form.
    ASSERT_EQ(digest.size(), 16u);
    struct Case {
        std::string stored;
        const char* password;
        bool verifies;
        bool rehash;
    } cases[] = {
        {digest, "admin888", true, true},
        {host::upper(digest), "admin888", true, true},
        {digest, "admin889", false, true},
        {"", "", false, true},
        {"not a hash at all", "not a hash at all", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site::verify_password(c.password, c.stored), c.verifies) << c.stored;
        EXPECT_EQ(site::needs_rehash(c.stored), c.rehash) << c.stored;
    }
}
