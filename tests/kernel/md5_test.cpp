#include <gtest/gtest.h>

#include "kernel/md5_encode.h"
#include "support/test_host.h"

using host::Variant;
using orvane::MD5Encode;

namespace {
const std::string k55 = "The quick brown fox jumps over the lazy dog, twice: 5..";
}  // namespace

// ASCII texts give characters 9 to 24 of the usual MD5 (expected values from
// a standard MD5 tool); 55 characters fit one block, 56 need two.
TEST(MD5Encode, AsciiTextsGiveTheMiddleOfTheStandardDigest) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "8f00b204e9800998"},
        {"abc", "3cd24fb0d6963f7d"},
        {k55, "19002d4765f20574"},
        {k55 + "6", "7e860aec866f1611"},
    };
    ASSERT_EQ(k55.size(), 55u);
    const MD5Encode md5(nullptr);
    for (const auto& c : cases) EXPECT_EQ(md5.MD5(c.text), c.digest) << c.text.size();
}

// A double-byte character is one sign-extended 16-bit value, so its high
// bits cover the bytes after it in the same word: the digest is not the MD5
// of the GBK bytes, and ASCII after it in the word is lost.
TEST(MD5Encode, DoubleByteCharactersAreSignExtended) {
    const MD5Encode md5(nullptr);
    const std::string software_download = "\u8F6F\u4EF6\u4E0B\u8F7D";
    EXPECT_EQ(md5.MD5(software_download), "23a835a9b95072ab");
    EXPECT_NE(md5.MD5(software_download), "fcf568beeea3dadc");  // middle of MD5 of the GBK bytes
    EXPECT_EQ(md5.MD5(software_download), md5.MD5(software_download));
    EXPECT_EQ(md5.MD5("\u4E0B\u8F7Dab"), "d7d2fd071f0ba13a");
    EXPECT_EQ(md5.MD5("\u4E0B\u8F7Dcd"), "d7d2fd071f0ba13a");
}

TEST(MD5Encode, NullRaisesAndNumbersAreText) {
    const MD5Encode md5(nullptr);
    try {
        md5.MD5(Variant::null());
        FAIL() << "no error for Null";
    } catch (const host::ComError& e) {
        EXPECT_EQ(e.number(), host::err::InvalidNull);
    }
    EXPECT_EQ(md5.MD5(Variant(123)), md5.MD5("123"));
}

TEST(MD5Encode, ByNameThroughTheRegistry) {
    testing_support::TestHost t;
    auto ctx = t.context();
    EXPECT_EQ(ctx->create_object("OrvaneAsp.MD5Encode")->call("MD5", {Variant("abc")}), Variant("3cd24fb0d6963f7d"));
}
