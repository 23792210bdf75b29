// Hostile stored text: markup, quotes and "javascript:" addresses written
// straight into every plain-text and address field must not come out live
// on any public page or in any generated file.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/text.h"
#include "kernel/escape.h"
#include "site/default_skin.h"
#include "site/page_table.h"
#include "support/page_test_fixture.h"
#include "support/page_probe.h"

namespace {

using orvane::escape::Kind;
using testing_support::RequestBuilder;

// Breaks out of element text and of attributes quoted either way.
const std::string kText = "<script>alert(1)</script><img src=x onerror=alert(2)>' onmouseover='alert(3)'\" "
                          "onmouseover=\"alert(4)\"&lt;";
// The address value starts with a script scheme and then tries to close quoted attributes and the
// element. It goes into every field of the Url kind.
const std::string kAddress = "javascript:alert(5)//'\"><script>alert(6)</script>";
// For a field of at most 50 characters (a template name).
const std::string kShortText = "<script>alert(7)</script>\" onmouseover='x'";
// What none of the outputs may hold.
const char* const kLive[] = {"<script>alert", "<img src=x", "javascript:alert", "' onmouseover", "\" onmouseover"};

// Fields that are markup by design and written between elements hold
// harmless markup; every other field of the table gets the hostile text.
bool markup_by_design(const orvane::escape::Field& f) {
    // Readme and Remark are Html fields, but this function returns false for them, so they receive
    // the hostile text like the plain fields.
    return f.kind == Kind::Html && !host::iequals(f.column, "Readme") && !host::iequals(f.column, "Remark");
}

// SetUp fills every field listed in the escape table with hostile text. The tests then run each
// public page and each generator and scan everything they produce.
class HostileText : public testing_support::SitePageTest {
protected:
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        // Generators write into these folders, and the folders must exist before any run.
        for (const char* folder : {"Software", "Sorting", "Article", "JS/SoftTop", "JS/ArticleTop"})
            std::filesystem::create_directories(host.www() / folder);
        set_settings({{17, "1"}, {35, "A,B"}, {36, "A,B"}, {44, "1"}});
        use_default_skin();
        add_rows();
        // The updates have no where clause, so they reach every row that add_rows inserted. They
        // must therefore run after add_rows.
        for (const auto& f : orvane::escape::kFields) {
            if (markup_by_design(f)) continue;
            // Template fields hold at most 50 characters, so they get the shorter hostile text.
            const bool short_field = host::iequals(f.table, "OV_Template");
            const std::string value = f.kind == Kind::Url ? kAddress : short_field ? kShortText : kText;
            sql("update " + std::string(f.table) + " set " + std::string(f.column) + " = " + quoted(value));
        }
        // Rows whose addresses may be linked, so the names and descriptions
        // around a picture or a link are written too.
        sql("update OV_SoftInfo set softimg = '/p.gif', PreviewImg = '/s.gif', Homepage = 'http://h.example/' "
            "where softid = 2");
        sql("update OV_SoftSite set DownSite = 'http://d.example/a.zip' where ID = 3");
        sql("update OV_AdColumn set ImageUrl = '/ad.gif', LinkUrl = 'http://ad.example/' where id > 16");
        sql("update OV_AdColumn set ImageUrl = '/ad.gif' where id > 8 and id <= 16");
        sql("update OV_Link set lurl = 'http://l.example/', logo = '/l.gif' where linkid = 3");
        sql("update OV_Article set images = '/a.gif' where ID = 2");
        // The cache is cleared so pages read the changed settings, templates and rows instead of
        // values cached earlier.
        clear_cache();
    }

    // Makes a SQL literal by doubling single quotes; for example, it's becomes 'it''s'.
    static std::string quoted(const std::string& s) { return "'" + host::replace_all(s, "'", "''") + "'"; }

    // Builds one insert with a column for each page of the default skin, so every template the
    // pages use comes from that skin.
    void use_default_skin() {
        const auto& skin = site::default_skin();
        sql("delete from OV_Template");
        std::string columns = "ID, TempName, TempDir, Style_CSS, Main_Style";
        std::string values = "1, " + quoted(skin.name) + ", " + quoted(skin.temp_dir) + ", " + quoted(skin.style_css) +
                             ", " + quoted(skin.main_style);
        for (const auto& [column, text] : skin.pages) {
            columns += ", " + column;
            values += ", " + quoted(text);
        }
        sql("insert into OV_Template (" + columns + ") values (" + values + ")");
    }

