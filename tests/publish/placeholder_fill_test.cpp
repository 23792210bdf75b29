// Filling a page's placeholders in one pass must give what replacing them one
// after the other gives: random pages and values built from the names
// themselves are compared with the plain replacement (a placeholder is not
// looked for across the edge of a value and the text around it; the random
// texts hold no lone "{$"). ORVANE_FILL_SEED repeats a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/text.h"
#include "publish/page_frame.h"

namespace orvane::publish {
namespace {

// This is the reference fill. It takes the names in list order and skips a name missing from the
// page as it stands, text put in by earlier values included. It records each index it uses and
// then replaces every occurrence. A value holding a later name is therefore filled; one holding an
// earlier name stays.
std::string one_after_the_other(std::string page, const std::vector<std::string_view>& names,
                                const std::vector<std::string>& values, std::vector<std::size_t>& asked) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (page.find(names[i]) == std::string::npos) continue;
        asked.push_back(i);
        page = host::replace_all(page, names[i], values[i]);
    }
    return page;
}

// The callback records every index it is asked for, so the test also checks that the one-pass fill
// asks for each value in the same order and as often.
std::string in_one_pass(const std::string& page, const std::vector<std::string_view>& names,
                        const std::vector<std::string>& values, std::vector<std::size_t>& asked) {
    return fill_names_in_order(page, names, [&](std::size_t i) {
        asked.push_back(i);
        return values[i];
    });
}

// Trace of "a name listed twice": the page "{$B}{$A}" becomes "{$B}1" at i=0, "{$A}1" at i=1 and
// "31" at i=2, with indexes 0, 1 and 2 asked.
TEST(PlaceholderFill, CasesAgreeWithOneReplacementAfterTheOther) {
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string_view> names;
        std::vector<std::string> values;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", "a{$A}b{$B}c{$A}", {"{$A}", "{$B}"}, {"1", "2"}, "a1b2c1"},
        {"a value holds a later name", "{$A}", {"{$A}", "{$B}"}, {"x{$B}y", "2"}, "x2y"},
        {"a value holds an earlier name", "{$B}", {"{$A}", "{$B}"}, {"1", "{$A}"}, "{$A}"},
        {"a value holds its own name", "{$A}", {"{$A}"}, {"<{$A}>"}, "<{$A}>"},
        {"nested opening", "{${$A}", {"{$A}"}, {"1"}, "{$1"},
        {"unknown names stay", "{$X}{$A}{$", {"{$A}"}, {"1"}, "{$X}1{$"},
        {"a name listed twice", "{$B}{$A}", {"{$A}", "{$B}", "{$A}"}, {"1", "{$A}", "3"}, "31"},
        {"names of another shape", "[A]{$B}", {"[A]", "{$B}"}, {"{$B}", "2"}, "22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> asked_plain, asked_pass;
        EXPECT_EQ(one_after_the_other(c.page, c.names, c.values, asked_plain), c.expected);
        EXPECT_EQ(in_one_pass(c.page, c.names, c.values, asked_pass), c.expected);
        EXPECT_EQ(asked_pass, asked_plain);
    }
}

TEST(PlaceholderFill, RandomPagesAgreeWithOneReplacementAfterTheOther) {
    // A fresh seed is drawn unless ORVANE_FILL_SEED is set; the trace prints it so a failing run
    // can be repeated.
    unsigned seed = std::random_device{}();
    if (const char* fixed = std::getenv("ORVANE_FILL_SEED")) seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    SCOPED_TRACE("ORVANE_FILL_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    // "{$A}" is in the pool twice, so a list of five names holds a duplicate.
    const std::vector<std::string_view> pool = {"{$A}", "{$B}", "{$C}", "{$D}", "{$A}"};
    // The bits bring a stray "}", an unknown name and a multi-byte character, but never a lone
    // "{$".
    const std::vector<std::string> bits = {"{$A}", "{$B}", "{$C}", "{$D}", "}", "x", "{$Z}", "é"};
    auto text = [&](int most) {
        std::string s;
        for (int n = std::uniform_int_distribution(0, most)(rng); n > 0; --n)
            s += bits[std::uniform_int_distribution<std::size_t>(0, bits.size() - 1)(rng)];
        return s;
    };
    // The list takes the first 1 to 5 names; each value is up to 3 bits and each page up to 12.
    // ASSERT stops at the first mismatch and prints its page.
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string_view> names(pool.begin(), pool.begin() + std::uniform_int_distribution(1, 5)(rng));
        std::vector<std::string> values;
        for (std::size_t i = 0; i < names.size(); ++i) values.push_back(text(3));
        const std::string page = text(12);
        std::vector<std::size_t> asked_plain, asked_pass;
        const std::string expected = one_after_the_other(page, names, values, asked_plain);
        ASSERT_EQ(in_one_pass(page, names, values, asked_pass), expected) << "page " << page << " round " << round;
        ASSERT_EQ(asked_pass, asked_plain) << "page " << page;
    }
}

}  // namespace
}  // namespace orvane::publish
