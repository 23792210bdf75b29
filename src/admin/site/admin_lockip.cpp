/*
 * Edits the blocked address list kept in the LockipList field of OV_Config. Init_Lockip picks an
 * operation from the action parameter and falls back to ListMain. ListMain shows the list one
 * pattern per line for delip to replace whole, and addip shows a one-field form whose patterns
 * saveip appends. Both saves go through store, which validates each entry and joins the entries
 * with "|". It then either asks for confirmation, when the list would match the requester's own
 * address, or writes the list and reloads the configuration.
 */
#include "admin/site/admin_lockip.h"

#include <algorithm>
#include <span>

#include "admin/kit/form_rows.h"
#include "admin/kit/selection.h"
#include "host/text.h"
#include "kernel/blocked_address.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Opening tag shared by every form on this page; each caller closes the table itself.
constexpr const char* kTableStart =
    "<table width=\"95%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";

// Help for the edit form, whose text area holds one pattern per line; kAddNote below is for the
// add form, where "|" separates patterns, matching how delip and saveip split their input.
constexpr const char* kListNote =
    "<B>说明</B>：您可以添加多个限制IP，每个IP用回车分隔，限制IP的书写方式如202.152.12.1就限制了202.152.12.1这个IP的访问，"
    "如202.152.12.*就限制了以202.152.12开头的IP访问，同理*.*.*.*则限制了所有IP的访问。在添加多个IP的时候，"
    "请注意最后一个IP的后面不要加回车";
constexpr const char* kAddNote =
    "<B>说明</B>：您可以添加多个限制IP，每个IP用|号分隔，限制IP的书写方式如202.152.12.1就限制了202.152.12.1这个IP的访问，"
    "如202.152.12.*就限制了以202.152.12开头的IP访问，同理*.*.*.*则限制了所有IP的访问。在添加多个IP的时候，"
    "请注意最后一个IP的后面不要加|这个符号";

// A row with one cell spanning both columns; the content goes in as given, so anything from input
// must be escaped by the caller.
std::string full_row(std::string_view content, std::string_view cell = "forumRow") {
    return "<tr><td colspan=2 class=" + std::string(cell) + ">" + std::string(content) + "</td></tr>\r\n";
}

