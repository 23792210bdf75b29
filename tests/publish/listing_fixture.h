#pragma once
// A site for the article category listings: a probe "listing" template that
// prints each page placeholder as "Name=[value]" on its own line, list and
// box slots that show every value, a small category tree, and helpers to add
// articles and to run the generator page and the public page.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/text.h"
#include "site/default_skin.h"
#include "support/page_probe.h"
#include "support/page_test_fixture.h"

namespace testing_support {

class ListingTest : public SitePageTest, protected PageProbe {
protected:
    static inline const std::vector<std::string> kNames = {
        "NowStats", "Title",  "ClassID",     "ArticleClass", "BestArticle", "PicNews",
        "NewPic",   "HotPic", "ArticleList", "TopMeun",      "Adcolumn(0)"};
    static constexpr const char* kNoArticle = "<p align=center>还没有找到任何文章！</p>";

    // Tree: 100 (root) > 1 > {12, 14}; 100 > 11 > 13, whose strParent
    // "100,11" holds the digits of 1 without being below it; 200 (root).
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(host.www() / "Listing");
        use_template();
        add_class(100, "文章", 100, 0, 0, "0", 2);
        add_class(1, "工具", 100, 100, 1, "100", 2);
        add_class(12, "下载", 100, 1, 2, "100,1", 0);
        add_class(14, "资料", 100, 1, 2, "100,1", 0);
        add_class(11, "网络", 100, 100, 1, "100", 1);
        add_class(13, "协议", 100, 11, 2, "100,11", 0);
        add_class(200, "游戏", 200, 0, 0, "0", 0);
    }

    // The probe templates; `sets` overrides slots of the listing template.
    void use_template(const std::map<int, std::string>& sets = {}) {
        sql("delete from OV_Template");
        std::vector<std::string> main_set(12);
        main_set[0] = "900";
        main_set[9] = "TOP-STATIC";
        main_set[10] = "TOP-DYNAMIC";
        main_set[11] = "FOOT";
        add_template(1, "probe", site::template_text({{"<main0>", "", "", "", "<main4>"}, main_set, {""}}));
        std::vector<std::string> set(20);
        set[0] = "20";
        set[1] = "<box>";
        set[2] = "<c>{$ClassName}|{$ArticleNum}</c>";
        set[3] = "</box>";
        set[4] = "5";
        set[5] = "20";
        set[6] = "<b>{$BestTopic}|{$ClassName}|{$ArticleHits}</b>";
        set[7] = "5";
        set[8] = "20";
        set[9] = "<p>{$Topic}</p>";
        set[10] = "首页";
        set[11] = "全部文章";
        set[12] = "<list {$ClassID}>";
        set[13] = "<dlist {$ClassID}>";
        set[14] = "<r>{$Sequence}|{$Icon}|{$Title}|{$Commend}|{$InfoTime}|{$Hits}</r>";
        set[15] = "<foot>{$ShowPage}</foot>";
        set[16] = "[荐]";
        set[18] = "120";
        set[19] = "90";
        for (const auto& [i, v] : sets) set.at(static_cast<std::size_t>(i)) = v;
        set_listing_template(site::template_text({{"", probe_body(kNames), "", "", ""}, set, {""}}));
    }
    void set_listing_template(const std::string& text) {
        sql("update OV_Template set temp_listing = '" + host::replace_all(text, "'", "''") + "' where ID = 1");
        clear_cache();
    }

    void add_class(int id, const std::string& name, int rootid, int parent, int depth, const std::string& strParent,
                   int child, int is_update = 0) {
        sql("insert into OV_Class (classid, ClassName, rootid, ParentID, depth, strParent, child, orders, isUpdate, "
            "ArticleNum, Readme) values (" + std::to_string(id) + ", '" + name + "', " + std::to_string(rootid) + ", " +
            std::to_string(parent) + ", " + std::to_string(depth) + ", '" + strParent + "', " + std::to_string(child) +
            ", " + std::to_string(id) + ", " + std::to_string(is_update) + ", 99, '说明')");
    }
    // An article under `classid` (root `rootid`); more columns as SQL text.
    void add_article(int id, const std::string& title, int classid, int rootid, const std::string& columns = "",
                     const std::string& values = "") {
        const bool own_time = columns.find("InfoTime") != std::string::npos;
        sql("insert into OV_Article (ID, title, classid, rootid, ClassName, isLock" +
            std::string(own_time ? "" : ", InfoTime") + (columns.empty() ? "" : ", " + columns) + ") values (" +
            std::to_string(id) + ", '" + title + "', " + std::to_string(classid) + ", " + std::to_string(rootid) +
            ", '分类', 0" + (own_time ? "" : ", '2024-01-01 00:00:00'") + (values.empty() ? "" : ", " + values) + ")");
    }
    // `n` articles with ids from `first`, newest first by id.
    void add_many(int first, int n, int classid, int rootid) {
        for (int i = 0; i < n; ++i) add_article(first + i, "文章" + std::to_string(first + i), classid, rootid);
    }
    void set_mode(const std::string& mode) {
        set_settings({{5, mode}});
        clear_cache();
    }

    // One request of the listing generator by a super administrator.
    std::string generator(const std::string& query, const std::string& form = "") {
        RequestBuilder req = RequestBuilder("/admin/Create_Listing.asp").query(query);
        if (!form.empty()) req.form(form);
        return admin_class_page("OrvaneAsp.Create_Listing", "Init_CreateHtml", req);
    }
    // A run over every category in one order.
    std::string run_all(const std::string& order = "Indate") {
        return generator("action=Create&type=all&order=" + order);
    }
    // The public listing page for a query string.
    std::string listing_page(const std::string& query) {
        return class_page("OrvaneAsp.Create_Listing", "ArticleList", RequestBuilder("/Listing.asp").query(query),
                          nullptr);
    }

    std::filesystem::path list_path(int classid, const std::string& order, int n) const {
        return host.www() / "Listing" / ("Catalog" + std::to_string(classid)) /
               ("Listing_" + order + "_Desc_" + std::to_string(n) + ".html");
    }
    std::string list_file(int classid, int n = 1, const std::string& order = "Indate") const {
        return gbk_file(list_path(classid, order, n));
    }
    // How many list pages of a category and order exist (1, 2, ... without gaps).
    int page_files(int classid, const std::string& order = "Indate") const {
        int n = 0;
        while (std::filesystem::exists(list_path(classid, order, n + 1))) ++n;
        return n;
    }
    static std::string list_of(const std::string& page) { return value_of(page, "ArticleList"); }
    // Article ids of a list's rows, in order, as "a,b,c" (static or dynamic links).
    static std::string row_ids(const std::string& text) {
        std::string ids;
        for (auto at = text.find("<r>"); at != std::string::npos; at = text.find("<r>", at + 1)) {
            const auto open = text.find("<A HREF='", at) + 9;
            std::string target = text.substr(open, text.find('\'', open) - open);
            if (target.ends_with(".html")) target.resize(target.size() - 5);
            ids += (ids.empty() ? "" : ",") + target.substr(target.find_last_not_of("0123456789") + 1);
        }
        return ids;
    }
    static int count_of(const std::string& text, const std::string& piece) {
        int n = 0;
        for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
        return n;
    }
};

}  // namespace testing_support
