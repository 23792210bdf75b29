/*
 * Builds the software and home page site on top of SitePageTest. SetUp creates the Software
 * folder, sets settings 17 and 35, adds one software sort and one article class, then calls
 * use_templates. Each call of use_templates empties the template table, writes both templates
 * again and clears the cache, so a test that needs other slots calls it again with its overrides
 * before it runs a page. Public pages run through class_page with no session, and generator pages
 * through admin_class_page as a super administrator. Generated files are read from below the site
 * root.
 */
#pragma once
// A site for the home page and the software lists: a probe main template
// whose list slots print their placeholders, a probe "index" template that
// prints each home page block as "Name=[value]" on its own line, two
// categories, and helpers to add rows and to run the pages.
#include <filesystem>
#include <string>
#include <vector>

#include "host/text.h"
#include "site/default_skin.h"
#include "support/page_test_fixture.h"
#include "support/page_probe.h"

namespace testing_support {

class ListsTest : public SitePageTest, protected PageProbe {
protected:
    // The names handed to probe_body; each becomes one probe line of the index template.
    static inline const std::vector<std::string> kBlocks = {
        "NewArticle", "BestArticle", "DayNewSoft", "CommendSoft", "Message",    "Statistic",
        "SoftImage",  "SoftType",    "FriendLink", "Width",       "TopMeun",    "Adcolumn(2)"};

    void SetUp() override {
        SitePageTest::SetUp();
        // A skipped test stops here, before any folder, setting or row is written.
        if (IsSkipped()) return;
        std::filesystem::create_directories(host.www() / "Software");
        // Setting 35 lists the software types A, B and C; add_soft gives every record type A,
        // which is in that list.
        set_settings({{17, "1"}, {35, "A,B,C"}});
        sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, strParent) values (1, '工具', 1, 0, 0, '0')");
        sql("insert into OV_Class (classid, ClassName, rootid, ParentID, depth, strParent) values (4, '教程', 4, 0, 0, '0')");
        use_templates();
    }

    // The probe templates; `main_sets` and `index_sets` override slots.
    void use_templates(const std::map<int, std::string>& main_sets = {},
                       const std::map<int, std::string>& index_sets = {},
                       const std::vector<std::string>& index_html = probe_index()) {
        sql("delete from OV_Template");
        // Seventeen main pieces: 3 and 4 echo the title, path and top menu, and 6 to 16 frame the
        // menu, list, commend and hot lists, so each placeholder prints next to the text it was
        // filled with.
        const std::vector<std::string> html = {
            "<main0>", "<main1>", "<main2>", "<main3 {$Title}|{$NowStats}>", "<main4 {$TopMeun}>", "",
            "<menu all={$NewAllName}>", "<item {$Selected} name={$SoftTypeName} url={$NewFileName}>", "<list>",
            "<row>{$SoftName}|{$SoftTime}|{$SortName}</row>", "</list>", "<chead>",
            "<crow>{$SoftName}|{$SoftPic}|{$Commend}|{$SoftReadme}|{$Hits}</crow>", "<cfoot>{$ShowPage}</cfoot>",
            "<hhead>", "<hrow>{$SoftName}|{$SortName}|{$Hits}</hrow>", "<hfoot>{$ShowPage}</hfoot>"};
        // Forty-three slots; only the ones assigned below get values, the rest stay empty.
        std::vector<std::string> set(43);
        set[0] = "900";
        set[9] = "TOP-STATIC";
        set[10] = "TOP-DYNAMIC";
        set[11] = "FOOT";
        // Slot 12 prints every site-wide total under a short label, so one check can see which
        // total went wrong.
        set[12] = "soft={$AllSoft};today={$DayUpdateSoft};down={$AllDownNum};size={$AllSoftSize};"
                  "art={$AllArticle};arttoday={$DayUpdateArt};arthits={$AllArticleHits};users={$AllUserNum}";
        set[19] = "5";
        set[20] = "20";
        set[21] = "<a>{$ArticleTitle}|{$ClassName}</a>";
        set[22] = "5";
        set[23] = "20";
        set[24] = "<s>{$SoftName}|{$SortName}|{$SoftTime}|{$SoftHits}</s>";
        set[25] = "5";
        set[26] = "20";
        set[27] = "<m>{$MsgTitle}|{$PostTime}</m>";
        set[29] = "50";
        set[30] = "100";
        set[31] = "20";
        set[32] = "30";
        set[33] = "100";
        set[34] = "20";
        set[41] = "120";
        set[42] = "90";
        // Overrides are applied after the defaults, so a test can blank or replace any single
        // slot.
        for (const auto& [i, v] : main_sets) set[static_cast<std::size_t>(i)] = v;

        // The index template's fifteen slots: counts, the picture strip (2 to 4), and the typed
        // lists with their header, row and footer (7 to 9).
        std::vector<std::string> index_set(15);
        index_set[0] = "3";
        index_set[1] = "10";
        index_set[2] = "<strip>";
        index_set[3] = "<pic>{$SoftImage}{$SoftName}</pic>";
        index_set[4] = "</strip>";
        index_set[5] = "5";
        index_set[6] = "20";
        index_set[7] = "<th {$ListCount} {$SoftTypeUrl} {$TypeName} {$Number}>";
        index_set[8] = "<tr>{$SoftName}|{$SortName}</tr>";
        index_set[9] = "<tf>";
        index_set[10] = "9";
        index_set[11] = "8";
        index_set[13] = "100";
        index_set[14] = "80";
        for (const auto& [i, v] : index_sets) index_set[static_cast<std::size_t>(i)] = v;

        // The main template is inserted first as template 1; the index template is then written
        // into that same row.
        add_template(1, "probe", site::template_text({html, set, {""}}));
        // Doubles every single quote so the template text stays one SQL string literal.
        auto q = [](const std::string& s) { return "'" + host::replace_all(s, "'", "''") + "'"; };
        // The update has no where clause; after the delete above, the only row it can touch is
        // template 1.
        sql("update OV_Template set temp_index = " + q(site::template_text({index_html, index_set, {""}})));
        clear_cache();
    }
    // Six index pieces, and only piece 1 holds the probe body.
    static std::vector<std::string> probe_index() {
        return {"", probe_body(kBlocks), "", "", "", ""};
    }

