/*
 * Drives the back-end administration pages through the shared page fixture and checks what each
 * page renders, redirects to or stores. Each test builds a request, may attach a session from
 * admin_session, runs one named page, then inspects redirect(), error_message(), the returned HTML
 * or database rows. The frame set, menu, welcome, password and settings pages are covered. The
 * settings tests also check that a save refreshes the configuration that the next kernel reads.
 */
#include <gtest/gtest.h>

#include "support/page_test_fixture.h"
#include "site/password.h"

using testing_support::RequestBuilder;

namespace {
// Adds nothing to the fixture; it is a distinct name so the macro at the end of the file can
// instantiate these tests.
class AdminPages : public testing_support::SitePageTest {};

// The exact refusal text that guarded admin pages URL-encode into the showerr.asp redirect when
// nobody is signed in; the whole string is compared, so any change to its wording or markup fails
// the menu check below.
const std::string kNobody =
    "<BR><li>您没有进入本页面的权限!本次操作已被记录!<li>可能您还没有登陆或者不具有使用当前功能的权限!请联系管理员.<li>本页面为[<font color=red>管理员</font>]专用,请先<a href=login.asp class=meun target=_top>登陆</a>后进入.";
}  // namespace

// The frame set reads no configuration: it opens on a closed site too.
TEST_P(AdminPages, FrameSetNeedsAnAdministrator) {
    // A changed setting must not stop the frame set from answering; only the session decides what
    // it shows.
    set_settings({{7, "1"}});
    run_page("OrvaneSite.AdminFrame", RequestBuilder("/admin/index.asp"));
    // Signed out, the frame set sends the visitor to the login form, not to the error redirect the
    // other admin pages use.
    EXPECT_EQ(redirect(), "login.asp");                                         // signed out: the login form
    run_page("OrvaneSite.AdminMenu", RequestBuilder("/admin/admin_left.asp"));  // the other pages still refuse
    EXPECT_EQ(redirect(), "showerr.asp?action=error&Message=" + host::url_encode(kNobody));

    // An ordinary administrator (second argument 0, which the settings test shows is refused
    // there) is enough to open the frame set.
    const std::string out = run_page("OrvaneSite.AdminFrame", RequestBuilder("/admin/index.asp"), admin_session("ed", 0));
    EXPECT_TRUE(redirect().empty());
    // The frame set gives the menu a 180-pixel column and the rest to the main frame; the output
    // is printed on failure to help find the markup.
    EXPECT_TRUE(has(out, "<frameset name=\"frame\" id=\"frame\" cols=\"180,*\"")) << out;
    EXPECT_TRUE(has(out, "src=\"admin_left.asp\""));
    EXPECT_TRUE(has(out, "<frame name=\"main\" src=\"admin_main.asp\""));
}

TEST_P(AdminPages, MenuListsThePageTableByGroup) {
    run_page("OrvaneSite.AdminMenu", RequestBuilder("/admin/admin_left.asp"));
    // Only the prefix is checked here, since the full refusal text is already compared in the
    // frame-set test.
    EXPECT_TRUE(redirect().starts_with("showerr.asp?action=error"));

    // The name carries markup so the greeting can be checked for HTML escaping.
    const std::string out = run_page("OrvaneSite.AdminMenu", RequestBuilder("/admin/admin_left.asp"),
                                     admin_session("<b>ed</b>", 0, "11"));
    EXPECT_TRUE(has(out, "管理员：&lt;b&gt;ed&lt;/b&gt;"));
    EXPECT_TRUE(has(out, "<a href=\"/\" target=\"_blank\">网站首页</a>"));
    EXPECT_TRUE(has(out, "<a href=\"logout.asp\" target=\"_top\">退出登录</a>"));
    EXPECT_FALSE(has(out, "admin_left.asp"));  // pages without a group are not in the menu
    EXPECT_TRUE(has(out, "admin_loadskin.asp\" target=\"main\">风格模板"));
    // ... with their entry operations (the article class has one for each
    // of its pages); opening a generator starts it, so its link carries the
    // session's form token.
    for (const char* generator : {"Create_NewArticle.asp?ov_token=", "Create_HotArticle.asp?ov_token=",
                                  "Create_ArticleIndex.asp?ov_token=", "Create_Article.asp?ov_token="})
        EXPECT_TRUE(has(out, generator)) << generator;
    // This generator is found by its label, because its href carries a per-session token that
    // cannot be matched literally.
    EXPECT_TRUE(has(out, "\" target=\"main\">生成文章首页"));
    // The comments page is listed under both sections, choosing its section.
    EXPECT_TRUE(has(out, "admin_comment.asp?section=soft\" target=\"main\">软件评论"));
    EXPECT_TRUE(has(out, "admin_comment.asp?section=article\" target=\"main\">文章评论"));
    // Each group once, its pages after it and before the next group.
    std::size_t last = 0;
    // Each piece must be found past the previous one, so the group header comes first and its
    // three pages follow in order; with last starting at 0 the header also cannot sit at the very
    // start of the output.
    for (const char* piece : {">系统</th>", "admin_main.asp\" target=\"main\">管理首页",
                              "admin_setting.asp\" target=\"main\">网站设置", "admin_password.asp\" target=\"main\">修改密码"}) {
        const std::size_t at = out.find(piece);
        ASSERT_NE(at, std::string::npos) << piece;
        EXPECT_GT(at, last) << piece;
        last = at;
    }
}

