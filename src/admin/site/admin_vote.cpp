/*
 * Serves the polls admin page: Init_Vote checks the admin right, then dispatches on the trimmed
 * action. save and modify go to store, add and edit go to form, and anything else goes to list,
 * which first tries a batch operation on ticked polls and then writes one page of rows through
 * list_rows. checked_form turns the posted fields into a Poll before store writes them through an
 * optimistic recordset. Every successful batch or store rewrites js/showvote.js with
 * write_vote_script. Every query goes through open, which counts it in kernel->SqlQueryNum.
 */
#include "admin/site/admin_vote.h"

#include <algorithm>
#include <cctype>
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
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Rows per list page; list_rows stops after this many even when more records follow.
constexpr long kPageSize = 20;
// One per column pair Choose_N and ChooseNum_N (N from 1 to 5), matching the five-element arrays
// in Poll.
constexpr long kChoices = 5;
constexpr const char* kPage = "admin_vote.asp";
// Upper bound for every count in checked_form; it stays below 2147483647, so the int casts in
// store keep the value.
constexpr long kMostVotes = 999999999;

// Operations on the ticked polls, by the posted `type`.
constexpr kit::BatchStatement kBatch[] = {
    {"del", "delete from OV_Vote where id in ({ids})"},
    {"isLock", "update OV_Vote set isLock=1 where id in ({ids})"},
    {"noLock", "update OV_Vote set isLock=0 where id in ({ids})"},
    {"radio", "update OV_Vote set VoteType=0 where id in ({ids})"},
    {"checkbox", "update OV_Vote set VoteType=1 where id in ({ids})"},
};

// A field read as a whole number, or 0 when whole_value yields nothing.
long number_field(const host::Recordset& rs, const std::string& name) { return whole_value(rs(name)).value_or(0); }

// Escapes for HTML text; used for every topic and choice written into a page or into the poll box.
std::string text(std::string_view value) { return escape::text(escape::Kind::Text, value); }

}  // namespace

Admin_Vote::Admin_Vote(std::shared_ptr<host::Context> context) : PageClass(std::move(context), Resources::Database) {}

