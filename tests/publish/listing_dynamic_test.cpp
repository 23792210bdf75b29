// The public listing page "Listing.asp": request values, the page it shows
// and its page bar.
#include <gtest/gtest.h>

#include "publish/listing_fixture.h"

namespace {

// Mode "1" is set for every test, so the page builds its dynamic links and menu unless a test
// changes the mode.
class ListingDynamic : public testing_support::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        if (IsSkipped()) return;
        set_mode("1");
    }
};

// With no classid, the page lists articles under every root category. The locked article 3 stays
// out of both the rows and the counts.
TEST_P(ListingDynamic, WithoutCategoryListsAllArticlesUnderTheRootCategories) {
    add_article(1, "工具一", 12, 100);
    add_article(2, "游戏一", 200, 200);
    add_article(3, "回收站", 12, 100);
    sql("update OV_Article set isLock = 1 where ID = 3");
    const std::string page = listing_page("");
    EXPECT_EQ(value_of(page, "Title"), "全部文章");
    EXPECT_EQ(value_of(page, "NowStats"), "<A HREF='/Article_Index.Asp'>首页</A>→全部文章");
    EXPECT_EQ(value_of(page, "ClassID"), "");
    EXPECT_EQ(value_of(page, "TopMeun"), "TOP-DYNAMIC");
    EXPECT_EQ(value_of(page, "ArticleClass"),
              "<box><c><A href='?classid=100'  title='说明<BR>共有文章： 1 篇'>文章</a>|1</c>"
              "<c><A href='?classid=200'  title='说明<BR>共有文章： 1 篇'>游戏</a>|1</c></box>");
    const std::string list = list_of(page);
    EXPECT_TRUE(list.starts_with("<dlist ><r>1|")) << list;
    EXPECT_TRUE(has(list, "<A HREF='/Article.asp?id=2'>游戏一</a> "));
    // Rows come newest first, so article 2 comes before article 1.
    EXPECT_EQ(row_ids(list), "2,1");
    EXPECT_TRUE(has(list, "共有 <font COLOR=#FF0000><strong>2</strong></font> 篇&nbsp;"));
    EXPECT_TRUE(has(list, "<form method=Post action=?classid=&order=Indate>"));

    // With no categories left, the class box falls back to its none-found paragraph.
    sql("delete from OV_Class");
    EXPECT_EQ(value_of(listing_page(""), "ArticleClass"), "<box><p align=center>还没有任何分类！</p></box>");
}

// Category 1's scope takes in the articles of its children 12 and 13. The list head carries the
// category id, which is empty on the all-articles page.
TEST_P(ListingDynamic, CategoryPageShowsItsScopeAndLinks) {
    add_article(1, "下载文章", 12, 100);
    add_article(2, "协议文章", 13, 100);
    const std::string page = listing_page("classid=1");
    EXPECT_EQ(value_of(page, "Title"), "工具");
    EXPECT_EQ(value_of(page, "ClassID"), "1");
    const std::string path = value_of(page, "NowStats");
    EXPECT_TRUE(path.starts_with("<A HREF='/Article_Index.Asp'>首页</A>→")) << path;
    EXPECT_TRUE(has(path, "<a href='?classid=100'>文章</a>→"));
    EXPECT_TRUE(path.ends_with("<a href='?classid=1'>工具</a>"));
    EXPECT_TRUE(has(value_of(page, "ArticleClass"), "<A href='?classid=12'  title='说明<BR>共有文章： 1 篇'>下载</a>|1"));
    EXPECT_TRUE(list_of(page).starts_with("<dlist 1><r>1|"));
    EXPECT_EQ(row_ids(list_of(page)), "1");
    EXPECT_TRUE(has(value_of(page, "BestArticle"), "还没有推荐文章!"));
}

// The path follows the ancestor order stored in the parent string, root first. It does not follow
// the ids, which here shrink with depth.
TEST_P(ListingDynamic, ThePathRunsFromTheRootWhateverTheAncestorsIds) {
    // Moved categories: the deeper ancestor has the smaller id.
    add_class(300, "顶层", 300, 0, 0, "", 1);
    add_class(31, "中层", 300, 300, 1, "300", 1);
    add_class(30, "底层", 300, 31, 2, "300,31", 0);
    add_article(1, "深处文章", 30, 300);
    EXPECT_EQ(value_of(listing_page("classid=30"), "NowStats"),
              "<A HREF='/Article_Index.Asp'>首页</A>→<a href='?classid=300'>顶层</a>→<a href='?classid=31'>中层</a>→"
              "<a href='?classid=30'>底层</a>");
}

