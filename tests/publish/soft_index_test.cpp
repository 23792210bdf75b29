// The software home page: skeleton slots, every block, counters, friend
// links, and the generator page / public page in both page modes.
#include <gtest/gtest.h>

#include "publish/lists_fixture.h"

namespace {

// Every test starts in dynamic mode, so home_page returns the rendered page; the static-mode test
// switches back through its own settings.
class SoftIndex : public testing_support::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        // The early return keeps a skipped run from changing settings.
        if (IsSkipped()) return;
        dynamic_mode();
    }
};

// A head of 49 characters keeps the site's head slots; one of 50 replaces them. An empty foot slot
// keeps the site foot, and a non-empty one replaces it.
TEST_P(SoftIndex, HeadAndFootComeFromTheIndexTemplateOrTheSite) {
    struct Case {
        std::string head, foot;
        bool site_head, site_foot;
    };
    // h49 and h50 lie on either side of the length at which the index template's own head takes
    // over.
    const std::string h49(49, 'h'), h50(50, 'h');
    const Case cases[] = {
        {h49, "", true, true},
        {h50, "", false, true},
        {"", "<index-foot>", true, false},
    };
    for (const auto& c : cases) {
        // The head goes into the first slot and the foot into the sixth; the body in between stays
        // fixed.
        use_templates({}, {}, {c.head, "\nbody\n", "", "", "", c.foot});
        const std::string page = home_page();
        // This check and the next are mirrors: exactly one of the two heads starts the page. The
        // streamed size shows which case failed.
        EXPECT_EQ(page.starts_with("<main0><main1><main2><main3 首页|首页>"), c.site_head) << c.head.size();
        EXPECT_EQ(page.starts_with(h50), !c.site_head) << c.head.size();
        EXPECT_EQ(has(page, "<main4 TOP-DYNAMIC>"), c.site_foot);
        EXPECT_EQ(has(page, "<index-foot>"), !c.site_foot);
    }
}

TEST_P(SoftIndex, AnEmptySiteShowsTheStandIns) {
    const std::string page = home_page();
    const std::pair<const char*, const char*> expected[] = {
        {"DayNewSoft", "还没有更新软件!"},
        {"CommendSoft", "还没有推荐软件!"},
        {"NewArticle", "还没有最新文章!"},
        {"BestArticle", "还没有推荐文章!"},
        {"Message", "没有公告!"},
        {"SoftImage", "<img src='/images/NoPic.jpg' width='100' height='80' border='0'>"},
        {"Statistic", "soft=0;today=0;down=0;size=0;art=0;arttoday=0;arthits=0;users=0"},
        {"Width", "900"},
        {"TopMeun", "TOP-DYNAMIC"},
    };
    // The streamed name shows which placeholder failed.
    for (const auto& [name, v] : expected) EXPECT_EQ(value_of(page, name), v) << name;
    EXPECT_FALSE(has(page, "{$"));
}

// Record 1 is old, recommended and pinned; 2 is newer and recommended; 3 is the newest and
// recommended but locked; 4 is not recommended and has an image.
TEST_P(SoftIndex, SoftwareBlocksPinTheTopRecommendedAndSkipTheRecycleBin) {
    add_soft(1, "旧推荐", "isCommend = 1, isTop = 1, SoftTime = '2023-01-01 00:00:00'");
    add_soft(2, "新推荐", "isCommend = 1, SoftTime = '2024-05-01 00:00:00'");
    add_soft(3, "回收站", "isCommend = 1, isLock = 1, SoftTime = '2024-06-01 00:00:00', softimg = '/bin.png'");
    add_soft(4, "有图", "softimg = '/p.png', SoftTime = '2024-04-01 00:00:00'");
    const std::string page = home_page();
    const std::string commend = value_of(page, "CommendSoft");
    // The pinned record leads the list in red even though record 2 is newer.
    EXPECT_TRUE(commend.starts_with("<s><FONT color=red><A HREF='/Software.asp?id=1' title='旧推荐1.0' "
                                    "class='TableLink'>旧推荐1.0 </A></Font>|"))
        << commend;
    EXPECT_TRUE(has(commend, "<s><A HREF='/Software.asp?id=2'"));
    // 2024-05-01 shows as the unpadded month/day "5/1", followed by zero hits.
    EXPECT_TRUE(has(commend, "|<FONT color=#999999>5/1</FONT >|0</s>")) << commend;
    // Records 1 and 2 only; locked record 3 is left out.
    EXPECT_EQ(count_of(commend, "<s>"), 2);
    const std::string latest = value_of(page, "DayNewSoft");
    // The latest list holds the three unlocked records, newest first: 2 (May), 4 (April), 1
    // (January). The pin does not move record 1 up here.
    EXPECT_EQ(count_of(latest, "<s>"), 3);
    // The closing quote keeps id=1 from matching a longer id.
    const auto at = [&](const char* id) { return latest.find(std::string("/Software.asp?id=") + id + "'"); };
    EXPECT_TRUE(at("2") < at("4") && at("4") < at("1")) << latest;
    for (const char* block : {"CommendSoft", "DayNewSoft", "SoftImage", "SoftType"})
        EXPECT_FALSE(has(value_of(page, block), "回收站")) << block;
    // Record 4 is the only unlocked record with an image, so the strip holds one picture. Record
    // 3's image stays out.
    EXPECT_EQ(value_of(page, "SoftImage"),
              "<strip><pic><A HREF='/Software.asp?id=4' title='有图1.0' target=_blank><img src='/p.png' width='100' "
              "height='80' border='0'></A><A HREF='/Software.asp?id=4' title='有图1.0' target=_blank>有图1.0 </A></pic>"
              "</strip>");
}

