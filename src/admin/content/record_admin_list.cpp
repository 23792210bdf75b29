// The record list of the back end: batch operations on the selected
// records, the search, the category filter, the pager and the rows; and the
// recycle bin, the same list of the recycled records.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

#include "admin/content/record_admin.h"
#include "admin/kit/changes.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

constexpr long kPageSize = 20;

std::string today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// "2026-12-13 10:00:00" → "2026-12-13".
std::string date_part(const std::string& stored) { return stored.substr(0, stored.find(' ')); }

}  // namespace

// ---- the selection and what belongs to it ----

std::vector<long> RecordAdmin::categories_of(const std::string& ids) {
    // Collects the distinct categories of the records in `ids`, a comma-separated id list put into
    // the statement as given. The set drops duplicates and sorts them, so three records in
    // categories 4, 4 and 2 give {2, 4}. An id list that matches no record gives an empty vector.
    const auto& s = kind.section;
    std::set<long> found;
    auto rs = open(std::string("select distinct ") + s.record_category + " from " + s.records + " where " + s.record_id +
                   " in (" + ids + ")");
    for (; !rs->eof(); rs->MoveNext()) found.insert(static_cast<long>(rs->field(Variant(0)).to_double()));
    return {found.begin(), found.end()};
}

// The static pages of the records where they are now. Sites that never
// write static pages (setting 5 is 1) have none.
void RecordAdmin::delete_pages(const std::string& ids) {
    // When setting 5, trimmed, is "1", this returns before any query, so such sites leave no page
    // files to remove.
    if (host::trim(setting(5)) == "1") return;
    const auto& s = kind.section;
    auto rs = open(std::string("select ") + s.record_id + ", " + s.record_category + " from " + s.records + " where " +
                   s.record_id + " in (" + ids + ")");
    for (; !rs->eof(); rs->MoveNext()) {
        const long id = static_cast<long>(rs->field(Variant(0)).to_double());
        const long category = static_cast<long>(rs->field(Variant(1)).to_double());
        // Each record's page file is mapped from the setup folder, the section, the category and
        // the id. `remove` with an error code does not throw when the file is missing; it only
        // reports it.
        host::ignore_errors([&] {
            const std::filesystem::path page(
                Server().MapPath(kernel->SetupDir + publish::record_file(s, category, id)));
            std::error_code ec;
            std::filesystem::remove(page, ec);
        });
    }
}

// Records about to be deleted: the pages whose boxes showed them (related
// records, an article's neighbours) are written again.
void RecordAdmin::mark_former_titles(const std::string& ids) {
    // Reads each record's id and title while the rows still exist and hands them to
    // `kit::mark_former_title` through the connection's session. This is why it has to run before
    // the delete.
    const auto& s = kind.section;
    auto rs = open(std::string("select ") + s.record_id + ", " + s.record_title + " from " + s.records + " where " +
                   s.record_id + " in (" + ids + ")");
    for (; !rs->eof(); rs->MoveNext())
        kit::mark_former_title(Conn.as<host::Connection>()->session(), s, static_cast<long>(rs->field(Variant(0)).to_double()),
                               rs->field(Variant(1)).text());
}

// ---- batch operations ----

