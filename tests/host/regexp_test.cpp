/*
 * Tests the RegExp object that script pages use. The cases cover replacement strings with $ forms,
 * match lists whose positions count characters, Test, syntax errors, and limits on backtracking
 * and stack use. Cases drive it through the public fields Pattern, IgnoreCase, Global and
 * Multiline, set before each call. The helpers build a configured RegExp and run work on a thread
 * with a 1 MB stack. The last test reaches the same object by member name through Dispatch, as
 * script code would.
 */
#include "host/regexp.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

using host::ComError;
using host::RegExp;
using host::Variant;

namespace {

// Sets all four fields in one call so a table row can describe a configured object. The flags
// default to off.
RegExp make(std::string pattern, bool ignore_case = false, bool global = false, bool multiline = false) {
    RegExp re;
    re.Pattern = std::move(pattern);
    re.IgnoreCase = ignore_case;
    re.Global = global;
    re.Multiline = multiline;
    return re;
}

// Runs `fn` on a thread with a small stack: work whose stack use grows with
// the input would crash there.
void run_on_small_stack(std::function<void()> fn) {
    // 1 << 20 bytes is 1 MB. The attributes must be set before pthread_create, and they are
    // destroyed only after the join.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes.
    // fn is passed by address and outlives the thread because the join comes before this function
    // returns.
    auto body = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    // On failure ASSERT_EQ returns from this helper at once, so no join is attempted.
    ASSERT_EQ(pthread_create(&thread, &attr, body, &fn), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// One row of the replace table: the pattern, its three flags, the input, the replacement text, and
// the text Replace must return.
struct ReplaceCase {
    const char* pattern;
    bool ignore_case;
    bool global;
    bool multiline;
    const char* subject;
    const char* replacement;
    const char* expected;
};

class RegExpReplace : public testing::TestWithParam<ReplaceCase> {};

// Each row builds a fresh RegExp, so no compiled state carries from one case to the next.
TEST_P(RegExpReplace, GivesExpectedText) {
    const auto& c = GetParam();
    RegExp re = make(c.pattern, c.ignore_case, c.global, c.multiline);
    EXPECT_EQ(re.Replace(c.subject, c.replacement), c.expected);
}

// Rows worth tracing: "$$" gives one '$', and a '$' not followed by a usable form stays literal.
// With eleven groups "$11" takes both digits, while with one group "$12" is group 1 then '2'. For
// "a*" over "baaac" the matches are empty before 'b', then "aaa", then empty before 'c', then
// empty at the end, giving "-b--c-".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegExpReplace,
    testing::Values(
        // Back-references and the special forms.
        ReplaceCase{R"((\w+)@(\w+))", false, true, false, "a@b cd@ef", "$2@$1", "b@a ef@cd"},
        ReplaceCase{"b", false, false, false, "abcb", "[$&]", "a[b]cb"},
        ReplaceCase{"b", false, false, false, "abcb", "$$", "a$cb"},
        ReplaceCase{"b", false, false, false, "abc", "<$`|$'>", "a<a|c>c"},
        ReplaceCase{"b", false, false, false, "abc", "cost$", "acost$c"},
        ReplaceCase{"b", false, false, false, "abc", "$x$", "a$x$c"},
        // A group the pattern lacks stays literal; "$12" is group 1 then "2".
        ReplaceCase{"(b)", false, false, false, "abc", "$2", "a$2c"},
        ReplaceCase{"(b)", false, false, false, "abc", "$12", "ab2c"},
        ReplaceCase{"(b)", false, false, false, "abc", "$0", "a$0c"},
        ReplaceCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", false, false, false, "abcdefghijk", "$11$10$1", "kja"},
        // A group that took no part adds nothing.
        ReplaceCase{"(a)|(b)", false, true, false, "ab", "[$1$2]", "[a][b]"},
        // First match only versus every match.
        ReplaceCase{"o", false, false, false, "foo boo", "0", "f0o boo"},
        ReplaceCase{"o", false, true, false, "foo boo", "0", "f00 b00"},
        // Empty matches advance by one character.
        ReplaceCase{"x*", false, true, false, "abc", "-", "-a-b-c-"},
        ReplaceCase{"a*", false, true, false, "baaac", "-", "-b--c-"},
        ReplaceCase{"x*", false, true, false, "中文", "-", "-中-文-"},
        // Case.
        ReplaceCase{"abc", true, true, false, "abc ABC aBc", "x", "x x x"},
        ReplaceCase{"abc", false, true, false, "abc ABC aBc", "x", "x ABC aBc"},
        ReplaceCase{"é", true, true, false, "É é", "e", "e e"},
        // Chinese text.
        ReplaceCase{"软件", false, true, false, "下载软件，好软件", "X", "下载X，好X"},
        ReplaceCase{"下(.)", false, false, false, "上下文", "[$1]", "上[文]"},
        // Lines: "." stops at LF; ^ and $ see lines only with Multiline.
        ReplaceCase{"a.c", false, true, false, "a\nc abc", "X", "a\nc X"},
        ReplaceCase{"^b", false, true, false, "a\nb", "X", "a\nb"},
        ReplaceCase{"^b", false, true, true, "a\nb", "X", "a\nX"},
        ReplaceCase{"a$", false, true, false, "a\n", "X", "a\n"},
        ReplaceCase{"a$", false, true, true, "a\nb", "X", "X\nb"},
        // Classes are ASCII; \u escapes name characters.
        ReplaceCase{R"(\d)", false, true, false, "1１", "#", "#１"},
        ReplaceCase{R"(\u4e2d)", false, false, false, "中国", "Z", "Z国"},
        // Patterns the library uses.
        ReplaceCase{R"(\[align=right\](.*)\[\/align\])", true, true, false, "x[ALIGN=right]note[/align]y", "", "xy"},
        ReplaceCase{"<(.[^>]*)>", true, true, false, "<p class=\"a\">文<br>字</p>", "", "文字"},
        ReplaceCase{"", false, false, false, "ab", "-", "-ab"}));

// The expected value of one match. first_index and length count characters, so a two-character CJK
// word has length 2.
struct MatchInfo {
    std::string value;
    long first_index;
    long length;
};

struct ExecuteCase {
    const char* pattern;
    bool ignore_case;
    bool global;
    const char* subject;
    std::vector<MatchInfo> expected;
};

class RegExpExecute : public testing::TestWithParam<ExecuteCase> {};

// Count is asserted first so the loop never reads past the matches returned.
TEST_P(RegExpExecute, ReportsMatchesInCharacters) {
    const auto& c = GetParam();
    auto matches = make(c.pattern, c.ignore_case, c.global).Execute(c.subject);
    ASSERT_EQ(matches->Count(), static_cast<long>(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const auto& m = *matches->Item(static_cast<long>(i));
        EXPECT_EQ(m.Value(), c.expected[i].value) << i;
        EXPECT_EQ(m.FirstIndex(), c.expected[i].first_index) << i;
        EXPECT_EQ(m.Length(), c.expected[i].length) << i;
    }
}

// In "abc中文d中文" the second 中文 starts at 6, which is 3 + 2 + 1 for the 'd'; a byte offset would
// differ. "x*" over "中a" gives three empty matches: one before each character and one at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegExpExecute,
    testing::Values(ExecuteCase{"中文", false, true, "abc中文d中文", {{"中文", 3, 2}, {"中文", 6, 2}}},
                    ExecuteCase{"中文", false, false, "abc中文d中文", {{"中文", 3, 2}}},
                    ExecuteCase{"abc", true, true, "中文abc中文ABC", {{"abc", 2, 3}, {"ABC", 7, 3}}},
                    ExecuteCase{"[一-龥]+", false, true, "ab软件c下载", {{"软件", 2, 2}, {"下载", 5, 2}}},
                    ExecuteCase{"x*", false, true, "中a", {{"", 0, 0}, {"", 1, 0}, {"", 2, 0}}},
                    ExecuteCase{"zz", false, true, "中文", {}}));

TEST(RegExp, SubMatchesHoldGroupTextsAndEmptyForUnsetGroups) {
    // The optional (x)? takes no part in the first match "a中中", so its SubMatches slot is empty
    // rather than an empty string. The second match "bx中" fills all three slots.
    auto matches = make(R"((\w)(x)?(中+))", false, true).Execute("a中中 bx中");
    ASSERT_EQ(matches->Count(), 2);
    const auto& first = matches->Item(0)->SubMatches()->items();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].text(), "a");
    EXPECT_TRUE(first[1].is_empty());
    EXPECT_EQ(first[2].text(), "中中");
    const auto& second = matches->Item(1)->SubMatches()->items();
    EXPECT_EQ(second[0].text(), "b");
    EXPECT_EQ(second[1].text(), "x");
}

