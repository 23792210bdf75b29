/*
 * Serves the members page for super administrators. Init_User checks the rights, then by `action`
 * shows the edit form, saves a posted form, or falls back to the list. The list first lets batch
 * answer a posted selection of members; otherwise it builds its filters into one where clause,
 * shared by the count query and the page query, and pages through OV_User joined to its group. The
 * form carries the points it showed in a hidden field, so save can tell an administrator's change
 * from one made since; each points change becomes a row in OV_DownLog. Save and batch run their
 * statements in one session transaction.
 */
#include "admin/site/admin_user.h"

#include <algorithm>
#include <span>
#include <vector>

#include "admin/kit/batch.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/list_page.h"
#include "admin/kit/list_script.h"
#include "admin/kit/page_bar.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/database.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;

namespace {

// Members shown per page, and the number of rows list fetches beyond the skipped ones.
constexpr long kPageSize = 20;
constexpr const char* kPage = "admin_user.asp";
// Highest number of points save accepts, the same figure its error message states.
constexpr long kMostPoints = 100000000;

// Operations on the ticked members, by the posted `type`. A deleted member's
// download log goes with the account.
constexpr kit::BatchStatement kBatch[] = {
    {"lock", "update OV_User set isLock=1 where userid in ({ids})"},
    {"unlock", "update OV_User set isLock=0 where userid in ({ids})"},
    {"pass", "update OV_User set isPass=1 where userid in ({ids})"},
    {"del", "delete from OV_User where userid in ({ids})"},
};

// Column order matters because list reads these by position: 0 is the id, 4 the group's grade, 8
// isLock and 9 isPass.
constexpr const char* kColumns =
    "u.userid, u.username, u.email, g.GroupName, g.Grades, u.points, u.RegTime, u.LastLogin, u.isLock, u.isPass";
// A left join, so members whose group row is missing still appear, with an empty group name that
// list shows as a dash.
constexpr const char* kFrom = " from OV_User u left join OV_UserGroup g on g.groupid = u.groupid";

// Builds the group drop-down. Value 0, meaning no group at grade 0, comes first; each group
// follows, by grade and then id, with its name HTML-encoded and its grade appended. A recordset
// that is not open yields only the first entry.
std::vector<kit::Choice> group_choices(host::Connection& connection) {
    std::vector<kit::Choice> groups = {{"0", "（不属于任何会员组，等级 0）"}};
    auto rs = connection.Execute("select groupid, GroupName, Grades from OV_UserGroup order by Grades, groupid");
    for (; rs->is_open() && !rs->eof(); rs->MoveNext())
        groups.push_back({std::to_string(whole_value(rs->field(Variant(0L))).value_or(0)),
                          host::html_encode(rs->field(Variant(1L)).text()) + "（等级 " +
                              std::to_string(whole_value(rs->field(Variant(2L))).value_or(0)) + "）"});
    return groups;
}

// Lock takes precedence over approval: a locked member reads as locked whether approved or not,
// and only an unlocked, unapproved member reads as waiting.
std::string state_text(long locked, long passed) {
    if (locked) return "<font color=red>已锁定</font>";
    if (!passed) return "<font color=blue>待审核</font>";
    return "正常";
}

}  // namespace

