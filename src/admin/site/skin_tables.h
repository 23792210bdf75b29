#pragma once
// The template table in two places: the site's database and a skin file (a
// separate SQLite database that keeps a copy of the table, so skins can be
// backed up, exchanged and restored). Both are reached the same way, with
// the library's statements translated for the engine underneath; column
// names always come from the tables themselves, values are bound.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/database.h"

namespace orvane::skins {

// OV_Template in one database.
class TemplateTable {
public:
    explicit TemplateTable(host::DbSession& db) : db_(db) {}

    // Whether the database has the table (names compared without regard to case).
    bool exists();
    // The table's columns, in table order.
    std::vector<std::string> columns();
    host::DbResult run(std::string_view statement, std::span<const host::Variant> params = {});
    std::string quoted(std::string_view column) const { return db_.quote_name(column); }
    host::DbSession& db() { return db_; }

private:
    host::DbSession& db_;
};

// How the column sets of two template tables differ. Names are compared as
// whole names, without regard to case.
struct ColumnDiff {
    std::vector<std::string> missing;  // source columns the target lacks, as the source names them
    std::vector<std::string> extra;    // target columns the source lacks, as the target names them
};
ColumnDiff compare_columns(const std::vector<std::string>& source, const std::vector<std::string>& target);

// "a,b,c"
std::string name_list(const std::vector<std::string>& names);

// Whether a column is one no page may drop (the key and the name).
bool is_fixed_column(std::string_view column);

// Adds a template column with its default and fills it in every row.
void add_column(TemplateTable& table, const std::string& column);

// Drops the columns of `names` the table has (never ID or TempName); returns
// the names dropped, as the table names them.
std::vector<std::string> drop_columns(TemplateTable& table, const std::vector<std::string>& names);

// Copies templates `ids` of `from` into `to`, in id order and in one
// transaction; `to` gives the new ids. Every column but ID that both tables
// have is copied; the others keep their defaults. Returns the rows copied.
long copy_templates(TemplateTable& from, TemplateTable& to, const std::vector<long>& ids);

// Creates the skin file's template table with the columns of the site's.
void create_skin_table(TemplateTable& skin, const std::vector<std::string>& site_columns);

// Opens an existing skin file; nothing is created when it is missing (the
// connection error is raised then, as for any file that is not a database).
std::unique_ptr<host::DbSession> open_skin_file(const std::string& path);

// Creates an empty skin file with the template table of the site, when the
// file is not there yet (a new site gets one below its skin folder).
void create_skin_file(const std::string& path, host::DbSession& site);

}  // namespace orvane::skins
