/*
 * Copies every data table of a site database into another database inside one target transaction.
 * copy_database checks both schema versions and installs the schema on the target. It then opens a
 * read snapshot on the source and pairs tables and columns by case-insensitive name in
 * plan_tables. Occupied target tables are emptied or refused. copy_rows streams each table as
 * ordered source slices written through batched multi-row inserts, converting values to each
 * column's Kind. Sequences move on PostgreSQL, and row counts are compared before the single
 * commit; each refusal raised here is a CopyError thrown before that commit.
 */
#include "cli/db_copy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/com_error.h"
#include "host/db_pool.h"
#include "host/text.h"

namespace orvane::cli {

namespace {

using host::DbSession;
using host::Variant;

// The schema version table is left out of the copy because each database keeps its own version.
constexpr std::string_view kVersionTable = "OV_SchemaVersion";
constexpr long long kReadRows = 500;         // rows per read of the source
constexpr std::size_t kInsertRows = 100;     // rows per insert statement
constexpr std::size_t kMostParameters = 30000;  // below both engines' limits

// What a target column takes, by the engine's type name.
enum class Kind { Whole, Real, Flag, Time, Text, AsIs };

// Tests the lowercased name for substrings in a fixed order, so the first match wins: "timestamp
// with time zone" gives Time, "bigint" gives Whole, "numeric(10,2)" gives Real, "varchar(40)"
// gives Text, and a name matching none, such as "bytea", gives AsIs.
Kind kind_of(std::string_view type) {
    const std::string t = host::lower(type);
    const auto has = [&t](std::string_view part) { return t.find(part) != std::string::npos; };
    if (has("bool")) return Kind::Flag;
    if (has("date") || has("time")) return Kind::Time;
    if (has("int")) return Kind::Whole;
    if (has("real") || has("double") || has("float") || has("numeric") || has("decimal")) return Kind::Real;
    if (has("char") || has("text") || has("clob")) return Kind::Text;
    return Kind::AsIs;
}

// One copied column: the target's name goes into the insert, the source's name into the read, and
// kind decides how each value is converted.
struct Column {
    std::string target_name;
    std::string source_name;
    Kind kind;
};

// Columns follow the target's column order, and both the read and the insert use that order, so
// the n-th value read lands in the n-th column inserted.
struct Table {
    std::string target_name;
    std::string source_name;
    std::vector<Column> columns;
    std::vector<std::string> key_columns;   // the source's primary key, orders the reads
    std::vector<std::string> auto_columns;  // target columns the database numbers
};

// Names the source table and column in the message and cuts the value to 40 characters plus "...",
// so a long text does not flood the error.
[[noreturn]] void refuse_value(const Table& table, const Column& column, const Variant& value, std::string_view what) {
    std::string shown = value.text();
    if (host::char_count(shown) > 40) shown = host::left_chars(shown, 40) + "...";
    throw CopyError(table.source_name + "." + column.source_name + ": '" + shown + "' is not " + std::string(what));
}

// A source value in the form the target column wants.
Variant converted(const Table& table, const Column& column, const Variant& value) {
    // Null and empty values become null for every Kind before any parsing, so they are never
    // refused.
    if (value.is_null() || value.is_empty()) return Variant::null();
    using T = Variant::Type;
    const T type = value.type();
    double number = 0;
    // A string counts as numeric when parse_number accepts it, which also fills number; a stored
    // number is read with to_double. Example: the string "12" becomes the whole number 12, "12.5"
    // is refused for a Whole column but kept for a Real one, and "0" for a Flag column gives
    // false.
    const bool numeric = value.is_number() || (type == T::String && host::parse_number(value.text(), number));
    if (value.is_number()) number = value.to_double();
    switch (column.kind) {
        case Kind::Whole:
            if (!numeric || std::floor(number) != number) refuse_value(table, column, value, "a whole number");
            return Variant(static_cast<long long>(number));
        case Kind::Real:
            if (!numeric) refuse_value(table, column, value, "a number");
            return Variant(number);
        case Kind::Flag:
            if (!numeric) refuse_value(table, column, value, "a yes/no value");
            return Variant(number != 0);
        // A Date passes through, a blank or whitespace-only string becomes null, and any other
        // string must parse as a date; numbers and other types are refused.
        case Kind::Time: {
            if (type == T::Date) return value;
            if (type == T::String && host::trim(value.text()).empty()) return Variant::null();
            host::Date date;
            if (type != T::String || !host::parse_date(value.text(), date)) refuse_value(table, column, value, "a time");
            return Variant(date);
        }
        // A Date becomes its full text, bytes stay bytes, a string passes unchanged, and anything
        // else is replaced by its text.
        case Kind::Text:
            if (type == T::Date) return Variant(value.to_date().full_text());
            if (type == T::Bytes) return Variant(value.bytes());
            return type == T::String ? value : Variant(value.text());
        case Kind::AsIs: return value;
    }
    return value;
}

// Matches case-insensitively and returns a pointer into the given vector, valid only while that
// vector lives.
const host::DbColumnInfo* find_column(const std::vector<host::DbColumnInfo>& columns, std::string_view name) {
    for (const auto& c : columns)
        if (host::iequals(c.name, name)) return &c;
    return nullptr;
}

}  // namespace

// Drops the names in kNotCopied case-insensitively, so "ov_session" is dropped as well as
// "OV_Session".
std::vector<std::string> copied_tables(DbSession& db) {
    static constexpr std::string_view kNotCopied[] = {kVersionTable, "OV_Session", "OV_GeneratorLease"};
    auto names = db.tables();
    std::erase_if(names, [](const std::string& n) {
        return std::any_of(std::begin(kNotCopied), std::end(kNotCopied), [&](std::string_view t) { return host::iequals(n, t); });
    });
    return names;
}

namespace {

// The tables to copy, as the target's schema has them, matched by name in
// the source (names differ only in case between the engines).
std::vector<Table> plan_tables(DbSession& source, DbSession& target) {
    // Both directions are checked before any table is planned: a source table missing from the
    // target is refused here, a target table missing from the source below.
    const auto source_names = copied_tables(source);
    const auto target_names = copied_tables(target);
    for (const auto& name : source_names)
        if (std::none_of(target_names.begin(), target_names.end(), [&](auto& t) { return host::iequals(t, name); }))
            throw CopyError("the source's table " + name + " is not in the target's schema; nothing was copied");
    std::vector<Table> tables;
    for (const auto& name : target_names) {
        auto match = std::find_if(source_names.begin(), source_names.end(), [&](auto& s) { return host::iequals(s, name); });
        if (match == source_names.end())
            throw CopyError("the source has no table " + name + "; nothing was copied");
        Table table{name, *match, {}, {}, {}};
        const auto source_columns = source.columns(*match);
        // Every target column must exist in the source; extra source columns are ignored because
        // only target columns are read and written.
        for (const auto& column : target.columns(name)) {
            const auto* from = find_column(source_columns, column.name);
            if (!from) throw CopyError("the source's table " + *match + " has no column " + column.name);
            table.columns.push_back({column.name, from->name, kind_of(column.type)});
            if (column.auto_key) table.auto_columns.push_back(column.name);
        }
        // The source's primary key columns, in the order its column list gives them, fix the order
        // of the paged reads.
        for (const auto& column : source_columns)
            if (column.primary_key) table.key_columns.push_back(column.name);
        tables.push_back(std::move(table));
    }
    return tables;
}

// Counts a table's rows; used for the occupied check before the copy and for the comparison after
// it.
long long row_count(DbSession& db, const std::string& table) {
    return db.execute("select count(*) from " + db.quote_name(table), {}).rows.at(0).at(0).to_long();
}

// Joins the quoted names with ", ", so three names give "a, b, c" in the engine's quoting.
std::string name_list(DbSession& db, const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + db.quote_name(n);
    return list;
}

// The source's rows of a table in a fixed order, a slice at a time.
std::string read_statement(DbSession& source, const Table& table) {
    // The two parameters are the slice size and the offset, e.g. limit 500 offset 1000 for the
    // third read. An offset picks the same rows each time only because the order is fixed and the
    // snapshot keeps the data still.
    std::vector<std::string> columns;
    for (const auto& c : table.columns) columns.push_back(c.source_name);
    // Without a key every column orders the rows: equal rows are interchangeable.
    const auto& order = table.key_columns.empty() ? columns : table.key_columns;
    return "select " + name_list(source, columns) + " from " + source.quote_name(table.source_name) + " order by " +
           name_list(source, order) + " limit ? offset ?";
}

// Writes one placeholder group per row: three columns and two rows give "(?, ?, ?), (?, ?, ?)"
// after "values". It is rebuilt per batch because the last batch of a slice may be shorter.
std::string insert_statement(DbSession& target, const Table& table, std::size_t rows) {
    std::vector<std::string> columns;
    for (const auto& c : table.columns) columns.push_back(c.target_name);
    std::string one = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) one += i ? ", ?" : "?";
    one += ")";
    std::string sql = "insert into " + target.quote_name(table.target_name) + " (" + name_list(target, columns) + ") values ";
    for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
    return sql;
}

long long copy_rows(DbSession& source, DbSession& target, const Table& table) {
    const std::string read = read_statement(source, table);
    const std::size_t width = table.columns.size();
    // Keeps each insert's parameter count under kMostParameters: 12 columns allow 30000 / 12 =
    // 2500 rows, capped at 100, while 400 columns give 75; the max keeps at least one row per
    // insert.
    const std::size_t per_insert = std::max<std::size_t>(1, std::min(kInsertRows, kMostParameters / width));
    long long copied = 0;
    for (;;) {
        // The offset is the number of rows copied so far, so copied doubles as the start of the
        // next slice.
        const Variant slice[] = {Variant(kReadRows), Variant(copied)};
        const auto rows = source.execute(read, slice).rows;
        for (std::size_t first = 0; first < rows.size(); first += per_insert) {
            const std::size_t count = std::min(per_insert, rows.size() - first);
            std::vector<Variant> values;
            values.reserve(count * width);
            // Values are flattened row by row in column order, matching the placeholder groups of
            // insert_statement.
            for (std::size_t r = first; r < first + count; ++r)
                for (std::size_t c = 0; c < width; ++c) values.push_back(converted(table, table.columns[c], rows[r][c]));
            target.execute(insert_statement(target, table, count), values);
        }
        copied += static_cast<long long>(rows.size());
        // A short slice ends the table: 1200 rows are read as 500, 500 and 200, returning 1200;
        // with exactly 1000 rows, a third, empty read comes before 1000 is returned.
        if (static_cast<long long>(rows.size()) < kReadRows) return copied;
    }
}

// Keys the database hands out continue after the largest copied one.
void move_sequences(DbSession& target, const Table& table) {
    if (target.engine() != host::DbEngine::Postgres) return;  // SQLite continues after the largest key by itself
    for (const auto& column : table.auto_columns) {
        const Variant names[] = {Variant(target.quote_name(table.target_name)), Variant(column)};
        // With false as the last argument, the next generated value is exactly max + 1: a table
        // whose largest key is 41 hands out 42 next, and an empty table hands out 1.
        target.execute("select setval(pg_get_serial_sequence(?, ?), coalesce(max(" + target.quote_name(column) +
                           "), 0) + 1, false) from " + target.quote_name(table.target_name),
                       names);
    }
}

// One consistent view of the source for the whole copy, without keeping its
// writers out (SQLite: a deferred read transaction).
class ReadSnapshot {
public:
    // On PostgreSQL, repeatable read keeps every later statement on one snapshot, so the paged
    // reads and the final counts see the same rows.
    explicit ReadSnapshot(DbSession& db) : db_(db) {
        db_.execute_script(db_.engine() == host::DbEngine::Postgres
                               ? "begin transaction isolation level repeatable read read only"
                               : "begin");
    }
    // Rolling back ends the read transaction. Errors are swallowed because a destructor that
    // throws while a CopyError unwinds would terminate the program.
    ~ReadSnapshot() {
        try { db_.execute_script("rollback"); } catch (...) {}
    }
    // Copying is deleted so that exactly one object ends the transaction it opened.
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    DbSession& db_;
};

// The source must be at exactly its engine's newest version, counted as the number of schema
// scripts; 0 means no version at all. A target holding tables but no version is refused untouched.
// Any other target gets install_schema, after which its version must equal its engine's script
// count.
void check_versions(DbSession& source, DbSession& target) {
    const std::size_t newest = host::schema_scripts(source.engine()).size();
    const std::size_t version = host::schema_version(source);
    if (version == 0) throw CopyError("the source is not a site database (it has no schema version)");
    if (version != newest)
        throw CopyError("the source database is at schema version " + std::to_string(version) + ", this orvane's is " +
                        std::to_string(newest) + ": bring it up to date first with `orvane db migrate`");
    if (!target.tables().empty() && host::schema_version(target) == 0)
        throw CopyError("the target holds tables but no schema version: not a site database, left as it is");
    host::install_schema(target);
    if (host::schema_version(target) != host::schema_scripts(target.engine()).size())
        throw CopyError("the target database is at a schema version this orvane does not know");
}

}  // namespace