TEST_P(AdminPages, WelcomePageCountsTheContent) {
    sql("insert into OV_SoftInfo (SoftName) values ('a')");
    sql("insert into OV_SoftInfo (SoftName) values ('b')");
    sql("insert into OV_Class (classid, ClassName) values (1, 'c')");
    // One software comment and one article comment wait (isPass 0) and one is approved, so the
    // pending count expected below is 2.
    sql("insert into OV_SoftEssay (softid, content, isPass) values (1, 'x', 0)");
    sql("insert into OV_SoftEssay (softid, content, isPass) values (1, 'y', 1)");
    sql("insert into OV_ArticleEssay (ArticleID, content, isPass) values (1, 'z', 0)");
    const std::string out =
        run_page("OrvaneSite.AdminMain", RequestBuilder("/admin/admin_main.asp"), admin_session("ed", 1));
    EXPECT_TRUE(has(out, "<title>软件站-管理页面</title>"));  // inside the back-end frame
    // Two software rows, one class and no articles were inserted, giving 2, 1 and 0.
    EXPECT_TRUE(has(out, "软件数量：</td><td class=forumRow>2</td>")) << out;
    EXPECT_TRUE(has(out, "文章分类：</td><td class=forumRow>1</td>"));
    EXPECT_TRUE(has(out, "文章数量：</td><td class=forumRow>0</td>"));
    EXPECT_TRUE(has(out, "ed（超级管理员）"));
    EXPECT_TRUE(has(out, "待审核评论：</td><td class=forumRow>2 条 <a href=\"admin_comment.asp?state=wait\">")) << out;
}

TEST_P(AdminPages, PasswordChangeChecksTheOldPasswordAndTheNewOne) {
    // Only a hash is stored, so the checks at the end use verify_password instead of comparing
    // text.
    add_admin("ed", site::hash_password("first password"), 0);
    // Kept to prove that none of the refused posts changes the row.
    const std::string before = value("select password from OV_Admin");
    // One refused post each: the old password, the new one twice, and the exact list item the page
    // must return.
    struct Case {
        const char* old_password;
        const char* password;
        const char* again;
        const char* refusal;
    } cases[] = {
        {"not it", "Second#Pass9", "Second#Pass9", "<li>原密码错误。</li>"},
        {"first password", "Sh0rt#", "Sh0rt#", "<li>新密码不能少于8个字符。</li>"},
        {"first password", "Second Pass9", "Second Pass9", "<li>新密码中含有不允许使用的字符。</li>"},
        {"first password", "Second#Pass9", "Second#Pass8", "<li>两次输入的新密码不一致。</li>"},
        {"", "Second#Pass9", "Second#Pass9", "<li>请输入原密码。</li>"},
    };
    // Posts the three fields URL-encoded with action=save, always as administrator ed.
    auto post = [&](const Case& c) {
        return run_page("OrvaneSite.AdminPassword",
                        RequestBuilder("/admin/admin_password.asp")
                            .query("action=save")
                            .form(std::string("oldpassword=") + host::url_encode(c.old_password) +
                                  "&newpassword=" + host::url_encode(c.password) +
                                  "&newpassword2=" + host::url_encode(c.again)),
                        admin_session("ed", 0));
    };
    for (const auto& c : cases) {
        post(c);
        // Each case must fail on one rule alone; for example "Sh0rt#" has 6 characters, under the
        // minimum of 8, while its old password and repeat are right.
        EXPECT_EQ(error_message(), c.refusal);
    }
    EXPECT_EQ(value("select password from OV_Admin"), before);

    // The refusal member is not used here; these values pass every rule.
    const std::string out = post({"first password", "Second#Pass9", "Second#Pass9", ""});
    EXPECT_TRUE(has(out, "密码修改成功"));
    const std::string after = value("select password from OV_Admin");
    // The new hash accepts the new password and rejects the old one, so the row was really
    // rewritten.
    EXPECT_TRUE(site::verify_password("Second#Pass9", after));
    EXPECT_FALSE(site::verify_password("first password", after));
}