    // Seeds small two-level trees of categories and servers, with records, comments, ads and links
    // under them, so each page has something to write.
    void add_rows() {
        sql("insert into OV_SoftSort (sortid, rootid, ParentID, depth, orders, strParent, child) values "
            "(1, 1, 0, 0, 0, '0', 1)");
        sql("insert into OV_SoftSort (sortid, rootid, ParentID, depth, orders, strParent, child) values "
            "(2, 1, 1, 1, 1, '1', 0)");
        sql("insert into OV_Class (classid, rootid, ParentID, depth, orders, strParent) values (1, 1, 0, 0, 0, '0')");
        for (int id : {1, 2})
            sql("insert into OV_SoftInfo (softid, sortid, rootid, isCommend, SoftType, content, Hits, SoftTime) values (" +
                std::to_string(id) + ", 2, 1, 1, 'A', '<p>说明</p>', 5, '2024-01-0" + std::to_string(id) +
                " 00:00:00')");
        sql("insert into OV_ServerSite (serverid, rootid, ParentID, depth, orders, strParent) values (1, 1, 0, 0, 0, '0')");
        sql("insert into OV_ServerSite (serverid, rootid, ParentID, depth, orders, strParent) values (2, 1, 1, 1, 1, '1')");
        sql("insert into OV_SoftSite (ID, SoftID, sortid, serverid) values (1, 1, 2, 0)");
        sql("insert into OV_SoftSite (ID, SoftID, sortid, serverid) values (2, 1, 2, 1)");
        sql("insert into OV_SoftSite (ID, SoftID, sortid, serverid) values (3, 2, 2, 0)");
        sql("insert into OV_SoftEssay (ID, softid) values (1, 1)");
        for (int id : {1, 2})
            sql("insert into OV_Article (ID, classid, rootid, isCommend, isImg, ArticleType, content) values (" +
                std::to_string(id) + ", 1, 1, 1, 1, 'A', '<p>正文</p>')");
        sql("insert into OV_ArticleEssay (ID, ArticleID) values (1, 1)");
        sql("insert into OV_Message (id, statid) values (1, 0)");
        // Every kind of ad on every page, as a picture and as a movie: ids
        // 1-16 with no usable address, 9-16 with a picture only, 17-24 with
        // a picture and a link (the newest, so the single placements show them).
        int id = 0;
        // Three rounds of eight kinds give ids 1 to 24. Each round has a later date than the last,
        // so ids 17 to 24 are the newest.
        for (int round = 0; round < 3; ++round)
            for (int kind = 0; kind < 8; ++kind)
                sql("insert into OV_AdColumn (id, ColumnID, AdsType, LinkType, Width, Height, AdsTime) values (" +
                    std::to_string(++id) + ", 0, " + std::to_string(kind) + ", " + (kind == 3 ? "1" : "0") +
                    ", 100, 50, '2024-01-0" + std::to_string(round + 1) + " 00:00:00')");
        for (int link : {1, 2, 3})
            sql("insert into OV_Link (linkid, islogo) values (" + std::to_string(link) + ", " + (link == 1 ? "0" : "1") +
                ")");
    }

    // Runs a page of the page table; false when its class does not exist yet.
    bool page(const site::PageEntry& entry, const std::string& query, std::string& out) {
        // Each call builds a new context with an admin session, so the output read afterwards
        // belongs to this request only.
        ctx = host.context(RequestBuilder(std::string("/") + entry.name).query(query), admin_session("admin", 1));
        std::shared_ptr<host::Dispatch> object;
        try {
            object = ctx->create_object(entry.prog_id);
        } catch (const host::ComError&) {
            return false;
        }
        // A class that exists but has no entry method counts as a missing page, not as a failure.
        if (!object->has_member(entry.entry)) return false;
        host::run_page(*ctx, [&] { object->call(entry.entry); });
        out = host.output().text;
        return true;
    }

    void expect_dead(const std::string& where, const std::string& text) {
        const std::string lowered = host::lower(text);
        // Output is lowercased once, and each live fragment is reported separately with where it
        // was found.
        for (const char* live : kLive) EXPECT_EQ(lowered.find(live), std::string::npos) << where << ": " << live;
    }
};