Admin_User::Admin_User(std::shared_ptr<host::Context> context) : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_User>& Admin_User::members() {
    using Self = Admin_User;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_User", [](Self& s, std::span<Variant>) {
            s.Init_User();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_User::Init_User() {
    check->set_AdminChk(Variant(""));
    check->Check_();
    kernel->admin_header();
    // Only Flag 1 passes; any other value gets the refusal, and the page is still closed with the
    // footer.
    if (check->Flag != 1) {
        check->Error_Msg("<li>本页面为[<font color=red>超级管理员</font>]专用，您没有管理会员的权限。</li>");
        return kernel->admin_footer();
    }
    // Edit shows on any method, but a modify that is not posted falls through to the list, so a
    // plain link cannot save.
    const std::string action = host::trim(Request()("action").text());
    if (action == "edit")
        form();
    else if (action == "modify" && kit::is_post(Request()))
        save();
    else
        list();
    // Errors added by the branch above are shown here, once, before the footer.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// ---- the list ----------------------------------------------------------------

void Admin_User::list() {
    // A posted selection is handled first; when batch answers, whether by acting or refusing, no
    // list is drawn.
    if (batch()) return;
    auto connection = Conn.as<host::Connection>();
    const std::string keyword = host::trim(Request()("keyword").text());
    // -1 means every group, and it is also the value when groupid is missing or not a number; 0
    // selects members with no group.
    const long group = whole_value(Request()("groupid")).value_or(-1);
    const bool waiting = host::trim(Request()("state").text()) == "wait";
    std::vector<kit::Choice> groups = group_choices(*connection);
    // The all-groups entry goes in front of the no-group entry that group_choices already placed
    // first.
    groups.insert(groups.begin(), kit::Choice{"-1", "所有会员组"});
    std::string out = kit::list_scripts("selform", "userid") +
                      "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
                      kit::heading_row("会员管理", 9);
    out += "<tr><td colspan=9 class=forumRow><form name=myform method=get action=\"" + std::string(kPage) +
           "\">用户名或邮箱：" + kit::text_input({.name = "keyword", .value = keyword, .size = 20}) + " " +
           kit::drop_down("groupid", groups, std::to_string(group)) + " " +
           kit::check_box("state", "wait", "只看待审核的", waiting) + " " + kit::button("submit", "查 询") +
           "</form></td></tr>\r\n";
    const auto requested = kit::requested_page(Request());
    // A page number that requested_page rejects ends the page here, with the search form and a
    // notice.
    if (!requested) {
        Response().Write(out + "<tr><td colspan=9 class=forumRow>" + std::string(kit::kBadPageNumber) +
                         "</td></tr></table>\r\n");
        return;
    }
    std::vector<Variant> params;
    std::vector<std::string> conditions;
    if (!keyword.empty()) {
        conditions.push_back("(u.username like ? or u.email like ?)");
        // The keyword's two placeholders come first in the where text, so its two parameters must
        // come first too; conditions and params are appended in step.
        params.assign(2, Variant("%" + keyword + "%"));
    }
    if (group >= 0) {
        conditions.push_back("u.groupid = ?");
        params.emplace_back(group);
    }
    if (waiting) conditions.push_back("u.isPass = 0");
    std::string where;
    // The first condition is led by where and the rest by and; with no conditions the query is
    // unfiltered.
    for (const auto& c : conditions) where += (where.empty() ? " where " : " and ") + c;
    auto counted = connection->Execute(std::string("select count(*)") + kFrom + where, params);
    // An empty count result counts as zero.
    const long total = counted->eof() ? 0 : counted->field(Variant(0L)).to_long();
    if (total <= 0) {
        Response().Write(out + "<tr><td colspan=9 class=forumRow>没有找到会员！</td></tr></table>\r\n");
        return;
    }
    const kit::ListPage page = kit::list_page(total, kPageSize, *requested);
    // Fetches the first skip + 20 rows and steps over the skipped ones: with a skip of 40, the
    // query asks for top 60 and Move(40) leaves the cursor on the 41st row.
    auto rs = connection->Execute("select top " + std::to_string(page.skip() + kPageSize) + " " + kColumns + kFrom +
                                      where + " order by u.userid desc",
                                  params);
    if (page.skip() > 0) rs->Move(page.skip());
    kit::PageBar bar_data{
        .action = kPage,
        .carried = {{"keyword", keyword}, {"groupid", std::to_string(group)}, {"state", waiting ? "wait" : ""}},
        .noun = "共有会员 ",
        .unit = " 人"};
    const std::string bar =
        "<tr><td colspan=9 class=forumRowHighlight>" + kit::page_bar(bar_data, page) + "</td></tr>\r\n";
    out += bar +
           "<tr><th width=\"5%\">选择</th><th>用户名</th><th>电子邮件</th><th>会员组</th><th width=\"8%\">点数</th>"
           "<th>注册时间</th><th>最后登录</th><th width=\"8%\">状态</th><th width=\"8%\">操作</th></tr>\r\n";
    // Stops after a full page, or earlier when the rows run out.
    for (long shown = 0; shown < kPageSize && !rs->eof(); ++shown, rs->MoveNext()) {
        const auto number = [&](long i) { return whole_value(rs->field(Variant(i))).value_or(0); };
        const auto text = [&](long i) { return host::html_encode(rs->field(Variant(i)).text()); };
        const std::string id = std::to_string(number(0));
        const std::string group_name = rs->field(Variant(3L)).text();
        // Each checkbox joins the selform form in manage_row through its form attribute, even
        // though it sits outside that form's element, so the ticked ids post with the chosen
        // operation.
        out += "<tr><td class=forumRow align=center><input type=checkbox name=userid value=" + id +
               " form=selform></td><td class=forumRow>" + text(1) + "</td><td class=forumRow>" + text(2) +
               "</td><td class=forumRow>" +
               (group_name.empty() ? std::string("—") : text(3) + "（" + std::to_string(number(4)) + "）") +
               "</td><td class=forumRow align=center>" + std::to_string(number(5)) + "</td><td class=forumRow>" +
               text(6) + "</td><td class=forumRow>" + text(7) + "</td><td class=forumRow align=center>" +
               state_text(number(8), number(9)) +
               "</td><td class=forumRow align=center><a href=\"?action=edit&amp;id=" + id +
               "\">编 辑</a></td></tr>\r\n";
    }
    // The page bar appears both above and below the rows.
    Response().Write(out + manage_row() + bar + "</table>\r\n");
}

std::string Admin_User::manage_row() {
    const kit::Choice types[] = {{"lock", "锁定"}, {"unlock", "解锁"}, {"pass", "通过审核"}, {"del", "删除"}};
    // The batch form carries the session's form token, and its operation radio group starts with
    // nothing chosen.
    return "<tr><td colspan=9 class=forumRowHighlight><form id=selform name=selform method=post action=\"" +
           std::string(kPage) + "\">" + form_token::hidden_field(Session()) +
           "管理：<a href=\"#\" onclick=\"SelectAll();return false;\">全选/反选</a>"
           "<input type=checkbox name=chkall onclick=\"SelectAll()\"> " +
           kit::radio_group("type", types, "") + kit::confirm_submit("执行操作", kit::kConfirmRun) +
           "</form></td></tr>\r\n";
}

bool Admin_User::batch() {
    // A request that is not a post, or has no userid ticked, is left to the list.
    if (!kit::is_post(Request()) || Request().Form("userid").text().empty()) return false;
    const std::string type = Request().Form("type").text();
    const auto* entry = kit::find_batch(kBatch, type);
    // A type missing from kBatch ends the request with an error and no list.
    if (!entry) {
        add_error("请选择要执行的操作！");
        return true;
    }
    const auto ids = kit::selected_ids(Request(), "userid");
    // If selected_ids keeps none of the posted values, the list is shown instead.
    if (ids.empty()) return false;
    auto connection = Conn.as<host::Connection>();
    const std::string in = kit::in_list(ids);
    host::SessionTransaction transaction(connection->session());
    // For del, the member's download log rows are deleted first, inside the same transaction as
    // the account delete.
    if (type == "del") connection->Execute("delete from OV_DownLog where userid in (" + in + ")");
    connection->Execute(host::replace_all(entry->statement, "{ids}", in));
    transaction.commit();
    // After the commit, the browser is sent back to the page it came from, with kPage given as
    // well.
    kit::back_to_referrer(Request(), Response(), kPage);
    return true;
}

// ---- the form ----------------------------------------------------------------

void Admin_User::form() {
    // A missing or non-numeric id becomes 0 and is never queried, which leads to the not-found
    // error.
    const long id = whole_value(Request()("id")).value_or(0);
    auto connection = Conn.as<host::Connection>();
    std::shared_ptr<host::Recordset> rs;
    if (id > 0) {
        const Variant params[] = {Variant(id)};
        rs = connection->Execute(
            "select userid, username, email, groupid, points, isLock, isPass, RegTime, RegIP, LastLogin, LastLoginIP "
            "from OV_User where userid = ?",
            params);
    }
    if (!rs || rs->eof()) return add_error("找不到要编辑的会员，他可能已被删除！");
    const auto number = [&](long i) { return whole_value(rs->field(Variant(i))).value_or(0); };
    // Positions follow the select above: 7 and 8 are the registration time and IP, and 9 and 10
    // are the last login time and IP.
    const auto text = [&](long i) { return host::html_encode(rs->field(Variant(i)).text()); };
    const kit::Choice locks[] = {{"0", "正常"}, {"1", "锁定（不能登录和下载）"}};
    const kit::Choice passes[] = {{"1", "已通过"}, {"0", "待审核"}};
    std::string out = "<form name=myform method=post action=\"" + std::string(kPage) + "\">" +
                      form_token::hidden_field(Session()) + "\r\n" + kit::hidden_field("action", "modify") + "\r\n" +
                      kit::hidden_field("id", std::to_string(number(0))) + "\r\n" +
                      // The points the form showed: a change is logged as the difference.
                      kit::hidden_field("oldpoints", std::to_string(number(4))) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
    out += kit::heading_row("编辑会员");
    out += kit::form_row("用户名：", "<b>" + text(1) + "</b>");
    out += kit::form_row("电子邮件：", text(2));
    out += kit::form_row("注册：", text(7) + " " + text(8));
    out += kit::form_row("最后登录：", text(9) + " " + text(10));
    out += kit::form_row("会员组：", kit::drop_down("groupid", group_choices(*connection), std::to_string(number(3))));
    out += kit::form_row("点数：", kit::text_input({.name = "points", .value = std::to_string(number(4)), .size = 10}));
    // Any non-zero flag is shown as 1, so the stored value always matches one of the two choices.
    out += kit::form_row("状态：", kit::radio_group("isLock", locks, std::to_string(number(5) ? 1 : 0)));
    out += kit::form_row("审核：", kit::radio_group("isPass", passes, std::to_string(number(6) ? 1 : 0)));
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" +
           kit::button("button", "返回上一页", "history.go(-1)") + " " + kit::button("submit", "保存会员") +
           "</td></tr>\r\n</table>\r\n</form>\r\n";
    Response().Write(out);
}

void Admin_User::save() {
    const auto form = [&](const char* name) { return host::trim(Request().Form(name).text()); };
    const long id = whole_value(Request().Form("id")).value_or(0);
    const auto group = whole_number(form("groupid"));
    const auto points = whole_number(form("points"));
    const auto locked = whole_number(form("isLock"));
    const auto passed = whole_number(form("isPass"));
    // Checks run in order and only the first failure is reported; group 0 is accepted and means no
    // group.
    if (id <= 0)
        add_error("找不到要修改的会员，他可能已被删除！");
    else if (!group || *group < 0)
        add_error("请选择会员组！");
    else if (!points || *points < 0 || *points > kMostPoints)
        add_error("点数必须是 0 到 100000000 的整数！");
    else if (!locked || (*locked != 0 && *locked != 1) || !passed || (*passed != 0 && *passed != 1))
        add_error("状态选择错误！");
    if (Founderr) return;

    auto connection = Conn.as<host::Connection>();
    host::SessionTransaction transaction(connection->session());
    long grade = 0;
    // For a real group, its grade is read and copied into the member's own Grades column; group 0
    // leaves the grade at 0. If the group has been deleted meanwhile, save returns before the
    // commit.
    if (*group > 0) {
        const Variant params[] = {Variant(*group)};
        auto rs = connection->Execute("select Grades from OV_UserGroup where groupid = ?", params);
        if (rs->eof()) return add_error("这个会员组不存在，它可能已被删除！");
        grade = whole_value(rs->field(Variant(0L))).value_or(0);
    }
    const Variant who[] = {Variant(id)};
    // The points held now, read inside the transaction, are the base for any change.
    auto before = connection->Execute("select points, username from OV_User where userid = ?", who);
    if (before->eof()) return add_error("找不到要修改的会员，他可能已被删除！");
    const long held = whole_value(before->field(Variant(0L))).value_or(0);
    const std::string name = before->field(Variant(1L)).text();
    // Points change only when the administrator changed them on the form: a
    // download since the form was opened keeps what it took.
    const long shown = whole_value(Request().Form("oldpoints")).value_or(held);
    // Example: the form showed 50, and a download since then left 40. Posting 50 unchanged keeps
    // 40 and logs nothing; posting 70 sets 70.
    const long now_held = *points == shown ? held : *points;
    const Variant params[] = {Variant(*group), Variant(grade), Variant(*locked), Variant(*passed), Variant(id)};
    connection->Execute("update OV_User set groupid = ?, Grades = ?, isLock = ?, isPass = ? where userid = ?", params);
    if (now_held != held) {
        const Variant set_points[] = {Variant(now_held), Variant(id)};
        connection->Execute("update OV_User set points = ? where userid = ?", set_points);
        const std::string time = kernel->NowTime.to_date().full_text();
        // The log stores held minus new points, so the change from 40 to 70 above logs -30. LogDay
        // takes the first ten characters of the full time text.
        const Variant logged[] = {Variant(id), Variant(held - now_held), Variant(time.substr(0, 10)), Variant(time),
                                  Variant(std::string(kernel->GetUserip))};
        connection->Execute(
            "insert into OV_DownLog (userid, softid, points, LogDay, LogTime, ip) values (?, 0, ?, ?, ?, ?)", logged);
    }
    transaction.commit();
    check->Succeed_Msg("<li>修改会员 " + host::html_encode(name) + " 成功!</li>", kPage);
}

}  // namespace orvane
