// Create_Listing: set-up, the listing generator page and the public listing
// page. The pieces of a listing page and the writing of a category's static
// pages are in create_listing_page.cpp.
#include "publish/article/create_listing.h"

#include "host/recordset.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {

// The sort orders; an unknown keyword takes the first.
const Create_Listing::Order kOrders[] = {{"Indate", "InfoTime", "按 整理时间 排序 生成HTML页"},
                                         {"Title", "title", "按 文章名称 排序 生成HTML页"},
                                         {"Hits", "Hits", "按 浏览次数 排序 生成HTML页"}};

}  // namespace

// The set-up runs in this order because per_page_ reads slot 0 of the "listing" templates, which
// must already be loaded. If loading fails, the error is ignored and the default of 20 rows a page
// applies.
Create_Listing::Create_Listing(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    // An unbound object skips all set-up, so ads_ stays empty and per_page_ keeps its default.
    if (!bound()) return;
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    // This start time is handed to the generator page in Init_CreateHtml.
    started_ = seconds_since_midnight();
    ignore_errors([&] { kernel->LoadTemplates("listing"); });
    per_page_ = positive_count(temp_set(0), kDefaultPerPage);
    ads_.emplace(*kernel, Server(), kAdColumn);
}

const host::Members<Create_Listing>& Create_Listing::members() {
    using Self = Create_Listing;
    using Args = std::span<Variant>;
    // The table is built on the first call only and then shared by every object.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("ArticleList", [](Self& s, Args) { s.ArticleList(); return Variant(); });
        return m;
    }();
    return table;
}

// A value that matches no keyword gets the first entry of kOrders, "Indate".
Create_Listing::Order Create_Listing::order_of(const std::string& value) {
    return publish::list_order_of(kOrders, value);
}

bool Create_Listing::static_mode() const { return publish::static_mode(*kernel); }

std::string Create_Listing::temp_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->TempSet(i); });
}

// ---- the generator page ----------------------------------------------------

void Create_Listing::Init_CreateHtml() {
    publish::ListRunner runner(publish::kArticles, kOrders, {*kernel, Conn, Request(), Response(), *check, *context()});
    // The runner calls CreateClassListing once for each selected category, with the chosen orders
    // and the rows it found stale.
    runner.page(
        started_, publish::article_generator_buttons_row(Session()),
        [&](long classid, std::span<const Order> orders, publish::RunReport& report, const std::set<long>* stale_rows) {
            return CreateClassListing(classid, orders, report, stale_rows);
        });
}

// ---- the public page -------------------------------------------------------

void Create_Listing::ArticleList() {
    const Variant classid_value = Request()("classid");
    const auto classid = whole_value(classid_value);
    // An empty classid is allowed and means the page has no category; text that is not a whole
    // number stops the response.
    if (!host::trim(classid_value.text()).empty() && !classid) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    const long page = whole_value(Request()("page")).value_or(1);
    const Order order = order_of(Request()("order").text());

    std::optional<Category> category;
    if (classid) {
        category = publish::read_category(Conn, *kernel, publish::kArticles, *classid);
        if (!category) {
            Response().Write("Sorry！没有找到任何文章信息。或者您选择了错误的系统参数!");
            Response().End();
        }
        // page_classid_ stays "" when the request has no classid.
        page_classid_ = std::to_string(category->id);
    }
    // A null category tells frame and ArticleListHtml that no category was selected.
    const Category* cat = category ? &*category : nullptr;
    std::string html = frame(cat, true);
    html = host::replace_all(html, "{$ArticleList}", ArticleListHtml(cat, order, page));
    // The ad slots are filled last, so slots inside the list rows are filled too.
    Response().Write(ads_->fill(std::move(html)));
}

}  // namespace orvane