bool RecordAdmin::batch(const std::string& operation, const std::vector<long>& ids, const std::string& back) {
    // `in` and `where` are built once and shared by every operation. `done` writes the success
    // message linking to `back`. `flag` runs an update that also sets isUpdate=1, then marks the
    // categories of the records stale.
    const auto& s = kind.section;
    const auto& t = kind.texts;
    const std::string in = kit::in_list(ids);
    const std::string where = std::string(" where ") + s.record_id + " in (" + in + ")";
    const std::string update = std::string("update ") + s.records + " set ";
    auto done = [&](const char* text) { check->Succeed_Msg(std::string("<li>") + text + "</li>", back); };
    // `rows_only`: the records keep their places on the list pages.
    auto flag = [&](const std::string& assignment, bool rows_only = false) {
        // The update runs before `categories_of`. Every flag operation leaves the category columns
        // unchanged, so reading the categories afterwards still finds the records' current ones.
        kernel->Execute(update + assignment + ",isUpdate=1" + where);
        mark_categories(categories_of(in), rows_only);
    };

    // The stale marks, the former titles and the page files all read the rows by id. That is why
    // they run before the delete: afterwards each of those selects would find nothing.
    if (operation == "del") {
        mark_categories(categories_of(in));
        mark_former_titles(in);
        delete_pages(in);
        kernel->Execute(std::string("delete from ") + s.records + where);
        // The visitors' comments, and the further comments a kind keeps elsewhere.
        kernel->Execute(std::string("delete from ") + s.comments.table + " where " + s.comments.record + " in (" + in +
                        ")");
        // The kind's own comment table is cleared only when its name differs, case-insensitively,
        // from the section's. A kind that keeps its comments in the section table is therefore not
        // deleted from twice.
        if (!host::iequals(kind.comments, s.comments.table))
            kernel->Execute(std::string("delete from ") + kind.comments + " where " + kind.comments_key + " in (" + in +
                            ")");
        // Runs only when the kind names an addresses table, meaning the name's first character is
        // not the terminator.
        if (*kind.addresses)
            kernel->Execute(std::string("delete from ") + kind.addresses + " where " + kind.addresses_key + " in (" + in +
                            ")");
        done(t.deleted);
    } else if (operation == "dele") {
        // Recycling sets isLock=1. Recycled rows drop off the normal list because its condition
        // asks for isLock=0, and their static pages are removed right away.
        flag("isLock=1");
        delete_pages(in);
        done(t.recycled);
    } else if (operation == "restore") {
        // Back on the lists: the records' pages and their categories' lists
        // are written again (the counts, of records added, stay).
        flag("isLock=0");
        done(t.restored);
    } else if (operation == "move") {
        // `chosen_category` gives nothing for a root category or no choice, and the move then
        // stops with an alert. The false return keeps `list` from drawing the list under the
        // alert.
        const auto target = chosen_category();
        if (!target) {
            alert_back("不能移动到一级分类，请选择正确的分类！");
            return false;
        }
        // The categories being left are read before the update changes them, and the target is
        // added to that list. Both ends of the move are then marked stale together at the end.
        auto stale = categories_of(in);
        stale.push_back(target->id);
        // The page path is built from the category stored now. Deleting after the update would
        // look in the target's folder and leave the old files behind.
        delete_pages(in);  // the pages in the folders the records leave
        kernel->Execute(update + kind.record_root + "=" + std::to_string(target->root) + "," + s.record_category + "=" +
                        std::to_string(target->id) + "," + kind.record_category_name + "='" +
                        kernel->checkStr(Variant(target->name)) + "',isUpdate=1" + where);
        // The addresses rows carry the category as `sortid`, so they follow the records into the
        // new category.
        if (*kind.addresses)
            kernel->Execute(std::string("update ") + kind.addresses + " set sortid=" + std::to_string(target->id) +
                            " where " + kind.addresses_key + " in (" + in + ")");
        mark_categories(stale);
        done(t.moved);
    } else if (operation == "stype") {
        // The type comes from the form field named after the type column, which is the select that
        // `management_row` writes. An empty value and a value outside the configured types each
        // get their own alert.
        const std::string type = host::trim(form(kind.type_column));
        if (type.empty() || !is_configured_type(type)) {
            alert_back(type.empty() ? t.no_type : t.bad_type);
            return false;
        }
        // `rows_only` is true here: changing the type leaves each record's position on the list
        // pages unchanged, so only the pages that show a flagged record are marked.
        flag(std::string(kind.type_column) + "='" + kernel->checkStr(Variant(type)) + "'", true);
        done(t.typed);
    } else if (operation == "isCommend" || operation == "noCommend") {
        // Recommending changes no order, so it marks only the flagged rows. It answers by
        // returning to the referring page, not with a message.
        flag(std::string("isCommend=") + (operation == "isCommend" ? "1" : "0"), true);
        kit::back_to_referrer(Request(), Response(), kind.page);
    } else if (operation == "istop" || operation == "notop") {
        // Pinning changes the sort order, because the list sorts by isTop first, so every page of
        // the affected categories is marked.
        flag(std::string("isTop=") + (operation == "istop" ? "1" : "0"));
        kit::back_to_referrer(Request(), Response(), kind.page);
    } else if (operation == "indate") {
        // The record time becomes the kernel's `SqlString` expression. Since the time also orders
        // the list, all pages are marked. A kind with an empty `dated` text returns to the
        // referrer instead of showing a message.
        flag(std::string(s.record_time) + "=" + kernel->SqlString);
        if (*t.dated) done(t.dated);
        else kit::back_to_referrer(Request(), Response(), kind.page);
    } else if (operation == "CreateHtml" && static_mode()) {
        // Taken only in static mode; otherwise "CreateHtml" falls through to the invalid-parameter
        // branch. The version column is selected only when the section has one, and it is appended
        // to the name shown in each progress line.
        auto rs = open(std::string("select ") + s.record_id + ", " + s.record_title +
                       (*s.record_version ? std::string(", ") + s.record_version : std::string()) + " from " +
                       s.records + where);
        if (rs->eof()) Response().Write(t.none_to_create);
        for (; !rs->eof(); rs->MoveNext()) {
            const long id = static_cast<long>(rs->field(Variant(0)).to_double());
            std::string name = rs->field(Variant(1)).text();
            if (*s.record_version) name += " " + rs->field(Variant(2)).text();
            // Flushing around each line makes the progress appear record by record while the pages
            // are being written.
            const bool written = create_page(id);
            Response().Flush();
            Response().Write("<table cellpadding=0 cellspacing=0 border=0 width=90% align=center><tr><td colspan=2 "
                             "class=forumrow>　  " + std::string(written ? t.created : "未能生成 [") +
                             escape::text(s.title_kind, name) + (written ? " ] 完成。" : " ]，请检查文件夹的写入权限。") +
                             "</td></tr></table>");
            Response().Flush();
        }
        // After the last record, the meta refresh with delay 0 sends the browser back to the list
        // page.
        Response().Write(std::string("<meta http-equiv=refresh content=\"0;URL=") + kind.page + "\">");
    } else {
        // Any other value ends here, including an empty one or "CreateHtml" outside static mode.
        // The false return stops the list from being drawn.
        Response().Write("无效参数！");
        return false;
    }
    return true;
}

