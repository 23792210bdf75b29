// The article home page: the generated file and the dynamic page, every box,
// the table of type blocks, empty texts and broken template counts.
#include <gtest/gtest.h>

#include <fstream>

#include "publish/articles_fixture.h"

namespace {

class ArticleIndex : public testing_support::ArticlesTest {
protected:
    std::string box(const std::string& page, const std::string& name) { return value_of(page, name); }
    std::string raw_file(const std::string& path) const {
        // Binary mode keeps the bytes exactly as written, so the GBK checks see the file itself.
        std::ifstream in(host.www() / path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_P(ArticleIndex, GeneratedFileHasTheTypeTableInRowsOfTheConfiguredSize) {
    // Slot 36 lists the article types; " C " is trimmed, as the third block of the table shows.
    set_settings({{36, "A,B, C ,D,E"}});
    add_article(1, "甲");
    add_article(2, "锁定", "ArticleType = 'B', isLock = 1");
    const std::string out = index_generator();
    EXPECT_TRUE(has(out, "生成文章首页的HTML页完成!"));
    EXPECT_TRUE(has(out, "content=\"2;url=Create_Listing.Asp\""));

    const std::string bytes = raw_file("Article/Index.html");
    EXPECT_TRUE(valid_gbk(bytes));
    // Decoding and re-encoding must return the same bytes, so nothing in the file is lost to the
    // encoding.
    EXPECT_EQ(host::gbk_encode(host::gbk_decode(bytes)), bytes);
    const std::string page = file_text("Article/Index.html");
    EXPECT_TRUE(page.starts_with("<main0 ")) << page;
    EXPECT_FALSE(has(page, "{$"));
    EXPECT_EQ(box(page, "Title"), "文章首页");
    EXPECT_EQ(box(page, "TopMeun"), "TOP-STATIC");

    // In each th, the first number is the column, 1 or 2, and the last is the type's index, which
    // also names that type's NewArticle page.
    const std::string types = box(page, "ArticleType");
    const std::string empty = "<p align=center>还没有任何文章！</p><tf></TD>\r\n";
    EXPECT_TRUE(types.starts_with("<TABLE width=\"100%\" cellSpacing=3 cellPadding=0 border=0 class=tablestyle>\r\n"
                                  " <TR vAlign=top>\r\n    <TD vAlign=top width=\"50%\" class=tdstyle>\r\n"
                                  "<th 1 A /Article/NewArticle0.html 0><r><A HREF='/Article/Catalog4/1.html' "
                                  "title='文章标题: 甲<BR>更新时间: "))
        << types;
    EXPECT_TRUE(has(types, "' class='TableLink' target=_blank>甲 </A>|<A HREF='/Listing/Catalog4/"
                           "Listing_Indate_Desc_1.html' title='教程'>教程</A></r><tf></TD>\r\n"));
    // Two blocks a row: a new row after the blocks 1 and 3; the last closes the table.
    EXPECT_TRUE(has(types, "<th 2 B /Article/NewArticle1.html 1>" + empty + "</tr><tr>"));
    EXPECT_TRUE(has(types, "<th 1 C /Article/NewArticle2.html 2>" + empty + "    <TD"));
    EXPECT_TRUE(has(types, "<th 2 D /Article/NewArticle3.html 3>" + empty + "</tr><tr>"));
    EXPECT_TRUE(types.ends_with("<th 1 E /Article/NewArticle4.html 4>" + empty + " </TR>\r\n</TABLE>\r\n")) << types;
    EXPECT_EQ(count_of(types, "</tr><tr>"), 2);
    // The recycle bin shows in no block.
    EXPECT_FALSE(has(page, "锁定"));

    // In static mode the public home page only redirects to the generated file.
    index_page();
    EXPECT_EQ(redirect_url(), "/Article/Index.html");
}

// In dynamic mode every box reads the database. Locked article 3 has the most hits and the newest
// date, yet must show nowhere, and article 4's javascript: image link must never be emitted.
TEST_P(ArticleIndex, EveryBoxLeavesOutTheRecycleBin) {
    dynamic_mode();
    add_article(1, "新一", "InfoTime = '2024-01-02 00:00:00', Hits = 5, isCommend = 1, isImg = 1, images = '/a1.png'");
    add_article(2, "旧二", "Hits = 50, isCommend = 1, isTop = 1, images = '/a2.png'");
    add_article(3, "回收", "InfoTime = '2024-01-03 00:00:00', Hits = 999, isCommend = 1, isImg = 1, "
                           "images = '/bin.png', isLock = 1");
    add_article(4, "坏图", "InfoTime = '2024-01-04 00:00:00', images = 'javascript:alert(1)'");
    sql("insert into OV_Message (id, title, statid, Postime) values (1, '全站', 0, '2024-01-01 00:00:00')");
    sql("insert into OV_Message (id, title, statid, Postime) values (2, '文章', 2, '2024-01-02 00:00:00')");
    sql("insert into OV_Message (id, title, statid, Postime) values (3, '软件', 1, '2024-01-03 00:00:00')");
    const std::string page = index_page();
    EXPECT_FALSE(has(page, "回收"));
    EXPECT_FALSE(has(page, "bin.png"));
    EXPECT_FALSE(has(page, "javascript:alert"));
    EXPECT_FALSE(has(page, "{$"));
    EXPECT_EQ(box(page, "TopMeun"), "TOP-DYNAMIC");
    // The article section's menu, not the software one.
    const std::string menu = page.substr(0, page.find("<main1>"));
    EXPECT_TRUE(has(menu, "教程")) << menu;
    EXPECT_FALSE(has(menu, "工具"));

    // Three unlocked articles appear newest first, so article 4 leads.
    const std::string latest = box(page, "NewArticle");
    EXPECT_TRUE(latest.starts_with("<a><A HREF='/Article.asp?id=4' title='文章标题：坏图<BR>更新时间：")) << latest;
    EXPECT_TRUE(has(latest, "<BR>浏览次数：0' class='TableLink'>坏图 </A>|<A HREF='/Listing.asp?classid=4' "
                            "title='教程'>教程</A>|0</a>"));
    EXPECT_EQ(count_of(latest, "<a>"), 3);
    const std::string best = box(page, "BestArticle");
    // Articles 1 and 2 are recommended and unlocked; 2 is pinned, so it comes first although it is
    // older.
    EXPECT_TRUE(best.starts_with("<b><A HREF='/Article.asp?id=2'")) << best;  // pinned first
    EXPECT_EQ(count_of(best, "<b>"), 2);
    // Only article 1 is both a picture article and unlocked.
    EXPECT_EQ(count_of(box(page, "PicNews"), "<p>"), 1);
    EXPECT_TRUE(box(page, "PicNews").starts_with("<p><A HREF='/Article.asp?id=1'"));

    // Messages with statid 0 and 2 show on the article page; statid 1 does not.
    const std::string messages = box(page, "Message");
    EXPECT_TRUE(has(messages, "openScript('/message.asp?id=2',500,400)\" title='文章'>文章 </A>")) << messages;
    EXPECT_TRUE(has(messages, "全站"));
    EXPECT_FALSE(has(messages, "软件"));
    // The counts skip the bin: three articles and 5 + 50 hits, with the 999 of the locked one left
    // out.
    EXPECT_EQ(box(page, "Statistic"), "soft=0;size=0;art=3;arthits=55;arttoday=0");

    // The newest picture may not be linked: the placeholder stands in.
    EXPECT_EQ(box(page, "NewPic"), "<img src=\"/images/NoPic.jpg\" border=0>");
    // HotPic takes the most read unlocked article with a picture, article 2 with 50 hits. The
    // strip holds only 1 and 2, because article 4's image is refused.
    EXPECT_EQ(box(page, "HotPic"), "<A HREF='/Article.asp?id=2' title='旧二' target=_blank><img src='/a2.png' "
                                   "width='100' height='80' border='0'></A>");
    EXPECT_EQ(box(page, "ArticleImage"),
              "<strip><pic><A HREF='/Article.asp?id=1' title='新一' target=_blank><img src='/a1.png' width='100' "
              "height='80' border='0'></A><A HREF='/Article.asp?id=1' title='新一' target=_blank>新一 </A></pic>"
              "<pic><A HREF='/Article.asp?id=2' title='旧二' target=_blank><img src='/a2.png' width='100' "
              "height='80' border='0'></A><A HREF='/Article.asp?id=2' title='旧二' target=_blank>旧二 </A></pic>"
              "</strip>");
    // Dynamic blocks link to NewArticle.Asp by type instead of to a generated file.
    EXPECT_TRUE(has(box(page, "ArticleType"), "<th 1 A /NewArticle.Asp?type=A 0><r><A HREF='/Article.asp?id=4' "
                                              "title='文章标题:坏图<BR>"));
}

TEST_P(ArticleIndex, AnEmptySiteShowsTheEmptyTexts) {
    dynamic_mode();
    set_settings({{36, ""}});
    struct Case {
        std::string caption_slot, caption;
    };
    // With slot 44 empty, the caption falls back to the default title; with a value, that value is
    // used for both Title and NowStats.
    for (const Case& c : {Case{"", "文章首页"}, Case{"资讯", "资讯"}}) {
        use_article_templates({{44, c.caption_slot}});
        const std::string page = index_page();
        EXPECT_EQ(box(page, "Title"), c.caption);
        EXPECT_EQ(box(page, "NowStats"), c.caption);
        EXPECT_EQ(box(page, "NewArticle"), "还没有最新文章!");
        EXPECT_EQ(box(page, "BestArticle"), "还没有推荐文章!");
        EXPECT_EQ(box(page, "PicNews"), "还没有图文信息!");
        EXPECT_EQ(box(page, "Message"), "没有公告!");
        EXPECT_EQ(box(page, "Statistic"), "soft=0;size=0;art=0;arthits=0;arttoday=0");
        EXPECT_EQ(box(page, "NewPic"), "<img src=\"/images/NoPic.jpg\" border=0>");
        EXPECT_EQ(box(page, "ArticleImage"), "<img src=\"/images/NoPic.jpg\" width='100' height='80' border=0>");
        EXPECT_EQ(box(page, "ArticleType"), "<TABLE width=\"100%\" cellSpacing=3 cellPadding=0 border=0 "
                                            "class=tablestyle>\r\n <TR vAlign=top>\r\n </TR>\r\n</TABLE>\r\n");
    }
}

// Unusable counts, whether text, zero, negative or empty, fall back to defaults: ten latest, ten
// recommended, six pictures, ten rows per type and two blocks a row.
TEST_P(ArticleIndex, BrokenCountsFallBackToDefaults) {
    dynamic_mode();
    // Twelve articles, all recommended and with pictures, so each default limit is reached rather
    // than the supply running out.
    for (int id = 1; id <= 12; ++id) add_article(id, "文" + std::to_string(id), "isCommend = 1, images = '/p.png'");
    use_article_templates({{19, "x"}, {20, "0"}}, {}, {{0, ""}, {3, "abc"}, {4, "-1"}, {5, "0"}, {9, "0"}, {14, "x"}});
    const std::string page = index_page();
    EXPECT_EQ(count_of(box(page, "NewArticle"), "<a>"), 10);
    EXPECT_EQ(count_of(box(page, "BestArticle"), "<b>"), 10);
    EXPECT_EQ(count_of(box(page, "ArticleImage"), "<pic>"), 6);
    const std::string types = box(page, "ArticleType");
    EXPECT_EQ(count_of(types, "<r>"), 10);  // ten articles of type A
    EXPECT_EQ(count_of(types, "</tr><tr>"), 1);  // two blocks a row for three types
}

// TEST_P bodies run only once the suite is instantiated, and this line is where this file does so.
ORVANE_ON_BOTH_ENGINES(ArticleIndex);

}  // namespace
