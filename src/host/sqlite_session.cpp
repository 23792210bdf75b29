// SQLite engine: the embedded database of an installation.
#include <sqlite3.h>

#include <list>
#include <map>
#include <unordered_map>

#include "host/com_error.h"
#include "host/database.h"
#include "host/text.h"

namespace host {

namespace {

// Lets a Statement own a prepared statement, so it is finalized whenever the cache drops it: on
// eviction in prepare and when the session is destroyed.
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

class SqliteSession : public DbSession {
public:
    // Site adds SQLITE_OPEN_CREATE, so a missing file is created; any other mode needs the file to
    // exist already. configure_once runs first because global configuration only takes effect
    // before the engine starts.
    SqliteSession(const std::string& path, SqliteOpen how) {
        configure_once();
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | (how == SqliteOpen::Site ? SQLITE_OPEN_CREATE : 0);
        const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        // The handle is owned before rc is checked. A failed open is therefore still closed when
        // the constructor throws, and sqlite3_errmsg can read its message.
        db_.reset(db);
        if (rc != SQLITE_OK)
            throw ComError(kDbConnectError, "SQLite", "cannot open database " + path + ": " + sqlite3_errmsg(db));
        // The argument is in milliseconds: a statement waits up to 10 seconds for a lock held by
        // another connection before it fails as busy.
        sqlite3_busy_timeout(db, 10000);
        if (how == SqliteOpen::Site)
            execute_script("pragma journal_mode=WAL; pragma synchronous=NORMAL; pragma foreign_keys=OFF; pragma mmap_size=268435456;");
        else
            execute_script("pragma journal_mode=DELETE; pragma foreign_keys=OFF;");
    }

    ~SqliteSession() override {
        // Keeps the planner's statistics current, as SQLite advises at close.
        recent_.clear();
        statements_.clear();
        if (db_) sqlite3_exec(db_.get(), "pragma optimize", nullptr, nullptr, nullptr);
    }

    DbEngine engine() const override { return DbEngine::Sqlite; }

    // One call prepares or reuses the statement, binds the parameters and reads every row into
    // memory. finish then resets it, so the cached statement is ready for the next call.
    DbResult execute(std::string_view sql, std::span<const Variant> params) override {
        sqlite3_stmt* stmt = prepare(sql);
        bind_all(stmt, params);
        DbResult result;
        const int ncol = sqlite3_column_count(stmt);
        result.has_rows = ncol > 0;
        // Computed once per column, not per row. Expression columns have no declared type, so
        // decltype is null and they are never treated as times.
        std::vector<bool> time_column(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) {
            result.columns.emplace_back(sqlite3_column_name(stmt, c));
            // Times are stored as text in columns declared as date/time.
            const char* decl = sqlite3_column_decltype(stmt, c);
            // Matches case-insensitively anywhere in the declared type, so "DATETIME", "date" and
            // "timestamp" all count as time columns.
            time_column[static_cast<std::size_t>(c)] =
                decl && (ifind(decl, "date") != std::string::npos || ifind(decl, "time") != std::string::npos);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<Variant> row;
            row.reserve(static_cast<std::size_t>(ncol));
            for (int c = 0; c < ncol; ++c) row.push_back(read_value(stmt, c, time_column[static_cast<std::size_t>(c)]));
            result.rows.push_back(std::move(row));
        }
        // Throws on any result other than SQLITE_DONE, so rows already collected are dropped along
        // with the exception.
        finish(stmt, rc);
        // sqlite3_changes counts the rows touched by the most recent insert, update or delete on
        // this connection.
        result.affected = sqlite3_changes(db_.get());
        return result;
    }

    // Returns the rowid of the connection's last insert when a key column is named, and 0 when
    // key_column is empty.
    long long insert(std::string_view sql, std::span<const Variant> params, std::string_view key_column) override {
        execute(sql, params);
        return key_column.empty() ? 0 : sqlite3_last_insert_rowid(db_.get());
    }