// Versions are checked and the target's schema installed before the snapshot and the target
// transaction open; the plan is made inside the snapshot, so its table list matches the data read.
std::vector<TableCopied> copy_database(DbSession& source, DbSession& target, const CopyOptions& options) {
    check_versions(source, target);
    ReadSnapshot snapshot(source);
    const auto tables = plan_tables(source, target);
    host::SessionTransaction transaction(target);

    // With replace, occupied tables are emptied inside the target transaction. Without it, every
    // occupied table is gathered first so one error names them all, e.g. "OV_SoftInfo (120),
    // OV_Article (8)".
    std::string occupied;
    for (const auto& table : tables) {
        const long long rows = row_count(target, table.target_name);
        if (rows == 0) continue;
        if (options.replace) target.execute("delete from " + target.quote_name(table.target_name), {});
        else occupied += (occupied.empty() ? "" : ", ") + table.target_name + " (" + std::to_string(rows) + ")";
    }
    if (!occupied.empty())
        throw CopyError("the target already holds records in " + occupied +
                        "; nothing was copied (--replace empties those tables first)");

    std::vector<TableCopied> done;
    for (const auto& table : tables) {
        // A table's sequences move right after its rows are copied, and progress hears of it
        // before the next table starts.
        TableCopied copied{table.target_name, copy_rows(source, target, table)};
        move_sequences(target, table);
        if (options.progress) options.progress(copied);
        done.push_back(std::move(copied));
    }
    // Every table as the source has it, or nothing at all.
    std::string differing;
    // Source counts come from the snapshot and target counts from the open transaction, so both
    // sides count what the copy read and wrote; throwing here leaves commit uncalled.
    for (const auto& table : tables) {
        const long long in_source = row_count(source, table.source_name);
        const long long in_target = row_count(target, table.target_name);
        if (in_source != in_target)
            differing += (differing.empty() ? "" : ", ") + table.target_name + " (source " + std::to_string(in_source) +
                         ", target " + std::to_string(in_target) + ")";
    }
    if (!differing.empty())
        throw CopyError("row counts differ after the copy in " + differing + "; nothing was copied");
    // The only commit, reached only when no step above has thrown.
    transaction.commit();
    return done;
}

}  // namespace orvane::cli
