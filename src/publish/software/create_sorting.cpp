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

// The sort orders by keyword; an unknown keyword takes the first.
const Create_Sorting::Order kOrders[] = {
    {"Indate", "SoftTime"}, {"Name", "SoftName"}, {"Size", "SoftSize"}, {"Hits", "Hits"}};

// The number of a request value, or `fallback` when it is missing or not a
// whole number.
long number_or(const Variant& value, long fallback) { return whole_value(value).value_or(fallback); }

// The progress line of one category.
std::string outcome(Create_Sorting::Listing listing, const std::string& name, const std::string& softnum) {
    switch (listing) {
    case Create_Sorting::Listing::Written:
        return "生成软件分类列表 [" + name + "] 完成； 共有软件 [" + softnum + "] 个。";
    case Create_Sorting::Listing::Missing:
        return "<font color=red>软件分类列表 [" + name + "] Sorry！没有找到任何软件信息。或者您选择了错误的系统参数!</font>";
    case Create_Sorting::Listing::NotWritten:
        break;
    }
    return "<font color=red>软件分类列表 [" + name + "] 的页面没有写入，分类保持待更新。</font>";
}

}  // namespace

Create_Sorting::Create_Sorting(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (!bound()) return;
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    started_ = seconds_since_midnight();
    ignore_errors([&] { kernel->LoadTemplates("Sorting"); });
    per_page_ = positive_count(publish::slot([&] { return kernel->TempSet(0); }), kDefaultPerPage);
    ads_.emplace(Server(), kAdColumn);
}

const host::Members<Create_Sorting>& Create_Sorting::members() {
    using Self = Create_Sorting;
    using Args = std::span<Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("SortingHtml", [](Self& s, Args) { s.SortingHtml(); return Variant(); })
            .method("Init_CreateTopJS", [](Self& s, Args) { s.Init_CreateTopJS(); return Variant(); })
            .method("JSMain", [](Self& s, Args) { s.JSMain(); return Variant(); });
        return m;
    }();
    return table;
}

Create_Sorting::Order Create_Sorting::order_of(const std::string& value) {
    for (const auto& order : kOrders)
        if (value == order.keyword) return order;
    return kOrders[0];
}

bool Create_Sorting::static_mode() const { return publish::static_mode(*kernel); }

// Opened keyset and read-only, so the record count is known.
std::shared_ptr<host::Recordset> Create_Sorting::query(const std::string& sql) {
    return publish::open_keyset(Conn, *kernel, sql);
}

// ---- the generator page ----------------------------------------------------

void Create_Sorting::Init_CreateHtml() {
    check->set_AdminChk(Variant(publish::kSoftware.list_purview));
    check->Check_();
    kernel->admin_header();
    publish::ProgressPage page(Response(), {"生成进度：", 2, "分类", "1", [&](publish::RunReport::Outcome,
                                                                          const std::string& name) {
                                   return publish::progress_row(
                                       "90%", " 　" + outcome(listed_.listing, host::html_encode(name), listed_.softnum));
                               }});
    publish::RunReport& report = publish::report_for(*context(), page);
    // Only static mode writes files; any other page mode (or a broken setting) refuses.
    if (!static_mode()) {
        publish::refuse_dynamic_mode(*check, report);
        return;
    }
    if (host::trim(Request()("action").text()) == "Create") CreateSortBatch(report);
    else SortMenu();
    kernel->admin_footer();
}