TEST(RegExp, TestIgnoresGlobalAndHonoursCase) {
    struct Case {
        const char* pattern;
        bool ignore_case;
        const char* subject;
        bool expected;
    };
    // Each case runs with Global off and then on, and both runs must agree, because Test only asks
    // whether any match exists. An empty subject gives false, not an error.
    for (const auto& c : std::vector<Case>{{"abc", false, "xABCx", false},
                                           {"abc", true, "xABCx", true},
                                           {"^软件$", false, "软件", true},
                                           {R"(\.(gif|jpg)$)", true, "a.JPG", true},
                                           {"b", false, "", false}}) {
        RegExp re = make(c.pattern, c.ignore_case);
        EXPECT_EQ(re.Test(c.subject), c.expected) << c.pattern << " / " << c.subject;
        re.Global = true;
        EXPECT_EQ(re.Test(c.subject), c.expected) << c.pattern << " / " << c.subject;
    }
}

// The pattern and flags are read again on each call, so a change between calls takes effect at the
// next one. The last step also relies on IgnoreCase, still true, to let "^b" match 'B' at the
// start of the second line.
TEST(RegExp, ChangedPatternOrFlagsTakeEffectAfterFirstUse) {
    RegExp re = make("abc");
    EXPECT_FALSE(re.Test("ABC"));
    re.IgnoreCase = true;
    EXPECT_TRUE(re.Test("ABC"));
    re.Pattern = "xyz";
    EXPECT_FALSE(re.Test("ABC"));
    re.Multiline = true;
    re.Pattern = "^b";
    EXPECT_TRUE(re.Test("a\nB"));
}

