// The top-list scripts: the files a run writes, their rows and links, and
// that every file stays a valid script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "publish/sorting_fixture.h"

namespace {

// Reads the scripts the run writes under JS/SoftTop and JS/ArticleTop, and unwraps their single
// document.write statement.
class TopJs : public testing_support::SortingTest {
protected:
    std::string soft_js(const std::string& file) const { return file_text(host.www() / "JS" / "SoftTop" / file); }
    std::string article_js(const std::string& file) const { return file_text(host.www() / "JS" / "ArticleTop" / file); }
    // Counts each occurrence of the row opening. A "<not a script>" result therefore counts zero,
    // so a malformed file fails the row checks too.
    static int rows(const std::string& script, const std::string& open) {
        int n = 0;
        for (auto at = script.find(open); at != std::string::npos; at = script.find(open, at + 1)) ++n;
        return n;
    }
    // The list inside `document.write (" ... ");` when the file is that one
    // statement and the string holds no unescaped double quote.
    static std::string fragment(const std::string& script) {
        // Both ends must match exactly, including the inner spaces and the closing CRLF.
        const std::string open = "document.write (\" ", close = " \");\r\n";
        if (!script.starts_with(open) || !script.ends_with(close)) return "<not a script>";
        const std::string body = script.substr(open.size(), script.size() - open.size() - close.size());
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\\') ++i;
            else if (body[i] == '"') return "<unescaped quote>";
        }
        return body;
    }
    void add_class(int id, const std::string& name, int rootid, int depth, const std::string& strParent) {
        sql("insert into OV_Class (classid, ClassName, rootid, depth, strParent) values (" + std::to_string(id) + ", '" +
            name + "', " + std::to_string(rootid) + ", " + std::to_string(depth) + ", '" + strParent + "')");
    }
    void add_article(int id, const std::string& title, int classid, int rootid, int hits = 0) {
        sql("insert into OV_Article (id, title, classid, rootid, Hits, isLock, InfoTime) values (" + std::to_string(id) +
            ", '" + title + "', " + std::to_string(classid) + ", " + std::to_string(rootid) + ", " +
            std::to_string(hits) + ", 0, '2024-03-05 10:00:00')");
    }
};

// Record 4 has the most hits but is locked. HotTop is therefore led by record 1 (30 hits), and
// DayHot by record 2 (day hits 9).
TEST_P(TopJs, WritesEveryListWithItsRows) {
    add_soft(1, "网络工具", 11, 100, "Hits, DayHits, SoftTime", "30, 1, '2024-03-05 10:00:00'");
    add_soft(2, "下载工具", 12, 100, "Hits, DayHits", "20, 9");
    add_soft(3, "游戏", 20, 200, "Hits", "10");
    add_soft(4, "回收站", 11, 100, "Hits", "99");
    sql("update OV_SoftInfo set isLock = 1 where softid = 4");
    const std::string out = top_js("action=Sorting");
    // The continuation carries num=6, one for each of the six categories whose script was written.
    EXPECT_TRUE(has(out, "url=?num=6&D="));
    EXPECT_TRUE(has(out, "生成 [网络] 排行JS完成。"));

    // mainset(13) = 10 with three listed records: every whole-site list has three rows.
    for (const char* file : {"HotTop.JS", "DayHot.JS", "WeekHot.JS", "MonthHot.JS", "ThisTop.JS"}) {
        SCOPED_TRACE(file);
        const std::string list = fragment(soft_js(file));
        EXPECT_EQ(rows(list, "<t>"), 3);
        EXPECT_FALSE(has(list, "回收站"));
    }
    // 2024-03-05 appears in full in the title and as "3/5" in the row.
    EXPECT_TRUE(fragment(soft_js("HotTop.JS")).starts_with("<t><A HREF='/Software/Catalog11/1.html' title='软件名称: 网络工具 1.0 <BR>更新时间: "
                                 "2024-03-05 10:00:00<BR>下载次数: 30' target=_blank>网络工具 1.0 </A>|30|3/5</t>"));
    EXPECT_TRUE(fragment(soft_js("DayHot.JS")).starts_with("<t><A HREF='/Software/Catalog12/2.html'"));
    EXPECT_TRUE(has(fragment(soft_js("DayHot.JS")), "下载次数: 9'"));

    // Per category: the root by its tree, a category by its real descendants.
    const std::pair<const char*, const char*> scopes[] = {{"ThisTop100.JS", "1,2"}, {"ThisTop1.JS", "1,2"},
                                                          {"ThisTop12.JS", "2"},    {"ThisTop20.JS", "3"},
                                                          {"ThisTop200.JS", "3"}};
    // Category 20's strParent "11" contains the digits of 1, yet ThisTop1 must not list record 3.
    for (const auto& [file, ids] : scopes) {
        std::string found;
        const std::string list = fragment(soft_js(file));
        for (auto at = list.find("<A HREF='/Software/Catalog"); at != std::string::npos;
             at = list.find("<A HREF='/Software/Catalog", at + 1)) {
            // Each id is the text between the last '/' before ".html'" and that suffix, e.g. 1
            // from "/Catalog11/1.html'".
            const auto end = list.find(".html'", at);
            found += (found.empty() ? "" : ",") + list.substr(list.rfind('/', end) + 1, end - list.rfind('/', end) - 1);
        }
        EXPECT_EQ(found, ids) << file;
    }
}

