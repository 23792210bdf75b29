// The latest, recommended and hot software lists: files written by the
// generator pages, the public pages, the page bar, and request values.
#include <gtest/gtest.h>

#include "publish/lists_fixture.h"

namespace {

class NewCommend : public testing_support::ListsTest {
protected:
    // n records with pictures, newest last id; the bin holds one more.
    void add_pictured(int n) {
        // Record id gets picture /p<id>.png, Hits equal to id and a SoftTime whose seconds are the
        // id, with a zero added below 10 (id 5 gives '2024-01-01 00:00:05'), so the highest id is
        // both the newest and the most hit.
        for (int id = 1; id <= n; ++id)
            add_soft(id, "软件" + std::to_string(id),
                     "softimg = '/p" + std::to_string(id) + ".png', Hits = " + std::to_string(id) +
                         ", SoftTime = '2024-01-01 00:00:" + (id < 10 ? "0" : "") + std::to_string(id % 60) + "'");
    }
    // The count comes back as text so callers compare it with strings such as "20"; only the
    // opening "<tag>" marker is counted.
    static std::string rows_of(const std::string& page, const std::string& tag) {
        return std::to_string(count_of(page, "<" + tag + ">"));
    }
};

TEST_P(NewCommend, LatestPagesOnePerTypeAndTheSelectedItem) {
    // Setting 35 lists the types with stray spaces; the pages expect them trimmed to A, B and C,
    // in that order.
    set_settings({{35, "A, B ,C"}});
    add_soft(1, "甲", "SoftType = 'A'");
    add_soft(2, "乙", "SoftType = 'B'");
    // Record 3 has type B but is in the bin (isLock = 1), so B's page shows only record 2.
    add_soft(3, "丙", "SoftType = 'B', isLock = 1");
    const std::string out = lists_generator("Init_CreateLateNew");
    EXPECT_TRUE(has(out, "生成最近更新软件的HTML页完成!"));
    EXPECT_TRUE(has(out, "content=\"2;url=Create_Sorting.Asp\""));
    for (const char* f : {"Software/Latenew0.html", "Software/Latenew1.html", "Software/Latenew2.html",
                          "Software/Latenew.html"})
        EXPECT_TRUE(file_exists(f)) << f;
    // Only three types are configured, so the per-type pages stop at Latenew2.
    EXPECT_FALSE(file_exists("Software/Latenew3.html"));

    const std::string b = file_text("Software/Latenew1.html");
    EXPECT_TRUE(b.starts_with("<main0><main1><main2><main3 B|B>")) << b;
    EXPECT_TRUE(has(b, "<menu all=Latenew.html><item selected name=A url=Latenew0.html>"
                       "<item selected name=B url=Latenew1.html><item  name=C url=Latenew2.html><list>"));
    // A static row links to /Software/Catalog1/<id>.html, shows name plus version "1.0" and prints
    // the date without leading zeros.
    EXPECT_TRUE(has(b, "<row><a href='/Software/Catalog1/2.html'>乙1.0</A>|2024-1-1|"
                       "<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html'>工具</a></row>"));
    EXPECT_EQ(count_of(b, "<row>"), 1);  // the bin's record is left out
    EXPECT_TRUE(has(b, "<main4 TOP-STATIC>"));
    // Type C has no records, so its page holds the empty-list message once instead of rows.
    EXPECT_EQ(count_of(file_text("Software/Latenew2.html"), "还没有找到任何软件！"), 1);

    const std::string all = file_text("Software/Latenew.html");
    EXPECT_TRUE(has(all, "<main3 最近更新软件|最近更新软件>"));
    // The page for all types holds records 1 and 2; the bin record is still left out and no menu
    // item is marked.
    EXPECT_EQ(count_of(all, "<row>"), 2);
    EXPECT_EQ(count_of(all, "selected"), 0);
    // "{$" left in a page would be a placeholder that was never filled.
    for (const char* f : {"Software/Latenew0.html", "Software/Latenew1.html", "Software/Latenew.html"})
        EXPECT_FALSE(has(file_text(f), "{$")) << f;
}

// With 31 at 20, 46 rows split into pages of 20, 20 and 6, so Commend_4 is never written.
TEST_P(NewCommend, RecommendedFilesArePagedFromOneRead) {
    use_templates({{30, "100"}, {31, "20"}});
    add_pictured(45);
    // Recommended and pictured, but in the bin, so it must not appear.
    add_soft(46, "回收站", "softimg = '/bin.png', isCommend = 1, isLock = 1");
    // Recommended without a picture: it is listed with the NoPic image, and its Content loses its
    // tags ("<b>说明</b>文字" shows as "说明文字").
    add_soft(47, "无图推荐", "isCommend = 1, Content = '<b>说明</b>文字'");
    add_soft(48, "普通");  // neither recommended nor pictured
    EXPECT_TRUE(has(lists_generator("Init_CreateCommend"), "生成推荐软件的HTML页完成!"));
    // 46 records: the 45 pictured ones and the recommended one without a picture.
    EXPECT_EQ(rows_of(file_text("Software/Commend_1.html"), "crow"), "20");
    EXPECT_EQ(rows_of(file_text("Software/Commend_2.html"), "crow"), "20");
    EXPECT_EQ(rows_of(file_text("Software/Commend_3.html"), "crow"), "6");
    EXPECT_FALSE(file_exists("Software/Commend_4.html"));

    const std::string first = file_text("Software/Commend_1.html");
    EXPECT_TRUE(has(first, "<main3 推荐软件|推荐软件>"));
    // The first page starts with the newest record, id 45.
    EXPECT_TRUE(has(first, "<img src=\"/p45.png\" width='120'  height='90' border=0>\r\n| |"));
    // On the first page "首 页" and "上一页" are plain text; the next and last links use lower-case
    // commend_N.html names.
    EXPECT_TRUE(has(first, "46个&nbsp;&nbsp;首 页&nbsp;&nbsp;上一页&nbsp;&nbsp;<a href=commend_2.html>下一页</a>"
                           "&nbsp;&nbsp;<a href=commend_3.html>尾 页</a>"));
    EXPECT_TRUE(has(first, "<option value='commend_1.html' selected >第1页</option>"));
    const std::string last = file_text("Software/Commend_3.html");
    EXPECT_TRUE(has(last, "<a href=commend_1.html>首 页</a>&nbsp;&nbsp;<a href=commend_2.html>上一页</a>"
                          "&nbsp;&nbsp;下一页&nbsp;&nbsp;尾 页 \r\n&nbsp;页次：<strong><font color=red>3</font>/3"
                          "</strong>页&nbsp;<b>20</b>个/页"));
    // The oldest record closes the last page.
    EXPECT_TRUE(has(last, "<crow><a href='/Software/Catalog1/47.html'>无图推荐1.0</A> |<img src=\"/images/NoPic.jpg\"  "
                           "width='120'  height='90' border=0>\r\n|<font color=red>推荐</font>|说明文字 |"));
    // No page may hold the bin record, the plain record 48 or an unfilled placeholder.
    for (int k = 1; k <= 3; ++k) {
        const std::string page = file_text("Software/Commend_" + std::to_string(k) + ".html");
        EXPECT_FALSE(has(page, "回收站")) << k;
        EXPECT_FALSE(has(page, "普通")) << k;
        EXPECT_FALSE(has(page, "{$")) << k;
    }
}

// With 33 at 3 and 34 at 2, at most 3 rows are taken at 2 a page.
TEST_P(NewCommend, HotFilesByHitsAndNoFileWithoutRows) {
    use_templates({{33, "3"}, {34, "2"}});
    EXPECT_TRUE(has(lists_generator("Init_CreateHotSoft"), "生成热门软件的HTML页完成!"));
    // Even on an empty table the run reports success, but no hot or recommended file is written
    // without rows.
    EXPECT_FALSE(file_exists("Software/Hotsoft_1.html"));
    lists_generator("Init_CreateCommend");
    EXPECT_FALSE(file_exists("Software/Commend_1.html"));

    // Record 9 has 999 hits but is in the bin, so the list still starts with record 5 and its 5
    // hits.
    add_pictured(5);
    add_soft(9, "回收站", "Hits = 999, isLock = 1");
    lists_generator("Init_CreateHotSoft");
    const std::string first = file_text("Software/Hotsoft_1.html");
    // The title attribute repeats name plus version, and the hit count closes the row.
    EXPECT_TRUE(has(first, "<hhead><hrow><a href='/Software/Catalog1/5.html' title='软件51.0'>软件51.0</A>|"
                           "<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html'>工具</a>|5</hrow><hrow>"));
    EXPECT_TRUE(has(first, "<a href=Hotsoft_2.html>下一页</a>"));
    EXPECT_EQ(rows_of(file_text("Software/Hotsoft_2.html"), "hrow"), "1");  // 3 taken, 2 a page
    EXPECT_FALSE(file_exists("Software/Hotsoft_3.html"));
    EXPECT_FALSE(has(first, "回收站"));
}

TEST_P(NewCommend, GeneratorsRefuseInDynamicMode) {
    add_pictured(2);
    for (const char* mode : {"1", "2", "x"}) {
        set_settings({{5, mode}});
        for (const char* entry : {"Init_CreateLateNew", "Init_CreateCommend", "Init_CreateHotSoft"}) {
            const std::string out = lists_generator(entry);
            EXPECT_TRUE(has(out, "对不起!你选择动态ASP程序,不能生成HTML文件")) << entry << mode;
            EXPECT_FALSE(has(out, "完成!")) << entry << mode;
        }
    }
    // None of the three generators in any of the three modes may leave a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(host.www() / "Software"));
}

// 45 records at 20 a page give 3 pages, the last holding 5. A page past the end (9) is taken as
// the last page. Text, negative, zero, fractional, injected or overflowing values fall back to
// page 1.
TEST_P(NewCommend, DynamicPagesTakeOnlyCheckedRequestValues) {
    dynamic_mode();
    use_templates({{30, "100"}, {31, "20"}, {33, "100"}, {34, "20"}});
    add_pictured(45);
    struct Case {
        std::string query;
        long page;
    };
    const Case cases[] = {
        {"page=9", 3}, {"page=2", 2}, {"", 1}, {"page=abc", 1}, {"page=-2", 1},
        {"page=0", 1}, {"page=2.5", 1}, {"page=1%20or%201=1", 1}, {"page=99999999999", 1},
    };
    for (const auto& c : cases) {
        for (const char* entry : {"CommendSoft", "HotSoftList"}) {
            const std::string page = public_page("OrvaneAsp.Create_NewCommend", entry, c.query);
            const std::string mark = "<font color=red>" + std::to_string(c.page) + "</font>/3";
            EXPECT_TRUE(has(page, mark)) << entry << " " << c.query;
            // The tag follows the entry's first letter: "CommendSoft" counts crow, "HotSoftList"
            // counts hrow.
            EXPECT_EQ(count_of(page, std::string("<") + (entry[0] == 'C' ? "crow" : "hrow") + ">"), c.page == 3 ? 5 : 20)
                << entry << " " << c.query;
            EXPECT_TRUE(has(page, "<main4 TOP-DYNAMIC>"));
        }
    }
    const std::string second = public_page("OrvaneAsp.Create_NewCommend", "CommendSoft", "page=2");
    // Dynamic pages link by ?page=N, and page 2's first and previous links both lead to page 1.
    EXPECT_TRUE(has(second, "<a href=?page=1>首 页</a>&nbsp;&nbsp;<a href=?page=1>上一页</a>"));
    // Page 1 holds ids 45 down to 26, newest first, so id 25 heads page 2 and links to
    // /Software.asp?id=25.
    EXPECT_TRUE(has(second, "<a href='/Software.asp?id=25'>"));
    EXPECT_TRUE(has(second, "<img src=\"/p25.png\"  width='120'"));  // two spaces on the dynamic page
}

// Only a configured type selects a list; any other value shows the whole list with both rows.
TEST_P(NewCommend, LatestTypeMustBeAConfiguredOne) {
    dynamic_mode();
    add_soft(1, "甲", "SoftType = 'A'");
    add_soft(2, "乙", "SoftType = 'B'");
    struct Case {
        std::string query, title;
        int rows;
    };
    // " B " with spaces is trimmed to B; an unknown type, script text, quote injection and an
    // empty query all fall back to the whole list.
    const Case cases[] = {
        {"type=B", "B", 1},
        {"type=%20B%20", "B", 1},
        {"type=Z", "最近更新软件", 2},
        {"type=%3Cscript%3Ealert(1)%3C/script%3E", "最近更新软件", 2},
        {"type=B'%20or%20'1'='1", "最近更新软件", 2},
        {"", "最近更新软件", 2},
    };
    for (const auto& c : cases) {
        const std::string page = public_page("OrvaneAsp.Create_NewCommend", "LateNewSoft", c.query);
        EXPECT_TRUE(has(page, "<main3 " + c.title + "|" + c.title + ">")) << c.query;
        EXPECT_EQ(count_of(page, "<row>"), c.rows) << c.query;
        // The type value is never written back into the page as markup.
        EXPECT_FALSE(has(page, "<script>")) << c.query;
        EXPECT_FALSE(has(page, "{$")) << c.query;
    }
    const std::string b = public_page("OrvaneAsp.Create_NewCommend", "LateNewSoft", "type=B");
    // The dynamic menu links to Latenew.Asp for all types and to ?type=X for each one.
    EXPECT_TRUE(has(b, "<menu all=Latenew.Asp><item selected name=A url=?type=A><item selected name=B url=?type=B>"
                       "<item  name=C url=?type=C>"));
    EXPECT_TRUE(has(b, "<a href='/Software.asp?id=2'>乙1.0</A>"));
}

// With settings left as they are, the latest and recommended pages send the visitor to the
// generated files, dropping the type query; the hot list is rendered in place with static links.
TEST_P(NewCommend, StaticModePublicPagesRedirectExceptHot) {
    add_pictured(1);
    public_page("OrvaneAsp.Create_NewCommend", "LateNewSoft", "type=A");
    EXPECT_EQ(redirect_url(), "/Software/Latenew.html");
    public_page("OrvaneAsp.Create_NewCommend", "CommendSoft");
    EXPECT_EQ(redirect_url(), "/Software/Commend_1.html");
    const std::string hot = public_page("OrvaneAsp.Create_NewCommend", "HotSoftList");
    EXPECT_EQ(redirect_url(), "");
    EXPECT_TRUE(has(hot, "<a href='/Software/Catalog1/1.html'"));
    EXPECT_TRUE(has(hot, "<main4 TOP-STATIC>"));
}

TEST_P(NewCommend, BrokenCountsDoNotStopThePages) {
    add_pictured(25);
    // Counts that are not numbers, zero or negative must not stop generation.
    use_templates({{29, "x"}, {30, "0"}, {31, "0"}, {33, "abc"}, {34, "-1"}});
    lists_generator("Init_CreateCommend");
    lists_generator("Init_CreateHotSoft");
    lists_generator("Init_CreateLateNew");
    EXPECT_EQ(rows_of(file_text("Software/Commend_2.html"), "crow"), "5");  // 20 a page by default
    EXPECT_EQ(rows_of(file_text("Software/Hotsoft_2.html"), "hrow"), "5");
    // The latest list still shows all 25 records although setting 29 is not a number.
    EXPECT_EQ(rows_of(file_text("Software/Latenew.html"), "row"), "25");

    dynamic_mode();
    // All records are deleted first, so page 4 is asked of an empty list: no head, but the footer
    // with a count of 0 still shows.
    const std::string empty_site_page = [&] {
        sql("delete from OV_SoftInfo");
        return public_page("OrvaneAsp.Create_NewCommend", "CommendSoft", "page=4");
    }();
    EXPECT_FALSE(has(empty_site_page, "<chead>"));
    EXPECT_TRUE(has(empty_site_page, "<cfoot>"));
    EXPECT_TRUE(has(empty_site_page, "0个&nbsp;&nbsp;首 页"));
}

ORVANE_ON_BOTH_ENGINES(NewCommend);

}  // namespace