    std::vector<std::string> tables() override {
        std::vector<std::string> names;
        // Ordinary tables only: the full-text tables of the trigram indexes
        // and their shadow tables are the engine's business.
        for (auto& row : execute("select name from pragma_table_list where schema = 'main' and type = 'table' and "
                                 "name not like 'sqlite_%' order by name",
                                 {})
                             .rows)
            names.push_back(row[0].text());
        return names;
    }

    std::vector<DbColumnInfo> columns(std::string_view table) override {
        std::vector<DbColumnInfo> cols;
        const Variant name{std::string(table)};
        auto info = execute("select name, type, pk from pragma_table_info(?)", std::span<const Variant>(&name, 1));
        for (auto& row : info.rows) {
            // pk is the column's 1-based position within the primary key and 0 outside it, so any
            // positive value marks a key column.
            DbColumnInfo c{row[0].text(), row[1].text(), row[2].to_long() > 0, false};
            // An INTEGER PRIMARY KEY column aliases the rowid and is filled automatically. iequals
            // matches "INTEGER" or "integer", but not "int" or "bigint".
            c.auto_key = c.primary_key && iequals(c.type, "integer");
            cols.push_back(std::move(c));
        }
        return cols;
    }

    void begin() override {
        // "begin immediate" takes the write lock at once, so a lock conflict surfaces here, after
        // the busy timeout, rather than at the first write. The flag is set only after begin
        // succeeds.
        execute_script("begin immediate");
        in_transaction_ = true;
    }
    void commit() override {
        // If commit throws, in_transaction_ stays true.
        execute_script("commit");
        in_transaction_ = false;
    }
    void rollback() override {
        // The flag is cleared before the statement runs, so it reads false even when rollback
        // throws.
        in_transaction_ = false;
        execute_script("rollback");
    }
    bool in_transaction() const override { return in_transaction_; }
    // Reports only that a handle is held; it does not query the connection.
    bool healthy() const override { return db_ != nullptr; }
    // Doubles embedded quotes, so a"b becomes "a""b".
    std::string quote_name(std::string_view name) const override {
        return "\"" + replace_all(name, "\"", "\"\"") + "\"";
    }

    // sqlite3_exec runs each semicolon-separated statement in turn and stops at the first error.
    // The message it allocates is copied, then released with sqlite3_free.
    void execute_script(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "error";
            sqlite3_free(message);
            throw ComError(kDbError, "SQLite", text);
        }
    }

private:
    // The engine's memory statistics put one process-wide lock around every
    // allocation, which the page workers would queue on: switched off
    // before the engine starts.
    static void configure_once() {
        // A function-local static is initialized once, even when several threads construct
        // sessions at the same time. sqlite3_config must come before sqlite3_initialize.
        static const bool configured = [] {
            sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
            return sqlite3_initialize() == SQLITE_OK;
        }();
        (void)configured;
    }

    struct DbDeleter {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };

    // Prepared statements are kept by text and reused; past the limit the
    // one used longest ago goes, so statements written once (a literal key)
    // do not push out the ones every page runs.
    sqlite3_stmt* prepare(std::string_view sql) {
        auto it = statements_.find(std::string(sql));
        if (it != statements_.end()) {
            // On a hit the entry moves to the front of recent_. The statement is reset and its old
            // bindings cleared, so a parameter the caller leaves unbound reads as null rather than
            // the previous call's value.
            recent_.splice(recent_.begin(), recent_, it->second.place);
            sqlite3_reset(it->second.statement.get());
            sqlite3_clear_bindings(it->second.statement.get());
            return it->second.statement.get();
        }
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // The explicit length means sql needs no terminator. tail is ignored, so only the first
        // statement of a multi-statement text is compiled.
        if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
            throw ComError(kDbError, "SQLite", std::string(sqlite3_errmsg(db_.get())) + " in: " + std::string(sql));
        // SQLite returns success with no statement for text holding only whitespace or comments.
        if (!raw) throw ComError(kDbError, "SQLite", "empty statement");
        Statement statement(raw);
        // The least recently used text sits at the back of recent_. Its key is looked up while the
        // pointer still refers to a live map key; only then are both entries removed.
        if (statements_.size() >= kKeptStatements) {
            statements_.erase(statements_.find(*recent_.back()));
            recent_.pop_back();
        }
        auto [kept, added] = statements_.emplace(std::string(sql), Kept{std::move(statement), {}});
        // Stores a pointer to the map's own key. unordered_map nodes keep their address across
        // rehashing, so the pointer stays valid until that entry is erased.
        recent_.push_front(&kept->first);
        kept->second.place = recent_.begin();
        return kept->second.statement.get();
    }