void Create_Sorting::SortMenu() {
    std::string total;
    ignore_errors([&] { total = kernel->Execute("select count(sortid) from [OV_SoftSort]")->field(Variant(0)).text(); });
    std::string message;
    if (Request()("type").text() == "ok") {
        message = "<b>操作完成:共生成软件列表<font color=\"#FF0000\">" + host::html_encode(Request()("num").text()) +
                  "</font>个" + publish::unwritten_note(Request()("bad")) + ",共有分类<font color=\"#FF0000\">" +
                  total + "</font>个,总费时<font color=\"#FF0000\">" +
                  publish::run_seconds(Request()("D")) + "</font>秒,完成时间" + host::Date::now().full_text() + "</b>";
    }
    std::string html = "<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                       "<tr><th colspan=2>批量生成软件分类列表的HTML页</th></tr>\r\n"
                       "<tr><td class=forumRowHighlight colspan=2 align=center>" + message + "</td></tr>\r\n"
                       "<tr><td class=forumRow colspan=2><font color=\"#FF0000\">说明：</font><BR>"
                       "　　本系统提供以下几种软件列表排序方式，根据软件数量及服务器性能不同，生成的时间也不同，"
                       "建议每次先按时间排序生成。</td></tr>\r\n";
    const std::pair<const char*, const char*> orders[] = {{"Indate", "按 整理时间 排序 生成HTML页"},
                                                          {"Name", "按 软件名称 排序 生成HTML页"},
                                                          {"Size", "按 软件大小 排序 生成HTML页"},
                                                          {"Hits", "按 下载次数 排序 生成HTML页"},
                                                          {kAllOrders, "按 全部四种排序 生成HTML页"}};
    std::string radios;
    for (const auto& [value, label] : orders)
        radios += std::string("<input type=\"radio\" name=\"order\" value=\"") + value + "\"" +
                  (radios.empty() ? " checked" : "") + ">" + label + "<BR>";
    html += publish::form_row("?action=Create", "生成分类列表",
                     radios + publish::kGenerateSubmit +
                         " <input type=\"checkbox\" name=\"type\" value=\"all\" checked>选择生成全部，否则只生成更新过的分类");
    html += publish::form_row("?action=Create&seid=1", "按分类ID生成",
                     std::string("开始ID：<input type=\"text\" name=\"StartID\" size=6 value=\"1\"> "
                                 "结束ID：<input type=\"text\" name=\"EndID\" size=6 value=\"10\">") + publish::kGenerateSubmit);
    html += publish::generator_buttons_row();
    html += "<tr><td class=forumRow colspan=2> (共有 <font color=\"#FF3300\"><B>" + total +
            "</B></font> 页)</td></tr>\r\n</table>\r\n";
    Response().Write(html);
}

void Create_Sorting::CreateSortBatch(publish::RunReport& report) {
    kernel->CheckFso();
    const auto [start_id, end_id] = publish::posted_id_range(report, Request(), Response());

    publish::write_progress_head(Response(),
                                 "<b><font color=\"#FF0000\">  正在生成下载分类列表的HTML页, "
                                 "此操作可能要持续几分钟，请稍候......</font></b><BR>\r\n");
    const std::string order_value = Request()("order").text();
    const bool all_orders = order_value == kAllOrders;
    const Order one_order = order_of(order_value);
    const std::span<const Order> orders = all_orders ? std::span<const Order>(kOrders) : std::span(&one_order, 1);
    std::string sql = "select sortid,SortName,SoftNum from [OV_softsort] ";
    if (Request()("seid").text() == "1")
        sql += "where sortid >= " + std::to_string(start_id) + " and sortid <= " + std::to_string(end_id);
    else if (Request()("type").text() == "all")
        sql += "order by sortid asc";
    else
        sql += "where isUpdate = 1 order by sortid asc";

    struct Item {
        long sortid;
        std::string name, softnum;
    };
    std::vector<Item> items;
    ignore_errors([&] {
        for (auto rs = query(sql); !rs->eof(); rs->MoveNext())
            items.push_back({rs->field(Variant("sortid")).to_long(), rs->field(Variant("SortName")).text(),
                             rs->field(Variant("SoftNum")).text()});
    });
    if (items.empty()) Response().Write("Sorry！没有找到任何分类。或者分类没有更新!");

    const long N = static_cast<long>(items.size());
    report.total(N);
    long i = 1, written = 0;
    for (const auto& item : items) {
        if (!Response().IsClientConnected()) Response().End();
        Response().Flush();
        listed_ = {CreateSortListing(item.sortid, orders), item.softnum};
        written += listed_.listing == Listing::Written;
        report.step(i);
        report.item(listed_.listing == Listing::Written ? publish::RunReport::Outcome::Written
                                                        : publish::RunReport::Outcome::Failed,
                    item.name);
        ++i;
    }
    report.end(N, "?num=" + std::to_string(written) + "&D=" + host::number_text(started_) +
                      "&order=" + (all_orders ? kAllOrders : one_order.keyword) + "&type=ok&bad=" +
                      std::to_string(N - written));
}

// ---- the dynamic page ------------------------------------------------------

void Create_Sorting::SortingHtml() {
    if (static_mode()) {
        Response().Redirect(kernel->SetupDir + publish::slot([&] { return kernel->Setting(6); }));
        return;
    }
    const Variant sortid_value = Request()("sortid");
    const std::string sortid_text = host::trim(sortid_value.text());
    const auto sortid = whole_value(sortid_value);
    if (!sortid_text.empty() && !sortid) {
        Response().Write("错误的系统参数!ID必须是数字");
        Response().End();
    }
    const long page = number_or(Request()("page"), 1);
    const Order order = order_of(Request()("order").text());

    std::optional<Category> category;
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
    std::string html = frame(cat, sortname, breadcrumb);
    html = host::replace_all(html, "{$SortingList}", SoftListHtml(cat, sortname, order, page));
    Response().Write(ads_->fill(std::move(html)));
}

}  // namespace orvane
