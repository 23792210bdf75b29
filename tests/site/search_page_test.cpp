// search.asp: the visitors' search over published software and articles.
#include <gtest/gtest.h>

#include <string>

#include "host/text.h"
#include "support/page_test_fixture.h"

using testing_support::RequestBuilder;

namespace {

// SetUp adds one template, software category 5 and article class 7, which every record below uses.
class SearchPage : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        add_template(1, "默认", "<head>|||<body>|||<top>|||<nav>|||<foot>@@@|||@@@|||");
        sql("insert into OV_SoftSort (sortid, sortname, rootid, depth) values (5, '编辑工具', 5, 1)");
        sql("insert into OV_Class (classid, ClassName, rootid, depth) values (7, '使用技巧', 7, 1)");
    }
    // Values are pasted into the SQL text, so a single quote in them has to be doubled, as "it''s"
    // in HostileKeywords stores it's. A `locked` of 1 puts the record in the recycle bin, and
    // SoftSize 2048 is shown as "2 MB".
    void software(long id, const std::string& name, const std::string& content, const std::string& time,
                  int locked = 0) {
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid, content, SoftSize, SoftTime, isLock) values "
            "(" +
            std::to_string(id) + ", '" + name + "', ' 1.0', 5, '" + content + "', 2048, '" + time + "', " +
            std::to_string(locked) + ")");
    }
    // Hits 12 is shown as the view count "浏览：12 次".
    void article(long id, const std::string& title, const std::string& content, const std::string& time,
                 int locked = 0) {
        sql("insert into OV_Article (ID, title, classid, content, Hits, InfoTime, isLock) values (" +
            std::to_string(id) + ", '" + title + "', 7, '" + content + "', 12, '" + time + "', " +
            std::to_string(locked) + ")");
    }
    // With the site's texts kept in memory, or (`by_index`) with a memory too
    // small for them, where keywords of three characters or more go to the
    // database's indexes.
    std::string search(const std::string& query) {
        // Set before each run, so a change of by_index takes effect at the next search. A value of
        // 0 selects the too-small memory, and an empty Variant selects the normal one.
        host.host().application().set(cache_name() + "OV_SearchMemory", by_index ? host::Variant(0) : host::Variant());
        return run_page("OrvaneSite.Search", RequestBuilder("/search.asp").query(query));
    }
    bool by_index = false;
    static std::string q(const std::string& keyword) { return host::url_encode(keyword); }
    // The places of `pieces` in `out`, which must hold them in this order.
    static bool in_order(const std::string& out, std::initializer_list<std::string> pieces) {
        std::size_t at = 0;
        for (const auto& p : pieces) {
            const auto found = out.find(p, at);
            if (found == std::string::npos) return false;
            at = found;
        }
        return true;
    }
};

TEST_P(SearchPage, TitleMatchesFirstThenTextNewestFirstAndNeverTheRecycleBin) {
    // Four programs and three articles. Records 4 and 3 are locked, so they are in the recycle
    // bin.
    software(1, "老的文本编辑器", "一个编辑工具", "2024-01-01 10:00:00");
    software(2, "看图软件", "自带文本编辑器的看图软件", "2024-06-01 10:00:00");
    software(3, "新的文本编辑器", "好用", "2024-03-01 10:00:00");
    software(4, "回收站里的文本编辑器", "已删除", "2024-09-01 10:00:00", 1);
    article(1, "文本编辑器的用法", "<p>入门</p>", "2024-02-01 10:00:00");
    article(2, "别的文章", "<p>讲到<b>文本编辑器</b>的一段</p>", "2024-08-01 10:00:00");
    article(3, "回收站的文本编辑器文章", "旧", "2024-10-01 10:00:00", 1);
    // Whichever way a keyword is looked up, the same results.
    for (const bool index : {false, true})
        for (const std::string& keyword : {std::string("文本编辑器"), std::string("编辑"), std::string("辑")}) {
            by_index = index;
            SCOPED_TRACE(keyword + (index ? " by index" : " in memory"));
            const std::string soft = search("keyword=" + q(keyword) + "&type=soft");
            // Three programs, because the locked one is never counted.
            EXPECT_TRUE(has(soft, "共找到 <b>3</b> 个")) << soft;
            // Title matches come first, newest first: 新 (03-01), then 老 (01-01). 看图软件 comes last
            // although it is the newest (06-01), because only its text matches.
            EXPECT_TRUE(in_order(soft, {"新的文本编辑器", "老的文本编辑器", "看图软件"})) << soft;
            EXPECT_FALSE(has(soft, "回收站")) << soft;
            const std::string both = search("keyword=" + q(keyword));
            // Three programs plus two articles.
            EXPECT_TRUE(has(both, "共找到 <b>5</b> 个")) << both;
            // Titles of both sections first, newest first; then the texts.
            EXPECT_TRUE(
                in_order(both, {"新的文本编辑器", "文本编辑器的用法", "老的文本编辑器", "别的文章", "看图软件"}))
                << both;
            EXPECT_FALSE(has(both, "回收站")) << both;
        }
}

