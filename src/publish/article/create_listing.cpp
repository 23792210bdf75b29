// Create_Listing: set-up, the listing generator page and the public listing
// page. The pieces of a listing page and the writing of a category's static
// pages are in create_listing_page.cpp.
#include "publish/article/create_listing.h"

#include <vector>

#include "host/recordset.h"
#include "host/text.h"
#include "publish/generator_page.h"
#include "publish/record_reader.h"

namespace orvane {

using host::ignore_errors;
using host::Variant;

namespace {

// The sort orders by keyword; an unknown keyword takes the first.
const Create_Listing::Order kOrders[] = {{"Indate", "InfoTime"}, {"Title", "title"}, {"Hits", "Hits"}};

// The progress line of one category.
std::string outcome(Create_Listing::Listed listed, const std::string& name, const std::string& count) {
    switch (listed) {
    case Create_Listing::Listed::Written:
        return "生成文章列表 [" + name + "] 完成； 共有文章 [" + count + "] 个。";
    case Create_Listing::Listed::Missing:
        return "<font color=red>文章列表 [" + name + "] Sorry！没有找到任何文章信息。或者您选择了错误的系统参数!</font>";
    case Create_Listing::Listed::NotWritten:
        break;
    }
    return "<font color=red>文章列表 [" + name + "] 的页面没有写入，分类保持待更新。</font>";
}

}  // namespace

Create_Listing::Create_Listing(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (!bound()) return;
    Response().Buffer = true;
    Server().ScriptTimeout = 99999;
    started_ = seconds_since_midnight();
    ignore_errors([&] { kernel->LoadTemplates("listing"); });
    per_page_ = positive_count(temp_set(0), kDefaultPerPage);
    ads_.emplace(Server(), kAdColumn);
}

const host::Members<Create_Listing>& Create_Listing::members() {
    using Self = Create_Listing;
    using Args = std::span<Variant>;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_CreateHtml", [](Self& s, Args) { s.Init_CreateHtml(); return Variant(); })
            .method("ArticleList", [](Self& s, Args) { s.ArticleList(); return Variant(); });
        return m;
    }();
    return table;
}

Create_Listing::Order Create_Listing::order_of(const std::string& value) {
    for (const auto& order : kOrders)
        if (value == order.keyword) return order;
    return kOrders[0];
}

bool Create_Listing::static_mode() const { return publish::static_mode(*kernel); }

std::string Create_Listing::temp_set(std::int16_t i) const {
    return publish::slot([&] { return kernel->TempSet(i); });
}

// ---- the generator page ----------------------------------------------------

void Create_Listing::Init_CreateHtml() {
    check->set_AdminChk(Variant(publish::kArticles.list_purview));
    check->Check_();
    kernel->admin_header();
    publish::ProgressPage page(Response(), {"生成进度：", 2, "分类", "1", [&](publish::RunReport::Outcome,
                                                                          const std::string& name) {
                                   return publish::progress_row(
                                       "90%", " 　" + outcome(progress_.listed, host::html_encode(name), progress_.count));
                               }});
    publish::RunReport& report = publish::report_for(*context(), page);
    // Only static mode writes files; any other page mode (or a broken setting) refuses.
    if (!static_mode()) {
        publish::refuse_dynamic_mode(*check, report);
        return;
    }
    if (host::trim(Request()("action").text()) == "Create") CreateListBatch(report);
    else ListMenu();
    kernel->admin_footer();
}

