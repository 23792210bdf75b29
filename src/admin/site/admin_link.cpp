/*
 * Manages the site's friendly links in the table OV_Link. Init_Link admits only an administrator
 * whose check Flag is 1, then looks the posted or linked action up in a small table. With no
 * matching action it shows the list, which first gives batch() a chance to lock, unlock or delete
 * the ticked rows. form draws the add or edit form, posted checks the submitted fields and save
 * inserts or updates the row, while save_orders stores the order numbers of the rows last listed.
 * Operations report problems through add_error, and Init_Link shows the collected message once
 * before the footer.
 */
#include "admin/site/admin_link.h"

#include <algorithm>
#include <span>
#include <vector>

#include "admin/kit/batch.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;

namespace {

// Rows per page, which is also how many rows past skip() the select top fetches.
constexpr long kPageSize = 20;
constexpr const char* kPage = "admin_link.asp";
// Escape kinds bound to the name and readme columns, used wherever those stored values are written
// out.
constexpr auto kName = escape::kind_of("OV_Link", "Linkname");
constexpr auto kReadme = escape::kind_of("OV_Link", "readme");
// The name and readme limits are counted in characters by char_count, the address limits in bytes
// by size(). The form's max_length attributes use the same numbers.
constexpr std::size_t kNameLength = 50, kReadmeLength = 250, kAddressLength = 255;
// read_link depends on this column order: index 0 is linkid and index 7 is isLock.
constexpr const char* kColumns = "linkid, Linkname, readme, lurl, logo, islogo, orders, isLock";

// Operations on the ticked links, by the posted `type`.
constexpr kit::BatchStatement kBatch[] = {
    {"lock", "update OV_Link set isLock=1 where linkid in ({ids})"},
    {"unlock", "update OV_Link set isLock=0 where linkid in ({ids})"},
    {"del", "delete from OV_Link where linkid in ({ids})"},
};

// Reads the current row in kColumns order; any number column that is not a whole value becomes 0.
Admin_Link::Link read_link(host::Recordset& rs) {
    const auto number = [&](long i) { return whole_value(rs.field(Variant(i))).value_or(0); };
    const auto text = [&](long i) { return rs.field(Variant(i)).text(); };
    // Aggregate order: id, name, readme, url, logo, is_logo, order, locked.
    return {number(0), text(1), text(2), text(3), text(4), number(5), number(6), number(7)};
}

// A stored address as a link, or as text when it may not be linked.
std::string address_html(const std::string& address) {
    // escape::url gives the empty string for an address it will not link. Such an address is shown
    // as escaped text instead.
    const std::string href = escape::url(address);
    return href.empty() ? escape::text(escape::Kind::Text, address)
                        : "<a href=\"" + href + "\" target=_blank>" + href + "</a>";
}

}  // namespace