// The lines of the text area, trimmed, without blank ones.
std::vector<std::string> posted_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (auto line : host::split(text, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = host::trim(line);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// The separator goes only between entries: {"a","b"} with "|" gives "a|b", and an empty vector
// gives "".
std::string joined(const std::vector<std::string>& entries, std::string_view separator) {
    std::string out;
    for (const auto& e : entries) out += (out.empty() ? "" : std::string(separator)) + e;
    return out;
}

}  // namespace

Admin_Lockip::Admin_Lockip(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

// Built once on first use and shared by every instance; these are the methods the host may call by
// name.
const host::Members<Admin_Lockip>& Admin_Lockip::members() {
    using Self = Admin_Lockip;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Lockip", [](Self& s, std::span<Variant>) { s.Init_Lockip(); return Variant(); })
            .method("addip", [](Self& s, std::span<Variant>) { s.addip(); return Variant(); })
            .method("ListMain", [](Self& s, std::span<Variant>) { s.ListMain(); return Variant(); })
            .method("saveip", [](Self& s, std::span<Variant>) { s.saveip(); return Variant(); })
            .method("delip", [](Self& s, std::span<Variant>) { s.delip(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_Lockip::Init_Lockip() {
    check->set_AdminChk(Variant("53"));
    check->Check_();
    kernel->admin_header();

    const auto parts = host::split(Request()("userip").text(), ".");
    if (parts.size() == 4) suggested_ = parts[0] + "." + parts[1] + "." + parts[2] + ".*";

    using Operation = void (Admin_Lockip::*)();
    struct Action {
        std::string_view name;
        Operation run;
    };
    // Actions are matched exactly after trimming; any other value, the empty one included, shows
    // ListMain.
    static constexpr Action kActions[] = {
        {"save", &Admin_Lockip::saveip}, {"delip", &Admin_Lockip::delip}, {"add", &Admin_Lockip::addip}};
    const std::string action = host::trim(Request()("action").text());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    (this->*(it == std::end(kActions) ? &Admin_Lockip::ListMain : it->run))();

    finish_dispatch();
    kernel->admin_footer();
}

std::vector<std::string> Admin_Lockip::stored_entries() const {
    return blocked::entries(kernel->LockipList.text());
}

void Admin_Lockip::ListMain() {
    // Entries are joined with "\n" so that delip can read the edited area back through
    // posted_lines.
    Response().Write("<form method=post action=\"?action=delip\">" + form_token::hidden_field(Session()) + "\r\n" +
                     kTableStart + kit::heading_row("IP限制管理－－管理") + full_row(kListNote) +
                     full_row(kit::text_area("ips", joined(stored_entries(), "\n"), "cols=80 rows=10")) +
                     full_row(kit::button("submit", "修 改"), "forumRowHighlight") + "</table>\r\n</form>\r\n");
}

void Admin_Lockip::addip() {
    Response().Write("<form method=post action=\"admin_lockip.asp?action=save\">" +
                     form_token::hidden_field(Session()) + "\r\n" + kTableStart +
                     kit::heading_row("IP限制管理－－添加") + full_row(kAddNote) +
                     kit::form_row("限制I&nbsp;P", kit::text_input({.name = "ip1", .value = suggested_, .size = 38}) +
                                                       "&nbsp;如202.152.12.*") +
                     full_row(kit::button("submit", "添 加"), "forumRowHighlight") + "</table>\r\n</form>\r\n");
}

// Appends the posted patterns ("|" between several) to the list.
void Admin_Lockip::saveip() {
    // A followed link only shows the list; only a posted form changes it.
    if (!kit::is_post(Request())) return ListMain();
    const std::string posted = Request().Form("ip1").text();
    if (host::trim(posted).empty()) return add_error("IP不能为空！");
    auto entries = stored_entries();
    // New patterns go after the stored ones, and duplicates are kept.
    const auto added = blocked::entries(posted);
    entries.insert(entries.end(), added.begin(), added.end());
    // The confirmation form resends the posted text exactly as typed in ip1.
    if (!store(entries, {"admin_lockip.asp?action=save", kit::hidden_field("ip1", posted)})) return;
    check->Succeed_Msg("添加限制IP成功！");
}

// Replaces the list with the lines of the text area; no lines clear it.
void Admin_Lockip::delip() {
    if (!kit::is_post(Request())) return ListMain();
    // Lines are trimmed and blank ones dropped, so an empty area stores an empty list.
    const auto lines = posted_lines(Request().Form("ips").text());
    // The resend carries the cleaned lines joined with "\r\n" in a read-only area, which
    // posted_lines splits the same way again.
    if (!store(lines, {"?action=delip", kit::text_area("ips", joined(lines, "\r\n"), "cols=80 rows=10 readonly")}))
        return;
    check->Succeed_Msg("更新限制IP成功！");
}

bool Admin_Lockip::store(const std::vector<std::string>& entries, const Resend& resend) {
    // One bad entry refuses the whole list before anything is written, and only that first bad
    // entry is reported.
    for (const auto& entry : entries)
        if (!blocked::valid_entry(entry)) {
            add_error("IP格式不正确：" + escape::text(escape::Kind::Text, entry));
            return false;
        }
    const std::string list = joined(entries, "|");
    // Only the form from ask_to_confirm posts confirm=1, so a list matching the requester's
    // address is stored only on that second post.
    if (blocked::list_blocks(list, kernel->GetUserip) && Request().Form("confirm").text() != "1") {
        ask_to_confirm(resend);
        return false;
    }
    // After writing, the config name is set and ReloadConfig runs, so the cached list follows the
    // new one.
    kernel->Execute("update OV_Config set LockipList='" + kernel->checkStr(Variant(list)) + "'");
    kernel->set_Name(Variant("Config"));
    kernel->ReloadConfig();
    return true;
}

// Posts the same data to the same action with confirm added; the back button leaves the stored
// list unchanged.
void Admin_Lockip::ask_to_confirm(const Resend& resend) {
    Response().Write(
        "<form method=post action=\"" + std::string(resend.action) + "\">" + form_token::hidden_field(Session()) +
        "\r\n" + kTableStart + kit::heading_row("IP限制管理－－确认") +
        full_row("您现在的IP地址 <b>" + escape::text(escape::Kind::Text, kernel->GetUserip) +
                 "</b> 在这个限制列表中，保存后您将无法再访问本站（包括后台）。确定要保存吗？") +
        full_row(resend.fields + kit::hidden_field("confirm", "1")) +
        full_row(kit::button("button", "返回上一页", "history.go(-1)") + " " + kit::button("submit", "确定保存"),
                 "forumRowHighlight") +
        "</table>\r\n</form>\r\n");
}

}  // namespace orvane
