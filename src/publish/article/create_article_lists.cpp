// Create_Article: the latest-articles pages (all types and one per type)
// and the paged hot-articles pages, as files or rendered per request.
#include <algorithm>

#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "publish/article/create_article.h"
#include "publish/file_generator.h"
#include "publish/generator_page.h"
#include "publish/list_navigation.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;
using publish::long_field;
using publish::raw_field;
using publish::text_field;

namespace {

constexpr const char* kListingGenerator = "Create_Listing.Asp";
constexpr std::int16_t kTypesSetting = 36;
// Counts from the template, with a default for a slot that holds no
// positive whole number.
constexpr long kLatestRows = 50, kHotTotal = 100, kHotPerPage = 20;
constexpr const char* kHotCaption = "热门文章";

constexpr auto kTitle = escape::kind_of("OV_Article", "title");
constexpr auto kClassName = escape::kind_of("OV_Article", "ClassName");
constexpr auto kType = escape::kind_of("OV_Article", "ArticleType");

}  // namespace

// ---- generator pages and the page frame ------------------------------------

void Create_Article::run_list_generator(const char* purview, const std::string& message,
                                        const std::function<void(publish::FileWrites&)>& generate) {
    Server().ScriptTimeout = 99999;
    publish::run_file_generator(*context(), *kernel, *check,
                                {purview, kernel->SetupDir + "Article/", message, kListingGenerator}, generate);
}

// A whole list page: the frame around it, with the article section's menu,
// the caption and the ads of the site-wide lists.
std::string Create_Article::list_framed(std::string page, const std::string& caption) {
    page = host::replace_all(page, "{$NavMenu}", publish::slot([&] { return kernel->ClassMenu.text(); }));
    page = publish::fill_frame(std::move(page), *kernel);
    page = host::replace_all(page, "{$NowStats}", caption);
    page = host::replace_all(page, "{$Title}", caption);
    // A type menu item that is not the selected one keeps no marker.
    page = host::replace_all(page, "{$Selected}", "");
    if (!list_ads_) list_ads_.emplace(*kernel, Server(), kListAdColumn);
    return list_ads_->fill(std::move(page));
}

// ---- latest articles ---------------------------------------------------------

void Create_Article::Init_CreateNewArticle() {
    run_list_generator(publish::kArticles.latest_purview, "生成最近更新文章的HTML页完成!", [&](publish::FileWrites& files) {
        const auto types = publish::setting_types(*kernel, kTypesSetting);
        for (std::size_t i = 0; i < types.size(); ++i)
            files.write(kernel->SetupDir + "Article/NewArticle" + std::to_string(i) + ".html", NewArticleHtml(types[i]));
        files.write(kernel->SetupDir + "Article/NewArticle.html", NewArticleHtml(""));
        publish::remove_pages_from(*kernel, static_cast<long>(types.size()), [&](long i) {
            return kernel->SetupDir + "Article/NewArticle" + std::to_string(i) + ".html";
        });
    });
}

void Create_Article::NewArticle() {
    if (publish::static_mode(*kernel)) {
        Response().Redirect(kernel->SetupDir + "Article/NewArticle.html");
        return;
    }
    // Only a configured type selects a list; anything else shows all types.
    const std::string requested = host::trim(Request()("type").text());
    std::string type;
    for (const auto& t : publish::setting_types(*kernel, kTypesSetting))
        if (!t.empty() && t == requested) type = t;
    Response().Write(NewArticleHtml(type));
}

// The latest articles of one type ("" for all types), with the type menu.
std::string Create_Article::NewArticleHtml(const std::string& type) {
    const bool is_static = publish::static_mode(*kernel);
    const long count = positive_count(publish::slot([&] { return kernel->TempSet(12); }), kLatestRows);
    std::string sql = "select top " + std::to_string(count) + " * from OV_Article where isLock=0 ";
    if (!type.empty()) sql += "and ArticleType='" + kernel->checkStr(Variant(type)) + "' ";
    sql += "order by InfoTime desc,ID desc";

    std::string page = publish::site_head(*kernel) + host::replace_all(publish::slot([&] { return kernel->temphtml(4); }),
                                                                       "{$NewAllName}",
                                                                       is_static ? "NewArticle.html" : "NewArticle.Asp");
    page = publish::type_menu(
        std::move(page), publish::slot([&] { return kernel->temphtml(5); }),
        publish::setting_types(*kernel, kTypesSetting), type, "{$ArticleTypeName}",
        [](const std::string& t) { return escape::text(kType, t); },
        [&](std::size_t i, const std::string& t) {
            return is_static ? "NewArticle" + std::to_string(i) + ".html" : "?type=" + host::url_encode(t);
        });
    page += publish::slot([&] { return kernel->temphtml(6); });

    std::shared_ptr<host::Recordset> rs;
    ignore_errors([&] { rs = publish::open_keyset(Conn, *kernel, sql); });
    if (!rs || !rs->is_open() || rs->eof()) {
        page += "<tr><td colspan=5 class=Border2>还没有找到任何文章！</td></tr>";
    } else {
        const publish::Links links(*kernel);
        const std::string row = publish::slot([&] { return kernel->temphtml(7); });
        for (; !rs->eof(); rs->MoveNext()) {
            const long classid = long_field(*rs, "classid");
            const Variant time = raw_field(*rs, "InfoTime");
            std::string r = host::replace_all(row, "{$Hits}", text_field(*rs, "Hits"));
            r = host::replace_all(r, "{$Topic}",
                                  "<a href='" + links.article(classid, long_field(*rs, "ID")) + "'>" +
                                      escape::text(kTitle, text_field(*rs, "Title")) + "</A>");
            r = host::replace_all(r, "{$InfoTime}", publish::today_mark(time, publish::short_date(time)));
            page += host::replace_all(r, "{$ClassName}",
                                      "<a href='" + links.listing(classid) + "'>" +
                                          escape::text(kClassName, text_field(*rs, "ClassName")) + "</a>");
        }
    }
    page += publish::slot([&] { return kernel->mainhtml(10); }) + publish::slot([&] { return kernel->mainhtml(4); });
    return list_framed(std::move(page), type.empty() ? "最近更新文章" : escape::text(kType, type));
}

