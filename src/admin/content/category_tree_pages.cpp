// The pages of the tree engine: heading, tree list, forms and the ordering
// pages. Names are stored with their quotes as character references
// (ChkFormStr, HTMLEncode), so they are shown with markup characters
// escaped and references kept; descriptions and addresses go into fields
// fully escaped, so they come back exactly as stored.
#include <algorithm>
#include <map>

#include "admin/content/category_tree.h"
#include "host/text.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

const std::string kCrLf = "\r\n";
const std::string kGreyBar = "<font color=\"#666666\">│</font>";
const std::string kGreyTee = "<font color=\"#666666\">├</font>";

std::string num(long v) { return std::to_string(v); }

std::string repeat(long n, const std::string& piece) {
    std::string out;
    for (long i = 0; i < n; ++i) out += piece;
    return out;
}

// Only the three characters below are replaced; & and ' pass through unchanged, which is what
// keeps the character references stored in names intact.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A field the save step refuses empty: marked, and checked by the browser too.
const std::string kRequiredMark = " <font color=\"red\">*</font>";
// Appends the red asterisk to the label; the matching input carries the HTML required attribute,
// so the browser refuses it empty as well.
std::string required(const char* label) { return label + kRequiredMark; }

// Indents: the list and ordering pages, the parent choice, the jump list.
std::string list_indent(long depth) {
    // Depth 0 gets no indent and depth 1 a single tee; deeper rows get one grey bar per level
    // above them, e.g. depth 3 gives two "&nbsp;&nbsp;│" pieces, then "&nbsp;&nbsp;├" and a space.
    if (depth == 1) return "&nbsp;&nbsp;" + kGreyTee;
    if (depth > 1) return repeat(depth - 1, "&nbsp;&nbsp;" + kGreyBar) + "&nbsp;&nbsp;" + kGreyTee + " ";
    return {};
}

std::string choice_indent(long depth) {
    // Same shape as list_indent but with bare characters and no font markup, for use as option
    // text; here depth 1 also ends in a space.
    if (depth == 1) return "&nbsp;&nbsp;├ ";
    if (depth > 1) return repeat(depth - 1, "&nbsp;&nbsp;│") + "&nbsp;&nbsp;├ ";
    return {};
}

std::string jump_indent(long depth) {
    if (depth >= 1) return repeat(depth - 1, "　") + "　├ ";
    return {};
}

// A link; one that changes something is sent as a POST by the back end's
// script (data-post).
enum class Follow { Get, Post };
// With a confirm text, the click runs confirm() and the link is followed only when the
// administrator accepts it; without one the link is plain.
std::string link(const std::string& href, const std::string& label, const std::string& confirm = {},
                 Follow follow = Follow::Get) {
    const std::string ask = confirm.empty() ? "" : " onclick=\"return confirm('" + confirm + "')\"";
    return "<a href=\"" + href + "\"" + (follow == Follow::Post ? " data-post" : "") + ask + ">" + label + "</a>";
}

std::string table_open() {
    return "<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"1\" class=\"tableBorder1\">" +
           kCrLf;
}

std::string field_row(const std::string& label, const std::string& input) {
    return "<tr><td class=\"forumRow\" width=\"20%\" align=\"right\">" + label + "</td><td class=\"forumRow\">" + input +
           "</td></tr>" + kCrLf;
}

std::string option(const std::string& value, const std::string& text, bool selected) {
    return "<option value=\"" + value + "\"" + (selected ? " selected" : "") + ">" + text + "</option>" + kCrLf;
}

// Accepts text only when path_ids finds exactly one id and that id printed back equals the trimmed
// text, so " 7 " gives 7, while "7,8" (two ids) and "07" (prints back as "7") give none.
std::optional<long> id_of(const std::string& text) {
    const auto ids = path_ids(text);
    if (ids.size() != 1 || host::trim(text) != num(ids.front())) return std::nullopt;
    return ids.front();
}

}  // namespace

// Writes the title box: the kind's notes joined by line breaks, and its links joined by bars, each
// link that changes something marked for POST.
void CategoryTree::heading() {
    const TreeTexts& t = kind_.texts;
    std::string notes, links;
    for (const char* note : t.notes) notes += (notes.empty() ? "" : "<br>") + std::string(note);
    for (const auto& l : t.links)
        links +=
            (links.empty() ? "" : " | ") + link(l.href, l.label, l.confirm, l.changes ? Follow::Post : Follow::Get);
    Response().Write(table_open() + "<tr><th>" + t.title + "</th></tr>" + kCrLf + "<tr><td class=\"forumRow\">" +
                     notes + "</td></tr>" + kCrLf + "<tr><td class=\"forumRowHighlight\"><b>操作选项：</b> " + links +
                     "</td></tr>" + kCrLf + "</table><br>" + kCrLf);
}