    // A software record; `extra` sets more columns ("col = value, ...").
    void add_soft(int id, const std::string& name, const std::string& extra = "") {
        // Every record gets sort 1, type A and a fixed time; `extra` is spliced into a separate
        // update as raw SQL, after the insert.
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid, SortName, SoftType, SoftTime) values (" +
            std::to_string(id) + ", '" + name + "', '1.0', 1, '工具', 'A', '2024-01-01 00:00:00')");
        if (!extra.empty()) sql("update OV_SoftInfo set " + extra + " where softid = " + std::to_string(id));
    }
    // Settings slot 5 holds the mode; the listing generator refuses "1" as a dynamic mode.
    void dynamic_mode() { set_settings({{5, "1"}}); }

    // A public page of Create_NewCommend / Create_SoftIndex.
    std::string public_page(const std::string& prog_id, const std::string& entry, const std::string& query = "") {
        // The nullptr session makes the request an anonymous visitor's.
        return class_page(prog_id, entry, RequestBuilder("/page.asp").query(query), nullptr);
    }
    std::string home_page() { return public_page("OrvaneAsp.Create_SoftIndex", "IndexHtml"); }
    // A generator page run by a super administrator.
    std::string generator(const std::string& prog_id, const std::string& entry) {
        return admin_class_page(prog_id, entry, RequestBuilder("/admin/Create.asp"));
    }
    std::string lists_generator(const std::string& entry) { return generator("OrvaneAsp.Create_NewCommend", entry); }
    // Reads the redirect of whatever page last ran through ctx.
    std::string redirect_url() const { return ctx->response().redirect_url(); }

    // A generated file below the site root as text ("" when it is not there).
    std::string file_text(const std::string& path) const { return gbk_file(host.www() / path); }
    bool file_exists(const std::string& path) const { return std::filesystem::exists(host.www() / path); }

    // Matches never overlap, because each search restarts after the whole piece: "aa" counts once
    // in "aaa".
    static int count_of(const std::string& text, const std::string& piece) {
        int n = 0;
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
        return n;
    }
};

}  // namespace testing_support
