/*
 * Serves the administrator accounts page to super administrators. Init_Admin runs the login check,
 * then sends the "action" value to the list, the add or edit form, save or remove, and afterwards
 * shows any error those collected through add_error and Founderr. Account rows are always selected
 * with kColumns and read by position in read_account, so the two must list the same columns in the
 * same order. Writes run only on a posted form. save checks the name, the password and the level,
 * hashes a new password through the site's AdminAccounts, then inserts or updates. The update and
 * the delete carry another_super_stays, so the database itself leaves at least one super
 * administrator.
 */
#include "admin/site/admin_admin.h"

#include <algorithm>
#include <span>

#include "admin/kit/form_rows.h"
#include "admin/kit/selection.h"
#include "host/connection.h"
#include "host/recordset.h"
#include "host/text.h"
#include "kernel/form_token.h"
#include "kernel/request_number.h"

namespace orvane {

using host::Variant;

namespace {

constexpr const char* kPage = "admin_admin.asp";
// The name's maximum and the password's minimum are counted in characters with host::char_count,
// not in bytes.
constexpr std::size_t kNameLength = 20, kPasswordLength = 8;
// read_account reads fields 0 to 5 in exactly this order, so a change here must change it too.
constexpr const char* kColumns = "id, username, flag, purview, LastLogin, LastLoginIP";

// A stored id or flag that is not a whole number becomes 0 through value_or; the other fields are
// taken as text.
Admin_Admin::Account read_account(host::Recordset& rs) {
    const auto text = [&](long i) { return rs.field(Variant(i)).text(); };
    return {whole_value(rs.field(Variant(0L))).value_or(0),
            text(1),
            whole_value(rs.field(Variant(2L))).value_or(0),
            text(3),
            text(4),
            text(5)};
}

// Another super administrator stays when account `id` stops being one.
std::string another_super_stays(long id) {
    // The comparison is true only while some other row has flag 1. Appended to a where clause, it
    // makes the statement match no row when account `id` is the last super administrator. The id
    // is a long, so only digits go into the statement.
    return "(select count(*) from OV_Admin where flag = 1 and id <> " + std::to_string(id) + ") > 0";
}

}  // namespace

Admin_Admin::Admin_Admin(std::shared_ptr<host::Context> context, std::shared_ptr<const AdminAccounts> accounts)
    : PageClass(std::move(context), Resources::Database), accounts_(std::move(accounts)) {}

const host::Members<Admin_Admin>& Admin_Admin::members() {
    using Self = Admin_Admin;
    // The member table is built once, on the first call, and then shared by every page object.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        // Init_Admin is exposed by name; it ignores any arguments and returns an empty Variant.
        m.method("Init_Admin", [](Self& s, std::span<Variant>) {
            s.Init_Admin();
            return Variant();
        });
        return m;
    }();
    return table;
}