// Reading every row by rootid, then orders, gives depth-first order by the tree's invariant, so
// each row follows its parent and the indent alone draws the tree.
void CategoryTree::tree_list() {
    const TreeTexts& t = kind_.texts;
    const std::string page = kind_.page;
    Response().Write(table_open() + "<tr><th>" + t.list_head + "</th><th>" + t.list_ops + "</th></tr>" + kCrLf);
    auto rs = query(std::string("select * from ") + kind_.table + " order by rootid,orders");
    for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
        // Stops writing once the browser has gone, so a long tree is not rendered for nobody.
        if (!Response().IsClientConnected()) Response().End();
        const std::string id = rs->field(Variant(kind_.id)).text();
        const long depth = rs->field(Variant("depth")).to_long();
        const long child = rs->field(Variant("child")).to_long();
        const std::string name = shown(rs->field(Variant(kind_.name)).text());
        std::string title = list_indent(depth), ops;
        // Category rows show top rows in bold and offer adding a record to the row and adding a
        // child below it.
        if (kind_.categories) {
            title += depth == 0 ? "<b>" + name + "</b>" : name;
            ops = link(t.add_record_href + id, t.add_record) + " | " +
                  link(page + "?action=add&editid=" + id, t.add_child);
        } else {
            // Server rows: locked ones get the lock icon, groups at the top show their rootid in
            // brackets and only offer adding a server, and servers below offer locking and
            // unlocking as POSTs.
            if (rs->field(Variant("isLock")).to_long() == 1) title = "<img src=\"images/locks.gif\" border=\"0\"> " + title;
            title += depth == 0 ? "<b>[" + rs->field(Variant("rootid")).text() + "] " + name + "</b>" : name;
            ops = depth == 0 ? link(page + "?action=add&editid=" + id, t.add_child)
                             : link(page + "?action=lock&editid=" + id, "锁定服务器", {}, Follow::Post) + " | " +
                                   link(page + "?action=free&editid=" + id, "解除锁定", {}, Follow::Post);
        }
        // The count of all rows below is shown after the name when there are any.
        if (child > 0) title += "(" + num(child) + ")";
        ops += " | " + link(page + "?action=edit&editid=" + id, t.settings) + " | ";
        // Deleting is offered only for rows with nothing below; otherwise the link just shows
        // delete_blocked and returns false, so the browser goes nowhere.
        ops += child == 0
                   ? link(page + "?action=del&editid=" + id, "删除", t.delete_question, Follow::Post)
                   : "<a href=\"#\" onclick=\"alert('" + std::string(t.delete_blocked) + "');return false;\">删除</a>";
        Response().Write("<tr><td class=\"forumRow\">" + title + "</td><td class=\"forumRow\">" + ops + "</td></tr>" +
                         kCrLf);
    }
    Response().Write("</table>" + kCrLf);
}

// The default-template choice (value 0) always comes first; with no templates an empty-valued
// prompt follows, otherwise templates newest id first, with the one equal to selected marked.
std::string CategoryTree::template_options(long selected) {
    std::string out = option("0", "≡使用默认模板≡", false);
    auto rs = query("select id,TempName from [OV_Template] order by id desc");
    if (!rs->is_open() || rs->eof()) return out + option("", "请先添加模板", false);
    for (; !rs->eof(); rs->MoveNext()) {
        const long id = rs->field(Variant(0)).to_long();
        out += option(num(id), host::html_encode(rs->field(Variant(1)).text()), id == selected);
    }
    return out;
}

// The parent choice: the top level, then every row in tree order (the add
// form of the servers offers the groups only).
std::string CategoryTree::parent_options(long selected) {
    // The servers' add form offers only groups (depth 0), without indent, so a new server can only
    // be placed under a group; the edit form lists every row.
    const bool groups_only = !kind_.categories && Request()("action").text() == "add";
    std::string out = option("0", kind_.texts.top_option, false);
    for (const auto& n : rows(groups_only ? "depth = 0" : "1=1"))
        out += option(num(n.id), (groups_only ? "" : choice_indent(n.depth)) + shown(n.name), n.id == selected);
    return out;
}

