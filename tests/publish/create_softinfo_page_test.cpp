// One software detail page: template slots, placeholders, the value
// builders, and the dynamic page.
#include <gtest/gtest.h>

#include <fstream>

#include "publish/softinfo_fixture.h"

using testing_support::RequestBuilder;

namespace {

// Renders single detail pages in dynamic mode and adds helpers for download server groups and
// addresses.
class SoftInfoPage : public testing_support::SoftInfoTest {
protected:
    // A skipped base setup leaves no database, so the mode is set only when the test will run.
    void SetUp() override {
        SoftInfoTest::SetUp();
        if (IsSkipped()) return;
        dynamic_mode();
    }
    // Group 10 has children 11 and 12, inserted out of order with orders 1 and 2, and child 12's
    // name has spaces around it. Group 20 has no children.
    void add_server_group() {
        sql("insert into OV_ServerSite (serverid, ServerName, rootid, depth, orders) values (10, '电信', 10, 0, 0)");
        sql("insert into OV_ServerSite (serverid, ServerName, rootid, depth, orders) values (12, ' 电信二 ', 10, 1, 2)");
        sql("insert into OV_ServerSite (serverid, ServerName, rootid, depth, orders) values (11, '电信一', 10, 1, 1)");
        sql("insert into OV_ServerSite (serverid, ServerName, rootid, depth, orders) values (20, '空组', 20, 0, 0)");
    }
    // serverid 0 stands for a direct address outside any server group, as DownloadLinks shows.
    void add_address(int id, int softid, int serverid, const std::string& name, const std::string& address) {
        sql("insert into OV_SoftSite (ID, SoftID, serverid, SiteName, DownSite) values (" + std::to_string(id) + ", " +
            std::to_string(softid) + ", " + std::to_string(serverid) + ", '" + name + "', '" + address + "')");
    }
};

TEST_P(SoftInfoPage, FillsTheRecordFields) {
    // Spaces around several values check that the page trims them.
    add_soft(7, " 下载工具 ", 1,
             "content, SoftTime, SoftSize, Hits, Grades, impower, RunSystem, SoftType, Language, UserName, "
             "softimg, PreviewImg, Decode, Contact, Homepage, isMember, isCommend, MoneyNum",
             "'readme', '2024-03-05 10:20:30', 2048, 12, 4, '免费', 'Win11', ' 国产 ', ' 中文 ', 'boss', "
             "'/pic/t.png', ' /pic/s.png ', ' 123 ', ' me@example.com ', ' http://home.example/ ', 1, 1, 5");
    // The version is trimmed and appended to the name with one space, giving "下载工具 2.5" in Title
    // and SoftName.
    sql("update OV_SoftInfo set SoftVer = ' 2.5 ' where softid = 7");
    const std::string page = render(7);
    const std::pair<const char*, const char*> expected[] = {
        {"Title", "下载工具 2.5"},
        {"SoftName", "下载工具 2.5"},
        {"SoftID", "7"},
        {"SortID", "1"},
        {"SortName", "工具"},
        {"SoftReadme", "readme"},
        {"SoftTime", "2024-03-05 10:20:30"},
        {"SoftSize", "2 MB"},
        {"Hits", "12"},
        {"Grades", "4"},
        {"Impower", "免费"},
        {"RunSystem", "Win11"},
        {"SoftType", "国产"},
        {"Language", "中文"},
        {"UserName", "boss"},
        {"MoneyNum", "5"},
        {"MemberSoft", "MEMBER"},
        {"Commend", "<font color=red>推荐</font>"},
        {"SoftPic", "<img src='/pic/t.png' width='100' height='80' border='0'>"},
        {"PreviewImg",
         "<a href='/PreviewImg.asp?SoftID=7' target='_blank'><img src='/images/screen.gif' border='0' "
         "align='absmiddle' title='查看预览图'>"},
        {"PreviewPic", "<img src='/pic/s.png' border='0'>"},
        {"Decode", "<font color=red>123</font>"},
        {"Contact", "CONTACT:me@example.com"},
        {"HomePage", "HOME:http://home.example/"},
        {"Width", "900"},
        {"TopMeun", "TOP-DYNAMIC"},
        {"FootMeun", "FOOT"},
    };
    // value_of reads the text between "Name=[" and "]" for each slot of the page. SoftSize 2048
    // shows as "2 MB", that is 2048 / 1024.
    for (const auto& [name, v] : expected) EXPECT_EQ(value_of(page, name), v) << name;
    // The site head opens the page, with the title in its last part.
    EXPECT_TRUE(page.starts_with("<main0><main1><main2><main3 下载工具 2.5>"));
    EXPECT_FALSE(has(page, "{$"));  // ads included: without the ad class they are empty
}

TEST_P(SoftInfoPage, EmptyFieldsTakeTheirStandIns) {
    add_soft(8, "空", 1, "MoneyNum, SoftSize", "0, 0");
    const std::string page = render(8);
    const std::pair<const char*, const char*> expected[] = {
        {"MemberSoft", ""},
        {"Commend", ""},
        {"MoneyNum", ""},
        {"SoftSize", "未知"},
        {"PreviewImg", "没有预览图片"},
        {"PreviewPic", "没有预览图片"},
        {"Decode", "本站默认解压密码:<font color=red>site-pass</font>"},
        {"Contact", "NOCONTACT"},
        {"HomePage", "NOHOME"},
        {"UserName", "未知"},
        {"SoftPic", ""},
        {"DownLoadUrl", "还没有添加下载地址!"},
        {"SoftUrl", "#"},
        {"EssayInfo", ""},
    };
    for (const auto& [name, v] : expected) EXPECT_EQ(value_of(page, name), v) << name;
}

TEST_P(SoftInfoPage, HeadAndFootComeFromTheSiteWhenThePageTemplateHasNone) {
    add_soft(1, "工具");
    // "<head>" is 6 characters, so this head has 49 in all.
    const std::string head49 = "<head>" + std::string(43, 'h');
    struct Case {
        std::string head, foot;
        const char* starts, *ends;
    } cases[] = {
        {head49, "", "<main0><main1><main2><main3 工具 1.0>", "<main4>"},
        {head49 + "h", "<foot>", "<head>hhh", "<foot>"},
        {"页面头部" + std::string(46, 'x'), "", "页面头部xxx", "<main4>"},  // 50 characters, more bytes
    };
    for (const auto& c : cases) {
        // Guards the cases: none may exceed 50 characters.
        ASSERT_LE(host::char_count(c.head), 50u);
        use_template(c.head, c.foot);
        const std::string page = render(1);
        EXPECT_TRUE(page.starts_with(c.starts)) << page.substr(0, 60);
        EXPECT_TRUE(page.ends_with(c.ends)) << c.foot;
    }
}

TEST_P(SoftInfoPage, DescriptionNotesShownOrRemoved) {
    add_soft(1, "工具", 1, "content", "'a[BR]b[align=right]改于今日[/align]c'");
    // Setting 44 at "1" turns [BR] and the align block into HTML. At "0" both are removed, the
    // align block's text included, leaving "abc".
    set_settings({{44, "1"}});
    EXPECT_EQ(value_of(render(1), "SoftReadme"), "a<BR>b<div align=right>改于今日</div>c");
    set_settings({{44, "0"}});
    EXPECT_EQ(value_of(render(1), "SoftReadme"), "abc");
}

TEST_P(SoftInfoPage, DownloadLinks) {
    add_server_group();
    add_soft(1, "直连");
    add_address(1, 1, 0, " 本地下载 ", " http://files.example/a.zip ");
    add_soft(2, "镜像");
    add_address(2, 2, 10, "镜像", "/a.zip");
    add_soft(3, "空组");
    add_address(3, 3, 20, "空", "/b.zip");
    const std::string link = "&nbsp;&nbsp;<img src='/images/download.gif' border=0> <a href='/download.asp?id=";
    struct Case {
        int softid;
        std::string links, direct;
    } cases[] = {
        {1, link + "1&downid=0'>本地下载</a><BR>", "http://files.example/a.zip"},
        {2, link + "2&downid=11'>电信一</a><BR>" + link + "2&downid=12'>电信二</a><BR>", ""},
        {3, "还没有添加下载服务器!", ""},
    };
    for (const auto& c : cases) {
        const std::string page = render(c.softid);
        EXPECT_EQ(value_of(page, "DownLoadUrl"), c.links) << c.softid;
        EXPECT_EQ(value_of(page, "SoftUrl"), c.direct) << c.softid;
    }
    add_address(4, 1, 10, "后加", "/c.zip");  // the newest address decides the direct one
    // Record 1 now has a newer address in group 10, so SoftUrl becomes empty.
    EXPECT_EQ(value_of(render(1), "SoftUrl"), "");
}

TEST_P(SoftInfoPage, BreadcrumbLinksTheCategoryPath) {
    add_soft(1, "顶层", 1);
    add_soft(2, "底层", 3);
    // Category 1 is a top category; category 3 lies under 2, which lies under 1. Each step links
    // to the category, and the record name ends the path.
    EXPECT_EQ(value_of(render(1), "NowStats"), "<a href='/Sorting.asp?sortid=1'>工具</a>→顶层 1.0");
    EXPECT_EQ(value_of(render(2), "NowStats"),
              "<a href='/Sorting.asp?sortid=1'>工具</a>→<a href='/Sorting.asp?sortid=2'>网络</a>→"
              "<a href='/Sorting.asp?sortid=3'>下载</a>→底层 1.0");
    // Setting 5 at "0" makes render write the page file. In that mode the path links to the static
    // first page of each category.
    set_settings({{5, "0"}});
    render(2);
    EXPECT_TRUE(has(file_text(3, 2), "NowStats=[<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html'>工具</a>→"
                                     "<a href='/Sorting/Catalog2/Sorting_Indate_Desc_1.html'>网络</a>→"
                                     "<a href='/Sorting/Catalog3/Sorting_Indate_Desc_1.html'>下载</a>→底层 1.0]"));
}

TEST_P(SoftInfoPage, ShownCommentsAreCountedNewestFirstCutAndEscaped) {
    add_soft(1, "工具");
    // Four comments for record 1: three shown and one waiting (isPass 0). A fourth comment belongs
    // to record 2 and must not appear.
    sql("insert into OV_SoftEssay (softid, username, postime, content) values (1, 'old', '2024-01-01 08:00:00', 'old')");
    sql("insert into OV_SoftEssay (softid, username, postime, content) values (1, '<b>x</b>', '2024-01-02 08:00:00', "
        "'<script>alert(1)</script>')");
    sql("insert into OV_SoftEssay (softid, username, postime, content) values (1, '访客', '2024-01-03 08:00:00', 'ok')");
    sql("insert into OV_SoftEssay (softid, username, postime, content) values (2, 'other', '2024-01-04 08:00:00', 'x')");
    sql("insert into OV_SoftEssay (softid, username, postime, content, isPass) values (1, 'w', '2024-01-05 08:00:00', "
        "'waiting', 0)");
    // The count of the shown comments, then the newest of them; waiting ones neither show nor count.
    EXPECT_EQ(value_of(render(1), "EssayInfo"),
              "<div class=\"essay-count\">共有 <b>3</b> 条评论</div>"
              "用户名：访客 　参与时间：2024-01-03 08:00:00<BR>　 · ok <BR>"
              "用户名：&lt;b&gt;x&lt;/b&gt; 　参与时间：2024-01-02 08:00:00<BR>　 · &lt;script&gt;al...<BR>");
}

TEST_P(SoftInfoPage, RelatedBoxesLeaveOutTheRecycleBin) {
    // Related software matches by name within the same category. The record itself, the locked
    // 9991 and the non-matching 9992 are left out.
    add_soft(10000, "网络工具", 2, "SoftTime, Hits", "'2024-03-05 10:00:00', 3");
    add_soft(9990, "网络工具箱", 2, "SoftTime, Hits", "'2024-11-25 10:00:00', 9");
    add_soft(9991, "网络工具回收", 2, "isLock", "1");
    add_soft(9992, "别的软件", 2);
    add_soft(1, "网络工具老版", 2, "SoftTime, Hits", "'2023-06-01 10:00:00', 2");
    sql("insert into OV_Class (classid, ClassName) values (4, '文章')");
    sql("insert into OV_Article (ID, classid, title, Hits, InfoTime) values (50, 4, '网络工具入门', 6, '2024-02-07 09:00:00')");
    sql("insert into OV_Article (ID, classid, title, isLock) values (51, 4, '网络工具回收', 1)");
    const std::string page = render(10000);
    // Dates in the boxes show month/day without leading zeros: 11/25 and 6/1.
    EXPECT_EQ(value_of(page, "KeySoft"),
              "<r><A HREF='/Software.asp?id=9990' title='软件名称: 网络工具箱1.0<BR>更新时间: 2024-11-25 10:00:00"
              "<BR>下载次数: 9' target=_blank>网络工具箱1.0 </A>|11/25|9</r>"
              "<r><A HREF='/Software.asp?id=1' title='软件名称: 网络工具老版1.0<BR>更新时间: 2023-06-01 10:00:00"
              "<BR>下载次数: 2' target=_blank>网络工具老版1.0 </A>|6/1|2</r>");
    // The locked article 51 matches by title but is left out.
    EXPECT_EQ(value_of(page, "KeyArticle"),
              "<a><A HREF='/Article.asp?id=50' title='文章标题: 网络工具入门<BR>更新时间: 2024-02-07 09:00:00"
              "<BR>浏览次数: 6' target=_blank>网络工具入门 </A>|2/7|6</a>");
    // In static mode the related links point at the page files, and the top menu takes its static
    // form.
    set_settings({{5, "0"}});
    render(10000);
    const std::string file = file_text(2, 10000);
    EXPECT_TRUE(has(file, "<A HREF='/Software/Catalog2/9990.html'")) << file;
    EXPECT_TRUE(has(file, "<A HREF='/Article/Catalog4/50.html'"));
    EXPECT_TRUE(has(file, "TopMeun=[TOP-STATIC]"));
}

TEST_P(SoftInfoPage, PlaceholdersAreReplacedInTheirOrder) {
    // A value holding a later placeholder gets it filled; an earlier one stays.
    add_soft(5, "名{$SoftID}{$NavMenu}");
    // Record 5's name holds {$SoftID}, which is filled after Title and so becomes 5. {$NavMenu}
    // was replaced before Title and stays as it is.
    EXPECT_EQ(value_of(render(5), "Title"), "名5{$NavMenu} 1.0");
}

TEST_P(SoftInfoPage, DynamicPageAnswers) {
    add_soft(3, "工具");
    add_soft(4, "回收", 1, "isLock", "1");
    struct Case {
        const char* query;
        const char* text;
    } cases[] = {
        {"id=abc", "错误的系统参数!ID必须是数字"},
        {"id=0", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"id=1.5", "<BR><BR><BR>Sorry！错误的系统参数,请选择正确的连接方式。"},
        {"id=4", "<p align=center>还没有找到任何软件！</p>"},
        {"id=99", "<p align=center>还没有找到任何软件！</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(software_page(c.query), c.text) << c.query;
    EXPECT_TRUE(has(software_page("id=3"), "SoftName=[工具 1.0]"));

    // In static mode the dynamic page only redirects to the home page.
    set_settings({{5, "0"}});
    software_page("id=3");
    EXPECT_EQ(redirect(), "/index.html");
}

TEST_P(SoftInfoPage, DynamicPageMatchesTheGeneratedFile) {
    // A template without the parts whose links name the mode's targets.
    std::string body = "\n";
    // Only slots whose text is the same in both modes go into the template, so the two outputs can
    // be compared byte for byte.
    for (const auto& n : kNames)
        if (n != "NowStats" && n != "TopMeun" && n != "KeySoft" && n != "KeyArticle") body += n + "=[{$" + n + "}]\n";
    use_template("", "", body);
    add_server_group();
    add_soft(3, "工具", 2, "content, Decode, PreviewImg, isCommend", "'说明[br]', 'pw', '/s.png', 1");
    add_address(1, 3, 10, "镜像", "/a.zip");
    sql("insert into OV_SoftEssay (softid, username, content) values (3, '访客', '好用')");

    set_settings({{5, "0"}});
    // In static mode render writes the file and returns nothing.
    ASSERT_EQ(render(3), "");
    const std::string file = file_text(2, 3);
    ASSERT_TRUE(file.ends_with("\r\n"));

    set_settings({{5, "1"}});
    const std::string dynamic = software_page("id=3");
    // The file differs from the dynamic answer only by its closing CRLF.
    EXPECT_EQ(dynamic + "\r\n", file);
    // The group address expands to child 11 in both outputs.
    EXPECT_TRUE(has(dynamic, "downid=11"));
}

TEST_P(SoftInfoPage, GeneratedFileIsGbk) {
    add_soft(3, "工具", 2);
    set_settings({{5, "0"}});
    render(3);
    std::ifstream in(page_file(2, 3), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds the GBK bytes of the title, and the UTF-8 bytes of the name nowhere.
    EXPECT_NE(bytes.find(host::gbk_encode("工具 1.0")), std::string::npos);
    EXPECT_EQ(bytes.find("工具"), std::string::npos);  // not UTF-8
}

TEST_P(SoftInfoPage, DefaultSkinFillsEverySlot) {
    const auto& skin = site::default_skin();
    // Only the default skin's template remains, and clear_cache makes the next render read it.
    sql("delete from OV_Template");
    add_template(1, skin.name, skin.main_style, skin.pages.at("temp_softinfo"));
    clear_cache();
    add_soft(1, "工具软件", 2, "softimg, PreviewImg, isMember", "'/t.png', '/s.png', 1");
    add_soft(2, "工具软件箱", 2);
    sql("insert into OV_SoftEssay (softid, username, content) values (1, '访客', '好用')");
    const std::string page = render(1);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE HTML PUBLIC"));
    EXPECT_TRUE(has(page, "charset=gb2312"));
    EXPECT_TRUE(has(page, "<title>工具软件 1.0 - 软件站</title>"));
    EXPECT_TRUE(has(page, "style=\"width:960px\""));
    EXPECT_TRUE(has(page, "<span class=\"tag\">会员软件</span>"));
    EXPECT_TRUE(has(page, "<img src='/t.png' width='120' height='90' border='0'>"));
    EXPECT_TRUE(has(page, "还没有添加下载地址!"));
    EXPECT_TRUE(has(page, "用户名：访客"));
    EXPECT_TRUE(has(page, "<div class=\"rel\"><A HREF='/Software.asp?id=2'"));
    EXPECT_TRUE(page.ends_with("</html>"));
    // The skin fills every slot, since no placeholder is left in the page.
    EXPECT_FALSE(has(page, "{$"));
}

ORVANE_ON_BOTH_ENGINES(SoftInfoPage);

}  // namespace
