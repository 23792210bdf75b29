#pragma once
// Create_Article: the pages of the article section built from the "article"
// page template: the page of each article (written in slices of 150 per
// request by the article generator, or rendered by "Article.asp"), the
// latest articles (all types and one page per type) and the hot articles
// (paged), written as files below "Article/" by the generator pages or
// rendered per request in dynamic mode.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "kernel/page_class.h"
#include "publish/category_reader.h"
#include "publish/page_frame.h"
#include "publish/slice_runner.h"
#include "publish/run_report.h"

namespace host {
class Recordset;
}

namespace orvane {

namespace publish {
class FileWrites;
}

class Create_Article : public PageClass<Create_Article> {
public:
    using Variant = host::Variant;

    explicit Create_Article(std::shared_ptr<host::Context> context);
    std::string_view class_name() const override { return "Create_Article"; }
    static const host::Members<Create_Article>& members();

    // Generator pages: article pages (purview "35"), latest ("36"), hot ("35").
    void Init_CreateHtml();
    void Init_CreateNewArticle();
    void Init_CreateHotArticle();
    // Renders the page of one article: in static mode writes its file and
    // returns Empty, in dynamic mode returns the page text.
    Variant CreateArticle(const Variant& ArticleID);
    // What the last CreateArticle did.
    using Outcome = publish::PageOutcome;
    Outcome outcome() const { return outcome_; }
    // Whether the last CreateArticle produced its page.
    bool Written() const { return outcome_ == Outcome::Written; }
    // Whether the last CreateArticle found no published article.
    bool Hidden() const { return outcome_ == Outcome::Hidden; }
    // Public pages: "Article.asp?id=", the latest and the hot articles.
    void GetArticle();
    void NewArticle();
    void HotArticleList();

    // The advertisement columns of the article pages and of the site-wide lists.
    static constexpr int kAdColumn = 6;
    static constexpr int kListAdColumn = 7;

private:
    // The article pages' generator (create_article_batch.cpp).
    void CreateMenu();
    void CreateBatch(publish::RunReport& report);
    // The progress list's line on one article.

    // One article page (create_article_page.cpp): the record's values in
    // their page form, escaped for where they land.
    struct Record {
        long id = 0, classid = 0;
        std::string title;  // as stored: the related box searches by it
        std::string title_html, content, info_time, hits, writer, source, breadcrumb;
    };
    struct Placeholder;
    static std::span<const Placeholder> placeholders();
    std::string fill_placeholders(std::string page, const Record& rec);
    void CreateCatalogFolder(long classid);
    bool WriteArticleFile(long classid, long id, const std::string& page);

    // The boxes of an article page (create_article_boxes.cpp).
    std::string ClassPathLinks(const publish::CategoryRow& category);
    std::string HotArticleBox();
    std::string make_hot_box();
    std::string KeyArticleBox(const std::string& title, long id);
    std::string FormerArticleLink(long id);
    std::string NextArticleLink(long id);
    std::string ArticleEssayList(long id);
    std::optional<host::Statement> comments_statement(long id);
    long essay_rows();  // comments shown
    static host::Statement neighbours_statement(long id);
    // The nearest published article below (`below`) or above `id`, as a link.
    std::string neighbour_link(long id, bool below);
    // The links to the articles before and after one (empty for none).
    struct Neighbours {
        long id;
        std::string below, above;
    };
    Neighbours read_neighbours(long id);

    // The lists (create_article_lists.cpp).
    void run_list_generator(const char* purview, const std::string& message,
                            const std::function<void(publish::FileWrites&)>& generate);
    std::string NewArticleHtml(const std::string& type);
    std::string list_framed(std::string page, const std::string& caption);

    struct HotList;
    HotList open_hot_list();
    std::string hot_page(HotList& list, long page, bool dynamic_page);
    std::string HotPageBar(long maxperpage, long total, long page);
    std::string HotPageBarHtml(long maxperpage, long total, long page);

    std::optional<publish::AdColumn> list_ads_;
    // The same for every article page of a run: built once.
    std::optional<publish::AdColumn> ads_;
    std::optional<std::string> hot_box_;
    std::optional<Neighbours> neighbours_;  // of the last article asked for
    std::set<long> folders_made_;  // category folders this run has seen to
    Outcome outcome_ = Outcome::BadId;
    std::string unwritten_file_;  // the file of a NotWritten outcome
    bool in_batch_ = false;  // a run's progress list: no page messages
};

}  // namespace orvane
