#pragma once
// Create_Article: the pages of the article section built from the "article"
// page template: the latest articles (all types and one page per type) and
// the hot articles (paged), written as files below "Article/" by the
// generator pages or rendered per request in dynamic mode.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kernel/page_class.h"
#include "publish/page_frame.h"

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

    // Generator pages: latest (purview "36"), hot ("35").
    void Init_CreateNewArticle();
    void Init_CreateHotArticle();
    // Public pages.
    void NewArticle();
    void HotArticleList();

    // The advertisement column of the site-wide lists.
    static constexpr int kListAdColumn = 7;

private:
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
};

}  // namespace orvane
