// The latest and hot article lists: files written by the generator pages,
// the public pages, the page bar, request values, the refusal outside
// static mode and files that cannot be written.
#include <gtest/gtest.h>

#include <map>

#include "publish/articles_fixture.h"

using testing_support::RequestBuilder;

namespace {

class ArticleLists : public testing_support::ArticlesTest {
protected:
    // n articles, article n the most read; the bin holds the most read of all.
    void add_read(int n) {
        for (int id = 1; id <= n; ++id) add_article(id, "文章" + std::to_string(id), "Hits = " + std::to_string(id));
        // The locked article outreads all others, so any list ordered by hits would show it first
        // unless the bin is left out.
        add_article(n + 1, "回收站", "Hits = 999, isLock = 1");
    }
    // Builds the "page k of n" marker the page bar prints, which tells which page is current.
    static std::string pages_mark(long k, long n) {
        return "<strong><font color=red>" + std::to_string(k) + "</font>/" + std::to_string(n) + "</strong>";
    }
};

TEST_P(ArticleLists, LatestPagesOnePerTypeAndTheSelectedItem) {
    // Three types, " B " trimmed, so the generator writes NewArticle0 to NewArticle2 plus the
    // all-types NewArticle.html, and nothing for a fourth.
    set_settings({{36, "A, B ,C"}});
    add_article(1, "甲");
    add_article(2, "乙", "ArticleType = 'B', Hits = 7");
    add_article(3, "丙", "ArticleType = 'B', isLock = 1");
    const std::string out = article_generator("Init_CreateNewArticle");
    EXPECT_TRUE(has(out, "生成最近更新文章的HTML页完成!"));
    EXPECT_TRUE(has(out, "content=\"2;url=Create_Listing.Asp\""));
    for (const char* f : {"Article/NewArticle0.html", "Article/NewArticle1.html", "Article/NewArticle2.html",
                          "Article/NewArticle.html"})
        EXPECT_TRUE(file_exists(f)) << f;
    EXPECT_FALSE(file_exists("Article/NewArticle3.html"));

    // The B page names B in its heading and lists only article 2, because article 3, also of type
    // B, is locked.
    const std::string b = file_text("Article/NewArticle1.html");
    EXPECT_TRUE(b.starts_with("<main0 ")) << b;
    EXPECT_TRUE(has(b, "<main3 B|B>"));
    // Items up to the selected one carry "selected"; the others no marker.
    EXPECT_TRUE(has(b, "<menu all=NewArticle.html><item selected name=A url=NewArticle0.html>"
                       "<item selected name=B url=NewArticle1.html><item  name=C url=NewArticle2.html><list>"));
    EXPECT_TRUE(has(b, "<row><a href='/Article/Catalog4/2.html'>乙</A>|"
                       "<a href='/Listing/Catalog4/Listing_Indate_Desc_1.html'>教程</a>|7|2024-1-1</row></latest>"));
    EXPECT_EQ(count_of(b, "<row>"), 1);  // the bin's article is left out
    EXPECT_TRUE(has(b, "<main4 TOP-STATIC>"));
    // Type C has no articles, so its page carries the empty text once.
    EXPECT_EQ(count_of(file_text("Article/NewArticle2.html"), "还没有找到任何文章！"), 1);

    // The all-types page lists both unlocked articles under the default heading and marks no menu
    // item.
    const std::string all = file_text("Article/NewArticle.html");
    EXPECT_TRUE(has(all, "<main3 最近更新文章|最近更新文章>"));
    EXPECT_EQ(count_of(all, "<row>"), 2);
    EXPECT_EQ(count_of(all, "selected"), 0);
    for (const char* f : {"Article/NewArticle0.html", "Article/NewArticle1.html", "Article/NewArticle.html"})
        EXPECT_FALSE(has(file_text(f), "{$")) << f;
}

TEST_P(ArticleLists, AnEmptyTypeSettingWritesOnlyTheAllTypesPage) {
    // With no types configured, only the all-types page is written, and its menu has no items.
    set_settings({{36, ""}});
    add_article(1, "甲");
    article_generator("Init_CreateNewArticle");
    EXPECT_TRUE(file_exists("Article/NewArticle.html"));
    EXPECT_FALSE(file_exists("Article/NewArticle0.html"));
    EXPECT_TRUE(has(file_text("Article/NewArticle.html"), "<menu all=NewArticle.html><list><row>"));
}

TEST_P(ArticleLists, HotFilesArePagedByReads) {
    // With these counts, 21 unlocked articles make three files of 10, 10 and 1 rows, and the
    // locked one never appears.
    use_article_templates({}, {{13, "100"}, {14, "10"}});
    add_read(21);
    EXPECT_TRUE(has(article_generator("Init_CreateHotArticle"), "生成热门文章的HTML页完成!"));
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(file_exists("Article/HotArticle_" + std::to_string(k) + ".html")) << k;
    EXPECT_FALSE(file_exists("Article/HotArticle_4.html"));

    const std::string first = file_text("Article/HotArticle_1.html");
    EXPECT_TRUE(has(first, "<main3 热门文章|热门文章>"));
    // Page 1 opens with article 21, the most read.
    EXPECT_TRUE(has(first, "<hhead><hrow><a href='/Article/Catalog4/21.html' title='文章21'>文章21</A>|"
                           "<a href='/Listing/Catalog4/Listing_Indate_Desc_1.html'>教程</a>|21</hrow>"));
    EXPECT_EQ(count_of(first, "<hrow>"), 10);
    // On page 1, "first" and "previous" are plain text and only "next" and "last" link; the last
    // page mirrors that.
    EXPECT_TRUE(has(first, "21个&nbsp;&nbsp;首 页&nbsp;&nbsp;上一页&nbsp;&nbsp;<a href=HotArticle_2.html>下一页</a>"
                           "&nbsp;&nbsp;<a href=HotArticle_3.html>尾 页</a>"));
    EXPECT_TRUE(has(first, "<option value='HotArticle_1.html' selected >第1页</option>"));
    const std::string last = file_text("Article/HotArticle_3.html");
    EXPECT_EQ(count_of(last, "<hrow>"), 1);
    EXPECT_TRUE(has(last, "<a href=HotArticle_1.html>首 页</a>&nbsp;&nbsp;<a href=HotArticle_2.html>上一页</a>"
                          "&nbsp;&nbsp;下一页&nbsp;&nbsp;尾 页 \r\n&nbsp;页次：" + pages_mark(3, 3) +
                          "页&nbsp;<b>10</b>个/页"))
        << last;
    for (int k = 1; k <= 3; ++k) {
        const std::string page = file_text("Article/HotArticle_" + std::to_string(k) + ".html");
        EXPECT_FALSE(has(page, "回收站")) << k;
        EXPECT_FALSE(has(page, "{$")) << k;
        EXPECT_TRUE(has(page, "<main4 TOP-STATIC>")) << k;
    }
}

// The public hot page in static mode leads to the first page file, which
// the generator writes even for an empty selection.
TEST_P(ArticleLists, TheFirstHotPageIsAlwaysWrittenAndLinked) {
    // With no articles at all, page 1 is still written, empty, with 1/1 in its bar, and no page 2
    // is written.
    const std::string out = article_generator("Init_CreateHotArticle");
    EXPECT_TRUE(has(out, "生成热门文章的HTML页完成!"));
    const std::string empty = file_text("Article/HotArticle_1.html");
    EXPECT_TRUE(has(empty, "<hhead><hfoot>"));
    EXPECT_TRUE(has(empty, "0个&nbsp;&nbsp;首 页") && has(empty, pages_mark(1, 1)));
    EXPECT_FALSE(file_exists("Article/HotArticle_2.html"));

    // In static mode the public pages redirect to files whatever their query: page=2 still leads
    // to page 1, and type=A to the all-types page.
    article_page("HotArticleList", "page=2");
    EXPECT_EQ(redirect_url(), "/Article/HotArticle_1.html");
    EXPECT_TRUE(file_exists("Article/HotArticle_1.html"));
    article_page("NewArticle", "type=A");
    EXPECT_EQ(redirect_url(), "/Article/NewArticle.html");
}

TEST_P(ArticleLists, HotPageTakesOnlyACheckedPageNumber) {
    dynamic_mode();
    use_article_templates({}, {{13, "100"}, {14, "10"}});
    add_read(21);
    struct Case {
        std::string query;
        long page;
    };
    // The page number must be a whole number from 1 up. Past the last page it becomes the last, so
    // 9 gives 3. Anything else gives 1: zero, negative, decimal, text, injected SQL or a value too
    // large.
    const Case cases[] = {
        {"page=9", 3},   {"page=2", 2},     {"", 1},          {"page=0", 1},
        {"page=-2", 1},  {"page=abc", 1},   {"page=2.5", 1},  {"page=1%20or%201=1", 1},
        {"page=99999999999", 1},
    };
    for (const auto& c : cases) {
        const std::string page = article_page("HotArticleList", c.query);
        EXPECT_TRUE(has(page, pages_mark(c.page, 3))) << c.query;
        EXPECT_TRUE(has(page, "<option value='?page=" + std::to_string(c.page) + "' selected >")) << c.query;
        EXPECT_EQ(count_of(page, "<hrow>"), c.page == 3 ? 1 : 10) << c.query;
        EXPECT_TRUE(has(page, "<main4 TOP-DYNAMIC>"));
    }
    const std::string second = article_page("HotArticleList", "page=2");
    // Page 2's "first" and "previous" both point to page 1, and its first row is article 11, after
    // 21 down to 12 on page 1.
    EXPECT_TRUE(has(second, "<a href=?page=1>首 页</a>&nbsp;&nbsp;<a href=?page=1>上一页</a>"));
    EXPECT_TRUE(has(second, "<hrow><a href='/Article.asp?id=11' title='文章11'>文章11</A>|"
                            "<a href='/Listing.asp?classid=4'>教程</a>|11</hrow>"));
}

TEST_P(ArticleLists, LatestTypeMustBeAConfiguredOne) {
    dynamic_mode();
    add_article(1, "甲");
    add_article(2, "乙", "ArticleType = 'B'");
    struct Case {
        std::string query, title;
        int rows;
    };
    // The type must match a configured one after trimming. An unknown, scripted or injected value
    // falls back to all types and both articles, and is never echoed as markup.
    const Case cases[] = {
        {"type=B", "B", 1},
        {"type=%20B%20", "B", 1},
        {"type=Z", "最近更新文章", 2},
        {"type=%3Cscript%3Ealert(1)%3C/script%3E", "最近更新文章", 2},
        {"type=B'%20or%20'1'='1", "最近更新文章", 2},
        {"", "最近更新文章", 2},
    };
    for (const auto& c : cases) {
        const std::string page = article_page("NewArticle", c.query);
        EXPECT_TRUE(has(page, "<main3 " + c.title + "|" + c.title + ">")) << c.query;
        EXPECT_EQ(count_of(page, "<row>"), c.rows) << c.query;
        EXPECT_FALSE(has(page, "<script>")) << c.query;
        EXPECT_FALSE(has(page, "{$")) << c.query;
    }
    const std::string b = article_page("NewArticle", "type=B");
    // Dynamic menu links are query strings on NewArticle.Asp rather than file names.
    EXPECT_TRUE(has(b, "<menu all=NewArticle.Asp><item selected name=A url=?type=A><item selected name=B url=?type=B>"
                       "<item  name=C url=?type=C>"));
    EXPECT_TRUE(has(b, "<a href='/Article.asp?id=2'>乙</A>"));
}

TEST_P(ArticleLists, GeneratorsRefuseUnlessInStaticMode) {
    add_read(2);
    // Each of these slot 5 values is refused by all three generators. Afterwards the Article
    // folder is still empty, so a refusal writes nothing.
    for (const char* mode : {"1", "2", "x", ""}) {
        set_settings({{5, mode}});
        for (const auto& [prog_id, entry] : {std::pair{"OrvaneAsp.Create_Article", "Init_CreateNewArticle"},
                                             std::pair{"OrvaneAsp.Create_Article", "Init_CreateHotArticle"},
                                             std::pair{"OrvaneAsp.Create_ArticleIndex", "Init_CreateHtml"}}) {
            const std::string out = generator(prog_id, entry);
            EXPECT_TRUE(has(out, "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。"))
                << entry << " mode " << mode;
            EXPECT_FALSE(has(out, "完成!")) << entry << " mode " << mode;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(host.www() / "Article"));
}

TEST_P(ArticleLists, AFileThatCannotBeWrittenIsReportedAndTheWayBackNeverGeneratesAgain) {
    add_read(1);
    const struct {
        const char* prog_id;
        const char* entry;
        const char* file;
        const char* success;
    } generators[] = {
        {"OrvaneAsp.Create_ArticleIndex", "Init_CreateHtml", "Article/Index.html", "生成文章首页的HTML页完成!"},
        {"OrvaneAsp.Create_Article", "Init_CreateNewArticle", "Article/NewArticle.html", "生成最近更新文章的HTML页完成!"},
        {"OrvaneAsp.Create_Article", "Init_CreateHotArticle", "Article/HotArticle_1.html", "生成热门文章的HTML页完成!"},
    };
    for (const auto& g : generators) {
        SCOPED_TRACE(g.entry);
        // A folder at the file's path makes the write fail whoever runs the test.
        std::filesystem::create_directories(host.www() / g.file);
        const std::string failed = generator(g.prog_id, g.entry);
        // The failure is reported by file name and count, with no success text and no refresh on
        // to the listing generator.
        EXPECT_TRUE(has(failed, std::string("文件 [/") + g.file + "] 没有写入"));
        EXPECT_TRUE(has(failed, "生成没有完成：<font color=red>1</font> 个文件没有写入"));
        EXPECT_FALSE(has(failed, g.success));
        EXPECT_FALSE(has(failed, "url=Create_Listing.Asp"));
        // The folder is empty, so remove deletes it and the reruns can write the file.
        std::filesystem::remove(host.www() / g.file);

        // Reruns from each generator's own page, in mixed case, and with no referrer. Every run
        // succeeds and ends with the same link to Create_Listing.Asp, whatever the referrer.
        for (const char* referrer : {"http://site/admin/Create_NewArticle.asp", "http://site/admin/create_hotarticle.ASP",
                                     "http://site/admin/Create_ArticleIndex.asp", ""}) {
            RequestBuilder req("/admin/Create.asp");
            if (*referrer) req.header("Referer", referrer);
            ctx = host.context(req, admin_session("admin", 1));
            host::run_page(*ctx, [&] { ctx->create_object(g.prog_id)->call(g.entry); });
            const std::string done = host.output().text;
            EXPECT_TRUE(has(done, g.success)) << referrer;
            EXPECT_TRUE(has(done, "<a href='Create_Listing.Asp'>返回上一页...</a>")) << referrer;
        }
        // After the reruns the file has been written.
        EXPECT_TRUE(file_exists(g.file));
    }
}

TEST_P(ArticleLists, BrokenCountsFallBackToDefaults) {
    add_read(25);
    // Each set of counts must fall back to the same defaults; the second pass of the loop rewrites
    // the files the first one wrote.
    for (const auto& counts : {std::map<int, std::string>{{12, "x"}, {13, "0"}, {14, "0"}},
                               std::map<int, std::string>{{12, ""}, {13, "abc"}, {14, "-1"}}}) {
        use_article_templates({}, counts);
        article_generator("Init_CreateNewArticle");
        article_generator("Init_CreateHotArticle");
        EXPECT_EQ(count_of(file_text("Article/NewArticle.html"), "<row>"), 25);  // up to 50
        EXPECT_EQ(count_of(file_text("Article/HotArticle_2.html"), "<hrow>"), 5);  // 20 a page
        EXPECT_TRUE(has(file_text("Article/HotArticle_1.html"), "25个&nbsp;&nbsp;首 页"));
    }
}

// TEST_P bodies run only once the suite is instantiated, and this line is where this file does so.
ORVANE_ON_BOTH_ENGINES(ArticleLists);

}  // namespace
