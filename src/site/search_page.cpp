// search.asp?keyword=<text>&type=soft|article&page=<n>: the visitors'
// search, in the site's frame. An empty keyword shows the form and a hint;
// otherwise the number of results, one page of them (title, category, date,
// size or hits, the text around the keyword) and the page bar.
#include <array>
#include <span>
#include <vector>

#include "admin/kit/list_page.h"
#include "admin/kit/page_bar.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "publish/page_frame.h"
#include "publish/search.h"
#include "site/site_page.h"

namespace site {

namespace {

namespace publish = orvane::publish;
namespace escape = orvane::escape;
namespace kit = orvane::kit;

// This one count goes both to list_page and to search_hits. That keeps the page bar's pages and
// the rows fetched for a page the same size.
constexpr long kPerPage = 20;
// This is the length passed to search_excerpt for the text shown around the keyword in each row.
constexpr long kExcerptLength = 90;

// The choices of the form's "type": both sections, or one.
struct Scope {
    const char* type;   // "" for both
    const char* label;  // in the form
    const char* noun;   // of what was looked for
    // These are the sections searched. results passes them to the publish search functions as a
    // span.
    std::vector<const publish::Section*> sections;
};
// The table is built once, on the first call, and lives for the program's lifetime. Its order is
// the order of the form's options, and entry 0 (both sections) is the default.
const std::array<Scope, 3>& scopes() {
    static const std::array<Scope, 3> table = {{
        {"", "全部", "内容", {&publish::kSoftware, &publish::kArticles}},
        {"soft", "软件", "软件", {&publish::kSoftware}},
        {"article", "文章", "文章", {&publish::kArticles}},
    }};
    return table;
}

// The type is compared exactly, with case. "soft" picks the software scope, but "Soft", an empty
// value or an unknown value all fall back to entry 0, which searches both sections.
const Scope& scope_of(const std::string& type) {
    for (const auto& s : scopes())
        if (type == s.type) return s;
    return scopes()[0];
}

}  // namespace

class Search : public SitePage<Search> {
public:
    // This page uses the database. Templates are loaded only when bound() holds, and errors while
    // loading them are ignored, so the search page still renders without them.
    explicit Search(std::shared_ptr<host::Context> context) : SitePage(std::move(context), Resources::Database) {
        if (!bound()) return;
        host::ignore_errors([&] { kernel->LoadTemplates(""); });
    }
    std::string_view class_name() const override { return "Search"; }

    void Run() {
        // The keyword is passed through ChkKeyWord before anything else uses it. keyword_ then
        // feeds the form, the results, the page bar, the links to the other section and the title.
        keyword_ = kernel->ChkKeyWord(Request()("keyword"));
        // The type is trimmed but not lowercased, so scope_of's case-sensitive match decides the
        // scope.
        const Scope& scope = scope_of(host::trim(Request()("type").text()));
        std::string body = form(scope);
        if (keyword_.empty())
            body += "<p class=\"search-hint\">请输入要找的软件名称、版本，文章标题，或者其中的文字。</p>";
        else
            body += results(scope);
        Response().Write(
            framed("<div class=\"box search\"><h3>站内搜索</h3><div class=\"body\">" + body + "</div></div>"));
    }

private:
    // This single address is the form action, the page bar's target and the base of the links to
    // the other section.
    std::string address() const { return kernel->SetupDir + "search.asp"; }

    // The option marked selected is found by comparing addresses against `chosen`. Because
    // scope_of always returns an element of scopes(), exactly one option is marked.
    std::string form(const Scope& chosen) const {
        std::string options;
        for (const auto& s : scopes())
            options += std::string("<option value=\"") + s.type + "\"" + (&s == &chosen ? " selected" : "") + ">" +
                       s.label + "</option>";
        return "<form class=\"search-form\" action=\"" + host::html_encode(address()) +
               "\" method=\"get\"><input type=\"text\" name=\"keyword\" size=\"40\" maxlength=\"100\" value=\"" +
               host::html_encode(keyword_) + "\"> <select name=\"type\">" + options +
               "</select> <input type=\"submit\" value=\"搜索\"></form>";
    }