TEST_P(TopJs, EmptyListsSaySo) {
    const std::string out = top_js("action=Sorting");
    EXPECT_EQ(fragment(soft_js("ThisTop11.JS")), "还没有排行软件!");
    EXPECT_EQ(fragment(soft_js("HotTop.JS")), "还没有排行软件!");
    sql("delete from OV_SoftSort");
    EXPECT_TRUE(has(top_js("action=Sorting"), "Sorry！没有找到任何分类。或者分类没有更新!"));
    EXPECT_EQ(fragment(soft_js("ThisTop.JS")), "还没有排行软件!");
    top_js("action=Class");
    EXPECT_EQ(fragment(article_js("MonthHot.JS")), "还没有排行文章!");
}

TEST_P(TopJs, QuotesAndBackslashesStayInsideTheString) {
    // The name contains two double quotes and one backslash.
    add_soft(1, "say \"hi\" C:\\temp", 11, 100);
    top_js("action=Sorting");
    for (const char* file : {"HotTop.JS", "ThisTop11.JS"}) {
        const std::string list = fragment(soft_js(file));
        // Quotes are character references (they land in a title attribute);
        // the backslash is escaped for the script string.
        EXPECT_TRUE(has(list, "say &quot;hi&quot; C:\\\\temp 1.0")) << list;
        EXPECT_EQ(list.find('"'), std::string::npos) << list;
    }
}

// Twelve records in category 11. "3" and "0" are taken as given. A non-number, or a number
// followed by SQL text, falls back to ten rows.
TEST_P(TopJs, CountsFromTheTemplateAreWholeNumbers) {
    add_many(1, 12, 11, 100);
    struct Case {
        const char* count;
        int rows;
    };
    for (const Case c : {Case{"3", 3}, Case{"0", 0}, Case{"abc", 10}, Case{"2;drop table OV_SoftInfo", 10}}) {
        SCOPED_TRACE(c.count);
        use_template("20", c.count);
        top_js("action=Sorting");
        EXPECT_EQ(rows(fragment(soft_js("HotTop.JS")), "<t>"), c.rows);
        EXPECT_EQ(rows(fragment(soft_js("ThisTop11.JS")), "<t>"), c.rows);
    }
    // All twelve records survive the count that carries SQL text.
    EXPECT_EQ(value("select count(*) from OV_SoftInfo"), "12");
}