void Create_Listing::ListMenu() {
    std::string total;
    ignore_errors([&] { total = kernel->Execute("select count(classid) from [OV_Class]")->field(Variant(0)).text(); });
    std::string message;
    if (Request()("type").text() == "ok") {
        message = "<b>操作完成:共生成文章列表<font color=\"#FF0000\">" + host::html_encode(Request()("num").text()) +
                  "</font>个" + publish::unwritten_note(Request()("bad")) + ",共有分类<font color=\"#FF0000\">" +
                  total + "</font>个,总费时<font color=\"#FF0000\">" + publish::run_seconds(Request()("D")) +
                  "</font>秒,完成时间" + host::Date::now().full_text() + "</b>";
    }
    std::string html = "<table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
                       "<tr><th colspan=2>批量生成文章列表的HTML页</th></tr>\r\n"
                       "<tr><td class=forumRowHighlight colspan=2 align=center>" + message + "</td></tr>\r\n"
                       "<tr><td class=forumRow colspan=2><font color=\"#FF0000\">说明：</font><BR>"
                       "　　本系统提供以下几种文章列表排序方式，根据文章数量及服务器性能不同，生成的时间也不同，"
                       "建议每次先按时间排序生成。</td></tr>\r\n";
    const std::pair<const char*, const char*> orders[] = {{"Indate", "按 整理时间 排序 生成HTML页"},
                                                          {"Title", "按 文章名称 排序 生成HTML页"},
                                                          {"Hits", "按 浏览次数 排序 生成HTML页"},
                                                          {kAllOrders, "按 全部三种排序 生成HTML页"}};
    std::string radios;
    for (const auto& [value, label] : orders)
        radios += std::string("<input type=\"radio\" name=\"order\" value=\"") + value + "\"" +
                  (radios.empty() ? " checked" : "") + ">" + label + "<BR>";
    html += publish::form_row(
        "?action=Create", "生成文章列表",
        radios + publish::kGenerateSubmit +
            " <input type=\"checkbox\" name=\"type\" value=\"all\" checked>选择生成全部，否则只生成更新过的分类");
    html += publish::form_row("?action=Create&seid=1", "按分类ID生成",
                              std::string("开始ID：<input type=\"text\" name=\"StartID\" size=6 value=\"1\"> "
                                          "结束ID：<input type=\"text\" name=\"EndID\" size=6 value=\"10\">") +
                                  publish::kGenerateSubmit);
    html += publish::article_generator_buttons_row();
    html += "<tr><td class=forumRow colspan=2> (共有 <font color=\"#FF3300\"><B>" + total +
            "</B></font> 页)</td></tr>\r\n</table>\r\n";
    Response().Write(html);
}

void Create_Listing::CreateListBatch(publish::RunReport& report) {
    kernel->CheckFso();
    const auto [start_id, end_id] = publish::posted_id_range(report, Request(), Response());

    publish::write_progress_head(Response(),
                                 "<b><font color=\"#FF0000\">  正在生成文章列表的HTML页, "
                                 "此操作可能要持续几分钟，请稍候......</font></b><BR>\r\n");
    const std::string order_value = Request()("order").text();
    const bool all_orders = order_value == kAllOrders;
    const Order one_order = order_of(order_value);
    const std::span<const Order> orders = all_orders ? std::span<const Order>(kOrders) : std::span(&one_order, 1);
    std::string sql = "select classid,ClassName,ArticleNum from [OV_Class] ";
    if (Request()("seid").text() == "1")
        sql += "where classid >= " + std::to_string(start_id) + " and classid <= " + std::to_string(end_id) +
               " order by classid asc";
    else if (Request()("type").text() == "all")
        sql += "order by classid asc";
    else
        sql += "where isUpdate = 1 order by classid asc";

    struct Item {
        long classid;
        std::string name, count;
    };
    std::vector<Item> items;
    ignore_errors([&] {
        for (auto rs = publish::open_keyset(Conn, *kernel, sql); !rs->eof(); rs->MoveNext())
            items.push_back({publish::long_field(*rs, "classid"), publish::text_field(*rs, "ClassName"),
                             publish::text_field(*rs, "ArticleNum")});
    });
    if (items.empty()) Response().Write("Sorry！没有找到任何分类。或者分类没有更新!");

    const long N = static_cast<long>(items.size());
    report.total(N);
    long i = 1, written = 0;
    for (const auto& item : items) {
        if (!Response().IsClientConnected()) Response().End();
        Response().Flush();
        progress_ = {CreateClassListing(item.classid, orders, report), item.count};
        written += progress_.listed == Listed::Written;
        report.step(i);
        report.item(progress_.listed == Listed::Written ? publish::RunReport::Outcome::Written
                                                        : publish::RunReport::Outcome::Failed,
                    item.name);
        ++i;
    }
    report.end(N, "?num=" + std::to_string(written) + "&D=" + host::number_text(started_) + "&order=" +
                      (all_orders ? kAllOrders : one_order.keyword) + "&type=ok&bad=" + std::to_string(N - written));
}

// ---- the public page -------------------------------------------------------

void Create_Listing::ArticleList() {
    const Variant classid_value = Request()("classid");
    const auto classid = whole_value(classid_value);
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
        page_classid_ = std::to_string(category->id);
    }
    const Category* cat = category ? &*category : nullptr;
    std::string html = frame(cat, true);
    html = host::replace_all(html, "{$ArticleList}", ArticleListHtml(cat, order, page));
    Response().Write(ads_->fill(std::move(html)));
}

}  // namespace orvane
