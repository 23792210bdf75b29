/*
 * Runs a find-and-replace over one text column of a chosen table, in four steps chosen by the
 * action parameter. choose_table offers the tables, and choose_column stores the chosen table in
 * the session and asks for a column and the text to find. search counts the matching rows and
 * stores the column and the text, and replace rewrites every row that holds the text. Every step
 * checks the session or request values again against the tables and columns this administrator may
 * use. After a change, the cached configuration or templates are reloaded and the table's
 * published input is marked changed.
 */
#include "admin/site/admin_replace.h"

#include <algorithm>
#include <span>

#include "admin/kit/changes.h"
#include "admin/kit/form_rows.h"
#include "admin/kit/selection.h"
#include "host/text.h"
#include "kernel/check.h"
#include "kernel/escape.h"
#include "kernel/form_token.h"

namespace orvane {

using host::Variant;

namespace {

// Tables another page keeps to more rights than this page's, and the tables
// that are not site content at all (the schema's and the search engine's
// bookkeeping, the administrators, the log, the shared sessions, the
// publishing state), which are never offered. Every other table is open to
// the holder of this page's right.
enum class Who { Nobody, SuperAdministrators, RightHolders };
// reserved() uses the first rule that matches, in array order.
struct Reserved {
    std::string_view table;  // lower case; a name ending in "_" stands for every table it starts
    Who who;
    std::string_view right;    // for RightHolders: the right of the table's own pages
    std::string_view refusal;  // shown to an administrator without it
};
// Prefix rules match any table that starts with them; names are lowered first, so "search_" also
// covers a table spelled "Search_Terms".
constexpr Reserved kReserved[] = {
    {"sqlite_", Who::Nobody, "", ""},
    {"trigram_", Who::Nobody, "", ""},
    {"search_", Who::Nobody, "", ""},
    {"ov_schemaversion", Who::Nobody, "", ""},
    {"ov_admin", Who::Nobody, "", ""},
    {"ov_loginfo", Who::Nobody, "", ""},
    {"ov_session", Who::Nobody, "", ""},
    {"ov_generatorlease", Who::Nobody, "", ""},
    {"ov_staleinput", Who::Nobody, "", ""},
    {"ov_publishstate", Who::Nobody, "", ""},
    {"ov_config", Who::SuperAdministrators, "",
     "网站设置（OV_Config）只有超级管理员可以修改，您不能批量替换这个数据表！"},
    {"ov_template", Who::RightHolders, "03", "您没有模板管理的权限，不能批量替换模板数据表（OV_Template）！"},
};

// Returns a pointer into kReserved, or nullptr when no rule matches, so the table is unreserved.
const Reserved* reserved(std::string_view table) {
    const std::string name = host::lower(table);
    const auto it = std::ranges::find_if(kReserved, [&](const Reserved& r) {
        return r.table.ends_with('_') ? name.starts_with(r.table) : name == r.table;
    });
    return it == std::end(kReserved) ? nullptr : it;
}

bool allowed(const Reserved& rule, const Check& check) {
    switch (rule.who) {
        case Who::Nobody:
            return false;
        case Who::SuperAdministrators:
            // Only a Flag of exactly 1 passes.
            return check.Flag == 1;
        case Who::RightHolders:
            // Checks the table's own right code against the administrator's rights list.
            return check.ChkAdmin(Variant(std::string(rule.right)), check.Purview);
    }
    // Reached only for a value outside the enum, which is refused.
    return false;
}

// The tables this administrator may change here, as the schema names them.
std::vector<std::string> offered_tables(host::Connection& conn, const Check& check) {
    std::vector<std::string> tables;
    // Keeps the schema's spelling and order; unreserved tables always pass, and reserved ones pass
    // only where allowed.
    for (auto& name : conn.session().tables()) {
        const Reserved* rule = reserved(name);
        if (!rule || allowed(*rule, check)) tables.push_back(std::move(name));
    }
    return tables;
}

// A column holding text (SQLite's text affinity, PostgreSQL's character types).
bool text_type(std::string_view type) {
    // A lowered substring test, so VARCHAR(50), NCHAR, TEXT and CLOB count as text, while INTEGER
    // and BLOB do not.
    const std::string t = host::lower(type);
    for (std::string_view piece : {"char", "clob", "text"})
        if (t.find(piece) != std::string::npos) return true;
    return false;
}

// The text columns of `table` other than its key, in table order.
std::vector<std::string> text_columns(host::Connection& conn, const std::string& table) {
    std::vector<std::string> columns;
    for (auto& c : conn.session().columns(table))
        if (text_type(c.type) && !c.primary_key) columns.push_back(std::move(c.name));
    return columns;
}

// Trims the request and compares it without regard to case, then returns the schema's spelling: "
// ov_news " finds "OV_News". The returned name, not the request, is what reaches SQL.
std::optional<std::string> schema_name(const std::vector<std::string>& names, const std::string& requested) {
    const auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
        return host::iequals(n, host::trim(requested));
    });
    if (it == names.end()) return std::nullopt;
    return *it;
}

