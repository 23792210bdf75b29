/*
 * Exercises LoadTemplates, and the menus and jump lists built from the template and category
 * tables, on each engine. Each template's style strings split into sections by @@@ and into slots
 * by |||: HTML slots, settings, then pictures. loaded() builds a kernel and runs LoadTemplates
 * inside a page run, so redirects land on ctx and written text in page_text(). Some results are
 * cached across kernels of the same host. Tests therefore clear the cache or call DelCahe after
 * changing rows.
 */
#include <gtest/gtest.h>

#include "host/com_error.h"
#include "support/site_fixture.h"

using host::Variant;
using testing_support::RequestBuilder;
using testing_support::SiteTest;

namespace {
class Templates : public SiteTest {
protected:
    void SetUp() override {
        SiteTest::SetUp();
        if (IsSkipped()) return;
        // Slots 3..5 and 6..8: menu head, item and tail; 1 and 2: items per line.
        add_template(1, "默认", "h0|||h1@@@760|||2|||2|||<div>|||[{$SoftMeun}]|||</div>|||<p>|||({$InfoMeun})|||</p>@@@a.gif",
                     "<table width={$Width}>{$WebName}|||{$Version}x@@@5|||s@@@p.gif");
        // Template 2 has a single setting and one page slot. The skin cookie test uses it to show
        // that the cookie, not the default, picked the rows.
        add_template(2, "蓝色", "blue0|||blue1@@@600@@@b.gif", "page2@@@1@@@x");
    }
    // page names the page template to load. An empty name loads none and leaves temp_html Empty.
    std::shared_ptr<orvane::DownLoad_Cls> loaded(const RequestBuilder& req, const std::string& page = "softinfo") {
        auto k = kernel(req);
        run([&] { k->LoadTemplates(page); });
        return k;
    }
};
}  // namespace

TEST_P(Templates, SlotsOfTheDefaultTemplate) {
    auto k = loaded(RequestBuilder());
    EXPECT_EQ(k->skinid.to_long(), 1);
    EXPECT_EQ(k->TempName, "默认");
    // The skin folder is built from the template id, so template 1 gives /skin1/, and the CSS
    // paths use it.
    EXPECT_EQ(k->TempDir, "/skin1/");
    EXPECT_EQ(k->Style_CSS.text(), "body{background:url(/skin1/bg.gif)} /* / */");
    EXPECT_EQ(k->mainhtml(1), "h1");
    EXPECT_EQ(k->mainset(0), "760");
    EXPECT_EQ(k->mainpic(0), "a.gif");
    EXPECT_EQ(k->temphtml(0), "<table width=760>软件站");  // page templates get the width...
    EXPECT_EQ(k->temphtml(1), "x");                       // ...and "{$Version}" is always emptied
    EXPECT_EQ(k->TempSet(1), "s");
    EXPECT_EQ(k->TempPic(0), "p.gif");
    // Slots past the last one raise a subscript ComError rather than returning empty text.
    EXPECT_THROW(k->mainpic(1), host::ComError);  // past the end: subscript error
    EXPECT_THROW(k->temphtml(9), host::ComError);
}

TEST_P(Templates, SkinCookieChoosesTheTemplate) {
    auto two = loaded(RequestBuilder().cookie("skin", "skinid=2"));
    EXPECT_EQ(two->skinid.to_long(), 2);
    EXPECT_EQ(two->mainhtml(0), "blue0");
    EXPECT_EQ(two->temphtml(0), "page2");

    // A skinid that is not a number falls back to the default template 1.
    auto junk = loaded(RequestBuilder().cookie("skin", "skinid=abc"));
    EXPECT_EQ(junk->skinid.to_long(), 1);

    // A numeric skinid with no template row sends the visitor to the cookies page with skinid=0 to
    // reset the skin.
    loaded(RequestBuilder().cookie("skin", "skinid=9"));
    EXPECT_EQ(ctx->response().redirect_url(), "/cookies.asp?action=stylemod&skinid=0");
}