TEST_P(SoftIndex, TypeBlocksFollowTheTypesOfTheSettings) {
    set_settings({{35, " A ,B,C,D"}});
    add_soft(1, "甲", "SoftType = 'A'");
    add_soft(2, "乙", "SoftType = 'C'");
    add_soft(3, "丙", "SoftType = 'A', isLock = 1");
    // With four types at two per row, rows break after B and after D.
    for (const char* per_row : {"", "0", "x"}) {  // all mean two blocks a row
        use_templates({}, {{12, per_row}});
        const std::string blocks = value_of(home_page(), "SoftType");
        const std::string b = "<th 2 /Latenew.Asp?type=B B 1><p align=center>还没有任何软件！</p><tf></TD>\r\n";
        EXPECT_TRUE(has(blocks, b + "</tr><tr>")) << per_row;
        // The break after the last block is followed by an empty row close and the table end.
        EXPECT_TRUE(has(blocks, "<tf></TD>\r\n</tr><tr> </TR>\r\n</TABLE>\r\n")) << per_row;
        EXPECT_EQ(count_of(blocks, "</tr><tr>"), 2);
        EXPECT_TRUE(has(blocks, "<th 1 /Latenew.Asp?type=A A 0><tr><A HREF='/Software.asp?id=1' title='软件名称:甲1.0"));
        EXPECT_FALSE(has(blocks, "丙"));
    }
    // At three per row, four blocks break once.
    use_templates({}, {{12, "3"}});
    EXPECT_EQ(count_of(value_of(home_page(), "SoftType"), "</tr><tr>"), 1);  // after the third block
    // A single space yields no types, so only the table frame is left.
    set_settings({{35, " "}});  // no types: an empty table
    EXPECT_EQ(value_of(home_page(), "SoftType"),
              "<TABLE width=\"100%\" cellSpacing=3 cellPadding=0 border=0 class=tablestyle>\r\n <TR vAlign=top>\r\n"
              " </TR>\r\n</TABLE>\r\n");
}

// Message 3, with statid 2, is left out. Pinned message 1 comes first although it is the oldest.
// Dates are shown unpadded, as in "2023-1-1".
TEST_P(SoftIndex, AnnouncementsNewestFirstPinnedOnTop) {
    sql("insert into OV_Message (id, title, statid, postime, isTop) values (1, '置顶', 0, '2023-01-01 00:00:00', 1)");
    sql("insert into OV_Message (id, title, statid, postime, isTop) values (2, '新公告', 1, '2024-01-01 00:00:00', 0)");
    sql("insert into OV_Message (id, title, statid, postime, isTop) values (3, '文章公告', 2, '2024-02-01 00:00:00', 0)");
    const std::string box = value_of(home_page(), "Message");
    EXPECT_EQ(box,
              "<m><A HREF=\"javascript:openScript('/message.asp?id=1',500,400)\" title='置顶'>置顶 </A>|"
              "<FONT color=#999999>2023-1-1</FONT ></m>"
              "<m><A HREF=\"javascript:openScript('/message.asp?id=2',500,400)\" title='新公告'>新公告 </A>|"
              "<FONT color=#999999>2024-1-1</FONT ></m>");
}

// 1048576 + 524288 = 1572864 KB, which is 1.5 GB. Downloads are 10 + 5 = 15. Locked record 3 and
// locked article 2 count nowhere, so art is 1 and arthits is 7.
TEST_P(SoftIndex, CountersLeaveOutTheRecycleBin) {
    // 1.5 GB in KB, split over two records; the bin's record counts nowhere.
    add_soft(1, "一", "SoftSize = 1048576, Hits = 10");
    add_soft(2, "二", "SoftSize = 524288, Hits = 5");
    add_soft(3, "三", "SoftSize = 999999, Hits = 100, isLock = 1");
    sql("insert into OV_Article (id, classid, ClassName, title, Hits, isLock) values (1, 4, '教程', '文一', 7, 0)");
    sql("insert into OV_Article (id, classid, ClassName, title, Hits, isLock) values (2, 4, '教程', '文二', 9, 1)");
    sql("insert into OV_User (username) values ('u1')");
    EXPECT_EQ(value_of(home_page(), "Statistic"),
              "soft=2;today=0;down=15;size=1.5;art=1;arttoday=1;arthits=7;users=1");
}