// There are 45 articles at twenty a page, giving three pages. Hits equal the id, and only article
// 1 is titled b.
TEST_P(ListingDynamic, PagesAreClampedAndOrdersNormalised) {
    add_many(1, 45, 12, 100);
    sql("update OV_Article set Hits = ID");
    sql("update OV_Article set title = 'a'");
    sql("update OV_Article set title = 'b' where ID = 1");
    struct Case {
        const char* query;
        const char* ids_start;  // the rows of the page shown
        const char* page_mark;
        const char* order;  // in the bar's links
    };
    // Worked cases: page 2 starts at id 25, and page 9 clamps to the last page, which holds 5 to
    // 1. Zero, negative and text pages give page 1. Any order other than the exact names falls
    // back to Indate. Under Title, b sorts before a in descending order, so article 1 leads.
    const Case cases[] = {
        {"classid=12", "45,44,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&page=2", "25,24,", "<font color=red>2</font>/3", "Indate"},
        {"classid=12&page=9", "5,4,3,2,1", "<font color=red>3</font>/3", "Indate"},
        {"classid=12&page=0", "45,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&page=-4", "45,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&page=abc", "45,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&order=title", "45,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&order=%3Cscript%3E", "45,", "<font color=red>1</font>/3", "Indate"},
        {"classid=12&order=Title", "1,45,44,", "<font color=red>1</font>/3", "Title"},
        {"classid=12&order=Hits&page=3", "5,4,3,2,1", "<font color=red>3</font>/3", "Hits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string list = list_of(listing_page(c.query));
        EXPECT_TRUE(row_ids(list).starts_with(c.ids_start)) << row_ids(list);
        EXPECT_TRUE(has(list, c.page_mark));
        EXPECT_TRUE(has(list, std::string("<form method=Post action=?classid=12&order=") + c.order + ">"));
        EXPECT_FALSE(has(list, "<script>"));
    }
    // Row numbers carry on across pages, so the first row of page 2 is row 21.
    EXPECT_TRUE(list_of(listing_page("classid=12&page=2")).starts_with("<dlist 12><r>21|"));
}

// Every bar link repeats the checked page, classid and order, and the GO form submits its page
// number to the same address.
TEST_P(ListingDynamic, PageBarLinksTheSamePageWithCheckedValues) {
    add_many(1, 45, 12, 100);
    const std::string middle = list_of(listing_page("classid=12&page=2&order=Hits"));
    EXPECT_TRUE(has(middle, "<font color='red'>下载</font> 共有 <font COLOR=#FF0000><strong>45</strong></font> 篇&nbsp;"
                            "<a href=?page=1&classid=12&order=Hits>首 页</a>&nbsp;<a href=?page=1&classid=12&order=Hits>"
                            "上一页</a>&nbsp;<a href=?page=3&classid=12&order=Hits>下一页</a>&nbsp;"
                            "<a href=?page=3&classid=12&order=Hits>尾 页</a>\r\n&nbsp;页次："));
    EXPECT_TRUE(has(middle, "<input name=page size=3> <input type=submit name=Submit value='GO'></td></tr></FORM>"
                            "</table>\r\n</foot>"));
    EXPECT_TRUE(has(list_of(listing_page("classid=12&page=1")), "篇&nbsp;首 页&nbsp;上一页&nbsp;<a href=?page=2"));
    EXPECT_TRUE(has(list_of(listing_page("classid=12&page=3")), "上一页</a>&nbsp;下一页&nbsp;尾 页"));
}

// A classid that is not a whole number yields only the error text, with no page frame. An unknown
// whole number yields the not-found text.
TEST_P(ListingDynamic, BadRequestValuesGiveTheErrorText) {
    for (const char* classid : {"abc", "1.5", "%3Cscript%3Ealert(1)%3C%2Fscript%3E", "1%20or%201=1"}) {
        SCOPED_TRACE(classid);
        EXPECT_EQ(listing_page(std::string("classid=") + classid), "错误的系统参数!ID必须是数字");
    }
    EXPECT_EQ(listing_page("classid=999"), "Sorry！没有找到任何文章信息。或者您选择了错误的系统参数!");
}

TEST_P(ListingDynamic, EmptyCategoryShowsOnlyTheNotFoundText) {
    EXPECT_EQ(list_of(listing_page("classid=12")), kNoArticle);
}

// In static mode the public page still answers, with the static pages'
// list head and links and its own top menu.
TEST_P(ListingDynamic, StaticModeUsesTheStaticLinks) {
    // In static mode the page still answers, with the static list head and links. The top menu
    // stays dynamic because this page itself is dynamic.
    set_mode("0");
    add_article(1, "下载文章", 12, 100);
    const std::string page = listing_page("classid=12");
    EXPECT_EQ(value_of(page, "TopMeun"), "TOP-DYNAMIC");
    EXPECT_TRUE(value_of(page, "NowStats").ends_with("<a href='/Listing/Catalog12/Listing_Indate_Desc_1.html'>下载</a>"));
    const std::string list = list_of(page);
    EXPECT_TRUE(list.starts_with("<list 12><r>1|"));
    EXPECT_TRUE(has(list, "<A HREF='/Article/Catalog12/1.html'>下载文章</a> "));
}

// No "{$" left in the page means every template slot was replaced. The & in the order link comes
// out as &amp; in the default skin's markup.
TEST_P(ListingDynamic, DefaultSkinFillsEverySlot) {
    const auto& skin = site::default_skin();
    sql("delete from OV_Template");
    add_template(1, skin.name, skin.main_style);
    set_listing_template(skin.pages.at("temp_listing"));
    add_article(1, "下载文章", 12, 100, "isCommend, isImg, images", "1, 1, '/up/a.png'");
    const std::string page = listing_page("classid=1");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE HTML PUBLIC"));
    EXPECT_TRUE(has(page, "<a href=\"?classid=1&amp;order=Hits\">浏览次数</a>"));
    EXPECT_TRUE(has(page, "<img src='/up/a.png' width='120' height='90' border='0'>"));
    EXPECT_TRUE(page.ends_with("</html>"));
    EXPECT_FALSE(has(page, "{$"));
}

ORVANE_ON_BOTH_ENGINES(ListingDynamic);

}  // namespace
