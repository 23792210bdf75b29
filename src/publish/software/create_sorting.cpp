// Create_Sorting: set-up, the category generator page and the dynamic list
// page. The pieces of a list page are in create_sorting_list.cpp, the
// top-list scripts in create_top_js.cpp.
#include "publish/software/create_sorting.h"

#include "publish/generator_page.h"
#include "publish/record_reader.h"

#include "host/recordset.h"
#include "host/text.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {

// The sort orders; an unknown keyword takes the first.
const Create_Sorting::Order kOrders[] = {{"Indate", "SoftTime", "按 整理时间 排序 生成HTML页"},
                                         {"Name", "SoftName", "按 软件名称 排序 生成HTML页"},
                                         {"Size", "SoftSize", "按 软件大小 排序 生成HTML页"},
                                         {"Hits", "Hits", "按 下载次数 排序 生成HTML页"}};

// The number of a request value, or `fallback` when it is missing or not a
// whole number.
long number_or(const Variant& value, long fallback) { return whole_value(value).value_or(fallback); }

}  // namespace

Create_Sorting::Create_Sorting(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    // When bound() is false nothing else is set up, including the start time, the page size and
    // the ad column.
    if (!bound()) return;
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    // The start time is taken at construction and later handed to the list runner's page.
    started_ = seconds_since_midnight();
    ignore_errors([&] { kernel->LoadTemplates("Sorting"); });
    // The per-page count comes from template slot 0. It falls back to kDefaultPerPage when that
    // slot does not give a positive count.
    per_page_ = positive_count(publish::slot([&] { return kernel->TempSet(0); }), kDefaultPerPage);
    ads_.emplace(*kernel, Server(), kAdColumn);
}

const host::Members<Create_Sorting>& Create_Sorting::members() {
    using Self = Create_Sorting;
    using Args = std::span<Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        // Each of the four script methods returns Empty.
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("SortingHtml", [](Self& s, Args) { s.SortingHtml(); return Variant(); })
            .method("Init_CreateTopJS", [](Self& s, Args) { s.Init_CreateTopJS(); return Variant(); })
            .method("JSMain", [](Self& s, Args) { s.JSMain(); return Variant(); });
        return m;
    }();
    return table;
}

Create_Sorting::Order Create_Sorting::order_of(const std::string& value) {
    // For example, "Hits" picks the download-count order, while an unknown word such as "x" picks
    // the SoftTime order.
    return publish::list_order_of(kOrders, value);
}

bool Create_Sorting::static_mode() const { return publish::static_mode(*kernel); }

// Opened keyset and read-only, so the record count is known.
std::shared_ptr<host::Recordset> Create_Sorting::query(const std::string& sql) {
    return publish::open_keyset(Conn, *kernel, sql);
}

// ---- the generator page ----------------------------------------------------

void Create_Sorting::Init_CreateHtml() {
    // The runner handles the check, paging and report. This class supplies only one category's
    // listing per call, passing stale_rows through as given.
    publish::ListRunner runner(publish::kSoftware, kOrders, {*kernel, Conn, Request(), Response(), *check, *context()});
    runner.page(started_, publish::generator_buttons_row(Session()),
                [&](long sortid, std::span<const Order> orders, publish::RunReport&, const std::set<long>* stale_rows) {
                    return CreateSortListing(sortid, orders, stale_rows);
                });
}

// ---- the dynamic page ------------------------------------------------------

void Create_Sorting::SortingHtml() {
    if (static_mode()) {
        // In static mode the dynamic list redirects to SetupDir plus setting 6.
        Response().Redirect(kernel->SetupDir + publish::slot([&] { return kernel->Setting(6); }));
        return;
    }
    const Variant sortid_value = Request()("sortid");
    const std::string sortid_text = host::trim(sortid_value.text());
    const auto sortid = whole_value(sortid_value);
    // Only a non-empty sortid that is not a whole number is an error. An empty sortid lists all
    // software, while "3.5" gets the error.
    if (!sortid_text.empty() && !sortid) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    // A missing or fractional page number falls back to 1; for example, page=2.5 gives 1.
    const long page = number_or(Request()("page"), 1);
    const Order order = order_of(Request()("order").text());

    std::optional<Category> category;
    // Without a category, the heading and the breadcrumb both keep the default list name.
    std::string sortname = "软件列表", breadcrumb = sortname;
    if (sortid) {
        category = publish::read_category(Conn, *kernel, publish::kSoftware, *sortid);
        if (!category) {
            Response().Write("Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!");
            Response().End();
        }
        site_sortid_ = std::to_string(category->id);
        sortname = category->name;
        breadcrumb = SortPathLinks(*category);
    }
    const Category* cat = category ? &*category : nullptr;
    // The frame is built first, then the list replaces {$SortingList}, and the ad slots are filled
    // last.
    std::string html = frame(cat, sortname, breadcrumb);
    html = host::replace_all(html, "{$SortingList}", SoftListHtml(cat, sortname, order, page));
    Response().Write(ads_->fill(std::move(html)));
}

}  // namespace orvane
