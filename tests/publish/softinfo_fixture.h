#pragma once
// A site for the software detail pages: a probe template that prints every
// placeholder as "Name=[value]" on its own line, three nested categories,
// and helpers to add records and to run the generator and the dynamic page.
#include <filesystem>
#include <string>
#include <vector>

#include "host/text.h"
#include "site/default_skin.h"
#include "support/generator_run.h"
#include "support/page_test_fixture.h"
#include "support/page_probe.h"

namespace testing_support {

class SoftInfoTest : public SitePageTest, protected PageProbe {
protected:
    static inline const std::vector<std::string> kNames = {
        "NavMenu",    "Width",     "Style_CSS",   "TopMeun",   "FootMeun",   "NowStats",   "Title",
        "SoftName",   "SoftID",    "SortID",      "SortName",  "SoftReadme", "SoftTime",   "SoftSize",
        "Hits",       "RunSystem", "Impower",     "Grades",    "SoftPic",    "MoneyNum",   "MemberSoft",
        "Commend",    "Decode",    "PreviewImg",  "PreviewPic", "SoftType",  "Language",   "Contact",
        "HomePage",   "UserName",  "DownLoadUrl", "SoftUrl",   "EssayInfo",  "KeySoft",    "KeyArticle",
        "Adcolumn(0)", "Adcolumn(1)", "Adcolumn(2)", "Adcolumn(3)", "Adcolumn(6)", "Adcolumn(4)", "Adcolumn(5)"};

    void SetUp() override {
        SitePageTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(host.www() / "Software");
        set_settings({{37, "site-pass"}, {44, "1"}});
        use_template("", "");
        sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, strParent) values (1, '工具', 1, 0, 0, '0')");
        sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, strParent) values (2, '网络', 1, 1, 1, '1')");
        sql("insert into OV_SoftSort (sortid, sortname, rootid, ParentID, depth, strParent) values (3, '下载', 1, 2, 2, '1,2')");
    }

    // The probe template with the given head (slot 0) and foot (slot 4).
    void use_template(const std::string& head, const std::string& foot, const std::string& body = probe_body()) {
        sql("delete from OV_Template");
        const std::string main = site::template_text(
            {{"<main0>", "<main1>", "<main2>", "<main3 {$Title}>", "<main4>"},
             {"900", "", "", "", "", "", "", "", "", "TOP-STATIC", "TOP-DYNAMIC", "FOOT"},
             {""}});
        std::vector<std::string> set(18);
        set[3] = "MEMBER";
        set[4] = "NOHOME";
        set[5] = "2";
        set[6] = "10";
        set[8] = "5";
        set[9] = "20";
        set[10] = "<r>{$SoftName}|{$SoftTime}|{$SoftHits}</r>";
        set[11] = "<a>{$Topic}|{$InfoTime}|{$Hits}</a>";
        set[13] = "100";
        set[14] = "80";
        set[15] = "HOME:{$PageUrl}";
        set[16] = "NOCONTACT";
        set[17] = "CONTACT:{$ContactSite}";
        add_template(1, "probe", main, site::template_text({{head, body, "", "", foot}, set, {""}}));
        clear_cache();
    }
    static std::string probe_body() { return PageProbe::probe_body(kNames); }

    void add_soft(int id, const std::string& name, int sortid = 1, const std::string& columns = "",
                  const std::string& values = "") {
        sql("insert into OV_SoftInfo (softid, SoftName, SoftVer, sortid" + (columns.empty() ? "" : ", " + columns) +
            ") values (" + std::to_string(id) + ", '" + name + "', '1.0', " + std::to_string(sortid) +
            (values.empty() ? "" : ", " + values) + ")");
    }
    void dynamic_mode() { set_settings({{5, "1"}}); }

    // Renders one record through CreateSoftInfo (the page text in dynamic mode).
    std::string render(long id) {
        ctx = host.context(RequestBuilder("/Software.asp"));
        std::string out;
        host::run_page(*ctx, [&] {
            out = ctx->create_object("OrvaneAsp.Create_SoftInfo")->call("CreateSoftInfo", {host::Variant(id)}).text();
        });
        return out;
    }
    // The dynamic page for a query string.
    std::string software_page(const std::string& query) {
        return class_page("OrvaneAsp.Create_SoftInfo", "GetSoftInfo", RequestBuilder("/Software.asp").query(query), nullptr);
    }
    // One request of the generator page by a super administrator.
    std::string generator(const std::string& query, const std::string& form = "",
                          std::shared_ptr<host::Session> session = nullptr) {
        RequestBuilder req = RequestBuilder("/admin/Create_SoftInfo.asp").query(query);
        if (!form.empty()) req.form(form);
        return admin_class_page("OrvaneAsp.Create_SoftInfo", "Init_CreateSoftInfo", req, std::move(session));
    }
    using Run = GeneratorRun;
    // A whole run: the first request and every continuation up to the result page.
    Run run_all(const std::string& query, const std::string& form = "") {
        return follow_run([&](const std::string& q, const std::string& f) { return generator(q, f); }, query, form);
    }
    static std::string result_count(const Run& run) { return testing_support::result_count(run); }

    std::filesystem::path page_file(int sortid, int softid) const {
        return host.www() / "Software" / ("Catalog" + std::to_string(sortid)) / (std::to_string(softid) + ".html");
    }
    // A generated file as text ("" when it is not there).
    std::string file_text(int sortid, int softid) const { return gbk_file(page_file(sortid, softid)); }
    // Ids of the records whose pages exist, from the highest.
    std::string written_ids(int sortid, int up_to) const {
        std::string ids;
        for (int id = up_to; id >= 1; --id)
            if (std::filesystem::exists(page_file(sortid, id))) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        return ids;
    }
};

}  // namespace testing_support
