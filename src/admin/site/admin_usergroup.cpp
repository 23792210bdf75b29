/*
 * Manages member groups for super administrators. Init_UserGroup maps `action` to the add or edit
 * form, a save or modify, or a delete, and shows the list otherwise. The writing actions run only
 * on a post, and posted validates the form before save touches the table. Grades must differ
 * between groups, and an edit copies the new grade to every member of that group in the same
 * transaction. A group is deleted only when no member belongs to it.
 */
#include "admin/site/admin_usergroup.h"

#include <algorithm>
#include <span>

#include "admin/kit/form_rows.h"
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

constexpr const char* kPage = "admin_usergroup.asp";
// Most characters posted accepts for a group name; it is also the text box's maxlength.
constexpr std::size_t kNameLength = 30;
// Grades run from 0 to this value, inclusive.
constexpr long kHighestGrade = 9999;

}  // namespace

Admin_UserGroup::Admin_UserGroup(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_UserGroup>& Admin_UserGroup::members() {
    using Self = Admin_UserGroup;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_UserGroup", [](Self& s, std::span<Variant>) {
            s.Init_UserGroup();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_UserGroup::Init_UserGroup() {
    check->set_AdminChk(Variant(""));
    check->Check_();
    kernel->admin_header();
    // Only Flag 1 passes; any other value gets the refusal and the footer.
    if (check->Flag != 1) {
        check->Error_Msg("<li>本页面为[<font color=red>超级管理员</font>]专用，您没有管理会员组的权限。</li>");
        return kernel->admin_footer();
    }
    using Operation = void (*)(Admin_UserGroup&);
    struct Action {
        std::string_view name;
        Operation run;
    };
    // Each action name maps to a capture-free lambda, which converts to a plain function pointer,
    // so the table can be constexpr.
    static constexpr Action kActions[] = {
        {"add", [](Admin_UserGroup& s) { s.form(false); }},  {"edit", [](Admin_UserGroup& s) { s.form(true); }},
        {"save", [](Admin_UserGroup& s) { s.save(false); }}, {"modify", [](Admin_UserGroup& s) { s.save(true); }},
        {"del", [](Admin_UserGroup& s) { s.remove(); }},
    };
    const std::string action = host::trim(Request()("action").text());
    const auto it =
        std::find_if(std::begin(kActions), std::end(kActions), [&](const Action& a) { return a.name == action; });
    // Save, modify and del change data, so they need a post; an unknown action, or a write sent by
    // another method, shows the list.
    const bool writes = action == "save" || action == "modify" || action == "del";
    if (it == std::end(kActions) || (writes && !kit::is_post(Request())))
        list();
    else
        it->run(*this);
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

void Admin_UserGroup::list() {
    // Each group comes with its member count from a subquery, ordered by grade and then by id.
    auto rs = Conn.as<host::Connection>()->Execute(
        "select g.groupid, g.GroupName, g.Grades, (select count(*) from OV_User u where u.groupid = g.groupid) "
        "from OV_UserGroup g order by g.Grades, g.groupid");
    std::string out =
        "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
        kit::heading_row("会员组管理", 4) +
        "<tr><td colspan=4 "
        "class=forumRow>会员组的等级决定会员能下载哪些会员软件：软件要求的等级不高于会员所在组的等级即可下载。"
        " <a href=\"?action=add\">添加会员组</a></td></tr>\r\n"
        "<tr><th>会员组名称</th><th width=\"15%\">等级</th><th width=\"15%\">会员数</th><th "
        "width=\"25%\">操作</th></tr>\r\n";
    bool any = false;
    for (; rs->is_open() && !rs->eof(); rs->MoveNext()) {
        any = true;
        const std::string id = std::to_string(whole_value(rs->field(Variant(0L))).value_or(0));
        // The member count links to the member list filtered by this group. Delete is a small
        // posted form carrying the form token and a confirm prompt, because del is refused without
        // a post.
        out += "<tr><td class=forumRow>" + host::html_encode(rs->field(Variant(1L)).text()) +
               "</td><td class=forumRow align=center>" +
               std::to_string(whole_value(rs->field(Variant(2L))).value_or(0)) +
               "</td><td class=forumRow align=center><a href=\"admin_user.asp?groupid=" + id + "\">" +
               std::to_string(whole_value(rs->field(Variant(3L))).value_or(0)) +
               "</a></td><td class=forumRow align=center><a href=\"?action=edit&amp;id=" + id +
               "\">编 辑</a> <form method=post action=\"" + kPage + "?action=del\" style=\"display:inline\">" +
               form_token::hidden_field(Session()) + kit::hidden_field("id", id) +
               "<input type=submit value=\"删除\" onclick=\"return "
               "confirm('确定要删除这个会员组吗？')\"></form></td></tr>\r\n";
    }
    if (!any) out += "<tr><td colspan=4 class=forumRow>还没有会员组，所有会员的等级都是 0。</td></tr>\r\n";
    Response().Write(out + "</table>\r\n");
}

void Admin_UserGroup::form(bool edit) {
    // For add, the form starts from a default Group.
    Group shown;
    if (edit) {
        const long id = whole_value(Request()("id")).value_or(0);
        std::shared_ptr<host::Recordset> rs;
        if (id > 0) {
            const Variant params[] = {Variant(id)};
            rs = Conn.as<host::Connection>()->Execute(
                "select groupid, GroupName, Grades from OV_UserGroup where groupid = ?", params);
        }
        // A missing or zero id is never queried and reports the group as not found.
        if (!rs || rs->eof()) return add_error("找不到要编辑的会员组，它可能已被删除！");
        shown = {whole_value(rs->field(Variant(0L))).value_or(0), rs->field(Variant(1L)).text(),
                 whole_value(rs->field(Variant(2L))).value_or(0)};
    }
    std::string out = "<form name=myform method=post action=\"" + std::string(kPage) + "\">" +
                      form_token::hidden_field(Session()) + "\r\n" +
                      kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    // Only the edit form posts an id; add posts none, so posted reads the id as 0.
    if (edit) out += kit::hidden_field("id", std::to_string(shown.id)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
    out += kit::heading_row(edit ? "编辑会员组" : "添加会员组");
    out += kit::form_row(
        "会员组名称：",
        kit::text_input(
            {.name = "GroupName", .value = shown.name, .size = 30, .max_length = static_cast<int>(kNameLength)}) +
            " <font color=red>*</font>");
    out +=
        kit::form_row("等级：", kit::text_input({.name = "Grades", .value = std::to_string(shown.grade), .size = 6}) +
                                    " 0 到 9999 的整数，每个会员组的等级不同");
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" +
           kit::button("button", "返回上一页", "history.go(-1)") + " " + kit::button("submit", "保存会员组") +
           "</td></tr>\r\n</table>\r\n</form>\r\n";
    Response().Write(out);
}

std::optional<Admin_UserGroup::Group> Admin_UserGroup::posted() {
    const std::string name = host::trim(Request().Form("GroupName").text());
    const auto grade = whole_number(host::trim(Request().Form("Grades").text()));
    // Only the first failed check is reported; the name's length is counted with host::char_count
    // against kNameLength.
    if (name.empty())
        add_error("会员组名称不能为空！");
    else if (host::char_count(name) > kNameLength)
        add_error("会员组名称不能超过30个字符！");
    else if (!grade || *grade < 0 || *grade > kHighestGrade)
        add_error("等级必须是 0 到 9999 的整数！");
    if (Founderr) return std::nullopt;
    // The grade is dereferenced only after the checks above have passed.
    return Group{whole_value(Request().Form("id")).value_or(0), name, *grade};
}

void Admin_UserGroup::save(bool edit) {
    const auto g = posted();
    if (!g) return;
    if (edit && g->id <= 0) return add_error("找不到要修改的会员组，它可能已被删除！");
    auto connection = Conn.as<host::Connection>();
    host::SessionTransaction transaction(connection->session());
    // Counts other groups that hold this grade. An edit excludes its own id, so keeping its grade
    // passes; an add excludes id 0.
    const Variant same[] = {Variant(g->grade), Variant(edit ? g->id : 0L)};
    auto taken = connection->Execute("select count(*) from OV_UserGroup where Grades = ? and groupid <> ?", same);
    if (!taken->eof() && taken->field(Variant(0L)).to_long() > 0)
        return add_error("等级 " + std::to_string(g->grade) + " 已经是其他会员组的等级，请换一个。");
    if (edit) {
        const Variant params[] = {Variant(g->name), Variant(g->grade), Variant(g->id)};
        long changed = 0;
        // changed receives the affected row count; zero means the group has vanished, which is
        // reported without a commit.
        connection->Execute("update OV_UserGroup set GroupName = ?, Grades = ? where groupid = ?", params, &changed);
        if (changed == 0) return add_error("找不到要修改的会员组，它可能已被删除！");
        // Members keep their grade beside the group, for whoever reads it there.
        const Variant members[] = {Variant(g->grade), Variant(g->id)};
        connection->Execute("update OV_User set Grades = ? where groupid = ?", members);
    } else {
        const Variant params[] = {Variant(g->name), Variant(g->grade)};
        // A new group gets its id from the insert; it has no members yet, so no member row is
        // touched.
        connection->Execute("insert into OV_UserGroup (GroupName, Grades) values (?, ?)", params);
    }
    transaction.commit();
    check->Succeed_Msg(
        std::string("<li>") + (edit ? "修改" : "添加") + "会员组 " + host::html_encode(g->name) + " 成功!</li>", kPage);
}

void Admin_UserGroup::remove() {
    const long id = whole_value(Request().Form("id")).value_or(0);
    auto connection = Conn.as<host::Connection>();
    const Variant params[] = {Variant(id)};
    // Refuses while any member still belongs to this group.
    auto members = connection->Execute("select count(*) from OV_User where groupid = ?", params);
    if (!members->eof() && members->field(Variant(0L)).to_long() > 0)
        return add_error("这个会员组还有会员，请先把他们移到其他会员组再删除。");
    long changed = 0;
    connection->Execute("delete from OV_UserGroup where groupid = ?", params, &changed);
    // No row deleted means the id matched no group.
    if (changed == 0) return add_error("找不到要删除的会员组，它可能已被删除！");
    // On success the browser returns to the page it came from, with kPage given as well.
    kit::back_to_referrer(Request(), Response(), kPage);
}

}  // namespace orvane