// Setting 5 is switched to 1 before any page runs. Each root-folder page is tried with queries
// aimed at records, categories, a type and single ads.
TEST_P(HostileText, EveryDynamicPublicPageEscapesIt) {
    set_settings({{5, "1"}});
    const char* const queries[] = {"id=1&sortid=2&SoftID=1&classid=1", "id=2&sortid=1&SoftID=2", "sortid=",
                                   "type=A", "id=17", "id=20", "id=11"};
    int pages = 0;
    for (const auto& entry : site::page_table()) {
        if (std::string(entry.folder) != "") continue;
        for (const char* query : queries) {
            std::string out;
            // The first missing page stops the remaining queries for that entry, because no other
            // query can create its class.
            if (!page(entry, query, out)) break;
            ++pages;
            expect_dead(std::string(entry.name) + "?" + query, out);
        }
    }
    // More than fifty successful pages prove the loop ran; a run where every page was missing
    // would otherwise pass.
    EXPECT_GT(pages, 50);
    // The text is there, escaped, not dropped.
    std::string detail;
    ASSERT_TRUE(page(*site::find_page("/Software.asp"), "id=1", detail));
    // The detail page must hold the escaped text, which shows the field was written and not
    // dropped.
    EXPECT_NE(detail.find("&lt;script&gt;alert(1)"), std::string::npos) << detail;
}

TEST_P(HostileText, EveryGeneratorAndGeneratedFileEscapesIt) {
    const std::pair<const char*, const char*> runs[] = {
        {"/admin/Create_SoftInfo.asp", "action=Create&type=all"},
        {"/admin/Create_Sorting.asp", "action=Create&type=all&order=Indate"},
        {"/admin/Create_Index.asp", ""},
        {"/admin/Create_LateNew.asp", ""},
        {"/admin/Create_Commend.asp", ""},
        {"/admin/Create_HotSoft.asp", ""},
        {"/admin/Create_HotTopJs.asp", "action=Sorting"},
        {"/admin/Create_HotTopJs.asp", "action=Class"},
        {"/admin/Create_ArticleIndex.asp", ""},
        {"/admin/Create_NewArticle.asp", ""},
        {"/admin/Create_HotArticle.asp", ""},
        {"/admin/Create_Article.asp", "action=Create&type=all"},
    };
    for (const auto& [path, first] : runs) {
        const auto entry = site::find_page(path);
        ASSERT_TRUE(entry) << path;
        // Follow the run's continuation requests.
        std::string query = first;
        // A run continues through refresh links. At most ten requests are followed, so a link that
        // keeps repeating cannot loop forever.
        for (int request = 0; request < 10; ++request) {
            std::string out;
            ASSERT_TRUE(page(*entry, query, out)) << path;
            expect_dead(std::string(path) + "?" + query, out);
            const auto at = out.find("url=?action=");
            if (at == std::string::npos) break;
            // Skips "url=?" and keeps everything up to the closing quote; for example,
            // url=?action=Create&num=2" gives action=Create&num=2.
            query = out.substr(at + 5, out.find('"', at) - at - 5);
        }
    }
    int files = 0;
    // Every generated file is read as GBK text and scanned, including files written by earlier
    // runs in this loop.
    for (const auto& file : std::filesystem::recursive_directory_iterator(host.www())) {
        if (!file.is_regular_file()) continue;
        ++files;
        expect_dead(file.path().string(), testing_support::PageProbe::gbk_file(file.path()));
    }
    // The count and the named files show that the generators really wrote pages, so an empty
    // output directory cannot pass the scan.
    EXPECT_GT(files, 15);
    EXPECT_TRUE(std::filesystem::exists(host.www() / "Software/Catalog2/1.html"));
    EXPECT_TRUE(std::filesystem::exists(host.www() / "Article/Catalog1/1.html"));
    for (const char* file : {"Article/Index.html", "Article/NewArticle0.html", "Article/HotArticle_1.html"})
        EXPECT_TRUE(std::filesystem::exists(host.www() / file)) << file;
}

ORVANE_ON_BOTH_ENGINES(HostileText);

}  // namespace