TEST_P(SearchPage, RowsShowLinksCategoryDateMeasureAndTheMarkedText) {
    // The match lies after more than sixty characters, so the excerpt starts cut short with an
    // ellipsis.
    software(9, "文本编辑器",
             "<p>开头的一大段说明文字，" + std::string(60, 'x') + "，这里说到了正则替换功能，后面还有很多内容" +
                 std::string(60, 'y') + "</p>",
             "2024-05-06 07:08:09");
    article(4, "技巧", "<p>把 A&amp;B 用正则替换</p>", "2024-01-02 00:00:00");
    set_settings({{5, "1"}});  // dynamic mode: links to the pages
    const std::string out = search("keyword=" + q("正则替换"));
    EXPECT_TRUE(has(out, "<a href=\"/Software.asp?id=9\">文本编辑器 1.0</a>")) << out;
    EXPECT_TRUE(has(out, "<a href=\"/Sorting.asp?sortid=5\">编辑工具</a>")) << out;
    EXPECT_TRUE(has(out, "日期：2024-05-06　大小：2 MB")) << out;
    EXPECT_TRUE(has(out, "…x")) << out;  // cut before the match, which comes with text around it
    EXPECT_TRUE(has(out, "这里说到了<em>正则替换</em>功能")) << out;
    // The &amp; entity stays as it is, and the match after it is wrapped in em.
    EXPECT_TRUE(has(out, "把 A&amp;B 用<em>正则替换</em>")) << out;
    EXPECT_TRUE(has(out, "<a href=\"/Article.asp?id=4\">技巧</a>")) << out;
    EXPECT_TRUE(has(out, "浏览：12 次")) << out;
    set_settings({{5, "0"}});  // static mode: links to the files
    // Static mode links to the file under the category's folder, built from sortid 5 and id 9.
    EXPECT_TRUE(has(search("keyword=" + q("正则替换")), "<a href=\"/Software/Catalog5/9.html\">")) << out;
}

TEST_P(SearchPage, PagesOfTwentyWithTheKeywordCarriedAndClamped) {
    // Minutes 01 to 45 follow the ids, so newest first means id 45 down to 1.
    for (long id = 1; id <= 45; ++id)
        software(id, "工具 " + std::to_string(id), "",
                 "2024-01-01 10:" + std::string(id < 10 ? "0" : "") + std::to_string(id) + ":00");
    const std::string keyword = "工具";
    struct Case {
        std::string page;
        std::string first, last;  // newest first: 45 .. 1
    } cases[] = {
        {"", "工具 45 1.0", "工具 26 1.0"}, {"2", "工具 25 1.0", "工具 6 1.0"},   {"3", "工具 5 1.0", "工具 1 1.0"},
        {"99", "工具 5 1.0", "工具 1 1.0"}, {"-4", "工具 45 1.0", "工具 26 1.0"}, {"abc", "工具 45 1.0", "工具 26 1.0"},
    };
    for (const auto& c : cases) {
        const std::string out = search("keyword=" + q(keyword) + "&type=soft&page=" + c.page);
        EXPECT_TRUE(has(out, "共找到 <b>45</b> 个")) << c.page;
        EXPECT_TRUE(in_order(out, {c.first + "</a>", c.last + "</a>"})) << c.page << "\n" << out;
    }
    const std::string out = search("keyword=" + q(keyword) + "&type=soft");
    // The first page ends at 26.
    EXPECT_FALSE(has(out, "工具 25 1.0</a>"));
    // The bar's links and its jump keep the keyword and the section.
    EXPECT_TRUE(has(out, "href=\"/search.asp?page=2&amp;keyword=" + q(keyword) + "&amp;type=soft\"")) << out;
    EXPECT_TRUE(has(out, "<input type=hidden name=keyword value=\"工具\">")) << out;
}