// The session has second argument 0, so the save is refused with the super-administrators-only
// message.
TEST_P(AdminPages, SettingsAreForSuperAdministratorsOnly) {
    run_page("OrvaneSite.AdminSetting",
             RequestBuilder("/admin/admin_setting.asp").query("action=save").form("set0=x"), admin_session("ed", 0, "11"));
    EXPECT_TRUE(has(error_message(), "[<font color=red>超级管理员</font>]专用")) << redirect();
    // The row still begins with the default site name and its separator, so nothing was written.
    EXPECT_TRUE(value("select System_set from OV_Config").starts_with("软件站|||"));
}

TEST_P(AdminPages, SavingSettingsWritesTheRowAndReloadsTheConfiguration) {
    // Settings 8 and 40 are not in the posted form and must survive the save unchanged.
    set_settings({{8, "kept"}, {40, "also kept"}});
    const std::string form_page =
        run_page("OrvaneSite.AdminSetting", RequestBuilder("/admin/admin_setting.asp"), admin_session("root", 1));
    EXPECT_TRUE(has(form_page, "网站名称：</td><td class=forumRow><input type=text name=\"set0\" size=50 value=\"软件站\">"))
        << form_page;

    // The site name holds a quote, set16 is negative, StopReadme carries markup and SetupDir has
    // no slashes; each is checked below as stored or as read back.
    const std::string fields = "set0=" + host::url_encode("新的站名 'A'") + "&set5=1&set7=1&set16=-8&set22=200&set23=2048"
                               "&set28=999&set30=5&StopReadme=" + host::url_encode("<b>维护</b>") + "&SetupDir=soft";
    const std::string out = run_page("OrvaneSite.AdminSetting",
                                     RequestBuilder("/admin/admin_setting.asp").query("action=save").form(fields),
                                     admin_session("root", 1));
    EXPECT_TRUE(has(out, "网站设置已保存")) << out;
    // The row is one string of fields joined by "|||"; there must be exactly 48 so that indexes
    // match the set0 to set47 form names.
    const auto stored = host::split(value("select System_set from OV_Config"), "|||");
    ASSERT_EQ(stored.size(), 48u);
    EXPECT_EQ(stored[0], "新的站名 'A'");
    EXPECT_EQ(stored[5], "1");
    EXPECT_EQ(stored[16], "-8");
    EXPECT_EQ(stored[17], "");  // a setting the form did not send keeps its value
    EXPECT_EQ(stored[8], "kept");
    EXPECT_EQ(stored[40], "also kept");
    EXPECT_EQ(value("select StopReadme from OV_Config"), "<b>维护</b>");

    // The cached configuration was reloaded: the next page sees the new values.
    auto k = kernel(RequestBuilder("/admin/admin_main.asp"));
    EXPECT_EQ(k->Setting(0), "新的站名 'A'");
    EXPECT_EQ(k->StopReadme, "<b>维护</b>");
    // SetupDir posted as "soft" is read back wrapped in slashes.
    EXPECT_EQ(k->SetupDir, "/soft/");
}

TEST_P(AdminPages, SettingsRefuseAFieldThatIsNotANumber) {
    run_page("OrvaneSite.AdminSetting",
             RequestBuilder("/admin/admin_setting.asp").query("action=save").form("set0=x&set5=0&set16=abc&set28=0"),
             admin_session("root", 1));
    // One field that is not a number refuses the whole save with the server time-difference
    // message.
    EXPECT_EQ(error_message(), "<li>服务器时差必须填写数字。</li>");
    EXPECT_TRUE(value("select System_set from OV_Config").starts_with("软件站|||"));
}

// Instantiates every TEST_P above once for each engine the macro covers.
ORVANE_ON_BOTH_ENGINES(AdminPages);
