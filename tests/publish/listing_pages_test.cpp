// The listing generator: which categories a run takes, the pages of one
// category (paging, orders, scope, rows, boxes, frame) and what a run reports.
#include <gtest/gtest.h>

#include <fstream>

#include "publish/listing_fixture.h"
#include "support/recorded_run.h"

namespace {

// Adds nothing to the listing fixture; the tests differ only in the rows, flags and templates they
// set up.
class ListingPages : public testing_support::ListingTest {};

// Slot 0 of the listing template gives 20 rows per page, so 21 articles need two pages and 41 need
// three (20 + 20 + 1); a category with no article still gets one page, holding the no-article
// text.
TEST_P(ListingPages, PagesFollowTheArticleCount) {
    struct Case {
        int articles, pages;
    };
    for (const Case c : {Case{0, 1}, Case{20, 1}, Case{21, 2}, Case{25, 2}, Case{41, 3}}) {
        SCOPED_TRACE(c.articles);
        // Each case starts empty and removes category 12's folder, because page_files counts pages
        // 1, 2, ... up to the first gap and would otherwise see files of an earlier case.
        sql("delete from OV_Article");
        std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
        add_many(1, c.articles, 12, 100);
        run_all();
        EXPECT_EQ(page_files(12), c.pages);
        int rows = 0;
        // Summing the rows of every page checks that paging neither drops nor repeats an article.
        for (int p = 1; p <= c.pages; ++p) rows += count_of(list_file(12, p), "<r>");
        EXPECT_EQ(rows, c.articles);
        if (c.articles == 0) {
            EXPECT_EQ(list_of(list_file(12)), kNoArticle);
        }
    }
}

TEST_P(ListingPages, RowsShowTheirValuesAndLinkToTheirOwnCategory) {
    // Category 1 has no article of its own, so its list is built from 12 and 14 below it. The
    // pinned article comes first although its 2020 date is the oldest; the others follow by date,
    // today's before 2024-01-01, so the ids read 1,2,3.
    add_article(1, "置顶", 12, 100, "isTop, InfoTime, Hits", "1, '2020-01-01 00:00:00', 7");
    add_article(2, " 今天 ", 14, 100, "InfoTime, isCommend", "'" + host::Date::now().full_text() + "', 1");
    add_article(3, "<b>粗</b>", 12, 100);
    run_all();
    const std::string list = list_of(list_file(1));
    // The date prints without zero padding (2020-1-1), and the pinned row gets the isTop icon
    // instead of an ordinary one.
    EXPECT_TRUE(list.starts_with("<list 1><r>1|<img src='/images/isTop.gif' align='absmiddle'>|"
                                 "<A HREF='/Article/Catalog12/1.html'>置顶</a> ||2020-1-1|7</r>"))
        << list;
    const auto today = host::Date::now().parts();
    EXPECT_TRUE(has(list, "<r>2|<img src='/" ));
    EXPECT_FALSE(has(list, "src='//")) << "the skin's picture folder is an address of its own";
    // Today's date is shown in red, a commended article gets slot 16's mark, and the spaces around
    // the title are trimmed inside the link.
    EXPECT_TRUE(has(list, "icon2.gif' align='absmiddle'>|<A HREF='/Article/Catalog14/2.html'>今天</a> |[荐]|<FONT color=red>" +
                              std::to_string(today.year) + "-" + std::to_string(today.month) + "-" +
                              std::to_string(today.day) + "</FONT >|0</r>"));
    // Markup in a title is escaped, not rendered.
    EXPECT_TRUE(has(list, "<A HREF='/Article/Catalog12/3.html'>&lt;b&gt;粗&lt;/b&gt;</a> "));
    EXPECT_EQ(row_ids(list), "1,2,3");
}

// Descent follows the strParent ancestry, not a digit match: category 13's "100,11" contains the
// digit 1, yet article 5 stays out of category 1's list. isLock = 1 keeps article 7 out of every
// list. All rows share the default date, so they run by id, newest first.
TEST_P(ListingPages, RootListsItsTreeAndOthersTheirRealDescendants) {
    add_article(1, "根下", 100, 100);
    add_article(2, "工具下", 1, 100);
    add_article(3, "下载下", 12, 100);
    add_article(4, "网络下", 11, 100);
    add_article(5, "协议下", 13, 100);  // strParent "100,11": not below 1
    add_article(6, "游戏下", 200, 200);
    add_article(7, "回收站", 12, 100);
    sql("update OV_Article set isLock = 1 where ID = 7");
    run_all();
    // A root takes its whole tree, including its own article 1; root 200's tree is separate.
    EXPECT_EQ(row_ids(list_file(100)), "5,4,3,2,1");
    EXPECT_EQ(row_ids(list_file(1)), "3,2");
    EXPECT_EQ(row_ids(list_file(11)), "5,4");
    EXPECT_EQ(row_ids(list_file(12)), "3");
    EXPECT_EQ(row_ids(list_file(200)), "6");
    // The count in the page bar also leaves out the locked article.
    EXPECT_TRUE(has(list_file(12), "共有 <font COLOR=#FF0000><strong>1</strong></font> 个"));
}

// Every order is descending, matching "_Desc_" in the file names: by title foxtrot, echo, charlie
// gives 2,1,3, and by hits 500, 2, 1 gives 3,2,1.
TEST_P(ListingPages, OrdersSortTheirColumnAndNameTheFiles) {
    // Each order puts the articles in another sequence.
    add_article(1, "echo", 12, 100, "InfoTime, Hits", "'2024-05-01 00:00:00', 1");
    add_article(2, "foxtrot", 12, 100, "InfoTime, Hits", "'2024-01-01 00:00:00', 2");
    add_article(3, "charlie", 12, 100, "InfoTime, Hits", "'2024-02-01 00:00:00', 500");
    struct Case {
        const char* order;
        const char* file;
        const char* ids;
    };
    // Order names match case-sensitively; "title" and a markup value fall back to the date order
    // and write its files.
    const Case cases[] = {{"Indate", "Indate", "1,3,2"}, {"Title", "Title", "2,1,3"},
                          {"Hits", "Hits", "3,2,1"},     {"title", "Indate", "1,3,2"},
                          {"<b>x", "Indate", "1,3,2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
        const std::string out = generator("action=Create&type=all&order=" + host::url_encode(c.order));
        EXPECT_EQ(page_files(12, c.file), 1);
        // Exactly one file across the three orders shows that a run for one order writes no other.
        EXPECT_EQ(page_files(12, "Title") + page_files(12, "Hits") + page_files(12, "Indate"), 1);
        EXPECT_EQ(row_ids(list_file(12, 1, c.file)), c.ids);
        // The progress link names the order actually used, not the one requested.
        EXPECT_TRUE(has(out, std::string("&order=") + c.file + "&type=ok"));
    }
    // One run writes all three orders.
    std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
    const std::string all = generator("action=Create&type=all&order=All");
    for (const char* order : {"Indate", "Title", "Hits"}) EXPECT_EQ(page_files(12, order), 1) << order;
    // bad=0 reports that no page failed to be written.
    EXPECT_TRUE(has(all, "&order=All&type=ok&bad=0\""));
    // The id form sends no order: the date order.
    std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
    // The id-range form posts only StartID and EndID, with no order field.
    generator("action=Create&seid=1", "StartID=12&EndID=12");
    EXPECT_EQ(page_files(12, "Indate"), 1);
    EXPECT_EQ(page_files(12, "Title"), 0);
}

// 41 rows give pages of 20, 20 and 1. On the first page the first and previous labels are plain
// text, on the last page the next and last ones; the jump list names every page file and marks the
// current one selected.
TEST_P(ListingPages, PageBarEndsArePlainTextAndTheFormPostsNowhere) {
    add_many(1, 41, 12, 100);
    run_all();
    const std::string first = list_of(list_file(12, 1)), middle = list_of(list_file(12, 2)),
                      last = list_of(list_file(12, 3));
    EXPECT_TRUE(has(first, "<table cellspacing=1 width='100%' border=0><form method=Post><tr><td align=center> \r\n"
                           "<font color='red'>下载</font> 共有 <font COLOR=#FF0000><strong>41</strong></font> 个&nbsp;"
                           "首 页&nbsp;上一页&nbsp;<a href=Listing_Indate_Desc_2.html>下一页</a>&nbsp;"
                           "<a href=Listing_Indate_Desc_3.html>尾 页</a>\r\n&nbsp;页次：<strong><font color=red>1"
                           "</font>/3</strong>页 &nbsp;转到：<select name='page'"));
    EXPECT_TRUE(has(first, "<option value='Listing_Indate_Desc_1.html' selected >第1页</option>&nbsp;"
                           "<option value='Listing_Indate_Desc_2.html' >第2页</option>"));
    // The form carries no action and no submit script, so picking a page posts nothing.
    EXPECT_FALSE(has(first, "submit()"));
    EXPECT_FALSE(has(first, "action="));
    EXPECT_TRUE(has(middle, "<a href=Listing_Indate_Desc_1.html>首 页</a>&nbsp;<a href=Listing_Indate_Desc_1.html>"
                            "上一页</a>&nbsp;<a href=Listing_Indate_Desc_3.html>下一页</a>"));
    EXPECT_TRUE(has(middle, "<option value='Listing_Indate_Desc_2.html' selected >"));
    // Rows are numbered by their place in the whole list, so page 2 starts at 21.
    EXPECT_TRUE(middle.starts_with("<list 12><r>21|"));
    EXPECT_TRUE(has(last, "<a href=Listing_Indate_Desc_2.html>上一页</a>&nbsp;下一页&nbsp;尾 页"));
    // Ids run newest first from 41 down, so page 3 holds only id 1.
    EXPECT_EQ(row_ids(last), "1");
}

TEST_P(ListingPages, FrameSlotsInTheirOrder) {
    // The home link's text holds a placeholder replaced after the path; the
    // box row one replaced before the box.
    use_template({{10, "首页{$ClassID}"}, {2, "<c>{$ClassName}{$Title}</c>"}});
    add_article(1, "下载文章", 12, 100);
    run_all();
    const std::string page = list_file(12);
    EXPECT_TRUE(page.starts_with("<main0>"));
    EXPECT_EQ(value_of(page, "Title"), "下载");
    EXPECT_EQ(value_of(page, "ClassID"), "12");
    // A generated page takes the static top menu from main slot 9, not the dynamic one in slot 10.
    EXPECT_EQ(value_of(page, "TopMeun"), "TOP-STATIC");
    // The path runs from the home link through each ancestor in strParent (100, then 1) to the
    // category itself, each linking to its first date-ordered page.
    const std::string path = value_of(page, "NowStats");
    EXPECT_TRUE(path.starts_with("<A HREF='/Article/Index.html'>首页12</A>→")) << path;
    EXPECT_TRUE(has(path, "<a href='/Listing/Catalog100/Listing_Indate_Desc_1.html'>文章</a>→"));
    EXPECT_TRUE(has(path, "<a href='/Listing/Catalog1/Listing_Indate_Desc_1.html'>工具</a>→"));
    EXPECT_TRUE(path.ends_with("<a href='/Listing/Catalog12/Listing_Indate_Desc_1.html'>下载</a>"));
    EXPECT_TRUE(has(value_of(page, "ArticleClass"), "</a>{$Title}</c>"));
    EXPECT_EQ(value_of(page, "Adcolumn(0)"), "");
}

// Names and titles are escaped wherever they land; the template's own
// texts are written as they are.
TEST_P(ListingPages, StoredTextsAreEscapedWhereTheyLand) {
    // The name carries tags and double quotes; category 1's name already holds an entity.
    sql("update OV_Class set ClassName = '<i>\"下\"</i>' where classid = 12");
    sql("update OV_Class set ClassName = '&amp;工具' where classid = 1");
    add_article(1, "<script>x</script>", 12, 100, "isCommend", "1");
    run_all();
    const std::string page = list_file(12);
    EXPECT_FALSE(has(page, "<i>"));
    EXPECT_FALSE(has(page, "<script>"));
    const std::string name = "&lt;i&gt;&quot;下&quot;&lt;/i&gt;";
    EXPECT_EQ(value_of(page, "Title"), name);
    EXPECT_TRUE(value_of(page, "NowStats").ends_with("'>" + name + "</a>"));
    // An entity already in a stored name is kept as it is, not escaped a second time into
    // &amp;amp;.
    EXPECT_TRUE(has(value_of(page, "NowStats"), ">&amp;工具</a>→"));
    EXPECT_TRUE(has(value_of(page, "ArticleClass"), "<FONT color=red>" + name + "</font>"));
    EXPECT_TRUE(has(list_of(page), "<font color='red'>" + name + "</font> 共有"));
    EXPECT_TRUE(has(list_of(page), "'>&lt;script&gt;x&lt;/script&gt;</a> "));
    // The recommended box escapes the title inside its tooltip attribute as well.
    EXPECT_TRUE(has(value_of(page, "BestArticle"), "title='文章标题：&lt;script&gt;x&lt;/script&gt;<BR>"));
}

// Box counts come from the articles, not from the ArticleNum column that add_class fills with 99;
// locked article 2 is not counted, so 14 shows 1.
TEST_P(ListingPages, CategoryBoxShowsTheCurrentOneAndItsNeighbours) {
    add_article(1, "资料一", 14, 100);
    add_article(2, "回收站", 14, 100);
    sql("update OV_Article set isLock = 1 where ID = 2");
    // The Readme becomes the link's tooltip: line breaks and double quotes are dropped and the tag
    // is escaped, as the expected 'ab&lt;i&gt;' shows.
    sql("update OV_Class set Readme = 'a\r\n\"b\"<i>' where classid = 14");
    run_all();
    // A category without children shows its siblings, the counts without the recycle bin.
    EXPECT_EQ(value_of(list_file(12), "ArticleClass"),
              "<box><c><A href='/Listing/Catalog12/Listing_Indate_Desc_1.html' class=ShowLink><B><FONT color=red>下载"
              "</font></B></a>|0</c><c><A href='/Listing/Catalog14/Listing_Indate_Desc_1.html'  title='ab&lt;i&gt;"
              "<BR>共有文章： 1 篇'>资料</a>|1</c></box>");
    // A category with children shows them; a root counts its whole tree.
    EXPECT_TRUE(has(value_of(list_file(1), "ArticleClass"), "title='说明<BR>共有文章： 0 篇'>下载</a>|0</c>"));
    // Category 1 and root 100 have children, so their boxes list those children.
    EXPECT_TRUE(has(value_of(list_file(100), "ArticleClass"), ">网络</a>|0</c>"));
    // Root 200 has neither children nor a parent, so its box shows the roots; root 100's count
    // takes article 1 from category 14 deep in its tree.
    const std::string roots = value_of(list_file(200), "ArticleClass");
    EXPECT_TRUE(has(roots, "title='说明<BR>共有文章： 1 篇'>文章</a>|1</c>"));
    EXPECT_TRUE(has(roots, "class=ShowLink><B><FONT color=red>游戏</font></B></a>|0</c>"));
}

// With no article, each box prints its empty text; both picture boxes show the no-picture image at
// the size in listing slots 18 and 19 (120 by 90).
TEST_P(ListingPages, BoxesLeaveOutTheRecycleBinAndShowTheirEmptyTexts) {
    run_all();
    const std::string empty = list_file(12);
    EXPECT_EQ(value_of(empty, "BestArticle"), "还没有推荐文章!");
    EXPECT_EQ(value_of(empty, "PicNews"), "还没有图文信息!");
    const std::string nopic = "<img src=\"/images/NoPic.jpg\" width='120' height='90' border=0>";
    EXPECT_EQ(value_of(empty, "NewPic"), nopic);
    EXPECT_EQ(value_of(empty, "HotPic"), nopic);

    add_article(1, "推荐", 13, 100, "isCommend, isImg, images, Hits", "1, 1, '/up/a.jpg', 5");
    // Locked article 2 has more hits and a later date, so without the recycle bin filter it would
    // take the hot and new picture boxes.
    add_article(2, "锁定", 13, 100, "isCommend, isImg, images, Hits, InfoTime",
                "1, 1, '/up/b.jpg', 900, '2030-01-01 00:00:00'");
    sql("update OV_Article set isLock = 1 where ID = 2");
    run_all();
    const std::string page = list_file(12);
    // These boxes are not limited to category 12's tree, since the article lives in 13. The
    // category name comes from the article's own ClassName column, which add_article sets to '分类',
    // and the title keeps a trailing space before </A>.
    EXPECT_EQ(value_of(page, "BestArticle"),
              "<b><A HREF='/Article/Catalog13/1.html' title='文章标题：推荐<BR>更新时间：2024-01-01"
              "<BR>浏览次数：5' class='TableLink' target=_blank>推荐 </A>|<A HREF='/Listing/Catalog13/"
              "Listing_Indate_Desc_1.html' title='分类'>分类</A>|5</b>");
    EXPECT_TRUE(has(value_of(page, "PicNews"), "<p><A HREF='/Article/Catalog13/1.html'"));
    EXPECT_FALSE(has(page, "锁定"));
    EXPECT_EQ(value_of(page, "HotPic"), "<A HREF='/Article/Catalog13/1.html' title='推荐' target=_blank>"
                                        "<img src='/up/a.jpg' width='120' height='90' border='0'></A>");

    // A picture address that may not be linked is shown as no picture.
    sql("update OV_Article set images = 'javascript:alert(1)' where ID = 1");
    run_all();
    EXPECT_EQ(value_of(list_file(12), "NewPic"), nopic);
}

// 25 articles in category 12 and 12 in category 14, all commended: 37 in total.
TEST_P(ListingPages, CountsThatAreNoPositiveNumberFallBack) {
    add_many(1, 25, 12, 100);
    add_many(100, 12, 14, 100);
    sql("update OV_Article set isCommend = 1");
    for (const char* bad : {"0", "abc", "-3", ""}) {
        SCOPED_TRACE(bad);
        // Slots 0, 4 and 5 get the same bad value each time. 25 rows still make two pages and the
        // recommended box shows 10 rows, not all 37, so each count falls back to a default.
        use_template({{0, bad}, {4, bad}, {5, bad}});
        std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
        run_all();
        EXPECT_EQ(page_files(12), 2);
        EXPECT_EQ(count_of(value_of(list_file(12), "BestArticle"), "<b>"), 10);
    }
    // A valid page size takes effect: 10 rows per page gives the 25 rows three pages.
    use_template({{0, "10"}});
    run_all();
    EXPECT_EQ(page_files(12), 3);
}

TEST_P(ListingPages, RunTakesFlaggedCategoriesOrTheIdRange) {
    // SetUp flags no category, so a run without an id range writes nothing and reports num=0.
    const std::string none = generator("action=Create&order=Indate");
    EXPECT_TRUE(has(none, "Sorry！没有找到任何分类。或者分类没有更新!"));
    EXPECT_TRUE(has(none, "url=?num=0&D="));
    EXPECT_EQ(page_files(12), 0);

    sql("update OV_Class set isUpdate = 1 where classid in (12, 200)");
    const std::string out = generator("action=Create&order=Indate");
    EXPECT_EQ(page_files(12) + page_files(200), 2);
    EXPECT_EQ(page_files(14), 0);
    // The 99 in the report is the ArticleNum column written by add_class, not a count of articles.
    EXPECT_TRUE(has(out, "生成文章列表 [下载] 完成； 共有文章 [99] 个。"));
    // Category 12 is the first of two flagged categories, so progress reads 50.00.
    EXPECT_TRUE(has(out, "img2.width=200;txt2.innerHTML=\"生成进度：50.00\";txt3.innerHTML=\"　　共有分类 <B><font "
                         "color=RED>2</font></B> 个 　正在生成第 1 个\""));
    EXPECT_TRUE(has(out, "url=?num=2&D="));
    // The run clears the flag of every category it wrote.
    EXPECT_EQ(value("select count(*) from OV_Class where isUpdate = 1"), "0");

    // The id form takes the range, flagged or not.
    generator("action=Create&seid=1", "StartID=11&EndID=13");
    // The range is inclusive and ignores the flag; categories 1 and 14 lie outside it.
    for (int id : {11, 12, 13}) EXPECT_EQ(page_files(id), 1) << id;
    EXPECT_EQ(page_files(1) + page_files(14), 0);
}

// A category marked for its rows only gets again just the pages holding a
// flagged article, the same as a whole run writes them (rows numbered by
// their place in the whole list).
TEST_P(ListingPages, RowsOnlyMarkWritesThePagesOfTheFlaggedArticlesAsAWholeRunDoes) {
    add_many(1, 45, 12, 100);
    run_all();
    // Page 2 of a whole run is kept to compare with the partial rewrite.
    const std::string whole = list_of(list_file(12, 2));
    std::filesystem::remove_all(host.www() / "Listing" / "Catalog12");
    sql("update OV_Article set isUpdate = 4 where ID = 20");  // newest first by id: row 26, page 2
    // Category flag 2 asks for flagged rows only; pages 1 and 3 hold no flagged article, so they
    // must not be written.
    sql("update OV_Class set isUpdate = 2 where classid = 12");
    generator("action=Create&order=Indate");
    EXPECT_FALSE(std::filesystem::exists(list_path(12, "Indate", 1)));
    EXPECT_FALSE(std::filesystem::exists(list_path(12, "Indate", 3)));
    EXPECT_EQ(list_of(list_file(12, 2)), whole);
    EXPECT_TRUE(has(whole, "<r>21|")) << whole;
}

// A reversed range and a range carrying SQL text each stop before any category is taken: no
// progress text and no folder.
TEST_P(ListingPages, AReversedOrBadIdRangeStopsWithTheAlert) {
    struct Case {
        const char* form;
        const char* alert;
    };
    const Case cases[] = {{"StartID=13&EndID=11", "对不起!你输入的开始ID比结束ID大，请重新输入。"},
                          {"StartID=1&EndID=2%20or%201=1", "对不起!开始ID和结束ID必须是数字，请重新输入。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string out = generator("action=Create&seid=1", c.form);
        EXPECT_TRUE(has(out, std::string("<script>alert('") + c.alert + "');history.go(-1)</script>"));
        EXPECT_FALSE(has(out, "正在生成"));
        EXPECT_FALSE(std::filesystem::exists(host.www() / "Listing" / "Catalog12"));
    }
}

TEST_P(ListingPages, GeneratorRefusesEveryDynamicMode) {
    // Settings slot 5 holds the mode; "1", "2" and the unknown "x" each make the generator refuse,
    // and no page is written.
    for (const char* mode : {"1", "2", "x"}) {
        SCOPED_TRACE(mode);
        set_mode(mode);
        const std::string out = run_all();
        EXPECT_TRUE(has(out, "对不起!你选择动态ASP程序,不能生成HTML文件,请在基本设置修改成静态HTML方能生成THML文件。"));
        EXPECT_EQ(page_files(12), 0);
    }
}

TEST_P(ListingPages, UnwrittenCategoryKeepsItsFlagAndIsReported) {
    // A file where the category's folder should be: its pages cannot be written.
    std::ofstream(host.www() / "Listing" / "Catalog12") << "x";
    sql("update OV_Class set isUpdate = 1 where classid in (12, 14)");
    const std::string out = generator("action=Create&order=Indate");
    EXPECT_TRUE(has(out, "文章列表 [下载] 的页面没有写入，分类保持待更新。"));
    EXPECT_TRUE(has(out, "文件 [/Listing/Catalog12/Listing_Indate_Desc_1.html] 没有写入"));
    EXPECT_TRUE(has(out, "生成文章列表 [资料] 完成"));
    // num counts only the written category, and bad counts the one that failed.
    EXPECT_TRUE(has(out, "url=?num=1&D="));
    EXPECT_TRUE(has(out, "&type=ok&bad=1\""));
    // The failed category keeps isUpdate 1, so a later run takes it again, while 14 is cleared.
    EXPECT_EQ(value("select isUpdate from OV_Class where classid = 12"), "1");
    EXPECT_EQ(value("select isUpdate from OV_Class where classid = 14"), "0");

    // All orders: one order that cannot be written keeps the flag.
    std::filesystem::remove(host.www() / "Listing" / "Catalog12");
    // A directory at the Hits page path blocks only that file; the other two orders are written,
    // yet one failure is enough to keep the flag.
    std::filesystem::create_directories(list_path(12, "Hits", 1));
    generator("action=Create&order=All");
    for (const char* order : {"Indate", "Title"}) EXPECT_EQ(page_files(12, order), 1) << order;
    EXPECT_EQ(value("select isUpdate from OV_Class where classid = 12"), "1");
}

// The command line lends the request a report of its own: the run tells it
// what it does, and the page shows no progress of its own.
TEST_P(ListingPages, AReportLentToTheRequestTakesThePlaceOfTheProgressPage) {
    // A directory at category 14's Title page path makes that one page fail while 14's other
    // orders are written.
    std::filesystem::create_directories(list_path(14, "Title", 1));
    sql("update OV_Class set isUpdate = 1 where classid in (12, 14)");
    auto told = std::make_shared<testing_support::RecordedRun>();
    // ctx is replaced by a request built here, so the report can be lent to it before the class
    // runs.
    ctx = host.context(testing_support::RequestBuilder("/admin/Create_Listing.asp").query("action=Create&order=All"),
                       admin_session("admin", 1));
    ctx->lend<orvane::publish::RunReport>(told);
    host::run_page(*ctx, [&] { ctx->create_object("OrvaneAsp.Create_Listing")->call("Init_CreateHtml"); });
    // One total of two categories, one step per category, and the single unwritten file.
    EXPECT_EQ(told->totals, std::vector<long>{2});
    EXPECT_EQ(told->steps, (std::vector<long>{1, 2}));
    EXPECT_EQ(told->item_list(), "W 下载|F 资料|");
    EXPECT_EQ(told->files, std::vector<std::string>{"/Listing/Catalog14/Listing_Title_Desc_1.html"});
    EXPECT_TRUE(told->ended);
    EXPECT_EQ(told->end_items, 2);
    for (const char* order : {"Indate", "Title", "Hits"}) EXPECT_EQ(page_files(12, order), 1) << order;
    // Category 12 wrote all orders and is cleared; 14 had a failure and keeps its flag.
    EXPECT_EQ(value("select isUpdate from OV_Class where classid = 12"), "0");
    EXPECT_EQ(value("select isUpdate from OV_Class where classid = 14"), "1");
    // With a report lent, the response holds neither the progress bar script nor the refresh to
    // the next step.
    const std::string page = host.output().text;
    EXPECT_FALSE(has(page, "img2.width=")) << page;
    EXPECT_FALSE(has(page, "http-equiv=\"refresh\"")) << page;
}

TEST_P(ListingPages, StartPageShowsTheFormsAndTheResult) {
    // type=ok shows the result page: num and bad come from the query, and the 7 is the seven
    // categories added in SetUp.
    const std::string page = generator("type=ok&num=3&D=0&bad=1");
    EXPECT_TRUE(has(page, "批量生成文章列表的HTML页"));
    EXPECT_TRUE(has(page, "操作完成:共生成文章列表<font color=\"#FF0000\">3</font>个,<font color=\"#FF0000\">1</font>"
                          "个没有写入,共有分类<font color=\"#FF0000\">7</font>个"));
    for (const char* order : {"Indate\" checked", "Title\"", "Hits\"", "All\""})
        EXPECT_TRUE(has(page, std::string("name=\"order\" value=\"") + order)) << order;
    EXPECT_TRUE(has(page, "action=\"?action=Create&seid=1\""));
    EXPECT_TRUE(has(page, "onclick=\"location.href='Create_ArticleIndex.Asp?ov_token="));
    EXPECT_TRUE(has(page, " (共有 <font color=\"#FF3300\"><B>7</B></font> 页)"));
    // A num that is no number is escaped where the page shows it.
    EXPECT_TRUE(has(generator("type=ok&num=%3Cscript%3E&D=0"), "&lt;script&gt;"));
}

// With the real skin, no placeholder is left unfilled, and the page links to each order's file,
// all of which the All run writes.
TEST_P(ListingPages, DefaultSkinFillsEverySlotAndLinksEveryOrder) {
    const auto& skin = site::default_skin();
    sql("delete from OV_Template");
    add_template(1, skin.name, skin.main_style);
    set_listing_template(skin.pages.at("temp_listing"));
    add_many(1, 2, 12, 100);
    run_all("All");
    const std::string page = list_file(12);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE HTML PUBLIC"));
    EXPECT_FALSE(has(page, "{$"));
    for (const char* order : {"Indate", "Title", "Hits"}) {
        const std::string file = std::string("Listing_") + order + "_Desc_1.html";
        EXPECT_TRUE(has(page, "<a href=\"/Listing/Catalog12/" + file + "\">")) << order;
        EXPECT_TRUE(std::filesystem::exists(list_path(12, order, 1))) << order;
    }
}

ORVANE_ON_BOTH_ENGINES(ListingPages);

}  // namespace
