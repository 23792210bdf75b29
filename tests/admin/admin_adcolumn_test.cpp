/*
 * Tests for the back end's advertisement page, admin_adcolumn.asp, run as one parameterised suite.
 * Each test seeds OV_AdColumn rows through the fixture, requests the page as an administrator by
 * query string or posted form, and then checks three things: the HTML returned, the redirect, and
 * the table and files left behind. The helpers below build the posted ad form and read rows, id
 * lists and site files back, so that expectations can be written as plain strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "admin/ads_fixture.h"

using testing_support::AdRow;
using testing_support::RequestBuilder;

namespace {

// Adds ad-specific helpers to the shared ads fixture. Requests, seeding, SQL and setting changes
// all come from the fixture.
class Backend : public testing_support::AdsTest {
protected:
    // The posted ad form, with `changes` to its fields.
    static std::string ad_form(const std::map<std::string, std::string>& changes = {}) {
        // A complete, valid ad form. HomeName carries markup and non-ASCII text so that the save
        // tests can see how it is escaped and stored. image1 is the field whose value ends up in
        // the ImageUrl column.
        std::map<std::string, std::string> fields = {
            {"ColumnID", "2"},   {"AdsType", "3"},     {"sidemargin", "1"},  {"topmargin", "2"},
            {"sidemargin1", "3"}, {"topmargin1", "4"},  {"sidemargin2", "5"}, {"topmargin2", "6"},
            {"HomeName", "<i>小站</i>"}, {"LinkUrl", "http://x.example/"}, {"Remark", "介绍"},
            {"image1", "/UploadPic/x.gif"}, {"Width", "300"}, {"Height", "50"}, {"LinkType", "0"}};
        // operator[] either overrides a default or adds a new field, so a test can blank out or
        // corrupt any single field.
        for (const auto& [name, value] : changes) fields[name] = value;
        std::string out;
        // Each field gets a leading "&", so callers prepend "action=..." with no separator. For
        // example, {"Width","300"} becomes "&Width=300". url_encode keeps "&", "<" and non-ASCII
        // values intact in the body.
        for (const auto& [name, value] : fields) out += "&" + name + "=" + host::url_encode(value);
        return out;
    }
    std::string row(int id) {
        auto rs = connect()->Execute(
            "select ColumnID, AdsType, sidemargin, topmargin, sidemargin1, topmargin1, sidemargin2, topmargin2, "
            "HomeName, LinkUrl, Remark, ImageUrl, Width, Height, LinkType, AdsHits, isLock from OV_AdColumn where id = " +
            std::to_string(id));
        // GetString in clip-string format (2) with -1 rows joins the 17 columns with "|". This
        // gives one comparable string per ad, with AdsHits and isLock last. A missing id yields
        // "<no row>" instead.
        return rs->eof() ? "<no row>" : rs->GetString(2, -1, "|", "", "");
    }
    // The condition is spliced into the SQL verbatim. The ids come back in ascending order.
    std::string ids_where(const std::string& condition) {
        auto rs = connect()->Execute("select id from OV_AdColumn where " + condition + " order by id");
        // "," is used as the row delimiter, so the result has a trailing comma, which is removed
        // next. For example, "101,103," becomes "101,103". With no rows the result is "".
        std::string ids = rs->eof() ? "" : rs->GetString(2, -1, "", ",", "");
        if (!ids.empty() && ids.back() == ',') ids.pop_back();
        return ids;
    }
    // Paths are relative to the site root. Parent folders are created first so that nested upload
    // folders such as UploadPic/2024-1 can be seeded.
    void write_file(const std::string& site_path) {
        const auto path = host.www() / site_path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "gif";
    }
    bool exists(const std::string& site_path) { return std::filesystem::exists(host.www() / site_path); }
};

}  // namespace

// With the rights string "11,21" the page stops at the identity-check failure. With "11, 01" it
// renders the list head, the add link, the column links and the showsetting script, and does not
// redirect.
TEST_P(Backend, NeedsTheAdvertisementRight) {
    admin(page(), "11,21");
    EXPECT_TRUE(has(error_message(), "确认身份失败")) << redirect();
    const std::string out = admin(page(), "11, 01");
    EXPECT_TRUE(redirect().empty());
    EXPECT_TRUE(has(out, "<th>广告管理 | <a href=\"admin_adcolumn.asp?action=add\">添加广告</a></th>")) << out;
    EXPECT_TRUE(has(out, "<a href=\"admin_adcolumn.asp?ColumnID=7\">其它页面</a>"));
    EXPECT_TRUE(has(out, "function showsetting(myform)"));
}

// Without a filter all three ads appear, newest first. A column filter narrows the list. An
// unknown column falls back to the main caption and shows the empty-list message.
TEST_P(Backend, ListCaptionFilterAndPreview) {
    add({101, 0, 1, 0, "2024-01-01 00:00:00", "说明", 0, "/UploadPic/a.gif", 800, 90});
    add({102, 1, 7, 2, "2024-02-01 00:00:00", std::string(200, 'x') + "<b>", 1});
    add({103, 1, 3, 0, "2024-03-01 00:00:00", "说明", 0, "/UploadPic/a.gif", 300, 50});
    struct Case {
        const char* query;
        const char* caption;
        std::vector<int> shown;
    } cases[] = {
        {"", "广告管理首页", {103, 102, 101}},
        {"ColumnID=0", "栏目共用广告管理", {101}},
        {"ColumnID=1", "下载首页广告管理", {103, 102}},
        {"ColumnID=9", "广告管理首页", {}},
    };
    for (const auto& c : cases) {
        const std::string out = admin(page(c.query));
        EXPECT_TRUE(has(out, std::string("<th>") + c.caption + "</th>")) << c.query;
        // Each id's position must be greater than the previous one, which checks the order. The
        // count check afterwards confirms that no extra rows are listed.
        std::size_t last = 0;
        for (int id : c.shown) {
            const std::size_t at = out.find("name=seladsid value=" + std::to_string(id) + ">");
            EXPECT_GT(at, last) << c.query << " " << id;
            last = at;
        }
        EXPECT_EQ(count(out, "name=seladsid"), c.shown.size()) << c.query;
        EXPECT_EQ(has(out, "还没有找到任何广告信息！"), c.shown.empty()) << c.query;
    }
    // The preview shows an 800×90 image at 468×60, while a 300×50 image keeps its size. The
    // 200-character text is cut to 150 characters, which drops the "<b>". The locked ad gets
    // locks.gif and the other two get folder icons.
    const std::string out = admin(page());
    EXPECT_TRUE(has(out, "<img src=\"/UploadPic/a.gif\" border=0 width=\"468\" height=\"60\">"));
    EXPECT_TRUE(has(out, "<img src=\"/UploadPic/a.gif\" border=0 width=\"300\" height=\"50\">"));
    EXPECT_TRUE(has(out, "<td class=forumRow>" + std::string(150, 'x') + "</td><td class=forumRow align=center>其它位置广告"));
    EXPECT_TRUE(has(out, "<img src=\"images/locks.gif\" border=0></td><td class=forumRow>xxx"));
    EXPECT_EQ(count(out, "images/folder.gif"), 2u);
    EXPECT_TRUE(has(out, "内容页广告</td><td class=forumRow align=center><a href=\"?action=edit&id=103\">编辑广告</a>"));
}

// There are 15 ads and 12 per page, so there are 2 pages. Page 1 starts at the newest ad (115) and
// page 2 holds the remaining 3, starting at 103. An out-of-range page number is clamped: 99
// becomes 2 and -3 becomes 1. A page that is not a number drops the list but still closes the
// HTML.
TEST_P(Backend, ListPages) {
    for (int i = 1; i <= 15; ++i)
        add({100 + i, 0, 2, 0, "2024-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 00:00:00"});
    struct Case {
        const char* query;
        std::size_t rows;
        const char* first_id;
        const char* pager;
    } cases[] = {
        {"", 12, "115", "首 页 上一页 <a href=\"admin_adcolumn.asp?page=2\">下一页</a> "
                        "<a href=\"admin_adcolumn.asp?page=2\">尾 页</a> 页次：1/2页"},
        {"page=2", 3, "103", "<a href=\"admin_adcolumn.asp?page=1\">首 页</a> <a href=\"admin_adcolumn.asp?page=1\">"
                             "上一页</a> 下一页 尾 页 页次：2/2页"},
        {"page=99", 3, "103", "页次：2/2页"},
        {"page=-3", 12, "115", "页次：1/2页"},
    };
    for (const auto& c : cases) {
        const std::string out = admin(page(c.query));
        EXPECT_EQ(count(out, "name=seladsid"), c.rows) << c.query;
        EXPECT_TRUE(has(out, std::string("name=seladsid value=") + c.first_id + ">")) << c.query;
        EXPECT_TRUE(has(out, c.pager)) << c.query << "\n" << out;
        EXPECT_TRUE(has(out, "共有广告 <font color=red><b>15</b></font>")) << c.query;
    }
    const std::string out = admin(page("page=abc"));  // not a number: no list, the frame still closes
    EXPECT_EQ(count(out, "seladsid"), 0u);
    EXPECT_TRUE(has(out, "</body></html>"));
}

TEST_P(Backend, AddAndEditForms) {
    const std::string blank = admin(page("action=add"));
    for (const char* piece :
         {"<input type=hidden name=action value=\"save\">", "<th colspan=2>添加广告</th>",
          "<option value=\"1\" selected>Banner广告</option>", "<option value=\"0\" selected>栏目共用广告</option>",
          "<tr id=\"settable0\"><td class=forumRow width=\"20%\" align=right>弹出广告设置:</td><td class=forumRow>边距："
          "<input type=text name=\"sidemargin\" size=6 maxlength=5 value=\"100\"> 上边距：<input type=text "
          "name=\"topmargin\" size=6 maxlength=5 value=\"100\">",
          "name=\"sidemargin1\" size=6 maxlength=5 value=\"20\"", "name=\"topmargin2\" size=6 maxlength=5 value=\"110\"",
          "<tr id=\"settable7\" style=\"display:none\">", "name=\"LinkUrl\" size=60 value=\"http://\"",
          "src=\"upfile.asp?type=image&upnum=1\"", "value=\"0\" checked>图片",
          "<script language=javascript>showsetting(myform)</script>"})
        EXPECT_TRUE(has(blank, piece)) << piece;
    EXPECT_FALSE(has(blank, "UpdateTime"));
    // The fields the save step refuses empty are marked and checked by the browser.
    for (const char* piece :
         {"网站名称: <font color=red>*</font></td><td class=forumRow><input type=text name=\"HomeName\" size=30 "
          "value=\"\" required>",
          "网站简介或广告代码: <font color=red>*</font><br>", "<textarea name=Remark cols=60 rows=5 required>",
          "图片大小: <font color=red>*</font>", "name=\"width\" size=6 maxlength=5 value=\"\" required>",
          "name=\"height\" size=6 maxlength=5 value=\"\" required>"})
        EXPECT_TRUE(has(blank, piece)) << piece << "\n" << blank;
    // The link is prefilled but not required.
    EXPECT_FALSE(has(blank, "name=\"LinkUrl\" size=60 value=\"http://\" required"));

    add({101, 6, 5, 2, "2024-01-01 00:00:00", "<p>\"代码\"</p>"});
    sql("update OV_AdColumn set HomeName = 'A\"B', LinkUrl = 'http://x.example/?a=1&b=\"2\"' where id = 101");
    // In the edit form, quotes and "&" from stored values are HTML-escaped inside attributes and
    // the textarea. The UpdateTime checkbox appears only here.
    const std::string filled = admin(page("action=edit&id=101"));
    for (const char* piece :
         {"<input type=hidden name=action value=\"modify\">", "<input type=hidden name=id value=\"101\">",
          "<th colspan=2>编辑广告</th>", "<option value=\"6\" selected>文章内容页广告</option>",
          "<option value=\"5\" selected>左边固定广告</option>", "name=\"HomeName\" size=30 value=\"A&quot;B\"",
          "value=\"http://x.example/?a=1&amp;b=&quot;2&quot;\"",
          "<textarea name=Remark cols=60 rows=5 required>&lt;p&gt;&quot;代码&quot;&lt;/p&gt;</textarea>",
          "value=\"2\" checked>代码", "<input type=checkbox name=UpdateTime value=\"yes\">更新成最新广告"})
        EXPECT_TRUE(has(filled, piece)) << piece << "\n" << filled;

    // An id carrying extra SQL text finds no ad, so the page shows the not-found message instead
    // of the form.
    const std::string missing = admin(page("action=edit&id=1%20or%201=1"));
    EXPECT_TRUE(has(missing, "<li>找不到要编辑的广告，它可能已被删除！</li>"));
    EXPECT_FALSE(has(missing, "name=myform"));
}

TEST_P(Backend, SaveStoresANewAd) {
    // A successful save shows the escaped name and a 3-second refresh back to the list. The row
    // stores HomeName HTML-escaped, and AdsHits and isLock start at 0.
    const std::string out = admin(page().form("action=save" + ad_form()));
    EXPECT_TRUE(has(out, "<li>添加广告 &lt;i&gt;小站&lt;/i&gt; 成功!</li>")) << out;
    EXPECT_TRUE(has(out, "<meta http-equiv=refresh content=\"3;URL=admin_adcolumn.asp\">"));
    const std::string id = value("select id from OV_AdColumn");
    EXPECT_EQ(row(std::stoi(id)),
              "2|3|1|2|3|4|5|6|&lt;i&gt;小站&lt;/i&gt;|http://x.example/|介绍|/UploadPic/x.gif|300|50|0|0|0");
    EXPECT_NE(value("select AdsTime from OV_AdColumn"), "");

    // Margins that are not numbers fall back to the form's defaults, kinds out of range too.
    admin(page().form("action=save" + ad_form({{"sidemargin", "x"}, {"topmargin", ""}, {"AdsType", "9"},
                                               {"ColumnID", "-1"}, {"LinkType", "5"}})));
    // The fallbacks checked here are: a non-numeric or empty margin becomes 100, AdsType 9 becomes
    // 1, ColumnID -1 becomes 0, and LinkType 5 becomes 0.
    EXPECT_EQ(value("select count(*) from OV_AdColumn where sidemargin = 100 and topmargin = 100 and AdsType = 1 and "
                    "ColumnID = 0 and LinkType = 0"),
              "1");
}

// Each case must produce the error page with its single message and leave the table unchanged. The
// empty Remark message differs between save and modify. When both name and Remark are empty, only
// the name error is reported.
TEST_P(Backend, SaveAndModifyRefuseAnIncompleteForm) {
    add({101, 0, 1});
    struct Case {
        const char* action;
        std::map<std::string, std::string> changes;
        const char* message;
    } cases[] = {
        {"save", {{"HomeName", ""}}, "<li>网站名称不能为空！</li>"},
        {"save", {{"Remark", ""}}, "<li>网站简介或广告代码不能为空！</li>"},
        {"modify", {{"Remark", ""}}, "<li>网站简介或广告代码！</li>"},
        {"save", {{"Width", " "}}, "<li>请输入图片大小！</li>"},
        {"save", {{"Height", "1;"}}, "<li>请输入图片大小！</li>"},
        {"modify", {{"Height", ""}}, "<li>请输入图片大小！</li>"},
        {"modify", {{"HomeName", ""}, {"Remark", ""}}, "<li>网站名称不能为空！</li>"},  // the first failing check only
    };
    const std::string before = row(101);
    for (const auto& c : cases) {
        const std::string out = admin(page().form(std::string("action=") + c.action + "&id=101" + ad_form(c.changes)));
        EXPECT_TRUE(has(out, "<title>错误提示信息!</title>")) << c.message;
        EXPECT_TRUE(has(out, std::string("<b>　　产生错误的可能原因：</b><BR>") + c.message + "</td>")) << c.message;
        EXPECT_FALSE(has(out, "成功!"));
    }
    EXPECT_EQ(value("select count(*) from OV_AdColumn"), "1");
    EXPECT_EQ(row(101), before);
}

TEST_P(Backend, ModifyUnlocksAndRefreshesTheTimeOnlyWhenAsked) {
    add({101, 0, 1, 0, "2024-01-01 00:00:00", "说明", 1});
    sql("update OV_AdColumn set AdsHits = 7");
    const std::string time = value("select AdsTime from OV_AdColumn");
    // A modify resets AdsHits from 7 to 0 and clears the lock. The space in HomeName is stored as
    // &nbsp;. AdsTime is kept unless UpdateTime=yes is posted.
    const std::string out = admin(page().form("action=modify&id=101" + ad_form({{"HomeName", "新 站"}})));
    EXPECT_TRUE(has(out, "<li>添加广告 新 站 成功!</li>")) << out;
    EXPECT_EQ(row(101), "2|3|1|2|3|4|5|6|新&nbsp;站|http://x.example/|介绍|/UploadPic/x.gif|300|50|0|0|0");
    EXPECT_EQ(value("select AdsTime from OV_AdColumn"), time);

    admin(page().form("action=modify&id=101&UpdateTime=yes" + ad_form()));
    EXPECT_NE(value("select AdsTime from OV_AdColumn"), time);
}

// The cases run in sequence on the same four rows, so each expectation builds on the steps before
// it. For example, after "del" only 101 and 104 remain, and delall then empties the table.
// seladsid is posted as a comma-and-space list, such as "101, 103".
TEST_P(Backend, OperationsOnTheSelectedAds) {
    struct Case {
        const char* form;
        const char* condition;  // the rows it must hold for afterwards
        const char* expected;
    } cases[] = {
        {"action=islock&seladsid=101%2C+103", "isLock = 1", "101,103"},
        {"action=unlock&seladsid=103", "isLock = 1", "101"},
        {"action=move&seladsid=101%2C+102&ColumnID=6", "ColumnID = 6", "101,102"},
        {"action=indate&seladsid=101", "AdsTime > '2024-12-31 00:00:00'", "101"},
        {"action=del&seladsid=102%2C+103", "1 = 1", "101,104"},
        {"action=delall", "1 = 1", ""},
    };
    for (int id = 101; id <= 104; ++id) add({id, 0, 1});
    for (const auto& c : cases) {
        admin(page().form(c.form));
        EXPECT_EQ(redirect(), "admin_adcolumn.asp?ColumnID=1") << c.form;
        EXPECT_EQ(ids_where(c.condition), c.expected) << c.form;
    }
}

// Each form shown here gets the error page and no redirect, and both rows stay unlocked in column
// 0. The forms are: a selection with SQL text in it, an empty or missing selection, and a move
// target that is out of range or carries extra text.
TEST_P(Backend, SelectionsThatAreNotIdsChangeNothing) {
    for (int id = 101; id <= 102; ++id) add({id, 0, 1});
    for (const char* form : {"action=islock&seladsid=101%29+or+%281%3D1", "action=del&seladsid=", "action=unlock",
                             "action=move&seladsid=101&ColumnID=0+or+1%3D1", "action=move&seladsid=101&ColumnID=8"}) {
        const std::string out = admin(page().form(form));
        EXPECT_TRUE(redirect().empty()) << form;
        EXPECT_TRUE(has(out, "<title>错误提示信息!</title>")) << form;
    }
    EXPECT_EQ(ids_where("isLock = 0 and ColumnID = 0"), "101,102");
}

// The same actions sent as query strings rather than posted forms just render the list.
TEST_P(Backend, AFollowedLinkChangesNothing) {
    for (int id = 101; id <= 102; ++id) add({id, 0, 1});
    for (const char* query : {"action=delall", "action=del&seladsid=101", "action=islock&seladsid=101",
                              "action=move&seladsid=101&ColumnID=3"}) {
        const std::string out = admin(page(query));
        EXPECT_TRUE(redirect().empty()) << query;
        EXPECT_TRUE(has(out, "<th width=\"12%\">广告类型</th>")) << query;  // the list instead
    }
    EXPECT_EQ(ids_where("isLock = 0 and ColumnID = 0"), "101,102");
}

TEST_P(Backend, DeletingRemovesOnlyUploadedImages) {
    set_settings({{24, "UploadFile/"}, {26, "UploadPic/"}});
    const char* files[] = {"UploadPic/2024-1/a.gif", "UploadFile/b.gif", "images/keep.gif", "UploadPic/../index.gif",
                           "UploadPicture/c.gif"};
    for (const char* f : files) write_file(f);
    const std::string urls[] = {"http://UploadPic/2024-1/a.gif", "/UploadFile/b.gif", "/images/keep.gif",
                                "/UploadPic/../index.gif", "/UploadPicture/c.gif"};
    for (int i = 0; i < 5; ++i) add({101 + i, 0, 1, 0, "2024-01-01 00:00:00", "说明", 0, urls[i]});
    admin(page().form("action=del&seladsid=101%2C102%2C103%2C104%2C105"));
    EXPECT_EQ(value("select count(*) from OV_AdColumn"), "0");
    EXPECT_FALSE(exists(files[0]));
    EXPECT_FALSE(exists(files[1]));
    EXPECT_TRUE(exists(files[2]));
    EXPECT_TRUE(exists("index.gif"));
    EXPECT_TRUE(exists(files[4]));

    // An upload folder that is the whole site protects everything.
    set_settings({{24, "/"}, {26, ""}});
    write_file("UploadFile/d.gif");
    add({106, 0, 1, 0, "2024-01-01 00:00:00", "说明", 0, "/UploadFile/d.gif"});
    admin(page().form("action=del&seladsid=106"));
    EXPECT_EQ(value("select count(*) from OV_AdColumn"), "0");
    EXPECT_TRUE(exists("UploadFile/d.gif"));
}

// Instantiates the TEST_P suite through the macro, once for each engine it names.
ORVANE_ON_BOTH_ENGINES(Backend);
