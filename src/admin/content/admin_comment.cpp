/*
 * Manages visitor comments across the software and article sections: a filtered, paged list and a
 * batch form that approves or deletes ticked comments. Init_Comment checks the administrator,
 * keeps only the sections whose comment purview they hold, then sends a post with an action to
 * batch and anything else to list(filter(...)). list counts matches in each section, fetches each
 * section's newest rows up to the end of the page, merges them by time and cuts out the page.
 * rows_html then looks up the commented records' titles in one statement per section. Checkbox
 * values carry "section type-id", so one form spans several comment tables.
 */
#include "admin/content/admin_comment.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "admin/kit/changes.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/check.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"
#include "publish/page_frame.h"
#include "publish/record_reader.h"

namespace orvane {

using host::Variant;

namespace {

// Rows per page, and also the extra rows fetched from each section beyond the page's start.
constexpr long kPageSize = 20;
constexpr const char* kPage = "admin_comment.asp";
// HTML escaping kinds for the comment columns, used when rows_html writes name, text and address.
constexpr auto kName = escape::kind_of("OV_SoftEssay", "username");
constexpr auto kText = escape::kind_of("OV_SoftEssay", "content");
constexpr auto kAddress = escape::kind_of("OV_SoftEssay", "ip");

// Fixes the order of the sections in the filter drop-down, in the title lookup and among rows with
// equal times.
const publish::Section* const kSections[] = {&publish::kSoftware, &publish::kArticles};

// The ticked comments ("soft-12", "article-7") of one section, as ids.
std::vector<long> ticked(const host::Request& request, const publish::Section& s) {
    // Only values with this section's prefix count. For the software section with "soft-12,
    // article-7, soft-x, soft-0" the result is {12}; bad or non-positive ids are dropped.
    const std::string prefix = std::string(s.search.type) + "-";
    std::vector<long> ids;
    for (const auto& item : host::split(request.Form("id").text(), ",")) {
        const std::string value = host::trim(item);
        if (!value.starts_with(prefix)) continue;
        if (const auto id = whole_number(value.substr(prefix.size())); id && *id > 0) ids.push_back(*id);
    }
    return ids;
}

// What the record of a comment is shown as: its title, and its page.
struct RecordName {
    std::string title;
    long category = 0;
    // True when the record's isLock is 0; otherwise the record is shown as being in the recycle
    // bin.
    bool published = false;
};

}  // namespace

Admin_Comment::Admin_Comment(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Comment>& Admin_Comment::members() {
    using Self = Admin_Comment;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Comment", [](Self& s, std::span<Variant>) {
            s.Init_Comment();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_Comment::Init_Comment() {
    // The administrator check runs before any section or form is looked at.
    check->set_AdminChk(Variant(""));
    check->Check_();
    const auto allowed = allowed_sections();
    // With no comment purview at all, only the error page is written.
    if (allowed.empty()) {
        kernel->admin_header();
        check->Error_Msg("<li>您没有管理评论的权限。</li>");
        return kernel->admin_footer();
    }
    // Only a post with a non-empty action reaches batch; the filter form is a get, so it always
    // lands on the list.
    if (kit::is_post(Request()) && !host::trim(Request().Form("action").text()).empty()) return batch(allowed);
    kernel->admin_header();
    list(filter(allowed));
    kernel->admin_footer();
}

// The sections whose records the administrator manages.
std::vector<const publish::Section*> Admin_Comment::allowed_sections() {
    std::vector<const publish::Section*> out;
    for (const publish::Section* s : kSections)
        if (check->ChkAdmin(Variant(s->comments.purview), check->Purview)) out.push_back(s);
    return out;
}

Admin_Comment::Filter Admin_Comment::filter(const std::vector<const publish::Section*>& allowed) {
    Filter f;
    // With allowed {soft, article}, "section=article" keeps only article and sets f.section to
    // "article". An unknown value matches nothing, so every allowed section stays and f.section
    // stays empty. With one allowed section, f.section stays empty even when it is named.
    const std::string section = host::trim(Request()("section").text());
    for (const publish::Section* s : allowed)
        if (section.empty() || section == s->search.type) f.sections.push_back(s);
    if (f.sections.size() == 1 && allowed.size() > 1) f.section = f.sections[0]->search.type;
    if (f.sections.empty()) f.sections = allowed;
    const std::string state = host::trim(Request()("state").text());
    // Any state other than "wait" or "pass" means all states.
    f.state = state == "wait" || state == "pass" ? state : "";
    // A record id is per section table, so it is taken only when one section is in play; negative
    // values become 0.
    if (!f.section.empty() || allowed.size() == 1)
        f.record = std::max(0L, whole_value(Request()("record")).value_or(0));
    f.keyword = host::trim(Request()("keyword").text());
    return f;
}

// ---- the batch form --------------------------------------------------------

// Approves or deletes the ticked comments of the sections the administrator
// manages; the pages of the records whose shown comments changed are marked.
void Admin_Comment::batch(const std::vector<const publish::Section*>& allowed) {
    const std::string action = host::trim(Request().Form("action").text());
    // Any other action, empty included, gets an error page and changes nothing.
    if (action != "pass" && action != "del") {
        kernel->admin_header();
        check->Error_Msg("<li>请选择要执行的操作。</li>");
        return kernel->admin_footer();
    }
    for (const publish::Section* s : allowed) {
        const auto ids = ticked(Request(), *s);
        // Sections with no ticked comments issue no statements.
        if (ids.empty()) continue;
        const std::string in = kit::in_list(ids);
        const std::string table = s->comments.table;
        // The records whose pages change: approving shows waiting comments,
        // deleting hides shown ones.
        std::set<long> records;
        // Runs before the change, while the rows still exist. Approving looks at waiting rows
        // (isPass=0) and deleting at shown rows (isPass=1), so deleting a waiting comment marks no
        // page.
        auto rs = kernel->Execute("select " + std::string(s->comments.record) + " from " + table + " where ID in (" +
                                  in + ") and isPass=" + (action == "pass" ? "0" : "1"));
        for (; !rs->eof(); rs->MoveNext())
            if (const auto id = whole_value(rs->field(Variant(0L))); id && *id > 0) records.insert(*id);
        rs->Close();
        kernel->Execute(action == "pass" ? "update " + table + " set isPass=1 where ID in (" + in + ")"
                                         : "delete from " + table + " where ID in (" + in + ")");
        // Each affected record's page is marked once, since the set drops duplicates.
        for (const long record : records) kit::mark_record_page(*kernel, *s, record);
    }
    // Returns to the referring page, or to this page, instead of writing a result page.
    kit::back_to_referrer(Request(), Response(), kPage);
}

// ---- the list --------------------------------------------------------------

std::string Admin_Comment::condition(const Filter& f, std::vector<Variant>& params) {
    // The "1=1" lets each later clause start with " and".
    std::string where = " where 1=1";
    if (f.state == "wait") where += " and isPass=0";
    if (f.state == "pass") where += " and isPass=1";
    if (!f.keyword.empty()) {
        where += " and (username like ? or content like ? or ip like ?)";
        const Variant pattern("%" + f.keyword + "%");
        params.insert(params.end(), {pattern, pattern, pattern});
    }
    return where;
}

long Admin_Comment::count(const publish::Section& s, const Filter& f) {
    std::vector<Variant> params;
    std::string where = condition(f, params);
    // Appended after condition as a plain number, so the bound parameters keep their order.
    if (f.record > 0) where += std::string(" and ") + s.comments.record + "=" + std::to_string(f.record);
    auto rs =
        Conn.as<host::Connection>()->Execute(std::string("select count(*) from ") + s.comments.table + where, params);
    // An empty result counts as 0.
    return rs->eof() ? 0 : rs->field(Variant(0L)).to_long();
}

std::vector<Admin_Comment::Row> Admin_Comment::newest(const publish::Section& s, const Filter& f, long rows) {
    std::vector<Variant> params;
    std::string where = condition(f, params);
    if (f.record > 0) where += std::string(" and ") + s.comments.record + "=" + std::to_string(f.record);
    // Newest first, with ties broken by the higher ID, so a section's first rows are its newest.
    auto rs = Conn.as<host::Connection>()->Execute("select top " + std::to_string(rows) + " ID, " + s.comments.record +
                                                       ", username, content, postime, isPass, ip from " +
                                                       s.comments.table + where + " order by postime desc, ID desc",
                                                   params);
    std::vector<Row> out;
    for (; !rs->eof(); rs->MoveNext()) {
        Row r;
        r.section = &s;
        // Columns are read by position, in the order of the select list above.
        r.id = whole_value(rs->field(Variant(0L))).value_or(0);
        r.record = whole_value(rs->field(Variant(1L))).value_or(0);
        r.name = rs->field(Variant(2L)).text();
        r.text = rs->field(Variant(3L)).text();
        r.time = rs->field(Variant(4L)).text();
        r.shown = rs->field(Variant(5L)).to_long() != 0;
        r.address = rs->field(Variant(6L)).text();
        out.push_back(std::move(r));
    }
    return out;
}

void Admin_Comment::list(const Filter& f) {
    std::string out = kit::list_scripts("selform", "id") +
                      "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
                      kit::heading_row("评论管理", 5) + "<tr><td colspan=5 class=forumRow>" + filter_form(f) +
                      "</td></tr>\r\n";
    const auto requested = kit::requested_page(Request());
    // A page number that cannot be read ends the page before any count is run.
    if (!requested) {
        Response().Write(out + "<tr><td colspan=5 class=forumRow>" + std::string(kit::kBadPageNumber) +
                         "</td></tr></table>\r\n");
        return;
    }
    long total = 0;
    // The total sums every selected section and drives the page count.
    for (const publish::Section* s : f.sections) total += count(*s, f);
    if (total <= 0) {
        Response().Write(out + "<tr><td colspan=5 class=forumRow>还没有找到任何评论！</td></tr></table>\r\n");
        return;
    }
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    // The newest of each section up to this page's end, merged by time.
    std::vector<Row> rows;
    for (const publish::Section* s : f.sections) {
        // Any one page may come entirely from a single section, so each section returns up to skip
        // + kPageSize rows. On page 3 (skip 40), each section returns up to 60 rows; after the
        // merge, rows 40 to 59 are shown.
        auto more = newest(*s, f, page.skip() + kPageSize);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // Compares the time text as strings, newest first; stable_sort keeps section order and each
    // section's ID order among equal times.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.time > b.time; });
    // Both ends are clamped, so a page past the fetched rows gives an empty slice rather than an
    // out-of-range one.
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(page.skip()), rows.size());
    const auto to = std::min<std::size_t>(from + kPageSize, rows.size());
    const std::vector<Row> shown(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                 rows.begin() + static_cast<std::ptrdiff_t>(to));

    // Built once and written both above and below the rows.
    const std::string bar = "<tr><td colspan=5 class=forumRowHighlight>" + page_bar(f, page) + "</td></tr>\r\n";
    out += bar +
           "<tr><th width=\"5%\">选择</th><th>评论内容</th><th width=\"24%\">评论对象</th><th width=\"12%\">地址</th>"
           "<th width=\"8%\">状态</th></tr>\r\n" +
           rows_html(shown) + manage_row() + bar + "</table>\r\n";
    Response().Write(out);
}

std::string Admin_Comment::filter_form(const Filter& f) {
    // The empty value stands for all sections and is always the first choice.
    std::vector<kit::Choice> sections = {{"", "全部评论"}};
    for (const publish::Section* s : allowed_sections())
        sections.push_back({s->search.type, std::string(s->noun) + "评论"});
    const kit::Choice states[] = {{"", "全部状态"}, {"wait", "待审核"}, {"pass", "已显示"}};
    return "<form name=filter method=get action=\"" + std::string(kPage) + "\">" +
           kit::drop_down("section", sections, f.section) + " " + kit::drop_down("state", states, f.state) +
           " 记录ID：" +
           kit::text_input({.name = "record", .value = f.record > 0 ? std::to_string(f.record) : "", .size = 6}) +
           " 关键字：" + kit::text_input({.name = "keyword", .value = f.keyword, .size = 20}) + " " +
           kit::button("submit", "查 询") + "</form>";
}

// Builds one table row per comment, with a checkbox, the name, time and text, the commented
// record, the address and the state.
std::string Admin_Comment::rows_html(const std::vector<Row>& rows) {
    // The records' titles and pages, one statement per section.
    std::map<std::pair<const publish::Section*, long>, RecordName> names;
    for (const publish::Section* s : kSections) {
        std::vector<long> ids;
        for (const Row& r : rows)
            if (r.section == s && r.record > 0) ids.push_back(r.record);
        if (ids.empty()) continue;
        // A section without a version column selects an empty string literal, so every statement
        // keeps five columns in the same order.
        const std::string version = *s->record_version ? s->record_version : "''";
        auto rs = kernel->Execute(std::string("select ") + s->record_id + ", " + s->record_title + ", " + version +
                                  ", " + s->record_category + ", isLock from " + s->records + " where " + s->record_id +
                                  " in (" + kit::in_list(ids) + ")");
        for (; !rs->eof(); rs->MoveNext())
            names[{s, whole_value(rs->field(Variant(0L))).value_or(0)}] = {
                host::trim(host::trim(rs->field(Variant(1L)).text()) + " " + host::trim(rs->field(Variant(2L)).text())),
                whole_value(rs->field(Variant(3L))).value_or(0), rs->field(Variant(4L)).to_long() == 0};
    }
    const publish::Links links(*kernel);
    std::string out;
    for (const Row& r : rows) {
        const publish::Section& s = *r.section;
        const std::string value = std::string(s.search.type) + "-" + std::to_string(r.id);
        std::string target = std::string("[") + s.noun + "] ";
        const auto name = names.find({&s, r.record});
        // A record that is missing is shown as deleted, a locked one as plain text marked as in
        // the recycle bin, and any other as a link to its page.
        if (name == names.end())
            target += "<font color=#999999>（已删除）</font>";
        else if (!name->second.published)
            target += escape::text(s.title_kind, name->second.title) + " <font color=#999999>（回收站）</font>";
        else
            target += "<a href=\"" + links.record(s, name->second.category, r.record) + "\" target=_blank>" +
                      escape::text(s.title_kind, name->second.title) + "</a>";
        // The "[全部]" link reloads this page filtered to the record's comments in that section.
        target += " <a href=\"?section=" + std::string(s.search.type) + "&amp;record=" + std::to_string(r.record) +
                  "\" title=\"只看这条记录的评论\">[全部]</a>";
        // The checkbox uses form=selform because that form sits in the manage row after the table
        // rows; its "type-id" value is what ticked parses.
        out += "<tr><td class=forumRow align=center><input type=checkbox name=id value=\"" + value +
               "\" form=selform></td><td class=forumRow><b>" + escape::text(kName, r.name) +
               "</b> <font color=#999999>" + host::html_encode(r.time) + "</font><br>" + escape::text(kText, r.text) +
               "</td><td class=forumRow>" + target + "</td><td class=forumRow>" + escape::text(kAddress, r.address) +
               "</td><td class=forumRow align=center>" + (r.shown ? "已显示" : "<font color=red>待审核</font>") +
               "</td></tr>\r\n";
    }
    return out;
}

std::string Admin_Comment::manage_row() {
    const kit::Choice actions[] = {{"pass", "审核通过"}, {"del", "删除"}};
    // The batch form posts back to this page with a session token; approving is the preselected
    // action.
    return "<tr><td colspan=5 class=forumRowHighlight><form id=selform name=selform method=post action=\"" +
           std::string(kPage) + "\">" + form_token::hidden_field(Session()) +
           "管理：<a href=\"#\" onclick=\"SelectAll();return false;\">全选/反选</a>"
           "<input type=checkbox name=chkall onclick=\"SelectAll()\"> " +
           kit::radio_group("action", actions, "pass") + kit::confirm_submit("执行操作", kit::kConfirmRun) +
           "</form></td></tr>\r\n";
}

std::string Admin_Comment::page_bar(const Filter& f, const kit::ListPage& page) {
    kit::PageBar bar;
    bar.action = kPage;
    // The current filters travel with every page link, and a record of 0 is sent as empty.
    bar.carried = {{"section", f.section},
                   {"state", f.state},
                   {"record", f.record > 0 ? std::to_string(f.record) : ""},
                   {"keyword", f.keyword}};
    bar.noun = "共有评论 ";
    bar.unit = " 条";
    return kit::page_bar(bar, page);
}

}  // namespace orvane
