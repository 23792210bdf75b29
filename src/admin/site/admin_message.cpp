/*
 * Manages the site announcements in OV_Message. Init_Message dispatches on the action parameter
 * and falls back to MessageList, then reports any collected error and releases the editor.
 * MessageList first runs any posted batch operation on the ticked ids, and otherwise writes a
 * paged table that a keyword can filter. MessageForm builds the add or edit form, and SaveMessage
 * or ModifyMessage check it through CheckMessage and write one row with fill_row. Whether the rich
 * editor is used is read from a kernel setting each time it matters, both when the form is built
 * and when its content is stored.
 */
#include "admin/site/admin_message.h"

#include <algorithm>
#include <span>

#include "admin/kit/batch.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/text.h"
#include "kernel/escape.h"
#include "kernel/request_number.h"
#include "publish/page_frame.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Rows per page; list_rows stops after this many, and the same count goes to list_page for the
// bar.
constexpr long kPageSize = 20;
// Escape kinds tied to the table's columns, used both for form fields and for writing stored
// values.
constexpr auto kTitle = escape::kind_of("OV_Message", "title");
constexpr auto kContent = escape::kind_of("OV_Message", "content");
constexpr auto kWriter = escape::kind_of("OV_Message", "writer");
constexpr const char* kPage = "admin_message.asp";
constexpr std::string_view kConfirmDeleteAll = "此操作将删除全部的公告,不能恢复\n您确定执行此操作吗?";

// Where an announcement is shown (statid): the form's options and the list's text.
constexpr const char* kPlaceOptions[] = {"≡所有位置≡", "≡下载首页≡", "≡文章首页≡"};
// Indexed by statid like kPlaceOptions, so the two orders must agree; kPlaces bounds the values
// CheckMessage accepts (0 to 2 here) and the ones place_name shows.
constexpr const char* kPlaceNames[] = {"所有位置", "下载首页", "文章首页"};
constexpr long kPlaces = static_cast<long>(std::size(kPlaceNames));

// Operations on the ticked announcements, by the posted `type`.
constexpr kit::BatchStatement kBatch[] = {
    {"del", "delete from OV_Message where id in ({ids})"},          // DelMessage
    {"isTop", "update OV_Message set isTop=1 where id in ({ids})"},  // SetMessageTop
    {"noTop", "update OV_Message set isTop=0 where id in ({ids})"},  // ClearMessageTop
};

// The form shows stored text through the editor's hidden field, so the
// text area only holds text typed without the editor.
constexpr const char* kTextAreaScript =
    "<script language=javascript>\r\n"
    "window.addEventListener(\"load\", function () {\r\n"
    "  var area = document.myform.content1;\r\n"
    "  area.value = area.value.replace(/<br>/gi, \"\\n\").replace(/<p>/gi, \"\\n\").replace(/<\\/p>/gi, \"\\n\");\r\n"
    "});\r\n"
    "</script>\r\n";

// A null or non-numeric column reads as 0, so a row without isTop shows as not pinned.
long number_field(const host::Recordset& rs, const char* name) { return whole_value(rs(name)).value_or(0); }

// An out-of-range statid shows an empty cell instead of reading past the array: -1 or 3 both give
// "".
std::string place_name(long statid) { return statid >= 0 && statid < kPlaces ? kPlaceNames[statid] : ""; }

}  // namespace