// Restoring and deleting for good take only the ticked records that are
// in the bin, never a listed one.
bool RecordAdmin::bin_batch(const std::vector<long>& ids) {
    // The operation is read only from the posted form, never from the query string, and only
    // "restore" and "del" pass.
    const auto& s = kind.section;
    const std::string operation = host::trim(Request().Form(kind.batch_param).text());
    if (operation != "restore" && operation != "del") {
        Response().Write("无效参数！");
        return false;
    }
    std::vector<long> recycled;
    // The ticked ids are narrowed to the rows that have isLock=1. A ticked id that is not in the
    // bin is silently left out.
    auto rs = open(std::string("select ") + s.record_id + " from " + s.records + " where isLock=1 and " + s.record_id +
                   " in (" + kit::in_list(ids) + ")");
    for (; !rs->eof(); rs->MoveNext()) recycled.push_back(static_cast<long>(rs->field(Variant(0)).to_double()));
    // When none of the ticked records is in the bin, nothing runs and true lets the bin list be
    // drawn as usual.
    return recycled.empty() || batch(operation, recycled, bin_address());
}

// ---- the list ----

std::string RecordAdmin::bin_address() const { return std::string(kind.page) + "?" + kind.action_param + "=recycle"; }

// Where an administrator goes from a list: the add form (in the list's
// category) and the bin; from the bin back to the list.
std::string RecordAdmin::links_row(bool bin, const std::string& clasid) const {
    // Only the address is attribute-escaped. The labels come from the kind's texts and are
    // inserted as they are.
    const auto link = [](const std::string& href, const std::string& label) {
        return "<a href=\"" + escape::attr(escape::Kind::Text, href) + "\">" + label + "</a>";
    };
    std::string links;
    if (bin) {
        links = link(kind.page, std::string("返回") + kind.texts.heading);
    } else {
        // The add link carries the current list's category under the kind's category field.
        // Without a category filter, it carries none.
        const std::string add = std::string(kind.page) + "?" + kind.action_param + "=add" +
                                (clasid.empty() ? "" : "&" + std::string(kind.category_field) + "=" + clasid);
        links = link(add, kind.texts.add_label) + " | " + link(bin_address(), "回收站");
    }
    return "<tr><td colspan=6 class=forumRowHighlight><b>操作选项：</b> " + links + "</td></tr>\r\n";
}

