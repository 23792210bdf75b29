// The dynamic category page "Sorting.asp": request values, the page it
// shows, its page bar, and the default skin's category template.
#include <gtest/gtest.h>

#include "publish/sorting_fixture.h"

namespace {

// Runs the category page in dynamic mode and reads its list slot.
class SortingDynamic : public testing_support::SortingTest {
protected:
    void SetUp() override {
        SortingTest::SetUp();
        if (IsSkipped()) return;
        // "1" selects the dynamic pages; StaticModeRedirectsToTheHomePage switches to "0".
        set_mode("1");
    }
    static std::string list_of(const std::string& page) { return value_of(page, "SortingList"); }
};

TEST_P(SortingDynamic, WithoutCategoryListsAllSoftwareUnderRootCategories) {
    add_soft(1, "工具一", 11, 100);
    add_soft(2, "游戏一", 20, 200);
    add_soft(3, "回收站", 12, 100);
    // Locking record 3 removes it from both the list and the counts of root category 100.
    sql("update OV_SoftInfo set isLock = 1 where softid = 3");
    const std::string page = sorting_page("");
    EXPECT_EQ(value_of(page, "Title"), "软件列表");
    EXPECT_EQ(value_of(page, "NowStats"), "软件列表");
    EXPECT_EQ(value_of(page, "SortID"), "");
    EXPECT_EQ(value_of(page, "TopMeun"), "TOP-DYNAMIC");
    EXPECT_EQ(value_of(page, "Sorting"),
              "<box><s><A href='?sortid=100'  title='说明<BR>共有软件： 1 个'>软件</a>|1</s>"
              "<s><A href='?sortid=200'  title='说明<BR>共有软件： 1 个'>游戏</a>|1</s></box>");
    const std::string list = list_of(page);
    EXPECT_TRUE(list.starts_with("<dlist ><r><img src='/images/arrow.gif' align='absmiddle'> "
                                 "<A HREF='/Software.asp?id=2' class=SoftTopic>游戏一 1.0</a> |"));
    // The rows run newest id first: 2, then 1.
    EXPECT_EQ(row_ids(list), "2,1");
    EXPECT_TRUE(has(list, "共有 <font COLOR=#FF0000><strong>2</strong></font> 个"));
}

TEST_P(SortingDynamic, CategoryPageShowsItsScopeAndLinks) {
    add_soft(1, "网络工具", 11, 100);
    add_soft(2, "其他", 20, 200);
    const std::string page = sorting_page("sortid=1");
    EXPECT_EQ(value_of(page, "Title"), "工具");
    EXPECT_EQ(value_of(page, "SortID"), "1");
    // The path starts at root category 100 and ends at category 1 itself.
    EXPECT_TRUE(has(value_of(page, "NowStats"), "<a href='?sortid=100'>软件</a>→"));
    EXPECT_TRUE(value_of(page, "NowStats").ends_with("<a href='?sortid=1'>工具</a>"));
    EXPECT_TRUE(has(value_of(page, "Sorting"), "<A href='?sortid=11'  title='说明<BR>共有软件： 1 个'>网络</a>|1"));
    EXPECT_TRUE(list_of(page).starts_with("<dlist 1>"));
    // Category 1 covers its subcategory 11 but not record 2 under root 200.
    EXPECT_EQ(row_ids(list_of(page)), "1");
}

TEST_P(SortingDynamic, PagesAreClampedAndTheBarEchoesCheckedValues) {
    // 45 records at 20 per page make 3 pages: page 1 starts at id 45, page 2 at 25 and page 3 at
    // 5.
    add_many(1, 45, 11, 100);
    struct Case {
        const char* query;
        const char* ids_start;  // the first row of the page shown
        const char* page_mark;
    };
    // A page past the end is clamped to 3; zero and non-numeric pages give 1. An unknown order
    // falls back to Indate and is never echoed.
    const Case cases[] = {
        {"sortid=11", "45,", "<font color=red>1</font>/3"},
        {"sortid=11&page=2", "25,", "<font color=red>2</font>/3"},
        {"sortid=11&page=9", "5,", "<font color=red>3</font>/3"},
        {"sortid=11&page=0", "45,", "<font color=red>1</font>/3"},
        {"sortid=11&page=abc", "45,", "<font color=red>1</font>/3"},
        {"sortid=11&page=2&order=%3Cscript%3E", "25,", "<font color=red>2</font>/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string list = list_of(sorting_page(c.query));
        EXPECT_TRUE(row_ids(list).starts_with(c.ids_start)) << row_ids(list);
        EXPECT_TRUE(has(list, c.page_mark));
        EXPECT_TRUE(has(list, "<form method=Post action=?sortid=11&order=Indate>"));
        EXPECT_FALSE(has(list, "<script>"));
    }
    // A known order such as Hits is kept in every link of the bar.
    const std::string middle = list_of(sorting_page("sortid=11&page=2&order=Hits"));
    EXPECT_TRUE(has(middle, "<a href=?page=1&sortid=11&order=Hits>首 页</a>&nbsp;<a href=?page=1&sortid=11&order=Hits>"
                            "上一页</a>&nbsp;<a href=?page=3&sortid=11&order=Hits>下一页</a>&nbsp;"
                            "<a href=?page=3&sortid=11&order=Hits>尾 页</a>"));
    EXPECT_TRUE(has(middle, "<input name=page size=3> <input type=submit name=Submit value='GO'></td></tr></FORM></table>"));
    // On the last page, "next" and "last" are plain text.
    EXPECT_TRUE(has(list_of(sorting_page("sortid=11&page=3")), "上一页</a>&nbsp;下一页&nbsp;尾 页"));
}

TEST_P(SortingDynamic, BadRequestValuesGiveTheErrorText) {
    // Letters, a fraction, markup and SQL text in sortid all get the same fixed text instead of a
    // page.
    for (const char* sortid : {"abc", "1.5", "%3Cscript%3Ealert(1)%3C%2Fscript%3E", "1%20or%201=1"}) {
        SCOPED_TRACE(sortid);
        const std::string page = sorting_page(std::string("sortid=") + sortid);
        EXPECT_EQ(page, "错误的系统参数!ID必须是数字");
    }
    // A numeric sortid without a category gets the not-found text.
    EXPECT_EQ(sorting_page("sortid=999"), "Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!");
}

TEST_P(SortingDynamic, EmptyCategoryShowsTheEmptyText) {
    // Category 12 has no records, so the list shows the empty text, and every entry of the bar is
    // plain text.
    const std::string list = list_of(sorting_page("sortid=12"));
    EXPECT_TRUE(list.starts_with("<dlist 12><p align=center>还没有找到任何软件！</p><foot>"));
    EXPECT_TRUE(has(list, "首 页&nbsp;上一页&nbsp;下一页&nbsp;尾 页"));
}

TEST_P(SortingDynamic, StaticModeRedirectsToTheHomePage) {
    // Setting 6 names the home page the redirect goes to, and clear_cache makes both settings take
    // effect.
    set_settings({{5, "0"}, {6, "index.html"}});
    clear_cache();
    sorting_page("sortid=1");
    EXPECT_EQ(redirect(), "/index.html");
}

TEST_P(SortingDynamic, DefaultSkinFillsEverySlot) {
    const auto& skin = site::default_skin();
    sql("delete from OV_Template");
    add_template(1, skin.name, skin.main_style);
    set_sorting_template(skin.pages.at("temp_Sorting"));
    add_soft(1, "网络工具", 11, 100, "softimg, Grades, content", "'/t.png', 4, '很好用的工具'");
    add_soft(2, "下载工具", 12, 100);
    const std::string page = sorting_page("sortid=1");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE HTML PUBLIC"));
    EXPECT_TRUE(has(page, "charset=gb2312"));
    EXPECT_TRUE(has(page, "<title>工具 - "));
    EXPECT_TRUE(has(page, "<A HREF='/Software.asp?id=1'><img src='/t.png' width='120' height='90' border='0'></a>"));
    // A grade of 4 becomes a star width of 4 × 20 percent.
    EXPECT_TRUE(has(page, "<i style=\"width:calc(4 * 20%)\"></i>"));
    EXPECT_TRUE(has(page, "很好用的工具"));
    EXPECT_TRUE(has(page, "<script src=\"/JS/SoftTop/ThisTop1.JS\"></script>"));
    EXPECT_TRUE(has(page, "<a href=\"?sortid=1&amp;order=Hits\">下载次数</a>"));
    EXPECT_TRUE(has(page, "<div class=\"sort-item\"><A href='?sortid=11'"));
    EXPECT_TRUE(page.ends_with("</html>"));
    EXPECT_FALSE(has(page, "{$"));
}

// Each TEST_P runs once for every parameter the macro supplies.
ORVANE_ON_BOTH_ENGINES(SortingDynamic);

}  // namespace