// In dynamic mode, software links use Software.asp?id=. Whole-site article lists use
// Article.asp?id=, while category article lists use Article.asp?ID=.
TEST_P(TopJs, DynamicModeWritesDynamicLinks) {
    set_mode("1");
    add_soft(1, "网络工具", 11, 100);
    add_class(1, "新闻", 1, 0, "0");
    add_class(2, "国内", 1, 1, "1");
    add_article(5, "好文章", 2, 1, 7);
    const std::string soft = top_js("action=Sorting");
    EXPECT_FALSE(has(soft, "对不起"));
    EXPECT_TRUE(has(fragment(soft_js("HotTop.JS")), "<A HREF='/Software.asp?id=1'"));
    EXPECT_TRUE(has(fragment(soft_js("ThisTop11.JS")), "<A HREF='/Software.asp?id=1'"));
    EXPECT_TRUE(has(top_js("action=Class"), "生成 [国内] 排行JS完成。"));
    EXPECT_TRUE(fragment(article_js("HotTop.JS")).starts_with("<a><A HREF='/Article.asp?id=5' title='文章标题: 好文章 <BR>更新时间: 2024-03-05 "
                                 "10:00:00<BR>浏览次数: 7' target=_blank>好文章 </A>|7|3/5</a>"));
    // Article 5 sits in class 2, below class 1, so it appears in ThisTop2, ThisTop1 and the
    // whole-site ThisTop.
    EXPECT_TRUE(has(fragment(article_js("ThisTop2.JS")), "<A HREF='/Article.asp?ID=5'"));
    EXPECT_TRUE(has(fragment(article_js("ThisTop1.JS")), "<A HREF='/Article.asp?ID=5'"));
    EXPECT_TRUE(has(fragment(article_js("ThisTop.JS")), "<A HREF='/Article.asp?ID=5'"));
}

// In static mode, articles link to /Article/Catalog1/5.html, and the run creates the JS/ArticleTop
// folder itself.
TEST_P(TopJs, StaticArticleLinksAndMissingFolders) {
    // Only the lower-case "js" folder is there: the script folders are made.
    std::filesystem::create_directories(host.www() / "js");
    add_class(1, "新闻", 1, 0, "0");
    add_article(5, "好文章", 1, 1, 7);
    top_js("action=Class");
    EXPECT_TRUE(has(fragment(article_js("ThisTop1.JS")), "<A HREF='/Article/Catalog1/5.html'"));
    EXPECT_TRUE(has(fragment(article_js("DayHot.JS")), "<A HREF='/Article/Catalog1/5.html'"));
}

TEST_P(TopJs, AFileThatCannotBeWrittenIsReported) {
    // A folder where a category's script should be: it cannot be written.
    std::filesystem::create_directories(host.www() / "JS" / "SoftTop" / "ThisTop11.JS");
    // The run reports the failed file, drops the success line for 网络 (category 11), goes on to 下载,
    // counts five written, and passes bad=1 on.
    const std::string out = top_js("action=Sorting");
    EXPECT_TRUE(has(out, "文件 [/JS/SoftTop/ThisTop11.JS] 没有写入"));
    EXPECT_FALSE(has(out, "生成 [网络] 排行JS完成。"));
    EXPECT_TRUE(has(out, "生成 [下载] 排行JS完成。"));
    EXPECT_TRUE(has(out, "url=?num=5&D="));
    EXPECT_TRUE(has(out, "&type=ok&bad=1\""));
    // The result request that follows shows 5 written and 1 not written.
    EXPECT_TRUE(has(top_js("type=ok&num=5&D=0&bad=1"), "<font color=\"#FF0000\">5</font>个,<font color=\"#FF0000\">1</font>个没有写入"));
}

TEST_P(TopJs, ARunRemovesTemporaryFilesAnInterruptedWriteLeft) {
    const auto folder = host.www() / "JS" / "SoftTop";
    std::filesystem::create_directories(folder);
    // The name copies that of a temporary file left by an interrupted write of HotTop.JS.
    const auto stale = folder / ".HotTop.JS.0123456789abcdef.tmp";
    std::ofstream(stale) << "half a script";
    // The file's modification time is set an hour back.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    top_js("action=Sorting");
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The real script is still written after the stale file is removed.
    EXPECT_EQ(fragment(soft_js("HotTop.JS")), "还没有排行软件!");
}

// type=ok shows the result page: the num value is reported, the six fixture categories are
// counted, and the article run is offered.
TEST_P(TopJs, StartPageCountsBothTrees) {
    const std::string page = top_js("type=ok&num=4&D=0");
    EXPECT_TRUE(has(page, "批量生成分类排行JS"));
    EXPECT_TRUE(has(page, "操作成功:共生成JS文件<font color=\"#FF0000\">4</font>个"));
    EXPECT_TRUE(has(page, " (共有软件分类 <font color=\"#FF3300\"><B>6</B></font> 个)"));
    EXPECT_TRUE(has(page, "value=\"生成文章分类排行JS\""));
}

// Instantiates this suite too, as for SoftIndex.
ORVANE_ON_BOTH_ENGINES(TopJs);

}  // namespace