// The category menu of the list, kept in the application cache.
std::string RecordAdmin::jump_menu() {
    // `set_Name` selects the cache entry named by the kind. The menu is built from the category
    // table only when that entry is empty, and the result is stored for the following requests.
    const auto& s = kind.section;
    kernel->set_Name(Variant(kind.jump_menu_cache));
    if (kernel->ObjIsEmpty()) {
        std::string menu = std::string("<select onchange=\"if(this.options[this.selectedIndex].value!=''){location="
                                       "this.options[this.selectedIndex].value;}\">\r\n<option value=\"") +
                           kind.page + "\">" + kind.texts.jump_all + "</option>\r\n";
        auto rs = open(std::string("select ") + s.category_id + ", " + s.category_name + ", depth from " + s.categories +
                       " order by rootid,orders");
        for (; !rs->eof(); rs->MoveNext()) {
            const std::string id = rs->field(Variant(0)).text();
            const long depth = static_cast<long>(rs->field(Variant(2)).to_double());
            std::string indent;
            if (depth >= 1) {
                for (long i = 1; i < depth; ++i) indent += "　";
                indent += "　├ ";
            }
            // Each option carries `jump_marker` + id + "}" rather than `selected`. Because no
            // option is selected in the cached text, one cached menu serves every category, and
            // `list` replaces the current category's marker when it writes the menu.
            menu += "<option value=\"" + std::string(kind.page) + "?clasid=" + id + "\" " + kind.jump_marker + id +
                    "}>" + indent + escape::text(s.category_name_kind, rs->field(Variant(1)).text()) + "</option>\r\n";
        }
        kernel->set_Value(Variant(menu + "</select>"));
    }
    return kernel->Value().text();
}

std::string RecordAdmin::keyword_match(const std::string& keyword) {
    const auto& s = kind.section;
    // A single quote becomes "‘" so it cannot end the like literal, and the angle brackets become
    // character references before the keyword is matched.
    std::string kw = host::replace_all(keyword, "'", "‘");
    kw = host::replace_all(host::replace_all(kw, "<", "&lt;"), ">", "&gt;");
    const std::string like = " like '%" + kw + "%'";
    // The "key" value picks the single column to search. Any other value, including the empty
    // "不限条件" option, ORs all three columns together.
    const std::string key = Request()("key").text();
    if (key == "topic") return s.record_title + like;
    if (key == "body") return "content" + like;
    if (key == "username") return "username" + like;
    return s.record_title + like + " or content" + like + " or username" + like;
}

// A keyword search finds recycled records too (their rows say so).
std::string RecordAdmin::list_condition(const std::string& keyword, const std::optional<Category>& clasid) {
    const auto& s = kind.section;
    // A keyword replaces both the category filter and the isLock test, which is why a search also
    // lists recycled records.
    if (!keyword.empty()) return "where " + keyword_match(keyword);
    if (!clasid) return "where isLock=0";
    // A root category, at depth 0, is matched by its tree's rootid rather than by a list of
    // category ids.
    if (clasid->depth == 0) return "where isLock=0 and rootid=" + std::to_string(clasid->root);
    // The category and every category whose ancestors hold it.
    std::string list;
    const std::string id = std::to_string(clasid->id);
    // The like test only finds candidates, because a substring also matches longer ids. With id 5,
    // a strParent of "1,15" passes the like test, but no item equals 5, so it is skipped; "1,5" is
    // kept.
    auto rs = open(std::string("select ") + s.category_id + ", strParent from " + s.categories + " where strParent like '%" +
                   id + "%'");
    for (; !rs->eof(); rs->MoveNext())
        for (const auto& item : host::split(rs->field(Variant(1)).text(), ","))
            if (whole_number(item) == clasid->id) {
                list += rs->field(Variant(0)).text() + ",";
                break;
            }
    // The list always ends with the category itself. Descendants 7 and 9 of category 5 give "in
    // (7,9,5)".
    return std::string("where isLock=0 and ") + s.record_category + " in (" + list + id + ")";
}

