// admin_comment.asp: the visitors' comments of both sections in the back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish/outputs.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Fixture with software record 3, article 7 and three comments: soft 1 waiting with markup in its
// name and text, soft 2 shown, and article 1 waiting.
class CommentBackend : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        // A skipped engine has no database to fill.
        if (IsSkipped()) return;
        set_settings({{5, "1"}});
        sql("insert into OV_SoftSort (sortid, sortname, rootid, depth) values (1, '工具', 1, 0)");
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid) values (3, '<b>工具</b>', '1.0', 1)");
        sql("insert into OV_Class (classid, ClassName, rootid, depth) values (4, '技巧', 4, 0)");
        sql("insert into OV_Article (ID, classid, title) values (7, 4, '入门')");
        soft(1, 3, "<script>x</script>", "<i>坏</i>", "2024-01-01 10:00:00", 0);
        article(1, 7, "读者", "文章评论", "2024-01-03 10:00:00", 0);
        soft(2, 3, "老王", "早就显示了", "2024-01-02 10:00:00", 1);
    }
    void soft(int id, int record, const std::string& name, const std::string& text, const std::string& time,
              int shown) {
        add("OV_SoftEssay", "softid", id, record, name, text, time, shown);
    }
    void article(int id, int record, const std::string& name, const std::string& text, const std::string& time,
                 int shown) {
        add("OV_ArticleEssay", "ArticleID", id, record, name, text, time, shown);
    }
    // Values are pasted into the SQL between single quotes, so the helpers' arguments must contain
    // none; every comment gets the address 10.1.1.1.
    void add(const std::string& table, const std::string& key, int id, int record, const std::string& name,
             const std::string& text, const std::string& time, int shown) {
        sql("insert into " + table + " (ID, " + key + ", username, content, postime, isPass, ip) values (" +
            std::to_string(id) + ", " + std::to_string(record) + ", '" + name + "', '" + text + "', '" + time + "', " +
            std::to_string(shown) + ", '10.1.1.1')");
    }
    // Runs the comments page with flag 1 and no rights by default, with the page itself as
    // Referer.
    std::string admin(RequestBuilder req, const std::string& purview = "", int flag = 1) {
        ctx = host.context(req.header("Referer", "admin_comment.asp"), admin_session("ed", flag, purview));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Comment")->call("Init_Comment"); });
        return host.output().text;
    }
    std::string list(const std::string& query = "", const std::string& purview = "", int flag = 1) {
        return admin(RequestBuilder("/admin/admin_comment.asp").query(query), purview, flag);
    }
    // Posts the action with a comma list of ids such as soft-1,article-1.
    std::string act(const std::string& action, const std::string& ids, const std::string& purview = "", int flag = 1) {
        return admin(RequestBuilder("/admin/admin_comment.asp").form("action=" + action + "&id=" + ids), purview, flag);
    }
    // The ticked values in the order the list shows them.
    static std::vector<std::string> listed(const std::string& out) {
        // Collects each checkbox value in page order by scanning for the checkbox markup; an empty
        // list means no rows were shown.
        std::vector<std::string> ids;
        const std::string mark = "name=id value=\"";
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
            const auto from = at + mark.size();
            ids.push_back(out.substr(from, out.find('"', from) - from));
        }
        return ids;
    }
    std::vector<std::string> ids(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }
};

TEST_P(CommentBackend, ListsBothSectionsNewestFirstWithFilters) {
    const std::string out = list();
    // Both tables are listed together, newest first by posting time: article-1 on the 3rd, soft-2
    // on the 2nd, soft-1 on the 1st.
    EXPECT_EQ(listed(out), ids({"article-1", "soft-2", "soft-1"})) << out;
    // Names, texts and titles are escaped; the record's title links its page.
    EXPECT_TRUE(has(out, "&lt;script&gt;x&lt;/script&gt;")) << out;
    EXPECT_TRUE(has(out, "&lt;i&gt;坏&lt;/i&gt;")) << out;
    EXPECT_FALSE(has(out, "<script>x"));
    EXPECT_TRUE(has(out, "href=\"/Software.asp?id=3\" target=_blank>&lt;b&gt;工具&lt;/b&gt; 1.0</a>")) << out;
    EXPECT_TRUE(has(out, "10.1.1.1"));
    EXPECT_TRUE(has(out, "共有评论 <font COLOR=#FF0000><B>3</B></font>")) << out;

    // state=wait keeps only unapproved comments, section and record narrow to one table and one
    // record, and keyword searches the text.
    EXPECT_EQ(listed(list("state=wait")), ids({"article-1", "soft-1"}));
    EXPECT_EQ(listed(list("section=soft")), ids({"soft-2", "soft-1"}));
    EXPECT_EQ(listed(list("section=soft&record=4")), ids({}));
    EXPECT_EQ(listed(list("section=article&record=7")), ids({"article-1"}));
    EXPECT_EQ(listed(list("keyword=" + host::url_encode("显示"))), ids({"soft-2"}));
    EXPECT_TRUE(has(list("page=x"), "错误的系统参数"));
}

TEST_P(CommentBackend, ApprovingAndDeletingMarkOnlyPagesWhoseCommentsChange) {
    // Unknown, malformed and bare ids are skipped, while the known ones are approved.
    act("pass", "soft-1, article-1, article-99, soft-x, 1");
    EXPECT_EQ(value("select isPass from OV_SoftEssay where ID = 1"), "1");
    EXPECT_EQ(value("select isPass from OV_ArticleEssay where ID = 1"), "1");
    // Each record whose shown comments changed is marked for its page only.
    EXPECT_EQ(value("select isUpdate from OV_SoftInfo where softid = 3"), std::to_string(orvane::publish::kPageOnly));
    EXPECT_EQ(value("select isUpdate from OV_Article where ID = 7"), std::to_string(orvane::publish::kPageOnly));
    EXPECT_EQ(redirect(), "admin_comment.asp");

    sql("update OV_SoftInfo set isUpdate = 0");
    soft(3, 3, "新", "等待中", "2024-01-04 10:00:00", 0);
    // Deleting a comment not yet shown leaves its record unmarked, while deleting a shown one
    // marks it.
    act("del", "soft-3");  // a waiting comment: no page showed it
    EXPECT_EQ(value("select isUpdate from OV_SoftInfo where softid = 3"), "0");
    act("del", "soft-2");
    EXPECT_EQ(value("select count(*) from OV_SoftEssay"), "1");
    EXPECT_EQ(value("select isUpdate from OV_SoftInfo where softid = 3"), std::to_string(orvane::publish::kPageOnly));
    // A followed link changes nothing.
    list("action=del&id=soft-1");
    // A GET carrying the delete action left the comment in place.
    EXPECT_EQ(value("select count(*) from OV_SoftEssay"), "1");
}

TEST_P(CommentBackend, AnAdministratorManagesTheCommentsOfHisSectionsOnly) {
    // With right 11 alone, ed sees only software comments, and the article id in his delete is
    // ignored.
    const std::string out = list("", "11", 0);
    EXPECT_EQ(listed(out), ids({"soft-2", "soft-1"})) << out;
    act("del", "soft-1,article-1", "11", 0);
    EXPECT_EQ(value("select count(*) from OV_SoftEssay"), "1");
    EXPECT_EQ(value("select count(*) from OV_ArticleEssay"), "1");
    // Right 04 alone gives no access to comments at all.
    EXPECT_TRUE(has(list("", "04", 0), "您没有管理评论的权限"));
}

ORVANE_ON_BOTH_ENGINES(CommentBackend);

}  // namespace
