// One article page: template slots, placeholders and their order, the
// boxes (category path, neighbours, hot, related, comments), the static
// file and the dynamic page "Article.asp".
#include <gtest/gtest.h>

#include "publish/article_page_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Every test here renders in dynamic mode on top of the article page site with categories 4, 5 and
// 6.
class ArticlePage : public testing_support::ArticlePageTest {
protected:
    void SetUp() override {
        ArticlePageTest::SetUp();
        if (IsSkipped()) return;
        // Called after the base SetUp has installed the templates. A test that needs static output
        // changes the settings itself afterwards.
        dynamic_mode();
    }
    std::string get_article(const std::string& query) { return article_page("GetArticle", query); }
};

TEST_P(ArticlePage, FillsTheArticleFieldsInTheirOrder) {
    // The content holds a placeholder replaced after it: it shows the writer.
    add_article(10, "入门指南",
                "classid = 6, content = '<p>正文 {$Writer}</p>', Writer = '作者甲', Source = '本站', Hits = 12, "
                "InfoTime = '2024-03-05 10:20:30'");
    // Content is replaced before Writer, so the {$Writer} inside the article text becomes the
    // writer's name too. NowStats walks from category 6 up through 5 to 4 and ends with the title.
    const std::string page = render(10);
    const std::pair<const char*, const char*> expected[] = {
        {"Title", "入门指南"},
        {"Topic", "入门指南"},
        {"ClassID", "6"},
        {"ArticleID", "10"},
        {"Content", "<p>正文 作者甲</p>"},
        {"InfoTime", "2024-03-05 10:20:30"},
        {"AllHits", "12"},
        {"Writer", "作者甲"},
        {"Source", "本站"},
        {"TopMeun", "TOP-DYNAMIC"},
        {"Width", "900"},
        {"FootMeun", "FOOT"},
        {"NowStats",
         "<A HREF='/Article_Index.asp'>HOME</A>→<a href='/Listing.asp?classid=4'>教程</a>→"
         "<a href='/Listing.asp?classid=5'>入门</a>→<a href='/Listing.asp?classid=6'>基础</a>→入门指南"},
    };
    // value_of reads the bracketed value from the "Name=[value]" line that the probe body prints.
    for (const auto& [name, v] : expected) EXPECT_EQ(value_of(page, name), v) << name;
    // No placeholder is left unreplaced anywhere in the page, including the ad columns.
    EXPECT_FALSE(has(page, "{$"));  // ads included: without the ad class they are empty
}

TEST_P(ArticlePage, HeadNeedsFiftyCharactersAndSlotThreeIsAlsoTheFoot) {
    // A head of 49 characters is dropped and the page starts with main slot 0; at 50 characters it
    // replaces the start. A non-empty slot 3 is printed twice, after "<slot2>" and again at the
    // very end as the foot, hence two "<last 1>".
    struct Case {
        std::string head, last;
        const char* starts;
        const char* ends;
        int last_count;
    } cases[] = {
        {std::string(49, 'h'), "", "<main0", "<main4 TOP-DYNAMIC>", 0},
        {std::string(50, 'h'), "", "hhhhh", "<main4 TOP-DYNAMIC>", 0},
        {std::string(50, 'h'), "<last {$ArticleID}>", "hhhhh", "<slot2><last 1><last 1>", 2},
    };
    add_article(1, "一");
    for (const auto& c : cases) {
        use_page_template(c.head, c.last);
        const std::string page = render(1);
        EXPECT_TRUE(page.starts_with(c.starts)) << page.substr(0, 60);
        EXPECT_TRUE(page.ends_with(c.ends)) << page.substr(page.size() - 60);
        EXPECT_EQ(count_of(page, "<last 1>"), c.last_count) << c.last;
        EXPECT_EQ(page.starts_with("hhh"), c.head.size() >= 50) << c.head.size();
    }
}

TEST_P(ArticlePage, NeighboursAreTheIdsBeforeAndAfterWhenPublished) {
    add_article(8, "八");
    add_article(9, "九", "isLock = 1");
    add_article(10, "十");
    add_article(11, "十一", "classid = 5");  // another category still counts
    add_article(13, "十三");
    // Neighbours are only the ids one below and one above, and they count only when published.
    // Article 10 gets no former link because 9 is locked, although 8 exists, and 11 gets no next
    // link because 12 is missing, although 13 exists.
    struct Case {
        int id;
        const char* former;
        const char* next;
    } cases[] = {
        {10, "NONE", "<a href='/Article.asp?id=11'>十一</a>"},  // 9 is in the recycle bin
        {8, "NONE", "NONE"},
        {11, "<a href='/Article.asp?id=10'>十</a>", "NONE"},  // no article 12
        {13, "NONE", "NONE"},
    };
    for (const auto& c : cases) {
        const std::string page = render(c.id);
        EXPECT_EQ(value_of(page, "FormerArticle"), c.former) << c.id;
        EXPECT_EQ(value_of(page, "NextArticle"), c.next) << c.id;
    }
}

