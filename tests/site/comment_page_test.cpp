// comment.asp: visitors' comments on published records, with the site's
// approval setting, the check code, bad words and the limits per address.
#include <gtest/gtest.h>

#include <string>

#include "host/text.h"
#include "publish/outputs.h"
#include "publish/softinfo_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Two software records (record 2 locked) and an article in class 4, with pages in dynamic mode and
// the check code off unless a test turns it on.
class CommentPage : public testing_support::SoftInfoTest {
protected:
    void SetUp() override {
        SoftInfoTest::SetUp();
        // If the base fixture skipped the test, stop before touching the database.
        if (IsSkipped()) return;
        dynamic_mode();
        add_soft(1, "下载工具");
        // Record 2 gets isLock 1, which the refusal test expects to be reported as no longer
        // published.
        add_soft(2, "回收的工具", 1, "isLock", "1");
        sql("insert into OV_Class (classid, ClassName, rootid, depth) values (4, '技巧', 4, 0)");
        sql("insert into OV_Article (ID, classid, title) values (7, 4, '入门文章')");
        code(false);
    }
    // Sets the check-code switch straight in the application cache under the fixture's cache name,
    // as 1 or 0.
    void code(bool on) { host.host().application().set(cache_name() + "OV_CommentCode", host::Variant(on ? 1 : 0)); }
    void approval(bool on) {
        // Writes settings 5 and 8 (8 follows the argument) and clears the cache so the next page
        // reads them.
        set_settings({{5, "1"}, {8, on ? "1" : "0"}});
        clear_cache();
    }

    // Posts the form; `session` holds the check code the picture showed.
    std::string post(const std::string& body, const std::string& address = "10.0.0.1",
                     std::shared_ptr<host::Session> session = nullptr) {
        // Without a given session each post gets a fresh visitor session, so no check code carries
        // over between posts.
        return run_page("OrvaneSite.Comment", RequestBuilder("/comment.asp").form(body).remote(address),
                        session ? session : std::make_shared<host::Session>("visitor"));
    }
    static std::string field(const std::string& name, const std::string& value) {
        return name + "=" + host::url_encode(value);
    }
    std::string comment(long softid, const std::string& name, const std::string& text,
                        const std::string& address = "10.0.0.1") {
        // The id is sent as digits; the name and text are URL-encoded.
        return post("softid=" + std::to_string(softid) + "&" + field("username", name) + "&" + field("content", text),
                    address);
    }
    // Counts rows in a comment table; the refusal test uses it to show nothing was stored.
    long stored(const std::string& table = "OV_SoftEssay") { return std::stol(value("select count(*) from " + table)); }
};

TEST_P(CommentPage, StoresACommentThatWaitsOrIsShownAsTheSiteSays) {
    // Approval is on by default: the comment waits, and no page changes.
    std::string out = comment(1, "小王", "很好用\n谢谢");
    EXPECT_TRUE(has(out, "经管理员审核后显示")) << out;
    EXPECT_TRUE(has(out, "href=\"/Software.asp?id=1\">下载工具 1.0</a>")) << out;
    // The newline is kept as typed, isPass is 0 and the poster's address is stored.
    EXPECT_EQ(value("select username || '|' || content || '|' || isPass || '|' || ip from OV_SoftEssay"),
              "小王|很好用\n谢谢|0|10.0.0.1");
    EXPECT_NE(value("select postime from OV_SoftEssay"), "");
    // isUpdate stays 0 because a waiting comment changes no published page.
    EXPECT_EQ(value("select isUpdate from OV_SoftInfo where softid = 1"), "0");

    // Without approval it is shown at once, and the record's page alone is
    // written again; a record flagged for more keeps its flag.
    approval(false);
    // No username field is sent, so the stored name is the visitor default checked below.
    out = post("articleid=7&" + field("content", "写得清楚"), "10.0.0.2");
    EXPECT_TRUE(has(out, "您的评论已经发表")) << out;
    EXPECT_EQ(value("select username || '|' || isPass from OV_ArticleEssay where ArticleID = 7"), "游客|1");
    EXPECT_EQ(value("select isUpdate from OV_Article where ID = 7"), std::to_string(orvane::publish::kPageOnly));
    // The flag is raised first to show that a new comment does not lower it to page-only.
    sql("update OV_SoftInfo set isUpdate = 1 where softid = 1");
    // A third address keeps the 30-second limit per address from refusing this post.
    comment(1, "", "又来了", "10.0.0.3");
    EXPECT_EQ(value("select isUpdate from OV_SoftInfo where softid = 1"), "1");
    // Only this post is approved; the first one still waits.
    EXPECT_EQ(value("select count(*) from OV_SoftEssay where isPass = 1"), "1");
}