void CategoryTree::add_form() {
    const TreeTexts& t = kind_.texts;
    // Proposes the largest id + 1; on an empty table number() reads the Null maximum as 0, so the
    // proposal is 1. It is sent in the hidden new_id_field.
    const long proposed = number(std::string("select Max(") + kind_.id + ") from " + kind_.table) + 1;
    // The add-child link passes the parent in editid to preselect it; a missing or malformed value
    // becomes -1, which matches no option, so the top choice shows.
    const long parent = id_of(form("editid")).value_or(-1);
    std::string out = "<form method=\"post\" action=\"" + std::string(kind_.page) +
                      "?action=savenew\" name=\"myform\">" + form_token::hidden_field(Session()) + kCrLf +
                      "<input type=\"hidden\" name=\"" + kind_.new_id_field + "\" value=\"" + num(proposed) + "\">" +
                      kCrLf + table_open() + "<tr><th colspan=\"2\">" + t.add_heading + "</th></tr>" + kCrLf;
    out += field_row(required(t.name_label),
                     "<input type=\"text\" name=\"" + std::string(kind_.name) + "\" size=\"35\" required>");
    if (kind_.categories) {
        out += field_row(required("分类说明"), "<textarea name=\"Readme\" cols=\"50\" rows=\"3\" required></textarea>");
        out += field_row("使用设置模板样式", "<select name=\"skinid\">" + kCrLf + template_options(-1) + "</select>");
    } else {
        out += field_row(required("服务器路径"), "<input type=\"text\" name=\"ServerUrl\" size=\"60\" required>");
    }
    out += field_row("所属类别", "<select name=\"" + std::string(kind_.parent_field) + "\">" + kCrLf +
                                     parent_options(parent) + "</select>");
    out += field_row("", "<input type=\"submit\" value=\"" + std::string(t.add_button) + "\">");
    Response().Write(out + "</table></form>" + kCrLf);
}

void CategoryTree::edit_form() {
    const TreeTexts& t = kind_.texts;
    const auto id = positive_id(form("editid"));
    if (!id) return;
    auto rs = query(std::string("select * from ") + kind_.table + " where " + kind_.id + "=" + num(*id));
    if (!rs->is_open() || rs->eof()) return fail(std::string("<li>该") + t.noun + "不存在。</li>");
    // The escaped name goes both into the heading and into the value attribute; escaping the
    // double quote keeps the attribute from ending early.
    const std::string name = shown(rs->field(Variant(kind_.name)).text());
    std::string out = "<form method=\"post\" action=\"" + std::string(kind_.page) +
                      "?action=savedit\" name=\"myform\">" + form_token::hidden_field(Session()) + kCrLf +
                      "<input type=\"hidden\" name=\"editid\" value=\"" + num(*id) + "\">" + kCrLf + table_open() +
                      "<tr><th colspan=\"2\">" + t.edit_heading + name + "</th></tr>" + kCrLf;
    out += field_row(required(t.name_label), "<input type=\"text\" name=\"" + std::string(kind_.name) +
                                                 "\" size=\"35\" required value=\"" + name + "\">");
    if (kind_.categories) {
        out += field_row("分类说明<br>可以使用HTML代码", "<textarea name=\"Readme\" cols=\"50\" rows=\"3\">" +
                                                              host::html_encode(rs->field(Variant("Readme")).text()) +
                                                              "</textarea>");
        out += field_row("使用设置模板样式", "<select name=\"skinid\">" + kCrLf +
                                                 template_options(rs->field(Variant("skinid")).to_long()) + "</select>");
    } else {
        out += field_row("服务器路径<br>可以使用HTML代码",
                         "<input type=\"text\" name=\"ServerUrl\" size=\"60\" value=\"" +
                             host::html_encode(rs->field(Variant("ServerUrl")).text()) + "\">");
    }
    out += field_row("所属类别", "<select name=\"" + std::string(kind_.parent_field) + "\">" + kCrLf +
                                     parent_options(rs->field(Variant("ParentID")).to_long()) + "</select>");
    out += field_row("", "<input type=\"submit\" value=\"保存修改\">");
    Response().Write(out + "</table></form>" + kCrLf);
}

// Each top row gets its own small form posting OrderID (the new number) and cID (the current one);
// both start as the row's rootid, since top rows are ordered by rootid.
void CategoryTree::top_order_form() {
    const auto tops = rows("ParentID=0");
    if (tops.empty()) return Response().Write(kind_.texts.no_rows);
    std::string out = table_open() + "<tr><th colspan=\"2\">" + kind_.texts.top_order_heading + "</th></tr>" + kCrLf;
    for (const auto& n : tops)
        out += "<tr><td class=\"forumRow\">" + shown(n.name) +
               "</td><td class=\"forumRow\"><form method=\"post\" action=\"" + kind_.page + "?action=updatorders\">" +
               form_token::hidden_field(Session()) + "<input type=\"text\" name=\"OrderID\" size=\"4\" value=\"" +
               num(n.root) + "\"><input type=\"hidden\" name=\"cID\" value=\"" + num(n.root) +
               "\"> <input type=\"submit\" value=\"修 改\"></form></td></tr>" + kCrLf;
    out += "<tr><td class=\"forumRow\" colspan=\"2\"><font color=\"red\">请注意，这里一定<B>不能填写相同的序号</B>，否则非常难修复！</font></td></tr>" +
           kCrLf + "</table>" + kCrLf;
    Response().Write(out);
}