// The page opens the database resource, which Conn is used through below.
Admin_Link::Admin_Link(std::shared_ptr<host::Context> context) : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Link>& Admin_Link::members() {
    using Self = Admin_Link;
    // Built once on first call, the table exposes only Init_Link to the host.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Link", [](Self& s, std::span<Variant>) {
            s.Init_Link();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_Link::Init_Link() {
    check->set_AdminChk(Variant(""));
    check->Check_();
    kernel->admin_header();
    // Any other Flag value gets the message and the footer, and nothing else runs.
    if (check->Flag != 1) {
        check->Error_Msg("<li>本页面为[<font color=red>超级管理员</font>]专用，您没有管理友情链接的权限。</li>");
        return kernel->admin_footer();
    }

    using Operation = void (*)(Admin_Link&);
    struct Action {
        std::string_view name;
        Operation run;
    };
    // add and edit draw the form, save and modify store it, and order stores the order numbers.
    static constexpr Action kActions[] = {
        {"add", [](Admin_Link& s) { s.form(false); }},     {"edit", [](Admin_Link& s) { s.form(true); }},
        {"save", [](Admin_Link& s) { s.save(false); }},    {"modify", [](Admin_Link& s) { s.save(true); }},
        {"order", [](Admin_Link& s) { s.save_orders(); }},
    };
    const std::string action = host::trim(Request()("action").text());
    const auto it =
        std::find_if(std::begin(kActions), std::end(kActions), [&](const Action& a) { return a.name == action; });
    // Only a posted form changes something; a followed link shows the list.
    const bool writes = action == "save" || action == "modify" || action == "order";
    // An unknown action, or a writing action not sent by POST, falls back to the list. For
    // example, a GET of "?action=save" shows the list and saves nothing.
    if (it == std::end(kActions) || (writes && !kit::is_post(Request())))
        list();
    else
        it->run(*this);

    // Errors recorded by whichever operation ran are shown here, once, before the footer.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// ---- the list ----------------------------------------------------------------

void Admin_Link::list() {
    // A posted selection is handled first; when batch() returns true, the list is not drawn.
    if (batch()) return;
    std::string out = kit::list_scripts("selform", "linkid") +
                      "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
                      kit::heading_row("友情链接管理", 7);
    const std::string keyword = host::trim(Request()("keyword").text());
    out += "<tr><td colspan=7 class=forumRow><form name=myform method=get action=\"" + std::string(kPage) +
           "\">关键字：" + kit::text_input({.name = "keyword", .value = keyword, .size = 30}) + " " +
           kit::button("submit", "查 询") + " <a href=\"?action=add\">添加友情链接</a></form></td></tr>\r\n";
    const auto requested = kit::requested_page(Request());
    // When requested_page yields no number, a message is shown in place of the rows.
    if (!requested) {
        Response().Write(out + "<tr><td colspan=7 class=forumRow>" + std::string(kit::kBadPageNumber) +
                         "</td></tr></table>\r\n");
        return;
    }
    std::vector<Variant> params;
    std::string where;
    // The keyword is matched as a substring of the name, the address and the readme, so the same
    // bound value fills all three placeholders.
    if (!keyword.empty()) {
        where = " where Linkname like ? or lurl like ? or readme like ?";
        params.assign(3, Variant("%" + keyword + "%"));
    }
    auto connection = Conn.as<host::Connection>();
    auto counted = connection->Execute("select count(*) from OV_Link" + where, params);
    // An empty count result counts as 0, which leads to the "none found" row.
    const long total = counted->eof() ? 0 : counted->field(Variant(0L)).to_long();
    if (total <= 0) {
        Response().Write(out + "<tr><td colspan=7 class=forumRow>还没有找到任何友情链接！</td></tr></table>\r\n");
        return;
    }
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    // Fetches only as far as the current page, then skips the earlier rows. For example, with
    // skip() 40 the query takes top 60 and Move(40) leaves rows 41 to 60.
    auto rs = connection->Execute("select top " + std::to_string(page.skip() + kPageSize) + " " + kColumns +
                                      " from OV_Link" + where + " order by orders, linkid",
                                  params);
    if (page.skip() > 0) rs->Move(page.skip());
    kit::PageBar bar_data{.action = kPage, .carried = {{"keyword", keyword}}, .noun = "共有友情链接 ", .unit = " 个"};
    const std::string bar =
        "<tr><td colspan=7 class=forumRowHighlight>" + kit::page_bar(bar_data, page) + "</td></tr>\r\n";
    // Comma-separated ids of the rows shown. They go into the hidden field listed, so save_orders
    // reads only these rows' order boxes.
    std::string listed;
    out += bar +
           "<tr><th width=\"5%\">选择</th><th>网站名称</th><th>网站地址</th><th width=\"12%\">LOGO</th>"
           "<th width=\"8%\">排序</th><th width=\"8%\">状态</th><th width=\"8%\">操作</th></tr>\r\n";
    // Stops at the page size or the end of the rows, whichever comes first.
    for (long shown = 0; shown < kPageSize && !rs->eof(); ++shown, rs->MoveNext()) {
        const Link l = read_link(*rs);
        const std::string id = std::to_string(l.id);
        listed += (listed.empty() ? "" : ",") + id;
        const std::string logo = escape::url(l.logo);
        // The checkboxes and order boxes sit outside the form element; form=selform binds them to
        // the form in manage_row. A picture link whose logo is not linkable shows the text "图片链接"
        // instead of an image.
        out +=
            "<tr><td class=forumRow align=center><input type=checkbox name=linkid value=" + id +
            " form=selform></td><td class=forumRow title=\"" + escape::attr(kReadme, l.readme) + "\">" +
            escape::text(kName, l.name) + "</td><td class=forumRow>" + address_html(l.url) +
            "</td><td class=forumRow align=center>" +
            (l.is_logo == 1 && !logo.empty()
                 ? "<img src=\"" + logo + "\" height=31 width=88 border=0 alt=\"" + escape::attr(kName, l.name) + "\">"
                 : std::string(l.is_logo == 1 ? "图片链接" : "文字链接")) +
            "</td><td class=forumRow align=center><input type=text name=order" + id + " value=\"" +
            std::to_string(l.order) + "\" size=4 form=selform></td><td class=forumRow align=center>" +
            (l.locked ? "<font color=red>已锁定</font>" : "正常") +
            "</td><td class=forumRow align=center><a href=\"?action=edit&amp;id=" + id + "\">编 辑</a></td></tr>\r\n";
    }
    // The manage row comes before the repeated pager row.
    Response().Write(out + manage_row(listed) + bar + "</table>\r\n");
}

// The ticked links' operations, and the order numbers of the rows shown
// ("保存排序" posts the same form to action=order).
std::string Admin_Link::manage_row(const std::string& listed) {
    // The radio values must match the names in kBatch.
    const kit::Choice types[] = {{"lock", "锁定"}, {"unlock", "解锁"}, {"del", "删除"}};
    // The execute button posts without an action, so Init_Link goes to list and then batch. The
    // order button uses formaction to send the same fields to action=order.
    return "<tr><td colspan=7 class=forumRowHighlight><form id=selform name=selform method=post action=\"" +
           std::string(kPage) + "\">" + form_token::hidden_field(Session()) + kit::hidden_field("listed", listed) +
           "管理：<a href=\"#\" onclick=\"SelectAll();return false;\">全选/反选</a>"
           "<input type=checkbox name=chkall onclick=\"SelectAll()\"> " +
           kit::radio_group("type", types, "") + kit::confirm_submit("执行操作", kit::kConfirmRun) + " " +
           "<input type=submit value=\"保存排序\" formaction=\"" + kPage + "?action=order\"></form></td></tr>\r\n";
}

// Returns true when the request was used up: either an unknown type recorded an error, or a
// successful batch redirected back. It returns false when the request is not a POST, no box is
// ticked, or run_batch fails, and the list is then drawn.
bool Admin_Link::batch() {
    if (!kit::is_post(Request()) || Request().Form("linkid").text().empty()) return false;
    // The posted type is looked up among the kBatch names.
    const auto* entry = kit::find_batch(kBatch, Request().Form("type").text());
    if (!entry) {
        add_error("请选择要执行的操作！");
        return true;
    }
    if (!kit::run_batch(*kernel, *entry, kit::selected_ids(Request(), "linkid"))) return false;
    kit::back_to_referrer(Request(), Response(), kPage);
    return true;
}

// Every listed row's number is checked before any is stored.
void Admin_Link::save_orders() {
    std::vector<std::pair<long, long>> orders;
    // Ids come from the hidden listed field, not from the ticked boxes. A row whose box was left
    // empty keeps its order unchanged.
    for (const long id : kit::selected_ids(Request(), "listed")) {
        const std::string posted = host::trim(Request().Form("order" + std::to_string(id)).text());
        if (posted.empty()) continue;
        const auto order = whole_number(posted);
        // A single non-integer stops everything before any update runs.
        if (!order) return add_error("排序必须填写整数！");
        orders.emplace_back(id, *order);
    }
    auto connection = Conn.as<host::Connection>();
    for (const auto& [id, order] : orders) {
        const Variant params[] = {Variant(order), Variant(id)};
        connection->Execute("update OV_Link set orders = ? where linkid = ?", params);
    }
    kit::back_to_referrer(Request(), Response(), kPage);
}

// ---- the form ----------------------------------------------------------------

long Admin_Link::next_order() {
    // A null max over an empty table gives value_or(0) + 1 = 1, the same as no row at all.
    auto rs = Conn.as<host::Connection>()->Execute("select max(orders) from OV_Link");
    return rs->eof() ? 1 : whole_value(rs->field(Variant(0L))).value_or(0) + 1;
}

void Admin_Link::form(bool edit) {
    Link shown;
    if (edit) {
        // An id that is missing or not whole becomes 0. That skips the query, leaves rs empty and
        // reports the link as not found.
        const long id = whole_value(Request()("id")).value_or(0);
        std::shared_ptr<host::Recordset> rs;
        if (id > 0) {
            const Variant params[] = {Variant(id)};
            rs = Conn.as<host::Connection>()->Execute(
                std::string("select ") + kColumns + " from OV_Link where linkid = ?", params);
        }
        if (!rs || rs->eof()) return add_error("找不到要编辑的友情链接，它可能已被删除！");
        shown = read_link(*rs);
    } else {
        // A new link is offered the order just after the highest one stored.
        shown.order = next_order();
    }
    const kit::Choice kinds[] = {{"0", "文字链接"}, {"1", "图片链接（显示LOGO）"}};
    const kit::Choice states[] = {{"0", "正常显示"}, {"1", "锁定（不显示）"}};
    std::string out = "<form name=myform method=post action=\"" + std::string(kPage) + "\">" +
                      form_token::hidden_field(Session()) + "\r\n" +
                      kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    // Only the edit form carries the id, which save(true) reads back from the form.
    if (edit) out += kit::hidden_field("id", std::to_string(shown.id)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
    out += kit::heading_row(edit ? "编辑友情链接" : "添加友情链接");
    out += kit::form_row(
        "网站名称：",
        kit::text_input(
            {.name = "Linkname", .value = shown.name, .size = 40, .max_length = static_cast<int>(kNameLength)}) +
            " <font color=red>*</font>");
    out += kit::form_row(
        "网站地址：",
        kit::text_input(
            {.name = "lurl", .value = shown.url, .size = 60, .max_length = static_cast<int>(kAddressLength)}) +
            " <font color=red>*</font> 以 http:// 或 https:// 开头，或本站的地址");
    out += kit::form_row(
        "网站说明：",
        kit::text_input(
            {.name = "readme", .value = shown.readme, .size = 60, .max_length = static_cast<int>(kReadmeLength)}));
    out += kit::form_row("链接类型：", kit::radio_group("islogo", kinds, std::to_string(shown.is_logo)));
    // The upload frame fills the field image1 of the form "myform".
    out += kit::form_row("LOGO地址：", kit::text_input({.name = "image1",
                                                        .value = shown.logo,
                                                        .size = 60,
                                                        .max_length = static_cast<int>(kAddressLength),
                                                        .id = "image1"}) +
                                           " 图片链接必填，88×31 像素");
    // upfile.asp is loaded with type=image and upnum=1.
    out += kit::form_row("",
                         "<iframe name=\"image\" id=\"image\" frameborder=0 width=\"100%\" height=42 scrolling=no "
                         "src=\"upfile.asp?type=image&amp;upnum=1\"></iframe>");
    out +=
        kit::form_row("排序：", kit::text_input({.name = "orders", .value = std::to_string(shown.order), .size = 6}) +
                                    " 数字小的排在前面");
    out += kit::form_row("状态：", kit::radio_group("isLock", states, std::to_string(shown.locked)));
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" +
           kit::button("button", "返回上一页", "history.go(-1)") + " " + kit::button("submit", "保存链接") +
           "</td></tr>\r\n</table>\r\n</form>\r\n";
    Response().Write(out);
}

// The posted link, checked in the form's order; the first failing check
// gives the message.
std::optional<Admin_Link::Link> Admin_Link::posted() {
    // Every posted field is trimmed before it is checked.
    const auto form = [&](const char* name) { return host::trim(Request().Form(name).text()); };
    // id stays 0, and the three numbers are set only once every check has passed.
    Link l{0, form("Linkname"), form("readme"), form("lurl"), form("image1")};
    const auto is_logo = whole_number(form("islogo"));
    const auto order = whole_number(form("orders"));
    const auto locked = whole_number(form("isLock"));
    // The checks form one else-if chain, so at most one message is added per save.
    if (l.name.empty())
        add_error("网站名称不能为空！");
    else if (host::char_count(l.name) > kNameLength)
        add_error("网站名称不能超过50个字符！");
    else if (l.url.empty())
        add_error("网站地址不能为空！");
    else if (l.url.size() > kAddressLength || !escape::linkable(l.url))
        add_error("网站地址只能以 http:// 或 https:// 开头，或是本站的地址！");
    else if (host::char_count(l.readme) > kReadmeLength)
        add_error("网站说明不能超过250个字符！");
    else if (!is_logo || (*is_logo != 0 && *is_logo != 1))
        add_error("链接类型选择错误！");
    else if (*is_logo == 1 && l.logo.empty())
        add_error("图片链接需要填写LOGO地址！");
    else if (!l.logo.empty() && (l.logo.size() > kAddressLength || !escape::linkable(l.logo)))
        add_error("LOGO地址只能以 http:// 或 https:// 开头，或是本站的地址！");
    else if (!order)
        add_error("排序必须填写整数！");
    else if (!locked || (*locked != 0 && *locked != 1))
        add_error("状态选择错误！");
    // The dereferences below hold only because every failing check above recorded an error, which
    // Founderr reflects.
    if (Founderr) return std::nullopt;
    l.is_logo = *is_logo;
    l.order = *order;
    l.locked = *locked;
    return l;
}

void Admin_Link::save(bool edit) {
    const auto l = posted();
    if (!l) return;
    auto connection = Conn.as<host::Connection>();
    const Variant values[] = {Variant(l->name),    Variant(l->readme), Variant(l->url),   Variant(l->logo),
                              Variant(l->is_logo), Variant(l->order),  Variant(l->locked)};
    if (edit) {
        // The id comes from the posted form, not the query string; when missing it is 0.
        const long id = whole_value(Request().Form("id")).value_or(0);
        // The seven values followed by the id match the update's placeholders in order.
        std::vector<Variant> params(std::begin(values), std::end(values));
        params.emplace_back(id);
        // changed receives the affected row count. It stays 0 when the id is not positive or no
        // row matches, which reports the link as missing.
        long changed = 0;
        if (id > 0)
            connection->Execute(
                "update OV_Link set Linkname = ?, readme = ?, lurl = ?, logo = ?, islogo = ?, "
                "orders = ?, isLock = ? where linkid = ?",
                params, &changed);
        if (changed == 0) return add_error("找不到要修改的友情链接，它可能已被删除！");
    } else {
        // The insert binds the same seven values in column order.
        connection->Execute(
            "insert into OV_Link (Linkname, readme, lurl, logo, islogo, orders, isLock) "
            "values (?, ?, ?, ?, ?, ?, ?)",
            values);
    }
    // Shows the success message with the escaped name, then refreshes to the list after 2 seconds.
    check->Succeed_Msg(
        std::string("<li>") + (edit ? "修改" : "添加") + "友情链接 " + escape::text(kName, l->name) + " 成功!</li>",
        kPage);
    Response().Write("<br><meta http-equiv=\"refresh\" content=\"2;url='" + std::string(kPage) + "'\">\r\n");
}

}  // namespace orvane