TEST_P(Templates, MissingDefaultTemplateMovesTheDefaultToTheLowestId) {
    // With the configured default gone, the lowest template id becomes the default, both in
    // OV_Config and in the cached configuration. With no templates at all, the page shows the
    // fixed empty-data message instead.
    sql("update OV_Config set tempid = 9");
    clear_cache();
    loaded(RequestBuilder());
    EXPECT_EQ(ctx->response().redirect_url(), "/cookies.asp?action=stylemod&skinid=0");
    EXPECT_EQ(connect()->Execute("select tempid from OV_Config")->field(Variant(0)).to_long(), 1);
    EXPECT_EQ(kernel(RequestBuilder())->tempid.to_long(), 1);  // the cached row moved too

    sql("delete from OV_Template");
    sql("update OV_Config set tempid = 9");
    clear_cache();
    loaded(RequestBuilder());
    EXPECT_EQ(page_text(), "模板数据是空的，请添加。");
}

TEST_P(Templates, PlaceholdersAreFilledInSequence) {
    // Setting 0 fills {$WebName} and setting 6 then replaces the {$IndexPage} inside it. {$Width}
    // is kept here because the width goes only into page templates. SetupDir gives "/", and PicUrl
    // gives the skin folder.
    set_settings({{0, "站{$IndexPage}"}, {6, "home.html"}});
    sql("update OV_Template set Main_Style = '{$WebName}|{$Width}|{$SetupDir}|{$PicUrl}|{$Version}@@@1@@@1' where ID = 1");
    auto k = loaded(RequestBuilder(), "");
    EXPECT_EQ(k->mainhtml(0), "站home.html|{$Width}|/|/skin1/|");
    EXPECT_TRUE(k->temp_html.is_empty());  // no page template asked for
}

TEST_P(Templates, TemplateListAndSuccessPage) {
    auto k = loaded(RequestBuilder());
    // Name selects the entry to rebuild, and ReloadTemplateslist writes id|||name pairs joined by
    // @@@.
    k->set_Name(Variant("Templateslist"));
    k->ReloadTemplateslist();
    EXPECT_EQ(k->Value().text(), "1|||默认@@@2|||蓝色");

    sql("update OV_Template set Main_Style = '0|||1|||2|||3|||4|||5|||6|||7|||8|||9|||10|||11|||12|||"
        "<b>{$Sucmsg}</b><a href=\"{$Returnurl}\">@@@1@@@1' where ID = 1");
    // The Referer is HTML-escaped before it fills {$Returnurl}, so quotes and angle brackets
    // cannot leave the attribute.
    auto page = loaded(RequestBuilder().header("Referer", "http://x/\"><script>"));
    run([&] { page->Vellox_Suc("保存成功"); });
    EXPECT_NE(page_text().find("<b>保存成功</b><a href=\"http://x/&quot;&gt;&lt;script&gt;\">"),
              std::string::npos);
    // A skin whose slot 13 is a list foot still gets a success page.
    sql("update OV_Template set Main_Style = '0|||1|||2|||3|||4|||5|||6|||7|||8|||9|||10|||11|||12|||"
        "</table>{$ShowPage}@@@1@@@1' where ID = 1");
    // This slot 13 has no {$Sucmsg}, so Vellox_Suc writes its own paragraph and the list-foot
    // placeholder is removed.
    auto plain = loaded(RequestBuilder());
    run([&] { plain->Vellox_Suc("保存成功"); });
    EXPECT_NE(page_text().find("<p>保存成功</p>"), std::string::npos);
    EXPECT_EQ(page_text().find("{$ShowPage}"), std::string::npos);
}