// One row of the level ordering page: up and down choices among its siblings.
std::string CategoryTree::order_row(const TreeNode& n, const std::vector<TreeNode>& siblings) {
    // Titles are drawn as on the tree list: same indent, top rows bold, count of rows below in
    // brackets.
    std::string title = list_indent(n.depth) + (n.depth == 0 ? "<b>" + shown(n.name) + "</b>" : shown(n.name));
    if (n.child > 0) title += "(" + num(n.child) + ")";
    std::string controls;
    // Only rows with a parent get controls; top rows are ordered on the top ordering page.
    if (n.parent > 0) {
        // up is the number of siblings before the row and down the number after it, in the order
        // rows() gave them: among [a,b,c], b gets up 1 and down 1, a gets up 0 and down 2.
        const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.id == n.id; });
        const long up = at - siblings.begin();
        const long down = static_cast<long>(siblings.size()) - up - 1;
        auto choice = [](const char* name, const char* arrow, long count) {
            // Each choice starts with 0 (no move), then one option per step from 1 up to count.
            std::string s = std::string("<select name=\"") + name + "\">" + option("0", arrow, false);
            for (long i = 1; i <= count; ++i) s += option(num(i), arrow + num(i), false);
            return s + "</select>";
        };
        if (up > 0) controls += choice("uporders", "↑", up);
        if (down > 0) controls += (up > 0 ? "&nbsp;" : "") + choice("doorders", "↓", down);
        // The form is written only when the row can move; a row without siblings gets an empty
        // cell.
        if (!controls.empty())
            controls = "<form method=\"post\" action=\"" + std::string(kind_.page) +
                       "?action=" + kind_.level_save_action + "\">" + form_token::hidden_field(Session()) + controls +
                       "<input type=\"hidden\" name=\"editID\" value=\"" + num(n.id) +
                       "\"> <input type=\"submit\" value=\"修 改\"></form>";
    }
    return "<tr><td class=\"forumRow\">" + title + "</td><td class=\"forumRow\">" + controls + "</td></tr>" + kCrLf;
}

void CategoryTree::level_order_form() {
    const auto all = rows("1=1");
    if (all.empty()) return Response().Write(kind_.texts.no_rows);
    // Groups the rows below the top by parent, each list keeping the order of all, so order_row
    // can find a row's place among its siblings.
    std::map<long, std::vector<TreeNode>> children;
    for (const auto& n : all)
        if (n.parent > 0) children[n.parent].push_back(n);
    std::string out = table_open() + "<tr><th colspan=\"2\">" + kind_.texts.level_order_heading + "</th></tr>" + kCrLf;
    // For top rows children[0] just yields an empty list, which order_row never reads because
    // parent is 0.
    for (const auto& n : all) out += order_row(n, children[n.parent]);
    Response().Write(out + "</table>" + kCrLf);
}

void CategoryTree::move_form() {
    // The cached jump list carries one marker per option; replacing the marker of the requested
    // category with "selected" preselects it as the target.
    const std::string marker = std::string(kind_.jump_marker) + form(kind_.jump_marker_request) + "}";
    const std::string targets = host::replace_all((kernel.get()->*kind_.jump_list)(), marker, "selected");
    std::string out = "<form method=\"post\" action=\"" + std::string(kind_.page) +
                      "?action=savemove\" name=\"myform\">" + form_token::hidden_field(Session()) + kCrLf +
                      table_open() + "<tr><th colspan=\"2\">分类批量移动</th></tr>" + kCrLf;
    out += field_row("请选择要移动的分类：", jump_listing());
    out += field_row("移动到的分类：", targets);
    out += field_row("", "<input type=\"button\" value=\"返回上一页\" onclick=\"history.go(-1)\"> "
                         "<input type=\"submit\" value=\"分类批量移动\">");
    Response().Write(out + "</table></form>" + kCrLf);
}

std::string CategoryTree::jump_listing() {
    // The quote character comes from the kind, so this list is written with the same quoting as
    // the kernel's jump list.
    const std::string q(1, kind_.jump_quote);
    std::string out = "<br><select name=" + q + kind_.move_source_field + q + " size=" + q + "1" + q + ">" + kCrLf;
    for (const auto& n : rows("1=1"))
        out += "<option value=" + q + (n.depth == 0 ? "" : num(n.id)) + q + ">" + jump_indent(n.depth) + shown(n.name) +
               "</option>" + kCrLf;
    return out + "</select>";
}

}  // namespace orvane
