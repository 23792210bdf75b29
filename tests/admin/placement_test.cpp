/*
 * Tests the ad placement members of the site object through the AdsTest fixture. Each test seeds
 * OV_AdColumn rows with add, calls a member such as BannerAds, AdsColumn or ScriptFixedAds by name
 * with a placement argument, and compares the markup it returns. The last test runs the RunAds
 * popup page and reads back its hit counter. Arguments that are not plain numbers give an empty
 * result in every case shown.
 */
#include <gtest/gtest.h>

#include "admin/ads_fixture.h"

using host::Variant;
using testing_support::RequestBuilder;

namespace {
using Placement = testing_support::AdsTest;
}  // namespace

// ---- placement texts ----

TEST_P(Placement, NewestAdOfThePlacementOrOfEveryPlacement) {
    // The second value is the placement, with 0 meaning shared. Worked: placement 1 sees the
    // shared 101 and 102 and its own locked 104, so the newest unlocked ad is 102. Placement 2
    // gets its own 103, dated after 102. Placement 0 picks among shared ads only, so it also gets
    // 102. 105 pops up for placement 3 but not for 1 or 0, and the shared 106 floats for both 5
    // and 0.
    add({101, 0, 1, 0, "2024-01-01 00:00:00"});
    add({102, 0, 1, 0, "2024-02-01 00:00:00"});
    add({103, 2, 1, 0, "2024-03-01 00:00:00"});
    add({104, 1, 1, 0, "2024-04-01 00:00:00", "说明", 1});  // locked
    add({105, 3, 0, 0, "2024-01-01 00:00:00"});
    add({106, 0, 4, 0, "2024-01-01 00:00:00"});
    const std::string popup =
        "<SCRIPT language=javascript>window.open(\"/runads.asp?id=105\",\"runads105\",\"toolbar=no,location=no,"
        "directories=no,status=no,menubar=no,scrollbars=no,width=468,height=60,top=50,left=80\");</script>\r\n";
    const std::string floating = "<SCRIPT LANGUAGE=JavaScript src=/js/floatads.js></SCRIPT>\r\n"
                                 "<div id='adfloatbox' style='position:absolute;'>" + image(106) + "</div>\r\n"
                                 "<SCRIPT LANGUAGE=JavaScript>adfloatbox()</SCRIPT>\r\n";
    struct Case {
        const char* member;
        Variant column;
        std::string expected;
    } cases[] = {
        {"BannerAds", 1, image(102)},  // the newer of the two shared ads; the locked one is left out
        {"BannerAds", 2, image(103)},
        {"BannerAds", 0, image(102)},
        {"BannerAds", "1) or (1=1", ""},
        {"RunScriptAds", 3, popup},
        {"RunScriptAds", 1, ""},
        {"RunScriptAds", 0, ""},
        {"ScriptFloatAds", 5, floating},
        {"ScriptFloatAds", 0, floating},
        {"ScriptFixedAds", 1, ""},
    };
    // Variant lets a case pass a number or a string; text() prints that value on failure.
    for (const auto& c : cases) EXPECT_EQ(call(c.member, {c.column}), c.expected) << c.member << " " << c.column.text();
}

// Only placement 2 has an ad, so placement 1 gets the default banner linking to the site root.
// Once SetupDir is set, both the link and the image path start with it.
TEST_P(Placement, DefaultBannerWhenThereIsNone) {
    add({101, 2, 1});
    EXPECT_EQ(call("BannerAds", {1}), "<a href='/' target=_blank><img src='/images/Banner.gif' border=0 width=468 "
                                      "height=60></a>");
    set_config("SetupDir", "/soft/");
    EXPECT_EQ(call("BannerAds", {3}), "<a href='/soft/' target=_blank><img src='/soft/images/Banner.gif' border=0 "
                                      "width=468 height=60></a>");
}

