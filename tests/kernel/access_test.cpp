/*
 * Runs the administrator access checks against a test site on each database engine. Check_ lets a
 * session in, or redirects to the error page with a message chosen by what the session lacks;
 * ChkAdmin and AdminFlag test single rights. The message boxes, page footer and request log are
 * checked in the response and the log table. The admin helper stores a session's values under the
 * site's cache_name prefix, and check builds a fresh request context that later statements in a
 * test reuse through ctx.
 */
#include <gtest/gtest.h>

#include "kernel/check.h"
#include "support/site_fixture.h"

using host::Variant;
using testing_support::RequestBuilder;
using testing_support::SiteTest;

namespace {
class Access : public SiteTest {
protected:
    // A session holding an administrator of the given flag and rights.
    std::shared_ptr<host::Session> admin(const std::string& name, const Variant& flag, const std::string& purview) {
        auto s = std::make_shared<host::Session>("sid");
        const std::string key = cache_name();
        // An empty name leaves AdminName unset, as for a session that never logged in.
        if (!name.empty()) s->set(key + "AdminName", Variant(name));
        s->set(key + "Flag", flag);
        s->set(key + "Purview", Variant(purview));
        return s;
    }
    // Runs Check for a page requiring `code`; returns the error-page address ("" when let in).
    std::string check(const std::shared_ptr<host::Session>& session, const std::string& code) {
        ctx = host.context(RequestBuilder("/admin/admin_x.asp"), session);
        orvane::Check c(ctx);
        c.set_AdminChk(Variant(code));
        bool reached = false;
        // reached records whether Check_ returned; the expectation below requires a refusal to
        // stop the page before that.
        run([&] {
            c.Check_();
            reached = true;
        });
        EXPECT_EQ(reached, ctx->response().redirect_url().empty());  // nothing runs after a refusal
        return ctx->response().redirect_url();
    }
};

// The message goes URL-encoded, over its GBK bytes, into the query of the error page address.
std::string refusal(const std::string& message) { return "showerr.asp?action=error&Message=" + host::url_encode(message); }
}  // namespace

TEST_P(Access, CheckLetsInOrRefusesWithItsMessage) {
    const std::string nobody =
        "<BR><li>您没有进入本页面的权限!本次操作已被记录!<li>可能您还没有登陆或者不具有使用当前功能的权限!请联系管理员.<li>本页面为[<font color=red>管理员</font>]专用,请先<a href=login.asp class=meun target=_top>登陆</a>后进入.";
    const std::string bad_flag =
        "<li>您没有进入本页面的权限!本次操作已被记录!</li><BR><BR><li>本页面为[<font color=red>管理员</font>]等级以上用户专用,请先<a href=login.asp class=meun target=_top>登陆</a>后进入.</li>";
    const std::string no_right = "<li>确认身份失败!可能您还没有登陆或者不具有使用当前功能的权限!";
    struct Case {
        std::shared_ptr<host::Session> session;
        const char* code;
        std::string expected;
    } cases[] = {
        {admin("root", Variant(1), ""), "03", ""},
        {admin("ed", Variant(0), "11, 21"), "11", ""},
        {admin("ed", Variant(0), "11, 21"), "21", ""},
        {admin("ed", Variant(0), "11, 21"), "03", refusal(no_right)},
        {admin("ed", Variant(0), ""), "03", refusal(no_right)},
        {admin("ed", Variant(0), ""), "", ""},  // a page without a right is open to every administrator
        {admin("ed", Variant(2), "03"), "03", refusal(bad_flag)},
        {admin("", Variant(1), "03"), "03", refusal(nobody)},
        {std::make_shared<host::Session>(), "03", refusal(nobody)},
    };
    // Flag 1 passes any code with no rights, and flag 0 needs the code in its comma-separated
    // Purview. Flag 2 is refused with bad_flag, and a session without AdminName, even with flag 1,
    // gets the nobody message, like an empty session.
    for (const auto& c : cases) EXPECT_EQ(check(c.session, c.code), c.expected) << c.code;
}

