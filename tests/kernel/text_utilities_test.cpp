/*
 * Exercises the text helpers of DownLoad_Cls: cleaners and escapers, a reversible
 * character-reference encoding, width-based shortening, size formatting, validators, byte length,
 * the bad-word filter and two referrer checks. Most cases go through the fixture's call, which
 * reaches a member by name through invoke as the host does. Results therefore come back as
 * Variants, and by-reference arguments are written back into the caller's vector. The referrer
 * test builds a new object per request, because each object is made from the context of its
 * request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/download_cls.h"
#include "support/test_host.h"

using host::Variant;
using orvane::DownLoad_Cls;
using testing_support::RequestBuilder;
using testing_support::TestHost;

namespace {

class TextUtilities : public ::testing::Test {
protected:
    // Calls a member by name; by-reference arguments come back in `args`.
    Variant call(const std::string& member, std::vector<Variant>& args) {
        return k->invoke(member, host::Invoke::Method, args);
    }
    struct TextCase {
        const char* member;
        std::vector<Variant> args;
        std::string expected;
    };
    // Each case called by name, its result compared as text.
    void expect_texts(const std::vector<TextCase>& cases) {
        // Each case is copied because call needs a mutable argument vector and the list is const,
        // which also keeps one case's write-back out of the others. Every case needs at least one
        // argument, since the failure message reads args[0].
        for (auto c : cases)
            EXPECT_EQ(call(c.member, c.args).text(), c.expected) << c.member << "(" << c.args[0].text() << ")";
    }

    // Members initialize in declaration order, so the host exists before k's initializer asks it
    // for a context.
    TestHost t;
    std::shared_ptr<DownLoad_Cls> k = std::make_shared<DownLoad_Cls>(t.context());
};

}  // namespace

TEST_F(TextUtilities, CleanersAndEncoders) {
    // Traces: ChkQueryStr turns each listed symbol into a space. ChkFormStr and CheckTitle trim,
    // drop line breaks and entity-encode quotes, but only ChkFormStr escapes code points.
    // HTMLEncode maps spaces and tabs to &nbsp; and CRLF to "<BR> ", leaving & alone. FixScript
    // backslash-escapes backslashes and double quotes. In the last ChkKeyWord case, 50 dots plus
    // 60 letters are cut to 100 characters, then the dots go, leaving 50 letters.
    const std::vector<TextCase> cases = {
        {"checkStr", {"it's"}, "it''s"},
        {"ChkQueryStr", {"a!b]c[d)e(f\u3000g-h/i+j=k,l'm"}, "a b c d e f g h i j k l m"},
        // Entities for quotes, line breaks gone, code points escaped, trimmed.
        {"ChkFormStr", {"  it's \"x\"\r\n\tend&nbsp;\u30AC  "}, "it&#39;s &quot;x&quot;end &#12460;"},
        {"CheckTitle", {" a'b\"c\r\nd&nbsp; "}, "a&#39;b&quot;cd"},
        {"CheckTitle", {"\u30AC"}, "\u30AC"},
        {"HTMLEncode", {"a  b"}, "a&nbsp;&nbsp;b"},
        {"HTMLEncode", {"x\r\ny"}, "x<BR> y"},
        {"HTMLEncode", {"a&b"}, "a&b"},
        {"HTMLEncode", {"<i>\t\"q\" 'r'"}, "&lt;i&gt;&nbsp;&quot;q&quot;&nbsp;&#39;r&#39;"},
        {"HTMLEncodes", {"x\r\ny"}, "x<BR>&nbsp;y"},
        {"HTMLEncodes", {"a  b&c"}, "a&nbsp;&nbsp;b&c"},
        {"FixScript", {"it's"}, "it\\&#39;s"},
        {"FixScript", {"a\\b \"q\""}, "a\\\\b \\\"q\\\""},
        {"FixScript", {"l1\r\nl2"}, "l1\\n\\rl2"},
        {"FixScript", {""}, ""},
        {"JAPEncode", {" \u30AC\u0130\uFF3C "}, "&#12460;&#304;&#65340;"},
        {"JAPEncode", {"a\\b"}, "a\\b"},
        {"JAPUncode", {"&#12460;&#65340; "}, "\u30AC\uFF3C"},
        {"JAPUncode", {"&#20013;a\\b"}, "&#20013;a\\b"},  // other references and backslashes stay
        {"ChkKeyWord", {"  soft[ware]  "}, "software"},
        {"ChkKeyWord", {"C:\\Prog~ram! \u30AC\u4E0B\u8F7D"}, "CProgram \u4E0B\u8F7D"},
        // The 100-character cut comes before the symbols go.
        {"ChkKeyWord", {std::string(50, '.') + std::string(60, 'a')}, std::string(50, 'a')},
    };
    expect_texts(cases);
}

// The encoded text must be pure ASCII, so every non-ASCII character in the sample is one JAPEncode
// turns into a decimal reference. Decoding must restore the whole text, the backslash included.
TEST_F(TextUtilities, JapRoundTrip) {
    const std::string text = "\u0130\u01B6\u30AC\u30C3\u30C5\u30DE\u30E9\u30F5\uFF3B\\x";
    EXPECT_EQ(k->JAPUncode(k->JAPEncode(text)), text);
    const std::string escaped = k->JAPEncode(text);
    EXPECT_TRUE(std::all_of(escaped.begin(), escaped.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << escaped;
}

// gotTopic adds characters, double-byte ones counting 2, until the running width reaches or passes
// the limit; it keeps that character and appends "...". If the text runs out first, it appends one
// space instead. So "a" plus a wide character at width 2 keeps both, while three wide ones at
// width 4 stop after two.
TEST_F(TextUtilities, ShorteningToAWidth) {
    const std::vector<TextCase> cases = {
        {"gotTopic", {"abcdef", 4}, "abcd..."},
        {"gotTopic", {"abcd", 4}, "abcd..."},  // exact width still gets the dots
        {"gotTopic", {"ab", 4}, "ab "},
        {"gotTopic", {"\u4E2D\u6587", 4}, "\u4E2D\u6587..."},
        {"gotTopic", {"\u4E2D\u6587\u5B57", 4}, "\u4E2D\u6587..."},
        {"gotTopic", {"a\u4E2D", 2}, "a\u4E2D..."},
        {"gotTopic", {"a&nbsp;b", 10}, "a b "},
        {"gotTopic", {"", 4}, ""},
        {"CutString", {"<b>Hello</b> world", 5}, "Hello..."},
        {"CutString", {"Hello", 5}, "Hello..."},
        {"CutString", {"Hi", 5}, "Hi "},
        // Greedy: from the first opening align tag to the last closing one.
        {"CutString", {"a[ALIGN=right]x[/align]b[align=right]y[/align]c", 10}, "ac "},
        {"CutString", {"one[Br]two", 10}, "onetwo "},
        // A tag is "<", one character of any kind, and the rest up to the next ">";
        // a removal does not make new markup.
        {"CutString", {"a<>b>c", 10}, "ac "},
        {"CutString", {"x<\u4E2D>y<z", 10}, "xy<z "},
        {"CutString", {"[b[br]r]", 10}, "[br] "},
        {"CutString", {"[align=right]x", 20}, "[align=right]x "},
        {"CutString", {"say \"hi\"<BR>\r\nnow&nbsp;<br/>", 20}, "say hi  now  "},
    };
    // In "a<>b>c" the tag takes ">" as its one character and runs to the next ">", so "<>b>" goes.
    // In "x<…>y<z", the "<z" has no closing ">" and stays.
    expect_texts(cases);
}

TEST_F(TextUtilities, ReadSoftsize) {
    const std::vector<TextCase> cases = {
        {"ReadSoftsize", {2048}, "2 MB"},
        {"ReadSoftsize", {1536}, "1.5 MB"},
        {"ReadSoftsize", {1152}, "1.12 MB"},  // 1.125: half to even
        {"ReadSoftsize", {1408}, "1.38 MB"},  // 1.375
        {"ReadSoftsize", {1024}, "1024 KB"},
        {"ReadSoftsize", {300}, "300 KB"},
        {"ReadSoftsize", {"300"}, "300 KB"},
        {"ReadSoftsize", {""}, "未知"},
        {"ReadSoftsize", {0}, "未知"},
        {"ReadSoftsize", {"abc"}, "未知"},
        {"ReadSoftsize", {Variant::null()}, "未知"},
    };
    expect_texts(cases);
}

// IsValidPassword accepts what IsValidStr does plus "-", ":", "@" and "#". Both refuse spaces,
// tabs and quotes, and both pass empty text and null, which isInteger refuses.
TEST_F(TextUtilities, ValidationTests) {
    struct Case {
        Variant value;
        bool valid_str, valid_password, integer;
    } cases[] = {
        {"abc_def", true, true, false},
        {"abc def", false, false, false},
        {"a-b", false, true, false},
        {"a:b", false, true, false},
        {"a\tb", false, false, false},
        {"it's", false, false, false},
        {"p@ss#", false, true, false},
        {" 12 ", false, false, true},
        {"-3", false, true, true},
        {"1.5", true, true, true},
        {"12a", true, true, false},
        {"", true, true, false},
        {"   ", false, false, false},
        {Variant::null(), true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(k->IsValidStr(c.value), c.valid_str) << "[" << c.value.text() << "]";
        EXPECT_EQ(k->IsValidPassword(c.value), c.valid_password) << "[" << c.value.text() << "]";
        EXPECT_EQ(k->isInteger(c.value), c.integer) << "[" << c.value.text() << "]";
    }
}

TEST_F(TextUtilities, StrLengthCountsDoubleByteCharactersTwice) {
    EXPECT_EQ(k->strLength("ab"), 2);
    EXPECT_EQ(k->strLength("\u4E2D\u6587a"), 5);
    EXPECT_EQ(k->strLength("\uFF21"), 2);  // full-width form
    EXPECT_EQ(k->strLength("\u0130"), 1);  // not in GBK
    EXPECT_EQ(k->strLength(Variant::null()), 0);
}

// Badwords and Badwordr are "|"-separated lists paired by position, and a word without a non-empty
// replacement becomes "*". With "foo||bar" and "1|2|3", the empty word is skipped, yet bar still
// takes the third replacement.
TEST_F(TextUtilities, BadWords) {
    struct Case {
        const char* words;
        const char* replacements;
        const char* input;
        const char* expected;
    } cases[] = {
        {"foo|bar", "f**", "foo bar", "f** *"},
        {"foo||bar", "1|2|3", "foo bar", "1 3"},  // an empty word changes nothing
        {"foo", "", "foo", "*"},
        {"", "", "foo", "foo"},
    };
    for (const auto& c : cases) {
        k->Badwords = c.words;
        k->Badwordr = c.replacements;
        EXPECT_EQ(k->ChkBadWords(c.input).text(), c.expected) << c.words;
    }
    k->Badwords = "bad";
    k->Badwordr = "";
    // HTMLEncode runs the word filter as well, so "bad" comes out as "*" beside the escaped space
    // and tag.
    EXPECT_EQ(k->HTMLEncode("bad <x>").text(), "*&nbsp;&lt;x&gt;");
    EXPECT_EQ(k->HTMLEncodes("bad <x>").text(), "bad&nbsp;&lt;x&gt;");  // no word filter
}

// For null, the cleaners give an empty string and the second group an empty Variant; in both
// groups the argument is still null afterwards.
TEST_F(TextUtilities, NullArguments) {
    const Variant null = Variant::null();
    for (const char* member : {"checkStr", "ChkQueryStr", "ChkFormStr", "CheckTitle", "JAPEncode", "JAPUncode",
                               "ChkKeyWord", "FixScript"}) {
        std::vector<Variant> args{null};
        EXPECT_EQ(call(member, args), Variant("")) << member;
        EXPECT_TRUE(args[0].is_null()) << member;
    }
    for (const char* member : {"ChkBadWords", "HTMLEncode", "HTMLEncodes"}) {
        std::vector<Variant> args{null};
        EXPECT_TRUE(call(member, args).is_empty()) << member;
        EXPECT_TRUE(args[0].is_null()) << member;
    }
}

TEST_F(TextUtilities, ByNameCallsWriteBackByReferenceArguments) {
    k->Badwords = "foo";
    struct Case {
        const char* member;
        std::vector<Variant> args;
        const char* result;
        const char* written_back;
    } cases[] = {
        {"ChkQueryStr", {"a!b"}, "a b", "a b"},
        {"ChkFormStr", {" x'y "}, "x&#39;y", "x&#39;y"},
        {"ChkBadWords", {"foo!"}, "*!", "*!"},
        {"HTMLEncode", {"a b"}, "a&nbsp;b", "a&nbsp;b"},
        {"HTMLEncodes", {"x\ny"}, "x<BR>&nbsp;y", "x<BR>&nbsp;y"},
        {"FixScript", {"it's"}, "it\\&#39;s", "it\\&#39;s"},
        {"gotTopic", {"a&nbsp;bcdef", 3}, "a b...", "a bcdef"},
        // Arguments taken by value, or worked on as a copy, stay as they were.
        {"checkStr", {"it's"}, "it''s", "it's"},
        {"CheckTitle", {" x "}, "x", " x "},
        {"JAPEncode", {"\u30AC"}, "&#12460;", "\u30AC"},
    };
    // Bound by reference so write-backs land in c.args. For example, gotTopic writes back its
    // input with &nbsp; replaced, "a bcdef", and returns that text cut to width 3, "a b...".
    for (auto& c : cases) {
        EXPECT_EQ(call(c.member, c.args).text(), c.result) << c.member;
        EXPECT_EQ(c.args[0].text(), c.written_back) << c.member;
    }
}

// Among these cases, CheckPost holds only for the http referrer naming the server in its own case.
// CheckOuterUrl also holds for a host differing only in case and for no referrer, but not for
// another host or for https.
TEST(TextReferrer, CheckPostAndCheckOuterUrl) {
    struct Case {
        const char* referrer;
        bool post, outer;
    } cases[] = {
        {"http://example.com/soft/x.asp", true, true},
        {"http://other.com/", false, false},
        {"", false, true},
        {"http://EXAMPLE.com/", false, true},  // only the outer test ignores case
        {"https://example.com/", false, false},
    };
    TestHost t;
    for (const auto& c : cases) {
        RequestBuilder req("/soft/index.asp");
        req.server("example.com");
        // The empty case sends no Referer header at all rather than an empty one.
        if (*c.referrer) req.header("Referer", c.referrer);
        auto k = std::make_shared<DownLoad_Cls>(t.context(req));
        EXPECT_EQ(k->CheckPost(), c.post) << c.referrer;
        EXPECT_EQ(k->CheckOuterUrl(), c.outer) << c.referrer;
    }
}
