/*
 * Checks that the check-code page answers an uncached PNG with no redirect while a setting is on,
 * and stores a four-digit code in the session under GetCode. It then shows that the kernel's check
 * accepts that code from a login form exactly once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {
class GetCodePage : public testing_support::SitePageTest {};
}  // namespace

// The login form needs its image on a closed site too.
TEST_P(GetCodePage, DrawsAPngAndKeepsTheCodeInTheSession) {
    set_settings({{7, "1"}});
    auto session = std::make_shared<host::Session>("s");
    const std::string png = run_page("OrvaneSite.GetCode", RequestBuilder("/Getcode.asp"), session);
    EXPECT_TRUE(redirect().empty());
    ASSERT_GT(png.size(), 8u);
    // The length is passed explicitly so all eight signature bytes are compared.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(ctx->response().content_type, "image/png");
    const auto& headers = ctx->response().headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{"Cache-Control", "no-store"}),
              headers.end());

    const std::string code = (*session)("GetCode").text();
    ASSERT_EQ(code.size(), 4u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }));

    // The code is the one the kernel's check accepts, once.
    ctx = host.context(RequestBuilder("/login.asp").form("CodeStr=" + code), session);
    orvane::DownLoad_Cls kernel(ctx);
    EXPECT_TRUE(kernel.IsValidCode());
    // The second check fails because the first one used the code up.
    EXPECT_FALSE(kernel.IsValidCode());
}

ORVANE_ON_BOTH_ENGINES(GetCodePage);