TEST_P(ArticlePage, RelatedArticlesLeaveOutTheArticleItselfAndTheRecycleBin) {
    add_article(1, "测试文章一", "Hits = 3, InfoTime = '2024-02-05 10:00:00'");
    add_article(2, "测试文章二", "Hits = 7, InfoTime = '2024-02-06 10:00:00'");
    add_article(3, "测试文章三", "isLock = 1");
    add_article(4, "别的");
    // Articles 2 and 3 share the start of the title of article 1. Article 3 is locked and article
    // 1 is the page itself, so only 2 is listed; its InfoTime shows as month/day "2/6" beside 7
    // hits.
    EXPECT_EQ(value_of(render(1), "KeyArticle"),
              "<r><A HREF='/Article.asp?id=2' title='文章标题: 测试文章二<BR>更新时间: 2024-02-06 10:00:00<BR>浏览次数: "
              "7' class='TableLink' target=_blank>测试文章二 </A>|2/6|7</r>");
    // A title shorter than four characters searches with the whole title.
    add_article(5, "别的话");
    // Article 4's short title is found inside "别的话", and a midnight InfoTime shows in the tooltip
    // as the date alone.
    EXPECT_EQ(value_of(render(4), "KeyArticle"),
              "<r><A HREF='/Article.asp?id=5' title='文章标题: 别的话<BR>更新时间: 2024-01-01<BR>浏览次数: "
              "0' class='TableLink' target=_blank>别的话 </A>|1/1|0</r>");
    // No other title contains all of "别的话", so the box is empty.
    EXPECT_EQ(value_of(render(5), "KeyArticle"), "");
}

TEST_P(ArticlePage, HotArticlesAreTheMostReadPublishedOnes) {
    add_article(1, "一", "Hits = 5");
    add_article(2, "二", "Hits = 9");
    add_article(3, "三", "Hits = 99, isLock = 1");
    add_article(4, "四", "Hits = 7");
    add_article(5, "五", "Hits = 1");
    const std::string grey = "<FONT color=#999999>1/1</FONT >";
    auto row = [&](int id, const char* title, int hits) {
        return "<h><A HREF='/Article.asp?id=" + std::to_string(id) + "' title='" + title +
               "' class='TableLink' target=_blank>" + title + " </A>|" + grey + "|" + std::to_string(hits) + "</h>";
    };
    // Rows are ordered by hits, with locked article 3 left out despite its 99 hits. Setting 4 is
    // "3", so article 5 with 1 hit does not appear.
    EXPECT_EQ(value_of(render(1), "HotArticle"), row(2, "二", 9) + row(4, "四", 7) + row(1, "一", 5));
    // Counts that are no positive number take their defaults.
    for (const char* count : {"0", "", "x"}) {
        use_page_template("", "", {{4, count}});
        // With "0", an empty value or "x", the count falls back to a default, and all four
        // published articles appear.
        EXPECT_EQ(count_of(value_of(render(1), "HotArticle"), "<h>"), 4) << count;
    }
}

TEST_P(ArticlePage, ShownCommentsAreCountedNewestEscapedAndCut) {
    add_article(1, "一");
    const char* const comments[] = {
        "(1, 1, 'old', '2024-02-01 08:00:00', 'first', 1)",
        "(2, 1, '<b>x</b>', '2024-02-02 08:00:00', '<i>hi</i>', 1)",
        "(3, 1, 'long', '2024-02-03 08:00:00', '一二三四五六七八九十', 1)",
        "(4, 2, 'other', '2024-02-04 08:00:00', 'elsewhere', 1)",
        "(5, 1, 'w', '2024-02-05 08:00:00', 'waiting', 0)",
    };
    for (const char* c : comments)
        sql(std::string("insert into OV_ArticleEssay (ID, ArticleID, username, postime, content, isPass) values ") + c);
    // Of article 1's passed comments there are three. Only the two newest are listed, with names
    // and text escaped, and the ten-character text cut to five characters plus "...".
    const std::string essays = value_of(render(1), "ArticleEssay");
    EXPECT_EQ(essays,
              "<div class=\"essay-count\">共有 <b>3</b> 条评论</div>"
              "用户名：long 　参与时间：2024-02-03 08:00:00<BR>　 · 一二三四五...<BR>"
              "用户名：&lt;b&gt;x&lt;/b&gt; 　参与时间：2024-02-02 08:00:00<BR>　 · &lt;i&gt;hi&lt;/i&gt; <BR>");
    EXPECT_FALSE(has(essays, "first"));
    EXPECT_FALSE(has(essays, "elsewhere"));
    EXPECT_FALSE(has(essays, "waiting"));
}