TEST_P(Access, RightTestsForFeaturesAndSitePages) {
    // check leaves ctx holding this session's context, which the following Check objects reuse.
    check(admin("root", Variant(1), ""), "");
    orvane::Check super(ctx);
    super.Check_();
    EXPECT_TRUE(super.ChkAdmin(Variant("66"), Variant("")));

    check(admin("ed", Variant(0), "11, 66"), "");
    orvane::Check ed(ctx);
    ed.Check_();
    // Rights match whole items: 66 is granted, but 6, a prefix of it, is not.
    EXPECT_TRUE(ed.ChkAdmin(Variant("66"), ed.Purview));
    EXPECT_FALSE(ed.ChkAdmin(Variant("6"), ed.Purview));

    struct Case {
        Variant flag;
        const char* purview;
        bool expected;
    } cases[] = {{Variant(0), "11", true}, {Variant(0), "", false}, {Variant(1), "", true}, {Variant(0), "21,11 ", true}};
    for (const auto& c : cases) {
        ctx = host.context(RequestBuilder("/index.asp"), admin("x", c.flag, c.purview));
        // AdminFlag passes flag 1 whatever the Purview, and trims spaces around items, so 21,11
        // with a trailing space still grants 11.
        EXPECT_EQ(orvane::DownLoad_Cls(ctx).AdminFlag(Variant("11")), c.expected) << c.purview;
    }
}

TEST_P(Access, MessageBoxes) {
    ctx = host.context(RequestBuilder().header("Referer", "http://site/a.asp?x='><b>"));
    orvane::Check c(ctx);
    // Both boxes go into the response buffer; the return link takes its address from the Referer
    // header, HTML-encoded.
    c.Error_Msg("<li>名称不能为空</li>");
    c.Succeed_Msg("已保存");
    const std::string out = ctx->response().buffer();
    EXPECT_NE(out.find("<tr><td width=100% height=45 class=forumRow><b>　　产生错误的可能原因：</b><BR><li>名称不能为空</li></td></tr>\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("  <tr><td width=100% height=45 class=forumRow>已保存</td></tr>\r\n"), std::string::npos);
    // The referrer's quote cannot end the single-quoted address.
    EXPECT_NE(out.find("<a href='http://site/a.asp?x=&#39;&gt;&lt;b&gt;'>返回上一页...</a>"), std::string::npos);
}

TEST_P(Access, FooterShowsStatisticsAndLogsTheRequest) {
    set_settings({{18, "1"}});
    // With isSaveLog set in the application, the request is written to OV_LogInfo, checked at the
    // end.
    host.host().application().set(cache_name() + "isSaveLog", Variant(1));
    auto session = admin("ed", Variant(0), "11");
    ctx = host.context(RequestBuilder("/admin/admin_software.asp")
                           .query("action=save&OV_TOKEN=abc&id=3")
                           .form("name=O'Neil&newpassword=secret&x=1&ov_token=abc"),
                       session);
    orvane::DownLoad_Cls k(ctx);
    k.System_Config();
    k.admin_header();
    // One query between header and footer gives the footer a database query to report.
    k.Execute("select * from OV_SoftInfo");
    k.admin_footer();
    const std::string out = ctx->response().buffer();
    EXPECT_NE(out.find("<title>软件站-管理页面</title>"), std::string::npos);
    EXPECT_NE(out.find("毫秒。查询数据库"), std::string::npos);
    EXPECT_NE(out.find("个缓存对象。</li>"), std::string::npos);
    // The engine the site runs on, and a run time that is not rounded away.
    EXPECT_NE(out.find(GetParam() == host::DbEngine::Sqlite ? "（SQLite 版）" : "（PostgreSQL 版）"), std::string::npos)
        << out;
    // A run time of exactly 0.000 would mean it was rounded away.
    EXPECT_EQ(out.find("执行时间：0.000毫秒"), std::string::npos) << out;

    // Passwords and the form token are never kept.
    auto rs = connect()->Execute("select UserName, ScriptName, ActContent, LogType from OV_LogInfo order by LogType");
    // One row per source, ordered by LogType: 0 holds the query string and 1 the form. The token
    // in either case and newpassword are dropped, the other pairs keep their order, and the quote
    // in O'Neil is stored as is.
    EXPECT_EQ(rs->GetString(2, -1, "|", ";", ""),
              "ed|admin_software.asp|action=save&id=3|0;ed|admin_software.asp|name=O'Neil&x=1|1;");
}

TEST_P(Access, LogKeepsAtMost250CharactersEvenInsideDoubledQuotes) {
    host.host().application().set(cache_name() + "isSaveLog", Variant(1));
    // The query is 249 a's and three quotes, 252 characters; only the first 250 are stored, so a
    // single quote remains.
    ctx = host.context(RequestBuilder("/admin/admin_x.asp").query(std::string(249, 'a') + "'''"), admin("ed", Variant(1), ""));
    orvane::DownLoad_Cls k(ctx);
    k.System_Config();
    k.SaveLogInfo("ed");
    const std::string stored = connect()->Execute("select ActContent from OV_LogInfo")->field(Variant(0)).text();
    EXPECT_EQ(stored, std::string(249, 'a') + "'");
}

// Instantiates each TEST_P above for the engines that GetParam() returns.
ORVANE_ON_BOTH_ENGINES(Access);