std::string row(std::string_view content) {
    return "<tr><td class=forumRow>" + std::string(content) + "</td></tr>\r\n";
}

std::vector<kit::Choice> choices_of(const std::vector<std::string>& names) {
    std::vector<kit::Choice> choices;
    for (const auto& n : names) choices.push_back({n, n});
    return choices;
}

}  // namespace

Admin_Replace::Admin_Replace(std::shared_ptr<host::Context> context)
    : PageClass(std::move(context), Resources::Database) {}

const host::Members<Admin_Replace>& Admin_Replace::members() {
    using Self = Admin_Replace;
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("Init_Replace", [](Self& s, std::span<Variant>) { s.Init_Replace(); return Variant(); });
        return m;
    }();
    return table;
}

void Admin_Replace::Init_Replace() {
    // Replacing across a large table can take long, so the script time limit is raised.
    Server().ScriptTimeout = 9999999;
    check->set_AdminChk(Variant("64"));
    check->Check_();
    kernel->admin_header();

    using Operation = void (Admin_Replace::*)();
    struct Action {
        std::string_view name;
        Operation run;
    };
    // An unknown or empty action starts again at step 1.
    static constexpr Action kActions[] = {{"table", &Admin_Replace::choose_column},
                                          {"search", &Admin_Replace::search},
                                          {"replace", &Admin_Replace::replace}};
    const std::string action = host::trim(Request()("Action").text());
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [&](const Action& a) { return a.name == action; });
    (this->*(it == std::end(kActions) ? &Admin_Replace::choose_table : it->run))();

    if (Founderr) check->Error_Msg(ErrMsg);
    kernel->admin_footer();
}

// Every schema lookup and statement on this page goes through this connection.
host::Connection& Admin_Replace::connection() { return *Conn.as<host::Connection>(); }

void Admin_Replace::form_start(std::string_view heading) {
    Response().Write("<form name=myform action=\"\" method=post>" + form_token::hidden_field(Session()) +
                     "\r\n"
                     "<table width=\"100%\" cellpadding=3 cellspacing=1 align=center class=tableBorder>\r\n" +
                     kit::heading_row(heading, 1));
}

void Admin_Replace::back_row() {
    Response().Write(row("<a href=\"javascript:history.go(-1)\" >&lt;&lt; 返回上一页</a>"));
}

// Checked again on every step: a table this administrator may not change is
// refused whatever the form or the session names.
std::optional<std::string> Admin_Replace::chosen_table(const std::string& requested) {
    // A hidden (Nobody) table gets the same message as a table that does not exist; other reserved
    // tables get their own refusal text.
    auto table = schema_name(offered_tables(connection(), *check), requested);
    if (table) return table;
    const Reserved* rule = reserved(host::trim(requested));
    add_error(rule && rule->who != Who::Nobody ? rule->refusal : "没有这个数据表，请重新选择！");
    return std::nullopt;
}

std::optional<std::string> Admin_Replace::chosen_column(const std::string& table, const std::string& requested) {
    auto column = schema_name(text_columns(connection(), table), requested);
    if (!column) add_error("这个数据表没有可替换的字段，请重新选择！");
    return column;
}

// Step 1.
void Admin_Replace::choose_table() {
    form_start("数据库批量替换管理——选择数据表名");
    const auto tables = offered_tables(connection(), *check);
    Response().Write(row("请选择要替换的数据表名： " + kit::hidden_field("action", "table") + " " +
                         kit::drop_down("TableName", choices_of(tables), "") + " " + kit::button("submit", "下一步")) +
                     row("请选择要替换的数据表") + "</table>\r\n</form>\r\n");
}

// Step 2.
void Admin_Replace::choose_column() {
    // Step 2 takes the table from the request; later steps read the checked schema name back from
    // the session.
    const auto table = chosen_table(Request()("TableName").text());
    if (!table) return;
    Session().set("TableName", Variant(*table));
    form_start("数据库批量替换管理——选择字段名输入查找内容");
    // The table list has only this one option; the later steps use the session's table in any
    // case.
    const std::vector<std::string> chosen = {*table};
    Response().Write(row("要替换的数据表名： " + kit::drop_down("TableName", choices_of(chosen), *table)) +
                     row("要替换的字段名： " +
                         kit::drop_down("ColumnName", choices_of(text_columns(connection(), *table)), "")) +
                     row("字段名中包含的字符： " + kit::hidden_field("action", "search") + " " +
                         kit::text_input({.name = "oldString", .size = 45}) + " " + kit::button("submit", "开始查找")));
    back_row();
    Response().Write("</table>\r\n</form>\r\n");
}