TEST_P(Placement, ImageFlashAndCodeMarkup) {
    // A row with an .swf path and sizes of 300 by 50 gives object and embed markup carrying those
    // sizes, all on one line.
    add({101, 0, 1, 1, "2024-01-01 00:00:00", "说明", 0, "/UploadPic/m.swf", 300, 50});
    const std::string flash = call("BannerAds", {1});
    EXPECT_TRUE(flash.starts_with("<object classid='clsid:D27CDB6E-AE6D-11cf-96B8-444553540000' codebase='")) << flash;
    for (const char* piece : {"#version=6,0,29,0' width='300' height='50'><param name='movie' value='/UploadPic/m.swf'>"
                              "<param name='quality' value='high'><embed src='/UploadPic/m.swf' quality='high' "
                              "pluginspage='",
                              "' type='application/x-shockwave-flash' width='300' height='50'></embed></object>"})
        EXPECT_TRUE(has(flash, piece)) << flash;
    EXPECT_EQ(flash.find('\n'), std::string::npos);

    // With LinkType 2 the Remark column becomes the output, unescaped. With AdsType 4 the same
    // code floats inside a bordered table sized 300 by 50.
    sql("update OV_AdColumn set LinkType = 2, Remark = '<iframe src=x></iframe>'");
    EXPECT_EQ(call("BannerAds", {1}), "<iframe src=x></iframe>");
    sql("update OV_AdColumn set AdsType = 4");
    EXPECT_TRUE(has(call("ScriptFloatAds", {1}), "<div id='adfloatbox' style='position:absolute;'><table border=0 "
                                                 "width='300' height='50'><tr><td class=AdsBorder><iframe src=x>"
                                                 "</iframe></td></tr></table></div>\r\n"));
}

TEST_P(Placement, ColumnAdsAreTheTwelveNewestEachFollowedByABreakAndATab) {
    // Odd i go to the shared placement 0 and even i to placement 3, each dated one day after the
    // last. Placement 3 sees all fifteen and keeps the twelve newest, ad15 down to ad4; placement
    // 0 sees only the eight odd ones. The locked 120, 121 of placement 5 and 122 of the other kind
    // are left out, and 122 alone answers a second argument of 3.
    for (int i = 1; i <= 15; ++i)
        add({100 + i, i % 2 ? 0 : 3, 2, 2, "2024-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 00:00:00",
             "ad" + std::to_string(i)});
    add({120, 3, 2, 2, "2025-01-01 00:00:00", "locked", 1});
    add({121, 5, 2, 2, "2025-01-01 00:00:00", "other placement"});
    add({122, 3, 3, 2, "2025-01-01 00:00:00", "content page"});
    std::string expected;
    for (int i = 15; i >= 4; --i) expected += "ad" + std::to_string(i) + "\r\n\t";
    EXPECT_EQ(call("AdsColumn", {3, 2}), expected);
    EXPECT_EQ(call("AdsColumn", {0, 2}), "ad15\r\n\tad13\r\n\tad11\r\n\tad9\r\n\tad7\r\n\tad5\r\n\tad3\r\n\tad1\r\n\t");
    EXPECT_EQ(call("AdsColumn", {3, 3}), "content page\r\n\t");
    EXPECT_EQ(call("AdsColumn", {3, 7}), "");
    EXPECT_EQ(call("AdsColumn", {3, "2 or 1=1"}), "");
}

