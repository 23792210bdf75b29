/*
 * Reads and changes the OV_Template table in whichever database a TemplateTable wraps, either the
 * site's or a skin file. Every statement goes through TemplateTable::run, which rewrites the
 * bracketed, identity-style SQL for SQLite or Postgres before executing it. compare_columns,
 * add_column and drop_columns bring one table's columns in line with another's, and copy_templates
 * then moves rows between the two tables. create_skin_file builds a skin file's table from the
 * site table's column list.
 */
#include "admin/site/skin_tables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/com_error.h"
#include "host/sql_translator.h"
#include "host/text.h"
#include "admin/kit/selection.h"

namespace orvane::skins {

using host::Variant;

namespace {

constexpr std::string_view kTable = "OV_Template";

// The definition a template column gets when a table gains it, and the
// value its rows are filled with.
struct ColumnDefault {
    std::string definition;
    std::string value;
};

// There are three cases. TempName gets a short varchar with an empty default, Forum_CSS gets one
// separator pair, and any other column gets three pairs. The value is the same text without the
// SQL around it.
ColumnDefault column_default(std::string_view column) {
    if (host::iequals(column, "TempName")) return {" varchar(50) NOT NULL default ''", ""};
    if (host::iequals(column, "Forum_CSS")) return {" text not Null default '|||@@@|||'", "|||@@@|||"};
    return {" text not Null default '|||@@@|||@@@|||@@@|||'", "|||@@@|||@@@|||@@@|||"};
}

// The name match ignores case. exists() also uses this function on the list of table names.
bool has_column(const std::vector<std::string>& columns, std::string_view name) {
    return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return host::iequals(c, name); });
}

}  // namespace

bool TemplateTable::exists() {
    const auto tables = db_.tables();
    return has_column(tables, kTable);
}

std::vector<std::string> TemplateTable::columns() {
    std::vector<std::string> names;
    for (auto& c : db_.columns(kTable)) names.push_back(std::move(c.name));
    return names;
}

host::DbResult TemplateTable::run(std::string_view statement, std::span<const Variant> params) {
    const auto dialect = db_.engine() == host::DbEngine::Sqlite ? host::SqlDialect::Sqlite : host::SqlDialect::Postgres;
    return db_.execute(host::translate_sql(statement, dialect), params);
}

// Each list is scanned against the other. A name that appears twice in the source and is absent
// from the target appears twice in missing.
ColumnDiff compare_columns(const std::vector<std::string>& source, const std::vector<std::string>& target) {
    ColumnDiff diff;
    for (const auto& c : source)
        if (!has_column(target, c)) diff.missing.push_back(c);
    for (const auto& c : target)
        if (!has_column(source, c)) diff.extra.push_back(c);
    return diff;
}

std::string name_list(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ",") + n;
    return list;
}

bool is_fixed_column(std::string_view column) {
    return host::iequals(column, "ID") || host::iequals(column, "TempName");
}

void add_column(TemplateTable& table, const std::string& column) {
    const ColumnDefault d = column_default(column);
    const std::string name = table.quoted(column);
    // The ALTER gives the column its definition. The UPDATE then writes the default value into
    // every row already in the table.
    table.run("alter table [OV_Template] add " + name + d.definition);
    const Variant value[] = {Variant(d.value)};
    table.run("Update [OV_Template] Set " + name + " = ?", value);
}

std::vector<std::string> drop_columns(TemplateTable& table, const std::vector<std::string>& names) {
    std::vector<std::string> dropped;
    for (const auto& column : table.columns()) {
        // The loop walks the table's own columns, not `names`. So absent names are ignored, a
        // repeat in `names` drops the column only once, and the results keep the table's spelling.
        if (is_fixed_column(column) || !has_column(names, column)) continue;
        table.run("alter table [OV_Template] drop COLUMN " + table.quoted(column));
        dropped.push_back(column);
    }
    return dropped;
}

long copy_templates(TemplateTable& from, TemplateTable& to, const std::vector<long>& ids) {
    // An empty id list returns before any query runs or any transaction opens.
    if (ids.empty()) return 0;
    const auto target = to.columns();
    const host::DbResult rows =
        from.run("select * from [OV_Template] where id in (" + kit::in_list(ids) + ") order by id");
    // Source column index and target name of every column copied.
    std::vector<std::pair<std::size_t, std::string>> copied;
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
        // ID is skipped so that the target assigns its own keys. Source columns the target lacks
        // are left out, and each kept column uses the target's spelling.
        if (host::iequals(rows.columns[i], "ID")) continue;
        const auto t = std::find_if(target.begin(), target.end(),
                                    [&](const std::string& c) { return host::iequals(c, rows.columns[i]); });
        if (t != target.end()) copied.emplace_back(i, *t);
    }
    std::string names, marks;
    for (const auto& [i, name] : copied) {
        names += (names.empty() ? "" : ",") + to.quoted(name);
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string insert = "insert into [OV_Template] (" + names + ") values (" + marks + ")";
    host::SessionTransaction transaction(to.db());
    // Example: if the largest id is 12, setval(..., 13, false) makes the next generated id 13. On
    // an empty table, coalesce yields 0, so the next id is 1.
    if (to.db().engine() == host::DbEngine::Postgres)  // rows stored with explicit ids leave the counter behind
        to.db().execute("select setval(pg_get_serial_sequence('ov_template', 'id'), "
                        "coalesce((select max(id) from ov_template), 0) + 1, false)");
    for (const auto& row : rows.rows) {
        std::vector<Variant> values;
        // Every value is bound as text, and a NULL becomes an empty string.
        for (const auto& [i, name] : copied) values.emplace_back(row[i].is_null() ? std::string() : row[i].text());
        to.run(insert, values);
    }
    transaction.commit();
    return static_cast<long>(rows.rows.size());
}

void create_skin_table(TemplateTable& skin, const std::vector<std::string>& site_columns) {
    std::string sql =
        "CREATE TABLE OV_Template (ID int IDENTITY (1, 1) NOT NULL CONSTRAINT PK_OV_Template PRIMARY KEY,"
        "TempName varchar(50) NOT NULL,Forum_CSS text not Null default '|||@@@|||'";
    // The first three site columns are taken to be the three declared above. The loop adds the
    // rest, from the fourth on, with the three-pair text default.
    for (std::size_t i = 3; i < site_columns.size(); ++i)
        sql += "," + skin.quoted(site_columns[i]) + " text not Null default '|||@@@|||@@@|||@@@|||'";
    skin.run(sql + ")");
}

std::unique_ptr<host::DbSession> open_skin_file(const std::string& path) {
    return host::open_sqlite(path, host::SqliteOpen::Document);
}

void create_skin_file(const std::string& path, host::DbSession& site) {
    // open_skin_file does not create files, so a missing path is first made as a zero-byte file.
    if (!std::filesystem::exists(path)) std::ofstream{path, std::ios::binary};  // an empty file is an empty database
    auto skin = open_skin_file(path);
    TemplateTable table(*skin);
    // An existing table is left as it is, even when its columns differ from the site's.
    if (table.exists()) return;
    TemplateTable site_table(site);
    create_skin_table(table, site_table.columns());
}

}  // namespace orvane::skins