// The editor exists only for a bound page and is released again at the end of Init_Message.
Admin_Message::Admin_Message(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {
    if (bound()) editor_ = std::make_unique<HtmlEditor>(this->context());
}

const host::Members<Admin_Message>& Admin_Message::members() {
    using Self = Admin_Message;
    // Only the entry method can be called by name; every other operation is reached through the
    // action parameter.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Message", [](Self& s, std::span<Variant>) { s.Init_Message(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_Message::Init_Message() {
    check->set_AdminChk(Variant("04"));
    check->Check_();
    kernel->admin_header();

    using Operation = void (*)(Admin_Message&);
    struct Action {
        std::string_view name;
        Operation run;
    };
    // Any action not listed here, including an empty one, shows the list, which also runs posted
    // batch operations.
    static constexpr Action kActions[] = {
        {"modify", [](Admin_Message& s) { s.ModifyMessage(); }},
        {"save", [](Admin_Message& s) { s.SaveMessage(); }},
        {"add", [](Admin_Message& s) { s.MessageForm(false); }},
        {"edit", [](Admin_Message& s) { s.MessageForm(true); }},
        {"delall", [](Admin_Message& s) { s.DelAllMessage(); }},
    };
    const std::string action = host::trim(Request()("action").text());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    if (it == std::end(kActions))
        MessageList();
    else
        it->run(*this);

    // Errors that any operation added are shown once, after that operation has written its output.
    if (Founderr) check->Error_Msg(ErrMsg);
    editor_.reset();
    kernel->admin_footer();
}

// Every query opens a keyset recordset on the page connection and adds one to SqlQueryNum. Reads
// are read-only; the saves pass Optimistic so they can write.
std::shared_ptr<host::Recordset> Admin_Message::open(const std::string& statement, long lock) {
    auto rs = std::make_shared<host::Recordset>();
    rs->Open(statement, Conn.as<host::Connection>(), host::Recordset::Keyset, lock);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    return rs;
}

// Any error while reading the setting counts as editor off, and only a trimmed value of exactly
// "1" turns it on.
bool Admin_Message::editor_on() const {
    std::string setting;
    host::ignore_errors([&] { setting = host::trim(kernel->Setting(19)); });
    return setting == "1";
}

// ---- list ----

void Admin_Message::MessageList() {
    // When a batch operation ran, the browser has already been sent elsewhere, so nothing else is
    // written.
    if (batch_operation()) return;
    Response().Write(kit::list_scripts("selform", "selMessageid"));
    list_head();
    const auto requested = kit::requested_page(Request());
    // An unparsable page number closes the table with a message instead of a list.
    if (!requested)
        return Response().Write("<tr><td colspan=5 class=forumrow>" + std::string(kit::kBadPageNumber) +
                                "</td></tr></table>\r\n");

    // The keyword is searched with its quotes and angle brackets as the
    // stored, encoded text has them, and quoted so it stays a text.
    const std::string keyword = Request()("keyword").text();
    std::string statement = "select * from OV_Message order by isTop desc,postime desc,id desc";
    if (!keyword.empty()) {
        // Example: the keyword a'<b is searched as a‘&lt;b before checkStr.
        const std::string kw = kernel->checkStr(Variant(host::replace_all(
            host::replace_all(host::replace_all(keyword, "'", "‘"), "<", "&lt;"), ">", "&gt;")));
        const std::string in_title = "title like '%" + kw + "%'", in_content = "content like '%" + kw + "%'";
        const std::string key = Request()("key").text();
        // A key of "title" or "content" searches that column alone; any other value searches both,
        // joined with or.
        const std::string condition =
            key == "title" ? in_title : key == "content" ? in_content : in_title + " or " + in_content;
        // A search orders only by time and id, so pinned announcements are not lifted to the top
        // of search results.
        statement = "select * from OV_Message where " + condition + " " + " order by postime desc,id desc";
    }
    std::shared_ptr<host::Recordset> rs;
    // A failed query leaves rs empty and shows the same message as no matches.
    host::ignore_errors([&] { rs = open(statement); });
    const long total = rs && rs->is_open() ? rs->RecordCount() : 0;
    if (total <= 0)
        return Response().Write("<tr><td colspan=5 class=forumrow>还没有找到任何公告信息！</td></tr></table>\r\n");

    // The same bar row is written above and below the rows.
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    const std::string bar_row = "<tr><td colspan=5 class=forumRowHighlight>" + MessagePageBar(page) + "</td></tr>\r\n";
    Response().Write(bar_row);
    list_rows(*rs, page);
    rs->Close();
    list_manage_row();
    Response().Write(bar_row + "</table>\r\n");
}

// Operations on the ticked announcements run for a posted form only; a
// followed link never changes anything.
bool Admin_Message::batch_operation() {
    // Needs a posted form with at least one ticked id; otherwise the list is shown as usual.
    if (!kit::is_post(Request()) || Request()("selMessageid").text().empty()) return false;
    const auto* entry = kit::find_batch(kBatch, Request()("type").text());
    // An unknown type writes a message and ends the response.
    if (!entry) {
        Response().Write("无效参数！");
        Response().End();
    }
    // If the batch does not run, returning false lets the list show normally.
    if (!kit::run_batch(*kernel, *entry, kit::selected_ids(Request(), "selMessageid"))) return false;
    kit::back_to_referrer(Request(), Response(), kPage);
    return true;
}

void Admin_Message::list_head() {
    // The empty key stands for both columns, which is the fallback condition in MessageList.
    const kit::Choice keys[] = {{"title", "公告标题"}, {"content", "公告内容"}, {"", "不限条件"}};
    Response().Write("<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
                     kit::heading_row("公告管理", 5) +
                     "<tr><td colspan=5 class=forumRowHighlight><b>操作选项：</b> <a href=\"admin_message.asp?action=add\">"
                     "添加公告</a></td></tr>\r\n"
                     "<tr><td colspan=5 class=forumRow><form name=myform method=post action=\"admin_message.asp\" "
                     "onsubmit=\"return Juge(this)\">" +
                     form_token::hidden_field(Session()) +
                     kit::text_input({.name = "keyword", .value = "", .size = 30}) + " " +
                     kit::drop_down("key", keys, "title") + " " + kit::button("submit", "查 询...") +
                     "</form></td></tr>\r\n"
                     "<tr><th width=\"6%\">选择</th><th width=\"70%\">公告标题</th><th>编辑公告</th><th>公告位置</th>"
                     "<th>更新时间</th></tr>\r\n");
}

// The check boxes belong to the form "selform" of the management row.
void Admin_Message::list_rows(host::Recordset& rs, const kit::ListPage& page) {
    // Moves past the rows of earlier pages, then writes at most kPageSize rows or stops at the end
    // of the set.
    if (page.skip() > 0) rs.Move(page.skip());
    std::string out;
    for (long shown = 0; shown < kPageSize && !rs.eof(); ++shown, rs.MoveNext()) {
        const std::string id = std::to_string(number_field(rs, "id"));
        const std::string title = rs("title").text();
        const Variant time = rs("postime");
        // An isTop of 0 shows the open folder icon; any other value shows the pinned one.
        const std::string icon = number_field(rs, "isTop") == 0
                                     ? "<img src=\"images/folder.gif\" width=16 height=16 alt=\"开放的影片\" border=0>"
                                     : "<img src=\"images/istop.gif\" width=15 height=17 alt=\"置顶的影片\" border=0>";
        const std::string date = publish::short_date(time);
        // The title is escaped separately for attribute and text positions; the id comes from a
        // long, so it is always a plain number.
        out += "<tr><td class=forumRow align=center><input type=checkbox name=selMessageid value=" + id +
               " title=\"管理：" + escape::attr(kTitle, title) + "\" form=selform></td>"
               "<td class=forumRow>" + icon + " <a href=\"../Message.asp?id=" + id + "\" target=_blank>" +
               escape::text(kTitle, title) + "</a></td>"
               "<td class=forumRow align=center><a href=\"?action=edit&id=" + id + "\" title=\"点击修改：" +
               escape::attr(kTitle, title) + "\">编 辑</a></td>"
               "<td class=forumRow align=center>" + place_name(number_field(rs, "statid")) + "</td>"
               "<td class=forumRow align=center>" +
               (publish::is_today(time) ? "<font color=#FF3300>" + date + "</font>" : date) + "</td></tr>\r\n";
    }
    Response().Write(out);
}

// "清空所有公告" posts the same form to the delete-all operation.
void Admin_Message::list_manage_row() {
    // These type values must match the keys of kBatch, or batch_operation refuses them.
    const kit::Choice types[] = {{"del", "批量删除"}, {"isTop", "置顶"}, {"noTop", "取消置顶"}};
    Response().Write(
        "<tr><td colspan=5 class=forumRowHighlight><form id=selform name=selform method=post "
        "action=\"admin_message.asp\">" +
        form_token::hidden_field(Session()) +
        "管理：<a href=\"#\" onclick=\"SelectAll();return false;\">全选/反选</a>"
        "<input type=checkbox name=chkall onclick=\"SelectAll()\"> " +
        kit::radio_group("type", types, "") +
        kit::confirm_submit("清空所有公告", kConfirmDeleteAll, "formaction=\"admin_message.asp?action=delall\"") + " " +
        kit::confirm_submit("执行操作", kit::kConfirmRun) + "</form></td></tr>\r\n");
}

std::string Admin_Message::MessagePageBar(const kit::ListPage& page) const {
    return kit::page_bar({.action = kPage, .noun = "共有公告 ", .unit = " 篇"}, page);
}

// A followed link only shows the list; a posted form deletes every row, without any condition.
void Admin_Message::DelAllMessage() {
    if (!kit::is_post(Request())) return MessageList();
    kernel->Execute("delete from OV_Message");
    kit::back_to_referrer(Request(), Response(), kPage);
}

// ---- form ----

void Admin_Message::MessageForm(bool edit) {
    // An add form starts empty, with the current administrator as writer; editing replaces every
    // field, writer included, with the stored row.
    Posted shown;
    shown.writer = check->AdminName;
    long id = 0;
    if (edit) {
        std::shared_ptr<host::Recordset> rs;
        // A missing, non-numeric or non-positive id skips the query and is reported as not found.
        id = whole_value(Request()("id")).value_or(0);
        if (id > 0) host::ignore_errors([&] { rs = open("select * from OV_Message where id=" + std::to_string(id)); });
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的公告，它可能已被删除！");
        shown = {(*rs)("title").text(), (*rs)("content").text(), (*rs)("writer").text(), number_field(*rs, "statid"),
                 number_field(*rs, "isTop")};
        rs->Close();
    }
    // Read once here so that the hidden field, the editor and the closing script all agree.
    const bool editor = editor_on();
    std::string out = "<div onkeydown=CtrlEnter()>\r\n<form name=myform method=post action=\"admin_message.asp\">" +
                      form_token::hidden_field(Session()) + "\r\n";
    // The editor starts from the stored text in the field "body".
    if (editor) out += kit::hidden_field("content1", shown.content, "body") + "\r\n";
    // The hidden action sends the form to SaveMessage or ModifyMessage; when editing, the id that
    // ModifyMessage reads from the form goes with it.
    out += kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    if (edit) out += kit::hidden_field("id", std::to_string(id)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
    out += kit::heading_row(edit ? "编辑公告" : "添加公告");
    out += kit::form_row("公告标题：", kit::text_input({.name = "title", .value = shown.title, .size = 50, .kind = kTitle}));
    out += kit::form_row("显示位置：",
                         kit::drop_down("statid", kit::numbered_choices(kPlaceOptions), std::to_string(shown.statid)));
    out += kit::heading_row("公告内容");
    out += "<tr><td colspan=2 class=forumRow>";
    // The editor writes its own markup straight to the response, so the buffered form is flushed
    // first to keep the output in order, and the buffer is restarted.
    if (editor) {
        Response().Write(out);
        editor_->Init_HtmlEditor();
        out.clear();
    } else {
        out += kit::text_area("content1", shown.content, "style=\"width:100%\" rows=18", kContent);
    }
    out += "</td></tr>\r\n";
    out += kit::form_row("发布人：", kit::text_input({.name = "writer", .value = shown.writer, .size = 35, .kind = kWriter}));
    const kit::Choice tops[] = {{"0", " 取消置顶"}, {"1", " 设为置顶"}};
    // The update-time box exists only when editing; ModifyMessage resets postime only when it
    // comes back as "yes".
    out += kit::form_row("是否置顶：", kit::radio_group("isTop", tops, std::to_string(shown.isTop)) +
                                          (edit ? kit::check_box("updatetime", "yes", "更新时间") : ""));
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" +
           kit::button("button", "返回上一页", "history.go(-1)") + " " +
           kit::button("button", "查看内容长度", "checklength(document.myform)") + " " +
           kit::button("reset", "清 除", "ClearReset()") + " " + kit::button("submit", "保存公告") +
           "</td></tr>\r\n</table>\r\n</form>\r\n</div>\r\n";
    // Only the plain text area gets the script that turns stored break and paragraph tags into
    // line breaks.
    if (!editor) out += kTextAreaScript;
    Response().Write(out);
}

// ---- save and modify ----

std::optional<Admin_Message::Posted> Admin_Message::CheckMessage() {
    // Posted fields are read from the form body only.
    const auto form = [&](const char* name) { return Request().Form(name).text(); };
    const std::string statid = form("statid");
    const auto place = whole_number(statid);
    const auto top = whole_number(form("isTop"));
    // The checks stop at the first failure, so only one message is added, in this order: place,
    // title, content, pin.
    if (statid.empty())
        add_error("显示位置不能为空！");
    else if (!place || *place < 0 || *place >= kPlaces)
        add_error("显示位置选择错误！");
    else if (form("title").empty())
        add_error("公告标题不能为空！");
    else if (form("content1").empty())
        add_error("公告内容不能为空！");
    else if (!top || (*top != 0 && *top != 1))
        add_error("是否置顶选择错误！");
    // Returning here on any error means *place and *top below are read only when both parsed.
    if (Founderr) return std::nullopt;
    const std::string content = form("content1");
    // The title is always encoded; the content is kept raw with the editor on and encoded without
    // it, and the writer is stored as posted.
    return Posted{kernel->HTMLEncodes(Variant(form("title"))).text(),
                  editor_on() ? content : kernel->HTMLEncodes(Variant(content)).text(), form("writer"), *place, *top};
}

// Writes the fields shared by add and modify; isUpdate is set to 1 on every save.
void Admin_Message::fill_row(host::Recordset& rs, const Posted& p) {
    rs.set_field(Variant("title"), Variant(p.title));
    rs.set_field(Variant("statid"), Variant(p.statid));
    rs.set_field(Variant("content"), Variant(p.content));
    rs.set_field(Variant("writer"), Variant(p.writer));
    rs.set_field(Variant("isTop"), Variant(p.isTop));
    rs.set_field(Variant("isUpdate"), Variant(1));
}

void Admin_Message::SaveMessage() {
    const auto posted = CheckMessage();
    if (!posted) return;
    // The result of ignore_errors is compared with 0, and only zero counts as stored, so a failure
    // anywhere from opening to Update reports the announcement as not saved.
    const bool stored = host::ignore_errors([&] {
        // The condition matches no rows, giving an empty updatable recordset to add the new row
        // to.
        auto rs = open("select * from OV_Message where (id is null)", host::Recordset::Optimistic);
        rs->AddNew();
        fill_row(*rs, *posted);
        // Only a new row gets postime and a hit count of zero; modify keeps both unless asked to
        // update the time.
        rs->set_field(Variant("postime"), kernel->NowTime);
        rs->set_field(Variant("hits"), Variant(0));
        rs->Update();
        rs->Close();
    }) == 0;
    if (!stored) return add_error("公告没有保存，请稍后再试！");
    check->Succeed_Msg("<li>添加 " + escape::text(kTitle, posted->title) + " 成功!</li>");
    // After two seconds the page reloads to an empty add form.
    Response().Write("<br><meta http-equiv=\"refresh\" content=\"2;url='admin_message.asp?action=add'\">\r\n");
}

void Admin_Message::ModifyMessage() {
    const auto posted = CheckMessage();
    if (!posted) return;
    // The id is read from the posted form only, whereas MessageForm reads it from any request
    // source.
    const long id = whole_value(Request().Form("id")).value_or(0);
    std::shared_ptr<host::Recordset> rs;
    if (id > 0)
        host::ignore_errors([&] {
            rs = open("select * from OV_Message where id=" + std::to_string(id), host::Recordset::Optimistic);
        });
    // A bad id, or a row deleted between showing the form and saving it, is reported as not found
    // and nothing is written.
    if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要修改的公告，它可能已被删除！");
    const bool stored = host::ignore_errors([&] {
        fill_row(*rs, *posted);
        if (host::trim(Request().Form("updatetime").text()) == "yes") rs->set_field(Variant("postime"), kernel->NowTime);
        rs->Update();
        rs->Close();
    }) == 0;
    if (!stored) return add_error("公告没有保存，请稍后再试！");
    check->Succeed_Msg("<li>修改 " + escape::text(kTitle, posted->title) + " 成功!</li>");
    Response().Write("<br><meta http-equiv=\"refresh\" content=\"2;url='admin_message.asp'\">\r\n");
}

}  // namespace orvane