// The list's page bar: its links keep the category and the keyword.
std::string RecordAdmin::pager(const kit::ListPage& page, const std::string& caption, const std::string& clasid,
                               const std::string& keyword, bool bin) const {
    // The bin's links keep the recycle action and the keyword. The list's links keep the category
    // and the keyword instead.
    kit::PageBar bar;
    if (bin) {
        bar.action = std::string("?") + kind.action_param + "=recycle&keyword=" + host::url_encode(keyword);
        bar.carried = {{kind.action_param, "recycle"}, {"keyword", keyword}};
    } else {
        bar.action = "?clasid=" + clasid + "&keyword=" + host::url_encode(keyword);
        bar.carried = {{"clasid", clasid}, {"keyword", keyword}};
    }
    bar.caption = caption;
    bar.noun = std::string("共有") + kind.section.noun + " ";
    bar.unit = std::string(" ") + kind.texts.unit;
    bar.jump_button = kind.texts.jump_button;
    bar.look.count = "<font COLOR=#FF0000><strong>{n}</strong></font>";
    return kit::page_bar(bar, page);
}

void RecordAdmin::list(bool bin) {
    const auto& s = kind.section;
    const auto& t = kind.texts;
    const auto ids = kit::selected_ids(Request(), kind.selection);
    if (!ids.empty() && kit::is_post(Request())) {
        // A failed batch has already written its alert or message, so the list is not drawn under
        // it. Batches run only for posted requests that have at least one ticked record.
        if (!(bin ? bin_batch(ids) : batch(Request()(kind.batch_param).text(), ids, kind.page))) return;
    }
    // The bin has no category filter.
    const auto clasid_value = bin ? std::nullopt : whole_value(Request()("clasid"));
    const std::string clasid = clasid_value ? std::to_string(*clasid_value) : "";
    const std::string self = bin ? bin_address() : std::string(kind.page);
    std::string out = kit::list_scripts("selform", kind.selection);
    out +=
        "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
        "<tr><th colspan=6>" +
        std::string(bin ? t.bin_heading : t.heading) + "</th></tr>\r\n" + links_row(bin, clasid) +
        "<tr><td colspan=6 class=forumRow><form name=myform method=post action=\"" +
        escape::attr(escape::Kind::Text, self) + "\" onsubmit=\"return Juge(this)\">" +
        form_token::hidden_field(Session()) +
        "查询：<input type=text name=keyword size=30> 查询方法:<select name=key>"
        "<option value=\"topic\">" +
        t.search_title + "</option><option value=\"body\">" + t.search_body +
        "</option><option value=\"username\">添加人名称</option><option value=\"\">不限条件</option></select> "
        "<input type=submit value=\"查 询...\"></form></td></tr>\r\n";

    out += "<tr><th width=\"5%\">选择</th><th>" + std::string(t.title_head) +
           (bin ? std::string() : "　" + host::replace_all(jump_menu(), kind.jump_marker + clasid + "}", "selected")) +
           "</th><th>" + t.type_head + "</th><th>" + t.edit_head + "</th><th>推 荐</th><th>整理时间</th></tr>\r\n";
    Response().Write(out);

    std::optional<Category> category;
    std::string caption = bin ? t.bin_heading : t.all;
    // When clasid was sent but is not a whole number or names no category, the table is closed
    // with a message and nothing is listed.
    if (!bin && !host::trim(Request()("clasid").text()).empty()) {
        if (clasid_value) category = this->category(*clasid_value);
        if (!category) {
            Response().Write(std::string("<tr><td colspan=6 class=forumrow>") + t.unknown_category + "</td></tr></table>");
            return;
        }
        caption = escape::text(s.category_name_kind, category->name);
    }
    const std::string keyword = kernel->ChkKeyWord(Request()("keyword"));
    const auto requested = kit::requested_page(Request());
    // A page number that cannot be read ends the list with the kit's message before any count
    // query runs.
    if (!requested) {
        Response().Write("<tr><td colspan=6 class=forumrow>" + std::string(kit::kBadPageNumber) + "</td></tr></table>");
        return;
    }
    const std::string condition =
        bin ? "where isLock=1" + (keyword.empty() ? std::string() : " and (" + keyword_match(keyword) + ")")
            : list_condition(keyword, category);
    auto count = open(std::string("select count(") + s.record_id + ") from " + s.records + " " + condition);
    // A count query that returns no row counts as zero, which leads to the empty-list message
    // below.
    const long total = count->eof() ? 0 : static_cast<long>(count->field(Variant(0)).to_double());
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    const std::string bar = pager(page, caption, clasid, keyword, bin);
    if (total == 0) {
        Response().Write(std::string("<tr><td colspan=6 class=forumrow>") + (bin ? t.bin_empty : t.none_found) +
                         "</td></tr>\r\n<tr><td colspan=6 class=forumRowHighlight>" + bar + "</td></tr></table>\r\n");
        return;
    }
    // Pinned records come first, then the newest, with the id breaking ties. `page.skip()` gives
    // the offset of the requested page.
    auto rs = open(std::string("select * from ") + s.records + " " + condition + " order by isTop desc," + s.record_time +
                   " desc," + s.record_id + " desc limit " + std::to_string(kPageSize) + " offset " +
                   std::to_string(page.skip()));
    // The list's selection form has an empty action, so it posts to the address of the current
    // page. The bin's form posts to the bin's address.
    Response().Write("<tr><td colspan=6 class=forumRowHighlight>" + bar +
                     "</td></tr>\r\n<form name=selform method=post "
                     "action=\"" +
                     (bin ? escape::attr(escape::Kind::Text, self) : std::string()) + "\">" +
                     form_token::hidden_field(Session()) + "\r\n");
    // Row numbers continue across pages: page 2 with 20 rows per page starts at 21.
    list_rows(*rs, page.skip() + 1, bin);
    if (bin)
        bin_management_row();
    else
        management_row();
    Response().Write("</form>\r\n<tr><td colspan=6 class=forumRowHighlight>" + bar + "</td></tr></table>\r\n");
}