void Admin_Admin::Init_Admin() {
    // Check_ must run before Flag is read below, and the header must be written before any
    // message.
    check->set_AdminChk(Variant(""));
    check->Check_();
    kernel->admin_header();
    // Only flag 1 gets past here; the footer is still written so the page stays whole.
    if (check->Flag != 1) {
        check->Error_Msg("<li>本页面为[<font color=red>超级管理员</font>]专用，您没有管理管理员的权限。</li>");
        return kernel->admin_footer();
    }

    using Operation = void (*)(Admin_Admin&);
    struct Action {
        std::string_view name;
        Operation run;
        bool writes;
    };
    // Each entry names an action, the operation it runs and whether it changes data; `writes`
    // marks those that need a posted form.
    static constexpr Action kActions[] = {
        {"add", [](Admin_Admin& s) { s.form(false); }, false}, {"edit", [](Admin_Admin& s) { s.form(true); }, false},
        {"save", [](Admin_Admin& s) { s.save(false); }, true}, {"modify", [](Admin_Admin& s) { s.save(true); }, true},
        {"del", [](Admin_Admin& s) { s.remove(); }, true},
    };
    // An empty or unknown action matches no entry and shows the list.
    const std::string action = host::trim(Request()("action").text());
    const auto it =
        std::find_if(std::begin(kActions), std::end(kActions), [&](const Action& a) { return a.name == action; });
    // Only a posted form changes something; a followed link shows the list.
    if (it == std::end(kActions) || (it->writes && !kit::is_post(Request())))
        list();
    else
        it->run(*this);

    // Every operation only records its first refusal and returns, so one error message is shown
    // here after it.
    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

std::optional<Admin_Admin::Account> Admin_Admin::account(long id) {
    // A non-positive id, including the 0 that an unreadable request id becomes, returns nothing
    // without a query.
    if (id <= 0) return std::nullopt;
    const Variant params[] = {Variant(id)};
    auto rs =
        Conn.as<host::Connection>()->Execute(std::string("select ") + kColumns + " from OV_Admin where id = ?", params);
    if (rs->eof()) return std::nullopt;
    return read_account(*rs);
}

// Names are unique without regard to case.
bool Admin_Admin::name_taken(const std::string& name, long except) {
    // The name is lowercased here and compared with lower(username), so "Admin" and "admin"
    // collide. `except` leaves out the account being edited; it is 0 when adding.
    const Variant params[] = {Variant(host::lower(name)), Variant(except)};
    auto rs = Conn.as<host::Connection>()->Execute(
        "select count(*) from OV_Admin where lower(username) = ? and id <> ?", params);
    return !rs->eof() && rs->field(Variant(0L)).to_long() > 0;
}

// An account is "self" by name alone, so save must update the session and check->AdminName after a
// self-rename, or the page would stop recognising him.
bool Admin_Admin::is_self(const Account& a) const { return a.name == check->AdminName; }

std::string Admin_Admin::rights_text(const Account& a) const {
    // A super administrator shows all rights whatever his purview holds.
    if (a.flag == 1) return "全部权限";
    std::string out;
    // The site's rights are walked in their own order, and the page names of each held code are
    // joined with a full-width semicolon. For example, holding rights A and B gives
    // "pagesA；pagesB". When none is held, a grey placeholder is shown.
    for (const auto& r : accounts_->rights)
        if (purview_holds(a.purview, r.code)) out += (out.empty() ? "" : "；") + host::html_encode(r.pages);
    return out.empty() ? "<font color=#999999>（无）</font>" : out;
}

std::string Admin_Admin::rights_boxes(const std::string& purview) const {
    std::string out;
    // Each site right becomes one labelled checkbox named "purview", with its code as the value;
    // it is ticked when the purview holds that code.
    for (const auto& r : accounts_->rights)
        out += "<label style=\"display:inline-block;min-width:220px\">" +
               kit::check_box("purview", r.code, host::html_encode(r.pages), purview_holds(purview, r.code)) +
               "</label> ";
    return out;
}

// The ticked rights that are rights of this site, each once, in the rights' order.
std::string Admin_Admin::posted_purview() const {
    // Only codes among accounts_->rights are kept, so an unknown posted code is dropped. With
    // rights ordered A, B, ticking B and A gives "A,B".
    const std::string posted = Request().Form("purview").text();
    std::string out;
    for (const auto& r : accounts_->rights)
        if (purview_holds(posted, r.code)) out += (out.empty() ? "" : ",") + r.code;
    return out;
}

// The posted password: "" when none was given and none is required;
// nothing (with the message) when it is refused.
std::optional<std::string> Admin_Admin::posted_password(bool required) {
    // When both boxes are empty, an edit keeps the old password ("" is returned), while adding
    // records an error.
    const std::string password = Request().Form("password").text();
    if (password.empty() && Request().Form("password2").text().empty()) {
        if (required) add_error("密码不能为空！");
        return required ? std::nullopt : std::optional<std::string>("");
    }
    // The checks run in order and only the first failure is recorded: length in characters,
    // allowed characters, then the repeat.
    if (host::char_count(password) < kPasswordLength)
        add_error("密码不能少于8个字符！");
    else if (!kernel->IsValidPassword(Variant(password)))
        add_error("密码中含有不允许使用的字符（空格、引号及 = % &amp; ; , 等）！");
    else if (password != Request().Form("password2").text())
        add_error("两次输入的密码不一致！");
    if (Founderr) return std::nullopt;
    return password;
}

// ---- the list ----------------------------------------------------------------

void Admin_Admin::list() {
    std::string out = "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n" +
                      kit::heading_row("管理员管理", 5) +
                      "<tr><td colspan=5 class=forumRow><a href=\"?action=add\">添加管理员</a></td></tr>\r\n"
                      "<tr><th width=\"16%\">用户名</th><th width=\"10%\">级别</th><th>权限</th>"
                      "<th width=\"18%\">最后登录</th><th width=\"12%\">操作</th></tr>\r\n";
    // Every account is listed in id order, without paging.
    auto rs = Conn.as<host::Connection>()->Execute(std::string("select ") + kColumns + " from OV_Admin order by id");
    for (; !rs->eof(); rs->MoveNext()) {
        const Account a = read_account(*rs);
        const std::string id = std::to_string(a.id);
        // Each name, login time and address is HTML-encoded. The row of the logged-in
        // administrator gets no delete link, matching remove's refusal to delete oneself.
        out += "<tr><td class=forumRow>" + host::html_encode(a.name) +
               (is_self(a) ? " <font color=#999999>（我）</font>" : "") + "</td><td class=forumRow align=center>" +
               (a.flag == 1 ? "<font color=red>超级管理员</font>" : "普通管理员") + "</td><td class=forumRow>" +
               rights_text(a) + "</td><td class=forumRow>" + host::html_encode(a.last_login) +
               (a.last_address.empty() ? "" : "<br>" + host::html_encode(a.last_address)) +
               "</td><td class=forumRow align=center><a href=\"?action=edit&amp;id=" + id + "\">编 辑</a>" +
               (is_self(a) ? std::string()
                           : " | <a href=\"" + std::string(kPage) + "?action=del&amp;id=" + id +
                                 "\" data-post onclick=\"return confirm('您确定要删除这位管理员吗?')\">删 除</a>") +
               "</td></tr>\r\n";
    }
    Response().Write(out + "</table>\r\n");
}

// ---- the form ----------------------------------------------------------------

void Admin_Admin::form(bool edit) {
    Account shown;
    if (edit) {
        // An unreadable id becomes 0, which account() turns into the not-found error.
        const auto found = account(whole_value(Request()("id")).value_or(0));
        if (!found) return add_error("找不到要编辑的管理员，他可能已被删除！");
        shown = *found;
    }
    // When editing himself, an administrator sees his level and rights as text with no inputs, so
    // his posted form carries neither flag nor purview.
    const bool self = edit && is_self(shown);
    // The form carries the session's form token and the action to post back; "modify" also carries
    // the account id.
    std::string out = "<form name=myform method=post action=\"" + std::string(kPage) + "\">" +
                      form_token::hidden_field(Session()) + "\r\n" +
                      kit::hidden_field("action", edit ? "modify" : "save") + "\r\n";
    if (edit) out += kit::hidden_field("id", std::to_string(shown.id)) + "\r\n";
    out += "<table width=\"99%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n";
    out += kit::heading_row(edit ? "编辑管理员" : "添加管理员");
    out += kit::form_row("用户名：", kit::text_input({.name = "username",
                                                      .value = shown.name,
                                                      .size = 30,
                                                      .max_length = static_cast<int>(kNameLength),
                                                      .attributes = "autocomplete=off"}) +
                                         " <font color=red>*</font> 不能含空格、引号及标点符号");
    const std::string note = edit ? " 不修改密码请留空" : " <font color=red>*</font> 至少8个字符";
    out += kit::form_row("密码：", "<input type=password name=password size=30 autocomplete=new-password>" + note);
    out += kit::form_row("确认密码：", "<input type=password name=password2 size=30 autocomplete=new-password>");
    if (self) {
        out += kit::form_row("级别：", std::string(shown.flag == 1 ? "超级管理员" : "普通管理员") +
                                           " <font color=#999999>（不能修改自己的级别和权限）</font>");
        out += kit::form_row("权限：", rights_text(shown));
    } else {
        // The radio group starts at the account's level, which is 0 for a new account.
        const kit::Choice levels[] = {{"0", "普通管理员（只能使用下面勾选的功能）"}, {"1", "超级管理员（全部权限）"}};
        out += kit::form_row("级别：", kit::radio_group("flag", levels, shown.flag == 1 ? "1" : "0", "<br>"));
        out += kit::form_row("权限：", rights_boxes(shown.purview));
    }
    out += "<tr><td colspan=2 align=center class=forumRowHighlight>" +
           kit::button("button", "返回上一页", "history.go(-1)") + " " + kit::button("submit", "保存管理员") +
           "</td></tr>\r\n</table>\r\n</form>\r\n";
    Response().Write(out);
}

// ---- save, modify, delete ----------------------------------------------------

void Admin_Admin::save(bool edit) {
    std::optional<Account> stored;
    if (edit) {
        // On modify the id is read from the posted form only, not from the query.
        stored = account(whole_value(Request().Form("id")).value_or(0));
        if (!stored) return add_error("找不到要修改的管理员，他可能已被删除！");
    }
    // The checks run in order (present, at most 20 characters, allowed characters, not taken), and
    // the first failure returns.
    const std::string name = host::trim(Request().Form("username").text());
    if (name.empty()) return add_error("用户名不能为空！");
    if (host::char_count(name) > kNameLength) return add_error("用户名不能超过20个字符！");
    if (!kernel->IsValidStr(Variant(name))) return add_error("用户名中含有不允许使用的字符！");
    if (name_taken(name, stored ? stored->id : 0))
        return add_error("用户名 " + host::html_encode(name) + " 已经存在，请换一个！");
    // A password is required only when adding.
    const auto password = posted_password(!edit);
    if (!password) return;

    Account a;
    a.id = stored ? stored->id : 0;
    a.name = name;
    // For himself, a flag or rights that are sent and differ from the stored ones are refused.
    // Absent fields pass, and the stored level and rights are copied unchanged.
    if (stored && is_self(*stored)) {
        // His own level and rights stay as they are.
        const bool flag_sent = !Request().Form("flag").text().empty();
        const bool rights_sent = !Request().Form("purview").text().empty();
        if ((flag_sent && whole_value(Request().Form("flag")).value_or(-1) != stored->flag) ||
            (rights_sent && posted_purview() != stored->purview))
            return add_error("不能修改自己的级别和权限！");
        a.flag = stored->flag;
        a.purview = stored->purview;
    } else {
        const auto flag = whole_value(Request().Form("flag"));
        // The flag must be exactly 0 or 1; a missing or other value is refused.
        if (!flag || (*flag != 0 && *flag != 1)) return add_error("请选择管理员级别！");
        a.flag = *flag;
        // A super administrator always stores an empty purview.
        a.purview = a.flag == 1 ? "" : posted_purview();
    }

    std::string hash;
    // An edit without a new password leaves `hash` empty, so the update below leaves the password
    // column out.
    if (!password->empty()) {
        // When hash gives nothing, nothing is written and a busy message is shown.
        const auto made = accounts_->hash(*context(), *password);
        if (!made) return add_error("服务器忙，请稍后再试。");
        hash = *made;
    }
    auto connection = Conn.as<host::Connection>();
    if (!stored) {
        const Variant values[] = {Variant(a.name), Variant(hash), Variant(a.flag), Variant(a.purview)};
        // The insert counts as done only when ignore_errors returns 0; any other result is
        // reported as not saved.
        const bool added =
            host::ignore_errors([&] {
                connection->Execute("insert into OV_Admin (username, password, flag, purview) values (?, ?, ?, ?)",
                                    values);
            }) == 0;
        if (!added) return add_error("管理员没有保存，请稍后再试！");
    } else {
        std::vector<Variant> params = {Variant(a.name), Variant(a.flag), Variant(a.purview)};
        std::string statement = "update OV_Admin set username = ?, flag = ?, purview = ?";
        if (!hash.empty()) {
            statement += ", password = ?";
            params.emplace_back(hash);
        }
        statement += " where id = " + std::to_string(a.id);
        // Demoting the last super administrator changes nothing.
        const bool demoted = stored->flag == 1 && a.flag != 1;
        if (demoted) statement += " and " + another_super_stays(a.id);
        long changed = 0;
        // `changed` receives the count of updated rows; it stays 0 when the statement fails.
        host::ignore_errors([&] { connection->Execute(statement, params, &changed); });
        if (changed == 0)
            return add_error(demoted ? "不能取消最后一位超级管理员的级别！" : "管理员没有保存，请稍后再试！");
        // A renamed administrator editing himself keeps his session.
        if (is_self(*stored) && a.name != stored->name) {
            Session().set(kernel->app_name("AdminName"), Variant(a.name));
            check->AdminName = a.name;
        }
    }
    // After the success message, the page refreshes to the list after 2 seconds.
    check->Succeed_Msg(
        std::string("<li>") + (stored ? "修改" : "添加") + "管理员 " + host::html_encode(a.name) + " 成功!</li>",
        kPage);
    Response().Write("<br><meta http-equiv=\"refresh\" content=\"2;url='" + std::string(kPage) + "'\">\r\n");
}

// Nobody deletes himself, and the last super administrator stays.
void Admin_Admin::remove() {
    // The id may come from the query or the form; Init_Admin has already required a posted request
    // for "del".
    const auto a = account(whole_value(Request()("id")).value_or(0));
    if (!a) return add_error("找不到要删除的管理员，他可能已被删除！");
    if (is_self(*a)) return add_error("不能删除自己！");
    long changed = 0;
    // coalesce makes a null flag count as an ordinary administrator. A super administrator's row
    // is deleted only while another super administrator exists; otherwise `changed` stays 0.
    Conn.as<host::Connection>()->Execute("delete from OV_Admin where id = " + std::to_string(a->id) +
                                             " and (coalesce(flag, 0) <> 1 or " + another_super_stays(a->id) + ")",
                                         &changed);
    if (changed == 0) return add_error("不能删除最后一位超级管理员！");
    // After the delete, the administrator returns to the page he came from, with kPage as the
    // fallback.
    kit::back_to_referrer(Request(), Response(), kPage);
}

}  // namespace orvane