TEST_P(SearchPage, NothingFoundOffersTheOtherSectionAndAnEmptyKeywordTheForm) {
    article(1, "压缩技巧", "", "2024-01-01 10:00:00");
    const std::string none = search("keyword=" + q("压缩") + "&type=soft");
    EXPECT_TRUE(has(none, "没有找到与“压缩”有关的软件。")) << none;
    // With no software found, the page offers the same keyword in the article section.
    EXPECT_TRUE(has(none, "href=\"/search.asp?keyword=" + q("压缩") + "&amp;type=article\">到文章中搜索")) << none;
    EXPECT_TRUE(has(search("keyword=" + q("压缩") + "&type=article"), "共找到 <b>1</b> 个"));
    // "%25%25" decodes to "%%" and "+++" to three spaces. Every one of these queries gets the
    // empty-keyword form.
    for (const std::string query : {"", "keyword=", "keyword=%25%25", "keyword=+++"}) {
        const std::string out = search(query);
        EXPECT_TRUE(has(out, "请输入要找的软件名称")) << query;
        EXPECT_TRUE(has(out, "<form class=\"search-form\" action=\"/search.asp\" method=\"get\">")) << query;
    }
}

TEST_P(SearchPage, HostileKeywordsAreOnlyText) {
    // The doubled quote stores "it's", and the title keeps its markup as stored text.
    software(1, "it''s 100% <b>fun</b>_now", "text", "2024-01-01 10:00:00");
    for (const std::string& keyword :
         {std::string("'"), std::string("\"><script>alert(1)</script>"), std::string("%"), std::string("_"),
          std::string("' or '1'='1"), std::string("fun</b>"), std::string(5000, 'a'), std::string("\\")}) {
        // Each keyword, quotes and wildcards included, must leave no script and still render the
        // search page.
        const std::string out = search("keyword=" + q(keyword));
        EXPECT_EQ(out.find("<script>alert"), std::string::npos) << keyword;
        EXPECT_TRUE(has(out, "站内搜索")) << keyword << "\n" << out;
    }
    // The stored title is shown as stored text is shown everywhere: never as markup of ours.
    const std::string out = search("keyword=" + q("fun"));
    EXPECT_TRUE(has(out, "共找到 <b>1</b> 个")) << out;
    // The stored <b> is shown escaped, never as markup.
    EXPECT_FALSE(has(out, "<b>fun</b>_now</a>")) << out;
}

// Where the texts do not fit in memory, a short keyword is looked for in
// their start only; a longer one in the whole text, by the index.
TEST_P(SearchPage, ShortKeywordsLookAtTheStartOfTextsThatDoNotFit) {
    // 300 characters come before the closing words, so they are not at the start of the text.
    software(1, "工具", "<p>" + std::string(300, 'x') + "末尾的话</p>", "2024-01-01 10:00:00");
    by_index = true;
    // A two-character keyword looks only at the start of a text that does not fit, and misses
    // here. A four-character keyword goes to the index and finds it.
    EXPECT_TRUE(has(search("keyword=" + q("末尾")), "没有找到"));
    EXPECT_TRUE(has(search("keyword=" + q("末尾的话")), "共找到 <b>1</b> 个"));
    by_index = false;
    // With the text in memory, the short keyword is found.
    EXPECT_TRUE(has(search("keyword=" + q("末尾")), "共找到 <b>1</b> 个"));
}

TEST_P(SearchPage, TheIndexFollowsEveryChangeOfTheRecords) {
    by_index = true;
    software(1, "录音大师", "录制声音", "2024-01-01 10:00:00");
    // Only counts from 0 to 2 are recognised; any other count also returns 0.
    const auto count = [&](const std::string& keyword) {
        const std::string out = search("keyword=" + q(keyword) + "&type=soft");
        for (int n = 0; n < 3; ++n)
            if (has(out, "共找到 <b>" + std::to_string(n) + "</b> 个")) return n;
        return 0;
    };
    EXPECT_EQ(count("录音大师"), 1);
    // Renaming, a bulk replace, an insert, a delete and a lock are each seen by the next indexed
    // search.
    sql("update OV_SoftInfo set SoftName = '混音大师' where softid = 1");
    EXPECT_EQ(count("录音大师"), 0);
    EXPECT_EQ(count("混音大师"), 1);
    // A bulk replace is one statement over the table, as here.
    sql("update OV_SoftInfo set content = replace(content, '录制', '剪辑')");
    EXPECT_EQ(count("录制声音"), 0);
    EXPECT_EQ(count("剪辑声音"), 1);
    software(2, "混音大师二", "", "2024-02-01 10:00:00");
    EXPECT_EQ(count("混音大师"), 2);
    sql("delete from OV_SoftInfo where softid = 1");
    EXPECT_EQ(count("混音大师"), 1);
    sql("update OV_SoftInfo set isLock = 1 where softid = 2");
    EXPECT_EQ(count("混音大师"), 0);
}

ORVANE_ON_BOTH_ENGINES(SearchPage);

}  // namespace