TEST_P(CommentPage, RefusesWhatItCannotStoreAndKeepsWhatWasTyped) {
    sql("insert into OV_SoftEssay (softid, username, content, ip) values (1, 'a', '说过了', '10.0.0.9')");
    const struct {
        const char* what;
        std::string body;
        const char* message;
    } cases[] = {
        {"no record named", field("content", "x"), "没有指定要评论的软件或文章"},
        {"not a number", "softid=abc&" + field("content", "x"), "没有指定要评论的软件或文章"},
        {"missing record", "softid=99&" + field("content", "x"), "找不到这个软件"},
        {"missing article", "articleid=99&" + field("content", "x"), "找不到这个文章"},
        {"recycled record", "softid=2&" + field("content", "x"), "已不再发布"},
        {"empty text", "softid=1&" + field("content", " \r\n "), "请填写评论内容"},
        {"text too long", "softid=1&" + field("content", std::string(1001, 'x')), "不能超过 1000 个字"},
        {"name too long", "softid=1&" + field("username", std::string(21, 'n')) + "&" + field("content", "好"),
         "昵称不能超过 20 个字"},
        {"duplicate", "softid=1&" + field("content", "说过了"), "发表过相同的评论"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = post(c.body, "10.0.0.9");
        EXPECT_TRUE(has(out, c.message)) << out;
    }
    // No refused post stored anything: only the row inserted above remains and the article table
    // is empty.
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(stored("OV_ArticleEssay"), 0);
    // The form comes back with the typed text, escaped.
    const std::string out = post("softid=1&" + field("username", "<b>me</b>") + "&" + field("content", ""), "10.0.0.9");
    EXPECT_TRUE(has(out, "value=\"&lt;b&gt;me&lt;/b&gt;\"")) << out;
    EXPECT_TRUE(has(out, "name=\"softid\" value=\"1\"")) << out;
    // A post from another site's page is refused.
    const std::string foreign =
        run_page("OrvaneSite.Comment",
                 RequestBuilder("/comment.asp").form("softid=1&content=spam").header("Origin", "http://evil.example"));
    // An Origin header naming another host is refused before anything is stored.
    EXPECT_TRUE(has(foreign, "来自其他网站")) << foreign;
    EXPECT_EQ(stored(), 1);
}

TEST_P(CommentPage, TheCheckCodeIsAskedOnceAndBadWordsAreReplaced) {
    code(true);
    // With these words "坏蛋真笨" is stored as "**真*": each bad word becomes as many stars as it has
    // characters, as the expected value below shows.
    set_config("Badwords", "坏蛋|笨");
    set_config("Badwordr", "**");
    clear_cache();
    auto session = std::make_shared<host::Session>("visitor");
    // The session holds 4321 as the shown code; posting 1234 is refused.
    session->set("GetCode", host::Variant("4321"));
    std::string out = post("softid=1&" + field("content", "坏蛋真笨") + "&code=1234", "10.0.0.1", session);
    EXPECT_TRUE(has(out, "验证码错误")) << out;
    EXPECT_TRUE(has(out, "Getcode.asp")) << out;  // a new picture with the form
    // Set again so the retry does not depend on what the refused post left in the session.
    session->set("GetCode", host::Variant("4321"));
    out = post("softid=1&" + field("username", "笨笨") + "&" + field("content", "坏蛋真笨") + "&code=4321", "10.0.0.1",
               session);
    EXPECT_TRUE(has(out, "经管理员审核后显示")) << out;
    EXPECT_EQ(value("select username || '|' || content from OV_SoftEssay"), "**|**真*");
    // A successful post empties the stored code, so one picture serves only one comment.
    EXPECT_TRUE((*session)("GetCode").text().empty());
    // The same text again is the same comment, filtered words or not.
    sql("insert into OV_SoftEssay (softid, content, ip) values (1, '**真*', '10.0.0.5')");
    session->set("GetCode", host::Variant("4321"));
    out = post("softid=1&" + field("content", "坏蛋真笨") + "&code=4321", "10.0.0.5", session);
    EXPECT_TRUE(has(out, "发表过相同的评论")) << out;
}

TEST_P(CommentPage, OneCommentPerAddressEvery30Seconds) {
    EXPECT_TRUE(has(comment(1, "a", "第一条"), "审核后显示"));
    EXPECT_TRUE(has(comment(1, "a", "第二条"), "请 30 秒后再试"));
    EXPECT_TRUE(has(comment(1, "b", "别人的", "10.0.0.2"), "审核后显示"));
    EXPECT_EQ(stored(), 2);
}

TEST_P(CommentPage, PagesShowApprovedCommentsEscapedUnderTheirForm) {
    approval(false);
    // Both fields carry markup to check escaping; approval is off, so the comment is shown.
    comment(1, "<script>n</script>", "<img src=x onerror=alert(1)>");
    // A waiting row must be neither listed nor counted.
    sql("insert into OV_SoftEssay (softid, username, content, isPass) values (1, 'w', 'waiting', 0)");
    // A template holding only the comment list and the form between markers that value_of reads
    // back.
    use_template("", "", "\nEssay=[{$EssayInfo}]\nForm=[{$CommentForm}]\n");
    const std::string page = render(1);
    const std::string essays = value_of(page, "Essay");
    EXPECT_TRUE(has(essays, "共有 <b>1</b> 条评论")) << essays;
    EXPECT_TRUE(has(essays, "&lt;script&gt;n&lt;/script&gt;")) << essays;
    EXPECT_TRUE(has(essays, "&lt;img src")) << essays;  // cut to the template's width
    EXPECT_FALSE(has(essays, "<img")) << essays;
    EXPECT_FALSE(has(essays, "waiting"));
    const std::string form = value_of(page, "Form");
    EXPECT_TRUE(has(form, "action=\"/comment.asp\" method=\"post\"")) << form;
    EXPECT_TRUE(has(form, "name=\"softid\" value=\"1\"")) << form;
    EXPECT_FALSE(has(form, "Getcode.asp")) << form;  // comment_code = 0
    EXPECT_FALSE(has(form, "审核后显示")) << form;
    // With the check code and approval both on, the form must now carry the picture and the
    // approval notice.
    code(true);
    approval(true);
    const std::string with_code = value_of(render(1), "Form");
    // The picture is loaded when the visitor starts to write, not with the page.
    EXPECT_TRUE(has(with_code, "data-src=\"/Getcode.asp\"")) << with_code;
    EXPECT_FALSE(has(with_code, " src=\"/Getcode.asp\"")) << with_code;
    EXPECT_TRUE(has(with_code, "审核后显示")) << with_code;
}

// Instantiates each test above once for each engine the macro covers.
ORVANE_ON_BOTH_ENGINES(CommentPage);

}  // namespace