// Menu head, item and tail come from settings 3 to 5, and each item links to the static catalogue
// page of its sortid. After every per_line items the item gets a <BR>: with 2, only the second of
// three items has one. A per_line that is not a number acts as 1.
TEST_P(Templates, CategoryMenus) {
    struct Case {
        int categories;
        const char* per_line;
        const char* expected;
    } cases[] = {
        {0, "2", "<div></div>"},
        {1, "2", "<div>[<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r1'>c1</a>\r\n]</div>"},
        {3, "2", "<div>[<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r1'>c1</a>\r\n]"
                 "[<a href='/Sorting/Catalog2/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r2'>c2</a>\r\n<BR>]"
                 "[<a href='/Sorting/Catalog3/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r3'>c3</a>\r\n]</div>"},
        {2, "x", "<div>[<a href='/Sorting/Catalog1/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r1'>c1</a>\r\n<BR>]"
                 "[<a href='/Sorting/Catalog2/Sorting_Indate_Desc_1.html' class=\"ToolBarLink\" title='r2'>c2</a>\r\n<BR>]</div>"},
    };
    for (const auto& c : cases) {
        sql("delete from OV_SoftSort");
        for (int i = 1; i <= c.categories; ++i)
            sql("insert into OV_SoftSort (sortid, SortName, Readme, rootid, ParentID, depth, orders, strParent, child) "
                "values (" + std::to_string(i) + ", 'c" + std::to_string(i) + "', 'r" + std::to_string(i) + "', " +
                std::to_string(i) + ", 0, 0, 0, '0', 0)");
        sql(std::string("update OV_Template set Main_Style = 'h@@@760|||") + c.per_line +
            "|||2|||<div>|||[{$SoftMeun}]|||</div>|||<p>|||({$InfoMeun})|||</p>@@@a.gif' where ID = 1");
        EXPECT_EQ(loaded(RequestBuilder(), "")->SortingMenu.text(), c.expected) << c.categories << " / " << c.per_line;
    }
    set_settings({{5, "1"}});  // dynamic mode links to the list page
    EXPECT_NE(loaded(RequestBuilder(), "")->SortingMenu.text().find("href='/Sorting.asp?sortid=1'"), std::string::npos);
    // There are no class rows, so only the class menu's head and tail from settings 6 and 8
    // remain.
    EXPECT_EQ(loaded(RequestBuilder(), "")->ClassMenu.text(), "<p></p>");
}

// After the root, each option is indented with one full-width space per depth level, valued
// rootid,sortid,name, and marked {SortID=n}. The root option has an empty value.
TEST_P(Templates, JumpListIndentsByDepthAndIsCached) {
    const char* rows[] = {
        "(1, '根', 1, 0, 0, 0)", "(2, '一', 1, 1, 1, 1)", "(3, '二', 1, 2, 2, 2)", "(4, '三', 1, 3, 3, 3)",
    };
    for (const char* r : rows)
        sql(std::string("insert into OV_SoftSort (sortid, SortName, rootid, ParentID, depth, orders) values ") + r);
    auto k = kernel(RequestBuilder());
    const std::string list = k->SortingJumpList();
    EXPECT_EQ(list,
              "<select name=\"sortid\" size=\"1\">\r\n"
              "<option value=\"\" >根</option>\r\n"
              "<option value=\"1,2,一\" {SortID=2}>　├ 一</option>\r\n"
              "<option value=\"1,3,二\" {SortID=3}>　　├ 二</option>\r\n"
              "<option value=\"1,4,三\" {SortID=4}>　　　├ 三</option>\r\n"
              "</select>");
    sql("update OV_SoftSort set SortName = '改' where sortid = 2");
    EXPECT_EQ(kernel(RequestBuilder())->SortingJumpList(), list);  // cached
    // DelCahe called on any kernel drops the shared cached list, so the next kernel rebuilds it
    // from the changed table.
    k->DelCahe("SortingJumpList");
    EXPECT_NE(kernel(RequestBuilder())->SortingJumpList().find("1,2,改"), std::string::npos);
    // With no class rows, the class list is only the opening and closing select tags.
    EXPECT_EQ(kernel(RequestBuilder())->ClassJumpList(), "<select name=\"classid\" size=\"1\">\r\n</select>");
}

// Runs every test once per engine.
ORVANE_ON_BOTH_ENGINES(Templates);
