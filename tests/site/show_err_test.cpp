/*
 * Runs the ShowErr page. An error Message from the query keeps the markup of the library's
 * standard notice while every other tag is escaped. With setting 7 on, the stop, IP-lock, empty
 * and plain-Message notices all still render, and none of them redirects.
 */
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {
class ShowErrPage : public testing_support::SitePageTest {};
}  // namespace

TEST_P(ShowErrPage, ErrorMessageKeepsTheLibraryMarkupAndEscapesTheRest) {
    const std::string library =
        "<BR><li>您没有进入本页面的权限!<li>本页面为[<font color=red>管理员</font>]专用,请先<a href=login.asp "
        "class=meun target=_top>登陆</a>后进入.<br>";
    const std::string crafted = "<script>alert(1)</script><a href=javascript:alert(2)>x</a><img src=x onerror=y>";
    const std::string out = run_page("OrvaneSite.ShowErr", RequestBuilder("/admin/showerr.asp")
                                                               .query("action=error&Message=" + host::url_encode(library + crafted)));
    EXPECT_TRUE(has(out, library)) << out;
    // The crafted opening tags are escaped, while a closing </a> is left as is, so no script or
    // image tag reaches the page.
    EXPECT_TRUE(has(out, "&lt;script&gt;alert(1)&lt;/script&gt;&lt;a href=javascript:alert(2)&gt;x</a>&lt;img"));
    EXPECT_FALSE(has(out, "<script")) << out;
    EXPECT_FALSE(has(out, "<img"));
}

TEST_P(ShowErrPage, NoticesRunEvenOnAClosedSite) {
    set_settings({{7, "1"}});
    set_config("StopReadme", "<b>系统升级</b>，请稍后访问");
    const std::string fso = "<li><font color=red>对不起!你的服务器不支持 FSO</li> ";
    struct Case {
        std::string query;
        std::string expected;
    } cases[] = {
        {"action=stop", "<b>系统升级</b>，请稍后访问"},
        {"action=iplock", "您的IP地址已被本站限制访问"},
        {"", "没有需要显示的提示信息"},
        {"Message=" + host::url_encode(fso), fso},  // the file-component test sends no action
    };
    for (const auto& c : cases) {
        const std::string out = run_page("OrvaneSite.ShowErr", RequestBuilder("/showerr.asp").query(c.query));
        // No notice redirects, even with setting 7 on.
        EXPECT_TRUE(redirect().empty()) << c.query;
        EXPECT_TRUE(has(out, c.expected)) << c.query << "\n" << out;
    }
}

ORVANE_ON_BOTH_ENGINES(ShowErrPage);
