// admin_article.asp: the article page on the record engine (the engine's
// list and batch operations are covered with the software page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;
namespace fs = std::filesystem;

namespace {

// Sets up the admin article component on a site with four classes, two roots each with one child,
// and uses purview "21". Posted articles also get a generated page under Article/CatalogN.
class ArticleRecords : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        add_template(1, "默认", "{$Style_CSS}");
        // Saves with isCreateHtml set to yes write pages under this folder, so it must exist
        // first.
        fs::create_directories(host.www() / "Article");
        // Key 36 holds the comma list of allowed article types; "广告" is not in it, so it is
        // refused below.
        set_settings({{5, "0"}, {19, "0"}, {36, "原创,转载"}});
        // Each row gives classid, ClassName, rootid, depth, ParentID, orders, strParent and child.
        // Classes 2 and 4 are depth-1 children of 1 and 3.
        for (const char* row : {"(1, '新闻', 1, 0, 0, 0, '0', 1)", "(2, '国内', 1, 1, 1, 1, '1', 0)",
                                "(3, '评论', 2, 0, 0, 0, '0', 1)", "(4, '社论', 2, 1, 3, 1, '3', 0)"})
            sql(std::string("insert into OV_Class (classid, ClassName, rootid, depth, ParentID, orders, strParent, child) "
                            "values ") + row);
    }
    std::string run(const RequestBuilder& req) {
        ctx = host.context(req, admin_session("ed", 0, "21"));
        host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Admin_Article")->call("Init_Article"); });
        return host.output().text;
    }
    std::string post(const std::map<std::string, std::string>& changes) {
        // classid "1,2,伪造" stores the article under class 2 with root 1; the trailing entry is not
        // numeric. The blank writer and empty source both come back as "不详".
        std::map<std::string, std::string> f = {{"action", "save"}, {"classid", "1,2,伪造"}, {"topic", "标题<i>"},
                                                {"ArticleType", "原创"}, {"content1", "第一行\n第二行"},
                                                {"writer", " "},     {"source", ""},       {"isTop", "0"},
                                                {"isCommend", "1"},  {"isImg", "0"},       {"isCreateHtml", "yes"}};
        for (const auto& [k, v] : changes) f[k] = v;
        std::string body;
        for (const auto& [k, v] : f) body += (body.empty() ? "" : "&") + k + "=" + host::url_encode(v);
        return run(RequestBuilder("/admin/admin_article.asp").form(body).header("Referer", "http://localhost/admin/y.asp"));
    }
};

TEST_P(ArticleRecords, AddAndModify) {
    const std::string out = post({});
    EXPECT_TRUE(has(out, "<li>添加标题&lt;i&gt;成功!</li>")) << out;
    const std::string id = value("select ID from OV_Article");
    // The single article's class name, root, filled-in writer and source, and commend flag are
    // read as one joined string.
    EXPECT_EQ(value("select ClassName || '|' || rootid || '|' || writer || '|' || source || '|' || isCommend from OV_Article"),
              "国内|1|不详|不详|1");
    EXPECT_TRUE(has(value("select content from OV_Article"), "第一行<BR>"));
    // Adding to class 2 raises its ArticleNum to 1 and marks the class for update.
    EXPECT_EQ(value("select ArticleNum || '|' || isUpdate from OV_Class where classid = 2"), "1|1");
    EXPECT_TRUE(fs::exists(host.www() / ("Article/Catalog2/" + id + ".html")));

    // Moved by an edit: the page leaves the old folder for the new one.
    post({{"action", "modify"}, {"id", id}, {"classid", "3,4,x"}, {"writer", "王"}});
    EXPECT_EQ(value("select ClassName || '|' || writer from OV_Article"), "社论|王");
    EXPECT_FALSE(fs::exists(host.www() / ("Article/Catalog2/" + id + ".html")));
    EXPECT_TRUE(fs::exists(host.www() / ("Article/Catalog4/" + id + ".html")));

    const std::string refused = post({{"action", "modify"}, {"id", id}, {"isTop", "2"}});
    EXPECT_TRUE(has(refused, "文章是否置顶只能选择是或否")) << refused;
    EXPECT_TRUE(has(post({{"topic", " "}}), "<li>文章标题不能为空！</li>"));
    EXPECT_TRUE(has(post({{"ArticleType", "广告"}}), "文章类型不在网站设置的类型中"));
    // None of the three refused posts added a row.
    EXPECT_EQ(value("select count(*) from OV_Article"), "1");
}