TEST_P(Placement, FixedAdsFollowTheScroll) {
    // The shared fixed ad 107 answers placement 4. Each tick, the script moves the div by a tenth
    // of the scroll change, rounded away from zero.
    add({107, 0, 5, 0});
    const std::string expected =
        "<script language=\"JavaScript\">\r\nlastScrollY=0;\r\nfunction heartBeat(){ \r\n"
        "diffY=document.body.scrollTop; \r\npercent=.1*(diffY-lastScrollY); \r\n"
        "if(percent>0)percent=Math.ceil(percent); \r\nelse percent=Math.floor(percent); \r\n"
        "document.all.fixedad107.style.pixelTop+=percent;\r\n"
        "lastScrollY=lastScrollY+percent; \r\n} \r\n"
        "suspendcode107=\"<DIV id=fixedad107 style='left:20px;POSITION:absolute;TOP:110px;'>" + image(107) +
        "</div>\"\r\ndocument.write(suspendcode107); \r\n"
        "window.setInterval(\"heartBeat()\",1); \r\n</script>\r\n";
    EXPECT_EQ(call("ScriptFixedAds", {4}), expected);

    // 108 belongs to placement 4 only. Its line comes before 107's, and it sits at right:30px
    // where 107 sits at left:20px. Placement 3 still gets the one-ad script.
    add({108, 4, 6, 1, "2024-02-01 00:00:00"});
    const std::string both = call("ScriptFixedAds", {4});
    EXPECT_TRUE(has(both, "document.all.fixedad108.style.pixelTop+=percent;\r\ndocument.all.fixedad107")) << both;
    EXPECT_TRUE(has(both, "\r\n suspendcode108=\"<DIV id=fixedad108 style='right:30px;POSITION:absolute;TOP:120px;'>"
                          "<object classid=")) << both;
    EXPECT_EQ(call("ScriptFixedAds", {3}), expected);
}

TEST_P(Placement, CodeInsideAScriptStringCannotEndIt) {
    // Inside the script string, quotes and backslashes get a backslash and CRLF is written as
    // backslash r backslash n. The closing tag becomes <\/Script and <!-- becomes <\!--.
    add({109, 0, 6, 2, "2024-01-01 00:00:00", "<b class=\"x\">a\\b</b>\r\n<SCRIPT>alert('x')</Script ><!-- y"});
    const std::string out = call("ScriptFixedAds", {1});
    EXPECT_TRUE(has(out, "<tr><td class=AdsBorder><b class=\\\"x\\\">a\\\\b</b>\\r\\n<SCRIPT>alert('x')<\\/Script >"
                         "<\\!-- y</td></tr></table></div>\"\r\n")) << out;
    EXPECT_EQ(count(host::lower(out), "</script"), 1u);  // only the element's own end
}

// ---- the popup page ----

TEST_P(Placement, PopupPageShowsTheAdAndCountsIt) {
    // Each run of the page for 110 shows its code in the body, titled with the id, and adds one to
    // AdsHits, so two runs leave 2. The locked 111 and the missing 999 get the same message. A
    // non-numeric or absent id gets another message, and the locked ad's hits stay 0.
    add({110, 0, 0, 2, "2024-01-01 00:00:00", "<p>弹出</p>"});
    add({111, 0, 0, 0, "2024-01-01 00:00:00", "说明", 1});
    std::string out = run_page("OrvaneSite.RunAds", RequestBuilder("/runads.asp").query("id=110"));
    EXPECT_TRUE(has(out, "<title>站110</title>")) << out;
    EXPECT_TRUE(has(out, "<body>\r\n<p>弹出</p>\r\n</body>")) << out;
    run_page("OrvaneSite.RunAds", RequestBuilder("/runads.asp").query("id=110"));
    EXPECT_EQ(value("select AdsHits from OV_AdColumn where id = 110"), "2");

    struct Case {
        const char* query;
        const char* message;
    } cases[] = {{"id=111", "这个广告不存在或已被锁定"}, {"id=999", "这个广告不存在或已被锁定"},
                 {"id=110%20or%201=1", "没有指定要显示的广告"}, {"", "没有指定要显示的广告"}};
    for (const auto& c : cases)
        EXPECT_TRUE(has(run_page("OrvaneSite.RunAds", RequestBuilder("/runads.asp").query(c.query)), c.message)) << c.query;
    EXPECT_EQ(value("select AdsHits from OV_AdColumn where id = 111"), "0");
}

ORVANE_ON_BOTH_ENGINES(Placement);