// Locked link 2 never appears. Link 1 is a text link whose title is its readme. Link 3 is a logo
// whose alt joins its name and readme with a full-width colon.
TEST_P(SoftIndex, FriendLinksFollowSettingSeventeen) {
    sql("insert into OV_Link (linkid, Linkname, readme, lurl, islogo, isLock) values (1, '甲站', '说明', 'http://a.example/', 0, 0)");
    sql("insert into OV_Link (linkid, Linkname, readme, lurl, islogo, isLock) values (2, '锁定', '', 'http://b.example/', 0, 1)");
    sql("insert into OV_Link (linkid, Linkname, readme, lurl, logo, islogo, isLock) values (3, '乙站', '图', "
        "'http://c.example/', '/logo.gif', 1, 0)");
    struct Case {
        std::string setting, start;
        std::string expected;
    };
    const std::string full =
        "<table align=center width=98% ><tr><td width=\"13%\"><a href=\"http://a.example/\" target=_blank "
        "title=\"说明\">甲站</a></td><tr><td align=center colspan=8><hr align=center size=1 color=#CECECE></td></tr>"
        "<tr><td width=\"13%\"><a href=\"http://c.example/\" target=_blank><img src=\"/logo.gif\" border=0 "
        "alt=\"乙站：图\" height=31 width=88></a></td></table>";
    // Setting 17 set to "1" shows the links; "0" or an empty value gives an empty block whatever
    // the start value.
    const Case cases[] = {
        {"1", "9", full},
        {"1", "1", full},  // a start inside the first row still opens a row
        {"0", "9", ""},
        {"", "9", ""},
    };
    for (const auto& c : cases) {
        set_settings({{17, c.setting}});
        use_templates({}, {{10, c.start}});
        EXPECT_EQ(value_of(home_page(), "FriendLink"), c.expected) << c.setting << "/" << c.start;
    }
}

// Non-numeric, zero and negative counts in both template sets still list record 1 in each block,
// so they fall back to defaults rather than emptying the blocks.
TEST_P(SoftIndex, BrokenCountsFallBackToDefaults) {
    add_soft(1, "一", "softimg = '/p.png'");
    use_templates({{22, "abc"}, {25, "0"}, {19, "-3"}}, {{0, "x"}, {5, "0"}});
    const std::string page = home_page();
    EXPECT_TRUE(has(value_of(page, "DayNewSoft"), "id=1'"));
    EXPECT_TRUE(has(value_of(page, "SoftImage"), "/p.png"));
    EXPECT_TRUE(has(value_of(page, "SoftType"), "id=1'"));
}

TEST_P(SoftIndex, StaticModeWritesTheFileOfSettingSix) {
    // Setting 5 at "0" overrides the fixture's dynamic mode; setting 6 names the written file.
    set_settings({{5, "0"}, {6, "home.html"}});
    add_soft(1, "一");
    const std::string out = generator("OrvaneAsp.Create_SoftIndex", "Init_IndexHtml");
    EXPECT_TRUE(has(out, "生成下载首页成功!"));
    // After a success, the generator refreshes to the category generator after two seconds.
    EXPECT_TRUE(has(out, "content=\"2;url=Create_Sorting.Asp\""));
    const std::string file = file_text("home.html");
    EXPECT_TRUE(file.starts_with("<main0>"));
    // The written file uses static links for records and type lists, plus the static top menu.
    EXPECT_TRUE(has(value_of(file, "DayNewSoft"), "/Software/Catalog1/1.html"));
    EXPECT_TRUE(has(value_of(file, "SoftType"), "<th 1 /Software/Latenew0.html A 0>"));
    EXPECT_EQ(value_of(file, "TopMeun"), "TOP-STATIC");

    // In static mode the public page redirects to the file named by setting 6, rooted at "/".
    home_page();
    EXPECT_EQ(redirect_url(), "/home.html");
}

// The fixture's dynamic mode stays on. The generator refuses and writes no file, and the public
// page renders directly with no redirect.
TEST_P(SoftIndex, DynamicModeRendersAndRefusesToWrite) {
    set_settings({{6, "index.html"}});
    const std::string out = generator("OrvaneAsp.Create_SoftIndex", "Init_IndexHtml");
    EXPECT_TRUE(has(out, "对不起!你选择动态ASP程序"));
    EXPECT_FALSE(has(out, "生成下载首页成功!"));
    EXPECT_FALSE(file_exists("index.html"));
    const std::string page = home_page();
    EXPECT_EQ(redirect_url(), "");
    EXPECT_TRUE(page.starts_with("<main0>"));
}

// The TEST_P cases need an instantiation of the suite, which this macro supplies.
ORVANE_ON_BOTH_ENGINES(SoftIndex);

}  // namespace