TEST(RegExp, BadPatternRaisesSyntaxErrorWithEngineMessage) {
    // Each bad pattern must fail on first use with number 5017 and a description that adds text
    // after the fixed prefix. Replace and Execute must fail the same way. Setting a valid pattern
    // afterwards must compile again rather than keep the failure.
    for (const char* pattern : {"(", "[a", "a{2,1}", "*", "(?<"}) {
        RegExp re = make(pattern);
        try {
            re.Test("a");
            ADD_FAILURE() << pattern << " compiled";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), 5017) << pattern;
            EXPECT_NE(e.description().find("Syntax error in regular expression: "), std::string::npos);
            EXPECT_GT(e.description().size(), std::string("Syntax error in regular expression: ").size());
        }
        EXPECT_THROW(re.Replace("a", "b"), ComError) << pattern;
        EXPECT_THROW(re.Execute("a"), ComError) << pattern;
        re.Pattern = "a";
        EXPECT_TRUE(re.Test("a")) << "a fixed pattern compiles again";
    }
}

// Nested quantifiers against 40 'a's and a final 'b' give the engine an exponential number of ways
// to try. The call must give up with ComError rather than run on.
TEST(RegExp, RunawayBacktrackingRaisesInsteadOfHanging) {
    RegExp re = make("(a+)+$");
    const std::string subject = std::string(40, 'a') + "b";
    EXPECT_THROW(re.Test(subject), ComError);
}