TEST_P(ArticlePage, HostileTextIsEscapedAndTheContentStaysMarkup) {
    sql("update OV_Class set ClassName = '<b>类</b>' where classid = 4");
    add_article(1, "<script>t</script>", "content = '<p>正文</p>', Writer = '<i>w</i>', Source = '<u>s</u>'");
    add_article(2, "<script>t</script>二");
    const std::string page = render(2);
    EXPECT_FALSE(has(page, "<script>")) << page;
    EXPECT_FALSE(has(page, "<b>类")) << page;
    // Titles are escaped in the neighbour links as well as in the page body.
    EXPECT_TRUE(has(value_of(page, "FormerArticle"), "&lt;script&gt;t&lt;/script&gt;"));
    const std::string first = render(1);
    // Content is left as markup, while Writer, Source and the category name are escaped.
    EXPECT_EQ(value_of(first, "Content"), "<p>正文</p>");
    EXPECT_EQ(value_of(first, "Writer"), "&lt;i&gt;w&lt;/i&gt;");
    EXPECT_EQ(value_of(first, "Source"), "&lt;u&gt;s&lt;/u&gt;");
    EXPECT_TRUE(has(value_of(first, "NowStats"), "&lt;b&gt;类&lt;/b&gt;"));
}

TEST_P(ArticlePage, StaticModeWritesTheFileAndLinksTheFiles) {
    set_settings({{5, "0"}});
    add_article(9, "九");
    add_article(10, "十", "classid = 6");
    // In static mode the page text goes to the file, so the call itself returns nothing.
    EXPECT_EQ(render(10), "");
    // The file lands under the article's own category, 6, and is read as GBK.
    const std::string file = gbk_file(page_file(6, 10));
    EXPECT_EQ(value_of(file, "TopMeun"), "TOP-STATIC");
    EXPECT_EQ(value_of(file, "NowStats"),
              "<A HREF='/Article/index.html'>HOME</A>→<a href='/Listing/Catalog4/Listing_Indate_Desc_1.html'>教程</a>→"
              "<a href='/Listing/Catalog5/Listing_Indate_Desc_1.html'>入门</a>→"
              "<a href='/Listing/Catalog6/Listing_Indate_Desc_1.html'>基础</a>→十");
    // Neighbour and hot links point to the static files of category 4, where article 9 lies.
    EXPECT_EQ(value_of(file, "FormerArticle"), "<a href='/Article/Catalog4/9.html'>九</a>");
    EXPECT_TRUE(has(value_of(file, "HotArticle"), "<A HREF='/Article/Catalog4/9.html' title='九'"));
    EXPECT_TRUE(file.ends_with("\r\n"));
}

TEST_P(ArticlePage, TheDynamicPageAnswersEveryRequest) {
    add_article(1, "正常");
    add_article(2, "回收站", "isLock = 1");
    add_article(3, "无分类", "classid = 99");
    struct Case {
        const char* query;
        const char* answer;
    } cases[] = {
        {"id=1", "Title=[正常]"},
        {"id=abc", "错误的系统参数!ID必须是数字"},
        {"id=1%20or%201=1", "错误的系统参数!ID必须是数字"},
        {"", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"id=", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"id=0", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"id=2", "<p align=center>还没有找到相关文章！</p>"},
        {"id=99", "<p align=center>还没有找到相关文章！</p>"},
        {"id=3", "Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!"},
    };
    // Non-numeric ids, including an injection-like query, get one message. A missing, empty or
    // zero id gets another. A locked or absent article is reported as not found, and an article in
    // a missing category gets a third answer.
    for (const auto& c : cases) {
        const std::string page = get_article(c.query);
        EXPECT_TRUE(has(page, c.answer)) << c.query << ": " << page.substr(0, 200);
        // Only the published article in an existing category is rendered through the templates.
        EXPECT_EQ(has(page, "<main0"), std::string(c.query) == "id=1") << c.query;
    }
    // With setting 5 at "0", the dynamic page answers with a redirect built from setting 6.
    set_settings({{5, "0"}, {6, "index.html"}});
    get_article("id=1");
    EXPECT_EQ(redirect_url(), "/index.html");
}

ORVANE_ON_BOTH_ENGINES(ArticlePage);

}  // namespace
