/*
 * Tests the text helpers: character-based slicing of UTF-8 strings, on-screen width, GBK encoding
 * and decoding, URL encoding over GBK bytes, and case-insensitive comparison, replacement,
 * splitting and HTML escaping.
 */
#include <gtest/gtest.h>

#include "host/text.h"

TEST(Text, CharacterOperationsCountCharacters) {
    const std::string s = "下载abc中心";
    // Counts characters, not bytes: two, three and two characters make 7, though the string is 15
    // UTF-8 bytes.
    EXPECT_EQ(host::char_count(s), 7u);
    EXPECT_EQ(host::left_chars(s, 3), "下载a");
    // Positions start at 1: this takes three characters from the second one, and without a length
    // mid_chars runs to the end.
    EXPECT_EQ(host::mid_chars(s, 2, 3), "载ab");
    EXPECT_EQ(host::mid_chars(s, 6), "中心");
    EXPECT_EQ(host::right_chars(s, 2), "中心");
    EXPECT_EQ(host::left_chars(s, 100), s);
}

TEST(Text, DisplayWidthCountsTwoForGbkDoubleByteCharacters) {
    struct Case {
        const char* in;
        std::size_t width;
    } cases[] = {
        {"abc", 3}, {"软件", 4}, {"ＡＢ", 4} /* full-width forms */, {"a软b", 4},
        {"\xF0\x9F\x98\x80", 1} /* not in GBK */, {"", 0},
    };
    // Characters outside GBK count as one column.
    for (const auto& c : cases) EXPECT_EQ(host::display_width(c.in), c.width) << c.in;
}

TEST(Text, GbkRoundTripKeepsUnencodableCharacters) {
    const std::string text = "中文 ok \xF0\x9F\x98\x80 ガ";
    const std::string bytes = host::gbk_encode(text);
    EXPECT_EQ(bytes.substr(0, 2), "\xD6\xD0");
    // An unencodable character becomes a numeric reference, which decoding leaves as plain text.
    EXPECT_NE(bytes.find("&#128512;"), std::string::npos);
    EXPECT_EQ(host::gbk_decode(bytes), "中文 ok &#128512; ガ");
    // ASCII runs shorter and longer than eight bytes, on both sides of a character.
    for (const std::string s : {"", "a", "0123456789abcdef中", "中0123456789abcdefg", "a中b", "exactly8中exactly8",
                                "中文", "0123456789abcdefghijklmnopqrstuvwxyz"})
        EXPECT_EQ(host::gbk_decode(host::gbk_encode(s)), s) << s;
}

TEST(Text, InvalidGbkBytesDecodeToReplacementCharacter) {
    // An invalid or truncated byte sequence yields one replacement character, while the bytes
    // around it still decode.
    EXPECT_EQ(host::gbk_decode("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(host::gbk_decode("\xD6"), "\xEF\xBF\xBD");  // cut in the middle of a character
    EXPECT_EQ(host::gbk_decode("\xD6\xD0\xCE\xC4"), "中文");
}

TEST(Text, UrlEncodingUsesGbkBytes) {
    // Spaces become +, reserved ASCII is percent-escaped, and non-ASCII goes out as its GBK bytes.
    EXPECT_EQ(host::url_encode("中 a&b"), "%D6%D0+a%26b");
    EXPECT_EQ(host::gbk_decode(host::url_decode_bytes("%D6%D0+a%26b")), "中 a&b");
    // A % without two hex digits after it is kept as it stands.
    EXPECT_EQ(host::url_decode_bytes("100%"), "100%");
}

TEST(Text, CaseInsensitiveHelpersAndReplace) {
    EXPECT_TRUE(host::iequals("CacheName", "cachename"));
    EXPECT_EQ(host::replace_all("aXbXc", "X", "--"), "a--b--c");
    // Both occurrences match despite their different case, leaving nothing.
    EXPECT_EQ(host::ireplace_all("Admin/admin/", "ADMIN/", ""), "");
    // A separator at the end leaves a trailing empty piece.
    EXPECT_EQ(host::split("a|||b|||", "|||"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(host::html_encode("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(host::html_encode("it's"), "it&#39;s");
}
