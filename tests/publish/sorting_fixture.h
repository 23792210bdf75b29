#pragma once
// A site for the category pages and the top-list scripts: a probe template
// that prints each page placeholder as "Name=[value]" on its own line, list
// slots that show every row value, a small category tree, and helpers to add
// records and to run the generator pages and the dynamic page.
#include <filesystem>
#include <string>
#include <vector>

#include "host/text.h"
#include "site/default_skin.h"
#include "support/page_test_fixture.h"
#include "support/page_probe.h"

namespace testing_support {

class SortingTest : public SitePageTest, protected PageProbe {
protected:
    static inline const std::vector<std::string> kNames = {
        "NowStats", "Title", "SortID", "Sorting", "SortingList", "TopMeun", "Adcolumn(0)", "Adcolumn(2)"};

    // Tree: 100 (root) > 1 > {11, 12}; 200 (root) > 20, whose strParent "11"
    // holds the digits of 1 without being below it.
    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(host.www() / "Sorting");
        use_template();
        add_sort(100, "软件", 100, 0, 0, "0", 1);
        add_sort(1, "工具", 100, 100, 1, "100", 2);
        add_sort(11, "网络", 100, 1, 2, "100,1", 0);
        add_sort(12, "下载", 100, 1, 2, "100,1", 0);
        add_sort(200, "游戏", 200, 0, 0, "0", 1);
        add_sort(20, "其他", 200, 200, 1, "11", 0);
    }

    void use_template(const std::string& per_page = "20", const std::string& top_count = "10") {
        sql("delete from OV_Template");
        std::vector<std::string> main_set(19);
        main_set[0] = "900";
        main_set[9] = "TOP-STATIC";
        main_set[10] = "TOP-DYNAMIC";
        main_set[13] = top_count;
        main_set[14] = "40";
        main_set[15] = "<t>{$SoftTopName}|{$SoftHits}|{$SoftTime}</t>";
        main_set[16] = top_count;
        main_set[17] = "40";
        main_set[18] = "<a>{$ArticleTitle}|{$ArticleHits}|{$InfoTime}</a>";
        main_set.resize(43);
        main_set[41] = "120";
        main_set[42] = "90";
        add_template(1, "probe", site::template_text({{"<main0>", "", "", "", "<main4>"}, main_set, {""}}));
        std::vector<std::string> set(12);
        set[0] = per_page;
        set[1] = "<box>";
        set[2] = "<s>{$SortName}|{$SoftNum}</s>";
        set[3] = "</box>";
        set[7] = "10";
        set[8] = "<list {$SortID}>";
        set[9] = "<dlist {$SortID}>";
        set[10] = "<r>{$SoftName}|{$SoftReadme}|{$SoftTime}|{$SoftSize}|{$Hits}|{$RunSystem}|{$Impower}|{$Grades}|{$SoftImg}</r>";
        set[11] = "<foot>{$ShowPage}</foot>";
        set_sorting_template(site::template_text({{"", probe_body(kNames), "", "", ""}, set, {""}}));
    }
    void set_sorting_template(const std::string& text) {
        sql("update OV_Template set temp_Sorting = '" + host::replace_all(text, "'", "''") + "' where ID = 1");
        clear_cache();
    }

    void add_sort(int id, const std::string& name, int rootid, int parent, int depth, const std::string& strParent,
                  int child, int is_update = 0) {
        sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, strParent, Child, orders, isUpdate, "
            "SoftNum, Readme) values (" + std::to_string(id) + ", '" + name + "', " + std::to_string(rootid) + ", " +
            std::to_string(parent) + ", " + std::to_string(depth) + ", '" + strParent + "', " + std::to_string(child) +
            ", " + std::to_string(id) + ", " + std::to_string(is_update) + ", 99, '说明')");
    }
    // A record under `sortid` (root `rootid`); more columns as SQL text.
    void add_soft(int id, const std::string& name, int sortid, int rootid, const std::string& columns = "",
                  const std::string& values = "") {
        const bool own_time = columns.find("SoftTime") != std::string::npos;
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid, rootid, isLock" +
            std::string(own_time ? "" : ", SoftTime") + (columns.empty() ? "" : ", " + columns) + ") values (" +
            std::to_string(id) + ", '" + name + "', '1.0', " + std::to_string(sortid) + ", " + std::to_string(rootid) +
            ", 0" + (own_time ? "" : ", '2024-01-01 00:00:00'") + (values.empty() ? "" : ", " + values) + ")");
    }
    // `n` records with ids from `first`, newest first by id.
    void add_many(int first, int n, int sortid, int rootid) {
        for (int i = 0; i < n; ++i) add_soft(first + i, "软件" + std::to_string(first + i), sortid, rootid);
    }
    void set_mode(const std::string& mode) { set_settings({{5, mode}}); }

    // One request of the category generator by a super administrator.
    std::string generator(const std::string& query, const std::string& form = "") {
        return admin_page("/admin/Create_Sorting.asp", "Init_CreateHtml", query, form);
    }
    // One request of the top-list generator.
    std::string top_js(const std::string& query) {
        return admin_page("/admin/Create_HotTopJs.asp", "Init_CreateTopJS", query, "");
    }
    std::string admin_page(const std::string& path, const std::string& entry, const std::string& query,
                           const std::string& form) {
        RequestBuilder req = RequestBuilder(path).query(query);
        if (!form.empty()) req.form(form);
        return admin_class_page("OrvaneAsp.Create_Sorting", entry, req);
    }
    // The dynamic page for a query string.
    std::string sorting_page(const std::string& query) {
        return class_page("OrvaneAsp.Create_Sorting", "SortingHtml", RequestBuilder("/Sorting.asp").query(query), nullptr);
    }

    std::filesystem::path list_path(int sortid, const std::string& keyword, int n) const {
        return host.www() / "Sorting" / ("Catalog" + std::to_string(sortid)) /
               ("Sorting_" + keyword + "_Desc_" + std::to_string(n) + ".html");
    }
    // A written file below the site folder as text ("" when it is not there).
    std::string file_text(const std::filesystem::path& path) const { return gbk_file(path); }
    std::string list_file(int sortid, int n = 1, const std::string& keyword = "Indate") const {
        return file_text(list_path(sortid, keyword, n));
    }
    // How many list pages of a category and order exist (1, 2, ... without gaps).
    int page_files(int sortid, const std::string& keyword = "Indate") const {
        int n = 0;
        while (std::filesystem::exists(list_path(sortid, keyword, n + 1))) ++n;
        return n;
    }
    // Softids of a list's rows, in order, as "a,b,c" (static or dynamic links).
    static std::string row_ids(const std::string& text) {
        std::string ids;
        const std::string mark = "' class=SoftTopic";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            std::string target = text.substr(0, at);
            if (target.ends_with(".html")) target.resize(target.size() - 5);
            ids += (ids.empty() ? "" : ",") + target.substr(target.find_last_not_of("0123456789") + 1);
        }
        return ids;
    }
};

}  // namespace testing_support