// About 5 MB of markup, and what removing the tags or folding the blanks
// must give.
struct LongText {
    std::string text, without_tags, blanks_folded;
};

// Repeats one unit of markup until the text reaches 5u << 20 bytes, building both expected outputs
// unit by unit alongside. The first drops the tags. The second collapses the trailing run of
// spaces, CR, LF and tab into one space, while the single space between the words stays.
LongText long_text() {
    LongText t;
    while (t.text.size() < (5u << 20)) {
        t.text += "<p class=\"x\">软件 下载</p>  \r\n\t";
        t.without_tags += "软件 下载  \r\n\t";
        t.blanks_folded += "<p class=\"x\">软件 下载</p> ";
    }
    return t;
}

// Both global replaces run on the 1 MB stack over millions of matches. EXPECT_TRUE on == is used
// so that a failure does not print megabytes of text.
TEST(RegExp, GlobalReplaceOnLongInputKeepsTheStackSmall) {
    const LongText t = long_text();
    std::string without_tags, folded;
    run_on_small_stack([&] {
        without_tags = make("(<[^>]*>)", false, true).Replace(t.text, "");
        folded = make(R"(\s+)", false, true).Replace(t.text, " ");
    });
    EXPECT_TRUE(without_tags == t.without_tags);
    EXPECT_TRUE(folded == t.blanks_folded);
}

// The subject is 100001 characters: 50000 "ab" pairs, then 'c'. "(a|b)*" must repeat 100000 times
// before reaching the 'c', all within the 1 MB stack.
TEST(RegExp, DeepBacktrackingOnLongInputKeepsTheStackSmall) {
    std::string subject;
    for (int i = 0; i < 50000; ++i) subject += "ab";
    subject += "c";
    bool found = false;
    run_on_small_stack([&] { found = make("^(a|b)*c$").Test(subject); });
    EXPECT_TRUE(found);
}

// Dispatch names ignore case ("pattern", "GLOBAL", "test"), and put converts values, so the
// integer 1 sets IgnoreCase to true. In "中1文22X" the second match "22X" starts at character 3,
// after 中, 1 and 文.
TEST(RegExp, MembersWorkByName) {
    auto re = std::make_shared<RegExp>();
    host::Dispatch& d = *re;
    d.put("pattern", "(\\d+)(x)?");
    d.put("GLOBAL", true);
    d.put("IgnoreCase", 1);
    EXPECT_EQ(d.get("Pattern").text(), "(\\d+)(x)?");
    EXPECT_TRUE(d.get("Global").to_bool());
    EXPECT_TRUE(re->IgnoreCase);
    EXPECT_EQ(d.call("Replace", {"a1b22X", "<$1>"}).text(), "a<1>b<22>");
    EXPECT_TRUE(d.call("test", {"7"}).to_bool());

    Variant found = d.call("Execute", {"中1文22X"});
    auto& matches = *found.object();
    EXPECT_EQ(matches.get("Count").to_long(), 2);
    auto second = matches.call("Item", {1}).object();
    EXPECT_EQ(second->get("Value").text(), "22X");
    EXPECT_EQ(second->get("FirstIndex").to_long(), 3);
    EXPECT_EQ(second->get("Length").to_long(), 3);
    EXPECT_EQ(second->get("SubMatches", {0}).text(), "22");
    EXPECT_EQ(second->get("SubMatches").object()->get("Count").to_long(), 2);
    EXPECT_EQ(second->get("SubMatches").object()->call("Item", {1}).text(), "X");
    // The first match "1" has no 'x', so its second SubMatch is empty. Item at index Count or
    // higher throws InvalidCall, and an unknown member name throws ComError.
    EXPECT_TRUE(matches.call("Item", {0}).object()->get("SubMatches", {1}).is_empty());

    try {
        matches.call("Item", {2});
        ADD_FAILURE() << "item 2 of 2";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), host::err::InvalidCall);
    }
    EXPECT_THROW(d.call("NoSuchThing"), ComError);
}

}  // namespace
