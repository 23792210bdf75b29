// The generator of the article pages: selections, slices, refusals, the
// regeneration flags and the result page.
#include <gtest/gtest.h>

#include "publish/article_page_fixture.h"
#include "support/recorded_run.h"

using testing_support::RequestBuilder;

namespace {

class ArticleBatch : public testing_support::ArticlePageTest {
protected:
    // Articles get ids 1 to count and numbered titles, and the default extra marks each one
    // pending.
    void add_many(int count, const std::string& extra = "isUpdate = 1") {
        for (int id = 1; id <= count; ++id) add_article(id, "文章" + std::to_string(id), extra);
    }
};

// written_ids lists the ids that got a page, from high to low, and every case must pick the same
// articles whichever site flavour is configured.
TEST_P(ArticleBatch, SelectionsTakeTheirArticles) {
    const std::string three_days_ago = (host::Date{host::Date::now().serial - 3}).full_text();
    const std::string other_day = (host::Date{host::Date::now().serial - 40}).full_text();
    const auto day = host::Date{host::Date::now().serial - 3}.parts();
    for (int id = 1; id <= 6; ++id)
        add_article(id, "文章" + std::to_string(id),
                    "InfoTime = '" + (id == 2 || id == 5 ? three_days_ago : other_day) + "'");
    // Article 3 moves into the future, so "new" with newnum=2 takes it first, then 5 of the two
    // same-day articles.
    sql("update OV_Article set InfoTime = '2030-01-01 00:00:00' where ID = 3");
    const std::string date_form = "datYear=" + std::to_string(day.year) + "&datMonth=" + std::to_string(day.month) +
                                  "&datDay=" + std::to_string(day.day);
    struct Case {
        int flavour;
        const char* query;
        std::string form;
        const char* ids;
    } cases[] = {
        {0, "action=Create&type=date", date_form, "5,2"},
        {1, "action=Create&type=date", date_form, "5,2"},
        {0, "action=Create&type=new", "newnum=2", "5,3"},
        {0, "action=Create&type=seid", "StartID=2&EndID=4", "4,3,2"},
        {0, "action=Create", "type=update", "5,3,1"},
        {0, "action=Create", "type=all", "6,5,4,3,2,1"},
    };
    for (const auto& c : cases) {
        // Removes the pages of earlier cases so written_ids sees only this run.
        std::filesystem::remove_all(host.www() / "Article" / "Catalog4");
        // Resets the flags each round, marking only odd ids pending, so "update" must give 5,3,1.
        sql("update OV_Article set isUpdate = ID % 2");
        configure_site(c.flavour);
        const auto run = run_all(c.query, c.form);
        EXPECT_EQ(written_ids(6), c.ids) << c.query << " " << c.form << " flavour " << c.flavour;
        // The count on the result page must equal the number of ids written.
        EXPECT_EQ(result_count(run), std::to_string(host::split(c.ids, ",").size())) << c.query << " " << c.form;
    }
}

// A request writes at most 150 articles: 150 take one request and 151 take two. Zero articles
// still take one request, which reports 0.
TEST_P(ArticleBatch, RunsInSlicesAndWritesEveryPendingArticle) {
    struct Case {
        int articles;
        int requests;
    } cases[] = {{0, 1}, {150, 1}, {151, 2}};
    for (const auto& c : cases) {
        sql("delete from OV_Article");
        add_many(c.articles);
        const auto run = run_all("action=Create&type=all");
        EXPECT_EQ(run.requests, c.requests) << c.articles;
        EXPECT_EQ(result_count(run), std::to_string(c.articles)) << c.articles;
        EXPECT_EQ(pending(), "0") << c.articles;
    }
    // An "update" run over more than one slice leaves no pending article behind.
    sql("delete from OV_Article");
    std::filesystem::remove_all(host.www() / "Article" / "Catalog4");
    // Of 320 articles, 64 (every fifth) are not pending and 201 is locked, leaving 320 - 64 - 1 =
    // 255 to write over two slices. pending() still reaches 0, so the locked article's flag is
    // cleared even though no page is written.
    add_many(320);
    sql("update OV_Article set isUpdate = 0 where ID % 5 = 0");
    sql("update OV_Article set isLock = 1 where ID = 201");  // pending, but in the recycle bin
    const auto run = run_all("action=Create", "type=update");
    EXPECT_EQ(run.requests, 2);
    EXPECT_EQ(result_count(run), "255");
    EXPECT_EQ(pending(), "0");
    EXPECT_FALSE(std::filesystem::exists(page_file(4, 201)));
    EXPECT_FALSE(std::filesystem::exists(page_file(4, 5)));
    EXPECT_TRUE(std::filesystem::exists(page_file(4, 1)));
    EXPECT_TRUE(std::filesystem::exists(page_file(4, 319)));
}

// Four outcomes in one run: article 1 is written, 2 is locked, 3 points to a class that does not
// exist and 4 is blocked by a folder. Only 1 and 2 lose their flag, so 3 and 4 stay pending, and
// the result counts one page and two that were not written.
TEST_P(ArticleBatch, FlagsAreClearedOnlyForPagesWrittenOrLeftOut) {
    add_many(4);
    sql("update OV_Article set isLock = 1 where ID = 2");
    sql("update OV_Article set classid = 99 where ID = 3");
    // A folder where the page should be: it cannot be written, whoever runs the test.
    std::filesystem::create_directories(page_file(4, 4));
    const auto run = run_all("action=Create", "type=update");
    const std::string& page = run.pages.at(0);
    EXPECT_TRUE(has(page, "生成文章 [文章1] 完成。"));
    EXPECT_TRUE(has(page, "文章 [文章2] 在回收站中，不生成页面。"));
    EXPECT_TRUE(has(page, "文章 [文章3] 没有生成页面：找不到它的分类。"));
    EXPECT_TRUE(has(page, "文章 [文章4] 没有生成页面：文件 [/Article/Catalog4/4.html] 没有写入"));
    EXPECT_FALSE(has(page, "还没有找到相关文章"));  // no page messages in the progress list
    EXPECT_EQ(value("select count(*) from OV_Article where isUpdate = 1 and ID in (3, 4)"), "2");
    EXPECT_EQ(pending(), "2");
    EXPECT_TRUE(has(run.result, "共生成页面<font color=\"#FF0000\">1</font>个,<font color=\"#FF0000\">2</font>个没有写入"));
}

TEST_P(ArticleBatch, RefusesWhenThePagesAreNotStatic) {
    add_many(1);
    // Each of these slot 5 values counts as not static. The refusal writes nothing and leaves the
    // article pending.
    for (const char* mode : {"1", "2", ""}) {
        set_settings({{5, mode}});
        const std::string page = generator("action=Create&type=all");
        EXPECT_TRUE(has(page, "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。"))
            << mode;
        EXPECT_EQ(pending(), "1") << mode;
        EXPECT_FALSE(std::filesystem::exists(page_file(4, 1))) << mode;
    }
}

TEST_P(ArticleBatch, RefusesBadRanges) {
    add_many(3);
    struct Case {
        const char* query;
        const char* form;
        const char* answer;
    } cases[] = {
        {"action=Create&type=seid", "StartID=5&EndID=4",
         "<script>alert('对不起!你输入的开始ID比结束ID大，请重新输入。');history.go(-1)</script>"},
        {"action=Create&type=seid", "StartID=1&EndID=2%20or%201=1", "必须是数字"},
        {"action=Create&type=new", "newnum=0", "http-equiv=\"refresh\" content=\"0;URL=/admin/x.asp\""},
    };
    // Each refusal comes before any writing, so all three articles stay pending and none gets a
    // page.
    for (const auto& c : cases) {
        const std::string page = generator(c.query, c.form);
        EXPECT_TRUE(has(page, c.answer)) << c.form;
        EXPECT_FALSE(has(page, "完成。")) << c.form;
        EXPECT_EQ(written_ids(3), "") << c.form;
        EXPECT_EQ(pending(), "3") << c.form;
    }
}

TEST_P(ArticleBatch, StartPageMarkingAllAndTheRight) {
    // Both articles start with isUpdate = 0, so a pending count of 2 after action=update shows
    // that the action marked them both before redirecting.
    add_many(2, "isUpdate = 0");
    const std::string menu = generator("");
    for (const char* piece :
         {"批量生成文章内容HTML页", "按日期生成内容Html页", "按个数生成文章Html页", "按文章起始ID生成Html页",
          "生成全部文章HTML页", "?action=update", "value=\"update\" checked",
          "value=\"生成文章首页\" onclick=\"location.href='Create_ArticleIndex.Asp?ov_token=",
          "value=\"生成热门文章\" onclick=\"location.href='Create_HotArticle.Asp?ov_token=",
          "value=\"生成更新文章\" onclick=\"location.href='Create_NewArticle.Asp?ov_token=",
          "value=\"生成排行JS\" onclick=\"location.href='Create_HotTopJs.asp?ov_token=",
          " (共有文章 <font color=\"#FF3300\"><B>2</B></font> 个)"})
        EXPECT_TRUE(has(menu, piece)) << piece;

    generator("action=update");
    EXPECT_EQ(redirect(), "/admin/x.asp");
    EXPECT_EQ(pending(), "2");

    // An editor's permission list must hold 35: "11,34" is refused, while "11, 35", space and all,
    // gets the menu.
    generator("", "", admin_session("editor", 0, "11,34"));
    EXPECT_TRUE(has(error_message(), "确认身份失败"));
    EXPECT_TRUE(has(generator("", "", admin_session("editor", 0, "11, 35")), "批量生成文章内容HTML页"));
}

// `orvane generate article` lends the request a report of its own.
TEST_P(ArticleBatch, AReportLentToTheRequestTakesThePlaceOfTheProgressPage) {
    add_many(3);
    sql("update OV_Article set isLock = 1 where ID = 2");
    auto told = std::make_shared<testing_support::RecordedRun>();
    ctx = host.context(RequestBuilder("/admin/Create_Article.asp").query("action=Create&type=all"),
                       admin_session("admin", 1));
    // Lent before run_page starts the generator, so the report is in place for the whole run.
    ctx->lend<orvane::publish::RunReport>(told);
    host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_Article")->call("Init_CreateHtml"); });
    // There is one total for three articles, and the items run from id 3 down: locked article 2
    // shows as L, the others as W. With a report lent, the page carries no progress script and no
    // refresh.
    EXPECT_EQ(told->totals, std::vector<long>{3});
    EXPECT_EQ(told->item_list(), "W 文章3|L 文章2|W 文章1|");
    EXPECT_TRUE(told->ended);
    EXPECT_EQ(told->end_items, 3);
    const std::string page = host.output().text;
    EXPECT_FALSE(has(page, "img2.width=")) << page;
    EXPECT_FALSE(has(page, "http-equiv=\"refresh\"")) << page;

    // Refused in dynamic mode, the lent report hears why.
    set_settings({{5, "1"}});
    // A new record, so the refusal is not read from the first run's report.
    auto refused = std::make_shared<testing_support::RecordedRun>();
    ctx = host.context(RequestBuilder("/admin/Create_Article.asp").query("action=Create&type=all"),
                       admin_session("admin", 1));
    ctx->lend<orvane::publish::RunReport>(refused);
    host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_Article")->call("Init_CreateHtml"); });
    EXPECT_TRUE(has(refused->refusal, "对不起!你选择动态ASP程序"));
}

// TEST_P bodies run only once the suite is instantiated, and this line is where this file does so.
ORVANE_ON_BOTH_ENGINES(ArticleBatch);

}  // namespace
