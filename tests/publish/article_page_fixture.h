#pragma once
// A site for the article pages: the article probe templates with a page
// body that prints every placeholder of the article page as "Name=[value]"
// on its own line, three nested categories (4 教程 > 5 入门 > 6 基础), and
// helpers to render one article, run the dynamic page and the generator.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "publish/articles_fixture.h"
#include "support/generator_run.h"

namespace testing_support {

class ArticlePageTest : public ArticlesTest {
protected:
    static inline const std::vector<std::string> kNames = {
        "TopMeun", "Width", "FootMeun", "NavMenu", "Style_CSS", "NowStats", "Title", "ClassID", "ArticleID",
        "Topic", "Content", "InfoTime", "AllHits", "Writer", "Source", "HotArticle", "KeyArticle", "FormerArticle",
        "NextArticle", "ArticleEssay", "Adcolumn(0)", "Adcolumn(1)", "Adcolumn(2)", "Adcolumn(3)", "Adcolumn(6)",
        "Adcolumn(4)", "Adcolumn(5)"};

    void SetUp() override {
        ArticlesTest::SetUp();
        if (IsSkipped()) return;
        sql("insert into OV_Class (classid, ClassName, rootid, ParentID, depth, strParent) values (5, '入门', 4, 4, 1, '4')");
        sql("insert into OV_Class (classid, ClassName, rootid, ParentID, depth, strParent) values (6, '基础', 4, 5, 2, '4,5')");
        use_page_template("", "");
    }

    // The article page's slots: `head` (slot 0), the probe body (1), "<slot2>",
    // `last` (slot 3); `sets` override the page settings.
    void use_page_template(const std::string& head, const std::string& last,
                           const std::map<int, std::string>& sets = {}) {
        std::map<int, std::string> page_sets = {
            {0, "5"}, {1, "20"}, {2, "<r>{$Topic}|{$InfoTime}|{$Hits}</r>"}, {3, "NONE"}, {4, "3"}, {5, "20"},
            {6, "<h>{$HotTopic}|{$InfoTime}|{$ArticleHits}</h>"}, {7, "HOME"}, {8, "2"}, {9, "10"}};
        for (const auto& [i, v] : sets) page_sets[i] = v;
        use_article_templates({}, page_sets, {},
                              {{0, head}, {1, PageProbe::probe_body(kNames)}, {2, "<slot2>"}, {3, last}});
    }

    // Renders one article through CreateArticle (the page text in dynamic mode).
    std::string render(long id) {
        ctx = host.context(RequestBuilder("/Article.asp"));
        std::string out;
        host::run_page(*ctx, [&] {
            out = ctx->create_object("OrvaneAsp.Create_Article")->call("CreateArticle", {host::Variant(id)}).text();
        });
        return out;
    }

    // One request of the generator page, by a super administrator unless a
    // session is given.
    std::string generator(const std::string& query, const std::string& form = "",
                          std::shared_ptr<host::Session> session = nullptr) {
        RequestBuilder req = RequestBuilder("/admin/Create_Article.asp").query(query).header("Referer", "/admin/x.asp");
        if (!form.empty()) req.form(form);
        return admin_class_page("OrvaneAsp.Create_Article", "Init_CreateHtml", req, std::move(session));
    }
    // A whole run: the first request and every continuation up to the result page.
    GeneratorRun run_all(const std::string& query, const std::string& form = "") {
        return follow_run([&](const std::string& q, const std::string& f) { return generator(q, f); }, query, form);
    }

    std::filesystem::path page_file(int classid, int id) const {
        return host.www() / "Article" / ("Catalog" + std::to_string(classid)) / (std::to_string(id) + ".html");
    }
    // Ids of the articles of category 4 whose pages exist, from the highest.
    std::string written_ids(int up_to) const {
        std::string ids;
        for (int id = up_to; id >= 1; --id)
            if (std::filesystem::exists(page_file(4, id))) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        return ids;
    }
    std::string pending() { return value("select count(*) from OV_Article where isUpdate = 1"); }
};

}  // namespace testing_support