void RecordAdmin::list_rows(host::Recordset& rs, long number, bool bin) {
    const auto& s = kind.section;
    const auto& t = kind.texts;
    const std::string now = today();
    for (; !rs.eof(); rs.MoveNext(), ++number) {
        // Ends the response when the browser has gone away, so rows are not written for nobody.
        if (!Response().IsClientConnected()) Response().End();
        const auto field = [&](const char* name) { return rs.field(Variant(name)).text(); };
        const long id = static_cast<long>(rs.field(Variant(s.record_id)).to_double());
        const long category = static_cast<long>(rs.field(Variant(s.record_category)).to_double());
        // A record counts as pinned when isTop is neither empty nor "0". The same test is used
        // below for isLock, isMember and isCommend.
        const bool pinned = !field("isTop").empty() && field("isTop") != "0";
        std::string title = escape::text(s.title_kind, field(s.record_title));
        if (*s.record_version) title += " " + escape::text(escape::kind_of("OV_SoftInfo", "SoftVer"), field(s.record_version));
        const std::string time = field(s.record_time);
        std::string row = "<tr><td class=forumRow align=center><input type=checkbox name=" + std::string(kind.selection) +
                          " value=\"" + std::to_string(id) + "\" title=\"" + std::to_string(number) + "\">" +
                          std::to_string(number) + "</td><td class=forumRow>";
        row += pinned ? std::string("<img src=\"images/istop.gif\" width=15 height=17 border=0 alt=\"") + t.pinned_alt + "\">"
                      : std::string("<img src=\"images/folder.gif\" width=16 height=16 border=0 alt=\"") + t.open_alt + "\">";
        row += " [<a href=\"?clasid=" + std::to_string(category) + "\">" +
               escape::text(s.category_name_kind, field(kind.record_category_name)) + "</a>] <a href=\"" +
               record_link(id, category) + "\" target=_blank>" + title + "</a>";
        // A search of the list finds recycled records too.
        if (!bin && field("isLock") != "0" && !field("isLock").empty()) row += " <font color=red>[回收站]</font>";
        // The member mark appears only for kinds that name an addresses table, and only on rows
        // whose isMember is set.
        if (*kind.addresses && field("isMember") != "0" && !field("isMember").empty())
            row += " <img src=\"images/vip.gif\" border=0 alt=\"会员软件\">";
        row += "</td><td class=forumRow align=center>" + escape::text(escape::Kind::Text, field(kind.type_column)) +
               "</td><td class=forumRow align=center><a href=\"?" + kind.action_param + "=edit&amp;" + kind.id_param + "=" +
               std::to_string(id) + "&amp;" + kind.category_field + "=" + std::to_string(category) +
               "\">编 辑</a></td><td class=forumRow align=center>";
        row += field("isCommend") == "0" || field("isCommend").empty()
                   ? std::string("<img src=\"images/folder.gif\" width=16 height=16 border=0 alt=\"") + t.not_commended_alt + "\">"
                   : std::string("<img src=\"images/jing.gif\" width=18 height=18 border=0 alt=\"") + t.commended_alt + "\">";
        // Both dates are in YYYY-MM-DD form, so comparing them as text orders them by date. A date
        // of today or later is shown in red.
        const std::string day = date_part(time);
        row += "</td><td class=forumRow align=center>" +
               (day >= now ? "<font color=\"#FF3300\">" + day + "</font>" : day) + "</td></tr>\r\n";
        Response().Write(row);
    }
}