// Exactly six hex digits of either case with no '#': "ffeecc" passes, "#FFEECC" (seven characters)
// fails. The cast to unsigned char keeps isxdigit defined for bytes above 127.
bool Admin_Vote::is_colour(const std::string& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Falls back to white on black for any stored colour is_colour refuses; the font size is clamped,
// so a stored 100 gives 72px and a missing or zero size gives 8px.
std::string Admin_Vote::poll_style(const host::Recordset& poll) {
    std::string background = poll("bgcolor").text(), color = poll("FontColor").text();
    if (!is_colour(background)) background = "FFFFFF";
    if (!is_colour(color)) color = "000000";
    const long size = std::clamp(number_field(poll, "FontSize"), 8L, 72L);
    return "background:#" + background + ";color:#" + color + ";font-size:" + std::to_string(size) + "px";
}

const host::Members<Admin_Vote>& Admin_Vote::members() {
    using Self = Admin_Vote;
    // Built once on first use; only Init_Vote is exposed, its arguments are ignored and it returns
    // an empty Variant.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Vote", [](Self& s, std::span<Variant>) { s.Init_Vote(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_Vote::Init_Vote() {
    check->set_AdminChk(Variant("54"));
    check->Check_();
    kernel->admin_header();
    // Trimmed, so " save " still stores; an empty or unknown action shows the list.
    const std::string action = host::trim(Request()("action").text());
    if (action == "save") store(false);
    else if (action == "modify") store(true);
    else if (action == "add") form(false);
    else if (action == "edit") form(true);
    else list();
    // Any error recorded during the dispatch is shown once here, before the footer.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// Keyset cursor with the given lock: read-only by default, optimistic when store must AddNew or
// Update.
std::shared_ptr<host::Recordset> Admin_Vote::open(const std::string& statement, long lock) {
    auto rs = std::make_shared<host::Recordset>();
    rs->Open(statement, Conn.as<host::Connection>(), host::Recordset::Keyset, lock);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    return rs;
}

// ---- the public poll box ----

bool Admin_Vote::write_vote_script() {
    // Stays empty when the query throws (ignore_errors swallows it) or when no unlocked poll
    // exists; an empty box writes a script that is only a comment line.
    std::string box;
    host::ignore_errors([&] {
        // The open poll with the highest id is the one shown.
        auto rs = open("select top 1 * from OV_Vote where isLock=0 order by id desc");
        if (rs->eof()) return;
        const std::string id = std::to_string(number_field(*rs, "id"));
        const bool many = number_field(*rs, "VoteType") != 0;
        box = "<form method=post action=\"" + kernel->SetupDir + "vote.asp\" target=\"_blank\"><table style=\"" +
              poll_style(*rs) + "\"><tr><td><b>" + text((*rs)("topic").text()) + "</b></td></tr>";
        // A blank choice is skipped, but each value keeps its column number: with choices 1 and 3
        // filled, the box posts 1 or 3 to vote.asp.
        for (long k = 1; k <= kChoices; ++k) {
            const std::string choice = (*rs)("Choose_" + std::to_string(k)).text();
            if (host::trim(choice).empty()) continue;
            box += "<tr><td><label><input type=" + std::string(many ? "checkbox" : "radio") + " name=choose value=" +
                   std::to_string(k) + ">" + text(choice) + "</label></td></tr>";
        }
        box += "<tr><td><input type=hidden name=id value=" + id + "><input type=submit value=\"投票\"> <a href=\"" +
               kernel->SetupDir + "vote.asp?id=" + id + "\" target=\"_blank\">查看结果</a></td></tr></table></form>";
    });
    // The box is escaped as a script string, so document.write puts back exactly the built HTML.
    const std::string script = box.empty() ? std::string("// no open poll\r\n")
                                           : "document.write(\"" + escape::script_string(box) + "\");\r\n";
    return kernel->write_text_file(kernel->SetupDir + "js/showvote.js", script);
}

// ---- list ----

void Admin_Vote::list() {
    // A handled batch ends the page here, since batch_operation has already answered.
    if (batch_operation()) return;
    Response().Write(kit::list_scripts("selform", "selVoteid"));
    Response().Write(
        "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
        kit::heading_row("投票管理", 6) +
        "<tr><td colspan=6 class=forumRow>投票调用方法:<BR>①&lt;script src=\"js/showvote.js\"&gt;&lt;/script&gt;<BR>"
        " ②&lt;IFRAME name=vote src=\"vote.htm\" frameBorder=no scrolling=no width=180 height=220&gt;&lt;/IFRAME&gt;<BR>"
        "</td></tr>\r\n<tr><th width=\"6%\">选 择</th><th>投票主题　[<a href=admin_vote.asp?action=add "
        "class=TableTitleLink>添加投票</a>]</th><th>投 票 数</th><th>编辑投票</th><th>投票类型</th><th>状 态</th></tr>\r\n");
    const auto requested = kit::requested_page(Request());
    // A page number kit::requested_page refuses closes the table without querying.
    if (!requested)
        return Response().Write("<tr><td colspan=6 class=forumrow>" + std::string(kit::kBadPageNumber) +
                                "</td></tr></table>\r\n");
    std::shared_ptr<host::Recordset> rs;
    // A failed query leaves rs null, which counts as zero polls below.
    host::ignore_errors([&] { rs = open("select * from OV_Vote order by id desc"); });
    const long total = rs && rs->is_open() ? rs->RecordCount() : 0;
    if (total <= 0) return Response().Write("<tr><td colspan=10 class=forumrow>没有投票主题！</td></tr></table>\r\n");
    // list_page turns the record count, page size and requested page into the page list_rows shows
    // and the bar links to.
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    const std::string bar = "<tr><td colspan=6 class=forumRowHighlight>" +
                            kit::page_bar({.action = kPage, .address = kPage, .noun = "投票主题 "}, page) + "</td></tr>\r\n";
    Response().Write(bar);
    list_rows(*rs, page);
    rs->Close();
    const kit::Choice types[] = {{"del", "批量删除"}, {"isLock", "锁定"}, {"noLock", "解锁"}, {"radio", "单选"}, {"checkbox", "多选"}};
    // The row checkboxes sit outside this form element; their form=selform attribute makes them
    // post with it, together with the form token and the chosen type.
    Response().Write("<tr><td colspan=6 class=forumRowHighlight><form id=selform name=selform method=post action=\"" +
                     std::string(kPage) + "\">" + form_token::hidden_field(Session()) +
                     "管理：全选/反选 <input type=checkbox name=chkall onclick=\"SelectAll()\"> " +
                     kit::radio_group("type", types, "") + kit::confirm_submit("执行操作", kit::kConfirmRun) +
                     "</form></td></tr>\r\n" + bar + "</table>\r\n");
}

bool Admin_Vote::batch_operation() {
    // Only a POST with at least one ticked poll is a batch; anything else falls through to the
    // list.
    if (!kit::is_post(Request()) || Request()("selVoteid").text().empty()) return false;
    const auto* entry = kit::find_batch(kBatch, Request()("type").text());
    // An unknown type is answered with an error message, and the response is ended.
    if (!entry) {
        Response().Write("无效参数！");
        Response().End();
    }
    // A batch that run_batch reports as failed falls back to showing the list.
    if (!kit::run_batch(*kernel, *entry, kit::selected_ids(Request(), "selVoteid"))) return false;
    // Deleting or locking can change which poll is the newest open one, so the public box is
    // rewritten.
    write_vote_script();
    kit::back_to_referrer(Request(), Response(), kPage);
    return true;
}

void Admin_Vote::list_rows(host::Recordset& rs, const kit::ListPage& page) {
    // Skips the rows of earlier pages: with a skip() of 40, rows 41 to 60 are shown.
    if (page.skip() > 0) rs.Move(page.skip());
    std::string out;
    for (long shown = 0; shown < kPageSize && !rs.eof(); ++shown, rs.MoveNext()) {
        const std::string id = std::to_string(number_field(rs, "id"));
        const std::string topic = rs("topic").text();
        // Built into one string and written once after the loop; the topic is escaped as text in
        // the cell and as an attribute in the link title.
        out += "<tr><td class=forumRow align=center><input type=checkbox name=selVoteid value=" + id +
               " form=selform></td><td class=forumRow><a href=\"../vote.htm\" target=_blank title=\"查看投票\">" +
               text(topic) + "</a></td><td class=forumRow align=center><font color=red><b>" +
               std::to_string(number_field(rs, "VoteNum")) + "</b></font></td><td class=forumRow align=center>"
               "<a href=\"admin_vote.asp?action=edit&amp;id=" + id + "\" title=\"查看编辑:" +
               escape::attr(escape::Kind::Text, topic) + "\">编辑投票</a></td><td class=forumRow align=center>" +
               (number_field(rs, "VoteType") != 0 ? "多选" : "单选") + "</td><td class=forumRow align=center>" +
               (number_field(rs, "isLock") != 0 ? "<FONT COLOR=RED>锁定</FONT>" : "正常") + "</td></tr>\r\n";
    }
    Response().Write(out);
}

// ---- form ----

void Admin_Vote::form(bool edit) {
    // In add mode the Poll defaults stay: single choice, unlocked, 12px, FFFFFF on 000000.
    Poll shown;
    long id = 0;
    if (edit) {
        std::shared_ptr<host::Recordset> rs;
        id = whole_value(Request()("id")).value_or(0);
        if (id > 0) host::ignore_errors([&] { rs = open("select * from OV_Vote where id=" + std::to_string(id)); });
        // An id that is missing or 0, a failed query and a deleted record all end here with an
        // error and no form written.
        if (!rs || !rs->is_open() || rs->eof()) return add_error("找不到要编辑的投票，它可能已被删除！");
        shown.topic = (*rs)("topic").text();
        for (long k = 0; k < kChoices; ++k) {
            shown.choices[k] = (*rs)("Choose_" + std::to_string(k + 1)).text();
            shown.counts[k] = number_field(*rs, "ChooseNum_" + std::to_string(k + 1));
        }
        shown.total = number_field(*rs, "VoteNum");
        shown.type = number_field(*rs, "VoteType");
        shown.locked = number_field(*rs, "isLock");
        shown.background = (*rs)("bgcolor").text();
        shown.color = (*rs)("FontColor").text();
        shown.font_size = number_field(*rs, "FontSize");
    }
    const auto input = [](const char* name, const std::string& value, int size) {
        return kit::text_input({.name = name, .value = value, .size = size});
    };
    const kit::Choice types[] = {{"0", "<span title=\"设置单选投票\">单选</span>"}, {"1", "<span title=\"设置多选投票\">多选</span>"}};
    const kit::Choice locks[] = {{"0", "否"}, {"1", "是"}};
    // The hidden action routes the post back through Init_Vote to store: modify for edit, save for
    // add.
    std::string out = "<form name=myform method=post action=\"admin_vote.asp\">" + form_token::hidden_field(Session()) +
                      "\r\n" + kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    if (edit) out += kit::hidden_field("id", std::to_string(id)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
           kit::heading_row(edit ? "编辑投票" : "添加新的投票");
    out += kit::form_row("投票类型：", kit::radio_group("VoteType", types, std::to_string(shown.type)));
    out += kit::form_row("投票主题：", input("topic", shown.topic, 50));
    for (long k = 0; k < kChoices; ++k) {
        const std::string n = std::to_string(k + 1);
        std::string cell = input(("Choose_" + n).c_str(), shown.choices[k], 20);
        // Count inputs appear only when editing, matching checked_form, which reads ChooseNum_N
        // only then.
        if (edit) cell += " 投票数：" + input(("ChooseNum_" + n).c_str(), std::to_string(shown.counts[k]), 10);
        out += kit::form_row("投票选项" + n + "：", cell);
    }
    out += kit::form_row("背景颜色：", input("bgcolor", shown.background, 10) +
                                           " 如：FFFFFF 不用加&quot;<font color=\"#FF3300\">#</font>&quot;");
    out += kit::form_row("字体颜色：", input("FontColor", shown.color, 10) +
                                           " 如：000000 不用加&quot;<font color=\"#FF3300\">#</font>&quot;");
    out += kit::form_row("字体大小：", input("FontSize", std::to_string(shown.font_size), 10) +
                                           " 单位px 如：这是12px <span style=\"font-size:14px\">这是14px</span>,只输入数字");
    // Shown in both modes, but checked_form reads VoteNum only when editing, so a new poll is
    // stored with a total of 0.
    out += kit::form_row("总投票数：", input("VoteNum", std::to_string(shown.total), 10));
    out += kit::form_row("是否锁定：", kit::radio_group("isLock", locks, std::to_string(shown.locked)));
    out += "<tr><td colspan=2 align=center class=forumRow>" + kit::button("button", "返回上一页", "history.go(-1)") + " " +
           kit::button("reset", "清 除") + " " + kit::button("submit", "保存投票") + "</td></tr>\r\n</table></form>\r\n";
    Response().Write(out);
}

// The form's values, each checked; a refused value is reported, nothing stored.
std::optional<Admin_Vote::Poll> Admin_Vote::checked_form(bool edit) {
    // Every posted value except the choices is trimmed before checking.
    const auto posted = [&](const std::string& name) { return host::trim(Request().Form(name).text()); };
    Poll p;
    p.topic = posted("topic");
    if (p.topic.empty()) {
        add_error("投票主题不能为空！");
        return std::nullopt;
    }
    // An empty count is 0; any other field must hold its number.
    const auto number = [&](const std::string& name, long min, long max, long& into, const char* message) {
        const std::string value = posted(name);
        // Only the count fields, whose names contain "Num", turn an empty value into 0; an empty
        // FontSize or VoteType is refused.
        const auto n = value.empty() && name.find("Num") != std::string::npos ? std::optional<long>(0) : whole_number(value);
        if (!n || *n < min || *n > max) {
            add_error(message);
            return false;
        }
        into = *n;
        return true;
    };
    // Choices are stored as posted, untrimmed, and may be empty.
    for (long k = 0; k < kChoices; ++k) {
        const std::string n = std::to_string(k + 1);
        p.choices[k] = Request().Form("Choose_" + n).text();
        if (edit && !number("ChooseNum_" + n, 0, kMostVotes, p.counts[k], "投票数必须是不小于 0 的整数！")) return std::nullopt;
    }
    if (edit && !number("VoteNum", 0, kMostVotes, p.total, "总投票数必须是不小于 0 的整数！")) return std::nullopt;
    // Checks stop at the first refusal, so each submit reports at most one error.
    if (!number("VoteType", 0, 1, p.type, "请选择单选或多选！") || !number("isLock", 0, 1, p.locked, "请选择是否锁定！") ||
        !number("FontSize", 6, 72, p.font_size, "字体大小必须是 6 到 72 的整数！"))
        return std::nullopt;
    // Colours are upper-cased before the check, so "ffeecc" is stored as "FFEECC".
    p.background = host::upper(posted("bgcolor"));
    p.color = host::upper(posted("FontColor"));
    if (!is_colour(p.background) || !is_colour(p.color)) {
        add_error("颜色必须是六位十六进制数字，如 FFFFFF！");
        return std::nullopt;
    }
    return p;
}

void Admin_Vote::store(bool edit) {
    const auto p = checked_form(edit);
    // A refused form has already been reported; nothing is opened or written.
    if (!p) return;
    std::shared_ptr<host::Recordset> rs;
    if (edit) {
        const long id = whole_value(Request().Form("id")).value_or(0);
        if (id > 0) rs = open("select * from OV_Vote where id=" + std::to_string(id), host::Recordset::Optimistic);
        if (!rs || rs->eof()) return add_error("找不到要修改的投票，它可能已被删除！");
    } else {
        // A condition no row meets gives an empty updatable set to add the new record to; VoteTime
        // is set only on add.
        rs = open("select * from OV_Vote where (id is null)", host::Recordset::Optimistic);
        rs->AddNew();
        rs->set_field(Variant("VoteTime"), kernel->NowTime);
    }
    const auto set = [&](const std::string& column, Variant value) { rs->set_field(Variant(column), std::move(value)); };
    set("topic", Variant(p->topic));
    for (long k = 0; k < kChoices; ++k) {
        set("Choose_" + std::to_string(k + 1), Variant(p->choices[k]));
        set("ChooseNum_" + std::to_string(k + 1), Variant(static_cast<int>(p->counts[k])));
    }
    set("VoteNum", Variant(static_cast<int>(p->total)));
    set("VoteType", Variant(static_cast<int>(p->type)));
    set("isLock", Variant(static_cast<int>(p->locked)));
    set("bgcolor", Variant(p->background));
    set("FontColor", Variant(p->color));
    set("FontSize", Variant(static_cast<int>(p->font_size)));
    // Update writes the record; only after that is the public box rewritten, so it can pick up
    // this poll.
    rs->Update();
    rs->Close();
    write_vote_script();
    // The success message links back to the list after an edit and to a fresh form after an add;
    // the meta refresh goes to the same place after two seconds.
    check->Succeed_Msg(std::string("<li>") + (edit ? "修改" : "添加") + text(p->topic) + "成功!</li>",
                       edit ? std::string(kPage) : std::string(kPage) + "?action=add");
    Response().Write(edit ? "<meta http-equiv=\"refresh\" content=\"2;url='admin_Vote.asp'\">"
                          : "<meta http-equiv=\"refresh\" content=\"2;url='admin_Vote.asp?action=add'\">");
}

}  // namespace orvane