TEST_P(ArticleRecords, BatchMoveTakesThePagesAlong) {
    // The article is inserted directly, with one row in each essay table and a stale page in
    // Catalog2, so the batch move and delete have something to carry.
    sql("insert into OV_Article (ID, title, classid, rootid, ClassName, ArticleType, isLock) values "
        "(7, 'a', 2, 1, '国内', '原创', 0)");
    sql("insert into OV_InfoEssay (infoid, content) values (7, 'c')");
    sql("insert into OV_ArticleEssay (ArticleID, content) values (7, 'c')");
    fs::create_directories(host.www() / "Article/Catalog2");
    std::ofstream(host.www() / "Article/Catalog2/7.html") << "old";
    // An empty action makes the post a batch operation: type selects it and selarticleid lists the
    // ids.
    post({{"action", ""}, {"selarticleid", "7"}, {"type", "move"}, {"classid", "3,4,x"}});
    EXPECT_EQ(value("select classid || ClassName from OV_Article"), "4社论");
    EXPECT_FALSE(fs::exists(host.www() / "Article/Catalog2/7.html"));  // no page is left in the old folder

    EXPECT_TRUE(has(post({{"action", ""}, {"selarticleid", "7"}, {"type", "indate"}}), "更新时间成功"));
    post({{"action", ""}, {"selarticleid", "7"}, {"type", "del"}});
    // The three counts are concatenated, so "000" means the delete cleared the article and both
    // essay tables.
    EXPECT_EQ(value("select count(*) from OV_Article") + value("select count(*) from OV_InfoEssay") +
                  value("select count(*) from OV_ArticleEssay"),
              "000");

    const std::string list = run(RequestBuilder("/admin/admin_article.asp").query("Action=edit&id=99"));
    EXPECT_TRUE(has(list, "找不到这篇文章"));
}

// The article page names its action "Action" and its batch operation
// "type": the bin, its operations and the edit of a recycled article
// follow them.
TEST_P(ArticleRecords, RecycleBinOfTheArticles) {
    post({});
    post({{"topic", "第二篇"}});
    const std::string first = value("select min(ID) from OV_Article");
    const std::string second = value("select max(ID) from OV_Article");
    // The query picks the normal list or the bin ("Action=recycle"); the form carries the batch
    // type and ids.
    const auto batch = [&](const std::string& query, const std::string& type, const std::string& ids) {
        return run(
            RequestBuilder("/admin/admin_article.asp").query(query).form("type=" + type + "&selarticleid=" + ids));
    };
    // "dele" moves both articles to the bin by setting isLock to 1; nothing is deleted.
    batch("", "dele", first + "," + second);
    EXPECT_EQ(value("select count(*) from OV_Article where isLock = 1"), "2");

    const std::string list = run(RequestBuilder("/admin/admin_article.asp"));
    EXPECT_TRUE(has(list,
                    "<a href=\"admin_article.asp?Action=add\">添加文章</a> | "
                    "<a href=\"admin_article.asp?Action=recycle\">回收站</a>"))
        << list;
    // With both articles binned, the normal list is empty.
    EXPECT_TRUE(has(list, "还没有找到任何文章！"));
    const std::string bin = run(RequestBuilder("/admin/admin_article.asp").query("Action=recycle"));
    EXPECT_TRUE(has(bin, "<th colspan=6>文章回收站</th>")) << bin;
    EXPECT_TRUE(has(bin, ">第二篇</a>"));
    EXPECT_TRUE(has(bin, "<button type=submit name=type value=restore>"));

    // Saved in the bin, it stays there.
    EXPECT_TRUE(
        has(run(RequestBuilder("/admin/admin_article.asp").query("Action=edit&id=" + first)), "这篇文章在回收站中"));
    // A modify of a binned article keeps isLock at 1 and still saves the new writer.
    post({{"action", "modify"}, {"id", first}, {"writer", "王"}});
    EXPECT_EQ(value("select isLock || '|' || writer from OV_Article where ID = " + first), "1|王");

    // The flags are cleared so the marks set by the restore can be seen.
    sql("update OV_Article set isUpdate = 0");
    sql("update OV_Class set isUpdate = 0");
    EXPECT_TRUE(has(batch("Action=recycle", "restore", first), "你选择的文章已从回收站还原！"));
    // The restore sets isLock to 0 and marks the article for update. It also marks both its class
    // 2 and root 1.
    EXPECT_EQ(value("select isLock || '|' || isUpdate from OV_Article where ID = " + first), "0|1");
    EXPECT_EQ(value("select count(*) from OV_Class where isUpdate = 1 and classid in (1, 2)"), "2");
    // The bin's "del" removes only articles still in the bin, so the restored first one survives.
    batch("Action=recycle", "del", first + "," + second);  // the first is listed again
    EXPECT_EQ(value("select count(*) from OV_Article"), "1");
    EXPECT_EQ(value("select ID from OV_Article"), first);
}

ORVANE_ON_BOTH_ENGINES(ArticleRecords);

}  // namespace