void RecordAdmin::management_row() {
    const auto& t = kind.texts;
    const std::string op = kind.batch_param;
    // All the radios share the batch parameter's name, so exactly one operation is posted, and
    // `batch` reads it under that name.
    auto radio = [&](const char* value, const char* label) {
        return "<input type=radio name=" + op + " value=\"" + value + "\">" + label + " ";
    };
    // The empty first option posts an empty type, which `batch` rejects with the no-type alert.
    std::string types = std::string("<select name=") + kind.type_column + "><option value=''>" + t.type_choice + "</option>";
    for (const auto& type : setting_items(kind.type_setting)) {
        const std::string v = escape::attr(escape::Kind::Text, type);
        types += "<option value=\"" + v + "\">" + v + "</option>";
    }
    types += "</select>";
    std::string out = "<tr><td colspan=6 class=forumRow>管理：<a href=\"javascript:SelectAll()\">全选/反选</a>"
                      "<input type=checkbox onclick=\"SelectAll()\"> " +
                      radio("move", "批量移动") + jump_list(0) + " " + radio("stype", t.type_label) + types + "<br>" +
                      radio("del", "彻底删除") + radio("dele", "放入回收站") + radio("isCommend", "设置推荐") +
                      radio("noCommend", "取消推荐") + radio("istop", t.pin_label) + radio("notop", "取消置顶") +
                      radio("indate", "更新时间");
    // Offered only in static mode, matching the condition `batch` applies to the same operation.
    if (static_mode()) out += radio("CreateHtml", "批量生成HTML");
    out += kit::confirm_submit("执行操作", "您确定执行的操作吗?") + "</td></tr>\r\n";
    Response().Write(out);
}

// The bin's operations, one button each; deleting for good asks first.
void RecordAdmin::bin_management_row() {
    // Each button posts its value under the batch parameter's name, which is the form field that
    // `bin_batch` reads.
    const std::string op = kind.batch_param;
    const std::string question = std::string("彻底删除后不能恢复，您确定要删除选中的") + kind.section.noun + "吗?";
    // The question is first escaped for a single-quoted script string and then for the attribute
    // that holds it.
    Response().Write(
        "<tr><td colspan=6 class=forumRow>管理：<a href=\"javascript:SelectAll()\">全选/反选</a>"
        "<input type=checkbox onclick=\"SelectAll()\"> <button type=submit name=" +
        op + " value=restore>还原到列表</button> <button type=submit name=" + op +
        " value=del onclick=\"return confirm('" +
        escape::attr(escape::Kind::Text, escape::script_string(question, '\'')) +
        "');\">彻底删除</button></td></tr>\r\n");
}

}  // namespace orvane