    // The search runs in steps. search_matches counts every match. Only when the count is nonzero
    // are the page worked out, that page's slice fetched with search_hits from page.skip(), and
    // its display records loaded with search_records.
    std::string results(const Scope& scope) {
        const std::span<const publish::Section* const> sections(scope.sections);
        const auto matches = publish::search_matches(Conn, *kernel, sections, keyword_);
        const std::string quoted = "“" + host::html_encode(keyword_) + "”";
        if (matches->total == 0) return nothing_found(scope, quoted);
        // A missing or unparsable page number becomes 1. list_page decides how any out-of-range
        // request is handled.
        const long requested = orvane::whole_value(Request()("page")).value_or(1);
        const kit::ListPage page = kit::list_page(matches->total, kPerPage, requested);
        const auto hits = publish::search_hits(Conn, *kernel, sections, keyword_, *matches, page.skip(), kPerPage);
        std::string html = "<p class=\"search-count\">共找到 <b>" + std::to_string(matches->total) + "</b> 个与" +
                           quoted + "有关的" + scope.noun + "。</p>";
        const publish::Links links(*kernel);
        // publish::Links is built once and reused for every row's record link and category link.
        for (const auto& r : publish::search_records(Conn, *kernel, hits)) html += row(r, links);
        return html + "<div class=\"pagebar\">" + page_bar(scope, page) + "</div>";
    }

    // Software rows show the size formatted by ReadSoftsize; rows from other sections show a hit
    // count. A negative count is shown as 0, so -3 gives "0 次". The date is cut to the first 10
    // characters of the time text.
    std::string row(const publish::SearchRecord& r, const publish::Links& links) {
        const publish::Section& s = *r.hit.section;
        const bool software = &s == &publish::kSoftware;
        const std::string measure =
            software ? kernel->ReadSoftsize(r.measure) : std::to_string(std::max<long>(r.measure.to_long(), 0)) + " 次";
        return "<div class=\"search-row\"><div class=\"search-title\">[" + std::string(s.noun) + "] <a href=\"" +
               links.record(s, r.category, r.hit.id) + "\">" + escape::text(s.title_kind, r.title) +
               "</a></div><div class=\"search-text\">" +
               publish::search_excerpt(*kernel, r.text, keyword_, kExcerptLength) +
               "</div><div class=\"search-meta\">分类：<a href=\"" + links.list(s, r.category) + "\">" +
               escape::text(s.category_name_kind, r.category_name) + "</a>　日期：" +
               host::html_encode(host::left_chars(r.time.text(), 10)) + "　" + s.search.measure_label + "：" +
               host::html_encode(measure) + "</div></div>";
    }

    // No result: says so, and offers the other section when one was chosen.
    std::string nothing_found(const Scope& scope, const std::string& quoted) const {
        // The loop adds links to other sections only when a single section was chosen, because
        // entry 0 has an empty type. For "soft" it offers only "article"; for both sections it
        // offers nothing.
        std::string html = "<p class=\"search-none\">没有找到与" + quoted + "有关的" + scope.noun + "。";
        // The keyword is URL-encoded inside the query, and then the whole address is HTML-encoded
        // for the attribute.
        for (const auto& other : scopes())
            if (*scope.type && *other.type && &other != &scope)
                html +=
                    "<a href=\"" +
                    host::html_encode(address() + "?keyword=" + host::url_encode(keyword_) + "&type=" + other.type) +
                    "\">到" + other.label + "中搜索" + quoted + "</a>";
        return html + "</p>";
    }

    std::string page_bar(const Scope& scope, const kit::ListPage& page) const {
        kit::PageBar bar;
        bar.action = address();
        bar.address = address();
        // The keyword and the type are carried on every page link, so each page repeats the same
        // search and scope.
        bar.carried = {{"keyword", keyword_}, {"type", scope.type}};
        bar.noun = "共有结果 ";
        bar.unit = " 个";
        bar.look.quoted_links = true;
        return kit::page_bar(bar, page);
    }

    std::string framed(const std::string& body) {
        // The keyword is HTML-encoded before it goes into the title. An empty keyword gives the
        // plain search title.
        const std::string title = keyword_.empty() ? "站内搜索" : "搜索：" + host::html_encode(keyword_);
        return publish::framed_page(*kernel, Server(), body, title, "站内搜索");
    }

    // This is empty until Run sets it. Every other method reads it only after that.
    std::string keyword_;
};

void add_search(host::Registry& registry) { add_page<Search>(registry, "Search"); }

}  // namespace site