    // Variant i binds to SQLite parameter i + 1, because SQLite numbers parameters from 1.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which each branch needs since its local string
    // dies at the end of the case.
    void bind_all(sqlite3_stmt* stmt, std::span<const Variant> params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const Variant& v = params[i];
            switch (v.type()) {
                case Variant::Type::Empty:
                case Variant::Type::Null: sqlite3_bind_null(stmt, n); break;
                case Variant::Type::Boolean: sqlite3_bind_int(stmt, n, v.to_bool() ? 1 : 0); break;
                case Variant::Type::Integer:
                case Variant::Type::Long: sqlite3_bind_int64(stmt, n, v.to_long()); break;
                case Variant::Type::Double: sqlite3_bind_double(stmt, n, v.to_double()); break;
                case Variant::Type::Date: {
                    // Dates are bound as full_text strings; read_value turns such text back into a
                    // Date when the column is declared as a date or time.
                    const std::string t = v.to_date().full_text();
                    sqlite3_bind_text(stmt, n, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                    break;
                }
                case Variant::Type::Bytes:
                    sqlite3_bind_blob(stmt, n, v.bytes().data(), static_cast<int>(v.bytes().size()), SQLITE_TRANSIENT);
                    break;
                default: {
                    const std::string t = v.text();
                    sqlite3_bind_text(stmt, n, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                }
            }
        }
    }

    static Variant read_value(sqlite3_stmt* stmt, int c, bool time_column) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: return Variant::null();
            case SQLITE_INTEGER: return Variant(static_cast<long long>(sqlite3_column_int64(stmt, c)));
            case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, c));
            case SQLITE_BLOB: {
                // A zero-length blob can come back as a null pointer, hence the "" fallback with
                // size 0.
                const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                return Variant(ByteString{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))});
            }
            default: {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
                Date d;
                // Only text in a time column that parse_date accepts becomes a Date; anything else
                // stays text.
                if (time_column && parse_date(text, d)) return Variant(d);
                return Variant(std::move(text));
            }
        }
    }

    void finish(sqlite3_stmt* stmt, int rc) {
        if (rc != SQLITE_DONE) {
            // The message is copied before sqlite3_reset, which can change it. Resetting in both
            // branches rewinds the statement, so the cache can hand it out again.
            const std::string message = sqlite3_errmsg(db_.get());
            sqlite3_reset(stmt);
            throw ComError(kDbError, "SQLite", message);
        }
        sqlite3_reset(stmt);
    }

    std::unique_ptr<sqlite3, DbDeleter> db_;
    struct Kept {
        Statement statement;
        std::list<const std::string*>::iterator place;  // in recent_
    };
    // Cache bound: once 256 statements are kept, prepare evicts one before adding another.
    static constexpr std::size_t kKeptStatements = 256;
    std::unordered_map<std::string, Kept> statements_;
    std::list<const std::string*> recent_;  // the kept statements' texts, most recently used first
    bool in_transaction_ = false;
};

}  // namespace

// Hands back the session behind the DbSession interface; exceptions from opening reach the caller
// unchanged.
std::unique_ptr<DbSession> open_sqlite(const std::string& path, SqliteOpen how) {
    return std::make_unique<SqliteSession>(path, how);
}

}  // namespace host