long Admin_Replace::count_holding(const std::string& table, const std::string& column, const std::string& find) {
    auto& conn = connection();
    const std::string t = conn.session().quote_name(table), c = conn.session().quote_name(column);
    const Variant params[] = {Variant(find)};
    // Counts the rows where removing the text changes the value: with "ab", "xaby" becomes "xy"
    // and is counted. A null column compares as null and is not counted, and the text is bound as
    // a parameter.
    auto rs = conn.Execute("select count(*) from " + t + " where replace(" + c + ", ?, '') <> " + c, params);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    // An empty result counts as 0.
    return rs->is_open() && !rs->eof() ? static_cast<long>(rs->field(Variant(0)).to_double()) : 0;
}

// Step 3.
void Admin_Replace::search() {
    // The table comes from the session, not the form, so the search runs on the table that step 2
    // checked and stored.
    const auto table = chosen_table(Session()("TableName").text());
    if (!table) return;
    const auto column = chosen_column(*table, Request()("ColumnName").text());
    if (!column) return;
    // The find text is trimmed, so leading or trailing spaces cannot be searched for.
    const std::string find = host::trim(Request()("oldString").text());
    if (find.empty()) return add_error("请输入要查找的字符！");
    Session().set("ColumnName", Variant(*column));
    Session().set("oldString", Variant(find));

    // The number counts rows that hold the text, not occurrences.
    Response().Write("本次搜索找到了 <b>" + std::to_string(count_holding(*table, *column, find)) +
                     "</b> 个相关字符串。<a href=\"javascript:history.go(-1)\">返回重新查找</a>\r\n");
    form_start("数据库批量替换管理——替换");
    // Disabled fields are not posted, so this one only shows the text; replace reads the text from
    // the session.
    Response().Write(kit::hidden_field("action", "replace") + "\r\n" +
                     row("将字符 " + kit::text_input({.name = "oldString", .value = find, .size = 45,
                                                      .attributes = "disabled"})) +
                     row("替换成 " + kit::text_input({.name = "newString", .size = 45})) +
                     row("<input type=submit name=Submit2 value=\"开始替换\">"));
    back_row();
    Response().Write("</table>\r\n</form>\r\n");
}

// Step 4: one statement changes every row holding the text; the count is
// of the rows it really changed.
void Admin_Replace::replace() {
    // Only a posted form replaces; a followed link starts again at step 1.
    if (!kit::is_post(Request())) return choose_table();
    const auto table = chosen_table(Session()("TableName").text());
    if (!table) return;
    const auto column = chosen_column(*table, Session()("ColumnName").text());
    if (!column) return;
    const std::string find = Session()("oldString").text();
    if (find.empty()) return add_error("请输入要查找的字符！");
    // The replacement is trimmed, and an empty one deletes the found text.
    const std::string with = host::trim(Request().Form("newString").text());

    auto& conn = connection();
    const std::string c = conn.session().quote_name(*column);
    // The pair is bound twice: once for the new value and once in the where clause, so rows that
    // would not change are skipped and left out of the count.
    const Variant params[] = {Variant(find), Variant(with), Variant(find), Variant(with)};
    long changed = 0;
    conn.Execute("update " + conn.session().quote_name(*table) + " set " + c + " = replace(" + c + ", ?, ?) where " +
                     c + " <> replace(" + c + ", ?, ?)",
                 params, &changed);
    kernel->SqlQueryNum = Variant(kernel->SqlQueryNum.to_double() + 1);
    // The caches and the changed mark are touched only when at least one row changed.
    if (changed > 0) {
        refresh_cache(*table);
        // Text replaced across a table reaches every page that shows it.
        if (const auto input = publish::input_of_table(*table)) kit::mark_changed(conn.session(), *input);
    }
    check->Succeed_Msg("<li>批量替换操作成功，共更新了 " + std::to_string(changed) + " 条信息！</li>");
}

// The configuration row and the skins are cached; a change shows at once.
void Admin_Replace::refresh_cache(const std::string& table) {
    // A change to OV_Config reloads the configuration and also forgets all templates; a change to
    // OV_Template only forgets the templates.
    if (host::iequals(table, "OV_Config")) {
        kernel->set_Name(Variant("Config"));
        kernel->ReloadConfig();
        kernel->ForgetAllTemplates();
    } else if (host::iequals(table, "OV_Template")) {
        kernel->ForgetAllTemplates();
    }
}

}  // namespace orvane