// ---- hot articles ----------------------------------------------------------------

// The selection of the hot pages: the most read articles, as many as the
// template takes in all, and the rows a page.
struct Create_Article::HotList {
    std::shared_ptr<host::Recordset> rs;  // null or closed when the statement failed
    long per_page = kHotPerPage;
    long total = 0;
    long pages = 1;  // an empty list still has its first page
};

Create_Article::HotList Create_Article::open_hot_list() {
    HotList list;
    list.per_page = positive_count(publish::slot([&] { return kernel->TempSet(14); }), kHotPerPage);
    const long taken = positive_count(publish::slot([&] { return kernel->TempSet(13); }), kHotTotal);
    ignore_errors([&] {
        list.rs = publish::open_keyset(Conn, *kernel,
                                       "select top " + std::to_string(taken) +
                                           " * from OV_Article where isLock=0 order by hits desc, InfoTime desc,ID desc");
    });
    if (list.rs && list.rs->is_open()) list.total = std::max(list.rs->RecordCount(), 0L);
    list.pages = std::max(publish::page_count(list.total, list.per_page), 1L);
    return list;
}

// Page `page` of the list (from 1 to the page count), its rows read from
// where the recordset stands.
std::string Create_Article::hot_page(HotList& list, long page, bool dynamic_page) {
    const publish::Links links(*kernel);
    const std::string row = publish::slot([&] { return kernel->temphtml(10); });
    std::string body = publish::slot([&] { return kernel->temphtml(9); });
    for (long i = 0; i < list.per_page && list.total > 0 && !list.rs->eof(); ++i, list.rs->MoveNext()) {
        if (!Response().IsClientConnected()) Response().End();
        const long classid = long_field(*list.rs, "classid");
        const std::string title = text_field(*list.rs, "Title");
        const Variant time = raw_field(*list.rs, "InfoTime");
        std::string r = host::replace_all(row, "{$Topic}",
                                          "<a href='" + links.article(classid, long_field(*list.rs, "ID")) +
                                              "' title='" + escape::attr(kTitle, title) + "'>" +
                                              escape::text(kTitle, title) + "</A>");
        r = host::replace_all(r, "{$InfoTime}", publish::today_mark(time, publish::short_date(time)));
        r = host::replace_all(r, "{$ClassName}",
                              "<a href='" + links.listing(classid) + "'>" +
                                  escape::text(kClassName, text_field(*list.rs, "ClassName")) + "</a>");
        body += host::replace_all(r, "{$Hits}", text_field(*list.rs, "Hits"));
    }
    const std::string bar = dynamic_page ? HotPageBar(list.per_page, list.total, page)
                                         : HotPageBarHtml(list.per_page, list.total, page);
    body += host::replace_all(publish::slot([&] { return kernel->temphtml(11); }), "{$ShowPage}", bar);
    return list_framed(publish::site_head(*kernel) + body + publish::slot([&] { return kernel->mainhtml(4); }),
                       kHotCaption);
}

std::string Create_Article::HotPageBar(long maxperpage, long total, long page) {
    return publish::list_page_bar(
        kHotCaption, [](long m) { return "?page=" + std::to_string(m); }, maxperpage, total, page);
}

std::string Create_Article::HotPageBarHtml(long maxperpage, long total, long page) {
    return publish::list_page_bar(
        kHotCaption, [](long m) { return "HotArticle_" + std::to_string(m) + ".html"; }, maxperpage, total, page);
}

// Every page as a file, the rows read once. An empty selection still gets
// its first page, the one every link to the hot articles leads to.
void Create_Article::Init_CreateHotArticle() {
    run_list_generator(publish::kArticles.hot_purview, "生成热门文章的HTML页完成!", [&](publish::FileWrites& files) {
        HotList list = open_hot_list();
        for (long k = 1; k <= list.pages; ++k)
            files.write(kernel->SetupDir + "Article/HotArticle_" + std::to_string(k) + ".html", hot_page(list, k, false));
        publish::remove_pages_from(*kernel, list.pages + 1, [&](long k) {
            return kernel->SetupDir + "Article/HotArticle_" + std::to_string(k) + ".html";
        });
    });
}

// The page the visitor asked for: a whole number, else the first; kept
// within the pages there are.
void Create_Article::HotArticleList() {
    Response().Buffer = true;
    if (publish::static_mode(*kernel)) {
        Response().Redirect(kernel->SetupDir + "Article/HotArticle_1.html");
        return;
    }
    HotList list = open_hot_list();
    const long page = std::clamp(whole_value(Request().QueryString("page")).value_or(1), 1L, list.pages);
    if (list.total > 0)
        for (long skip = (page - 1) * list.per_page; skip > 0 && !list.rs->eof(); --skip) list.rs->MoveNext();
    Response().Write(hot_page(list, page, true));
}

}  // namespace orvane
