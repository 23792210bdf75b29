/*
 * Checks the skin chooser page: a stylemod request sets or clears the skin cookie and redirects
 * back, and a plain request lists the templates with the current one marked. SetUp adds two
 * templates so ids 1 and 2 exist and 9 does not.
 */
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {
class CookiesPage : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        add_template(1, "默认风格", "|||@@@|||@@@|||");
        // The second name carries markup so the list test can check that it is escaped.
        add_template(2, "<i>蓝色</i>", "|||@@@|||@@@|||");
    }
};
}  // namespace

TEST_P(CookiesPage, StoresOrRemovesTheSkinAndGoesBack) {
    // Cookie expiry is compared as a serial counted in days: a stored skin must expire over 364
    // days from now, a removed one before now.
    const double now = host::Date::now().serial;
    struct Case {
        const char* skinid;
        const char* referrer;
        const char* stored;  // "" = removed
        const char* back;
    } cases[] = {
        {"2", "http://localhost/Software/Catalog3/7.html", "2", "http://localhost/Software/Catalog3/7.html"},
        {"0", "http://localhost/index.html", "", "http://localhost/index.html"},
        {"9", "", "", "/"},                                // no such template
        {"abc", "http://other.example/x.html", "", "/"},  // not a number; a referrer of another site
        {"2", "javascript:alert(1)", "2", "/"},
    };
    for (const auto& c : cases) {
        RequestBuilder req = RequestBuilder("/cookies.asp").query(std::string("action=stylemod&skinid=") + c.skinid);
        // The header is sent only when a referrer is given, so the case without one goes back to
        // "/".
        if (*c.referrer) req.header("Referer", c.referrer);
        run_page("OrvaneSite.Cookies", req);
        EXPECT_EQ(redirect(), c.back) << c.skinid;
        // Exactly one cookie is set per request, also when the skin is removed.
        ASSERT_EQ(ctx->response().cookies().size(), 1u);
        const auto& cookie = ctx->response().cookies().front();
        EXPECT_EQ(cookie.name, "skin");
        EXPECT_EQ(cookie.path, "/");
        ASSERT_EQ(cookie.keys.size(), 1u);
        EXPECT_EQ(cookie.keys[0], (std::pair<std::string, std::string>{"skinid", c.stored})) << c.skinid;
        ASSERT_TRUE(cookie.expires.has_value());
        if (*c.stored)
            EXPECT_GT(cookie.expires->serial, now + 364);
        else
            EXPECT_LT(cookie.expires->serial, now);
    }
}

TEST_P(CookiesPage, ListsTheTemplatesToChooseFrom) {
    const std::string out = run_page("OrvaneSite.Cookies", RequestBuilder("/cookies.asp").cookie("skin", "skinid=2"));
    EXPECT_TRUE(has(out, "<a href=\"/cookies.asp?action=stylemod&amp;skinid=1\">默认风格</a>")) << out;
    EXPECT_TRUE(has(out, "<a href=\"/cookies.asp?action=stylemod&amp;skinid=2\">&lt;i&gt;蓝色&lt;/i&gt;</a>（当前使用）"));
    EXPECT_TRUE(has(out, "skinid=0\">恢复默认风格"));
}

ORVANE_ON_BOTH_ENGINES(CookiesPage);
