// The escapers of stored text and the table of stored fields.
#include "kernel/escape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using orvane::escape::Kind;
namespace escape = orvane::escape;

// Combines a script tag, both quote kinds, an existing entity and an upper-case <BR>, so each
// kind's handling of markup, references and line breaks shows in one value.
const char* const kHostile = "<script>alert(1)</script>\"'&amp;<BR>";

// Text escapes every special character, so even "&amp;" becomes "&amp;amp;". Encoded keeps entity
// references and complete <BR> tags but escapes an unclosed "<BR". Html passes markup through. Url
// blanks a script address and escapes '&' and quotes. Non-ASCII text comes out unchanged under
// every kind.
TEST(Escape, ElementTextByKind) {
    struct Case {
        Kind kind;
        std::string value, expected;
    };
    const Case cases[] = {
        {Kind::Text, kHostile, "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;amp;&lt;BR&gt;"},
        // Encoded text keeps the references and line breaks its encoder wrote.
        {Kind::Encoded, kHostile, "&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;<BR>"},
        {Kind::Encoded, "a&#39;b&nbsp;c<br>d", "a&#39;b&nbsp;c<br>d"},
        {Kind::Encoded, "<BR", "&lt;BR"},
        {Kind::Html, "<b>bold</b>", "<b>bold</b>"},
        {Kind::Url, "javascript:alert(1)", ""},
        {Kind::Url, "http://a.example/?x=1&y='2'", "http://a.example/?x=1&amp;y=&#39;2&#39;"},
        {Kind::Text, "普通文字 1.0", "普通文字 1.0"},
        {Kind::Encoded, "普通文字 1.0", "普通文字 1.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape::text(c.kind, c.value), c.expected) << c.value;
}

// Whatever the kind, the attribute form must not contain < > " or ', so a stored value cannot
// close the attribute or open a tag.
TEST(Escape, AttributesNeverHoldQuotesOrAngles) {
    for (Kind kind : {Kind::Text, Kind::Encoded, Kind::Html, Kind::Url}) {
        for (const std::string value : {std::string(kHostile), std::string("x' onmouseover='a()"),
                                        std::string("/a\"><script>")}) {
            const std::string out = escape::attr(kind, value);
            EXPECT_EQ(out.find_first_of("<>\"'"), std::string::npos) << value << " -> " << out;
        }
    }
    // References of encoded and HTML fields stay; plain text escapes its "&".
    EXPECT_EQ(escape::attr(Kind::Encoded, "a&#39;b<BR>"), "a&#39;b&lt;BR&gt;");
    // Html fields lose their tags inside an attribute, but their references are kept.
    EXPECT_EQ(escape::attr(Kind::Html, "<b>a&amp;b</b>"), "&lt;b&gt;a&amp;b&lt;/b&gt;");
    EXPECT_EQ(escape::attr(Kind::Text, "a&b"), "a&amp;b");
}

// linkable accepts http and https in any case, as well as absolute and relative site paths,
// including a colon after the query mark. Script, data and ftp schemes are rejected even with a
// leading blank or an embedded tab or newline, and so are protocol-relative and backslash forms,
// empty input and blanks.
TEST(Escape, OnlyWebAndSiteAddressesAreLinked) {
    struct Case {
        const char* address;
        bool linked;
    };
    const Case cases[] = {
        {"http://example.com/a.gif", true},
        {"HTTPS://example.com/", true},
        {"/uploads/a.gif", true},
        {"uploads/a.gif", true},
        {"a.html?x=1:2", true},
        {"download.asp?id=1&downid=2", true},
        {"javascript:alert(1)", false},
        {" JavaScript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"java\nscript:alert(1)", false},
        {"data:text/html,<script>", false},
        {"vbscript:msgbox", false},
        {"ftp://example.com/a.zip", false},
        {"//evil.example/x.js", false},
        {"\\\\evil.example/x.js", false},
        {"/\\evil.example/x.js", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape::linkable(c.address), c.linked) << c.address;
        // url() gives an empty string exactly when linkable() refuses the address.
        EXPECT_EQ(escape::url(c.address).empty(), !c.linked) << c.address;
    }
    EXPECT_EQ(escape::url("/a.asp?x=\"><script>"), "/a.asp?x=&quot;&gt;&lt;script&gt;");
}

TEST(Escape, ScriptStrings) {
    // Backslash, the chosen quote, CR and LF become escapes. The quote is a double quote unless
    // another is passed, so a single quote stays unless '\'' is asked for.
    EXPECT_EQ(escape::script_string("a\"b\\c\r\nd"), "a\\\"b\\\\c\\r\\nd");
    EXPECT_EQ(escape::script_string("it's"), "it's");
    EXPECT_EQ(escape::script_string("it's", '\''), "it\\'s");
    // "</" and "<!" are broken up so the string can neither end the enclosing script block nor
    // open an HTML comment. U+2028 is escaped because script treats it as a line break.
    EXPECT_EQ(escape::script_string("</SCRIPT><!--"), "<\\/SCRIPT><\\!--");
    EXPECT_EQ(escape::script_string("a\u2028b"), "a\\u2028b");
}

// Each table.column pair may appear in kFields only once, compared without case. kind_of is usable
// at compile time and matches names regardless of case.
TEST(Escape, TableNamesEachFieldOnce) {
    std::set<std::string> seen;
    for (const auto& f : escape::kFields) {
        std::string key = std::string(f.table) + "." + std::string(f.column);
        for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(seen.insert(key).second) << key;
    }
    static_assert(escape::kind_of("ov_softinfo", "SOFTNAME") == Kind::Encoded);
    static_assert(escape::kind_of("OV_SoftSort", "Readme") == Kind::Html);
    static_assert(escape::kind_of("OV_Link", "lurl") == Kind::Url);
}

}  // namespace
